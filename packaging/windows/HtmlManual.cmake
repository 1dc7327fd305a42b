# Renders the manual page as one HTML file for the Windows zip, with
# mandoc's plain -Thtml: its style sheet embedded, the Cyrillic letters as
# character references, no outside file needed.
#
#   cmake -DMANDOC=<mandoc> -DINPUT=<trovel.1> -DOUTPUT=<trovel.html>
#         -P HtmlManual.cmake
execute_process(
  COMMAND "${MANDOC}" -Thtml "${INPUT}"
  OUTPUT_FILE "${OUTPUT}.part"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "mandoc -Thtml ${INPUT} failed (${result})")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
