# Checks the zip's trovel.html: its examples are shown as the page writes
# them, with no line break of mandoc's (<br/>) inside a <pre> block, where
# the browser would show it as an empty line after the line before it. A
# line of an example that starts with spaces needs a \& before them in the
# page.
#
#   cmake -DHTML=<trovel.html> -P check_html_manual.cmake
file(READ "${HTML}" html)
set(blocks 0)
set(broken "")
string(FIND "${html}" "<pre>" start)
while(start GREATER_EQUAL 0)
  string(SUBSTRING "${html}" ${start} -1 html)
  string(FIND "${html}" "</pre>" end)
  if(end LESS 0)
    message(FATAL_ERROR "${HTML}: a <pre> block has no end")
  endif()
  string(SUBSTRING "${html}" 0 ${end} block)
  math(EXPR blocks "${blocks} + 1")
  if(block MATCHES "<br")
    string(REGEX REPLACE "<br/?>\n?" "[<br/>]" block "${block}")
    string(APPEND broken "\n${block}</pre>")
  endif()
  string(SUBSTRING "${html}" ${end} -1 html)
  string(FIND "${html}" "<pre>" start)
endwhile()
if(blocks EQUAL 0)
  message(FATAL_ERROR "${HTML} shows no example in a <pre> block")
endif()
if(broken)
  message(FATAL_ERROR "${HTML}: line breaks inside examples:${broken}")
endif()
message(STATUS "${blocks} examples, none with a line break inside")
