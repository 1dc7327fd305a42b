# Linux aarch64 with Debian's g++-aarch64-linux-gnu. The tests run under
# qemu-user with the target's libraries (Debian's cross libraries live in
# /usr/aarch64-linux-gnu); no binfmt handler is assumed, so every start of
# a target program goes through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TROVEL_CROSS_PREFIX aarch64-linux-gnu)
find_program(TROVEL_CROSS_CXX ${TROVEL_CROSS_PREFIX}-g++)
if(NOT TROVEL_CROSS_CXX)
  message(FATAL_ERROR "The aarch64 build needs the cross compiler "
                      "${TROVEL_CROSS_PREFIX}-g++ "
                      "(apt-get install g++-aarch64-linux-gnu)")
endif()
set(CMAKE_C_COMPILER ${TROVEL_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TROVEL_CROSS_PREFIX}-g++)

set(TROVEL_TARGET_ROOT /usr/${TROVEL_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH ${TROVEL_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests need the emulator (CMakeLists.txt says so when it is missing);
# the package, built without tests, does not.
find_program(TROVEL_QEMU_AARCH64 qemu-aarch64)
if(TROVEL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${TROVEL_QEMU_AARCH64};-L;${TROVEL_TARGET_ROOT}")
endif()
