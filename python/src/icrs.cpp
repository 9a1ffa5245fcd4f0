// qzcoordinates._core, the sky in the standard frame (QZCIcrs.h): horizontal and site-plane
// directions to the ICRS and back, galactic and supergalactic coordinates on the ICRS.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>

#include "QZCIcrs.h"
#include "bindings.h"
#include "earth_orientation.h"
#include "elementwise.h"
#include "leap_expiry.h"

namespace qzpy {

namespace {

// The nodes of the instants' context, computed ahead on the library's threads (QZCIcrs.h), the
// GIL released.
void Prepare(const Broadcast& bc, const Column<double>& gps) {
  py::gil_scoped_release release;
  kQZC::PrepareIcrs(gps.data, static_cast<std::size_t>(bc.size()), gps.step);
}

// The Earth orientation of element i for the library's call: nullptr when none was given.
class Orientation {
 public:
  Orientation(const Broadcast& bc, const EarthOrientationArgs& args)
      : given_(args.given), dut1_(bc.Get<double>(args.slot[0])), xp_(bc.Get<double>(args.slot[1])),
        yp_(bc.Get<double>(args.slot[2])) {}
  const TEarthOrientation* operator()(ssize_t i, TEarthOrientation* value) const {
    if (!given_) return nullptr;
    value->fDUT1 = dut1_[i];
    value->fXp = xp_[i];
    value->fYp = yp_[i];
    return value;
  }

 private:
  bool given_;
  Column<double> dut1_, xp_, yp_;
};

using Horizontal = void (*)(double, double, double, double, double, double, double*, double*,
                            const TEarthOrientation*);

// azel2icrs and icrs2azel: (lat, lon, height_m, a1, a2, gps, dut1, xp, yp).
py::object HorizontalIcrs(const char* function, Horizontal f, const char* a1, const char* a2,
                          py::handle lat, py::handle lon, py::handle height, py::handle x1,
                          py::handle x2, py::handle gps, py::handle dut1, py::handle xp,
                          py::handle yp) {
  Broadcast bc(function);
  const auto kla = bc.Real(lat, "lat", kDegrees), klo = bc.Real(lon, "lon", kDegrees);
  const auto kh = bc.Real(height, "height_m", kMetres);
  const auto k1 = bc.Real(x1, a1, kDegrees), k2 = bc.Real(x2, a2, kDegrees),
             kg = bc.Real(gps, "gps", kSeconds);
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  NoteInstants(bc, bc.Get<double>(kg));
  const Orientation orientation(bc, eo);
  const auto la = bc.Get<double>(kla), lo = bc.Get<double>(klo), h = bc.Get<double>(kh);
  const auto c1 = bc.Get<double>(k1), c2 = bc.Get<double>(k2), g = bc.Get<double>(kg);
  auto o1 = bc.New<double>(), o2 = bc.New<double>();
  double* p1 = o1.mutable_data();
  double* p2 = o2.mutable_data();
  Prepare(bc, g);
  ParallelElements(bc, [&](ssize_t i) {
    TEarthOrientation e;
    f(la[i], lo[i], h[i], c1[i], c2[i], g[i], p1 + i, p2 + i, orientation(i, &e));
  });
  return py::make_tuple(bc.Result(o1), bc.Result(o2));
}

py::object quarn2icrsv(py::handle x, py::handle y, py::handle gps, py::handle u, py::handle v,
                       py::handle dut1, py::handle xp, py::handle yp) {
  Broadcast bc("quarn2icrs");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             kg = bc.Real(gps, "gps", kSeconds);
  const auto ku = bc.Real(u, "u", kDimensionless), kv = bc.Real(v, "v", kDimensionless);
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  NoteInstants(bc, bc.Get<double>(kg));
  const Orientation orientation(bc, eo);
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky), g = bc.Get<double>(kg);
  const auto cu = bc.Get<double>(ku), cv = bc.Get<double>(kv);
  auto ra = bc.New<double>(), dec = bc.New<double>();
  double* pr = ra.mutable_data();
  double* pd = dec.mutable_data();
  Prepare(bc, g);
  ParallelElements(bc, [&](ssize_t i) {
    TEarthOrientation e;
    quarn2icrs(cx[i], cy[i], g[i], cu[i], cv[i], pr + i, pd + i, orientation(i, &e));
  });
  return py::make_tuple(bc.Result(ra), bc.Result(dec));
}

py::object icrs2quarnv(py::handle x, py::handle y, py::handle gps, py::handle ra, py::handle dec,
                       py::handle dut1, py::handle xp, py::handle yp) {
  Broadcast bc("icrs2quarn");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             kg = bc.Real(gps, "gps", kSeconds);
  const auto kr = bc.Real(ra, "ra_deg", kDegrees), kd = bc.Real(dec, "dec_deg", kDegrees);
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  NoteInstants(bc, bc.Get<double>(kg));
  const Orientation orientation(bc, eo);
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky), g = bc.Get<double>(kg);
  const auto cr = bc.Get<double>(kr), cd = bc.Get<double>(kd);
  auto u = bc.New<double>(), v = bc.New<double>(), zenith = bc.New<double>(),
       azimuth = bc.New<double>();
  double* pu = u.mutable_data();
  double* pv = v.mutable_data();
  double* pz = zenith.mutable_data();
  double* pa = azimuth.mutable_data();
  Prepare(bc, g);
  ParallelElements(bc, [&](ssize_t i) {
    TEarthOrientation e;
    icrs2quarn(cx[i], cy[i], g[i], cr[i], cd[i], pu + i, pv + i, pz + i, pa + i,
               orientation(i, &e));
  });
  return py::make_tuple(bc.Result(u), bc.Result(v), bc.Result(zenith), bc.Result(azimuth));
}

py::object quarn2azelv(py::handle x, py::handle y, py::handle u, py::handle v) {
  Broadcast bc("quarn2azel");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             ku = bc.Real(u, "u", kDimensionless), kv = bc.Real(v, "v", kDimensionless);
  bc.Finish();
  return Elementwise<double, double, double, double>(
      bc,
      [](double cx, double cy, double cu, double cv, double* lat, double* lon, double* az,
         double* el) { quarn2azel(cx, cy, cu, cv, lat, lon, az, el); },
      bc.Get<double>(kx), bc.Get<double>(ky), bc.Get<double>(ku), bc.Get<double>(kv));
}

py::object azel2quarnv(py::handle x, py::handle y, py::handle az, py::handle el) {
  Broadcast bc("azel2quarn");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             ka = bc.Real(az, "az", kDegrees), ke = bc.Real(el, "el", kDegrees);
  bc.Finish();
  return Elementwise<double, double>(
      bc,
      [](double cx, double cy, double a, double e, double* u, double* v) {
    azel2quarn(cx, cy, a, e, u, v);
      },
      bc.Get<double>(kx), bc.Get<double>(ky), bc.Get<double>(ka), bc.Get<double>(ke));
}

using Frame = void (*)(double, double, double*, double*);

py::object FrameIcrs(const char* function, Frame f, const char* a1, const char* a2, py::handle x1,
                     py::handle x2) {
  Broadcast bc(function);
  const auto k1 = bc.Real(x1, a1, kDegrees), k2 = bc.Real(x2, a2, kDegrees);
  bc.Finish();
  return Elementwise<double, double>(
      bc, [f](double c1, double c2, double* o1, double* o2) { f(c1, c2, o1, o2); },
      bc.Get<double>(k1), bc.Get<double>(k2));
}

}  // namespace

void DefineIcrs(py::module_& m) {
  m.def(
      "azel2icrs",
      [](py::handle lat, py::handle lon, py::handle h, py::handle az, py::handle el, py::handle gps,
         py::handle dut1, py::handle xp, py::handle yp) {
    return HorizontalIcrs("azel2icrs", azel2icrs, "az", "el", lat, lon, h, az, el, gps, dut1, xp,
                          yp);
      },
      py::arg("lat"), py::arg("lon"), py::arg("height_m"), py::arg("az"), py::arg("el"),
      py::arg("gps"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
      py::arg("yp") = py::none(),
      "azel2icrs(lat, lon, height_m, az, el, gps, dut1=None, xp=None, yp=None) -> (ra_deg, "
      "dec_deg)\n\n"
      "Horizontal direction of an observer (geodetic WGS-84 lat, east lon in degrees, height_m\n"
      "above the ellipsoid) at GPS second gps (a float: fractions count) to ICRS right ascension\n"
      "and declination in DEGREES, ra in [0, 360): the IAU 2006/2000A chain of ERFA, what\n"
      "astropy's AltAz -> ICRS gives with pressure 0 (within 1 mas). az in degrees FROM THE\n"
      "SOUTH, POSITIVE TOWARDS THE WEST (the library's azimuth, as azel2radec's; astropy's is\n"
      "az + 180 mod 360), el in degrees, no refraction.\n" QZPY_EOP_DOC
      "\nNaN or infinite input, |gps| > 1e10 give NaN.");
  m.def(
      "icrs2azel",
      [](py::handle lat, py::handle lon, py::handle h, py::handle ra, py::handle dec,
         py::handle gps, py::handle dut1, py::handle xp, py::handle yp) {
    return HorizontalIcrs("icrs2azel", icrs2azel, "ra_deg", "dec_deg", lat, lon, h, ra, dec, gps,
                          dut1, xp, yp);
      },
      py::arg("lat"), py::arg("lon"), py::arg("height_m"), py::arg("ra_deg"), py::arg("dec_deg"),
      py::arg("gps"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
      py::arg("yp") = py::none(),
      "icrs2azel(lat, lon, height_m, ra_deg, dec_deg, gps, dut1=None, xp=None, yp=None) -> "
      "(az, el)\n\n"
      "ICRS right ascension and declination (DEGREES) to the horizontal direction of the\n"
      "observer: the inverse of azel2icrs (within 0.01 mas). az in degrees FROM THE SOUTH,\n"
      "POSITIVE TOWARDS THE WEST, [0, 360); el in degrees, [-90, 90], no "
      "refraction.\n" QZPY_EOP_DOC);
  m.def("quarn2icrs", &quarn2icrsv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("u"),
        py::arg("v"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
        py::arg("yp") = py::none(),
        "quarn2icrs(x, y, gps, u, v, dut1=None, xp=None, yp=None) -> (ra_deg, dec_deg)\n\n"
        "A shower's arrival direction in the site plane, direction cosines u, v along the plane's\n"
        "x and y (TShowerParams' fU, fV), core (x, y) in metres, at GPS second gps (a float), to\n"
        "ICRS right ascension [0, 360) and declination in DEGREES, in the exact local frame at\n"
        "the core (its true horizon and north, not the plane's axes). u^2 + v^2 > 1 gives "
        "NaN.\n" QZPY_EOP_DOC);
  m.def("icrs2quarn", &icrs2quarnv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("ra_deg"),
        py::arg("dec_deg"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
        py::arg("yp") = py::none(),
        "icrs2quarn(x, y, gps, ra_deg, dec_deg, dut1=None, xp=None, yp=None) -> (u, v, "
        "zenith, azimuth)\n\n"
        "ICRS right ascension and declination (DEGREES) to the direction seen from site-plane\n"
        "point (x, y) (metres) at GPS second gps: the inverse of quarn2icrs (within 0.01 mas).\n"
        "u, v the direction cosines along the plane's x and y; zenith the zenith angle in\n"
        "degrees, [0, 180] (above 90: below the horizon, where u, v are those of the mirror\n"
        "image above it); azimuth the site-plane azimuth in degrees from x towards y,\n"
        "[-180, 180].\n" QZPY_EOP_DOC);
  m.def("quarn2azel", &quarn2azelv, py::arg("x"), py::arg("y"), py::arg("u"), py::arg("v"),
        R"(quarn2azel(x, y, u, v) -> (lat, lon, az, el)

A site-plane direction (u, v) at core (x, y) (metres) to the true horizontal direction there,
with the core's geodetic latitude and longitude (WGS-84, degrees): az in degrees FROM THE
SOUTH, POSITIVE TOWARDS THE WEST, [0, 360); el = 90 - asin(sqrt(u^2 + v^2)) in degrees.)");
  m.def("azel2quarn", &azel2quarnv, py::arg("x"), py::arg("y"), py::arg("az"), py::arg("el"),
        R"(azel2quarn(x, y, az, el) -> (u, v)

A true horizontal direction at site-plane point (x, y) (az from the SOUTH towards the WEST, el;
degrees) to the plane's direction cosines there: the inverse of quarn2azel.)");

  struct FrameDoc {
    const char* name;
    Frame f;
    const char* a1;
    const char* a2;
    const char* doc;
  };
  const FrameDoc frames[] = {
      {"icrs2gal", icrs2gal, "ra_deg", "dec_deg",
       R"(icrs2gal(ra_deg, dec_deg) -> (l, b)

ICRS right ascension and declination (DEGREES) to galactic longitude [0, 360) and latitude in
degrees: the IAU 1958 system as realised on the ICRS (ERFA's eraIcrs2g). radec2gal is the
library's other galactic frame, of J2000 coordinates in hours.)"},
      {"gal2icrs", gal2icrs, "l", "b",
       R"(gal2icrs(l, b) -> (ra_deg, dec_deg)

Galactic (degrees) to ICRS right ascension [0, 360) and declination in DEGREES (eraG2icrs).)"},
      {"icrs2supergal", icrs2supergal, "ra_deg", "dec_deg",
       R"(icrs2supergal(ra_deg, dec_deg) -> (sgl, sgb)

ICRS (degrees) to supergalactic longitude [0, 360) and latitude in degrees, through the
galactic frame: de Vaucouleurs et al. (1976), north supergalactic pole at l 47.37, b 6.32 deg,
sgl = 0 at l 137.37, b 0 (astropy's Supergalactic).)"},
      {"supergal2icrs", supergal2icrs, "sgl", "sgb",
       R"(supergal2icrs(sgl, sgb) -> (ra_deg, dec_deg)

Supergalactic (degrees) to ICRS right ascension [0, 360) and declination in DEGREES.)"},
      {"gal2supergal", gal2supergal, "l", "b",
       R"(gal2supergal(l, b) -> (sgl, sgb)

Galactic to supergalactic, degrees; sgl in [0, 360).)"},
      {"supergal2gal", supergal2gal, "sgl", "sgb",
       R"(supergal2gal(sgl, sgb) -> (l, b)

Supergalactic to galactic, degrees; l in [0, 360).)"},
  };
  for (const FrameDoc& d : frames) {
    m.def(
        d.name,
        [d](py::handle x1, py::handle x2) { return FrameIcrs(d.name, d.f, d.a1, d.a2, x1, x2); },
        py::arg(d.a1), py::arg(d.a2), d.doc);
  }
}

}  // namespace qzpy
