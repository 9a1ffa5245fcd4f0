# The peer libraries that the cross-check tests and the peer benchmark compare against: ERFA,
# GeographicLib and PROJ (Debian: liberfa-dev, libgeographiclib-dev, libproj-dev, found through
# pkg-config). They are test and benchmark dependencies; of them the library links ERFA only
# (for its ICRS road, src/CMakeLists.txt). The comparison of that road with astropy
# (tests/icrs) also needs a Python 3 with astropy when QZC_CROSSCHECK is ON.
#
# QZC_CROSSCHECK: AUTO builds the cross-checks when all three are found, ON requires them (the
# configuration fails when one is missing; the ci presets set it), OFF never builds them.
set(QZC_CROSSCHECK AUTO CACHE STRING "Build the cross-checks against ERFA, GeographicLib and PROJ (AUTO, ON, OFF)")
set_property(CACHE QZC_CROSSCHECK PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${QZC_CROSSCHECK}" qzc_crosscheck_mode)
if(NOT qzc_crosscheck_mode MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "QZC_CROSSCHECK must be AUTO, ON or OFF, not '${QZC_CROSSCHECK}'")
endif()

set(QZC_HAVE_PEERS OFF)
if(NOT qzc_crosscheck_mode STREQUAL "OFF")
  find_package(PkgConfig)
  set(qzc_missing_peers "")
  if(PkgConfig_FOUND)
    foreach(peer erfa geographiclib proj)
      string(TOUPPER "QZC_PEER_${peer}" var)
      pkg_check_modules(${var} QUIET IMPORTED_TARGET ${peer})
      if(NOT ${var}_FOUND)
        list(APPEND qzc_missing_peers ${peer})
      endif()
    endforeach()
  else()
    set(qzc_missing_peers "pkg-config")
  endif()
  if(qzc_missing_peers)
    list(JOIN qzc_missing_peers ", " qzc_missing_text)
    set(qzc_peer_note "not found: ${qzc_missing_text} (Debian: pkg-config liberfa-dev libgeographiclib-dev libproj-dev)")
    if(qzc_crosscheck_mode STREQUAL "ON")
      message(FATAL_ERROR "QZC_CROSSCHECK=ON requires the peers of the cross-checks, ${qzc_peer_note}")
    endif()
    message(STATUS "Skipping the cross-checks and the peer benchmark, ${qzc_peer_note}")
  else()
    set(QZC_HAVE_PEERS ON)
    add_library(qzc_peers INTERFACE)
    target_link_libraries(qzc_peers INTERFACE PkgConfig::QZC_PEER_ERFA PkgConfig::QZC_PEER_GEOGRAPHICLIB
                          PkgConfig::QZC_PEER_PROJ)
    message(STATUS "Cross-checks against ERFA ${QZC_PEER_ERFA_VERSION}, GeographicLib "
                   "${QZC_PEER_GEOGRAPHICLIB_VERSION} and PROJ ${QZC_PEER_PROJ_VERSION}")
  endif()
endif()
