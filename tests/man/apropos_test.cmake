# The page is found by the words its users type: installed into a fresh
# prefix, indexed there with man-db's mandb, apropos finds it by each of
# WORDS. Its NAME line also fits a terminal of 80 columns, as apropos and
# whatis show it.
#
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch dir> -DWORDS=<a,b,...>
#         -DPAGE=<trovel.1> -P apropos_test.cmake
# Prints "SKIPPED: ..." (the test's skip pattern) when man-db is missing.
file(STRINGS "${PAGE}" page_lines)
list(FIND page_lines ".SH NAME" name_heading)
math(EXPR name_index "${name_heading} + 1")
list(GET page_lines ${name_index} name_line)
string(REPLACE "\\-" "-" name_line "${name_line}")
string(LENGTH "${name_line}" name_length)
if(NOT name_length LESS 80)
  message(FATAL_ERROR "the NAME line has ${name_length} columns: "
                      "${name_line}")
endif()

find_program(MANDB mandb)
find_program(APROPOS apropos)
if(NOT MANDB OR NOT APROPOS)
  message("SKIPPED: man-db's mandb and apropos are not installed "
          "(apt-get install man-db), so the index is not tried")
  return()
endif()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed (${result})")
endif()
set(manpath "${PREFIX}/share/man")
if(NOT EXISTS "${manpath}/man1/trovel.1.gz")
  message(FATAL_ERROR "the install put no trovel.1.gz in ${manpath}/man1")
endif()
# mandb, run as root, hands the index to the user "man": let it read.
execute_process(COMMAND chmod -R a+rwX "${PREFIX}")
execute_process(
  COMMAND "${MANDB}" --quiet "${manpath}"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mandb ${manpath} failed (${result}):\n${errors}")
endif()

string(REPLACE "," ";" WORDS "${WORDS}")
set(ENV{MANPATH} "${manpath}")
set(ENV{LC_ALL} C.UTF-8)
set(not_found "")
foreach(word IN LISTS WORDS)
  execute_process(
    COMMAND "${APROPOS}" "${word}"
    OUTPUT_VARIABLE found
    ERROR_QUIET)
  if(NOT found MATCHES "(^|\n)trovel \\(1\\)")
    list(APPEND not_found "${word}")
  endif()
endforeach()
if(not_found)
  message(FATAL_ERROR "apropos does not find the page by: ${not_found}")
endif()
string(JOIN ", " words ${WORDS})
message("apropos finds the page by: ${words}")
