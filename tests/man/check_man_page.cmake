# Checks the manual page: groff renders it, with its table through tbl,
# without a single warning on the devices of groff-base (the default one,
# PostScript, a UTF-8 terminal, plain ASCII, Latin-1); and its header names
# the project's version. Writes the text as a reader sees it to RENDERED, for the test
# that looks for every error line there (error_lines_test.cpp).
#
#   cmake -DPAGE=<trovel.1> -DVERSION=<x.y> -DRENDERED=<file>
#         -P check_man_page.cmake
# Prints "SKIPPED: ..." (the test's skip pattern) when groff is missing.
file(REMOVE "${RENDERED}")
find_program(GROFF groff)
if(NOT GROFF)
  message("SKIPPED: groff is not installed, so the page cannot be checked")
  return()
endif()

# "" is groff's default device.
foreach(device "" ps utf8 ascii latin1)
  set(option "")
  if(device)
    set(option -T${device})
  endif()
  execute_process(
    COMMAND "${GROFF}" -t -man -ww -z ${option} "${PAGE}"
    RESULT_VARIABLE result
    ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff ${option} (exit ${result}):\n${warnings}")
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
  COMMAND "${GROFF}" -t -man -Tutf8 -P-cbou -rLL=2000n "${PAGE}"
  OUTPUT_VARIABLE rendered
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render the page (exit ${result})")
endif()
string(REGEX REPLACE "[ \n]+" " " rendered "${rendered}")

file(WRITE "${RENDERED}" "${rendered}")
