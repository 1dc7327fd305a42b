# What every Linux toolchain file here shares: Debian's cross compiler
# g++-<triplet>, with the target's libraries in /usr/<triplet>. The file
# that includes this one sets
#   CMAKE_SYSTEM_PROCESSOR
#   TROVEL_CROSS_PREFIX     the triplet, such as arm-linux-gnueabihf
#   TROVEL_DEBIAN_ARCH      the package's architecture, as a cache variable
#                           (so that -DTROVEL_DEBIAN_ARCH=... overrides it)
#   TROVEL_QEMU             the qemu-user emulator of the target, and
#   TROVEL_QEMU_CPU         optionally its processor, where the default
#                           lacks a unit that a converter needs; or
#   TROVEL_TARGET_RUNS_HERE ON where this machine's kernel runs the
#                           target's programs itself.
set(CMAKE_SYSTEM_NAME Linux)

find_program(TROVEL_CROSS_CXX ${TROVEL_CROSS_PREFIX}-g++)
if(NOT TROVEL_CROSS_CXX)
  message(FATAL_ERROR "The ${CMAKE_SYSTEM_PROCESSOR} build needs the cross "
                      "compiler ${TROVEL_CROSS_PREFIX}-g++ "
                      "(apt-get install g++-${TROVEL_CROSS_PREFIX})")
endif()
set(CMAKE_C_COMPILER ${TROVEL_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TROVEL_CROSS_PREFIX}-g++)

set(TROVEL_TARGET_ROOT /usr/${TROVEL_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH ${TROVEL_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests need a way to start the target's programs (CMakeLists.txt says
# so when it is missing); the package, built without tests, does not.
if(TROVEL_TARGET_RUNS_HERE)
  # CMake starts the tests of a cross build only through an emulator; env
  # stands in for one and starts the program as it is.
  find_program(TROVEL_ENV env)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TROVEL_ENV}")
else()
  # No binfmt handler is assumed, so every start of a target program goes
  # through the emulator, with the target's libraries.
  find_program(TROVEL_QEMU_PROGRAM ${TROVEL_QEMU})
  if(TROVEL_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        "${TROVEL_QEMU_PROGRAM};-L;${TROVEL_TARGET_ROOT}")
    if(TROVEL_QEMU_CPU)
      list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${TROVEL_QEMU_CPU})
    endif()
  endif()
endif()
