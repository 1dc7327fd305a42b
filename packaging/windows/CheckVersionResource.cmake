# Reads the version resource back from a Windows program and fails unless
# it holds what the project says: the fixed FILEVERSION and PRODUCTVERSION
# numbers, and the strings FileVersion, ProductName and FileDescription.
# It reads the PE file itself (its section table, then the .rsrc section),
# so it needs no tool beyond CMake.
#
#   cmake -DPROGRAM=<exe> -DNUMBERS=1,2,0,0 -DFILE_VERSION=1.02
#         -DPRODUCT_NAME=TROVEL "-DFILE_DESCRIPTION=..."
#         -P CheckVersionResource.cmake
cmake_minimum_required(VERSION 3.25)

# The little-endian number of `size` bytes at `offset` of the program.
function(read_number offset size out_var)
  file(READ "${PROGRAM}" bytes OFFSET ${offset} LIMIT ${size} HEX)
  string(LENGTH "${bytes}" length)
  math(EXPR wanted "${size} * 2")
  if(NOT length EQUAL wanted)
    message(FATAL_ERROR "${PROGRAM} ends before byte ${offset} + ${size}")
  endif()
  set(value 0)
  math(EXPR last "${size} - 1")
  foreach(index RANGE ${last} 0 -1)
    math(EXPR at "${index} * 2")
    string(SUBSTRING "${bytes}" ${at} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out_var} ${value} PARENT_SCOPE)
endfunction()

# Text as the hexadecimal of its UTF-16LE form, with a space after each
# byte, as the section is searched below.
function(utf16_hex text out_var)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\1 00 " hex "${hex}")
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

file(READ "${PROGRAM}" magic LIMIT 2 HEX)
if(NOT magic STREQUAL "4d5a")               # "MZ"
  message(FATAL_ERROR "${PROGRAM} is no Windows program")
endif()
read_number(60 4 pe)                       # e_lfanew
file(READ "${PROGRAM}" signature OFFSET ${pe} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
  message(FATAL_ERROR "${PROGRAM} has no PE header")
endif()
math(EXPR coff "${pe} + 4")
math(EXPR at "${coff} + 2")
read_number(${at} 2 sections)
math(EXPR at "${coff} + 16")
read_number(${at} 2 optional_size)
math(EXPR table "${coff} + 20 + ${optional_size}")

set(resources "")
math(EXPR last "${sections} - 1")
foreach(index RANGE 0 ${last})
  math(EXPR entry "${table} + ${index} * 40")
  file(READ "${PROGRAM}" name OFFSET ${entry} LIMIT 8 HEX)
  if(name MATCHES "^2e72737263")           # ".rsrc"
    math(EXPR at "${entry} + 16")
    read_number(${at} 4 raw_size)
    math(EXPR at "${entry} + 20")
    read_number(${at} 4 raw_offset)
    file(READ "${PROGRAM}" resources OFFSET ${raw_offset} LIMIT ${raw_size}
         HEX)
  endif()
endforeach()
if(resources STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} has no resource section")
endif()
string(REGEX REPLACE "(..)" "\\1 " resources "${resources}")

# VS_VERSIONINFO: its key, then the fixed part after its signature
# FEEF04BD: structure version, FileVersion MS and LS, ProductVersion MS
# and LS.
utf16_hex("VS_VERSION_INFO" key)
string(FIND "${resources}" "${key}00 00 " at)
if(at LESS 0)
  message(FATAL_ERROR "${PROGRAM} has no version resource")
endif()
string(SUBSTRING "${resources}" ${at} -1 info)
string(FIND "${info}" "bd 04 ef fe " fixed)
if(fixed LESS 0)
  message(FATAL_ERROR "the version resource has no fixed part")
endif()
math(EXPR fixed "${fixed} + 4 * 3 * 2")     # after signature and version
string(SUBSTRING "${info}" ${fixed} 48 numbers_hex)  # 16 bytes
string(REPLACE "," ";" numbers "${NUMBERS}")
list(GET numbers 0 major)
list(GET numbers 1 minor)
list(GET numbers 2 patch)
list(GET numbers 3 tweak)
# Each DWORD little-endian: MS = major << 16 | minor, LS = patch << 16 | tweak.
set(expected "")
foreach(pair IN ITEMS "${minor};${major}" "${tweak};${patch}")
  foreach(word IN LISTS pair)
    math(EXPR low "${word} & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR high "(${word} >> 8) & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
    foreach(byte IN ITEMS ${low} ${high})
      string(REGEX REPLACE "^0x" "" byte "${byte}")
      string(LENGTH "${byte}" length)
      if(length EQUAL 1)
        set(byte "0${byte}")
      endif()
      string(APPEND expected "${byte} ")
    endforeach()
  endforeach()
endforeach()
string(TOLOWER "${expected}" expected)
if(NOT numbers_hex STREQUAL "${expected}${expected}")
  message(FATAL_ERROR "FILEVERSION and PRODUCTVERSION are bytes "
                      "'${numbers_hex}', not ${NUMBERS} twice ('${expected}')")
endif()
message(STATUS "FILEVERSION ${NUMBERS}")

# The strings: each a key, its terminator, padding to four bytes, then the
# value and its terminator.
foreach(pair IN ITEMS "FileVersion=${FILE_VERSION}"
                      "ProductName=${PRODUCT_NAME}"
                      "FileDescription=${FILE_DESCRIPTION}")
  string(FIND "${pair}" "=" split)
  string(SUBSTRING "${pair}" 0 ${split} name)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${pair}" ${split} -1 value)
  utf16_hex("${name}" name_hex)
  utf16_hex("${value}" value_hex)
  string(FIND "${info}" "${name_hex}00 00 ${value_hex}00 00 " plain)
  string(FIND "${info}" "${name_hex}00 00 00 00 ${value_hex}00 00 " padded)
  if(plain LESS 0 AND padded LESS 0)
    message(FATAL_ERROR "the version resource has no ${name} \"${value}\"")
  endif()
  message(STATUS "${name} \"${value}\"")
endforeach()
