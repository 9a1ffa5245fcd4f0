# The man page qzc.1 from the tool's own help: help2man on `qzc --help` and `qzc --version`,
# with a section holding the `--help` of every command that `qzc --help` lists.
# cmake -DQZC=path/to/qzc -DHELP2MAN=path/to/help2man -DOUTPUT=qzc.1 -P man_page.cmake
foreach(var QZC HELP2MAN OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man_page.cmake needs -D${var}=...")
  endif()
endforeach()

function(help_of out)
  execute_process(COMMAND "${QZC}" ${ARGN} --help RESULT_VARIABLE status OUTPUT_VARIABLE text
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qzc ${ARGN} --help failed (${status}): ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands: the names at the start of the lines of the Commands section of `qzc --help`.
help_of(main)
string(FIND "${main}" "\nCommands:\n" start)
if(start LESS 0)
  message(FATAL_ERROR "qzc --help has no Commands section")
endif()
string(SUBSTRING "${main}" ${start} -1 section)
string(FIND "${section}" "\n\n" end)
string(SUBSTRING "${section}" 0 ${end} section)
string(REGEX MATCHALL "\n  [a-z]+ " names "${section}")
list(TRANSFORM names STRIP)
if(NOT names)
  message(FATAL_ERROR "qzc --help lists no command")
endif()

# Each command's help as preformatted roff: backslashes escaped, a leading . or ' made text.
set(include "[COMMANDS IN DETAIL]\n")
foreach(name IN LISTS names)
  help_of(text ${name})
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND include ".SS \"qzc ${name}\"\n.nf\n${text}.fi\n")
endforeach()
get_filename_component(dir "${OUTPUT}" DIRECTORY)
set(include_file "${dir}/qzc.1.include")
file(WRITE "${include_file}" "${include}")

execute_process(COMMAND "${HELP2MAN}" --no-info --no-discard-stderr
                        "--name=coordinate and time conversions of libQZCoordinates"
                        "--include=${include_file}" "--output=${OUTPUT}" "${QZC}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status}): ${errors}")
endif()
