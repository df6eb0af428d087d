# tovix-table with an output that cannot be written: a full device and a closed descriptor, for a
# table small enough to wait in the output buffer and one large enough to be written at once.
# EXE is the program, SAVE a small save, WORK a scratch folder.

file(MAKE_DIRECTORY "${WORK}")
# 2,000 countries: a table of some 80 KB.
set(block "country = {\n tag = SWE\n badboy = 3\n major = yes\n treasury = 120.5\n income = 15.25\n inflation = 0.025\n technology = {\n land = { level = 5 }\n naval = { level = 4 }\n stability = { level = -1 }\n trade = { level = 2 }\n infra = { level = 3 }\n }\n}\n")
string(REPEAT "${block}" 2000 blocks)
file(WRITE "${WORK}/large.eug" "header = {\n}\n${blocks}")

set(failures "")
foreach(save IN ITEMS "${SAVE}" "${WORK}/large.eug")
  foreach(format IN ITEMS --tsv --csv --help)
    foreach(redirect IN ITEMS ">/dev/full" ">&-")
      execute_process(COMMAND sh -c "\"$0\" ${format} \"$1\" ${redirect}" "${EXE}" "${save}"
        ERROR_VARIABLE err RESULT_VARIABLE status)
      if(redirect STREQUAL ">/dev/full")
        set(cause "No space left on device")
      else()
        set(cause "Bad file descriptor")
      endif()
      set(expected "tovix-table: cannot write the table: ${cause}\n")
      if(NOT status EQUAL 74 OR NOT err STREQUAL expected)
        string(APPEND failures "${format} ${save} ${redirect}: status ${status}, stderr [${err}]\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Written to a working output, the large table succeeds.
execute_process(COMMAND "${EXE}" --tsv "${WORK}/large.eug" OUTPUT_VARIABLE out
  RESULT_VARIABLE status)
string(LENGTH "${out}" length)
if(NOT status EQUAL 0 OR length LESS 50000)
  string(APPEND failures "to a file: status ${status}, ${length} bytes\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
