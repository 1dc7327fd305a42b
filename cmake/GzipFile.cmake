# Compresses one file the way Debian wants documentation compressed:
# gzip -9n, the best compression and no name or time stamp in the header,
# so the result depends on the content alone.
#
#   cmake -DGZIP=<gzip> -DINPUT=<file> -DOUTPUT=<file.gz> -P GzipFile.cmake
#
# The directory of OUTPUT is made when it is missing.
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
execute_process(
  COMMAND "${GZIP}" -9n -c "${INPUT}"
  OUTPUT_FILE "${OUTPUT}"
  ERROR_VARIABLE diagnostics
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "'${GZIP} -9n -c ${INPUT} > ${OUTPUT}' failed "
                      "(${result}): ${diagnostics}")
endif()
