# The library's default IERS Earth orientation table, fixed when the build is configured.
#
#   -DQZC_EOP_FILE=PATH   that file (an EOP 14 C04 series or a finals2000A file; a relative path
#                         from the top of the source tree)
#   -DQZC_EOP_FILE=none   no default table
#   (unset)               astropy's bundled EOP 14 C04 series, asked of astropy itself
#                         (astropy.utils.iers.IERS_B_FILE) by the first python3 that imports it
#                         (on PATH, then /usr/bin): Debian's python3-astropy; none without it
#
# Sets QZC_CONFIGURED_EOP_FILE (the path, "" for none), which the library records: a program
# reads that file on its first use of the ICRS road unless QZC_EOP names another or none. It
# also sets, for the tests and benchmarks that compare with astropy, QZC_ASTROPY_PYTHON (the
# interpreter that imports astropy, or "") and QZC_ASTROPY_IERS_B_FILE (its IERS_B_FILE, or "").
set(QZC_EOP_FILE "" CACHE STRING
    "IERS Earth orientation file the library uses by default (none: no table; empty: astropy's IERS_B_FILE)")

if(NOT DEFINED CACHE{QZC_ASTROPY_PYTHON})
  set(qzc_found "")
  string(REPLACE ":" ";" qzc_path_dirs "$ENV{PATH}")
  foreach(dir IN LISTS qzc_path_dirs ITEMS /usr/bin)
    if(dir STREQUAL "" OR NOT EXISTS "${dir}/python3" OR IS_DIRECTORY "${dir}/python3")
      continue()
    endif()
    execute_process(COMMAND "${dir}/python3" -c "import astropy.utils.iers" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
    if(status EQUAL 0)
      set(qzc_found "${dir}/python3")
      break()
    endif()
  endforeach()
  set(QZC_ASTROPY_PYTHON "${qzc_found}" CACHE FILEPATH "Python 3 that imports astropy (empty: none)")
endif()

set(QZC_ASTROPY_IERS_B_FILE "")
if(QZC_ASTROPY_PYTHON)
  execute_process(COMMAND "${QZC_ASTROPY_PYTHON}" -c
                          "from astropy.utils.iers import IERS_B_FILE; print(IERS_B_FILE)"
                  OUTPUT_VARIABLE QZC_ASTROPY_IERS_B_FILE OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT EXISTS "${QZC_ASTROPY_IERS_B_FILE}")
    set(QZC_ASTROPY_IERS_B_FILE "")
  endif()
endif()

if(QZC_EOP_FILE STREQUAL "none")
  set(QZC_CONFIGURED_EOP_FILE "")
elseif(NOT QZC_EOP_FILE STREQUAL "")
  get_filename_component(QZC_CONFIGURED_EOP_FILE "${QZC_EOP_FILE}" ABSOLUTE)
  if(NOT EXISTS "${QZC_CONFIGURED_EOP_FILE}" OR IS_DIRECTORY "${QZC_CONFIGURED_EOP_FILE}")
    message(FATAL_ERROR "QZC_EOP_FILE=${QZC_EOP_FILE}: no such file")
  endif()
else()
  set(QZC_CONFIGURED_EOP_FILE "${QZC_ASTROPY_IERS_B_FILE}")
endif()
# The path goes into a C string as it is.
if(QZC_CONFIGURED_EOP_FILE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "the IERS file's path holds a quote or a backslash: ${QZC_CONFIGURED_EOP_FILE}")
endif()
if(QZC_CONFIGURED_EOP_FILE STREQUAL "")
  message(STATUS "Default IERS table: none (QZC_EOP_FILE, or python3-astropy, gives one)")
else()
  message(STATUS "Default IERS table: ${QZC_CONFIGURED_EOP_FILE}")
endif()
