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
#include "arguments.h"
#include "bindings.h"
#include "broadcast.h"
#include "earth_orientation.h"
#include "elementwise.h"
#include "leap_expiry.h"
#include "outputs.h"

namespace qzpy {
namespace {

// --- Arguments ---------------------------------------------------------------------------------

// "icrs" or "of-date".
bool IsIcrs(const char* function, const std::string& frame) {
  // The comparison is exact, so "ICRS" in capitals is refused like any other word. The function
  // name is passed in to let the message name the Python call.
  if (frame == "icrs") return true;
  if (frame == "of-date") return false;
  throw py::value_error(std::string(function) + ": frame must be \"icrs\" or \"of-date\", not \"" +
                        frame + "\"");
}

// A column as count contiguous doubles: its own memory when it holds one value per element,
// else `keep` filled with its one value.
const double* Contiguous(const Column<double>& c, ssize_t count, std::vector<double>* keep) {
  // The returned pointer borrows either the column's memory or that of keep, so both must outlive
  // its use, and each column needs a vector of its own. A single value 10 for 3 elements gives
  // {10, 10, 10}; with a count of 0 the column's data is not read at all.
  if (c.step == 1) return c.data;
  keep->assign(static_cast<std::size_t>(count), count > 0 ? c.data[0] : 0.0);
  return keep->data();
}

// The values as a C-ordered float64 array, after the module's type rules for real arguments.
py::array_t<double> Doubles(py::handle value, const char* function, const char* name) {
  // A throwaway Broadcast runs the argument checks and its slot is dropped. This must come before
  // the conversion below, because forcecast would also convert types that the module's rules
  // refuse.
  Broadcast(function).Real(value, name);
  return py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
}

// --- Sommers ----------------------------------------------------------------------------------

py::object exposurev(py::handle dec, py::handle zenithMax, py::handle latitude) {
  Broadcast bc("exposure");
  // Each call to Real registers one argument and returns its slot. The common shape exists after
  // Finish, so the Get calls with these slots have to follow it.
  const auto kd = bc.Real(dec, "dec_deg", kDegrees),
             kz = bc.Real(zenithMax, "zenith_max_deg", kDegrees),
             kl = bc.Real(latitude, "latitude_deg", kDegrees);
  bc.Finish();
  // Zenith cut and latitude may differ from element to element, so the array function is called on
  // arrays of length 1. It takes the output pointer before the latitude. At declination -90 seen
  // from -35.25 the zenith angle stays at 54.75 degrees, within a cut of 60, and omega is
  // sin(35.25 deg) = 0.577145.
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
  // The library receives one count for both arrays, so a shorter dec_deg would be read past its
  // end without this test.
  if (ra.ndim() != 1 || dec.ndim() != 1 || ra.size() != dec.size())
    throw py::value_error("_icrs_exposure: ra_deg and dec_deg must be 1-D of one length");
  // Everything that needs Python is done before the GIL is released: the thread count is read from
  // its object, the output array is made and the raw pointers are taken. The released block then
  // works on plain doubles.
  const int threadCount = ThreadsArgument(threads, "exposure_map");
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

// A column of n doubles from an argument ("what" names it in messages).
std::vector<double> Values(py::handle value, const char* name, std::size_t n) {
  const py::array_t<double> a = Doubles(value, "exposure_at", name);
  // The total size is compared, not the shape, so a column of shape (n, 1) passes as well. The
  // values are read in C order.
  if (static_cast<std::size_t>(a.size()) != n)
    throw py::value_error(std::string("exposure_at: ") + name + " holds " +
                          std::to_string(a.size()) + " values for " + std::to_string(n));
  // Copied because the converted array goes away on return, while the caller hands a pointer to
  // these values to the library.
  std::vector<double> v(n);
  const double* data = a.data();
  for (std::size_t i = 0; i < n; ++i) v[i] = data[i];
  return v;
}

// The stations of a footprint: an array of shape (n, 3), rows x_m, y_m, area_km2.
struct Stations {
  // Three parallel columns: index i is the same station in each, and ReadStations grows them
  // together so that their lengths stay equal. TArrayPeriod points into them.
  std::vector<double> x, y, area;
};
Stations ReadStations(py::handle value) {
  const py::array_t<double> rows = Doubles(value, "exposure_at", "footprint");
  // Both conditions are needed before the reader below, whose indexing has no bounds checks. An
  // array of shape (0, 3) passes and gives empty columns.
  if (rows.ndim() != 2 || rows.shape(1) != 3)
    throw py::value_error(
        "exposure_at: a footprint's stations must be an array of shape (n, 3), rows x_m, y_m, "
        "area_km2");
  const auto r = rows.unchecked<2>();
  Stations s;
  for (ssize_t i = 0; i < rows.shape(0); ++i) {
    s.x.push_back(r(i, 0));
    s.y.push_back(r(i, 1));
    s.area.push_back(r(i, 2));
  }
  return s;
}

// Works in three stages: the Python arguments are turned into local vectors, the options and
// uptime structures are given bare pointers into those vectors, and the exposure is built and
// evaluated with the GIL released. The vectors are declared at function level because they must
// outlive the TExposure, and none of them may grow once its pointer has been taken.
py::object exposure_atv(py::handle ra, py::handle dec, double zenithMax, py::handle uptime,
                        const std::string& frame, py::handle efficiency, py::handle areaKm2,
                        py::handle latitude, py::handle longitude, std::size_t lstBins,
                        double epochDays, py::handle threads, py::handle x, py::handle y,
                        py::handle acceptance, py::handle footprint, bool mergeOverlaps,
                        bool relative) {
  TExposureOptions options;
  options.frame = IsIcrs("exposure_at", frame) ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
  // None leaves the value that TExposureOptions starts with, so the default observer is defined in
  // the library and not repeated here.
  if (!latitude.is_none()) options.latitudeDeg = latitude.cast<double>();
  if (!longitude.is_none()) options.longitudeDeg = longitude.cast<double>();
  options.lstBins = lstBins;
  options.epochDays = epochDays;
  options.threads = ThreadsArgument(threads, "exposure_at");
  options.mergeOverlaps = mergeOverlaps;
  options.relative = relative;

  // The uptime: rows [start, end) of GPS seconds.
  const py::array_t<double> rows = Doubles(uptime, "exposure_at", "uptime");
  // A single interval still needs its outer brackets: [[1000000000, 1000086400]] is one row, while
  // the flat pair has one dimension and is refused.
  if (rows.ndim() != 2 || rows.shape(1) != 2)
    throw py::value_error(
        "exposure_at: uptime must be an array of shape (n, 2), rows [start_gps, end_gps), not "
        "of shape " +
        py::repr(rows.attr("shape")).cast<std::string>());
  // The number of uptime rows, which also fixes the length that efficiency and a per-row area_km2
  // must have.
  const auto n = static_cast<std::size_t>(rows.shape(0));
  std::vector<double> start(n), end(n);
  const auto r = rows.unchecked<2>();
  for (std::size_t i = 0; i < n; ++i) {
    start[i] = r(static_cast<ssize_t>(i), 0);
    end[i] = r(static_cast<ssize_t>(i), 1);
  }
  std::vector<double> eta, areas;
  TUptime up;
  up.startGps = start.data();
  up.endGps = end.data();
  up.count = n;
  // With None the pointer in up keeps its initial value, and the vector stays empty.
  if (!efficiency.is_none()) {
    eta = Values(efficiency, "efficiency", n);
    up.efficiency = eta.data();
  }
  // area_km2: one value (the array's area) or one per uptime row (a growing array).
  if (!areaKm2.is_none()) {
    const py::array_t<double> a = Doubles(areaKm2, "exposure_at", "area_km2");
    // The number of dimensions decides, not the number of values. The plain number 3000.0 is the
    // area of the whole array and goes into the options, whereas [3000.0] is a per-row column and
    // is accepted for exactly one uptime row. One of the two places is filled, not both.
    if (a.ndim() == 0) {
      options.areaKm2 = a.data()[0];
    } else {
      areas = Values(areaKm2, "area_km2", n);
      up.areaKm2 = areas.data();
    }
  }
  // The acceptance: rows (zenith_deg, efficiency).
  std::vector<double> accZenith, accEff;
  if (!acceptance.is_none()) {
    const py::array_t<double> t = Doubles(acceptance, "exposure_at", "acceptance");
    if (t.ndim() != 2 || t.shape(1) != 2)
      throw py::value_error(
          "exposure_at: acceptance must be an array of shape (n, 2), rows (zenith_deg, "
          "efficiency)");
    const auto a = t.unchecked<2>();
    for (ssize_t i = 0; i < t.shape(0); ++i) {
      accZenith.push_back(a(i, 0));
      accEff.push_back(a(i, 1));
    }
    // Pointers are taken after the loop, since push_back may move the vector's memory while it
    // grows.
    options.acceptanceZenithDeg = accZenith.data();
    options.acceptanceEfficiency = accEff.data();
    options.acceptanceCount = accZenith.size();
  }
  // The footprint: stations (n, 3), or a list of periods (start_gps, end_gps, stations).
  std::vector<Stations> stations;
  std::vector<TArrayPeriod> periods;
  if (!footprint.is_none()) {
    // A list of periods: its first item a triple whose stations are not a number.
    bool listOfPeriods = false;
    // Both accepted forms may start with an item of length 3, so the third entry of that item
    // decides. In [[0, 0, 1.5], [1500, 0, 1.5]] it is the number 1.5, which has no length: these
    // are stations. In [(start, end, [[0, 0, 1.5]])] it is itself a list: these are periods. A
    // numpy array is neither list nor tuple and is read as stations.
    if ((py::isinstance<py::list>(footprint) || py::isinstance<py::tuple>(footprint)) &&
        py::len(footprint) > 0) {
      const py::object first = footprint[py::int_(0)];
      listOfPeriods = py::hasattr(first, "__len__") && py::len(first) == 3 &&
                      py::hasattr(first[py::int_(2)], "__len__");
    }
    if (listOfPeriods) {
      for (const py::handle period : footprint) {
        const py::tuple t = py::reinterpret_borrow<py::object>(period).cast<py::tuple>();
        // The form was judged from the first item alone, so each period's length is checked again
        // before its entries are used.
        if (t.size() != 3)
          throw py::value_error(
              "exposure_at: a footprint period is (start_gps, end_gps, stations)");
        stations.push_back(ReadStations(t[2]));
        TArrayPeriod p;
        p.startGps = t[0].cast<double>();
        p.endGps = t[1].cast<double>();
        periods.push_back(p);
      }
    } else {
      stations.push_back(ReadStations(footprint));
      // A fixed array is treated as one period whose time bounds keep the defaults of
      // TArrayPeriod, so that the code below handles both forms alike.
      periods.emplace_back();
    }
    // A second pass, made once both lists are complete: stations[p] belongs to periods[p], as the
    // two were filled in step. The address of the periods is taken last for the same reason,
    // because a later push_back could move them.
    for (std::size_t p = 0; p < periods.size(); ++p) {
      periods[p].x = stations[p].x.data();
      periods[p].y = stations[p].y.data();
      periods[p].areaKm2 = stations[p].area.data();
      periods[p].count = stations[p].x.size();
    }
    up.periods = periods.data();
    up.periodCount = periods.size();
  }
  // Giving one coordinate is enough to switch to per-event cores; the other then reads 0 below.
  // With x=500 and y=None the cores lie at (500, 0).
  const bool cores = !x.is_none() || !y.is_none();
  if (cores && !footprint.is_none())
    throw py::value_error("exposure_at: x, y (the events' cores) and footprint exclude each other");

  Broadcast bc("exposure_at");
  const auto kr = bc.Real(ra, "ra_deg", kDegrees), kd = bc.Real(dec, "dec_deg", kDegrees);
  std::size_t kx = 0, ky = 0;
  // Declared outside the if because a py::handle owns nothing: the float has to stay alive for as
  // long as the Broadcast may refer to it.
  const py::float_ zero(0.0);
  if (cores) {
    kx = bc.Real(x.is_none() ? py::handle(zero) : x, "x", kMetres);
    ky = bc.Real(y.is_none() ? py::handle(zero) : y, "y", kMetres);
  }
  bc.Finish();
  // One vector per column, empty unless that argument was a single value to be spread over all the
  // directions.
  std::vector<double> keepRa, keepDec, keepX, keepY;
  const double* raData = Contiguous(bc.Get<double>(kr), bc.size(), &keepRa);
  const double* decData = Contiguous(bc.Get<double>(kd), bc.size(), &keepDec);
  // The warnings of every road of instants: past the leap-second table's expiry, and on the
  // ICRS outside the IERS table whose UT1 the coverage takes.
  if (n > 0) {
    // The minimum and maximum are searched because rows need not come in time order. The test on n
    // matters: on an empty vector both searches return the end iterator, which must not be
    // dereferenced.
    const double first = *std::min_element(start.begin(), start.end());
    const double last = *std::max_element(end.begin(), end.end());
    // The uptime has not yet been handed to TExposure at this point, so raw values are guarded
    // here. Converting a NaN or a huge double to an integer is undefined; NaN fails both
    // comparisons and is skipped.
    if (last >= 0 && last <= 4294967296.0) NoteLatestInstant(static_cast<std::int64_t>(last));
    if (options.frame == TSkyFrame::kICRS && first <= last) NoteEarthOrientation(first, last);
  }
  const double* xData = cores ? Contiguous(bc.Get<double>(kx), bc.size(), &keepX) : nullptr;
  const double* yData = cores ? Contiguous(bc.Get<double>(ky), bc.size(), &keepY) : nullptr;
  py::array_t<double> out = bc.New<double>();
  double* outData = out.mutable_data();
  {
    // Both the constructor and the evaluation run without the GIL, on C++ memory alone. If either
    // throws, the stack unwinds through the release object, which takes the GIL back before
    // pybind11 turns the exception into a Python one.
    py::gil_scoped_release release;
    const TExposure exposure(up, options);
    const auto count = static_cast<std::size_t>(bc.size());
    // With cores the library also gets one position per direction; the two extra columns have been
    // stretched to the same count as the directions.
    if (cores)
      exposure.EvaluateAt(raData, decData, xData, yData, count, zenithMax, outData);
    else
      exposure.Evaluate(raData, decData, count, zenithMax, outData);
  }
  return bc.Result(out);
}

// The cells of a polygon's interior, an array (n, 3) of x_m, y_m, area_km2.
py::array_t<double> polygon_cellsv(py::handle vertices, double cellM) {
  const py::array_t<double> v = Doubles(vertices, "polygon_cells", "vertices");
  if (v.ndim() != 2 || v.shape(1) != 2)
    throw py::value_error("polygon_cells: vertices must be an array of shape (n, 2), rows x, y");
  const auto a = v.unchecked<2>();
  std::vector<double> vx, vy;
  for (ssize_t i = 0; i < v.shape(0); ++i) {
    vx.push_back(a(i, 0));
    vy.push_back(a(i, 1));
  }
  // Called twice with the same polygon: first without output arrays to learn the number of cells,
  // then with arrays of that size. Vertices and cell size must be identical in both calls for the
  // count to fit. A rectangle of 3000 by 2000 m with cells of 1000 m gives 3 * 2 = 6 cells, hence
  // a result of shape (6, 3).
  const std::size_t n =
      polygoncells(vx.data(), vy.data(), vx.size(), cellM, nullptr, nullptr, nullptr, 0);
  std::vector<double> x(n), y(n), area(n);
  polygoncells(vx.data(), vy.data(), vx.size(), cellM, x.data(), y.data(), area.data(), n);
  py::array_t<double> out({static_cast<ssize_t>(n), ssize_t{3}});
  auto o = out.mutable_unchecked<2>();
  // The library fills three separate columns, and they are interleaved here into the row layout
  // that ReadStations expects, so the result can be passed on as a footprint.
  for (std::size_t i = 0; i < n; ++i) {
    o(static_cast<ssize_t>(i), 0) = x[i];
    o(static_cast<ssize_t>(i), 1) = y[i];
    o(static_cast<ssize_t>(i), 2) = area[i];
  }
  return out;
}

// --- Scrambling -------------------------------------------------------------------------------

py::dict scramblev(py::handle gps, py::handle u, py::handle v, py::handle n, py::handle seedArg,
                   const std::string& frame, py::handle x, py::handle y, py::handle threads,
                   py::handle first, py::handle outArg) {
  // The number of sets becomes a numpy dimension, which is a signed size, hence this upper limit.
  // The seed is not a size and may use all 64 bits.
  constexpr std::uint64_t kMost = PY_SSIZE_T_MAX;
  const std::size_t sets = WholeArgument(n, "scramble", "n", 0, kMost);
  const std::uint64_t seed = WholeArgument(seedArg, "scramble", "seed", 0, UINT64_MAX);
  const std::size_t firstSet = WholeArgument(first, "scramble", "first_set", 0, kMost);
  const bool icrs = IsIcrs("scramble", frame);
  const int threadCount = ThreadsArgument(threads, "scramble");
  Broadcast bc("scramble");
  const auto kg = bc.Real(gps, "gps", kSeconds), ku = bc.Real(u, "u", kDimensionless),
             kv = bc.Real(v, "v", kDimensionless), kx = bc.Real(x, "x", kMetres),
             ky = bc.Real(y, "y", kMetres);
  bc.Finish();
  const ssize_t count = bc.size();
  // One buffer for each of the five columns. The pointers in events may refer to them, so they
  // live until scramblesets has returned. The default cores x = 0 and y = 0 are single values and
  // are spread over all the events here.
  std::vector<double> keep[5];
  TScrambleEvents events;
  events.count = static_cast<std::size_t>(count);
  events.gps = Contiguous(bc.Get<double>(kg), count, &keep[0]);
  events.u = Contiguous(bc.Get<double>(ku), count, &keep[1]);
  events.v = Contiguous(bc.Get<double>(kv), count, &keep[2]);
  events.x = Contiguous(bc.Get<double>(kx), count, &keep[3]);
  events.y = Contiguous(bc.Get<double>(ky), count, &keep[4]);
  // Each output holds sets * count doubles of 8 bytes, and that product must fit a signed size.
  // Dividing the limit avoids the overflow that multiplying could cause, and count > 0 guards the
  // division. For 3 events on a 64-bit platform the limit is 384307168202282325 sets.
  if (count > 0 && sets > static_cast<std::size_t>(PY_SSIZE_T_MAX / 8 / count))
    throw py::value_error("scramble: n * the number of events is too large");
  // The scrambled instants are the events' own: the warnings of the events' span.
  NoteInstants(bc, bc.Get<double>(kg));
  // Polar motion and UT1 enter on the ICRS road, so the table's range is checked for that frame
  // alone.
  if (icrs) {
    double first = INFINITY, last = -INFINITY;
    for (ssize_t i = 0; i < count; ++i) {
      // The order of the arguments matters: with the running value first, a comparison with NaN is
      // false and the running value is kept. With no events, or nothing but NaN, first stays at
      // +infinity and last at -infinity, and the test below skips the warning.
      first = std::min(first, events.gps[i]);  // NaN passed over
      last = std::max(last, events.gps[i]);
    }
    if (first <= last) NoteEarthOrientation(first, last);
  }
  std::vector<ssize_t> shape{static_cast<ssize_t>(sets)};
  // The sets form the leading axis: 2 sets of 3 events give (2, 3), and a single event given as
  // plain numbers gives (2,).
  shape.insert(shape.end(), bc.shape().begin(), bc.shape().end());
  // The order is significant: the index in this list selects the array, and the structure below
  // takes arrays 0 to 3 as right ascension, declination, l and b. Reordering the keys alone would
  // put values under the wrong names.
  const std::vector<std::string> keys{"ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg"};
  OutArrays given(bc, "scramble", outArg, keys, shape, "(n,) + the events' broadcast shape");
  // Holds a reference to each array, whether the caller's or a new one, so the raw pointers stay
  // valid while the GIL is released. The same objects then go into the dict.
  std::vector<py::array_t<double>> arrays;
  for (std::size_t k = 0; k < keys.size(); ++k) arrays.push_back(given.Array(k));
  const TScrambleSky out{arrays[0].mutable_data(), arrays[1].mutable_data(),
                         arrays[2].mutable_data(), arrays[3].mutable_data()};
  const TSkyRoad road = icrs ? kQZCExposure::IcrsRoad() : kQZCExposure::OfDateRoad();
  {
    py::gil_scoped_release release;
    // Row s of the outputs is set firstSet + s: with first_set=5 and n=2 the rows are sets 5 and
    // 6, the same as in a longer run that starts from 0.
    scramblesets(events, firstSet, sets, seed, out, road, threadCount);
  }
  py::dict result;
  for (std::size_t k = 0; k < keys.size(); ++k) result[keys[k].c_str()] = arrays[k];
  return result;
}

// --- First harmonic ---------------------------------------------------------------------------

TRayleigh rayleighv(py::handle ra, py::handle weights, const std::string& nonfinite) {
  // Checked first, so that a misspelt option is reported before any data is read, and the
  // comparison further down can treat everything but "omit" as "raise".
  if (nonfinite != "raise" && nonfinite != "omit")
    throw py::value_error("rayleigh: nonfinite must be \"raise\" or \"omit\", not \"" + nonfinite +
                          "\"");
  Broadcast bc("rayleigh");
  const auto kr = bc.Real(ra, "ra_deg", kDegrees);
  // The slot has a meaning just when weights are given; without them it stays 0, which is the slot
  // number's placeholder and must not be used for a Get. The null pointer below tells the library
  // to run the plain analysis.
  std::size_t kw = 0;
  if (!weights.is_none()) kw = bc.Real(weights, "weights", kDimensionless);
  bc.Finish();
  std::vector<double> keepRa, keepW;
  const double* raData = Contiguous(bc.Get<double>(kr), bc.size(), &keepRa);
  const double* wData =
      weights.is_none() ? nullptr : Contiguous(bc.Get<double>(kw), bc.size(), &keepW);
  // Declared outside the block so that it survives the release; the warning below needs the GIL
  // back.
  TRayleigh result;
  {
    py::gil_scoped_release release;
    result = rayleigh(raData, static_cast<std::size_t>(bc.size()), wData,
                      nonfinite == "omit" ? TBadEvents::kLeaveOut : TBadEvents::kRefuse);
  }
  if (result.leftOut > 0) {
    std::string first;
    // Negative entries are skipped as holding no index: the entries 4, 9, -1 give the text "4, 9".
    // The list names the first few events, while leftOut is the full number.
    for (const std::int64_t i : result.firstLeftOut)
      if (i >= 0) first += (first.empty() ? "" : ", ") + std::to_string(i);
    // leftOut is converted to an integer first to print it without decimals.
    const std::string message =
        "rayleigh: left out " + std::to_string(static_cast<long long>(result.leftOut)) +
        " events with a NaN or infinite right ascension or weight (first indices " + first + ")";
    // A nonzero return means a filter made the warning an error; the exception is then raised and
    // the result is not returned.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) throw py::error_already_set();
  }
  return result;
}

std::string RayleighRepr(const TRayleigh& r) {
  // Python's own repr gives the shortest text that reads back as the same double, where
  // std::to_string would cut to six decimals and show a small probability as 0.000000. A count of
  // 4 therefore appears as 4.0. It makes Python objects, so the GIL is needed.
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
  // The default is taken from the library's constant when the module is set up, but the signature
  // in the docstring spells out -35.25 by hand: a change of the constant has to be made there too.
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

  // pybind11 pairs the names with the parameters of exposure_atv by position, so this list and
  // that signature must keep the same order. Everything after uptime is accepted by keyword only,
  // which keeps the many optional arguments from being mixed up in a call.
  m.def(
      "exposure_at", &exposure_atv, py::arg("ra_deg"), py::arg("dec_deg"),
      py::arg("zenith_max_deg"), py::arg("uptime"), py::kw_only(), py::arg("frame") = "icrs",
      py::arg("efficiency") = py::none(), py::arg("area_km2") = py::none(),
      py::arg("latitude_deg") = py::none(), py::arg("longitude_deg") = py::none(),
      py::arg("lst_bins") = kQZCExposure::DefaultLSTBins, py::arg("epoch_days") = 365.25,
      py::arg("threads") = py::none(), py::arg("x") = py::none(), py::arg("y") = py::none(),
      py::arg("acceptance") = py::none(), py::arg("footprint") = py::none(),
      py::arg("merge_overlaps") = false, py::arg("relative") = false,
      R"(exposure_at(ra_deg, dec_deg, zenith_max_deg, uptime, *, frame="icrs", efficiency=None, area_km2=None, latitude_deg=None, longitude_deg=None, lst_bins=86400, epoch_days=365.25, threads=None, x=None, y=None, acceptance=None, footprint=None, merge_overlaps=False, relative=False) -> exposure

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
    Rows [start_gps, end_gps) of GPS seconds, 0 <= start < end <= 2^32, at least one. Empty,
    reversed and overlapping rows raise ValueError naming them (see merge_overlaps).
frame : {"icrs", "of-date"}
    "icrs": ICRS right ascension and declination (ERFA's IAU 2006/2000A precession-nutation
    per epoch bin); "of-date": the mean equator and equinox of the date, where quarn2radec and
    showers() put the showers.
efficiency : array_like, shape (n,), optional
    Efficiency >= 0 of each uptime row (default 1). A time-dependent efficiency is a piecewise
    constant one: split the rows where it changes.
area_km2 : float or array_like, shape (n,), optional
    None or 0: relative exposure, the mean of efficiency * cos(theta) over the uptime (for
    uniform sidereal coverage and efficiency 1 it is exposure()'s omega). > 0: absolute, in
    km^2 yr per steradian (Julian years). One value per uptime row: a growing array, the sum
    over rows of area * efficiency * the exposure per unit area (absolute unless relative).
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
x, y : array_like, optional
    The events' cores in the site plane, metres, broadcast with ra_deg and dec_deg: each
    direction seen from its own core (C++ TExposure::EvaluateAt), so that an event near the
    edge of the field of view has the exposure of where it fell. NaN beyond 100 km.
acceptance : array_like, shape (m, 2), optional
    Rows (zenith_deg, efficiency): a zenith efficiency linear in zenith between rows (zeniths
    not decreasing, two equal ones a step; the end values beyond them), applied with
    cos(theta) within the cut. Time-scrambled sets need no acceptance: their events keep
    their own local directions.
footprint : array_like or list, optional
    The array's stations as rows (x_m, y_m, area_km2) of their cells in the site plane
    (polygon_cells makes them from a polygon), or a growing array: a list of periods
    (start_gps, end_gps, stations). The exposure is the sum over periods and stations of the
    cell area times the exposure seen from the station, absolute (km^2 yr / sr) unless
    relative. Not with x, y or area_km2.
merge_overlaps : bool
    Count the common time of overlapping uptime rows once (with the efficiency and area of
    the first listed of them) instead of raising ValueError.
relative : bool
    With areas per row or a footprint: divide by the total area * time.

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

Near the edge of the field of view an event's own core matters (10 km north of the origin):

>>> day = [[1000000000, 1000086400]]
>>> at_origin = qz.exposure_at(0.0, 24.7, 60.0, day)
>>> at_core = qz.exposure_at(0.0, 24.7, 60.0, day, x=0.0, y=10000.0)
>>> print(f"{at_origin:.5f} {at_core:.5f}")
0.00000 0.00867

A linear acceptance, and a footprint of two stations of 1.5 km^2 each:

>>> e = qz.exposure_at(0.0, -35.0, 60.0, day, acceptance=[[0.0, 1.0], [60.0, 0.5]])
>>> two = [[0.0, 0.0, 1.5], [1500.0, 0.0, 1.5]]
>>> f = qz.exposure_at(0.0, -35.0, 60.0, day, footprint=two, relative=True)
>>> print(f"{e:.4f} {f:.4f}")
0.2668 0.3456
)");

  m.def("polygon_cells", &polygon_cellsv, py::arg("vertices"), py::arg("cell_m"),
        R"(polygon_cells(vertices, cell_m) -> stations

The cells of a polygon's interior as a footprint for exposure_at (C++ polygoncells): the
centres of a square grid of side cell_m (at (i + 1/2) cell_m) inside the polygon (even-odd
rule), each with its area.

Parameters
----------
vertices : array_like, shape (n, 2)
    The polygon's vertices (x, y) in the site plane, metres, in order, n >= 3, within 100 km.
cell_m : float
    Side of a cell, metres, at least 1.

Returns
-------
ndarray, shape (m, 3)
    Rows x_m, y_m, area_km2.

Raises
------
ValueError
    Fewer than 3 vertices, a vertex out of range, a cell below 1 m, more than 10^7 cells.

Examples
--------
>>> cells = qz.polygon_cells([[0, 0], [3000, 0], [3000, 2000], [0, 2000]], 1000.0)
>>> print(cells.shape, cells[:, 2].sum())
(6, 3) 6.0
)");

  // n, seed, first_set and threads arrive as plain Python objects, so that scramblev applies the
  // module's whole-number checks and messages instead of pybind11's own conversion. The names must
  // keep the order of scramblev's parameters.
  m.def(
      "scramble", &scramblev, py::arg("gps"), py::arg("u"), py::arg("v"), py::arg("n"),
      py::arg("seed"), py::arg("frame") = "icrs", py::arg("x") = 0.0, py::arg("y") = 0.0,
      py::arg("threads") = py::none(), py::arg("first_set") = 0, py::arg("out") = py::none(),
      R"(scramble(gps, u, v, n, seed, frame="icrs", x=0, y=0, threads=None, first_set=0, out=None) -> dict of arrays

Isotropic reference sets by time scrambling (C++ scramble): in each of the n sets, event i keeps
its direction (u_i, v_i) and core (x_i, y_i) and takes the GPS second of an event drawn
uniformly, with replacement (scrambleindex(seed, set, i, count)). The sets need no acceptance
or footprint: their local directions and cores are the data's own.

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
out : mapping of str to numpy.ndarray, optional
    Arrays the sets are written into, by key (a previous result serves): each float64 of
    shape (n,) + the events' shape, C-contiguous, writeable, sharing no memory with an
    argument or another; they come back as the same objects, the values bit for bit those of
    a call without out (a key not given gets a new array).

Returns
-------
dict
    "ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg" (as showers' keys; "ra", "dec", "l", "b"
    still read them, with a DeprecationWarning): arrays of shape (n,) + the events' shape, in
    DEGREES; row s is set
    first_set + s. NaN where the road gives NaN (NaN input, u^2 + v^2 > 1, a GPS second
    outside the road's range). The GIL is released while it runs.

Raises
------
ValueError
    Arguments whose shapes do not broadcast, an unknown frame, or an n, seed, first_set or
    threads that is not a whole number of its range (n and first_set from 0, seed from 0 to
    2^64 - 1, threads from 0 to 1024); an array of out that is not as above (named).

Examples
--------
>>> gps = [1000000000.0, 1000003600.0, 1000007200.0]
>>> sets = qz.scramble(gps, [0.1, 0.2, 0.3], [0.0, 0.1, -0.1], n=2, seed=42)
>>> list(sets), sets["ra_deg"].shape
(['ra_deg', 'dec_deg', 'gal_l_deg', 'gal_b_deg'], (2, 3))
>>> sets["ra_deg"]
array([[331.929622, 353.157871,   2.683149],
       [331.929622, 338.107597,   2.683149]])
)");

  // Registered before rayleigh so that the signature pybind11 generates for it can name this
  // class. In the example below, 20 and 200 degrees cancel, leaving 10 and 30, which add up to 2
  // cos(10 deg) = 1.9696 towards 20. Then r = 2/4 * 1.9696 = 0.9848, k0 = 4 * r^2 / 4 = 0.9698 and
  // the probability is exp(-0.9698) = 0.3791.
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
left_out : float
    Events left out for a NaN or infinite value (rayleigh(..., nonfinite="omit")).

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
      .def_readonly("left_out", &TRayleigh::leftOut)
      .def("__repr__", &RayleighRepr);

  // The weights default to None and not to 1, which lets rayleighv pass a null pointer for the
  // plain case. Because of kw_only, nonfinite cannot be given by position.
  m.def("rayleigh", &rayleighv, py::arg("ra_deg"), py::arg("weights") = py::none(), py::kw_only(),
        py::arg("nonfinite") = "raise",
        R"(rayleigh(ra_deg, weights=None, *, nonfinite="raise") -> Rayleigh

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
nonfinite : {"raise", "omit"}
    An event whose right ascension or weight is NaN or infinite: "raise" (ValueError naming
    how many and the first index), or "omit" (left out, with a RuntimeWarning naming how
    many and the first indices; left_out tells how many).

Returns
-------
Rayleigh
    amplitude, phase_deg, probability, k0, sigma, a, b, count (the events used),
    effective_count, left_out. Every field but count and left_out is NaN when the weights
    add up to 0 (no events included).

Raises
------
ValueError
    Arguments whose shapes do not broadcast, a negative weight, or a NaN or infinite value
    with nonfinite="raise".

Examples
--------
>>> r = qz.rayleigh([10.0, 20.0, 30.0, 200.0])
>>> print(f"{r.amplitude:.4f} {r.phase_deg:.4f} {r.count:.0f}")
0.9848 20.0000 4
)");
}

}  // namespace qzpy
