# Fails unless the Windows program PROGRAM imports only DLLs of the system
# (ALLOWED, lower case, separated by commas), so that it runs with no DLL
# beside it. Run as
# cmake -DOBJDUMP=... -DPROGRAM=... -DALLOWED=a.dll,b.dll -P CheckImports.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
                OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} shows no imported DLL at all")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST ALLOWED)
    message(FATAL_ERROR "${PROGRAM} needs ${dll}, which is not the system's")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
