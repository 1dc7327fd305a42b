// The hardware capabilities on POSIX systems: the auxiliary vector's
// AT_HWCAP on Linux, none elsewhere. Read once, before the first block,
// so the system-call table has no member for it.
#include "platform/processor.h"

#if defined(__linux__)
#include <sys/auxv.h>
#endif

namespace trovel::platform {

unsigned long HardwareCapabilities() {
#if defined(__linux__)
  return getauxval(AT_HWCAP);  // 0 when the kernel gave no AT_HWCAP
#else
  return 0;
#endif
}

}  // namespace trovel::platform
