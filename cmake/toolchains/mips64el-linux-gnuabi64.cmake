# Linux mips64el with the 64-bit ABI. For porters: CI does not build it;
# its tests run under qemu-user where it is installed.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(TROVEL_CROSS_PREFIX mips64el-linux-gnuabi64)
set(TROVEL_DEBIAN_ARCH mips64el CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-mips64el)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
