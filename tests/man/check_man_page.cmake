# Checks the manual page: groff renders it without a single warning, for a
# UTF-8 terminal and a plain ASCII one; its header names the project's
# version; and it shows every error line the tool can print, word for word.
#
#   cmake -DPAGE=<trovel.1> -DMESSAGES=<messages.h> -DVERSION=<x.y>
#         -P check_man_page.cmake
# Prints "SKIPPED: ..." (the test's skip pattern) when groff is missing.
find_program(GROFF groff)
if(NOT GROFF)
  message("SKIPPED: groff is not installed, so the page cannot be checked")
  return()
endif()

foreach(device utf8 ascii)
  execute_process(
    COMMAND "${GROFF}" -man -ww -z -T${device} "${PAGE}"
    RESULT_VARIABLE result
    ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -T${device} (exit ${result}):\n${warnings}")
  endif()
endforeach()

file(STRINGS "${PAGE}" header REGEX "^\\.TH ")
if(NOT header MATCHES "\"TROVEL ${VERSION}\"")
  message(FATAL_ERROR "the page's header '${header}' does not name "
                      "TROVEL ${VERSION}")
endif()

# The text as a reader sees it: no highlighting, and lines long enough that
# nothing is broken or hyphenated, spaces run together.
execute_process(
  COMMAND "${GROFF}" -man -Tutf8 -P-cbou -rLL=2000n "${PAGE}"
  OUTPUT_VARIABLE rendered
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render the page (exit ${result})")
endif()
string(REGEX REPLACE "[ \n]+" " " rendered "${rendered}")

file(READ "${MESSAGES}" header_text)
string(REGEX MATCHALL "Failure k[A-Za-z]+{\"[^\"]*\", [0-9]+}" failures
       "${header_text}")
if(failures STREQUAL "")
  message(FATAL_ERROR "no failure found in ${MESSAGES}: update this check")
endif()
set(missing "")
foreach(failure IN LISTS failures)
  string(REGEX REPLACE ".*{\"([^\"]*)\", ([0-9]+)}" "** ERROR \\2: \\1" line
         "${failure}")
  string(FIND "${rendered}" "${line}" at)
  if(at LESS 0)
    string(APPEND missing "\n  ${line}")
  endif()
endforeach()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "the page does not show these error lines:${missing}")
endif()
