# Checks the printed manual page: groff's PDF and HTML devices render it,
# with its table through tbl, without a single warning; the PDF's text
# shows the Cyrillic letters where its fonts have none by their Latin
# names ("A to Ya"); and man-db's `man -t`, which reads the page's
# preprocessor line itself, prints it without a warning.
#
#   cmake -DPAGE=<trovel.1> -DSCRATCH=<dir> -P print_man_page.cmake
# Runs every check whose programs are there, then prints "SKIPPED: ..."
# (the test's skip pattern) naming what was missing, if anything was.
find_program(GROFF groff)
find_program(PDFTOTEXT pdftotext)
find_program(MAN man)
set(missing "")

function(groff_device_exists device out_var)
  execute_process(
    COMMAND "${GROFF}" -T${device} -z
    INPUT_FILE /dev/null
    RESULT_VARIABLE result
    OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(has_pdf FALSE)
if(NOT GROFF)
  list(APPEND missing "groff (apt-get install groff)")
else()
  foreach(device pdf html)
    groff_device_exists(${device} has_${device})
    if(NOT has_${device})
      list(APPEND missing "groff's ${device} device (apt-get install groff)")
      continue()
    endif()
    execute_process(
      COMMAND "${GROFF}" -t -man -ww -z -T${device} "${PAGE}"
      RESULT_VARIABLE result
      ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "groff -T${device} (exit ${result}):\n${warnings}")
    endif()
  endforeach()
endif()

file(MAKE_DIRECTORY "${SCRATCH}")
if(has_pdf AND NOT PDFTOTEXT)
  list(APPEND missing "pdftotext (apt-get install poppler-utils)")
elseif(has_pdf)
  execute_process(
    COMMAND "${GROFF}" -t -man -Tpdf "${PAGE}"
    OUTPUT_FILE "${SCRATCH}/trovel.pdf"
    RESULT_VARIABLE result)
  execute_process(
    COMMAND "${PDFTOTEXT}" "${SCRATCH}/trovel.pdf" -
    OUTPUT_VARIABLE text
    RESULT_VARIABLE text_result)
  if(NOT result EQUAL 0 OR NOT text_result EQUAL 0)
    message(FATAL_ERROR "the PDF was not made or not read "
                        "(groff ${result}, pdftotext ${text_result})")
  endif()
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  if(NOT text MATCHES "both directions: A to Ya and a to ya\\.")
    message(FATAL_ERROR "the PDF does not name the letters A to Ya:\n${text}")
  endif()
endif()

if(NOT MAN)
  list(APPEND missing "man (apt-get install man-db)")
else()
  # man finds the page by name in a tree of its own, as once installed.
  file(MAKE_DIRECTORY "${SCRATCH}/man/man1")
  file(COPY "${PAGE}" DESTINATION "${SCRATCH}/man/man1")
  set(ENV{MANPATH} "${SCRATCH}/man")
  execute_process(
    COMMAND "${MAN}" -t trovel
    OUTPUT_QUIET
    RESULT_VARIABLE result
    ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -t (exit ${result}):\n${warnings}")
  endif()
endif()

if(missing)
  string(JOIN ", " missing ${missing})
  message("SKIPPED: the other checks passed, but these are missing: "
          "${missing}")
endif()
