# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one tovix-table case: EXE with the "|"-separated ARGS. Checks the exit status STATUS;
# stdout against the file EXPECT_STDOUT byte for byte, or empty when none is given; stderr
# against the one line EXPECT_STDERR, or its beginning STDERR_STARTS, or empty.

string(REPLACE "|" ";" args "${ARGS}")
file(MAKE_DIRECTORY "${WORK}")
set(out_file "${WORK}/stdout")
set(err_file "${WORK}/stderr")
# EMULATOR (Wine, for a cross-built program) runs EXE when given.
execute_process(COMMAND ${EMULATOR} "${EXE}" ${args}
  OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}" RESULT_VARIABLE status)

set(failures "")
if(NOT "${status}" STREQUAL "${STATUS}")
  string(APPEND failures "exit status ${status}, expected ${STATUS}\n")
endif()

if(EXPECT_STDOUT)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${out_file}" "${EXPECT_STDOUT}"
    RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "stdout (${out_file}) differs from ${EXPECT_STDOUT}\n")
  endif()
else()
  file(SIZE "${out_file}" out_size)
  if(NOT out_size EQUAL 0)
    string(APPEND failures "stdout holds ${out_size} bytes, expected none\n")
  endif()
endif()

file(READ "${err_file}" err)
# stderr is a text stream; Windows writes its line ends as CR LF.
string(REPLACE "\r\n" "\n" err "${err}")
if(DEFINED EXPECT_STDERR AND NOT EXPECT_STDERR STREQUAL "")
  if(NOT err STREQUAL "${EXPECT_STDERR}\n")
    string(APPEND failures "stderr is [${err}], expected [${EXPECT_STDERR}]\n")
  endif()
elseif(DEFINED STDERR_STARTS AND NOT STDERR_STARTS STREQUAL "")
  string(FIND "${err}" "${STDERR_STARTS}" at)
  if(NOT at EQUAL 0)
    string(APPEND failures "stderr is [${err}], expected it to start with [${STDERR_STARTS}]\n")
  endif()
elseif(NOT err STREQUAL "")
  string(APPEND failures "stderr is [${err}], expected none\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
