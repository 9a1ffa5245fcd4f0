# Installs the build tree into a temporary prefix, moves the installed tree elsewhere (the
# package must not remember where it was installed), then builds and runs a user's program
# against it once through find_package and once through pkg-config, and runs the installed qzc.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DHEADERS=a.h,b.h -DCXX=... -DLIBDIR=... -DINCLUDEDIR=...
#         -DBINDIR=... -DVERSION=... -DSOVERSION=... -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  cmake_parse_arguments(arg "" "WHAT" "" ${ARGN})
  execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${arg_WHAT} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(require_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing from the installed tree: ${path}")
  endif()
endfunction()

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(work "${tmp}/qzc-package-${tag}")
set(stage "${work}/stage")
set(prefix "${work}/moved")
file(MAKE_DIRECTORY "${work}")

# --- Install, and look at what landed ------------------------------------------------------
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${stage}" WHAT "cmake --install")
file(RENAME "${stage}" "${prefix}")

set(lib "${prefix}/${LIBDIR}")
require_file("${lib}/libQZCoordinates.so.${VERSION}")
require_file("${lib}/libQZCoordinates.so.${SOVERSION}")
require_file("${lib}/libQZCoordinates.so")
require_file("${lib}/cmake/QZCoordinates/QZCoordinatesConfig.cmake")
require_file("${lib}/cmake/QZCoordinates/QZCoordinatesConfigVersion.cmake")
require_file("${lib}/pkgconfig/qzcoordinates.pc")
require_file("${prefix}/${BINDIR}/qzc")
if(MANDIR)  # built where help2man is
  require_file("${prefix}/${MANDIR}/man1/qzc.1")
endif()
find_program(READELF NAMES readelf REQUIRED)  # binutils, which g++ brings
run(${READELF} -d "${lib}/libQZCoordinates.so.${VERSION}" WHAT "readelf")
if(NOT run_output MATCHES "Library soname: \\[libQZCoordinates\\.so\\.${SOVERSION}\\]")
  message(FATAL_ERROR "SONAME is not libQZCoordinates.so.${SOVERSION}:\n${run_output}")
endif()
# Every public header (HEADERS: their names, joined by commas) and none of the private ones,
# which are the headers of src/.
string(REPLACE "," ";" headers "${HEADERS}")
foreach(header IN LISTS headers)
  require_file("${prefix}/${INCLUDEDIR}/QZCoordinates/${header}")
endforeach()
file(GLOB internals RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h")
foreach(internal IN LISTS internals)
  if(EXISTS "${prefix}/${INCLUDEDIR}/QZCoordinates/${internal}")
    message(FATAL_ERROR "internal header installed: ${internal}")
  endif()
endforeach()

# The consumer's sources live outside the source tree, as a user's would.
file(COPY "${SOURCE_DIR}/tests/consumer/CMakeLists.txt" "${SOURCE_DIR}/tests/consumer/consumer.cpp"
     DESTINATION "${work}/src")

# --- Through find_package --------------------------------------------------------------------
run(${CMAKE_COMMAND} -S "${work}/src" -B "${work}/cmake-build" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release WHAT "configuring the consumer")
run(${CMAKE_COMMAND} --build "${work}/cmake-build" WHAT "building the consumer")
run("${work}/cmake-build/consumer" WHAT "the consumer built through find_package")
message(STATUS "find_package: ${run_output}")
# SameMajorVersion: another major version is refused.
execute_process(COMMAND ${CMAKE_COMMAND} -S "${work}/src" -B "${work}/cmake-build-2"
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
                        -DQZC_VERSION_WANTED=2.0
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "find_package(QZCoordinates 2.0) accepted version ${VERSION}")
endif()

# --- Through pkg-config ----------------------------------------------------------------------
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is needed for this test (Debian package pkg-config)")
endif()
set(ENV{PKG_CONFIG_PATH} "${lib}/pkgconfig")
run(${PKG_CONFIG} --modversion qzcoordinates WHAT "pkg-config --modversion")
string(STRIP "${run_output}" modversion)
if(NOT modversion STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config gives version '${modversion}', expected ${VERSION}")
endif()
run(${PKG_CONFIG} --cflags --libs qzcoordinates WHAT "pkg-config --cflags --libs")
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 "${work}/src/consumer.cpp" ${flags} -o "${work}/pc-consumer"
    WHAT "compiling the consumer with pkg-config's flags")
run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${lib}" "${work}/pc-consumer"
    WHAT "the consumer built through pkg-config")
message(STATUS "pkg-config: ${run_output}")

# --- The installed tool finds its library by its RPATH ---------------------------------------
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "${prefix}/${BINDIR}/qzc" time 1000000000
    WHAT "the installed qzc")
if(NOT run_output MATCHES "1000000000,2011-09-14 01:46:25,")
  message(FATAL_ERROR "the installed qzc printed:\n${run_output}")
endif()

file(REMOVE_RECURSE "${work}")
