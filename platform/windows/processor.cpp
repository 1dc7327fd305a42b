// Windows gives no hardware capability words: the x86 converters ask the
// processor itself (CPUID), and no other converter is built for Windows.
#include "platform/processor.h"

namespace trovel::platform {

unsigned long HardwareCapabilities() { return 0; }

}  // namespace trovel::platform
