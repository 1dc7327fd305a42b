# Lints the manual page with one man implementation's own checker:
#
#   LINTER=mandoc: mandoc -Tlint -Wwarning, no error and no warning;
#   LINTER=man:    man-db's man --warnings, for a UTF-8 terminal and a
#                  plain ASCII one, nothing on standard error.
#
#   cmake -DLINTER=mandoc|man -DPAGE=<trovel.1> -P lint_man_page.cmake
# Prints "SKIPPED: ..." (the test's skip pattern) when the linter is missing.
find_program(linter_program "${LINTER}")
if(NOT linter_program)
  message("SKIPPED: ${LINTER} is not installed, so the page is not linted "
          "with it")
  return()
endif()

if(LINTER STREQUAL "mandoc")
  execute_process(
    COMMAND "${linter_program}" -Tlint -Wwarning "${PAGE}"
    OUTPUT_VARIABLE report
    ERROR_VARIABLE report
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "mandoc -Tlint -Wwarning (exit ${result}):\n${report}")
  endif()
  return()
endif()

foreach(locale C.UTF-8 C)
  set(ENV{LC_ALL} "${locale}")
  execute_process(
    COMMAND "${linter_program}" --warnings -l "${PAGE}"
    OUTPUT_QUIET
    ERROR_VARIABLE report
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "man --warnings in locale ${locale} (exit ${result}):"
                        "\n${report}")
  endif()
endforeach()
