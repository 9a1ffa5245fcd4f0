// The parts of qzcoordinates._core, one function per topic, each defining its functions (with
// their docstrings) in the module. The docstrings open with the call as Python writes it; units
// and conventions follow the C++ headers, which say more about the edges.
#ifndef QZC_PYTHON_BINDINGS_H
#define QZC_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

#include <cstdint>

namespace qzpy {

namespace py = pybind11;

static_assert(sizeof(int) == sizeof(std::int32_t), "the library's int is a 32-bit integer");

void DefineGeodesy(py::module_& m);   // LLtoUTM, UTMtoLL, ne2xy, xy2ne; WGS84, QuarnUTMZone
void DefineTime(py::module_& m);      // Leap, UNIXsecond, gps2jd, date2jd, jd2date
void DefineSidereal(py::module_& m);  // ct2lst, radec2azel, azel2radec
void DefineFrames(py::module_& m);  // radec2gal, gal2radec, radec2ecl, ecl2radec, gal2ecl, ecl2gal
void DefineSiteFrame(py::module_& m);         // quarn2radec, quarn2gal
void DefineShowers(py::module_& m);           // showers, sky2local
void DefineIcrs(py::module_& m);              // the ICRS road: azel2icrs, quarn2icrs, icrs2gal, ...
void DefineTexts(py::module_& m);             // UTCDate, StringDate2GPS, GPS2ISO, ISO2GPS
void DefineLeapSeconds(py::module_& m);       // the table in use, LeapExpiryWarning (leap.cpp)
void DefineEarthOrientation(py::module_& m);  // the IERS table, EarthOrientationWarning (eop.cpp)
void DefineClasses(py::module_& m);           // TShowerParams, TQZSky, gQZSky
void DefineExposure(py::module_& m);          // exposure, exposure_at, scramble, rayleigh, Rayleigh
void DefineAnisotropy(py::module_& m);        // lima and the sums of the anisotropy maps and fits

}  // namespace qzpy

#endif
