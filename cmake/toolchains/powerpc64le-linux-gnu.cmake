# Linux ppc64el: 64-bit little-endian POWER, whose baseline (POWER8) has
# VSX. Tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TROVEL_CROSS_PREFIX powerpc64le-linux-gnu)
set(TROVEL_DEBIAN_ARCH ppc64el CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
