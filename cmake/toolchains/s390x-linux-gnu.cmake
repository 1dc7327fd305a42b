# Linux s390x: 64-bit and big-endian. Tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TROVEL_CROSS_PREFIX s390x-linux-gnu)
set(TROVEL_DEBIAN_ARCH s390x CACHE STRING "Debian architecture of the package")
set(TROVEL_QEMU qemu-s390x)
# qemu's default s390x has no vector facility; its `max` has, as every
# processor from z13 on.
set(TROVEL_QEMU_CPU max)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
