# Linux armel: 32-bit ARM with the soft-float ABI. For porters: CI does
# not build it (armhf has the same faults to catch); its tests run under
# qemu-user where it is installed.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TROVEL_CROSS_PREFIX arm-linux-gnueabi)
set(TROVEL_DEBIAN_ARCH armel CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
