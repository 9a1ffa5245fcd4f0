// qzcoordinates._core, the sky: sidereal time and the horizontal system, the galactic and ecliptic
// frames, and arrival directions in the site frame.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "QZClibrary.h"
#include "bindings.h"
#include "elementwise.h"
#include "leap_expiry.h"

namespace qzpy {
namespace {

// The galactic conversions serve only equinox 2000; the library would print its line once per
// element and leave the outputs unset, so the whole call is refused instead (ValueError).
constexpr int kGalacticEquinox = 2000;

// Reads the slot through Get, so callers run it after bc.Finish() and before Elementwise. One
// element that differs is enough: equinoxes of 2000 and 1950 in one array refuse the whole call.
void RequireGalacticEquinox(const Broadcast& bc, std::size_t slot) {
  bc.Require<std::int32_t>(bc.Get<std::int32_t>(slot), kGalacticEquinox,
                           "At this time, the only equinox possible is 2000");
}

// --- Sidereal time and the horizontal system ------------------------------------------------------

py::object ct2lstv(py::handle lon, py::handle jdDays, py::handle jdBase) {
  // The arguments are registered by name and unit, Finish closes the registration, and the columns
  // are then fetched by slot for the loop. The other array functions here follow the same order.
  Broadcast bc("ct2lst");
  const auto klo = bc.Real(lon, "lon_deg", kDegrees), kd = bc.Real(jdDays, "jd_days", kDays),
             kb = bc.Real(jdBase, "jd_base_days", kDays);
  bc.Finish();
  // The library's ct2lst takes its output pointer between the two parts of the Julian date, while
  // Elementwise passes inputs first and outputs last. The lambda reorders them, so the base must
  // stay the last argument of the inner call.
  return Elementwise<double>(
      bc, [](double lo, double days, double base, double* lst) { ct2lst(lo, days, lst, base); },
      bc.Get<double>(klo), bc.Get<double>(kd), bc.Get<double>(kb));
}

using Horizontal = void (*)(double, double, double, double, double, double*, double*, double);

// radec2azel and azel2radec share their shape: observer, two angles (the first in `unit1`,
// hours or degrees), the split Julian date.
py::object HorizontalFunction(const char* function, Horizontal f, const char* a1, const Unit& unit1,
                              const char* a2, py::handle lat, py::handle lon, py::handle x1,
                              py::handle x2, py::handle jdDays, py::handle jdBase) {
  // Six plain numbers take a short road: they are unpacked into v, the library is called once and
  // a pair is returned without building a Broadcast. Anything else goes on to the general road
  // below.
  double v[6] = {};
  // The positions matter below: 2 and 3 are the two angles, 4 the days and 5 the base of the
  // Julian date.
  const py::handle args[6] = {lat, lon, x1, x2, jdDays, jdBase};
  bool plain = true;
  // The loop stops at the first argument that is not a plain number. The rest of v then stays 0,
  // which does no harm because v is read only when plain is true.
  for (int k = 0; k < 6 && plain; ++k) plain = PlainNumber(args[k], &v[k]);
  // An angle that fails its range here raises no error at this point. The call falls through to
  // the general road, which reads the same arguments again under the same names and units.
  if (plain && PlainInRange(a1, unit1, v[2]) && PlainInRange(a2, kDegrees, v[3])) {
    double o1 = 0, o2 = 0;
    // The base v[5] goes last, behind the output pointers, as the Horizontal signature has it.
    // Swapping it with v[4] would still compile, both being doubles.
    f(v[0], v[1], v[2], v[3], v[4], &o1, &o2, v[5]);
    return py::make_tuple(Float64(o1), Float64(o2));
  }
  // The general road starts again from the Python handles and uses nothing from v, so a short road
  // given up halfway has no effect on it.
  Broadcast bc(function);
  const auto kla = bc.Real(lat, "lat_deg", kDegrees), klo = bc.Real(lon, "lon_deg", kDegrees);
  const auto k1 = bc.Real(x1, a1, unit1), k2 = bc.Real(x2, a2, kDegrees);
  const auto kd = bc.Real(jdDays, "jd_days", kDays), kb = bc.Real(jdBase, "jd_base_days", kDays);
  bc.Finish();
  // The two template arguments stand for the two outputs, which the lambda receives after its six
  // inputs. It moves base behind them to fit f, and the columns below must be listed in the order
  // of its inputs.
  return Elementwise<double, double>(
      bc,
      [f](double la, double lo, double c1, double c2, double days, double base, double* o1,
          double* o2) { f(la, lo, c1, c2, days, o1, o2, base); },
      bc.Get<double>(kla), bc.Get<double>(klo), bc.Get<double>(k1), bc.Get<double>(k2),
      bc.Get<double>(kd), bc.Get<double>(kb));
}

// Defines one of the two: (lat_deg, lon_deg, a1, a2, jd_days, jd_base_days=0.0).
void DefineHorizontal(py::module_& m, const char* name, Horizontal f, const char* a1,
                      const Unit& unit1, const char* a2, const char* doc) {
  // The lambda lives as long as the Python function and keeps plain pointers to the name, the
  // argument names and the unit. Callers must therefore pass string literals and a Unit that lasts
  // equally long; a temporary Unit would leave u1 dangling.
  m.def(
      name,
      [name, f, a1, u1 = &unit1, a2](py::handle lat, py::handle lon, py::handle x1, py::handle x2,
                                     py::handle jdDays, py::handle jdBase) {
    return HorizontalFunction(name, f, a1, *u1, a2, lat, lon, x1, x2, jdDays, jdBase);
      },
      py::arg("lat_deg"), py::arg("lon_deg"), py::arg(a1), py::arg(a2), py::arg("jd_days"),
      py::arg("jd_base_days") = 0.0, doc);
}

// --- Galactic and ecliptic frames ------------------------------------------------------------------

using Frame = void (*)(double, double, double*, double*, int);

// Serves the six frame conversions, which differ in the function called, the names and unit of
// their angles and the rule for the equinox. Plain numbers take a direct call, and arrays or
// values that fail a test go through Broadcast.
py::object FrameFunction(const char* function, Frame f, bool galactic, const char* a1,
                         const Unit& unit1, const char* a2, py::handle x1, py::handle x2,
                         py::handle equinox) {
  // The equinox is first held as a double because PlainNumber writes one. A 32-bit integer fits a
  // double exactly, so the comparisons below lose nothing.
  double c1 = 0, c2 = 0, e = 0;
  // PyLong_CheckExact lets only a true int through, so 2000.0 or True is left to the integer
  // conversion below. The bounds on e must hold before the cast to int, which is undefined for a
  // double out of range. A galactic call with 1950 also leaves this road, so that
  // RequireGalacticEquinox raises the error.
  if (PlainNumber(x1, &c1) && PlainNumber(x2, &c2) && PlainNumber(equinox, &e) &&
      PyLong_CheckExact(equinox.ptr()) && PlainInRange(a1, unit1, c1) &&
      PlainInRange(a2, kDegrees, c2) && e >= INT32_MIN && e <= INT32_MAX &&
      (!galactic || e == kGalacticEquinox)) {
    double o1 = 0, o2 = 0;
    // The function returns nothing and reports through o1 and o2 alone. For a galactic conversion
    // e is 2000 here, so the case in which the library leaves them unset does not arise.
    f(c1, c2, &o1, &o2, static_cast<int>(e));
    return py::make_tuple(Float64(o1), Float64(o2));
  }
  Broadcast bc(function);
  const auto k1 = bc.Real(x1, a1, unit1), k2 = bc.Real(x2, a2, kDegrees);
  // The equinox is an argument like the others and may be an array, giving each element its own
  // year.
  const auto ke = bc.Integer<std::int32_t>(equinox, "equinox");
  bc.Finish();
  // This check has to run between Finish, which it needs, and Elementwise, which would otherwise
  // call the library with an equinox it does not serve.
  if (galactic) RequireGalacticEquinox(bc, ke);
  // The pointer f is captured by value, and the lambda puts the equinox behind the two outputs,
  // where the Frame signature expects it.
  return Elementwise<double, double>(
      bc, [f](double c1, double c2, int e, double* o1, double* o2) { f(c1, c2, o1, o2, e); },
      bc.Get<double>(k1), bc.Get<double>(k2), bc.Get<std::int32_t>(ke));
}

// --- Arrival directions in the site frame ------------------------------------------------------------

py::object quarn2radecv(py::handle x, py::handle y, py::handle gps, py::handle theta,
                        py::handle phi) {
  // There is no short road for plain numbers here: scalars and arrays both pass through Broadcast.
  Broadcast bc("quarn2radec");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres);
  // The library call takes a whole uint32 second, so gps is registered as an integer and not as a
  // real number.
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps", kSeconds);
  const auto kt = bc.Real(theta, "theta_rad", kRadians), kp = bc.Real(phi, "phi_rad", kRadians);
  bc.Finish();
  // The instants are noted once for the whole column, ahead of the loop, and not from inside the
  // function applied to each element.
  NoteInstants(bc, bc.Get<std::uint32_t>(kg));
  // The angles go in as radians and the two results come back in degrees, so theta and phi cannot
  // be fed from the outputs of showers() without a conversion.
  return Elementwise<double, double>(
      bc,
      [](double cx, double cy, std::uint32_t g, double t, double p, double* ra, double* dec) {
    quarn2radec(cx, cy, g, t, p, ra, dec);
      },
      bc.Get<double>(kx), bc.Get<double>(ky), bc.Get<std::uint32_t>(kg), bc.Get<double>(kt),
      bc.Get<double>(kp));
}

// Works as quarn2radecv does, with an equinox added that must be 2000 in each element.
py::object quarn2galv(py::handle x, py::handle y, py::handle gps, py::handle theta, py::handle phi,
                      py::handle equinox) {
  Broadcast bc("quarn2gal");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres);
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps", kSeconds);
  const auto kt = bc.Real(theta, "theta_rad", kRadians), kp = bc.Real(phi, "phi_rad", kRadians);
  const auto ke = bc.Integer<std::int32_t>(equinox, "equinox");
  bc.Finish();
  // The equinox is checked before the instants are noted, so a refused call notes nothing.
  RequireGalacticEquinox(bc, ke);
  NoteInstants(bc, bc.Get<std::uint32_t>(kg));
  // Six inputs come first and two outputs last. The inner call puts e behind l and b, so the order
  // here differs from the library's.
  return Elementwise<double, double>(
      bc,
      [](double cx, double cy, std::uint32_t g, double t, double p, int e, double* l, double* b) {
    quarn2gal(cx, cy, g, t, p, l, b, e);
      },
      bc.Get<double>(kx), bc.Get<double>(ky), bc.Get<std::uint32_t>(kg), bc.Get<double>(kt),
      bc.Get<double>(kp), bc.Get<std::int32_t>(ke));
}

}  // namespace

// Registers ct2lst and the two horizontal conversions. The time is a split Julian date in all
// three, with the base defaulting to 0, so a caller may pass a whole JD as jd_days.
void DefineSidereal(py::module_& m) {
  // The examples pass the two parts in the order jdDays, jdBase, the reverse of the order in which
  // gps2jd returns them.
  m.def("ct2lst", &ct2lstv, py::arg("lon_deg"), py::arg("jd_days"), py::arg("jd_base_days") = 0.0,
        R"(ct2lst(lon_deg, jd_days, jd_base_days=0.0) -> lst

Local mean sidereal time (IAU 1982, Meeus eq. 12.4).

Parameters
----------
lon_deg : float or array_like
    East longitude, degrees.
jd_days, jd_base_days : float or array_like
    The split Julian date (UT) jd_base_days + jd_days, days; jd_base_days=0 takes jd_days as
    the whole JD.

Returns
-------
numpy.ndarray of float64
    Local mean sidereal time in HOURS, [0, 24). NaN in gives NaN out.

Examples
--------
>>> jdBase, jdDays = qz.gps2jd(1000000000)
>>> print(f"{qz.ct2lst(-69.25, jdDays, jdBase):.6f}")
20.670110
)");
  // The first angle is in hours, hence kHourAngle, and the name ra_hours is both the Python
  // keyword and the name used in the range check. In the example, az 318.9532 from the south is
  // (318.9532 + 180) % 360 = 138.9532 from the north, and the negative elevation puts the
  // direction below the horizon.
  DefineHorizontal(
      m, "radec2azel", radec2azel, "ra_hours", kHourAngle, "dec_deg",
      R"(radec2azel(lat_deg, lon_deg, ra_hours, dec_deg, jd_days, jd_base_days=0.0) -> (az, el)

Equatorial of the date to horizontal, through mean sidereal time (no nutation, aberration or
refraction).

Parameters
----------
lat_deg, lon_deg : float or array_like
    Observer's latitude and east longitude, degrees.
ra_hours : float or array_like
    Right ascension of the mean equator and equinox of the date, HOURS.
dec_deg : float or array_like
    Declination, degrees.
jd_days, jd_base_days : float or array_like
    The split Julian date (UT), days; jd_base_days defaults to 0.

Returns
-------
az : numpy.ndarray of float64
    Azimuth in degrees from the SOUTH, positive towards the west (south 0, west 90, north 180,
    east 270), [0, 360]; astropy's azimuth (from the north through the east) is
    (az + 180) % 360.
el : numpy.ndarray of float64
    Elevation in degrees, [-90, 90].

Examples
--------
>>> jdBase, jdDays = qz.gps2jd(1000000000)
>>> az, el = qz.radec2azel(-35.25, -69.25, 6.0, -20.0, jdDays, jdBase)
>>> print(f"{az:.4f} {el:.4f}")
318.9532 -22.9555
)");
  // Both input angles are in degrees here, while the right ascension returned is in hours, as
  // radec2azel takes it, so the pair can be chained without a conversion. In the example the
  // zenith's right ascension, 20.670110, equals the sidereal time in the ct2lst example.
  DefineHorizontal(
      m, "azel2radec", azel2radec, "az_deg", kDegrees, "el_deg",
      R"(azel2radec(lat_deg, lon_deg, az_deg, el_deg, jd_days, jd_base_days=0.0) -> (ra, dec)

Horizontal to equatorial of the date, the inverse of radec2azel: coordinates of the instant's
mean equator as mean sidereal time gives them (no precession to J2000, no nutation, aberration
or refraction; the ICRS road is azel2icrs).

Parameters
----------
lat_deg, lon_deg : float or array_like
    Observer's latitude and east longitude, degrees.
az_deg : float or array_like
    Azimuth in degrees from the SOUTH, positive towards the west (not astropy's from the north
    through the east: az_deg = (az_astropy + 180) % 360).
el_deg : float or array_like
    Elevation, degrees.
jd_days, jd_base_days : float or array_like
    The split Julian date (UT), days; jd_base_days defaults to 0.

Returns
-------
ra : numpy.ndarray of float64
    Right ascension in HOURS, [0, 24].
dec : numpy.ndarray of float64
    Declination, degrees.

Examples
--------
The zenith stands at the local sidereal time and the site's latitude:

>>> jdBase, jdDays = qz.gps2jd(1000000000)
>>> ra, dec = qz.azel2radec(-35.25, -69.25, 0.0, 90.0, jdDays, jdBase)
>>> print(f"{ra:.6f} {dec:.2f}")
20.670110 -35.25
)");
}

// Registers the six frame conversions from one table, so a further conversion of the same shape
// needs only a new row.
void DefineFrames(py::module_& m) {
  // One row of the table. It holds plain pointers, which makes it cheap to copy into a lambda, but
  // what they point to must outlive the module's functions.
  struct FrameDoc {
    const char* name;
    Frame f;
    // True makes FrameFunction refuse an equinox other than 2000. It is set for radec2gal and
    // gal2radec only; gal2ecl and ecl2gal also deal in galactic coordinates, but they accept any
    // year and do not use it.
    bool galactic;
    const char* a1;
    // The unit of the first angle: hours where it is a right ascension, degrees otherwise. The
    // second angle is in degrees in each row, so it needs no field.
    const Unit* unit1;
    const char* a2;
    const char* doc;
  };
  // The rows come in pairs of inverses, and the documented values can be checked against each
  // other: 6 h at a declination equal to the obliquity gives ecliptic longitude 90 and latitude 0,
  // and ecl2radec takes 90, 0 back to 6 h.
  const FrameDoc frames[] = {
      {"radec2gal", radec2gal, true, "ra_hours", &kHourAngle, "dec_deg",
       R"(radec2gal(ra_hours, dec_deg, equinox=2000) -> (l, b)

Equatorial J2000 to galactic: north galactic pole at ra 192.85948, dec 27.12825 degrees, the
celestial pole at l 122.93192 degrees.

Parameters
----------
ra_hours : float or array_like
    Right ascension, HOURS (showers() and quarn2radec give DEGREES: pass ra_deg / 15 or
    ra_deg * astropy.units.deg).
dec_deg : float or array_like
    Declination, degrees.
equinox : int or array of int, optional
    Only 2000 is served.

Returns
-------
l : numpy.ndarray of float64
    Galactic longitude, degrees, [0, 360] (showers(frame="of-date") gives [-180, 180]).
b : numpy.ndarray of float64
    Galactic latitude, degrees.

Raises
------
ValueError
    An equinox other than 2000 ("At this time, the only equinox possible is 2000"), where the
    library would print that line and leave its outputs unset.

Examples
--------
>>> l, b = qz.radec2gal(17.761124, -28.936175)
>>> print(f"{l:.4f} {b:.4f}")
0.0054 -0.0089
)"},
      {"gal2radec", gal2radec, true, "gal_l_deg", &kDegrees, "gal_b_deg",
       R"(gal2radec(gal_l_deg, gal_b_deg, equinox=2000) -> (ra, dec)

Galactic to equatorial J2000, the inverse of radec2gal.

Parameters
----------
gal_l_deg, gal_b_deg : float or array_like
    Galactic longitude and latitude, degrees.
equinox : int or array of int, optional
    Only 2000 is served.

Returns
-------
ra : numpy.ndarray of float64
    Right ascension, HOURS, [0, 24].
dec : numpy.ndarray of float64
    Declination, degrees.

Raises
------
ValueError
    An equinox other than 2000.

Examples
--------
>>> ra, dec = qz.gal2radec(0.0, 0.0)
>>> print(f"{ra:.6f} {dec:.6f}")
17.760333 -28.936174
)"},
      {"radec2ecl", radec2ecl, false, "ra_hours", &kHourAngle, "dec_deg",
       R"(radec2ecl(ra_hours, dec_deg, equinox=2000) -> (lambda, beta)

Equatorial to ecliptic, with the obliquity of J2000.0 (23.4392911111 degrees) for equinox 2000
and the mean obliquity of 1 January 12:00 of any other equinox year (Laskar 1986).

Parameters
----------
ra_hours : float or array_like
    Right ascension, HOURS.
dec_deg : float or array_like
    Declination, degrees.
equinox : int or array of int, optional
    Year of the equinox, 2000 by default.

Returns
-------
lambda, beta : numpy.ndarray of float64
    Ecliptic longitude [0, 360] and latitude, degrees.

Examples
--------
>>> lam, beta = qz.radec2ecl(6.0, 23.4392911111)
>>> print(f"{lam:.6f} {beta:.6f}")
90.000000 0.000000
)"},
      {"ecl2radec", ecl2radec, false, "lambda_deg", &kDegrees, "beta_deg",
       R"(ecl2radec(lambda_deg, beta_deg, equinox=2000) -> (ra, dec)

Ecliptic to equatorial, the inverse of radec2ecl (same obliquity).

Parameters
----------
lambda_deg, beta_deg : float or array_like
    Ecliptic longitude and latitude, degrees.
equinox : int or array of int, optional
    Year of the equinox, 2000 by default.

Returns
-------
ra : numpy.ndarray of float64
    Right ascension, HOURS.
dec : numpy.ndarray of float64
    Declination, degrees.

Examples
--------
>>> ra, dec = qz.ecl2radec(90.0, 0.0)
>>> print(f"{ra:.6f} {dec:.6f}")
6.000000 23.439291
)"},
      {"gal2ecl", gal2ecl, false, "gal_l_deg", &kDegrees, "gal_b_deg",
       R"(gal2ecl(gal_l_deg, gal_b_deg, equinox=2000) -> (lambda, beta)

Galactic to ecliptic of J2000.

Parameters
----------
gal_l_deg, gal_b_deg : float or array_like
    Galactic longitude and latitude, degrees.
equinox : int or array of int, optional
    Accepted and not used.

Returns
-------
lambda, beta : numpy.ndarray of float64
    Ecliptic longitude [0, 360] and latitude, degrees.

Examples
--------
>>> lam, beta = qz.gal2ecl(0.0, 90.0)
>>> print(f"{lam:.4f} {beta:.4f}")
180.0232 29.8114
)"},
      {"ecl2gal", ecl2gal, false, "lambda_deg", &kDegrees, "beta_deg",
       R"(ecl2gal(lambda_deg, beta_deg, equinox=2000) -> (l, b)

Ecliptic of J2000 to galactic, the exact inverse of gal2ecl.

Parameters
----------
lambda_deg, beta_deg : float or array_like
    Ecliptic longitude and latitude, degrees.
equinox : int or array of int, optional
    Accepted and not used.

Returns
-------
l, b : numpy.ndarray of float64
    Galactic longitude [0, 360] and latitude, degrees.

Examples
--------
>>> l, b = qz.ecl2gal(180.0, 0.0)
>>> print(f"{l:.4f} {b:.4f}")
276.3373 60.1886
)"},
  };
  // The default equinox is 2000 for the ecliptic rows too. It reaches FrameFunction as a Python
  // int, so a call with two plain numbers and no equinox can still take the direct road.
  for (const FrameDoc& d : frames) {
    // The row is captured by value because frames is a local array that is gone once DefineFrames
    // returns, while the lambda goes on serving Python calls.
    m.def(
        d.name,
        [d](py::handle x1, py::handle x2, py::handle equinox) {
      return FrameFunction(d.name, d.f, d.galactic, d.a1, *d.unit1, d.a2, x1, x2, equinox);
        },
        py::arg(d.a1), py::arg(d.a2), py::arg("equinox") = kGalacticEquinox, d.doc);
  }
}

// Registers the two functions that start from a point of the site plane, a GPS second and a shower
// direction. They take their angles in radians, unlike the frame conversions above.
void DefineSiteFrame(py::module_& m) {
  // The example looks straight up, so the right ascension is the local sidereal time: 20.670110 h
  // from the ct2lst example times 15 is about 310.05 degrees, and the declination is the latitude,
  // -35.25.
  m.def("quarn2radec", &quarn2radecv, py::arg("x"), py::arg("y"), py::arg("gps"),
        py::arg("theta_rad"), py::arg("phi_rad"),
        R"(quarn2radec(x, y, gps, theta_rad, phi_rad) -> (ra, dec)

Sky direction, of the mean equator and equinox of the date, of a shower arriving at a point of
the site plane (the fixed road; quarn2icrs gives the ICRS).

Parameters
----------
x, y : float or array_like
    Point of the site plane, metres.
gps : int or array of int
    GPS second (uint32).
theta_rad : float or array_like
    Zenith angle, RADIANS.
phi_rad : float or array_like
    Site-plane azimuth, RADIANS, from x (east) towards y (north).

Returns
-------
ra : numpy.ndarray of float64
    Right ascension in DEGREES, [0, 360].
dec : numpy.ndarray of float64
    Declination, degrees.

Examples
--------
>>> ra, dec = qz.quarn2radec(0.0, 0.0, 1000000000, 0.0, 0.0)
>>> print(f"{ra:.4f} {dec:.4f}")
310.0516 -35.2500
)");
  // The example uses the same vertical direction and second as the one for quarn2radec, so its
  // galactic pair describes the same point of the sky. To repeat it with radec2gal, the right
  // ascension has to be divided by 15 first, since that function takes hours.
  m.def("quarn2gal", &quarn2galv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("theta_rad"),
        py::arg("phi_rad"), py::arg("equinox") = kGalacticEquinox,
        R"(quarn2gal(x, y, gps, theta_rad, phi_rad, equinox=2000) -> (l, b)

As quarn2radec, then radec2gal.

Parameters
----------
x, y : float or array_like
    Point of the site plane, metres.
gps : int or array of int
    GPS second (uint32).
theta_rad, phi_rad : float or array_like
    Zenith angle and site-plane azimuth (from x towards y), RADIANS.
equinox : int or array of int, optional
    Only 2000 is served.

Returns
-------
l, b : numpy.ndarray of float64
    Galactic longitude [0, 360] and latitude, degrees.

Raises
------
ValueError
    An equinox other than 2000.

Examples
--------
>>> l, b = qz.quarn2gal(0.0, 0.0, 1000000000, 0.0, 0.0)
>>> print(f"{l:.4f} {b:.4f}")
7.6239 -36.5340
)");
}

}  // namespace qzpy
