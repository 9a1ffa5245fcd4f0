// The test-only extension module _scalar: the library's scalar functions, each called once through
// pybind11's own argument conversions, outputs as tuples. The tests of qzcoordinates compare every
// vectorised function with these element by element. It is built beside the package in the build
// tree (python/testing/) and never installed.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "LatLong_UTMConversion.h"
#include "LeapSeconds.h"
#include "QZClibrary.h"
#include "TVornUtil.h"

namespace py = pybind11;

namespace {

using Frame = void (*)(double, double, double*, double*, int);

}  // namespace

PYBIND11_MODULE(_scalar, s) {
  s.doc() = "The library's scalar functions, one call each, outputs as tuples (for the tests).";
  s.def("LLtoUTM", [](int e, double lat, double lon) {
    double n = 0, ea = 0;
    std::string zone;
    LLtoUTM(e, lat, lon, n, ea, zone);
    return py::make_tuple(n, ea, zone);
  });
  s.def("UTMtoLL", [](int e, double n, double ea, const std::string& zone) {
    double lat = 0, lon = 0;
    UTMtoLL(e, n, ea, zone, lat, lon);
    return py::make_tuple(lat, lon);
  });
  s.def("ne2xy", [](double n, double e) {
    double x = 0, y = 0;
    ne2xy(n, e, &x, &y);
    return py::make_tuple(x, y);
  });
  s.def("xy2ne", [](double x, double y) {
    double n = 0, e = 0;
    xy2ne(x, y, &n, &e);
    return py::make_tuple(n, e);
  });
  s.def("xy2ne", [](double x, double y, double dx, double dy) {
    double n = 0, e = 0, dn = 0, de = 0;
    xy2ne(x, y, dx, dy, &n, &e, &dn, &de);
    return py::make_tuple(n, e, dn, de);
  });
  s.def("Leap", [](int gps) { return kVornUtil::Leap(gps); });
  s.def("UTCDate", [](int gps) { return kVornUtil::UTCDate(gps); });
  s.def("GPS2ISO", [](std::int64_t gps) { return kVornUtil::GPS2ISO(gps); });
  // The text readers: the GPS second, or the text of the refusal (the exception's message, the
  // reason of ISO2GPS).
  s.def("StringDate2GPS", [](const std::string& text) -> py::object {
    std::uint64_t gps = 0;
    try {
      kVornUtil::StringDate2GPS(text, gps);
    } catch (const std::out_of_range& e) {
      return py::str(e.what());
    }
    return py::int_(gps);
  });
  s.def("ISO2GPS", [](const std::string& text) -> py::object {
    std::int64_t gps = 0;
    std::string reason;
    if (!kVornUtil::ISO2GPS(text, &gps, &reason)) return py::str(reason);
    return py::int_(gps);
  });
  s.def("UNIXsecond", [](int gps) { return kVornUtil::UNIXsecond(gps); });
  s.def("gps2jd", [](std::uint32_t gps) {
    double base = 0, days = 0;
    gps2jd(gps, &base, &days);
    return py::make_tuple(base, days);
  });
  s.def("gps2jd_jd", [](std::uint32_t gps) {
    double jd = 0;
    gps2jd(gps, &jd);
    return jd;
  });
  s.def("date2jd", [](int y, int m, double d) {
    double jd = 0;
    date2jd(y, m, d, &jd);
    return jd;
  });
  s.def("date2jd_hours", [](int y, int m, int d, double h) {
    double jd = 0;
    date2jd(y, m, d, h, &jd);
    return jd;
  });
  s.def("jd2date", [](double jd) {
    int y = 0, m = 0;
    double d = 0;
    jd2date(jd, &y, &m, &d);
    return py::make_tuple(y, m, d);
  });
  s.def("ct2lst", [](double lon, double days, double base) {
    double lst = 0;
    ct2lst(lon, days, &lst, base);
    return lst;
  });
  s.def("radec2azel", [](double lat, double lon, double ra, double dec, double days, double base) {
    double az = 0, el = 0;
    radec2azel(lat, lon, ra, dec, days, &az, &el, base);
    return py::make_tuple(az, el);
  });
  s.def("azel2radec", [](double lat, double lon, double az, double el, double days, double base) {
    double ra = 0, dec = 0;
    azel2radec(lat, lon, az, el, days, &ra, &dec, base);
    return py::make_tuple(ra, dec);
  });
  const std::pair<const char*, Frame> frames[] = {
      {"radec2gal", radec2gal}, {"gal2radec", gal2radec}, {"radec2ecl", radec2ecl},
      {"ecl2radec", ecl2radec}, {"gal2ecl", gal2ecl},     {"ecl2gal", ecl2gal}};
  for (const auto& [name, f] : frames) {
    s.def(name, [f = f](double a, double b, int equinox) {
      double o1 = 0, o2 = 0;
      f(a, b, &o1, &o2, equinox);
      return py::make_tuple(o1, o2);
    });
  }
  s.def("quarn2radec", [](double x, double y, std::uint32_t gps, double theta, double phi) {
    double ra = 0, dec = 0;
    quarn2radec(x, y, gps, theta, phi, &ra, &dec);
    return py::make_tuple(ra, dec);
  });
  s.def("quarn2gal",
        [](double x, double y, std::uint32_t gps, double theta, double phi, int equinox) {
    double l = 0, b = 0;
    quarn2gal(x, y, gps, theta, phi, &l, &b, equinox);
    return py::make_tuple(l, b);
  });
}
