# Makes a text of the source tree into a text for Windows: CR LF line ends,
# no terminal escape sequences, and with BOM=ON a UTF-8 byte-order mark
# first, so that every version of Notepad shows it as it is meant.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.txt> -DBOM=ON|OFF -P TextFile.cmake
file(READ "${INPUT}" text)
string(ASCII 27 escape)
string(ASCII 7 bell)
# An escape sequence (ESC [ parameters letter), then any escape or bell left.
string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" text "${text}")
string(REPLACE "${escape}" "" text "${text}")
string(REPLACE "${bell}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 mark)
  string(PREPEND text "${mark}")
endif()
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(WRITE "${OUTPUT}" "${text}")
