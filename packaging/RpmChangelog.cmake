# The RPM's changelog, made at configure time from the Debian one, so that
# the RPM tells what the .deb tells. Debian's entries
#
#   trovel (1.02) unstable; urgency=medium
#
#     * A change,
#       continued.
#
#    -- The TROVEL developers <trovel@example.org>  Tue, 22 Dec 2026 00:00:00 +0000
#
# become, newest first as there, the entries that rpmbuild reads after
# %changelog:
#
#   * Tue Dec 22 2026 The TROVEL developers <trovel@example.org> - 1.02-1
#   - A change,
#     continued.
#
# trovel_rpm_changelog(<Debian changelog> <RPM release> <output file>)
# stops configure at a line of another form, naming it.
function(trovel_rpm_changelog debian_file release output)
  file(READ "${debian_file}" text)
  # One list element a line, with the semicolons of the text kept aside.
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(rpm "")
  set(version "")
  set(changes "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
      set(version "${CMAKE_MATCH_1}")
      set(changes "")
    elseif(version AND line MATCHES "^  \\* (.+)$")
      string(APPEND changes "- ${CMAKE_MATCH_1}\n")
    elseif(version AND changes AND line MATCHES "^    ([^ ].*)$")
      string(APPEND changes "  ${CMAKE_MATCH_1}\n")
    elseif(version AND changes AND line MATCHES
           "^ -- (.+ <[^>]+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day "0${CMAKE_MATCH_3}")
      string(LENGTH "${day}" length)
      math(EXPR from "${length} - 2")
      string(SUBSTRING "${day}" ${from} 2 day)
      if(rpm)
        string(APPEND rpm "\n")
      endif()
      string(APPEND rpm "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} "
             "${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${version}-${release}\n"
             "${changes}")
      set(version "")
    elseif(NOT line STREQUAL "")
      string(REPLACE "${semicolon}" ";" line "${line}")
      message(FATAL_ERROR "${debian_file}:${number}: a line of no form "
                          "that the RPM's changelog is made from: ${line}")
    endif()
  endforeach()
  if(version OR rpm STREQUAL "")
    message(FATAL_ERROR "${debian_file} ends in the middle of an entry")
  endif()
  string(REPLACE "${semicolon}" ";" rpm "${rpm}")
  file(WRITE "${output}" "${rpm}")
endfunction()
