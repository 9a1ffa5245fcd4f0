// qzcoordinates._core, the exposure: Sommers' relative exposure, the exposure of real uptime at
// given directions, time scrambling on both roads and the first harmonic in right ascension
// (QZCExposure.h). The HEALPix map and the counts map are Python (_exposure.py), on healpy's
// pixel centres.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QZCExposure.h"
#include "bindings.h"
#include "broadcast.h"
#include "earth_orientation.h"
#include "elementwise.h"
#include "leap_expiry.h"

namespace qzpy {
namespace {

// --- Arguments ---------------------------------------------------------------------------------

int Threads(py::handle threads) {
  if (threads.is_none()) return 0;
  const int n = threads.cast<int>();
  if (n < 0)
    throw py::value_error("threads must be None or a count >= 0, not " + std::to_string(n));
  return n;
}

// "icrs" or "of-date".
bool IsIcrs(const char* function, const std::string& frame) {
  if (frame == "icrs") return true;
  if (frame == "of-date") return false;
  throw py::value_error(std::string(function) + ": frame must be \"icrs\" or \"of-date\", not \"" +
                        frame + "\"");
}

// A column as count contiguous doubles: its own memory when it holds one value per element,
// else `keep` filled with its one value.
const double* Contiguous(const Column<double>& c, ssize_t count, std::vector<double>* keep) {
  if (c.step == 1) return c.data;
  keep->assign(static_cast<std::size_t>(count), count > 0 ? c.data[0] : 0.0);
  return keep->data();
}

// The values as a C-ordered float64 array, after the module's type rules for real arguments.
py::array_t<double> Doubles(py::handle value, const char* function, const char* name) {
  Broadcast(function).Real(value, name);
  return py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
}

// --- Sommers ----------------------------------------------------------------------------------

py::object exposurev(py::handle dec, py::handle zenithMax, py::handle latitude) {
  Broadcast bc("exposure");
  const auto kd = bc.Real(dec, "dec_deg", kDegrees),
             kz = bc.Real(zenithMax, "zenith_max_deg", kDegrees),
             kl = bc.Real(latitude, "latitude_deg", kDegrees);
  bc.Finish();
  return Elementwise<double>(
      bc, [](double d, double z, double a, double* omega) { dec2exposure(&d, 1, z, omega, a); },
      bc.Get<double>(kd), bc.Get<double>(kz), bc.Get<double>(kl));
}

// Sommers' exposure on the ICRS at an epoch or over a span of epochs, for exposure_map: 1-D
// arrays of pixel centres.
py::array_t<double> icrs_exposurev(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& ra,
    const py::array_t<double, py::array::c_style | py::array::forcecast>& dec, double zenithMax,
    double firstEpoch, double lastEpoch, double latitude, py::handle threads) {
  if (ra.ndim() != 1 || dec.ndim() != 1 || ra.size() != dec.size())
    throw py::value_error("_icrs_exposure: ra_deg and dec_deg must be 1-D of one length");
  const int threadCount = Threads(threads);
  py::array_t<double> out(ra.size());
  const double* raData = ra.data();
  const double* decData = dec.data();
  double* outData = out.mutable_data();
  {
    py::gil_scoped_release release;
    icrs2exposure(raData, decData, static_cast<std::size_t>(ra.size()), zenithMax, firstEpoch,
                  lastEpoch, outData, latitude, threadCount);
  }
  return out;
}

// --- Exposure of real uptime ------------------------------------------------------------------

py::object exposure_atv(py::handle ra, py::handle dec, double zenithMax, py::handle uptime,
                        const std::string& frame, py::handle efficiency, py::handle areaKm2,
                        py::handle latitude, py::handle longitude, std::size_t lstBins,
                        double epochDays, py::handle threads) {
  TExposureOptions options;
  options.frame = IsIcrs("exposure_at", frame) ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
  if (!areaKm2.is_none()) options.areaKm2 = areaKm2.cast<double>();
  if (!latitude.is_none()) options.latitudeDeg = latitude.cast<double>();
  if (!longitude.is_none()) options.longitudeDeg = longitude.cast<double>();
  options.lstBins = lstBins;
  options.epochDays = epochDays;
  options.threads = Threads(threads);

  // The uptime: rows [start, end) of GPS seconds.
  const py::array_t<double> rows = Doubles(uptime, "exposure_at", "uptime");
  if (rows.ndim() != 2 || rows.shape(1) != 2)
    throw py::value_error(
        "exposure_at: uptime must be an array of shape (n, 2), rows [start_gps, end_gps), not "
        "of shape " +
        py::repr(rows.attr("shape")).cast<std::string>());
  const auto n = static_cast<std::size_t>(rows.shape(0));
  std::vector<double> start(n), end(n);
  const auto r = rows.unchecked<2>();
  for (std::size_t i = 0; i < n; ++i) {
    start[i] = r(static_cast<ssize_t>(i), 0);
    end[i] = r(static_cast<ssize_t>(i), 1);
  }
  py::array_t<double> eta;
  if (!efficiency.is_none()) {
    eta = Doubles(efficiency, "exposure_at", "efficiency");
    if (static_cast<std::size_t>(eta.size()) != n)
      throw py::value_error("exposure_at: efficiency holds " + std::to_string(eta.size()) +
                            " values for " + std::to_string(n) + " uptime intervals");
  }

  Broadcast bc("exposure_at");
  const auto kr = bc.Real(ra, "ra_deg", kDegrees), kd = bc.Real(dec, "dec_deg", kDegrees);
  bc.Finish();
  std::vector<double> keepRa, keepDec;
  const double* raData = Contiguous(bc.Get<double>(kr), bc.size(), &keepRa);
  const double* decData = Contiguous(bc.Get<double>(kd), bc.size(), &keepDec);
  // The warnings of every road of instants: past the leap-second table's expiry, and on the
  // ICRS outside the IERS table whose UT1 the coverage takes.
  if (n > 0) {
    const double first = *std::min_element(start.begin(), start.end());
    const double last = *std::max_element(end.begin(), end.end());
    if (last >= 0 && last <= 4294967296.0) NoteLatestInstant(static_cast<std::int64_t>(last));
    if (options.frame == TSkyFrame::kICRS && first <= last) NoteEarthOrientation(first, last);
  }
  py::array_t<double> out = bc.New<double>();
  double* outData = out.mutable_data();
  const double* etaData = efficiency.is_none() ? nullptr : eta.data();
  {
    py::gil_scoped_release release;
    const TExposure exposure(start.data(), end.data(), n, etaData, options);
    exposure.Evaluate(raData, decData, static_cast<std::size_t>(bc.size()), zenithMax, outData);
  }
  return bc.Result(out);
}

// --- Scrambling -------------------------------------------------------------------------------

py::dict scramblev(py::handle gps, py::handle u, py::handle v, std::size_t sets, std::uint64_t seed,
                   const std::string& frame, py::handle x, py::handle y, py::handle threads,
                   std::size_t firstSet) {
  const bool icrs = IsIcrs("scramble", frame);
  const int threadCount = Threads(threads);
  Broadcast bc("scramble");
  const auto kg = bc.Real(gps, "gps", kSeconds), ku = bc.Real(u, "u", kDimensionless),
             kv = bc.Real(v, "v", kDimensionless), kx = bc.Real(x, "x", kMetres),
             ky = bc.Real(y, "y", kMetres);
  bc.Finish();
  const ssize_t count = bc.size();
  std::vector<double> keep[5];
  TScrambleEvents events;
  events.count = static_cast<std::size_t>(count);
  events.gps = Contiguous(bc.Get<double>(kg), count, &keep[0]);
  events.u = Contiguous(bc.Get<double>(ku), count, &keep[1]);
  events.v = Contiguous(bc.Get<double>(kv), count, &keep[2]);
  events.x = Contiguous(bc.Get<double>(kx), count, &keep[3]);
  events.y = Contiguous(bc.Get<double>(ky), count, &keep[4]);
  if (count > 0 && sets > static_cast<std::size_t>(PY_SSIZE_T_MAX / 8 / count))
    throw py::value_error("scramble: n * the number of events is too large");
  // The scrambled instants are the events' own: the warnings of the events' span.
  NoteInstants(bc, bc.Get<double>(kg));
  if (icrs) {
    double first = INFINITY, last = -INFINITY;
    for (ssize_t i = 0; i < count; ++i) {
      first = std::min(first, events.gps[i]);  // NaN passed over
      last = std::max(last, events.gps[i]);
    }
    if (first <= last) NoteEarthOrientation(first, last);
  }
  std::vector<ssize_t> shape{static_cast<ssize_t>(sets)};
  shape.insert(shape.end(), bc.shape().begin(), bc.shape().end());
  py::array_t<double> ra(shape), dec(shape), l(shape), b(shape);
  const TScrambleSky out{ra.mutable_data(), dec.mutable_data(), l.mutable_data(), b.mutable_data()};
  const TSkyRoad road = icrs ? kQZCExposure::IcrsRoad() : kQZCExposure::OfDateRoad();
  {
    py::gil_scoped_release release;
    scramblesets(events, firstSet, sets, seed, out, road, threadCount);
  }
  py::dict result;
  result["ra"] = ra;
  result["dec"] = dec;
  result["l"] = l;
  result["b"] = b;
  return result;
}

// --- First harmonic ---------------------------------------------------------------------------

TRayleigh rayleighv(py::handle ra, py::handle weights) {
  Broadcast bc("rayleigh");
  const auto kr = bc.Real(ra, "ra_deg", kDegrees);
  std::size_t kw = 0;
  if (!weights.is_none()) kw = bc.Real(weights, "weights", kDimensionless);
  bc.Finish();
  std::vector<double> keepRa, keepW;
  const double* raData = Contiguous(bc.Get<double>(kr), bc.size(), &keepRa);
  const double* wData =
      weights.is_none() ? nullptr : Contiguous(bc.Get<double>(kw), bc.size(), &keepW);
  py::gil_scoped_release release;
  return rayleigh(raData, static_cast<std::size_t>(bc.size()), wData);
}

std::string RayleighRepr(const TRayleigh& r) {
  const auto text = [](double v) { return py::repr(py::float_(v)).cast<std::string>(); };
  return "Rayleigh(amplitude=" + text(r.amplitude) + ", phase_deg=" + text(r.phaseDeg) +
         ", probability=" + text(r.probability) + ", k0=" + text(r.k0) +
         ", sigma=" + text(r.sigma) + ", a=" + text(r.a) + ", b=" + text(r.b) +
         ", count=" + text(r.count) + ", effective_count=" + text(r.effectiveCount) + ")";
}

}  // namespace

void DefineExposure(py::module_& m) {
  m.def("_icrs_exposure", &icrs_exposurev, py::arg("ra_deg"), py::arg("dec_deg"),
        py::arg("zenith_max_deg"), py::arg("first_epoch"), py::arg("last_epoch"),
        py::arg("latitude_deg"), py::arg("threads") = py::none(),
        "icrs2exposure of C++ over 1-D arrays, for exposure_map (not public).");
  m.def("exposure", &exposurev, py::arg("dec_deg"), py::arg("zenith_max_deg"),
        py::arg("latitude_deg") = kQZCExposure::SiteLatitudeDeg,
        R"(exposure(dec_deg, zenith_max_deg, latitude_deg=-35.25) -> omega

Relative exposure in declination of uptime uniform in sidereal time (Sommers, Astropart. Phys.
14 (2001) 271), for an array that takes every shower up to the zenith cut with an acceptance
proportional to cos(theta).

Parameters
----------
dec_deg : array_like
    Declinations, degrees, [-90, 90].
zenith_max_deg : array_like
    Zenith cut, degrees, [0, 90].
latitude_deg : array_like, optional
    Geodetic latitude of the array, degrees (default the site's, -35.25).

Returns
-------
omega : ndarray or numpy.float64
    The broadcast shape of the arguments. Normalisation: Sommers' expression divided by pi,
    i.e. the mean over a sidereal day of cos(theta) while the declination is within the cut:
    0 where never seen, at most 1. Its integral over the sky is pi sin^2(zenith_max) sr, so
    omega / (pi sin^2(zenith_max)) is the density per steradian of an isotropic flux's arrival
    directions. NaN for NaN or out-of-range input. Element by element dec2exposure of C++.

Examples
--------
>>> qz.exposure([-90.0, -35.25, 0.0, 30.0], 60.0)
array([0.577145, 0.345254, 0.205527, 0.      ])
)");

  m.def(
      "exposure_at", &exposure_atv, py::arg("ra_deg"), py::arg("dec_deg"),
      py::arg("zenith_max_deg"), py::arg("uptime"), py::kw_only(), py::arg("frame") = "icrs",
      py::arg("efficiency") = py::none(), py::arg("area_km2") = py::none(),
      py::arg("latitude_deg") = py::none(), py::arg("longitude_deg") = py::none(),
      py::arg("lst_bins") = kQZCExposure::DefaultLSTBins, py::arg("epoch_days") = 365.25,
      py::arg("threads") = py::none(),
      R"(exposure_at(ra_deg, dec_deg, zenith_max_deg, uptime, *, frame="icrs", efficiency=None, area_km2=None, latitude_deg=None, longitude_deg=None, lst_bins=86400, epoch_days=365.25, threads=None) -> exposure

Directional exposure of real uptime at given directions (C++ TExposure): the integral over the
uptime of efficiency * cos(theta(t)) while theta(t) <= zenith_max_deg.

Parameters
----------
ra_deg, dec_deg : array_like
    Directions in DEGREES (right ascension too; any finite value, taken modulo 360), of the
    frame `frame`; broadcast together.
zenith_max_deg : float
    Zenith cut, degrees, [0, 90] (else NaN out).
uptime : array_like, shape (n, 2)
    Rows [start_gps, end_gps) of GPS seconds, 0 <= start <= end <= 2^32; overlapping rows add.
frame : {"icrs", "of-date"}
    "icrs": ICRS right ascension and declination (ERFA's IAU 2006/2000A precession-nutation
    per epoch bin); "of-date": the mean equator and equinox of the date, where quarn2radec and
    showers() put the showers.
efficiency : array_like, shape (n,), optional
    Efficiency >= 0 of each uptime row (default 1). A time-dependent efficiency is a piecewise
    constant one: split the rows where it changes.
area_km2 : float, optional
    None or 0: relative exposure, the mean of efficiency * cos(theta) over the uptime (for
    uniform sidereal coverage and efficiency 1 it is exposure()'s omega). > 0: absolute, in
    km^2 yr per steradian (Julian years).
latitude_deg, longitude_deg : float, optional
    The observer, degrees; default the site plane's origin as quarn2radec takes it
    (-35.2500060828694, -69.25000732259448).
lst_bins : int
    Bins of the coverage in sidereal time (16 to 2^24); the binning error is at most
    2 * 86164.09 s / lst_bins per interval (1 s by default), see QZCExposure.h.
epoch_days : float
    ICRS only: length of the epoch bins, days (1 to 36525).
threads : int, optional
    Threads of the evaluation; None or 0: QZC_NUM_THREADS, else all cores. The result does
    not depend on it.

Returns
-------
exposure : ndarray or numpy.float64
    The broadcast shape of ra_deg and dec_deg. NaN where a direction is NaN, infinite or its
    declination out of range; relative with no uptime: NaN. Bad uptime, efficiency or options
    raise ValueError naming the value. The GIL is released while it runs.

Raises
------
ValueError
    Bad uptime, efficiency or options, naming the value.

Examples
--------
One day of uptime, relative exposure at two right ascensions of one declination:

>>> qz.exposure_at([0.0, 90.0], -35.0, 60.0, [[1000000000, 1000086400]])
array([0.345624, 0.343703])

A year of a 3000 km^2 array, km^2 yr per steradian:

>>> year = [[1000000000, 1000000000 + 31557600]]
>>> e = qz.exposure_at(0.0, -35.0, 60.0, year, area_km2=3000.0, frame="of-date")
>>> print(f"{e:.1f}")
1035.1
)");

  m.def(
      "scramble", &scramblev, py::arg("gps"), py::arg("u"), py::arg("v"), py::arg("n"),
      py::arg("seed"), py::arg("frame") = "icrs", py::arg("x") = 0.0, py::arg("y") = 0.0,
      py::arg("threads") = py::none(), py::arg("first_set") = 0,
      R"(scramble(gps, u, v, n, seed, frame="icrs", x=0, y=0, threads=None, first_set=0) -> dict of arrays

Isotropic reference sets by time scrambling (C++ scramble): in each of the n sets, event i keeps
its direction (u_i, v_i) and core (x_i, y_i) and takes the GPS second of an event drawn
uniformly, with replacement (scrambleindex(seed, set, i, count)).

Parameters
----------
gps : array_like
    GPS seconds of the events (float64; the of-date road truncates them to whole seconds,
    the ICRS road keeps the fraction).
u, v : array_like
    Direction cosines of the events along the site plane's x and y (TShowerParams' fU, fV).
n : int
    Number of scrambled sets.
seed : int
    Seed of the draws, 0 to 2^64 - 1.
frame : {"icrs", "of-date"}
    "icrs": quarn2icrs of C++ (the exact site-plane frame at the core, the full IAU
    2006/2000A chain, no Earth orientation given) and icrs2gal, l in [0, 360); "of-date": what
    showers() gives, ra and dec of the date and l in [-180, 180].
x, y : array_like
    Cores in the site plane, metres (the ICRS road uses them; the of-date road takes the
    plane's origin). gps, u, v, x and y broadcast together: their shape is the events'.
threads : int, optional
    None or 0: set_num_threads' count, else QZC_NUM_THREADS, else all cores. The sets are the
    same bit for bit whatever it is.
first_set : int
    The number of the first set computed (C++ scramblesets): scramble(..., n, seed,
    first_set=k) is rows k to k + n - 1 of scramble(..., k + n, seed), bit for bit, so that the
    sets of one job may be computed in pieces (qzcoordinates.dask.scramble).

Returns
-------
dict
    "ra", "dec", "l", "b": arrays of shape (n,) + the events' shape, in DEGREES; row s is set
    first_set + s. NaN where the road gives NaN (NaN input, u^2 + v^2 > 1, a GPS second
    outside the road's range). The GIL is released while it runs.

Raises
------
ValueError
    Arguments whose shapes do not broadcast, or an unknown frame.

Examples
--------
>>> gps = [1000000000.0, 1000003600.0, 1000007200.0]
>>> sets = qz.scramble(gps, [0.1, 0.2, 0.3], [0.0, 0.1, -0.1], n=2, seed=42)
>>> sorted(sets), sets["ra"].shape
(['b', 'dec', 'l', 'ra'], (2, 3))
>>> sets["ra"]
array([[331.929622, 353.157871,   2.683149],
       [331.929622, 338.107597,   2.683149]])
)");

  py::class_<TRayleigh>(m, "Rayleigh",
                        R"(Result of rayleigh(): the first harmonic in right ascension (read-only).

Attributes
----------
amplitude : float
    r = sqrt(a^2 + b^2).
phase_deg : float
    Right ascension of the maximum, degrees, [0, 360).
probability : float
    P(>= r) = exp(-k0) under isotropy.
k0 : float
    N_eff r^2 / 4.
sigma : float
    sqrt(2 / N_eff), the expected error of a, b and r.
a : float
    Fourier coefficient (2/W) sum w cos(alpha).
b : float
    Fourier coefficient (2/W) sum w sin(alpha).
count : float
    N, the events.
effective_count : float
    N_eff = W^2 / sum w^2.

Examples
--------
>>> r = qz.rayleigh([10.0, 20.0, 30.0, 200.0])
>>> print(f"{r.amplitude:.4f} {r.phase_deg:.4f} {r.probability:.4f}")
0.9848 20.0000 0.3791
)")
      .def_readonly("amplitude", &TRayleigh::amplitude)
      .def_readonly("phase_deg", &TRayleigh::phaseDeg)
      .def_readonly("probability", &TRayleigh::probability)
      .def_readonly("k0", &TRayleigh::k0)
      .def_readonly("sigma", &TRayleigh::sigma)
      .def_readonly("a", &TRayleigh::a)
      .def_readonly("b", &TRayleigh::b)
      .def_readonly("count", &TRayleigh::count)
      .def_readonly("effective_count", &TRayleigh::effectiveCount)
      .def("__repr__", &RayleighRepr);

  m.def("rayleigh", &rayleighv, py::arg("ra_deg"), py::arg("weights") = py::none(),
        R"(rayleigh(ra_deg, weights=None) -> Rayleigh

First-harmonic (Rayleigh) analysis of right ascensions (Linsley, Phys. Rev. Lett. 34 (1975)
1530), plain or weighted (C++ rayleigh).

Parameters
----------
ra_deg : array_like
    Right ascensions, DEGREES (any shape; all elements are used).
weights : array_like, optional
    Weights >= 0, broadcast against ra_deg; typically 1 / the relative exposure at each event,
    which takes the exposure's own modulation out (Mollerach and Roulet 2005). The chance
    probability and sigma then use the effective count W^2 / sum w^2.

Returns
-------
Rayleigh
    amplitude, phase_deg, probability, k0, sigma, a, b, count, effective_count. Every field
    but count is NaN when a right ascension or weight is NaN or infinite, a weight is
    negative or the weights add up to 0 (no events included).

Raises
------
ValueError
    Arguments whose shapes do not broadcast.

Examples
--------
>>> r = qz.rayleigh([10.0, 20.0, 30.0, 200.0])
>>> print(f"{r.amplitude:.4f} {r.phase_deg:.4f} {r.count:.0f}")
0.9848 20.0000 4
)");
}

}  // namespace qzpy
