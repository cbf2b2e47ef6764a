# SPDX-License-Identifier: MIT
# Copies a text file with CR LF line ends, for Windows' own tools:
#   cmake -DIN=FILE -DOUT=FILE [-DHEAD=TEXT] -P crlf.cmake
# More files may follow IN, separated by semicolons, each under a heading.
set(text "")
foreach(file ${IN})
  file(READ ${file} part)
  if(DEFINED HEAD)
    string(APPEND text "==== ${file} ====\n\n")
  endif()
  string(APPEND text "${part}\n")
endforeach()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
