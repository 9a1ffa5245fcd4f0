# Compares the dynamic symbols that the shared library defines with the checked-in list, so
# that an accidental export or a lost one fails:
#   cmake -DNM=<nm> -DLIBRARY=<library> -DEXPECTED=<list> -P check_exports.cmake
# Names are compared demangled (nm -C), which gives the same text for gcc and clang and folds
# the several constructor and destructor symbols of one declaration into one name. Symbols
# that the linker or a sanitizer adds are not part of the interface and are ignored.
foreach(var NM LIBRARY EXPECTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${error}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(actual "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; the name may contain blanks.
  if(NOT line MATCHES "^[0-9A-Fa-f]* *[A-Za-z] (.+)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$" OR
     name MATCHES "^(__odr_asan|__asan|__ubsan|__tsan|__sancov|__start___sancov|__stop___sancov)")
    continue()
  endif()
  list(APPEND actual "${name}")
endforeach()
list(REMOVE_DUPLICATES actual)
list(SORT actual)

file(STRINGS "${EXPECTED}" expected_lines)
set(expected "")
foreach(line IN LISTS expected_lines)
  if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
    list(APPEND expected "${line}")
  endif()
endforeach()

set(added "")
foreach(name IN LISTS actual)
  list(FIND expected "${name}" at)
  if(at EQUAL -1)
    string(APPEND added "\n  + ${name}")
  endif()
endforeach()
set(lost "")
foreach(name IN LISTS expected)
  list(FIND actual "${name}" at)
  if(at EQUAL -1)
    string(APPEND lost "\n  - ${name}")
  endif()
endforeach()
if(added OR lost)
  message(FATAL_ERROR "the exported symbols of ${LIBRARY} differ from ${EXPECTED}:"
          "\nexported but not listed (+), listed but not exported (-):${added}${lost}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported symbols, as listed")
