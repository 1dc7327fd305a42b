# Windows x86-64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64). The posix
# thread model gives the std::mutex that GoogleTest needs; the executables
# are linked static (see CMakeLists.txt), so trovel.exe runs with the DLLs
# of the system alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TROVEL_MINGW_PREFIX x86_64-w64-mingw32)
find_program(TROVEL_MINGW_CXX ${TROVEL_MINGW_PREFIX}-g++-posix)
if(NOT TROVEL_MINGW_CXX)
  message(FATAL_ERROR "The Windows build needs the MinGW-w64 cross compiler "
                      "${TROVEL_MINGW_PREFIX}-g++-posix "
                      "(apt-get install g++-mingw-w64-x86-64)")
endif()
set(CMAKE_C_COMPILER ${TROVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TROVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TROVEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TROVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The emulator that runs the tests (Wine) is set up by CMakeLists.txt.
