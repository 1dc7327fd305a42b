# Linux i386, with Debian's g++-i686-linux-gnu. The tests run on this
# machine's x86-64 kernel itself (IA-32 emulation), which alone shows the
# limits of a 32-bit process (EOVERFLOW, EFBIG); they need the 32-bit C
# library and loader (libc6-i386) and the C++ runtime (lib32stdc++6,
# lib32gcc-s1) of this machine. Not under qemu-i386 with the cross
# libraries: every fork() hangs there.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TROVEL_CROSS_PREFIX i686-linux-gnu)
set(TROVEL_DEBIAN_ARCH i386 CACHE STRING "Debian architecture of the package")
set(TROVEL_TARGET_RUNS_HERE ON)
include("${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake")
