# The C++ sources follow .clang-format: clang-format would change none of them.
#   cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<top of the tree> -P check_format.cmake
set(sources)
foreach(dir include src tools tests bench fuzz python examples)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.h")
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/fuzz/corpus/")
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*code should be clang-formatted[^\n]*" lines "${errors}")
  list(LENGTH lines count)
  list(SUBLIST lines 0 20 first)
  list(JOIN first "\n" shown)
  message(FATAL_ERROR "${count} places do not follow .clang-format (run clang-format -i on them):\n${shown}")
endif()
