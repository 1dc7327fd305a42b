# Linux riscv64. For porters: CI does not build it; its tests run under
# qemu-user where it is installed.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TROVEL_CROSS_PREFIX riscv64-linux-gnu)
set(TROVEL_DEBIAN_ARCH riscv64 CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
