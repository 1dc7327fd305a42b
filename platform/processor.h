// What the operating system reports of the processor, for the converters
// whose instruction set is not part of every processor of the
// architecture and has no instruction of its own to ask about it.
#ifndef TROVEL_PLATFORM_PROCESSOR_H_
#define TROVEL_PLATFORM_PROCESSOR_H_

namespace trovel::platform {

// The hardware capabilities that the kernel gives this process (AT_HWCAP
// on Linux: bits named HWCAP_* in <sys/auxv.h>), or 0 where the system
// gives none: then no capability counts as present.
unsigned long HardwareCapabilities();

}  // namespace trovel::platform

#endif  // TROVEL_PLATFORM_PROCESSOR_H_
