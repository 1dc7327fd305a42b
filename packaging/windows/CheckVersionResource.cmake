# Fails unless the version resource of the Windows program PROGRAM, as
# WINDRES prints it back in resource script form, holds each line of
# EXPECTED (the <target>-version.txt that VersionResource.cmake writes).
#
#   cmake -DWINDRES=x86_64-w64-mingw32-windres -DPROGRAM=<exe>
#         -DEXPECTED=<file> -P CheckVersionResource.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${WINDRES}" -i "${PROGRAM}" -O rc
                OUTPUT_VARIABLE script RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${PROGRAM}")
endif()
string(REGEX REPLACE "\n[ \t]+" "\n" script "\n${script}\n")
file(STRINGS "${EXPECTED}" lines)
if(NOT lines)
  message(FATAL_ERROR "${EXPECTED} names no value to look for")
endif()
foreach(line IN LISTS lines)
  string(FIND "${script}" "\n${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the version resource of ${PROGRAM} lacks ${line}")
  endif()
  message(STATUS "${line}")
endforeach()
