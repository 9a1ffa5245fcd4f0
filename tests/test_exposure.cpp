// The exposure: Sommers' closed form against a numerical integral over hour angle and the sky
// integral pi sin^2(thetaMax); the uptime exposure against uniform coverage, against a direct
// integral over time (of date through radec2azel, ICRS through ERFA's observed place), against
// the place quarn2radec gives a shower, and the total exposure of the sky.
#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "LeapLists.h"
#include "LeapSeconds.h"
#include "QZCExposure.h"
#include "QZClibrary.h"
#include "TVornUtil.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kGPSEpochJD = 2444244.5;
// Length of the turn of ct2lst's sidereal time: 360 / 360.98564736629 days.
constexpr double kSiderealDay = 86400 * 360 / 360.98564736629;

// 16-point Gauss-Legendre rule on [-1, 1] (numpy.polynomial.legendre.leggauss).
constexpr double kGLx[8] = {0.0950125098376375, 0.2816035507792589, 0.4580167776572274,
                            0.6178762444026438, 0.7554044083550030, 0.8656312023878318,
                            0.9445750230732326, 0.9894009349916499};
constexpr double kGLw[8] = {0.1894506104550686, 0.1826034150449236, 0.1691565193950026,
                            0.1495959888165768, 0.1246289712555340, 0.0951585116824926,
                            0.0622535239386477, 0.0271524594117540};

template <typename F>
double GaussLegendre(F f, double a, double b) {
  const double mid = (a + b) / 2, half = (b - a) / 2;
  double sum = 0;
  for (int k = 0; k < 8; ++k) sum += kGLw[k] * (f(mid + half * kGLx[k]) + f(mid - half * kGLx[k]));
  return sum * half;
}

// The edge between g >= 0 and g < 0 within [a, b] (one end on each side) by bisection, to
// `tolerance` or to the last bit.
template <typename G>
double Bisect(G g, double a, double b, double tolerance = 0) {
  const bool aIn = g(a) >= 0;
  for (int i = 0; i < 200; ++i) {
    const double m = (a + b) / 2;
    if (m == a || m == b || b - a < tolerance) break;
    ((g(m) >= 0) == aIn ? a : b) = m;
  }
  return (a + b) / 2;
}

// Sommers' omega by brute force: cos(theta) over a full turn of hour angle h, the arcs within
// the cut found by sampling and bisection, and cos(theta) integrated over each arc
// numerically. cos(theta) - cos(thetaMax) is formed as cos(dec - lat) - cos(thetaMax) (a
// product of sines) - 2 cos(lat) cos(dec) sin^2(h/2), so that the edges are found to the bit.
double BruteOmega(double latDeg, double decDeg, double zenithMaxDeg) {
  const double phi = latDeg * kDeg, d = decDeg * kDeg, cut = zenithMaxDeg * kDeg;
  const double b = std::cos(phi) * std::cos(d);
  const double peak = 2 * std::sin((cut + d - phi) / 2) * std::sin((cut - d + phi) / 2);
  auto cosTheta = [&](double h) { return b * std::cos(h) + std::sin(phi) * std::sin(d); };
  auto g = [&](double h) { return peak - 2 * b * std::pow(std::sin(h / 2), 2); };
  constexpr int kSteps = 4096;  // an even count: h = 0, where cos(theta) peaks, is a node
  double sum = 0;
  for (int k = 0; k < kSteps; ++k) {
    double lo = -kPi + 2 * kPi * k / kSteps, hi = -kPi + 2 * kPi * (k + 1) / kSteps;
    const bool inLo = g(lo) >= 0, inHi = g(hi) >= 0;
    if (!inLo && !inHi) continue;
    if (inLo && !inHi) hi = Bisect(g, lo, hi);
    if (!inLo && inHi) lo = Bisect(g, lo, hi);
    sum += GaussLegendre(cosTheta, lo, hi);
  }
  return sum / (2 * kPi);
}

// UTC days since the GPS epoch of a GPS instant (gps2jd's rule for a fractional second).
double UTCDays(double gps) {
  return (gps - kVornUtil::Leap(static_cast<int>(std::floor(gps)))) / 86400;
}

// Direct integral over time of eta cos(theta) within the cut over the intervals, seconds:
// trapezoids of `step` seconds, the crossings of the cut found by bisection; each interval
// split at the leap seconds, where UTC repeats a second. cosTheta(gps) gives cos(theta).
template <typename C>
double BruteTime(C cosTheta, const std::vector<double>& start, const std::vector<double>& end,
                 const std::vector<double>& eta, double zenithMaxDeg, double step) {
  const double c = std::cos(zenithMaxDeg * kDeg);
  double total = 0;
  for (std::size_t i = 0; i < start.size(); ++i) {
    std::vector<double> cuts = {start[i]};
    for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
      const double b = kVornUtil::LeapVal[k] + k + 1.0;
      if (b > start[i] && b < end[i]) cuts.push_back(b);
    }
    cuts.push_back(end[i]);
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
      // Within a piece the leap count is that of its start: evaluate just inside it.
      const double lo = cuts[p], hi = cuts[p + 1];
      auto f = [&](double t) {
        return cosTheta(std::min(std::max(t, lo), std::nextafter(hi, lo)));
      };
      auto g = [&](double t) { return f(t) - c; };
      const int n = static_cast<int>(std::ceil((hi - lo) / step));
      for (int k = 0; k < n; ++k) {
        double a = lo + (hi - lo) * k / n, b = lo + (hi - lo) * (k + 1) / n;
        const bool inA = g(a) >= 0, inB = g(b) >= 0;
        if (!inA && !inB) continue;
        if (inA && !inB) b = Bisect(g, a, b, 1e-4);
        if (!inA && inB) a = Bisect(g, a, b, 1e-4);
        total += eta[i] * (b - a) * (f(a) + f(b)) / 2;
      }
    }
  }
  return total;
}

std::string Figure(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

std::vector<double> Evaluate(const TExposure& e, const std::vector<double>& ra,
                             const std::vector<double>& dec, double zenithMaxDeg) {
  std::vector<double> out(ra.size());
  e.Evaluate(ra.data(), dec.data(), ra.size(), zenithMaxDeg, out.data());
  return out;
}

// Directions uniform on the sphere, seeded.
void RandomDirections(std::size_t n, std::uint64_t seed, std::vector<double>& ra,
                      std::vector<double>& dec) {
  std::mt19937_64 rng(seed);
  auto unit = [&] { return static_cast<double>(rng() >> 11) * 0x1.0p-53; };
  ra.resize(n);
  dec.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    ra[i] = 360 * unit();
    dec[i] = std::asin(2 * unit() - 1) / kDeg;
  }
}

// UTC of a GPS instant as ERFA reads it, days since the GPS epoch: on a day that ends with a
// leap second ERFA takes the fraction of the day in units of its 86401 s.
double ErfaUTCDays(double gps) {
  const double utc = gps - kVornUtil::Leap(static_cast<int>(std::floor(gps)));
  const double day = std::floor(utc / 86400), second = utc - 86400 * day;
  for (int k = 0; k < kVornUtil::LeapValCount; ++k)
    if (kVornUtil::LeapVal[k] == 86400 * (day + 1)) return day + second / 86401;
  return utc / 86400;
}

// The ICRS direction's cos(theta) at a GPS instant from ERFA's ICRS-to-observed chain
// (eraApco13 + eraAtciq + eraAtioq without refraction, UT1 = UTC, no polar motion), with
// or without the annual and diurnal aberration (an observer at rest: velocity 0, Lorentz
// factor 1, no diurnal term). The instant's astrometry parameters are kept for the instants
// the time grids share.
struct ErfaObserver {
  double lat = kQZCExposure::OriginLatitudeDeg * kDeg,
         lon = kQZCExposure::OriginLongitudeDeg * kDeg;
  bool aberration = true;
  mutable std::map<double, eraASTROM> cache;
  double CosTheta(double gps, double raDeg, double decDeg) const {
    auto found = cache.find(gps);
    if (found == cache.end()) {
      eraASTROM astrom;
      double eo = 0;
      eraApco13(kGPSEpochJD, ErfaUTCDays(gps), 0, lon, lat, 0, 0, 0, 0, 0, 0, 0.55, &astrom, &eo);
      if (!aberration) {
        astrom.v[0] = astrom.v[1] = astrom.v[2] = 0;
        astrom.bm1 = 1;
        astrom.diurab = 0;
      }
      found = cache.emplace(gps, astrom).first;
    }
    eraASTROM& astrom = found->second;
    double ri = 0, di = 0, aob = 0, zob = 0, hob = 0, dob = 0, rob = 0;
    eraAtciq(raDeg * kDeg, decDeg * kDeg, 0, 0, 0, 0, &astrom, &ri, &di);
    eraAtioq(ri, di, &astrom, &aob, &zob, &hob, &dob, &rob);
    return std::cos(zob);
  }
};

// --- Sommers' exposure in declination ---------------------------------------------------------

TEST(Sommers, MatchesANumericalIntegralOverHourAngle) {
  const double lats[] = {-35.25, 0, 45, -89.9, 89.999};
  const double cuts[] = {0.5, 30, 60, 80, 90};
  double worst = 0;
  for (double lat : lats) {
    for (double cut : cuts) {
      std::vector<double> dec;
      for (double d = -90; d <= 90; d += 0.73) dec.push_back(d);
      dec.push_back(90);
      dec.push_back(lat + cut - 1e-9);  // just inside the northern or southern edge
      dec.push_back(lat - cut + 1e-9);
      dec.erase(std::remove_if(dec.begin(), dec.end(), [](double d) { return std::fabs(d) > 90; }),
                dec.end());
      std::vector<double> omega(dec.size());
      dec2exposure(dec.data(), dec.size(), cut, omega.data(), lat);
      for (std::size_t i = 0; i < dec.size(); ++i) {
        const double ref = BruteOmega(lat, dec[i], cut);
        EXPECT_NEAR(omega[i], ref, 1e-9 * ref + 1e-15)
            << "lat " << lat << " cut " << cut << " dec " << dec[i];
        if (ref > 1e-6) worst = std::max(worst, std::fabs(omega[i] / ref - 1));
      }
    }
  }
  RecordProperty("worst_relative_deviation", Figure(worst));
}

TEST(Sommers, KnownValuesAndLimits) {
  struct Case {
    double lat, cut, dec, omega;
  } cases[] = {
      {0, 90, 0, 1 / kPi},                        // mean of cos(h) over |h| < 90 deg
      {0, 90, 90, 0},                             // the pole on the horizon
      {-35.25, 60, -90, std::sin(35.25 * kDeg)},  // the visible pole: cos(theta) all day
      {-35.25, 54, -90, 0},                       // ... outside a cut below 54.75 deg
      {-35.25, 60, 30, 0},                        // north of lat + cut: never seen
      {-35.25, 0, -30, 0},                        // a cut of 0 sees no time
      {90, 30, 70, std::sin(70 * kDeg)},          // at the pole: circumpolar
  };
  for (const Case& c : cases) {
    double omega = -1;
    dec2exposure(&c.dec, 1, c.cut, &omega, c.lat);
    EXPECT_NEAR(omega, c.omega, 1e-15) << c.lat << " " << c.cut << " " << c.dec;
  }
  // Nothing in range: NaN.
  const double decs[] = {kNaN, kInf, -kInf, 90.0000001, -91};
  for (double d : decs) {
    double omega = 0;
    dec2exposure(&d, 1, 60, &omega);
    EXPECT_TRUE(std::isnan(omega)) << d;
  }
  const double dec[2] = {-30, 10};
  for (double cut : {-1.0, 90.5, kNaN}) {
    double out[2] = {0, 0};
    dec2exposure(dec, 2, cut, out);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1])) << cut;
  }
  double out[2] = {0, 0};
  dec2exposure(dec, 2, 60, out, 90.5);
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
}

// The mean over a sidereal day of the sky integral of cos(theta) within the cut is
// 2 pi int_0^thetaMax cos sin = pi sin^2(thetaMax) at every instant.
TEST(Sommers, IntegratesToPiSinSquaredOverTheSky) {
  const double lat = kQZCExposure::SiteLatitudeDeg;
  for (double cut : {20.0, 60.0, 80.0}) {
    auto f = [&](double dec) {
      double omega = 0;
      const double deg = dec / kDeg;
      dec2exposure(&deg, 1, cut, &omega);
      return omega * std::cos(dec);
    };
    // Panels between the declinations where the field's edges pass (omega has kinks there).
    std::vector<double> edges = {-90, 90, lat - cut, lat + cut, -180 - lat + cut, 180 - lat - cut};
    edges.erase(
        std::remove_if(edges.begin(), edges.end(), [](double e) { return std::fabs(e) > 90; }),
        edges.end());
    std::sort(edges.begin(), edges.end());
    double sum = 0;
    constexpr int kPanels = 4000;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
      const double a = edges[e] * kDeg, w = (edges[e + 1] - edges[e]) * kDeg / kPanels;
      for (int k = 0; k < kPanels; ++k) sum += GaussLegendre(f, a + k * w, a + (k + 1) * w);
    }
    const double s = std::sin(cut * kDeg);
    EXPECT_NEAR(2 * kPi * sum, kPi * s * s, 2e-9 * kPi * s * s) << cut;
  }
}

// Uniform sidereal coverage on the ICRS at an epoch: a full ERFA integral over one sidereal day
// around the epoch (ICRS to observed at every instant, the observer at rest, no refraction),
// while Sommers' omega of the ICRS declination itself is off by the precession since J2000.0.
// Over a span of epochs: near the middle epoch's, as precession is nearly linear in time.
TEST(Sommers, OnTheIcrsAtAnEpochMatchesAnErfaIntegral) {
  std::vector<double> ra, dec;
  RandomDirections(40, 11, ra, dec);
  const double cut = 60, lat = kQZCExposure::OriginLatitudeDeg;
  ErfaObserver atRest;
  atRest.aberration = false;
  const double sidereal = 86164.0905;
  for (double epoch : {2005.0, 2019.5}) {
    SCOPED_TRACE(epoch);
    // The GPS second of the epoch (TT), near enough: precession moves 0.06 arcsec in a day.
    const double middle = ((epoch - 2000) * 365.25 + (2451545.0 - kGPSEpochJD)) * 86400 - 51.184;
    const std::vector<double> start = {middle - sidereal / 2}, end = {middle + sidereal / 2},
                              eta = {1};
    std::vector<double> got(ra.size()), icrsDec(ra.size());
    icrs2exposure(ra.data(), dec.data(), ra.size(), cut, epoch, epoch, got.data(), lat);
    dec2exposure(dec.data(), dec.size(), cut, icrsDec.data(), lat);
    double worst = 0, worstIcrsDec = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
      auto cosTheta = [&](double gps) { return atRest.CosTheta(gps, ra[i], dec[i]); };
      const double brute = BruteTime(cosTheta, start, end, eta, cut, 30) / sidereal;
      EXPECT_NEAR(got[i], brute, 2e-6) << "ra " << ra[i] << " dec " << dec[i];
      worst = std::max(worst, std::fabs(got[i] - brute));
      worstIcrsDec = std::max(worstIcrsDec, std::fabs(icrsDec[i] - brute));
    }
    EXPECT_GT(worstIcrsDec, 100 * worst);
    RecordProperty("worst_" + std::to_string(static_cast<int>(epoch)), Figure(worst));
    RecordProperty("worst_of_icrs_dec_" + std::to_string(static_cast<int>(epoch)),
                   Figure(worstIcrsDec));
  }
  std::vector<double> span(ra.size()), middle(ra.size());
  icrs2exposure(ra.data(), dec.data(), ra.size(), cut, 2010, 2020, span.data(), lat);
  icrs2exposure(ra.data(), dec.data(), ra.size(), cut, 2015, 2015, middle.data(), lat);
  // Nutation moves the pole up to 9.2 arcsec (4.5e-5 rad) at one epoch and mostly averages out
  // over the span; omega changes at most about one per radian of declination.
  for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_NEAR(span[i], middle[i], 1e-4) << i;
  // Refused epochs and directions: NaN; a negative thread count throws.
  const double nan = std::numeric_limits<double>::quiet_NaN(), ra1 = 10, dec1 = -30;
  const double refused[][2] = {{2020, 2010}, {nan, 2010}, {1700, 1800}, {2100, 2300}};
  for (const auto& epochs : refused) {
    double e = 0;
    icrs2exposure(&ra1, &dec1, 1, cut, epochs[0], epochs[1], &e, lat);
    EXPECT_TRUE(std::isnan(e)) << epochs[0] << " " << epochs[1];
  }
  const double badRa[] = {nan, 10, 10}, badDec[] = {0, 91, nan};
  double e3[3] = {0, 0, 0};
  icrs2exposure(badRa, badDec, 3, cut, 2020, 2020, e3, lat);
  for (double e : e3) EXPECT_TRUE(std::isnan(e));
  EXPECT_THROW(icrs2exposure(&ra1, &dec1, 1, cut, 2020, 2020, e3, lat, -1), std::invalid_argument);
}

// --- Exposure of real uptime ------------------------------------------------------------------

TEST(Uptime, DefaultObserverIsTheShowerRecordsOrigin) {
  double northing = 0, easting = 0, lat = 0, lon = 0;
  xy2ne(0, 0, &northing, &easting);
  UTMtoLL(23, northing, easting, "19H", lat, lon);
  EXPECT_EQ(lat, kQZCExposure::OriginLatitudeDeg);
  EXPECT_EQ(lon, kQZCExposure::OriginLongitudeDeg);
}

// A whole number of turns of sidereal time covers it evenly: the relative exposure is
// Sommers' omega at every right ascension, of date; on the ICRS road, omega of the direction's
// declination on the CIRS of the epoch (ERFA).
TEST(Uptime, EvenCoverageIsSommers) {
  std::vector<double> ra, dec;
  RandomDirections(2000, 11, ra, dec);
  for (double cut : {45.0, 60.0, 89.0}) {
    const double start = 1136073617.25;  // 2016
    const double end = start + 40 * kSiderealDay;
    for (TExposureFrame frame : {TExposureFrame::kOfDate, TExposureFrame::kICRS}) {
      TExposureOptions o;
      o.frame = frame;
      // ERA turns a little faster than the mean sidereal time of IAU 1982: its own turns.
      const double e =
          frame == TExposureFrame::kOfDate ? end : start + 40 * 86400 / 1.00273781191135448;
      const TExposure x(&start, &e, 1, nullptr, o);
      ASSERT_EQ(x.EpochCount(), 1u);
      const std::vector<double> got = Evaluate(x, ra, dec, cut);
      std::vector<double> decFrame = dec;
      if (frame == TExposureFrame::kICRS) {
        double rc2i[3][3];
        eraC2i06a(2451545.0, x.EpochJD(0) - 2451545.0, rc2i);
        for (std::size_t i = 0; i < ra.size(); ++i) {
          double p[3], q[3], a = 0, d = 0;
          eraS2c(ra[i] * kDeg, dec[i] * kDeg, p);
          eraRxp(rc2i, p, q);
          eraC2s(q, &a, &d);
          decFrame[i] = d / kDeg;
        }
      }
      std::vector<double> omega(ra.size());
      dec2exposure(decFrame.data(), decFrame.size(), cut, omega.data(), o.latitudeDeg);
      for (std::size_t i = 0; i < ra.size(); ++i)
        ASSERT_NEAR(got[i], omega[i], 1e-9 * omega[i] + 1e-12)
            << "ra " << ra[i] << " dec " << dec[i];
    }
  }
}

struct SmallCase {
  std::vector<double> start, end, eta;
};

// Four intervals: three hours of a night of 2018, a day and two hours of 2019 at efficiency
// 0.7, an hour across the leap second at the end of 2016, and 20 minutes of 2021.
SmallCase Small() {
  SmallCase c;
  c.start = {1214450000.5, 1240000000.0, 1167264017.0 - 1800.25, 1300000000.0};
  c.end = {1214450000.5 + 3 * 3600, 1240000000.0 + 26 * 3600, 1167264017.0 + 1800.5,
           1300000000.0 + 1200};
  c.eta = {1.0, 0.7, 1.0, 0.4};
  return c;
}

double BinningBound(const SmallCase& c, std::size_t bins) {
  double bound = 0;
  for (double e : c.eta) bound += 2 * e * 86164.0905 / static_cast<double>(bins);
  return bound;
}

TEST(Uptime, OfDateMatchesADirectIntegralOverTime) {
  const SmallCase c = Small();
  const double cut = 60;
  std::vector<double> ra, dec;
  RandomDirections(300, 5, ra, dec);
  std::vector<double> brute(ra.size());
  const double lat = kQZCExposure::OriginLatitudeDeg, lon = kQZCExposure::OriginLongitudeDeg;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    auto cosTheta = [&](double gps) {
      double az = 0, el = 0;
      radec2azel(lat, lon, ra[i] / 15, dec[i], UTCDays(gps), &az, &el, kGPSEpochJD);
      return std::sin(el * kDeg);
    };
    brute[i] = BruteTime(cosTheta, c.start, c.end, c.eta, cut, 10);
  }
  for (std::size_t bins : {std::size_t{86400}, std::size_t{1440}}) {
    TExposureOptions o;
    o.frame = TExposureFrame::kOfDate;
    o.lstBins = bins;
    const TExposure x(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o);
    const std::vector<double> got = Evaluate(x, ra, dec, cut);
    const double bound = BinningBound(c, bins), T = x.UptimeSeconds();
    double worst = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
      const double diff = std::fabs(got[i] * T - brute[i]);  // seconds
      EXPECT_LE(diff, bound + 1e-6 * brute[i])
          << "bins " << bins << " ra " << ra[i] << " dec " << dec[i];
      worst = std::max(worst, diff);
    }
    RecordProperty("worst_seconds_" + std::to_string(bins), Figure(worst));
    RecordProperty("bound_seconds_" + std::to_string(bins), Figure(bound));
  }
}

// On the ICRS road against ERFA's observed place at every instant. Without aberration the
// two differ by the binning alone (each interval of the case lies within hours of its epoch
// bin's mean instant); with it, by the shift of up to 20.5 arcsec of the edge of the cut,
// which counts most for directions that only graze the field.
TEST(Uptime, IcrsMatchesADirectIntegralOverTimeThroughErfa) {
  const SmallCase c = Small();
  const double cut = 60;
  std::vector<double> ra, dec;
  RandomDirections(40, 6, ra, dec);
  TExposureOptions o;
  o.frame = TExposureFrame::kICRS;
  const TExposure x(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o);
  EXPECT_EQ(x.EpochCount(), 4u);  // 2016-17, 2018, 2019, 2021
  const std::vector<double> got = Evaluate(x, ra, dec, cut);
  ErfaObserver atRest;
  atRest.aberration = false;
  const ErfaObserver observer;
  const double bound = BinningBound(c, o.lstBins), T = x.UptimeSeconds();
  double worstAtRest = 0, worst = 0;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    auto cosAtRest = [&](double gps) { return atRest.CosTheta(gps, ra[i], dec[i]); };
    auto cosTheta = [&](double gps) { return observer.CosTheta(gps, ra[i], dec[i]); };
    const double bruteAtRest = BruteTime(cosAtRest, c.start, c.end, c.eta, cut, 60);
    const double brute = BruteTime(cosTheta, c.start, c.end, c.eta, cut, 60);
    const double diffAtRest = std::fabs(got[i] * T - bruteAtRest),
                 diff = std::fabs(got[i] * T - brute);
    EXPECT_LE(diffAtRest, bound + 1e-6 * bruteAtRest) << "ra " << ra[i] << " dec " << dec[i];
    // 20.5 arcsec (1e-4 rad) moves the edge of the cut by 1e-4 / cos(dec) rad of hour angle, at
    // most 1.4 s of time per crossing at cos(dec) = 1, up to 4 crossings here (small case).
    const double aberration =
        4 * 1e-4 / std::max(0.05, std::cos(dec[i] * kDeg)) * 86164 / (2 * kPi);
    EXPECT_LE(diff, bound + aberration + 1e-4 * brute) << "ra " << ra[i] << " dec " << dec[i];
    worstAtRest = std::max(worstAtRest, diffAtRest);
    worst = std::max(worst, diff);
  }
  RecordProperty("worst_seconds_at_rest", Figure(worstAtRest));
  RecordProperty("worst_seconds_with_aberration", Figure(worst));
  RecordProperty("bound_seconds", Figure(bound));
}

// A shower at zenith angle theta seen for one second around its GPS second: the relative
// exposure at the place the shower record gives it is cos(theta).
TEST(Uptime, ShowsEachShowerWhereTheRecordPutsIt) {
  std::mt19937_64 rng(3);
  auto unit = [&] { return static_cast<double>(rng() >> 11) * 0x1.0p-53; };
  const ErfaObserver observer;
  for (int k = 0; k < 200; ++k) {
    const double theta = 58 * kDeg * std::sqrt(unit()), phi = 2 * kPi * unit();
    const std::uint32_t gps = 1100000000u + static_cast<std::uint32_t>(300000000 * unit());
    const double start = gps - 0.5, end = gps + 0.5;
    double ra = 0, dec = 0;
    quarn2radec(0, 0, gps, theta, phi, &ra, &dec);
    TExposureOptions of;
    of.frame = TExposureFrame::kOfDate;
    const TExposure ofDate(&start, &end, 1, nullptr, of);
    double e = 0;
    ofDate.Evaluate(&ra, &dec, 1, 60, &e);
    EXPECT_NEAR(e, std::cos(theta), 2e-4) << gps << " " << theta << " " << phi;
    // ICRS: the same local direction through ERFA's observed-to-ICRS (azimuth from north
    // towards east is 90 deg - phi).
    double rc = 0, dc = 0;
    eraAtoc13("A", kPi / 2 - phi, theta, kGPSEpochJD, ErfaUTCDays(gps), 0, observer.lon,
              observer.lat, 0, 0, 0, 0, 0, 0, 0.55, &rc, &dc);
    TExposureOptions o;
    o.frame = TExposureFrame::kICRS;
    const TExposure icrs(&start, &end, 1, nullptr, o);
    const double raIcrs = rc / kDeg, decIcrs = dc / kDeg;
    icrs.Evaluate(&raIcrs, &decIcrs, 1, 60, &e);
    EXPECT_NEAR(e, std::cos(theta), 3e-4) << gps << " " << theta << " " << phi;
  }
}

// Absolute exposure over the whole sky: at every instant the sky integral of A cos(theta)
// within the cut is A pi sin^2(thetaMax), so the map integrates to A pi sin^2 * sum eta dt.
TEST(Uptime, AbsoluteExposureIntegratesOverTheSky) {
  const SmallCase c = Small();
  const double cut = 60, area = 3000;
  for (TExposureFrame frame : {TExposureFrame::kOfDate, TExposureFrame::kICRS}) {
    TExposureOptions o;
    o.frame = frame;
    o.areaKm2 = area;
    const TExposure x(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o);
    // Midpoints in sin(dec) and ra: 2000 x 2000 cells of equal solid angle.
    constexpr int kDec = 2000, kRa = 2000;
    std::vector<double> ra, dec;
    for (int i = 0; i < kDec; ++i)
      for (int j = 0; j < kRa; ++j) {
        dec.push_back(std::asin(-1 + (2 * i + 1.0) / kDec) / kDeg);
        ra.push_back((j + 0.5) * 360.0 / kRa);
      }
    const std::vector<double> e = Evaluate(x, ra, dec, cut);
    double sum = 0;
    for (double v : e) sum += v;
    sum *= 4 * kPi / (kDec * kRa);  // km^2 sr yr
    const double s = std::sin(cut * kDeg);
    const double expected =
        area * kPi * s * s * x.EfficientSeconds() / kQZCExposure::SecondsPerYear;
    EXPECT_NEAR(sum, expected, 1e-4 * expected);
    // Relative and absolute differ by area * T / yr exactly.
    o.areaKm2 = 0;
    const TExposure rel(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o);
    for (std::size_t i = 0; i < ra.size(); i += 997) {
      double r = 0;
      rel.Evaluate(&ra[i], &dec[i], 1, cut, &r);
      EXPECT_NEAR(e[i], r * area * rel.UptimeSeconds() / kQZCExposure::SecondsPerYear,
                  1e-12 * e[i]);
    }
  }
}

// A month of nights (21:00 to 05:00 local mean solar time, about UTC - 4.6 h) sees only part of
// the sidereal day: the map is modulated in right ascension, with its maximum at the sidereal
// time of local midnight. A whole year of the same nights covers sidereal time evenly.
TEST(Uptime, NightsModulateRightAscension) {
  auto nights =
      [](double firstNightGps, int count, std::vector<double>& s, std::vector<double>& e) {
    for (int n = 0; n < count; ++n) {
      s.push_back(firstNightGps + 86400.0 * n);
      e.push_back(firstNightGps + 86400.0 * n + 8 * 3600);
    }
  };
  // 2019-01-15 01:36 UTC is 21:00 at longitude -69.25 deg.
  const double first = 1231551360 + 18;
  std::vector<double> s, e;
  nights(first, 30, s, e);
  const TExposure month(s.data(), e.data(), s.size());
  std::vector<double> ra, dec(360, -35.0);
  for (int k = 0; k < 360; ++k) ra.push_back(k + 0.5);
  std::vector<double> profile = Evaluate(month, ra, dec, 60);
  const TRayleigh h = rayleigh(ra.data(), ra.size(), profile.data());
  // Sidereal time of the nights' middle (01:00 local) half-way through the month: the mean of
  // the 15th and 16th nights' (3.94 min apart).
  double lst14 = 0, lst15 = 0;
  ct2lst(kQZCExposure::OriginLongitudeDeg, UTCDays(first + 14 * 86400 + 4 * 3600), &lst14,
         kGPSEpochJD);
  ct2lst(kQZCExposure::OriginLongitudeDeg, UTCDays(first + 15 * 86400 + 4 * 3600), &lst15,
         kGPSEpochJD);
  const double mid = std::atan2(std::sin(lst14 * 15 * kDeg) + std::sin(lst15 * 15 * kDeg),
                                std::cos(lst14 * 15 * kDeg) + std::cos(lst15 * 15 * kDeg)) /
                     kDeg;
  double dphi = std::fabs(h.phaseDeg - mid);
  dphi = std::min(dphi, 360 - dphi);
  EXPECT_LT(dphi, 0.5) << h.phaseDeg << " " << mid;
  EXPECT_GT(*std::max_element(profile.begin(), profile.end()),
            5 * *std::min_element(profile.begin(), profile.end()));

  std::vector<double> ys, ye;
  nights(first, 365, ys, ye);
  const TExposure year(ys.data(), ye.data(), ys.size());
  profile = Evaluate(year, ra, dec, 60);
  const auto [lo, hi] = std::minmax_element(profile.begin(), profile.end());
  EXPECT_LT(*hi / *lo - 1, 0.01);
}

TEST(Uptime, CoverageEpochsAndBookkeeping) {
  const SmallCase c = Small();
  TExposureOptions o;
  o.frame = TExposureFrame::kICRS;
  o.lstBins = 4096;
  const TExposure x(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o);
  double uptime = 0, efficient = 0;
  for (std::size_t i = 0; i < c.start.size(); ++i) {
    uptime += c.end[i] - c.start[i];
    efficient += c.eta[i] * (c.end[i] - c.start[i]);
  }
  EXPECT_DOUBLE_EQ(x.UptimeSeconds(), uptime);
  EXPECT_DOUBLE_EQ(x.EfficientSeconds(), efficient);
  std::vector<double> coverage(o.lstBins);
  x.Coverage(coverage.data());
  double sum = 0;
  for (double v : coverage) {
    EXPECT_GE(v, -1e-9);
    sum += v;
  }
  EXPECT_NEAR(sum, efficient, 1e-9 * efficient);
  // Each epoch's instant lies within its uptime: the interval of 2021 is the last.
  ASSERT_EQ(x.EpochCount(), 4u);
  double jd = 0;
  gps2jd(1300000000u, &jd);
  EXPECT_NEAR(x.EpochJD(3), jd + 600 / 86400.0 + 69.184 / 86400, 1e-6);
  EXPECT_TRUE(std::isnan(x.EpochJD(4)));
  // One-day epochs (from noon TT) split each interval across a noon.
  o.epochDays = 1;
  std::size_t days = 0;
  for (std::size_t i = 0; i < c.start.size(); ++i) {
    auto day = [](double gps) {
      return std::floor((gps + 51.184) / 86400 + kGPSEpochJD - 2451545.0);
    };
    days += static_cast<std::size_t>(day(c.end[i]) - day(c.start[i])) + 1;
  }
  EXPECT_GE(days, 5u);
  EXPECT_EQ(TExposure(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o).EpochCount(),
            days);
  o.frame = TExposureFrame::kOfDate;
  EXPECT_EQ(TExposure(c.start.data(), c.end.data(), c.start.size(), c.eta.data(), o).EpochCount(),
            1u);
}

// A leap second of a list loaded at run time counts as the compiled-in ones do: an uptime
// interval across the inserted 2027-06-30 23:59:60 gives the coverage of the same interval
// split at the step, on both roads, and its UTC follows the new count after the step (the
// coverage of the hour after it is that of the same UTC hour without the leap second, one GPS
// second later).
TEST(Uptime, ALoadedLeapSecondSplitsAnIntervalAsTheCompiledOnesDo) {
  const std::string path = testing::TempDir() + "exposure_future.list";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(qzctest::kFutureList.c_str(), f);
  std::fclose(f);
  const double step = qzctest::kFutureLeapSecond + 1.0;  // 2027-07-01 00:00:00 after the load
  const double start = step - 1800.25, end = step + 3600.5;
  std::string error;
  for (TExposureFrame frame : {TExposureFrame::kOfDate, TExposureFrame::kICRS}) {
    SCOPED_TRACE(frame == TExposureFrame::kICRS ? "icrs" : "of-date");
    TExposureOptions o;
    o.frame = frame;
    o.lstBins = 1440;
    kVornUtil::UseCompiledLeapSeconds();
    const double after[2] = {step - 1, end - 1};  // the UTC of [step, end) after the load
    std::vector<double> compiledAfter(o.lstBins);
    TExposure(&after[0], &after[1], 1, nullptr, o).Coverage(compiledAfter.data());
    ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(path, &error)) << error;
    const double splitStart[2] = {start, step}, splitEnd[2] = {step, end};
    std::vector<double> whole(o.lstBins), split(o.lstBins), loadedAfter(o.lstBins);
    TExposure(&start, &end, 1, nullptr, o).Coverage(whole.data());
    TExposure(splitStart, splitEnd, 2, nullptr, o).Coverage(split.data());
    TExposure(&step, &end, 1, nullptr, o).Coverage(loadedAfter.data());
    kVornUtil::UseCompiledLeapSeconds();
    double worst = 0, worstShift = 0;
    for (std::size_t k = 0; k < o.lstBins; ++k) {
      worst = std::max(worst, std::fabs(whole[k] - split[k]));
      worstShift = std::max(worstShift, std::fabs(loadedAfter[k] - compiledAfter[k]));
    }
    EXPECT_LE(worst, 1e-9) << "seconds in one bin";
    EXPECT_LE(worstShift, 1e-6) << "seconds in one bin";
  }
  std::remove(path.c_str());
}

TEST(Uptime, BadInputs) {
  const double ok0 = 1e9, ok1 = 1e9 + 10;
  const double bad[][2] = {{kNaN, ok1}, {ok0, kNaN},         {ok1, ok0},
                           {-1, ok1},   {ok0, 4294967296.5}, {-kInf, ok1}};
  for (const auto& b : bad)
    EXPECT_THROW(TExposure(&b[0], &b[1], 1), std::invalid_argument) << b[0] << " " << b[1];
  for (double eta : {-0.1, kNaN, kInf, 1e300})
    EXPECT_THROW(TExposure(&ok0, &ok1, 1, &eta), std::invalid_argument) << eta;
  auto throwsWith = [&](auto change) {
    TExposureOptions o;
    change(o);
    EXPECT_THROW(TExposure(&ok0, &ok1, 1, nullptr, o), std::invalid_argument);
  };
  throwsWith([](TExposureOptions& o) { o.areaKm2 = -1; });
  throwsWith([](TExposureOptions& o) { o.areaKm2 = kNaN; });
  throwsWith([](TExposureOptions& o) { o.areaKm2 = kInf; });
  throwsWith([](TExposureOptions& o) { o.lstBins = 15; });
  throwsWith([](TExposureOptions& o) { o.lstBins = (std::size_t{1} << 24) + 1; });
  throwsWith([](TExposureOptions& o) { o.epochDays = 0.5; });
  throwsWith([](TExposureOptions& o) { o.epochDays = kNaN; });
  throwsWith([](TExposureOptions& o) { o.latitudeDeg = 90.5; });
  throwsWith([](TExposureOptions& o) { o.longitudeDeg = kInf; });
  throwsWith([](TExposureOptions& o) { o.threads = -1; });

  // Directions out of range, and the zenith cut.
  const TExposure x(&ok0, &ok1, 1);
  const double ra[] = {kNaN, kInf, 10, 10, 1e300, -725.5};
  const double dec[] = {0, 0, kNaN, 90.5, -30, -30};
  double out[6];
  x.Evaluate(ra, dec, 6, 60, out);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
  EXPECT_GE(out[4], 0);
  double same = 0;
  const double ra5 = 360 - 5.5;
  x.Evaluate(&ra5, &dec[5], 1, 60, &same);
  EXPECT_NEAR(out[5], same, 1e-12);
  for (double cut : {-0.5, 91.0, kNaN}) {
    x.Evaluate(ra, dec, 1, cut, out);
    EXPECT_TRUE(std::isnan(out[0]));
  }
  // No uptime is refused rather than giving NaN (relative) or 0 (absolute) everywhere.
  EXPECT_THROW(TExposure(nullptr, nullptr, 0), std::invalid_argument);
  TExposureOptions o;
  o.areaKm2 = 1;
  EXPECT_THROW(TExposure(nullptr, nullptr, 0, nullptr, o), std::invalid_argument);
}

TEST(Uptime, SameAnswerOnAnyThreadCountAndAfterAMove) {
  const SmallCase c = Small();
  std::vector<double> ra, dec;
  RandomDirections(5000, 9, ra, dec);
  TExposureOptions o;
  o.frame = TExposureFrame::kICRS;
  o.threads = 1;
  const std::vector<double> one =
      Evaluate(TExposure(c.start.data(), c.end.data(), 4, c.eta.data(), o), ra, dec, 60);
  o.threads = 7;
  TExposure seven(c.start.data(), c.end.data(), 4, c.eta.data(), o);
  TExposure moved = std::move(seven);
  const std::vector<double> many = Evaluate(moved, ra, dec, 60);
  for (std::size_t i = 0; i < ra.size(); ++i) ASSERT_EQ(one[i], many[i]) << i;
}

// --- HEALPix pixel centres ----------------------------------------------------------------------

// healpy 1.16.1, pix2ang(nside, pixel, lonlat=True), printed with 17 digits: the first and last
// pixels, the joints of the caps and the belt, the two kinds of belt ring, a nside that is no
// power of 2 and the largest nside, whose polar pixels need the exact 1 - z.
TEST(Healpix, PixelCentresAreHealpysRingOrdering) {
  struct Case {
    std::int64_t nside, pixel;
    double lon, lat;
  };
  const Case cases[] = {
      {1, 0, 45, 41.810314895778589},
      {1, 11, 315, -41.810314895778617},
      {1, 5, 90, 0},
      {2, 0, 45, 66.44353569089877},
      {2, 47, 315, -66.443535690898756},
      {3, 17, 164.99999999999997, 41.810314895778589},
      {3, 60, 14.999999999999998, -12.839588406904156},
      {7, 293, 167.14285714285714, 0},
      {64, 0, 45, 89.269029291573901},
      {64, 49151, 315, -89.269029291573901},
      {64, 8064, 0.703125, 41.810314895778589},
      {64, 41087, 359.296875, -41.810314895778617},
      {1000, 0, 45, 89.953218190626487},
      {1000, 11999999, 315, -89.953218190626501},
      {100000, 1000000000, 64.721837127141001, 79.524535721591079},
      {536870912, 0, 45, 89.999999912862094},
      {536870912, 5, 67.5, 89.999999825724188},
      {536870912, 3458764513820540927ll, 315, -89.99999991286208},
      {536870912, 1152921502459363328ll, 180, 19.471220709954338},
      {536870912, 576460751229681664ll, 8.3819031715393066e-08, 41.810314895778589},
      {536870912, 576460751229681663ll, 359.99999991618097, 41.81031499123339},
  };
  for (const Case& c : cases) {
    double lon = 0, lat = 0;
    healpix2lonlat(c.nside, c.pixel, &lon, &lat);
    EXPECT_NEAR(lon, c.lon, 1e-12) << c.nside << " " << c.pixel;
    EXPECT_NEAR(lat, c.lat, 1e-12) << c.nside << " " << c.pixel;
  }
  // Every pixel of a small map once: equal areas, so the mean of sin(lat) is 0 and the
  // centres are distinct.
  std::map<std::pair<double, double>, int> seen;
  double sum = 0;
  for (std::int64_t p = 0; p < 12 * 5 * 5; ++p) {
    double lon = 0, lat = 0;
    healpix2lonlat(5, p, &lon, &lat);
    ASSERT_TRUE(lon >= 0 && lon < 360 && lat > -90 && lat < 90) << p;
    sum += std::sin(lat * kDeg);
    ++seen[{lon, lat}];
  }
  EXPECT_EQ(seen.size(), 300u);
  EXPECT_NEAR(sum, 0, 1e-12);
  // Out of range: NaN.
  const std::pair<std::int64_t, std::int64_t> bad[] = {
      {0, 0}, {-4, 0}, {(std::int64_t{1} << 29) + 1, 0}, {4, -1}, {4, 192}, {1, 12}};
  for (const auto& [nside, pixel] : bad) {
    double lon = 0, lat = 0;
    healpix2lonlat(nside, pixel, &lon, &lat);
    EXPECT_TRUE(std::isnan(lon) && std::isnan(lat)) << nside << " " << pixel;
  }
}

}  // namespace
