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
  // The library gets a bare pointer, a count and a step, and no Python object is touched while the
  // lock is released. The lock is taken again when release goes out of scope, also if the call
  // throws. The step goes along because the column need not be a plain run of bc.size() values.
  py::gil_scoped_release release;
  kQZC::PrepareIcrs(gps.data, static_cast<std::size_t>(bc.size()), gps.step);
}

// The Earth orientation of element i for the library's call: nullptr when none was given.
class Orientation {
 public:
  // Fetches its columns with bc.Get, so an Orientation can be built only after bc.Finish(). The
  // slots are in the order dut1, xp, yp, as the arguments were handed to EarthOrientationArgs.
  Orientation(const Broadcast& bc, const EarthOrientationArgs& args)
      : given_(args.given), dut1_(bc.Get<double>(args.slot[0])), xp_(bc.Get<double>(args.slot[1])),
        yp_(bc.Get<double>(args.slot[2])) {}
  // The caller supplies the storage and gets its address back, so the result lives no longer than
  // that variable. As nothing in the object itself changes, one Orientation can serve several
  // threads at once.
  const TEarthOrientation* operator()(ssize_t i, TEarthOrientation* value) const {
    // Tested before the columns are touched: without orientation arguments their contents are not
    // read at all.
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

// azel2icrs and icrs2azel: (lat_deg, lon_deg, height_m, a1, a2, gps, dut1, xp, yp).
py::object HorizontalIcrs(const char* function, Horizontal f, const char* a1, const char* a2,
                          py::handle lat, py::handle lon, py::handle height, py::handle x1,
                          py::handle x2, py::handle gps, py::handle dut1, py::handle xp,
                          py::handle yp) {
  // The shared body of both directions. The callers differ in the library function, in the name
  // given to bc and in the labels of the middle pair of inputs; everything else, down to the order
  // of the arguments, is the same.
  Broadcast bc(function);
  const auto kla = bc.Real(lat, "lat_deg", kDegrees), klo = bc.Real(lon, "lon_deg", kDegrees);
  const auto kh = bc.Real(height, "height_m", kMetres);
  // One unit fits both uses of the pair: azimuth and elevation as well as right ascension and
  // declination are in degrees here. Right ascension in hours would need a separate path.
  const auto k1 = bc.Real(x1, a1, kDegrees), k2 = bc.Real(x2, a2, kDegrees),
             kg = bc.Real(gps, "gps", kSeconds);
  // Registers the orientation values with the same Broadcast, so they may be arrays that vary from
  // element to element like gps. It therefore has to stand before Finish().
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  // Both notes need the gps column and so come after Finish(). They are made once per call on the
  // calling thread, not inside the parallel loop.
  NoteInstants(bc, bc.Get<double>(kg));
  NoteEarthOrientationInstants(bc, bc.Get<double>(kg), eo);
  const Orientation orientation(bc, eo);
  const auto la = bc.Get<double>(kla), lo = bc.Get<double>(klo), h = bc.Get<double>(kh);
  const auto c1 = bc.Get<double>(k1), c2 = bc.Get<double>(k2), g = bc.Get<double>(kg);
  // The output arrays are Python objects, so they are created here, ahead of the loop, and the
  // loop sees only their raw pointers.
  auto o1 = bc.New<double>(), o2 = bc.New<double>();
  double* p1 = o1.mutable_data();
  double* p2 = o2.mutable_data();
  // Has to precede the loop: its purpose is that the nodes for these instants exist by the time
  // the elements are computed. It takes the whole gps column at once instead of one instant at a
  // time.
  Prepare(bc, g);
  // Element i reads its own inputs and writes p1[i] and p2[i] only, so the elements may run in any
  // order and on any thread. Keep it so: a variable shared between elements and written here would
  // be a data race.
  ParallelElements(bc, [&](ssize_t i) {
    // Declared inside the body so that each element has its own copy for orientation to fill.
    // Moved outside the loop, it would be overwritten by other threads while f reads it.
    TEarthOrientation e;
    f(la[i], lo[i], h[i], c1[i], c2[i], g[i], p1 + i, p2 + i, orientation(i, &e));
  });
  return py::make_tuple(bc.Result(o1), bc.Result(o2));
}

// Follows the same steps as HorizontalIcrs but cannot use it, since the observer is given by two
// site-plane coordinates instead of latitude, longitude and height, and gps stands before the
// direction.
py::object quarn2icrsv(py::handle x, py::handle y, py::handle gps, py::handle u, py::handle v,
                       py::handle dut1, py::handle xp, py::handle yp) {
  Broadcast bc("quarn2icrs");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             kg = bc.Real(gps, "gps", kSeconds);
  // The cosines are registered as pure numbers, with no unit. Whether they form a direction is not
  // tested here: u = 0.8, v = 0.7 gives 0.64 + 0.49 = 1.13, more than 1, and goes on to the
  // library, which answers with NaN for that element.
  const auto ku = bc.Real(u, "u", kDimensionless), kv = bc.Real(v, "v", kDimensionless);
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  NoteInstants(bc, bc.Get<double>(kg));
  NoteEarthOrientationInstants(bc, bc.Get<double>(kg), eo);
  const Orientation orientation(bc, eo);
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky), g = bc.Get<double>(kg);
  const auto cu = bc.Get<double>(ku), cv = bc.Get<double>(kv);
  auto ra = bc.New<double>(), dec = bc.New<double>();
  double* pr = ra.mutable_data();
  double* pd = dec.mutable_data();
  // Comes after the last bc.New and just before the loop, as in the two sibling functions.
  Prepare(bc, g);
  ParallelElements(bc, [&](ssize_t i) {
    TEarthOrientation e;
    // The library's order is x, y, gps, u, v. All five are doubles, so the compiler would not
    // notice two of them being swapped.
    quarn2icrs(cx[i], cy[i], g[i], cu[i], cv[i], pr + i, pd + i, orientation(i, &e));
  });
  return py::make_tuple(bc.Result(ra), bc.Result(dec));
}

// The way back from quarn2icrsv, with the same handling of instants and Earth orientation. To undo
// a conversion the caller has to give the same core, gps and orientation values in both calls.
py::object icrs2quarnv(py::handle x, py::handle y, py::handle gps, py::handle ra, py::handle dec,
                       py::handle dut1, py::handle xp, py::handle yp) {
  Broadcast bc("icrs2quarn");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             kg = bc.Real(gps, "gps", kSeconds);
  const auto kr = bc.Real(ra, "ra_deg", kDegrees), kd = bc.Real(dec, "dec_deg", kDegrees);
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  NoteInstants(bc, bc.Get<double>(kg));
  NoteEarthOrientationInstants(bc, bc.Get<double>(kg), eo);
  const Orientation orientation(bc, eo);
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky), g = bc.Get<double>(kg);
  const auto cr = bc.Get<double>(kr), cd = bc.Get<double>(kd);
  // Zenith is returned next to u and v because the cosines alone do not tell a direction from its
  // mirror image below the horizon. Zenith angles of 60 and 120 degrees have the same sine, 0.866,
  // and so give the same u and v at equal azimuth.
  auto u = bc.New<double>(), v = bc.New<double>(), zenith = bc.New<double>(),
       azimuth = bc.New<double>();
  double* pu = u.mutable_data();
  double* pv = v.mutable_data();
  double* pz = zenith.mutable_data();
  double* pa = azimuth.mutable_data();
  Prepare(bc, g);
  ParallelElements(bc, [&](ssize_t i) {
    TEarthOrientation e;
    // Four outputs per element, each at its own offset i. Their order here, u, v, zenith, azimuth,
    // is repeated in the returned tuple and promised by the docstring.
    icrs2quarn(cx[i], cy[i], g[i], cr[i], cd[i], pu + i, pv + i, pz + i, pa + i,
               orientation(i, &e));
  });
  return py::make_tuple(bc.Result(u), bc.Result(v), bc.Result(zenith), bc.Result(azimuth));
}

// Takes no gps and no orientation: both frames are fixed to the ground, so the Earth's rotation
// does not enter. For the same reason there is nothing to prepare or note, and the plain
// Elementwise helper does the loop and builds the tuple.
py::object quarn2azelv(py::handle x, py::handle y, py::handle u, py::handle v) {
  Broadcast bc("quarn2azel");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             ku = bc.Real(u, "u", kDimensionless), kv = bc.Real(v, "v", kDimensionless);
  bc.Finish();
  // Four template arguments for four outputs, matched by the last four parameters of the lambda.
  // With u = 0.5 and v = 0 the direction is asin(0.5) = 30 degrees from the vertical, so el is 60;
  // az is 270 because the count runs from south through west and north to east.
  return Elementwise<double, double, double, double>(
      bc,
      [](double cx, double cy, double cu, double cv, double* lat, double* lon, double* az,
         double* el) { quarn2azel(cx, cy, cu, cv, lat, lon, az, el); },
      bc.Get<double>(kx), bc.Get<double>(ky), bc.Get<double>(ku), bc.Get<double>(kv));
}

// The same point and frames as quarn2azelv, in the other direction. It returns two values and not
// four, as the caller already knows the point.
py::object azel2quarnv(py::handle x, py::handle y, py::handle az, py::handle el) {
  Broadcast bc("azel2quarn");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres),
             ka = bc.Real(az, "az_deg", kDegrees), ke = bc.Real(el, "el_deg", kDegrees);
  bc.Finish();
  // For az = 270 and el = 60 at the origin the horizontal part is cos(60) = 0.5 and points east,
  // which gives u = 0.5 and v = 0 up to rounding.
  return Elementwise<double, double>(
      bc,
      [](double cx, double cy, double a, double e, double* u, double* v) {
    azel2quarn(cx, cy, a, e, u, v);
      },
      bc.Get<double>(kx), bc.Get<double>(ky), bc.Get<double>(ka), bc.Get<double>(ke));
}

using Frame = void (*)(double, double, double*, double*);

// Shared by the six conversions between celestial frames, which need neither place nor time. It
// has a short path for two plain numbers and a general one for everything else, and both end in
// the same library function f.
py::object FrameIcrs(const char* function, Frame f, const char* a1, const char* a2, py::handle x1,
                     py::handle x2) {
  double c1 = 0, c2 = 0;
  // The order of the tests matters, because c1 and c2 are filled by PlainNumber before
  // PlainInRange looks at them. If any test fails the values are dropped and the general path
  // reads x1 and x2 afresh. A number with an array, say 10.0 and [1.0, 2.0], goes that way, and so
  // does a plain number outside the range, so refusals are left to Broadcast.
  if (PlainNumber(x1, &c1) && PlainNumber(x2, &c2) && PlainInRange(a1, kDegrees, c1) &&
      PlainInRange(a2, kDegrees, c2)) {
    double o1 = 0, o2 = 0;
    f(c1, c2, &o1, &o2);
    // Wrapped by Float64 and not returned as bare doubles, which pybind11 would turn into Python
    // floats.
    return py::make_tuple(Float64(o1), Float64(o2));
  }
  Broadcast bc(function);
  const auto k1 = bc.Real(x1, a1, kDegrees), k2 = bc.Real(x2, a2, kDegrees);
  bc.Finish();
  // The lambda copies the function pointer f. Its c1 and c2 are the elements of the columns and
  // hide the outer variables of the same names.
  return Elementwise<double, double>(
      bc, [f](double c1, double c2, double* o1, double* o2) { f(c1, c2, o1, o2); },
      bc.Get<double>(k1), bc.Get<double>(k2));
}

}  // namespace

void DefineIcrs(py::module_& m) {
  // A small lambda adapts the Python signature to HorizontalIcrs, which also needs the function's
  // name, the library function and two labels. In the docstring QZPY_EOP_PARAMS stands between two
  // raw strings and is joined to them at compile time, so it has to remain a string literal.
  m.def(
      "azel2icrs",
      [](py::handle lat, py::handle lon, py::handle h, py::handle az, py::handle el, py::handle gps,
         py::handle dut1, py::handle xp, py::handle yp) {
    // The labels "az_deg" and "el_deg" go with the handles az and el further on in the list. They
    // have to be changed together, and together with the py::arg names below.
    return HorizontalIcrs("azel2icrs", azel2icrs, "az_deg", "el_deg", lat, lon, h, az, el, gps,
                          dut1, xp, yp);
      },
      py::arg("lat_deg"), py::arg("lon_deg"), py::arg("height_m"), py::arg("az_deg"),
      py::arg("el_deg"), py::arg("gps"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
      py::arg("yp") = py::none(),
      R"(azel2icrs(lat_deg, lon_deg, height_m, az_deg, el_deg, gps, dut1=None, xp=None, yp=None) -> (ra_deg, dec_deg)

Horizontal direction of an observer to the ICRS: the IAU 2006/2000A chain of ERFA, what
astropy's AltAz to ICRS gives with pressure 0 (within 1 mas; no refraction).

Parameters
----------
lat_deg, lon_deg : float or array_like
    Observer's geodetic latitude and east longitude on WGS-84, degrees.
height_m : float or array_like
    Height above the ellipsoid, metres.
az_deg : float or array_like
    Azimuth in degrees FROM THE SOUTH, POSITIVE TOWARDS THE WEST (as azel2radec's; astropy's
    is (az_deg + 180) % 360).
el_deg : float or array_like
    Elevation, degrees.
gps : float or array_like
    GPS second, a float (fractions count).
)" QZPY_EOP_PARAMS R"(
Returns
-------
ra_deg, dec_deg : numpy.ndarray of float64
    ICRS right ascension in DEGREES, [0, 360), and declination, degrees. NaN or infinite
    input, and abs(gps) > 1e10, give NaN.

Examples
--------
>>> ra, dec = qz.azel2icrs(-35.25, -69.25, 1400.0, 0.0, 90.0, 1000000000.0)
>>> print(f"{ra:.4f} {dec:.4f}")
309.8594 -35.2930
)");
  // The same adapter with the middle pair now ra and dec. The observer, gps and orientation
  // arguments keep their places, so a round trip only exchanges the two angles.
  m.def(
      "icrs2azel",
      [](py::handle lat, py::handle lon, py::handle h, py::handle ra, py::handle dec,
         py::handle gps, py::handle dut1, py::handle xp, py::handle yp) {
    return HorizontalIcrs("icrs2azel", icrs2azel, "ra_deg", "dec_deg", lat, lon, h, ra, dec, gps,
                          dut1, xp, yp);
      },
      py::arg("lat_deg"), py::arg("lon_deg"), py::arg("height_m"), py::arg("ra_deg"),
      py::arg("dec_deg"), py::arg("gps"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
      py::arg("yp") = py::none(),
      R"(icrs2azel(lat_deg, lon_deg, height_m, ra_deg, dec_deg, gps, dut1=None, xp=None, yp=None) -> (az, el)

ICRS to the horizontal direction of an observer, the inverse of azel2icrs (within 0.01 mas;
no refraction).

Parameters
----------
lat_deg, lon_deg : float or array_like
    Observer's geodetic latitude and east longitude on WGS-84, degrees.
height_m : float or array_like
    Height above the ellipsoid, metres.
ra_deg, dec_deg : float or array_like
    ICRS right ascension and declination, DEGREES.
gps : float or array_like
    GPS second, a float (fractions count).
)" QZPY_EOP_PARAMS R"(
Returns
-------
az : numpy.ndarray of float64
    Azimuth in degrees FROM THE SOUTH, POSITIVE TOWARDS THE WEST, [0, 360).
el : numpy.ndarray of float64
    Elevation, degrees, [-90, 90]. NaN in gives NaN out.

Examples
--------
>>> ra, dec = qz.azel2icrs(-35.25, -69.25, 1400.0, 0.0, 90.0, 1000000000.0)
>>> az, el = qz.icrs2azel(-35.25, -69.25, 1400.0, ra, dec, 1000000000.0)
>>> print(f"{el:.6f}")
90.000000
)");
  // Bound without an adapter, as quarn2icrsv already has the Python signature. The py::arg names
  // are matched to its parameters by position, and since these are all handles a wrong order would
  // compile and silently exchange the inputs.
  m.def("quarn2icrs", &quarn2icrsv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("u"),
        py::arg("v"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
        py::arg("yp") = py::none(),
        R"(quarn2icrs(x, y, gps, u, v, dut1=None, xp=None, yp=None) -> (ra_deg, dec_deg)

A shower's arrival direction in the site plane to the ICRS, in the exact local frame at the
core (its true horizon and north, not the plane's axes); the IAU 2006/2000A chain of ERFA.

Parameters
----------
x, y : float or array_like
    Core in the site plane, metres.
gps : float or array_like
    GPS second, a float (fractions count).
u, v : float or array_like
    Direction cosines along the plane's x (east) and y (north), as TShowerParams' fU, fV.
)" QZPY_EOP_PARAMS R"(
Returns
-------
ra_deg, dec_deg : numpy.ndarray of float64
    ICRS right ascension in DEGREES, [0, 360), and declination, degrees. u^2 + v^2 > 1 gives
    NaN.

Examples
--------
>>> ra, dec = qz.quarn2icrs(0.0, 0.0, 1000000000.0, 0.0, 0.0)
>>> print(f"{ra:.4f} {dec:.4f}")
309.8594 -35.2930
>>> ra, dec = qz.quarn2icrs(0.0, 0.0, 1000000000.0, 0.0, 0.0,
...                         dut1=0.1, xp=0.1, yp=0.3)
>>> print(f"{ra:.4f} {dec:.4f}")
309.8611 -35.2930
)");
  // The first three arguments, x, y and gps, are those of quarn2icrs, and the orientation
  // arguments again come last with None as default. In between stand ra_deg and dec_deg in place
  // of u and v.
  m.def(
      "icrs2quarn", &icrs2quarnv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("ra_deg"),
      py::arg("dec_deg"), py::arg("dut1") = py::none(), py::arg("xp") = py::none(),
      py::arg("yp") = py::none(),
      R"(icrs2quarn(x, y, gps, ra_deg, dec_deg, dut1=None, xp=None, yp=None) -> (u, v, zenith, azimuth)

ICRS to the direction seen from a point of the site plane, the inverse of quarn2icrs (within
0.01 mas).

Parameters
----------
x, y : float or array_like
    Point of the site plane, metres.
gps : float or array_like
    GPS second, a float.
ra_deg, dec_deg : float or array_like
    ICRS right ascension and declination, DEGREES.
)" QZPY_EOP_PARAMS R"(
Returns
-------
u, v : numpy.ndarray of float64
    Direction cosines along the plane's x and y (below the horizon those of the mirror image
    above it).
zenith : numpy.ndarray of float64
    Zenith angle, degrees, [0, 180]; above 90 below the horizon.
azimuth : numpy.ndarray of float64
    Site-plane azimuth, degrees, from x towards y, [-180, 180].

Examples
--------
>>> u, v, zenith, azimuth = qz.icrs2quarn(0.0, 0.0, 1e9, 310.0, -35.0)
>>> print(f"{zenith:.4f} {azimuth:.4f}")
0.3148 68.5972
)");
  // None of the arguments has a default, unlike in the functions above that take the Earth
  // orientation.
  m.def("quarn2azel", &quarn2azelv, py::arg("x"), py::arg("y"), py::arg("u"), py::arg("v"),
        R"(quarn2azel(x, y, u, v) -> (lat, lon, az, el)

A site-plane direction at a core to the true horizontal direction there, with the core's
geodetic position.

Parameters
----------
x, y : float or array_like
    Core in the site plane, metres.
u, v : float or array_like
    Direction cosines along the plane's x and y.

Returns
-------
lat, lon : numpy.ndarray of float64
    The core's geodetic latitude and east longitude on WGS-84, degrees.
az : numpy.ndarray of float64
    Azimuth in degrees FROM THE SOUTH, POSITIVE TOWARDS THE WEST, [0, 360).
el : numpy.ndarray of float64
    Elevation 90 - asin(sqrt(u^2 + v^2)), degrees.

Examples
--------
A shower from 30 degrees towards x (nearly east):

>>> lat, lon, az, el = qz.quarn2azel(0.0, 0.0, 0.5, 0.0)
>>> print(f"{az:.4f} {el:.4f}")
270.0000 60.0000
)");
  m.def("azel2quarn", &azel2quarnv, py::arg("x"), py::arg("y"), py::arg("az_deg"),
        py::arg("el_deg"),
        R"(azel2quarn(x, y, az_deg, el_deg) -> (u, v)

A true horizontal direction at a point of the site plane to the plane's direction cosines
there, the inverse of quarn2azel.

Parameters
----------
x, y : float or array_like
    Point of the site plane, metres.
az_deg : float or array_like
    Azimuth in degrees from the SOUTH towards the WEST.
el_deg : float or array_like
    Elevation, degrees.

Returns
-------
u, v : numpy.ndarray of float64
    Direction cosines along the plane's x and y.

Examples
--------
>>> u, v = qz.azel2quarn(0.0, 0.0, 270.0, 60.0)
>>> print(f"{u:.6f} {v:.6f}")
0.500000 -0.000000
)");

  // One row holds what is needed to publish a conversion. Its members are a function pointer and
  // pointers to string literals, which last as long as the program, so a copied row stays usable
  // after the table is gone.
  struct FrameDoc {
    const char* name;
    Frame f;
    const char* a1;
    const char* a2;
    const char* doc;
  };
  // Three pairs of conversions, each with its inverse: ICRS and galactic, ICRS and supergalactic,
  // galactic and supergalactic. A further conversion with the same signature, two angles in
  // degrees in and two out, needs just another row. The two names in a row serve both as Python
  // keywords and as the labels FrameIcrs passes on.
  const FrameDoc frames[] = {
      {"icrs2gal", icrs2gal, "ra_deg", "dec_deg",
       R"(icrs2gal(ra_deg, dec_deg) -> (l, b)

ICRS to galactic: the IAU 1958 system as realised on the ICRS (ERFA's eraIcrs2g). radec2gal is
the library's other galactic frame, of J2000 coordinates in hours.

Parameters
----------
ra_deg, dec_deg : float or array_like
    ICRS right ascension and declination, DEGREES.

Returns
-------
l, b : numpy.ndarray of float64
    Galactic longitude [0, 360) and latitude, degrees. NaN in gives NaN out.

Examples
--------
>>> l, b = qz.icrs2gal(266.40499, -28.93617)
>>> print(f"{l:.4f} {b:.4f}")
0.0000 0.0000
)"},
      {"gal2icrs", gal2icrs, "gal_l_deg", "gal_b_deg",
       R"(gal2icrs(gal_l_deg, gal_b_deg) -> (ra_deg, dec_deg)

Galactic to ICRS (eraG2icrs), the inverse of icrs2gal.

Parameters
----------
gal_l_deg, gal_b_deg : float or array_like
    Galactic longitude and latitude, degrees.

Returns
-------
ra_deg, dec_deg : numpy.ndarray of float64
    ICRS right ascension in DEGREES, [0, 360), and declination, degrees. NaN in gives NaN out.

Examples
--------
>>> ra, dec = qz.gal2icrs(0.0, 0.0)
>>> print(f"{ra:.4f} {dec:.4f}")
266.4050 -28.9362
)"},
      {"icrs2supergal", icrs2supergal, "ra_deg", "dec_deg",
       R"(icrs2supergal(ra_deg, dec_deg) -> (sgl, sgb)

ICRS to supergalactic, through the galactic frame: de Vaucouleurs et al. (1976), north
supergalactic pole at l 47.37, b 6.32 degrees, sgl = 0 at l 137.37, b 0 (astropy's
Supergalactic).

Parameters
----------
ra_deg, dec_deg : float or array_like
    ICRS right ascension and declination, DEGREES.

Returns
-------
sgl, sgb : numpy.ndarray of float64
    Supergalactic longitude [0, 360) and latitude, degrees. NaN in gives NaN out.

Examples
--------
>>> sgl, sgb = qz.icrs2supergal(0.0, 0.0)
>>> print(f"{sgl:.4f} {sgb:.4f}")
292.6587 13.2308
)"},
      {"supergal2icrs", supergal2icrs, "sgl_deg", "sgb_deg",
       R"(supergal2icrs(sgl_deg, sgb_deg) -> (ra_deg, dec_deg)

Supergalactic to ICRS, the inverse of icrs2supergal.

Parameters
----------
sgl_deg, sgb_deg : float or array_like
    Supergalactic longitude and latitude, degrees.

Returns
-------
ra_deg, dec_deg : numpy.ndarray of float64
    ICRS right ascension in DEGREES, [0, 360), and declination, degrees. NaN in gives NaN out.

Examples
--------
>>> ra, dec = qz.supergal2icrs(0.0, 0.0)
>>> print(f"{ra:.4f} {dec:.4f}")
42.3101 59.5283
)"},
      {"gal2supergal", gal2supergal, "gal_l_deg", "gal_b_deg",
       R"(gal2supergal(gal_l_deg, gal_b_deg) -> (sgl, sgb)

Galactic to supergalactic (de Vaucouleurs et al. 1976).

Parameters
----------
gal_l_deg, gal_b_deg : float or array_like
    Galactic longitude and latitude, degrees.

Returns
-------
sgl, sgb : numpy.ndarray of float64
    Supergalactic longitude [0, 360) and latitude, degrees. NaN in gives NaN out.

Examples
--------
>>> sgl, sgb = qz.gal2supergal(137.37, 0.0)
>>> print(f"{sgl:.4f} {sgb:.4f}")
0.0000 0.0000
)"},
      {"supergal2gal", supergal2gal, "sgl_deg", "sgb_deg",
       R"(supergal2gal(sgl_deg, sgb_deg) -> (l, b)

Supergalactic to galactic, the inverse of gal2supergal.

Parameters
----------
sgl_deg, sgb_deg : float or array_like
    Supergalactic longitude and latitude, degrees.

Returns
-------
l, b : numpy.ndarray of float64
    Galactic longitude [0, 360) and latitude, degrees. NaN in gives NaN out.

Examples
--------
>>> l, b = qz.supergal2gal(0.0, 90.0)
>>> print(f"{l:.4f} {b:.4f}")
47.3700 6.3200
)"},
  };
  // Turns each row into a Python function. A call of icrs2gal(10.0, 20.0), for example, arrives in
  // FrameIcrs with "icrs2gal", the library's icrs2gal, "ra_deg", "dec_deg" and the two numbers,
  // and takes the short path.
  for (const FrameDoc& d : frames) {
    // The lambda captures d by value, that is, a copy of the row. Python calls it long after this
    // function has returned and the local table has ceased to exist, so a capture by reference
    // would be left dangling.
    m.def(
        d.name,
        [d](py::handle x1, py::handle x2) { return FrameIcrs(d.name, d.f, d.a1, d.a2, x1, x2); },
        py::arg(d.a1), py::arg(d.a2), d.doc);
  }
}

}  // namespace qzpy
