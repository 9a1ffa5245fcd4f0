// The library's hot paths beside the peer calls that do the same job (ERFA, GeographicLib,
// PROJ), on the same inputs, and beside a floor: the bare cost of the transcendental calls the
// path's formulas need. Names are JOB/IMPLEMENTATION, with IMPLEMENTATION "qzc" for the
// library, "floor" for the floor and the peer's name otherwise; bench/performance_report.py
// turns a run into the ratios of docs/performance.md.
#include <benchmark/benchmark.h>
#include <erfa.h>
#include <proj.h>

#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZClibrary.h"
#include "SplitMix64.h"
#include "TQZSky.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

namespace {

constexpr std::size_t kSamples = 4096;  // a power of two: the loops wrap with a mask
constexpr std::size_t kMask = kSamples - 1;
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kGPSEpochJD = 2444244.5;
constexpr int kTAIMinusGPS = 19;

// Deterministic samples (SplitMix64).
class Rng : public qzc::SplitMix64 {
 public:
  using SplitMix64::SplitMix64;
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

// --- Inputs, the same for every implementation of a job ---------------------------------------

struct GeoPoint {
  double lat, lon;  // degrees
};
struct GridPoint {
  double northing, easting;  // m, zone 19 south
};
struct SplitDate {
  double base, days;  // a split UTC Julian date, as gps2jd gives it
  double lon;         // degrees east
};
struct Horizontal {
  double lat, lon, az, el;  // degrees; az from the south towards the west
  double base, days;
};
struct Equatorial {
  double ra, dec;  // hours, degrees
};
struct CalendarDay {
  int year, month, day;
  double dayWithFraction;
};
struct LeapInput {
  int gps;
  int year, month, day;  // its UTC date, for ERFA
  double fraction;
};

// Points within about 30 km of the site, all in UTM zone 19 south (the zone PROJ is set to).
const std::vector<GeoPoint>& SitePoints() {
  static const std::vector<GeoPoint> points = [] {
    std::vector<GeoPoint> out(kSamples);
    Rng rng(11);
    for (GeoPoint& p : out) p = {rng.Uniform(-35.55, -34.95), rng.Uniform(-69.6, -68.9)};
    return out;
  }();
  return points;
}

const std::vector<GridPoint>& SiteGridPoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> out(kSamples);
    Rng rng(12);
    for (GridPoint& p : out) p = {rng.Uniform(6069203, 6129203), rng.Uniform(447256, 507256)};
    return out;
  }();
  return points;
}

// GPS seconds spread over 1980 to 2030.
std::uint32_t GPSSecond(Rng& rng) { return static_cast<std::uint32_t>(rng.Uniform(0, 1577836800)); }

const std::vector<SplitDate>& SplitDates() {
  static const std::vector<SplitDate> dates = [] {
    std::vector<SplitDate> out(kSamples);
    Rng rng(13);
    for (SplitDate& d : out) {
      gps2jd(GPSSecond(rng), &d.base, &d.days);
      d.lon = rng.Uniform(-180, 180);
    }
    return out;
  }();
  return dates;
}

const std::vector<Horizontal>& HorizontalDirections() {
  static const std::vector<Horizontal> dirs = [] {
    std::vector<Horizontal> out(kSamples);
    Rng rng(14);
    for (Horizontal& h : out) {
      h.lat = rng.Uniform(-35.3, -35.2);
      h.lon = rng.Uniform(-69.3, -69.2);
      h.az = rng.Uniform(0, 360);
      h.el = rng.Uniform(20, 90);
      gps2jd(GPSSecond(rng), &h.base, &h.days);
    }
    return out;
  }();
  return dirs;
}

const std::vector<Equatorial>& EquatorialDirections() {
  static const std::vector<Equatorial> dirs = [] {
    std::vector<Equatorial> out(kSamples);
    Rng rng(15);
    for (Equatorial& e : out) e = {rng.Uniform(0, 24), std::asin(rng.Uniform(-1, 1)) / kDeg};
    return out;
  }();
  return dirs;
}

// Julian dates 1980 to 2030.
const std::vector<double>& JulianDates() {
  static const std::vector<double> jds = [] {
    std::vector<double> out(kSamples);
    Rng rng(16);
    for (double& jd : out) jd = rng.Uniform(2444239.5, 2462502.5);
    return out;
  }();
  return jds;
}

const std::vector<CalendarDay>& CalendarDays() {
  static const std::vector<CalendarDay> days = [] {
    std::vector<CalendarDay> out(kSamples);
    Rng rng(17);
    for (CalendarDay& c : out) {
      double fd = 0;
      eraJd2cal(rng.Uniform(2444239.5, 2462502.5), 0, &c.year, &c.month, &c.day, &fd);
      c.dayWithFraction = c.day + fd;
    }
    return out;
  }();
  return days;
}

LeapInput LeapInputAt(std::uint32_t gps) {
  LeapInput in;
  in.gps = static_cast<int>(gps);
  double utc1 = 0, utc2 = 0;
  eraTaiutc(kGPSEpochJD, (gps + kTAIMinusGPS) / 86400.0, &utc1, &utc2);
  eraJd2cal(utc1, utc2, &in.year, &in.month, &in.day, &in.fraction);
  return in;
}

// GPS seconds spread over 1980 to 2030.
const std::vector<LeapInput>& LeapInputs() {
  static const std::vector<LeapInput> inputs = [] {
    std::vector<LeapInput> out(kSamples);
    Rng rng(18);
    for (LeapInput& in : out) in = LeapInputAt(GPSSecond(rng));
    return out;
  }();
  return inputs;
}

// Events as the array records them now: after the last leap second (2017 to 2030).
const std::vector<LeapInput>& RecentLeapInputs() {
  static const std::vector<LeapInput> inputs = [] {
    std::vector<LeapInput> out(kSamples);
    Rng rng(20);
    for (LeapInput& in : out) {
      in = LeapInputAt(static_cast<std::uint32_t>(rng.Uniform(1167264018, 1577836800)));
    }
    return out;
  }();
  return inputs;
}

// Shower records: zenith angles up to 60 deg, any azimuth, GPS seconds 1980 to 2030.
const std::vector<TShowerParams>& Showers() {
  static const std::vector<TShowerParams> showers = [] {
    std::vector<TShowerParams> out(kSamples);
    Rng rng(19);
    for (TShowerParams& s : out) {
      const double theta = rng.Uniform(0, 60) * kDeg, phi = rng.Uniform(-kPi, kPi);
      s.fU = std::sin(theta) * std::cos(phi);
      s.fV = std::sin(theta) * std::sin(phi);
      s.fGPSSecond = GPSSecond(rng);
    }
    return out;
  }();
  return showers;
}

// PROJ objects, made once: the transformation a user would ask for (WGS-84 geographic to UTM
// zone 19 south, EPSG:4326 to EPSG:32719, degrees in latitude-longitude order) and the bare
// projection (radians in, metres out).
struct Proj {
  PJ_CONTEXT* context = proj_context_create();
  PJ* crsToCrs = proj_create_crs_to_crs(context, "EPSG:4326", "EPSG:32719", nullptr);
  PJ* utm = proj_create(context, "+proj=utm +zone=19 +south +ellps=WGS84");
  Proj() {
    if (crsToCrs == nullptr || utm == nullptr) {
      std::fprintf(stderr, "PROJ cannot build the UTM zone 19 south transformation\n");
      std::exit(1);
    }
  }
  ~Proj() {
    proj_destroy(utm);
    proj_destroy(crsToCrs);
    proj_context_destroy(context);
  }
};
Proj& TheProj() {
  static Proj proj;
  return proj;
}

// --- UTM forward ------------------------------------------------------------------------------

void UTMForwardQZC(benchmark::State& state) {
  const auto& in = SitePoints();
  std::size_t i = 0;
  double northing = 0, easting = 0;
  std::string zone;
  for (auto _ : state) {
    const GeoPoint& p = in[i++ & kMask];
    LLtoUTM(23, p.lat, p.lon, northing, easting, zone);
    benchmark::DoNotOptimize(northing);
    benchmark::DoNotOptimize(easting);
    benchmark::DoNotOptimize(zone.data());
  }
}
BENCHMARK(UTMForwardQZC)->Name("utm_forward/qzc");

void UTMForwardUTMUPS(benchmark::State& state) {
  const auto& in = SitePoints();
  std::size_t i = 0;
  int zone = 0;
  bool north = false;
  double x = 0, y = 0;
  for (auto _ : state) {
    const GeoPoint& p = in[i++ & kMask];
    GeographicLib::UTMUPS::Forward(p.lat, p.lon, zone, north, x, y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(zone);
  }
}
BENCHMARK(UTMForwardUTMUPS)->Name("utm_forward/GeographicLib UTMUPS");

void UTMForwardTM(benchmark::State& state) {
  const auto& in = SitePoints();
  const GeographicLib::TransverseMercator& tm = GeographicLib::TransverseMercator::UTM();
  std::size_t i = 0;
  double x = 0, y = 0;
  for (auto _ : state) {
    const GeoPoint& p = in[i++ & kMask];
    tm.Forward(-69, p.lat, p.lon, x, y);  // the zone given, no false origin
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(UTMForwardTM)->Name("utm_forward/GeographicLib TransverseMercator, zone given");

void UTMForwardProj(benchmark::State& state) {
  const auto& in = SitePoints();
  PJ* pj = TheProj().crsToCrs;
  std::size_t i = 0;
  for (auto _ : state) {
    const GeoPoint& p = in[i++ & kMask];
    const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(p.lat, p.lon, 0, 0));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(UTMForwardProj)->Name("utm_forward/PROJ EPSG:4326 to EPSG:32719");

void UTMForwardProjBare(benchmark::State& state) {
  const auto& in = SitePoints();
  PJ* pj = TheProj().utm;
  std::size_t i = 0;
  for (auto _ : state) {
    const GeoPoint& p = in[i++ & kMask];
    const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(p.lon * kDeg, p.lat * kDeg, 0, 0));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(UTMForwardProjBare)->Name("utm_forward/PROJ +proj=utm, radians");

// LLtoUTM's formulas call sin and cos of the latitude, one square root, and the sines of 2, 4,
// 6 and 8 times the latitude in the meridian arc.
void UTMForwardFloor(benchmark::State& state) {
  const auto& in = SitePoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const GeoPoint& p = in[i++ & kMask];
    const double phi = p.lat * kDeg;
    benchmark::DoNotOptimize(std::sin(phi));
    benchmark::DoNotOptimize(std::cos(phi));
    benchmark::DoNotOptimize(std::sqrt(1 - 0.00669438 * phi * phi));
    benchmark::DoNotOptimize(std::sin(2 * phi));
    benchmark::DoNotOptimize(std::sin(4 * phi));
    benchmark::DoNotOptimize(std::sin(6 * phi));
    benchmark::DoNotOptimize(std::sin(8 * phi));
  }
}
BENCHMARK(UTMForwardFloor)->Name("utm_forward/floor");

// --- UTM reverse ------------------------------------------------------------------------------

void UTMReverseQZC(benchmark::State& state) {
  const auto& in = SiteGridPoints();
  const std::string zone = "19H";
  std::size_t i = 0;
  double lat = 0, lon = 0;
  for (auto _ : state) {
    const GridPoint& p = in[i++ & kMask];
    UTMtoLL(23, p.northing, p.easting, zone, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
}
BENCHMARK(UTMReverseQZC)->Name("utm_reverse/qzc");

void UTMReverseUTMUPS(benchmark::State& state) {
  const auto& in = SiteGridPoints();
  std::size_t i = 0;
  double lat = 0, lon = 0;
  for (auto _ : state) {
    const GridPoint& p = in[i++ & kMask];
    GeographicLib::UTMUPS::Reverse(19, false, p.easting, p.northing, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
}
BENCHMARK(UTMReverseUTMUPS)->Name("utm_reverse/GeographicLib UTMUPS");

void UTMReverseTM(benchmark::State& state) {
  const auto& in = SiteGridPoints();
  const GeographicLib::TransverseMercator& tm = GeographicLib::TransverseMercator::UTM();
  std::size_t i = 0;
  double lat = 0, lon = 0;
  for (auto _ : state) {
    const GridPoint& p = in[i++ & kMask];
    tm.Reverse(-69, p.easting - 500000, p.northing - 10000000, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
}
BENCHMARK(UTMReverseTM)->Name("utm_reverse/GeographicLib TransverseMercator, zone given");

void UTMReverseProj(benchmark::State& state) {
  const auto& in = SiteGridPoints();
  PJ* pj = TheProj().crsToCrs;
  std::size_t i = 0;
  for (auto _ : state) {
    const GridPoint& p = in[i++ & kMask];
    const PJ_COORD out = proj_trans(pj, PJ_INV, proj_coord(p.easting, p.northing, 0, 0));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(UTMReverseProj)->Name("utm_reverse/PROJ EPSG:4326 to EPSG:32719");

void UTMReverseProjBare(benchmark::State& state) {
  const auto& in = SiteGridPoints();
  PJ* pj = TheProj().utm;
  std::size_t i = 0;
  for (auto _ : state) {
    const GridPoint& p = in[i++ & kMask];
    const PJ_COORD out = proj_trans(pj, PJ_INV, proj_coord(p.easting, p.northing, 0, 0));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(UTMReverseProjBare)->Name("utm_reverse/PROJ +proj=utm, radians");

// UTMtoLL's formulas: sqrt(1 - e2), the sines of 2, 4, 6 and 8 times the rectifying latitude,
// sin and cos of the footpoint latitude, one square root and one power 1.5.
void UTMReverseFloor(benchmark::State& state) {
  const auto& in = SiteGridPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const GridPoint& p = in[i++ & kMask];
    const double mu = (p.northing - 10000000) * 1.5678e-7;
    const double w = 1 - 0.00669438 * mu * mu;
    benchmark::DoNotOptimize(std::sqrt(1 - 0.00669438 + mu * 1e-30));
    benchmark::DoNotOptimize(std::sin(2 * mu));
    benchmark::DoNotOptimize(std::sin(4 * mu));
    benchmark::DoNotOptimize(std::sin(6 * mu));
    benchmark::DoNotOptimize(std::sin(8 * mu));
    benchmark::DoNotOptimize(std::sin(mu));
    benchmark::DoNotOptimize(std::cos(mu));
    benchmark::DoNotOptimize(std::sqrt(w));
    benchmark::DoNotOptimize(std::pow(w, 1.5));
  }
}
BENCHMARK(UTMReverseFloor)->Name("utm_reverse/floor");

// --- Sidereal time ----------------------------------------------------------------------------

void SiderealQZC(benchmark::State& state) {
  const auto& in = SplitDates();
  std::size_t i = 0;
  double lst = 0;
  for (auto _ : state) {
    const SplitDate& d = in[i++ & kMask];
    ct2lst(d.lon, d.days, &lst, d.base);
    benchmark::DoNotOptimize(lst);
  }
}
BENCHMARK(SiderealQZC)->Name("sidereal_time/qzc");

void SiderealERFA(benchmark::State& state) {
  const auto& in = SplitDates();
  std::size_t i = 0;
  for (auto _ : state) {
    const SplitDate& d = in[i++ & kMask];
    benchmark::DoNotOptimize(eraAnp(eraGmst82(d.base, d.days) + d.lon * kDeg));
  }
}
BENCHMARK(SiderealERFA)->Name("sidereal_time/ERFA eraGmst82");

// ct2lst's formula needs only the floor of its reduction into 360 degrees.
void SiderealFloor(benchmark::State& state) {
  const auto& in = SplitDates();
  std::size_t i = 0;
  for (auto _ : state) {
    const SplitDate& d = in[i++ & kMask];
    benchmark::DoNotOptimize(std::floor(d.days * 1.0027379));
  }
}
BENCHMARK(SiderealFloor)->Name("sidereal_time/floor");

// --- Horizontal to equatorial -----------------------------------------------------------------

void HorizontalQZC(benchmark::State& state) {
  const auto& in = HorizontalDirections();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const Horizontal& h = in[i++ & kMask];
    azel2radec(h.lat, h.lon, h.az, h.el, h.days, &ra, &dec, h.base);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(HorizontalQZC)->Name("horizontal_to_equatorial/qzc");

void HorizontalERFA(benchmark::State& state) {
  const auto& in = HorizontalDirections();
  std::size_t i = 0;
  double ha = 0, dec = 0;
  for (auto _ : state) {
    const Horizontal& h = in[i++ & kMask];
    eraAe2hd((h.az + 180) * kDeg, h.el * kDeg, h.lat * kDeg, &ha, &dec);
    benchmark::DoNotOptimize(eraAnp(eraGmst82(h.base, h.days) + h.lon * kDeg - ha));
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(HorizontalERFA)->Name("horizontal_to_equatorial/ERFA eraAe2hd + eraGmst82");

// azel2radec's formulas: sin and cos of latitude, azimuth and elevation, one atan2, one asin,
// and the floors of the two reductions (sidereal time, right ascension).
void HorizontalFloor(benchmark::State& state) {
  const auto& in = HorizontalDirections();
  std::size_t i = 0;
  for (auto _ : state) {
    const Horizontal& h = in[i++ & kMask];
    const double phi = h.lat * kDeg, a = h.az * kDeg, e = h.el * kDeg;
    benchmark::DoNotOptimize(std::sin(phi));
    benchmark::DoNotOptimize(std::cos(phi));
    benchmark::DoNotOptimize(std::sin(a));
    benchmark::DoNotOptimize(std::cos(a));
    benchmark::DoNotOptimize(std::sin(e));
    benchmark::DoNotOptimize(std::cos(e));
    benchmark::DoNotOptimize(std::atan2(a, e));
    benchmark::DoNotOptimize(std::asin(phi * 0.5));
    benchmark::DoNotOptimize(std::floor(h.days * 1.0027379));
    benchmark::DoNotOptimize(std::floor(h.az / 24));
  }
}
BENCHMARK(HorizontalFloor)->Name("horizontal_to_equatorial/floor");

// --- Equatorial to galactic -------------------------------------------------------------------

void GalacticQZC(benchmark::State& state) {
  const auto& in = EquatorialDirections();
  std::size_t i = 0;
  double l = 0, b = 0;
  for (auto _ : state) {
    const Equatorial& e = in[i++ & kMask];
    radec2gal(e.ra, e.dec, &l, &b, 2000);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(GalacticQZC)->Name("equatorial_to_galactic/qzc");

void GalacticERFA(benchmark::State& state) {
  const auto& in = EquatorialDirections();
  std::size_t i = 0;
  double l = 0, b = 0;
  for (auto _ : state) {
    const Equatorial& e = in[i++ & kMask];
    eraIcrs2g(e.ra * 15 * kDeg, e.dec * kDeg, &l, &b);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(GalacticERFA)->Name("equatorial_to_galactic/ERFA eraIcrs2g");

// radec2gal's formulas: sin and cos of the pole-relative right ascension, tan, sin and cos of
// the declination, one atan2, one asin, and the floor of the reduction into 360 degrees.
void GalacticFloor(benchmark::State& state) {
  const auto& in = EquatorialDirections();
  std::size_t i = 0;
  for (auto _ : state) {
    const Equatorial& e = in[i++ & kMask];
    const double x = e.ra * 0.2618, q = e.dec * kDeg;
    benchmark::DoNotOptimize(std::sin(x));
    benchmark::DoNotOptimize(std::cos(x));
    benchmark::DoNotOptimize(std::tan(q));
    benchmark::DoNotOptimize(std::sin(q));
    benchmark::DoNotOptimize(std::cos(q));
    benchmark::DoNotOptimize(std::atan2(x, q));
    benchmark::DoNotOptimize(std::asin(q * 0.5));
    benchmark::DoNotOptimize(std::floor(e.ra * 15));
  }
}
BENCHMARK(GalacticFloor)->Name("equatorial_to_galactic/floor");

// --- Nutation ---------------------------------------------------------------------------------

void NutationQZC(benchmark::State& state) {
  const auto& in = JulianDates();
  TQZSky sky;
  std::size_t i = 0;
  for (auto _ : state) {
    sky.fJD = in[i++ & kMask];
    sky.nut();
    benchmark::DoNotOptimize(sky.fDeltaPsi);
    benchmark::DoNotOptimize(sky.fDeltaEps);
    benchmark::DoNotOptimize(sky.fEps);
  }
}
BENCHMARK(NutationQZC)->Name("nutation/qzc");

void NutationERFA(benchmark::State& state) {
  const auto& in = JulianDates();
  std::size_t i = 0;
  double dpsi = 0, deps = 0;
  for (auto _ : state) {
    eraNut80(in[i++ & kMask], 0, &dpsi, &deps);
    benchmark::DoNotOptimize(dpsi);
    benchmark::DoNotOptimize(deps);
  }
}
BENCHMARK(NutationERFA)->Name("nutation/ERFA eraNut80");

// TQZSky::nut's formulas: five reductions (fmod), sin and cos of the nine arguments that both
// series use, and the sines of the six arguments only the longitude series and the Sun's
// longitude use.
void NutationFloor(benchmark::State& state) {
  const auto& in = JulianDates();
  std::size_t i = 0;
  for (auto _ : state) {
    const double t = (in[i++ & kMask] - 2415020) / 36525;
    for (int k = 0; k < 5; ++k) benchmark::DoNotOptimize(std::fmod(1000 * (k + 1) * t, 360));
    for (int k = 0; k < 9; ++k) {
      benchmark::DoNotOptimize(std::sin((k + 1) * t));
      benchmark::DoNotOptimize(std::cos((k + 1) * t));
    }
    for (int k = 0; k < 6; ++k) benchmark::DoNotOptimize(std::sin((k + 11) * t));
  }
}
BENCHMARK(NutationFloor)->Name("nutation/floor");

// --- Calendar to JD and back --------------------------------------------------------------------

void CalendarToJDQZC(benchmark::State& state) {
  const auto& in = CalendarDays();
  std::size_t i = 0;
  double jd = 0;
  for (auto _ : state) {
    const CalendarDay& c = in[i++ & kMask];
    date2jd(c.year, c.month, c.dayWithFraction, &jd);
    benchmark::DoNotOptimize(jd);
  }
}
BENCHMARK(CalendarToJDQZC)->Name("calendar_to_jd/qzc");

void CalendarToJDERFA(benchmark::State& state) {
  const auto& in = CalendarDays();
  std::size_t i = 0;
  double djm0 = 0, djm = 0;
  for (auto _ : state) {
    const CalendarDay& c = in[i++ & kMask];
    // The same job: the day's MJD and then the time of day added to it.
    benchmark::DoNotOptimize(eraCal2jd(c.year, c.month, c.day, &djm0, &djm));
    benchmark::DoNotOptimize(djm + (c.dayWithFraction - c.day));
  }
}
BENCHMARK(CalendarToJDERFA)->Name("calendar_to_jd/ERFA eraCal2jd");

void JDToCalendarQZC(benchmark::State& state) {
  const auto& in = JulianDates();
  std::size_t i = 0;
  int year = 0, month = 0;
  double day = 0;
  for (auto _ : state) {
    jd2date(in[i++ & kMask], &year, &month, &day);
    benchmark::DoNotOptimize(year);
    benchmark::DoNotOptimize(month);
    benchmark::DoNotOptimize(day);
  }
}
BENCHMARK(JDToCalendarQZC)->Name("jd_to_calendar/qzc");

void JDToCalendarERFA(benchmark::State& state) {
  const auto& in = JulianDates();
  std::size_t i = 0;
  int year = 0, month = 0, day = 0;
  double fraction = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(eraJd2cal(in[i++ & kMask], 0, &year, &month, &day, &fraction));
    benchmark::DoNotOptimize(year);
    benchmark::DoNotOptimize(month);
    benchmark::DoNotOptimize(day);
    benchmark::DoNotOptimize(fraction);
  }
}
BENCHMARK(JDToCalendarERFA)->Name("jd_to_calendar/ERFA eraJd2cal");

// --- Leap-second lookup ---------------------------------------------------------------------------

// Over 1980-2030 (every entry of the table met) and over events after the last leap second.
using LeapInputSet = const std::vector<LeapInput>& (*)();

void LeapQZC(benchmark::State& state, LeapInputSet inputs) {
  const auto& in = inputs();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(kVornUtil::Leap(in[i++ & kMask].gps));
}
BENCHMARK_CAPTURE(LeapQZC, all, LeapInputs)->Name("leap_seconds/qzc");
BENCHMARK_CAPTURE(LeapQZC, now, RecentLeapInputs)->Name("leap_seconds_now/qzc");

void LeapERFA(benchmark::State& state, LeapInputSet inputs) {
  const auto& in = inputs();
  std::size_t i = 0;
  double dat = 0;
  for (auto _ : state) {
    const LeapInput& l = in[i++ & kMask];
    benchmark::DoNotOptimize(eraDat(l.year, l.month, l.day, l.fraction, &dat));
    benchmark::DoNotOptimize(dat);
  }
}
BENCHMARK_CAPTURE(LeapERFA, all, LeapInputs)->Name("leap_seconds/ERFA eraDat");
BENCHMARK_CAPTURE(LeapERFA, now, RecentLeapInputs)->Name("leap_seconds_now/ERFA eraDat");

// --- Date texts ----------------------------------------------------------------------------------
// kVornUtil::UTCDate (asctime's text of a GPS second's UTC) and StringDate2GPS (the GPS second
// of a "YYYY-MM-DD hh:mm:ss" text) beside the C library doing the same job with ERFA's leap
// seconds, on the GPS seconds of leap_seconds (1980 to 2030) and their texts. The second peer
// of each is the C library alone, leap seconds left out: a bound no peer that counts them can
// beat.

constexpr std::time_t kGPSEpochUnix = 315964800;

// asctime's layout, without the line end.
std::string AsctimeOf(const std::tm& tm) {
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm));
}

// The peer: one gmtime_r of the GPS scale gives eraDat its date; UTC runs behind by GPS - UTC,
// so its fields are those, fewer seconds, except in the first GPS - UTC seconds of a day, which
// are in the day before (a second breakdown, and eraDat of that day).
std::string UTCDatePeer(int gps) {
  const std::time_t gpsScale = kGPSEpochUnix + gps;
  std::tm tm{};
  gmtime_r(&gpsScale, &tm);
  double dat = 0;
  eraDat(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, &dat);
  int leap = static_cast<int>(dat) - kTAIMinusGPS;
  const int secondOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  if (secondOfDay >= leap) {
    const int utc = secondOfDay - leap;
    tm.tm_hour = utc / 3600;
    tm.tm_min = utc / 60 % 60;
    tm.tm_sec = utc % 60;
  } else {
    const std::time_t dayBefore = gpsScale - 86400;
    gmtime_r(&dayBefore, &tm);
    eraDat(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, &dat);
    leap = static_cast<int>(dat) - kTAIMinusGPS;
    const std::time_t utc = gpsScale - leap;
    gmtime_r(&utc, &tm);
  }
  return AsctimeOf(tm);
}

// The texts of the GPS seconds of leap_seconds, checked against the library once.
const std::vector<std::string>& DateTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (const LeapInput& in : LeapInputs()) {
      const std::time_t utc = static_cast<std::time_t>(kVornUtil::UNIXsecond(in.gps));
      std::tm tm{};
      gmtime_r(&utc, &tm);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
      out.emplace_back(text);
      if (UTCDatePeer(in.gps) != kVornUtil::UTCDate(in.gps)) {
        std::fprintf(stderr, "UTCDate peer differs at %d\n", in.gps);
        std::abort();
      }
    }
    return out;
  }();
  return texts;
}

void UTCDateQZC(benchmark::State& state) {
  const auto& in = LeapInputs();
  DateTexts();  // the peer's check
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(kVornUtil::UTCDate(in[i++ & kMask].gps));
}
BENCHMARK(UTCDateQZC)->Name("UTCDate/qzc");

void UTCDatePeers(benchmark::State& state) {
  const auto& in = LeapInputs();
  DateTexts();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(UTCDatePeer(in[i++ & kMask].gps));
}
BENCHMARK(UTCDatePeers)->Name("UTCDate/gmtime_r + eraDat + strftime");

void UTCDateCLibraryAlone(benchmark::State& state) {
  const auto& in = LeapInputs();
  std::size_t i = 0;
  std::tm tm{};
  for (auto _ : state) {
    const std::time_t t = kGPSEpochUnix + in[i++ & kMask].gps;
    gmtime_r(&t, &tm);
    benchmark::DoNotOptimize(AsctimeOf(tm));
  }
}
BENCHMARK(UTCDateCLibraryAlone)->Name("UTCDate/gmtime_r + strftime, no leap seconds");

void StringDateQZC(benchmark::State& state) {
  const auto& in = DateTexts();
  std::size_t i = 0;
  std::uint64_t gps = 0;
  for (auto _ : state) {
    kVornUtil::StringDate2GPS(in[i++ & kMask], gps);
    benchmark::DoNotOptimize(gps);
  }
}
BENCHMARK(StringDateQZC)->Name("StringDate2GPS/qzc");

// The peer: strptime, timegm, and eraDat of the date read.
std::uint64_t StringDatePeer(const std::string& text) {
  std::tm tm{};
  strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  const std::time_t utc = timegm(&tm);
  double dat = 0;
  eraDat(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, &dat);
  return static_cast<std::uint64_t>(utc - kGPSEpochUnix + static_cast<int>(dat) - kTAIMinusGPS);
}

void StringDatePeers(benchmark::State& state) {
  const auto& in = DateTexts();
  for (const std::string& text : in) {
    std::uint64_t gps = 0;
    kVornUtil::StringDate2GPS(text, gps);
    if (StringDatePeer(text) != gps) {
      std::fprintf(stderr, "StringDate2GPS peer differs at %s\n", text.c_str());
      std::abort();
    }
  }
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(StringDatePeer(in[i++ & kMask]));
}
BENCHMARK(StringDatePeers)->Name("StringDate2GPS/strptime + timegm + eraDat");

void StringDateCLibraryAlone(benchmark::State& state) {
  const auto& in = DateTexts();
  std::size_t i = 0;
  std::tm tm{};
  for (auto _ : state) {
    strptime(in[i++ & kMask].c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    benchmark::DoNotOptimize(timegm(&tm));
  }
}
BENCHMARK(StringDateCLibraryAlone)->Name("StringDate2GPS/strptime + timegm, no leap seconds");

// --- The shower chain -------------------------------------------------------------------------------
// TShowerParams::Ra, Dec, L and B, each a whole chain: direction cosines to zenith and azimuth,
// the observer at the site-plane origin (xy2ne, UTMtoLL), the instant (gps2jd), azel2radec,
// and for L and B radec2gal.

void ChainQZC(benchmark::State& state, double (TShowerParams::*sky)() const) {
  const auto& in = Showers();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize((in[i++ & kMask].*sky)());
}
BENCHMARK_CAPTURE(ChainQZC, ra, &TShowerParams::Ra)->Name("shower_ra/qzc");
BENCHMARK_CAPTURE(ChainQZC, dec, &TShowerParams::Dec)->Name("shower_dec/qzc");
BENCHMARK_CAPTURE(ChainQZC, l, &TShowerParams::L)->Name("shower_l/qzc");
BENCHMARK_CAPTURE(ChainQZC, b, &TShowerParams::B)->Name("shower_b/qzc");

// The same chain from the peers, step for step: the observer of the site-plane origin by
// GeographicLib's UTM inverse, the leap seconds of the UTC date by eraDat, then eraGmst82 and
// eraAe2hd (and eraIcrs2g for the galactic direction).
void PeerChain(const TShowerParams& s, bool galactic, double* out1, double* out2) {
  const double theta = std::asin(std::sqrt(s.fU * s.fU + s.fV * s.fV));
  const double phi = std::atan2(s.fV, s.fU);
  double lat = 0, lon = 0;
  GeographicLib::UTMUPS::Reverse(19, false, 477256, 6099203, lat, lon);
  int year = 0, month = 0, day = 0;
  double fraction = 0, dat = 0;
  eraJd2cal(kGPSEpochJD, s.fGPSSecond / 86400.0, &year, &month, &day, &fraction);
  eraDat(year, month, day, fraction, &dat);
  const double days = (s.fGPSSecond - (dat - kTAIMinusGPS)) / 86400.0;
  double ha = 0, dec = 0;
  eraAe2hd((-phi / kDeg + 450) * kDeg, kPi / 2 - theta, lat * kDeg, &ha, &dec);
  const double ra = eraAnp(eraGmst82(kGPSEpochJD, days) + lon * kDeg - ha);
  if (galactic) {
    eraIcrs2g(ra, dec, out1, out2);
  } else {
    *out1 = ra;
    *out2 = dec;
  }
}

void ChainEquatorialPeers(benchmark::State& state) {
  const auto& in = Showers();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    PeerChain(in[i++ & kMask], false, &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(ChainEquatorialPeers)->Name("shower_ra/GeographicLib + ERFA");
BENCHMARK(ChainEquatorialPeers)->Name("shower_dec/GeographicLib + ERFA");

void ChainGalacticPeers(benchmark::State& state) {
  const auto& in = Showers();
  std::size_t i = 0;
  double l = 0, b = 0;
  for (auto _ : state) {
    PeerChain(in[i++ & kMask], true, &l, &b);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(ChainGalacticPeers)->Name("shower_l/GeographicLib + ERFA");
BENCHMARK(ChainGalacticPeers)->Name("shower_b/GeographicLib + ERFA");

// The floor of the chain: what one event needs whatever the implementation, the zenith angle
// (sqrt, asin) and azimuth (atan2), the fold of the azimuth (fmod), and azel2radec's own
// transcendental calls; for the galactic direction radec2gal's as well. The observer at a fixed
// site-plane point depends on no event and is not counted.
void ChainFloor(benchmark::State& state, bool galactic) {
  const auto& in = Showers();
  std::size_t i = 0;
  for (auto _ : state) {
    const TShowerParams& s = in[i++ & kMask];
    const double t = s.fGPSSecond * 1e-9;
    benchmark::DoNotOptimize(std::asin(std::sqrt(s.fU * s.fU + s.fV * s.fV)));
    benchmark::DoNotOptimize(std::atan2(s.fV, s.fU));
    benchmark::DoNotOptimize(std::fmod(s.fU * 360, 360));
    benchmark::DoNotOptimize(std::sin(t));
    benchmark::DoNotOptimize(std::cos(t));
    benchmark::DoNotOptimize(std::sin(s.fU));
    benchmark::DoNotOptimize(std::cos(s.fU));
    benchmark::DoNotOptimize(std::sin(s.fV));
    benchmark::DoNotOptimize(std::cos(s.fV));
    benchmark::DoNotOptimize(std::atan2(s.fU, t));
    benchmark::DoNotOptimize(std::asin(s.fV));
    benchmark::DoNotOptimize(std::floor(t * 1e5));
    benchmark::DoNotOptimize(std::floor(t * 1e4));
    if (galactic) {
      benchmark::DoNotOptimize(std::sin(t + s.fU));
      benchmark::DoNotOptimize(std::cos(t + s.fU));
      benchmark::DoNotOptimize(std::tan(s.fV));
      benchmark::DoNotOptimize(std::sin(s.fV + t));
      benchmark::DoNotOptimize(std::cos(s.fV + t));
      benchmark::DoNotOptimize(std::atan2(s.fV, t));
      benchmark::DoNotOptimize(std::asin(s.fU));
      benchmark::DoNotOptimize(std::floor(t * 1e3));
      benchmark::DoNotOptimize(std::fmod(s.fV * 360, 360));
    }
  }
}
BENCHMARK_CAPTURE(ChainFloor, ra, false)->Name("shower_ra/floor");
BENCHMARK_CAPTURE(ChainFloor, dec, false)->Name("shower_dec/floor");
BENCHMARK_CAPTURE(ChainFloor, l, true)->Name("shower_l/floor");
BENCHMARK_CAPTURE(ChainFloor, b, true)->Name("shower_b/floor");

}  // namespace
