# The main job of the README (target demo): qzc showers on the sample showers, the header and
# the first five rows on standard output.
#   cmake -DQZC=<qzc> -DSOURCE_DIR=<tree> -P demo.cmake
# With -DREADME=<README.md> it prints nothing and compares instead: the README's sample block of
# the main job, and its `qzc local` sample of the Crab, with what the same commands print here.
# The header and the first five rows go in, so that what is shown is all that is converted (a
# warning about a later row would not belong to it).
file(READ "${SOURCE_DIR}/examples/showers.csv" showers)
string(REGEX MATCH "^([^\n]*\n)([^\n]*\n)([^\n]*\n)([^\n]*\n)([^\n]*\n)([^\n]*\n)" first "${showers}")
set(input "${CMAKE_CURRENT_BINARY_DIR}/demo_showers.csv")
file(WRITE "${input}" "${first}")
execute_process(COMMAND "${QZC}" showers "${input}" OUTPUT_VARIABLE head RESULT_VARIABLE status)
file(REMOVE "${input}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qzc showers on the first rows of examples/showers.csv: exit status ${status}")
endif()
if(NOT DEFINED README)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${head}")
  return()
endif()

file(READ "${README}" readme)
# The block after the demo's command: from the line of the header to the closing fence.
string(FIND "${readme}" "\n```\nevent,gps," at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README}: no sample block of the main job (```, then event,gps,...)")
endif()
math(EXPR at "${at} + 5")
string(SUBSTRING "${readme}" ${at} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} block)
if(NOT block STREQUAL head)
  message(FATAL_ERROR "the README's sample of the main job differs from what the demo prints:\n"
                      "README:\n${block}\ndemo:\n${head}")
endif()

set(crab "$ qzc local 1230520000 83.633 22.0145\n")
string(FIND "${readme}" "${crab}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README}: no sample of the Crab (${crab})")
endif()
string(LENGTH "${crab}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${readme}" ${at} -1 rest)
string(REGEX MATCH "^[^\n]*\n[^\n]*\n" sample "${rest}")
execute_process(COMMAND "${QZC}" local 1230520000 83.633 22.0145 OUTPUT_VARIABLE local
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT sample STREQUAL local)
  message(FATAL_ERROR "the README's sample of the Crab differs from what qzc local prints:\n"
                      "README:\n${sample}\nqzc:\n${local}")
endif()
message(STATUS "the README's samples are what qzc prints")
