# Linux armhf: 32-bit ARMv7 with the hard-float ABI, where char is
# unsigned. Tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TROVEL_CROSS_PREFIX arm-linux-gnueabihf)
set(TROVEL_DEBIAN_ARCH armhf CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-arm)
# A processor with NEON, which most armhf boards have.
set(TROVEL_QEMU_CPU max)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
