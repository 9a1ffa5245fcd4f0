// The test-only extension module _scalar: the library's scalar functions, each called once through
// pybind11's own argument conversions, outputs as tuples. The tests of qzcoordinates compare every
// vectorised function with these element by element. It is built beside the package in the build
// tree (build/<preset>/python/testing/) and never installed.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "LatLong_UTMConversion.h"
#include "LeapSeconds.h"
#include "QZCBatch.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "TVornUtil.h"

namespace py = pybind11;

namespace {

using Frame = void (*)(double, double, double*, double*, int);
using IcrsFrame = void (*)(double, double, double*, double*);

// The Earth orientation of the ICRS road's calls: none (nullptr) or (dut1, xp, yp).
const TEarthOrientation* Orientation(const py::object& eop, TEarthOrientation* value) {
  // The callee sees a null pointer for None, and value is then left as it was. Otherwise the
  // returned pointer is value itself, so the caller's struct must outlive the library call that
  // receives it.
  if (eop.is_none()) return nullptr;
  const auto t = eop.cast<py::tuple>();
  // Read by position, so a tuple with fewer than three items raises, and items after the third are
  // ignored.
  value->fDUT1 = t[0].cast<double>();
  value->fXp = t[1].cast<double>();
  value->fYp = t[2].cast<double>();
  return value;
}

}  // namespace

// The lambdas set their output variables to zero before the call, so an output the library left
// unwritten would come back as 0, not as an indeterminate value that changes from run to run.
PYBIND11_MODULE(_scalar, s) {
  s.doc() = "The library's scalar functions, one call each, outputs as tuples (for the tests).";
  // The tuple (n, ea, zone) has the order UTMtoLL takes after its integer e, so a result can be
  // passed straight back for a round trip.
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
  // A second def under one name adds an overload, which pybind11 picks by the number of arguments:
  // two give the pair (n, e), four give (n, e, dn, de).
  s.def("xy2ne", [](double x, double y, double dx, double dy) {
    double n = 0, e = 0, dn = 0, de = 0;
    xy2ne(x, y, dx, dy, &n, &e, &dn, &de);
    return py::make_tuple(n, e, dn, de);
  });
  // An int parameter refuses a Python float or a value outside the C++ int with TypeError before
  // the library is called. With a 32-bit int, GPS second 3000000000 is refused here but accepted
  // by GPS2ISO, which takes 64 bits.
  s.def("Leap", [](int gps) { return kVornUtil::Leap(gps); });
  s.def("UTCDate", [](int gps) { return kVornUtil::UTCDate(gps); });
  s.def("GPS2ISO", [](std::int64_t gps) { return kVornUtil::GPS2ISO(gps); });
  // The text readers: the GPS second, or the text of the refusal (the exception's message, the
  // reason of ISO2GPS).
  s.def("StringDate2GPS", [](const std::string& text) -> py::object {
    // The two outcomes differ in Python type, int for a second and str for a refusal, hence the
    // explicit py::object return type of the lambda.
    std::uint64_t gps = 0;
    try {
      // Only std::out_of_range becomes text; another exception type passes through to pybind11 and
      // is raised in Python.
      kVornUtil::StringDate2GPS(text, gps);
    } catch (const std::out_of_range& e) {
      return py::str(e.what());
    }
    return py::int_(gps);
  });
  s.def("ISO2GPS", [](const std::string& text) -> py::object {
    std::int64_t gps = 0;
    std::string reason;
    // Here a refusal is a false return with the reason filled in, and no exception has to be
    // caught.
    if (!kVornUtil::ISO2GPS(text, &gps, &reason)) return py::str(reason);
    return py::int_(gps);
  });
  s.def("UNIXsecond", [](int gps) { return kVornUtil::UNIXsecond(gps); });
  // The pair comes back as (base, days), while ct2lst and radec2azel below take days before base:
  // swap the two when passing them on.
  s.def("gps2jd", [](std::uint32_t gps) {
    double base = 0, days = 0;
    gps2jd(gps, &base, &days);
    return py::make_tuple(base, days);
  });
  // This needs a name of its own: both forms take one uint32, so under a shared name the first one
  // registered would win each time.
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
  // The day is an int in this form, so 1.5 is refused; the fraction of the day goes into h.
  s.def("date2jd_hours", [](int y, int m, int d, double h) {
    double jd = 0;
    date2jd(y, m, d, h, &jd);
    return jd;
  });
  // The day is a double, so the tuple fits the arguments of date2jd as it stands.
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
  // The pointer type fixes which signature is bound. A call through a pointer carries no default
  // arguments, so Python callers must give equinox.
  const std::pair<const char*, Frame> frames[] = {
      {"radec2gal", radec2gal}, {"gal2radec", gal2radec}, {"radec2ecl", radec2ecl},
      {"ecl2radec", ecl2radec}, {"gal2ecl", gal2ecl},     {"ecl2gal", ecl2gal}};
  for (const auto& [name, f] : frames) {
    // The copy f = f is needed twice over: C++17 cannot capture a structured binding by its plain
    // name, and the lambda outlives the local table, so a reference would dangle.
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
  // The ICRS road; the trailing eop is None or a tuple (dut1, xp, yp).
  s.def(
      "azel2icrs",
      [](double lat, double lon, double h, double az, double el, double gps, py::object eop) {
    TEarthOrientation e;
    double ra = 0, dec = 0;
    // Orientation runs while the arguments are evaluated, and e stays on the stack until the call
    // returns, so the pointer is valid throughout.
    azel2icrs(lat, lon, h, az, el, gps, &ra, &dec, Orientation(eop, &e));
    return py::make_tuple(ra, dec);
      },
      py::arg("lat"), py::arg("lon"), py::arg("h"), py::arg("az"), py::arg("el"), py::arg("gps"),
      py::arg("eop") = py::none());
  s.def(
      "icrs2azel",
      [](double lat, double lon, double h, double ra, double dec, double gps, py::object eop) {
    TEarthOrientation e;
    double az = 0, el = 0;
    icrs2azel(lat, lon, h, ra, dec, gps, &az, &el, Orientation(eop, &e));
    return py::make_tuple(az, el);
      },
      py::arg("lat"), py::arg("lon"), py::arg("h"), py::arg("ra"), py::arg("dec"), py::arg("gps"),
      py::arg("eop") = py::none());
  s.def(
      "quarn2icrs",
      [](double x, double y, double gps, double u, double v, py::object eop) {
    TEarthOrientation e;
    double ra = 0, dec = 0;
    quarn2icrs(x, y, gps, u, v, &ra, &dec, Orientation(eop, &e));
    return py::make_tuple(ra, dec);
      },
      py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("u"), py::arg("v"),
      py::arg("eop") = py::none());
  s.def(
      "icrs2quarn",
      [](double x, double y, double gps, double ra, double dec, py::object eop) {
    TEarthOrientation e;
    double u = 0, v = 0, zenith = 0, azimuth = 0;
    icrs2quarn(x, y, gps, ra, dec, &u, &v, &zenith, &azimuth, Orientation(eop, &e));
    return py::make_tuple(u, v, zenith, azimuth);
      },
      py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("ra"), py::arg("dec"),
      py::arg("eop") = py::none());
  // To go back with azel2quarn, pass the same x and y and the last two items of this tuple; lat
  // and lon are not among its arguments.
  s.def("quarn2azel", [](double x, double y, double u, double v) {
    double lat = 0, lon = 0, az = 0, el = 0;
    quarn2azel(x, y, u, v, &lat, &lon, &az, &el);
    return py::make_tuple(lat, lon, az, el);
  });
  s.def("azel2quarn", [](double x, double y, double az, double el) {
    double u = 0, v = 0;
    azel2quarn(x, y, az, el, &u, &v);
    return py::make_tuple(u, v);
  });
  // A table apart from the one above, since these functions have no equinox parameter.
  const std::pair<const char*, IcrsFrame> icrsFrames[] = {
      {"icrs2gal", icrs2gal},           {"gal2icrs", gal2icrs},
      {"icrs2supergal", icrs2supergal}, {"supergal2icrs", supergal2icrs},
      {"gal2supergal", gal2supergal},   {"supergal2gal", supergal2gal}};
  for (const auto& [name, f] : icrsFrames) {
    s.def(name, [f = f](double a, double b) {
      double o1 = 0, o2 = 0;
      f(a, b, &o1, &o2);
      return py::make_tuple(o1, o2);
    });
  }
  s.def("quarn2gal",
        [](double x, double y, std::uint32_t gps, double theta, double phi, int equinox) {
    double l = 0, b = 0;
    quarn2gal(x, y, gps, theta, phi, &l, &b, equinox);
    return py::make_tuple(l, b);
  });
  // The batch call alone, for python/bench: what showers() adds over it is the Python layer.
  // showers2sky on the arrays as given (uint32 gps, float64 u, v, C order), the core at the
  // plane's origin and one covariance for all as showers(gps, u, v, 0, 0, cuu, cvv, cuv) passes
  // them, each output into the array of `out` under showers()' key (one not there is not
  // computed), the GIL released.
  s.def("showers2sky",
        [](py::array_t<std::uint32_t, py::array::c_style> gps,
           py::array_t<double, py::array::c_style> u, py::array_t<double, py::array::c_style> v,
           double cuu, double cvv, double cuv, const py::dict& out, bool icrs, int threads) {
    // The second member of each column is its step: 1 walks the array, 0 reads the same element
    // for every row. One zero thus serves as x and y of all events.
    static const double zero = 0.0;
    const double cov[3] = {cuu, cvv, cuv};
    TShowerColumns in;
    // The size is the total number of elements, so C-ordered gps of shape (2, 3) is walked flat as
    // 6 events.
    in.count = static_cast<std::size_t>(gps.size());
    in.gps = {gps.data(), 1};
    in.u = {u.data(), 1};
    in.v = {v.data(), 1};
    in.x = in.y = {&zero, 0};
    in.covUU = {&cov[0], 0};
    in.covVV = {&cov[1], 0};
    in.covUV = {&cov[2], 0};
    TBatchOptions options;
    options.frame = icrs ? TSkyFrame::kICRS : TSkyFrame::kOfDate;
    options.threads = threads;
    TShowerSkyColumns sky;
    for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities) {
      // A key of the other frame, or one that names no quantity, is passed over without an error
      // and its array stays untouched, unlike in OutArrays, which refuses unknown keys.
      if (!kQZC::OnRoad(q, options.frame) || !out.contains(q.key)) continue;
      // Tested, not converted: a conversion could make a copy, and the results would land there
      // instead of in the caller's array.
      const py::object given = out[q.key];
      if (!py::isinstance<py::array_t<double, py::array::c_style>>(given))
        throw std::invalid_argument("showers2sky: out[key] must be float64 in C order");
      auto a = py::reinterpret_borrow<py::array_t<double, py::array::c_style>>(given);
      // Only the element counts are compared, so an output of shape (6,) is accepted for gps of
      // shape (2, 3).
      if (a.size() != gps.size()) throw std::invalid_argument("showers2sky: sizes differ");
      // The pointer to member q.output selects the field of sky to fill. Here mutable_data raises
      // if the array is read-only, and the dict still holds the array after a goes out of scope.
      sky.*q.output = a.mutable_data();
    }
    // This must come before the call: the count is taken from gps alone, and a shorter u or v
    // would be read past its end.
    if (u.size() != gps.size() || v.size() != gps.size())
      throw std::invalid_argument("showers2sky: sizes differ");
    // Python objects must not be touched from here on; the call works on raw pointers. The lock is
    // taken again when release is destroyed, also on an exception, and that happens before the
    // array parameters drop their references.
    py::gil_scoped_release release;
    showers2sky(in, sky, options);
  });
}
