# Linux aarch64 (Debian's arm64), tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TROVEL_CROSS_PREFIX aarch64-linux-gnu)
set(TROVEL_DEBIAN_ARCH arm64 CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
