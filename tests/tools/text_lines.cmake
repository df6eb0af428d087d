# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that no line of FILE is longer than MAX characters (bytes; the file is ASCII), as
# Notepad shows a plain text best.
file(STRINGS "${FILE}" lines)
set(failures "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(LENGTH "${line}" length)
  if(length GREATER MAX)
    string(APPEND failures "line ${number} has ${length} characters: ${line}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${FILE}:\n${failures}")
endif()
