# The interpreter of the Python module: Python3_EXECUTABLE when given, otherwise the first
# python3 (or python3.X) on PATH that can import numpy, so that an interpreter without it early
# on PATH (a pyenv shim, a bare virtualenv) is passed over.
#
# qzc_find_python_with_numpy(<reason-var>): sets the cache variable Python3_EXECUTABLE when it
# finds one on PATH; <reason-var> is empty when there is an interpreter that imports numpy, and
# otherwise says why there is none.

function(qzc_python_imports_numpy exe result)
  execute_process(COMMAND "${exe}" -c "import numpy" RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  if(status EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

function(qzc_find_python_with_numpy reason)
  set(${reason} "" PARENT_SCOPE)
  if(Python3_EXECUTABLE)
    qzc_python_imports_numpy("${Python3_EXECUTABLE}" has_numpy)
    if(NOT has_numpy)
      set(${reason} "${Python3_EXECUTABLE} cannot import numpy" PARENT_SCOPE)
    endif()
    return()
  endif()
  string(REPLACE ":" ";" path_dirs "$ENV{PATH}")
  foreach(dir IN LISTS path_dirs)
    foreach(name python3 python3.13 python3.12 python3.11 python3.10 python3.9 python3.8)
      set(candidate "${dir}/${name}")
      if(dir STREQUAL "" OR IS_DIRECTORY "${candidate}" OR NOT EXISTS "${candidate}")
        continue()
      endif()
      qzc_python_imports_numpy("${candidate}" has_numpy)
      if(has_numpy)
        set(Python3_EXECUTABLE "${candidate}" CACHE FILEPATH
            "Interpreter the Python module is built for (the first python3 on PATH that imports numpy)")
        return()
      endif()
    endforeach()
  endforeach()
  set(${reason} "no python3 on PATH imports numpy (install python3-numpy, or set Python3_EXECUTABLE)"
      PARENT_SCOPE)
endfunction()
