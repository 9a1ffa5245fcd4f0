// qzcoordinates._core, showers: the sky direction and uncertainties of reconstructed showers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QZCBatch.h"
#include "bindings.h"
#include "broadcast.h"
#include "earth_orientation.h"
#include "leap_expiry.h"
#include "outputs.h"

namespace qzpy {
namespace {

// The road of frame="icrs" or "of-date" (ValueError otherwise).
TSkyFrame Frame(const char* function, py::handle frame) {
  // A value that is not a string, such as None or a number, skips the comparison and ends in the
  // same ValueError as an unknown name. The match is exact, so "ICRS" in capitals is refused.
  if (py::isinstance<py::str>(frame)) {
    const std::string name = frame.cast<std::string>();
    if (name == "icrs") return TSkyFrame::kICRS;
    if (name == "of-date") return TSkyFrame::kOfDate;
  }
  // The value is shown through repr, so a string appears in its quotes and can be told from None
  // or a number.
  throw py::value_error(std::string(function) + ": frame must be \"icrs\" or \"of-date\", not " +
                        py::repr(frame).cast<std::string>());
}

// The bounds for cov_uu and cov_vv. The covariance term cov_uv may be negative, so it is not held
// to them.
constexpr kQZC::TInputRange kVariance{0, INFINITY, "dimensionless"};

// Every (cov_uu, cov_vv, cov_uv) a covariance, positive semi-definite as qzc showers requires
// (kQZC::IsCovariance; an absent variance reads 0); NaN anywhere passes, NaN in, NaN out.
void RequireCovariance(const Broadcast& bc, const TColumn<double>& uu, const TColumn<double>& vv,
                       const TColumn<double>& uv) {
  // A column whose data is nullptr stands for an argument left at None and reads 0 at each index.
  // With cov_uu absent, a cov_uv of 1e-5 is therefore compared with a product of 0 and refused.
  const auto at = [](const TColumn<double>& c, ssize_t i) {
    return c.data == nullptr ? 0.0 : c[static_cast<std::size_t>(i)];
  };
  // Three broadcast scalars (the usual call) are one covariance, checked once.
  const ssize_t n =
      uu.step == 0 && vv.step == 0 && uv.step == 0 ? std::min<ssize_t>(bc.size(), 1) : bc.size();
  // For an empty broadcast n is 0 in both cases of the choice above, because std::min keeps the
  // smaller of the size and 1, so no element is read. An absent column has step 0 and counts as a
  // scalar there.
  for (ssize_t i = 0; i < n; ++i) {
    const double a = at(uu, i), b = at(vv, i), c = at(uv, i);
    // A value differs from itself only when it is NaN, so the first three tests let a NaN element
    // through before IsCovariance sees it.
    if (a != a || b != b || c != c || kQZC::IsCovariance(a, b, c)) continue;
    // The first bad element ends the call. With cov_uu = cov_vv = 1e-4 and cov_uv = 2e-4, the
    // message compares 4e-8 with 1e-8. For three scalars the index reported is 0.
    throw py::value_error(
        "showers: the covariance of element " + std::to_string(i) +
        " is not positive semi-definite: cov_uv^2 = " +
        py::repr(py::float_(c * c)).cast<std::string>() +
        " is above cov_uu * cov_vv = " + py::repr(py::float_(a * b)).cast<std::string>());
  }
}

// Only a pointer and a step go into the column and no elements are copied here. A step of 0 makes
// one value serve the whole batch.
TColumn<double> Columnar(const Broadcast& bc, std::size_t slot) {
  const auto c = bc.Get<double>(slot);
  return TColumn<double>{c.data, c.step};
}

// The Earth orientation columns of a batch call: left nullptr (not given) unless one was.
void PutOrientation(const Broadcast& bc, const EarthOrientationArgs& eo, TSkyFrame frame,
                    const char* function, TColumn<double>* dut1, TColumn<double>* xp,
                    TColumn<double>* yp) {
  // This test comes before the one on the frame, so an of-date call that gives none of the three
  // passes, and the caller's columns keep their initial state.
  if (!eo.given) return;
  // Giving Earth orientation on the of-date road is an error rather than being silently ignored,
  // since the values could not change the result.
  if (frame != TSkyFrame::kICRS)
    throw py::value_error(std::string(function) +
                          ": dut1, xp and yp serve frame=\"icrs\" only (the of-date road has no "
                          "Earth orientation)");
  *dut1 = Columnar(bc, eo.slot[0]);
  *xp = Columnar(bc, eo.slot[1]);
  *yp = Columnar(bc, eo.slot[2]);
}

// The quantities of a road in the order of the dict's keys.
std::vector<const TShowerSkyQuantity*> RoadQuantities(TSkyFrame road) {
  // The vector holds addresses of the library's table entries, not copies. The loop variable must
  // stay a reference: taken by value, its address would dangle after each turn.
  std::vector<const TShowerSkyQuantity*> quantities;
  for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities)
    if (kQZC::OnRoad(q, road)) quantities.push_back(&q);
  // std::sort does not keep the order of equal elements, so the order of the keys is fixed only
  // while keyPlace differs between the quantities of one road.
  std::sort(quantities.begin(), quantities.end(),
            [](const auto* a, const auto* b) { return a->keyPlace < b->keyPlace; });
  return quantities;
}

// The published quantities of every shower through the library's batch call (QZCBatch.h), the
// GIL released; the keys of the road and their order come from the library's table of the
// outputs. A covariance argument left at None is no column: without any, the uncertainties are
// NaN (as qzc showers leaves them empty); among given ones, an absent one reads 0.
py::dict showersv(py::handle gps, py::handle u, py::handle v, py::handle x, py::handle y,
                  py::handle covUU, py::handle covVV, py::handle covUV, py::handle frame,
                  py::handle dut1, py::handle xp, py::handle yp, py::handle outArg) {
  // The largest std::size_t marks a covariance left at None. Each later use of kuu, kvv and kuv
  // tests for it first, so it is not passed to bc as a slot.
  constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  // The frame is read before the other arguments, so an unknown name is reported first.
  const TSkyFrame road = Frame("showers", frame);
  Broadcast bc("showers");
  // Fractions of a second on the ICRS road, whose functions take a double; the of-date road's
  // record holds a whole second.
  const bool fractional = bc.Floating(gps, "gps", kSeconds);
  // Refusing floats here, rather than cutting them to whole seconds, keeps a fraction from being
  // lost unseen. It also means that fractional implies the ICRS road in the rest of the function.
  if (fractional && road == TSkyFrame::kOfDate)
    throw py::type_error(
        "showers: gps must be whole GPS seconds (integers, uint32) with frame=\"of-date\", "
        "whose record holds a whole second; frame=\"icrs\" takes fractions");
  // The slot holds doubles or uint32 values depending on fractional, so the later Get must choose
  // its type by the same flag.
  const auto kg =
      fractional ? bc.Real(gps, "gps", kSeconds) : bc.Integer<std::uint32_t>(gps, "gps", kSeconds);
  const auto ku = bc.Real(u, "u", kDimensionless), kv = bc.Real(v, "v", kDimensionless);
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres);
  // None registers nothing with bc, so an absent covariance takes no part in the broadcast shape.
  // A given one gets a slot like the other arguments.
  const auto optional = [&](py::handle value, const char* name) {
    return value.is_none() ? kAbsent : bc.Real(value, name, kDimensionless);
  };
  const auto kuu = optional(covUU, "cov_uu"), kvv = optional(covVV, "cov_vv"),
             kuv = optional(covUV, "cov_uv");
  // Each variance is checked alone here. The joint condition with cov_uv needs the elements paired
  // by the broadcast, so it waits until after Finish.
  for (const std::size_t slot : {kuu, kvv})
    if (slot != kAbsent) bc.RequireWithin(slot, kVariance, "a variance");
  // This must stand before Finish, because the slots it keeps in eo are read from bc afterwards in
  // PutOrientation.
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  // Finish divides the function: arguments are registered above it, and the size and the columns
  // are read below it. A new argument has to be added above.
  bc.Finish();
  // An absent slot becomes a column with nullptr and step 0, the form that RequireCovariance reads
  // as 0 and that tells the library the argument was not given.
  const auto covariance = [&](std::size_t slot) {
    return slot == kAbsent ? TColumn<double>{nullptr, 0} : Columnar(bc, slot);
  };
  // Without cov_uv there is nothing to check: its square reads 0, which cannot exceed the product
  // of two variances already held to be at least 0.
  if (kuv != kAbsent) RequireCovariance(bc, covariance(kuu), covariance(kvv), covariance(kuv));
  TShowerColumns in;
  in.count = static_cast<std::size_t>(bc.size());
  // One of gpsSeconds and gps is filled and the other keeps its default, so the library receives
  // the instants in the type the caller gave.
  if (fractional) {
    const auto g = bc.Get<double>(kg);
    NoteInstants(bc, g);
    NoteEarthOrientationInstants(bc, g, eo);
    in.gpsSeconds = {g.data, g.step};
  } else {
    const auto g = bc.Get<std::uint32_t>(kg);
    NoteInstants(bc, g);
    // The fractional branch needs no such test, since floats with the of-date road were refused
    // above. Whole seconds can come with either road, and only the ICRS one uses Earth
    // orientation.
    if (road == TSkyFrame::kICRS) NoteEarthOrientationInstants(bc, g, eo);
    in.gps = {g.data, g.step};
  }
  in.u = Columnar(bc, ku);
  in.v = Columnar(bc, kv);
  in.x = Columnar(bc, kx);
  in.y = Columnar(bc, ky);
  in.covUU = covariance(kuu);
  in.covVV = covariance(kvv);
  in.covUV = covariance(kuv);
  // An of-date call with dut1, xp or yp is refused here, before any output array is made.
  PutOrientation(bc, eo, road, "showers", &in.dut1, &in.xp, &in.yp);
  // The road's quantities, each written to the caller's array of out= or a new one.
  const std::vector<const TShowerSkyQuantity*> quantities = RoadQuantities(road);
  // The index k ties quantities, keys and arrays together through the rest of the function, so the
  // three must keep the same order and length.
  std::vector<std::string> keys;
  for (const auto* q : quantities) keys.emplace_back(q->key);
  OutArrays out(bc, "showers", outArg, keys);
  TShowerSkyColumns sky;
  std::vector<py::array_t<double>> arrays;
  // The table entry's output is a pointer to a member of TShowerSkyColumns, so the entry itself
  // decides which column receives array k. Columns of quantities outside the road keep their
  // default. Growing the vector moves the array handles but not their buffers, so the pointers
  // taken in earlier turns stay valid.
  for (std::size_t k = 0; k < quantities.size(); ++k) {
    arrays.push_back(out.Array(k));
    sky.*(quantities[k]->output) = arrays.back().mutable_data();
  }
  TBatchOptions options;
  options.frame = road;
  {
    // No Python object may be touched in this block. The library works on plain pointers, whose
    // arrays are held outside it, and the closing brace takes the GIL back, also on an exception,
    // before the dict is built.
    py::gil_scoped_release release;
    showers2sky(in, sky, options);
  }
  py::dict result;
  // A Python dict keeps insertion order, so the keys come out in the order set by RoadQuantities.
  for (std::size_t k = 0; k < keys.size(); ++k)
    result[keys[k].c_str()] = out.Result(bc, k, arrays[k]);
  return result;
}

// Sky directions to the site plane through sky2local, the GIL released.
py::tuple sky2localv(py::handle gps, py::handle ra, py::handle dec, py::handle frame, py::handle x,
                     py::handle y, py::handle dut1, py::handle xp, py::handle yp, bool trueAzimuth,
                     py::handle outArg) {
  const TSkyFrame road = Frame("sky2local", frame);
  Broadcast bc("sky2local");
  // Here gps is read as double on both roads, unlike in showersv, so a fraction with the of-date
  // road raises no TypeError.
  const auto kg = bc.Real(gps, "gps", kSeconds), kr = bc.Real(ra, "ra_deg", kDegrees),
             kd = bc.Real(dec, "dec_deg", kDegrees);
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres);
  const EarthOrientationArgs eo(bc, dut1, xp, yp);
  bc.Finish();
  NoteInstants(bc, bc.Get<double>(kg));
  // The of-date road takes no Earth orientation, so its instants are noted only by the call above.
  if (road == TSkyFrame::kICRS) NoteEarthOrientationInstants(bc, bc.Get<double>(kg), eo);
  TSkyColumns in;
  in.count = static_cast<std::size_t>(bc.size());
  in.gps = Columnar(bc, kg);
  in.ra = Columnar(bc, kr);
  in.dec = Columnar(bc, kd);
  in.x = Columnar(bc, kx);
  in.y = Columnar(bc, ky);
  PutOrientation(bc, eo, road, "sky2local", &in.dut1, &in.xp, &in.yp);
  // This order is the order of the returned tuple, and the fixed indices below rely on it. The
  // optional true azimuth must stay last, at index 4.
  std::vector<std::string> keys{"zenith_deg", "azimuth_deg", "u", "v"};
  if (trueAzimuth) keys.emplace_back("true_azimuth_deg");
  OutArrays out(bc, "sky2local", outArg, keys, true);
  std::vector<py::array_t<double>> arrays;
  for (std::size_t k = 0; k < keys.size(); ++k) arrays.push_back(out.Array(k));
  // The initialiser fills the first four members by position, so the keys above must follow their
  // order: zenith, azimuth, u, v. The member trueAzimuth keeps its default unless the next line
  // sets it.
  TLocalColumns local{arrays[0].mutable_data(), arrays[1].mutable_data(), arrays[2].mutable_data(),
                      arrays[3].mutable_data()};
  // The fifth array exists only when the fifth key was added, so both places must test the same
  // flag.
  if (trueAzimuth) local.trueAzimuth = arrays[4].mutable_data();
  TBatchOptions options;
  options.frame = road;
  {
    // As in showersv, the arrays and their pointers are ready before the release, and the GIL is
    // back before the result tuple is made.
    py::gil_scoped_release release;
    sky2local(in, local, options);
  }
  // The tuple has four items, or five with true_azimuth, so callers unpack according to the flag
  // they passed.
  py::tuple result(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) result[k] = out.Result(bc, k, arrays[k]);
  return result;
}

}  // namespace

// Registers _shower_keys, showers and sky2local on the module. The key list and showersv both go
// through RoadQuantities, so columns allocated from the list match the dict in names and order.
void DefineShowers(py::module_& m) {
  // The keys of showers()' dict on a road, in their order: the Python layer allocates one block
  // for a DataFrame's columns from them (as_frame=True).
  m.def("_shower_keys", [](py::handle frame) {
    // Frame is given the name "showers", so a bad frame raises the same message here as in the
    // main function.
    py::list keys;
    for (const auto* q : RoadQuantities(Frame("showers", frame))) keys.append(q->key);
    return keys;
  });
  // The covariances default to None, not 0, because None yields NaN uncertainties while 0 would be
  // a given value. The docstring's figures can be checked by hand: u = 0.5 gives asin(0.5) = 30
  // degrees, and a sigma of 0.01 divided by cos(30 deg) is 0.011547 rad, or 0.6616 degrees.
  m.def(
      "showers", &showersv, py::arg("gps"), py::arg("u"), py::arg("v"), py::arg("x") = 0.0,
      py::arg("y") = 0.0, py::arg("cov_uu") = py::none(), py::arg("cov_vv") = py::none(),
      py::arg("cov_uv") = py::none(), py::arg("frame") = "icrs", py::arg("dut1") = py::none(),
      py::arg("xp") = py::none(), py::arg("yp") = py::none(), py::arg("out") = py::none(),
      R"(showers(gps, u, v, x=0, y=0, cov_uu=None, cov_vv=None, cov_uv=None, frame="icrs", dut1=None, xp=None, yp=None, out=None) -> dict of arrays

Sky direction and uncertainties of reconstructed showers, many in one call (the batch
showers2sky of QZCBatch.h). Element by element: with frame="of-date" exactly what the
TShowerParams methods give (x and y then change no value); with "icrs" exactly quarn2icrs
and the record's zenith and azimuth, and icrs2gal, icrs2supergal and the record's dphi, dtheta
within a few units in the last place (taken from the ICRS vector and without trigonometry:
showers2sky in QZCBatch.h).

Parameters
----------
gps : int, float or array_like
    GPS second: integers (uint32), the record's fGPSSecond; with frame="icrs" floats too,
    fractions of a second taken (frame="of-date" refuses floats: TypeError).
u, v : float or array_like
    Direction cosines along the site plane's x (east) and y (north), fU and fV. A sum
    u^2 + v^2 up to 1 + 7.1e-15 (32 ulps: sin(90 deg) cos(phi), sin(90 deg) sin(phi) in
    doubles, or sky2local's u, v on the horizon) is a horizontal shower, zenith 90 (the
    record would give NaN); beyond, NaN.
x, y : float or array_like, optional
    Core in the site plane, metres (fX, fY); 0 by default.
cov_uu, cov_vv, cov_uv : float or array_like, optional
    Covariance of (u, v), fCov[1][1], fCov[2][2], fCov[1][2]. All None (the default): dphi
    and dtheta are NaN; when some are given, one left at None reads 0.
frame : {"icrs", "of-date"}, optional
    "icrs" (the default): the IAU 2006/2000A chain at the core. "of-date": the mean equator
    and equinox of the date at the site-plane origin, the record's Ra(), Dec(), L(), B().
)" QZPY_EOP_PARAMS R"(    The of-date road takes none.
out : mapping of str to numpy.ndarray, optional
    Arrays the outputs are written into, by key (a previous result dict serves, so a loop
    over blocks of one size allocates nothing): each numpy.ndarray of float64 (native byte
    order) of the arguments' broadcast shape exactly (0-d for scalar arguments), C-contiguous,
    writeable, sharing no memory with an argument or another array of out. They come back in
    the dict as the same objects, filled with the values a call without out gives, bit for
    bit; a key not given gets a new array. With a masked argument the dict holds masked
    arrays on them.

Returns
-------
dict of numpy.ndarray
    Every value in DEGREES:

    - ``zenith_deg``: Theta("deg"), asin(sqrt(u^2 + v^2)), [0, 90]; NaN past the unit circle.
    - ``azimuth_deg``: Phi("deg"), atan2(v, u), [-180, 180], from x (east) towards y
      (north), counter-clockwise seen from above (not the horizontal functions' azimuth from
      the south, nor astropy's from the north).
    - ``ra_deg``, ``dec_deg``: "icrs": ICRS right ascension [0, 360) and declination
      (quarn2icrs); "of-date": Ra(), Dec(), ra in [0, 360]. ra is in DEGREES (radec2gal
      takes HOURS).
    - ``gal_l_deg``, ``gal_b_deg``: "icrs": galactic [0, 360) on the ICRS (icrs2gal);
      "of-date": L(), B(), l in [-180, 180].
    - ``sgl_deg``, ``sgb_deg``: "icrs" only: supergalactic [0, 360) (icrs2supergal).
    - ``dzenith_deg``: dTheta("deg"), uncertainty of the zenith angle.
    - ``dazimuth_deg``: dPhi("deg"), uncertainty of the azimuth (inf for a vertical shower
      with cov_vv > 0).
    - ``true_azimuth_deg``: "icrs" only: the azimuth at the core's true horizon, from north
      towards east, [0, 360) (astropy's AltAz az; quarn2azel's az + 180).

    The keys are qzc showers' CSV columns, in their order, so the outputs read back as inputs
    (sky2local takes ra_deg, dec_deg). The keys of the first releases (zenith, azimuth, ra,
    dec, l, b, sgl, sgb, dtheta, dphi) still read the same arrays, with a
    DeprecationWarning, until the release after next.

Raises
------
ValueError
    An unknown frame, or dut1, xp or yp with frame="of-date"; out not a mapping, or an array
    of out of another dtype or shape, not C-contiguous, not writeable, overlapping an argument
    or another array, or under a key that is no output of the road (named).
TypeError
    Floats in gps with frame="of-date".

Examples
--------
>>> sky = qz.showers(1000000000, 0.5, 0.0, cov_uu=1e-4, cov_vv=1e-4)
>>> list(sky)  # doctest: +NORMALIZE_WHITESPACE
['zenith_deg', 'azimuth_deg', 'ra_deg', 'dec_deg', 'gal_l_deg', 'gal_b_deg', 'sgl_deg',
 'sgb_deg', 'dzenith_deg', 'dazimuth_deg', 'true_azimuth_deg']
>>> print(f"{sky['zenith_deg']:.4f} {sky['dzenith_deg']:.4f}")
30.0000 0.6616
>>> print(f"{sky['ra_deg']:.4f} {sky['dec_deg']:.4f} {sky['true_azimuth_deg']:.4f}")
345.1443 -30.0547 90.0000
>>> gps = [1000000000, 1000000060]
>>> sky = qz.showers(gps, [0.5, 0.0], [0.0, 0.5], frame="of-date")
>>> sky["azimuth_deg"]
array([ 0., 90.])
>>> again = qz.showers(gps, [0.0, 0.5], [0.5, 0.0], frame="of-date", out=sky)
>>> again["azimuth_deg"] is sky["azimuth_deg"], sky["azimuth_deg"]
(True, array([90.,  0.]))
)");
  // The py::arg names are matched by position to the parameters of sky2localv, where frame comes
  // before x and y, unlike in showersv. The docstring is joined from adjacent literals, so
  // QZPY_EOP_PARAMS must expand to a string literal.
  m.def(
      "sky2local", &sky2localv, py::arg("gps"), py::arg("ra_deg"), py::arg("dec_deg"),
      py::arg("frame") = "icrs", py::arg("x") = 0.0, py::arg("y") = 0.0,
      py::arg("dut1") = py::none(), py::arg("xp") = py::none(), py::arg("yp") = py::none(),
      py::arg("true_azimuth") = false, py::arg("out") = py::none(),
      R"(sky2local(gps, ra_deg, dec_deg, frame="icrs", x=0, y=0, dut1=None, xp=None, yp=None, true_azimuth=False, out=None) -> (zenith_deg, azimuth_deg, u, v[, true_azimuth_deg])

The way back of showers(), for source tracking and exposure: where a sky direction stands at
an instant, seen from a point of the site plane.

Parameters
----------
gps : float or array_like
    GPS second, a float; with frame="of-date" a whole number from 0 to 4294967295, else NaN.
ra_deg, dec_deg : float or array_like
    Right ascension and declination, DEGREES: ICRS, or of the date with frame="of-date".
frame : {"icrs", "of-date"}, optional
    "icrs" (the default): exactly icrs2quarn, the inverse of quarn2icrs. "of-date": the
    inverse of quarn2radec (radec2azel at gps2jd(gps), the plane's axes taken as east and
    north), as showers(frame="of-date") gives ra and dec.
x, y : float or array_like, optional
    Point of the site plane, metres; 0 by default.
)" QZPY_EOP_PARAMS R"(    The of-date road takes none.
true_azimuth : bool, optional
    True: a fifth output, the azimuth at the point's true horizon.
out : tuple of numpy.ndarray or None, or mapping of str to numpy.ndarray, optional
    Arrays the outputs are written into: one per output in their order (None: a new one), as
    numpy's ufuncs take out, or a mapping by the names zenith_deg, azimuth_deg, u, v,
    true_azimuth_deg. Each a numpy.ndarray of float64 of the arguments' broadcast shape,
    C-contiguous, writeable, sharing no memory with an argument or another; they come back
    as the same objects, with the values a call without out gives, bit for bit.

Returns
-------
zenith_deg : numpy.ndarray of float64
    Zenith angle, degrees, [0, 180]; above 90 below the horizon.
azimuth_deg : numpy.ndarray of float64
    Site-plane azimuth, degrees, from x (east) towards y (north), [-180, 180].
u, v : numpy.ndarray of float64
    Direction cosines along the plane's x and y (below the horizon those of the mirror image
    above it, so the zenith angle tells the two apart).
true_azimuth_deg : numpy.ndarray of float64
    With true_azimuth=True: "icrs": the azimuth at the point's true horizon, from north
    towards east, [0, 360) (astropy's AltAz az), the way back of showers()' true_azimuth_deg;
    "of-date": NaN.

Raises
------
ValueError
    An unknown frame, or dut1, xp or yp with frame="of-date"; an array of out that is not as
    above (named), or a tuple of another length.

Examples
--------
>>> zenith_deg, azimuth_deg, u, v = qz.sky2local(1000000000.0, 345.1443, -30.0547)
>>> print(f"{zenith_deg:.3f} {azimuth_deg:.3f}")
30.000 0.000
>>> *_, north = qz.sky2local(1000000000.0, 345.1443, -30.0547, true_azimuth=True)
>>> print(f"{north:.3f}")
90.000
>>> zenith_deg = np.empty(2)
>>> out = qz.sky2local([1e9, 1e9], [345.1443, 345.1443], -30.0547, out=(zenith_deg, None, None, None))
>>> out[0] is zenith_deg, np.round(zenith_deg, 3)
(True, array([30., 30.]))
)");
}

}  // namespace qzpy
