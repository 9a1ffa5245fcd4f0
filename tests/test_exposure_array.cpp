// The exposure of a real array: a zenith acceptance, the events' own cores, areas per uptime
// interval, the footprint of stations period by period, and uptime that cannot double-count;
// each against a direct integral over time or a sum of single observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCExposure.h"
#include "QZClibrary.h"
#include "SiteConstants.h"
#include "TVornUtil.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kGPSEpochJD = 2444244.5;
constexpr double kG0 = 1230000000;  // 2018-12-28

double UTCDays(double gps) {
  return (gps - kVornUtil::Leap(static_cast<int>(std::floor(gps)))) / 86400;
}

void Core(double x, double y, double* lat, double* lon) {
  double n = 0, e = 0;
  xy2ne(x, y, &n, &e);
  UTMtoLL(kQZC::WGS84, n, e, kQZC::QuarnUTMZone, *lat, *lon);
}

// Direct integral over [t0, t1) of eps(theta) cos(theta) within the cut, seconds, seen from
// (lat, lon) on the of-date road (radec2azel at every instant): Simpson's rule on steps of
// `step` seconds, each step split by bisection where theta crosses the cut or a node of the
// table, so that no discontinuity lies inside a panel.
double Direct(double lat, double lon, double ra, double dec, double t0, double t1, double cut,
              const std::vector<double>& z, const std::vector<double>& e, double step = 2) {
  const auto theta = [&](double t) {
    double az = 0, el = 0;
    radec2azel(lat, lon, ra / 15, dec, UTCDays(t), &az, &el, kGPSEpochJD);
    return 90 - el;
  };
  std::vector<double> edges = z;
  edges.push_back(cut);
  const auto band = [&](double th) {
    int b = 0;
    for (double x : edges) b += th >= x;
    return b;
  };
  const auto f = [&](double th, int b) {
    if (th > cut) return 0.0;
    // The value of the band's own piece, also at its ends.
    double eps = 0;
    if (b == 0) {
      eps = e[0];
    } else if (b >= static_cast<int>(z.size())) {
      eps = e.back();
    } else {
      const std::size_t i = static_cast<std::size_t>(b - 1);
      eps = z[i + 1] > z[i] ? e[i] + (e[i + 1] - e[i]) * (th - z[i]) / (z[i + 1] - z[i]) : e[i + 1];
    }
    return eps * std::cos(th * kDeg);
  };
  double sum = 0;
  for (double a = t0; a < t1; a += step) {
    const double b = std::min(t1, a + step);
    std::vector<double> cuts = {a};
    double lo = a;
    int bandLo = band(theta(a));
    // Split at each crossing, in order (a handful at most within a step).
    for (int crossing = 0; crossing < 8 && band(theta(b)) != bandLo; ++crossing) {
      double x = lo, y = b;
      for (int k = 0; k < 60; ++k) {
        const double m = (x + y) / 2;
        (band(theta(m)) == bandLo ? x : y) = m;
      }
      cuts.push_back(y);
      lo = y;
      bandLo = band(theta(std::min(b, y + 1e-6)));
    }
    cuts.push_back(b);
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
      const double u = cuts[p], v = cuts[p + 1], m = (u + v) / 2;
      const int bb = band(theta(m));
      if (theta(m) > cut) continue;
      sum += (v - u) / 6 * (f(theta(u), bb) + 4 * f(theta(m), bb) + f(theta(v), bb));
    }
  }
  return sum;
}

void Directions(std::size_t n, std::uint64_t seed, std::vector<double>* ra,
                std::vector<double>* dec) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (std::size_t i = 0; i < n; ++i) {
    ra->push_back(360 * u(g));
    dec->push_back(std::asin(2 * u(g) - 1) / kDeg * 0.999);  // within the field mostly
  }
}

}  // namespace

// A step and a linear acceptance against the direct integral, on two intervals; a constant
// table is the plain exposure scaled.
TEST(Acceptance, StepAndLinearMatchADirectIntegral) {
  const std::vector<double> start = {kG0, kG0 + 86400}, end = {kG0 + 5 * 3600, kG0 + 86400 + 7200};
  const double cut = 60;
  std::vector<double> ra, dec;
  Directions(60, 3, &ra, &dec);
  struct Table {
    const char* name;
    std::vector<double> z, e;
    double tolerance;  // of the exposure's maximum, besides the binning bound
  };
  const Table tables[] = {{"plain", {0}, {1}, 0},
                          {"step", {0, 30, 30}, {1, 1, 0.5}, 0},
                          {"linear", {0, 60}, {1, 0.4}, 2e-4},
                          {"ramp and plateau", {10, 45, 50}, {0.2, 1, 1}, 2e-4}};
  const double lat = kQZCExposure::OriginLatitudeDeg, lon = kQZCExposure::OriginLongitudeDeg;
  const double total = (end[0] - start[0]) + (end[1] - start[1]);
  for (const Table& t : tables) {
    TExposureOptions o;
    o.frame = TExposureFrame::kOfDate;
    o.acceptanceZenithDeg = t.z.data();
    o.acceptanceEfficiency = t.e.data();
    o.acceptanceCount = t.z.size();
    const TExposure x(start.data(), end.data(), 2, nullptr, o);
    std::vector<double> got(ra.size());
    x.Evaluate(ra.data(), dec.data(), ra.size(), cut, got.data());
    const double bound = 2 * 2 * 86164.0905 / 86400;  // seconds: two intervals
    double worst = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
      double direct = 0;
      for (int k = 0; k < 2; ++k)
        direct += Direct(lat, lon, ra[i], dec[i], start[k], end[k], cut, t.z, t.e);
      EXPECT_NEAR(got[i] * total, direct, bound + t.tolerance * total)
          << t.name << " ra " << ra[i] << " dec " << dec[i];
      worst = std::max(worst, std::fabs(got[i] * total - direct));
    }
    RecordProperty(std::string("worst_seconds_") + t.name, std::to_string(worst));
  }
  // A constant efficiency: the plain exposure times it, up to rounding.
  const double z1[] = {0}, e1[] = {0.25};
  TExposureOptions o;
  o.acceptanceZenithDeg = z1;
  o.acceptanceEfficiency = e1;
  o.acceptanceCount = 1;
  const TExposure flat(start.data(), end.data(), 2, nullptr, o), plain(start.data(), end.data(), 2);
  std::vector<double> a(ra.size()), b(ra.size());
  flat.Evaluate(ra.data(), dec.data(), ra.size(), cut, a.data());
  plain.Evaluate(ra.data(), dec.data(), ra.size(), cut, b.data());
  for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_NEAR(a[i], 0.25 * b[i], 1e-12) << i;
  // Options() holds the object's own copy.
  EXPECT_NE(flat.Options().acceptanceZenithDeg, z1);
  EXPECT_EQ(flat.Options().acceptanceEfficiency[0], 0.25);
}

TEST(Acceptance, BadTablesAreNamed) {
  const double t0 = kG0, t1 = kG0 + 100;
  struct Bad {
    std::vector<double> z, e;
    const char* message;
  };
  const Bad bad[] = {
      {{0, -1}, {1, 1}, "zenith 1 is not within"}, {{0, 91}, {1, 1}, "zenith 1 is not within"},
      {{10, 5}, {1, 1}, "zenith 1 is below"},      {{5, 5, 5}, {1, 1, 1}, "zenith 2 is the third"},
      {{0, 10}, {1, NAN}, "efficiency 1 is not"},  {{0, 10}, {-0.5, 1}, "efficiency 0 is not"}};
  for (const Bad& b : bad) {
    TExposureOptions o;
    o.acceptanceZenithDeg = b.z.data();
    o.acceptanceEfficiency = b.e.data();
    o.acceptanceCount = b.z.size();
    try {
      TExposure(&t0, &t1, 1, nullptr, o);
      ADD_FAILURE() << b.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
}

// Each event seen from its core: the same as an observer placed there, and against the direct
// integral at the edge of the field of view, where the origin sees nothing.
TEST(Cores, EachEventIsSeenFromItsCore) {
  const std::vector<double> start = {kG0}, end = {kG0 + 86400};
  const double cut = 60;
  const double xs[] = {0, 10000, -20000, 5000}, ys[] = {0, 10000, 3000, -30000};
  std::vector<double> ra, dec;
  Directions(40, 8, &ra, &dec);
  const TExposure origin(start.data(), end.data(), 1);
  for (int c = 0; c < 4; ++c) {
    double lat = 0, lon = 0;
    Core(xs[c], ys[c], &lat, &lon);
    TExposureOptions o;
    o.latitudeDeg = lat;
    o.longitudeDeg = lon;
    const TExposure there(start.data(), end.data(), 1, nullptr, o);
    std::vector<double> x(ra.size(), xs[c]), y(ra.size(), ys[c]), at(ra.size()), want(ra.size());
    origin.EvaluateAt(ra.data(), dec.data(), x.data(), y.data(), ra.size(), cut, at.data());
    there.Evaluate(ra.data(), dec.data(), ra.size(), cut, want.data());
    // The shift moves the binning by under a bin: within the binning bound.
    for (std::size_t i = 0; i < ra.size(); ++i)
      EXPECT_NEAR(at[i], want[i], 4 * 86164.0905 / 86400 / 86400) << c << " " << i;
  }
  // The case: 10 km north, near dec = latitude + cut, of date.
  TExposureOptions o;
  o.frame = TExposureFrame::kOfDate;
  const TExposure x(start.data(), end.data(), 1, nullptr, o);
  double lat = 0, lon = 0;
  Core(0, 10000, &lat, &lon);
  for (double d : {24.72, 24.78, 24.82}) {
    const double r = 30, cx = 0, cy = 10000;
    double atOrigin = 0, atCore = 0;
    x.Evaluate(&r, &d, 1, cut, &atOrigin);
    x.EvaluateAt(&r, &d, &cx, &cy, 1, cut, &atCore);
    const double direct = Direct(lat, lon, r, d, start[0], end[0], cut, {0}, {1}, 10) / 86400;
    EXPECT_NEAR(atCore, direct, 2 * 86164.0905 / 86400 / 86400) << d;
    EXPECT_GT(atCore, 0) << d;
    if (d > 24.76) {
      EXPECT_EQ(atOrigin, 0) << d;
    }
  }
  // Cores out of the plane's range or NaN: NaN; a footprint refuses cores.
  const double r = 0, d = -30, far = 2e5, nan = NAN, zero = 0;
  double out = 0;
  x.EvaluateAt(&r, &d, &far, &zero, 1, cut, &out);
  EXPECT_TRUE(std::isnan(out));
  x.EvaluateAt(&r, &d, &zero, &nan, 1, cut, &out);
  EXPECT_TRUE(std::isnan(out));
}

// Areas per interval: the sum of each interval's exposure times its area; relative divided by
// the total area * time. Of date, where one epoch serves all (on the ICRS the two intervals'
// epoch bin takes the mean instant of both, unlike each alone).
TEST(Growth, AreasPerIntervalAndTwoPeriodsOfStations) {
  const std::vector<double> start = {kG0, kG0 + 200000}, end = {kG0 + 86400, kG0 + 200000 + 43200};
  const std::vector<double> area = {1000, 3000};
  std::vector<double> ra, dec;
  Directions(50, 11, &ra, &dec);
  const double cut = 60;
  TUptime u;
  u.startGps = start.data();
  u.endGps = end.data();
  u.count = 2;
  u.areaKm2 = area.data();
  TExposureOptions ofDate;
  ofDate.frame = TSkyFrame::kOfDate;
  const TExposure grown(u, ofDate);
  std::vector<double> got(ra.size()), one(ra.size()), two(ra.size());
  grown.Evaluate(ra.data(), dec.data(), ra.size(), cut, got.data());
  TExposureOptions o1 = ofDate, o2 = ofDate;
  o1.areaKm2 = area[0];
  o2.areaKm2 = area[1];
  TExposure(&start[0], &end[0], 1, nullptr, o1)
      .Evaluate(ra.data(), dec.data(), ra.size(), cut, one.data());
  TExposure(&start[1], &end[1], 1, nullptr, o2)
      .Evaluate(ra.data(), dec.data(), ra.size(), cut, two.data());
  for (std::size_t i = 0; i < ra.size(); ++i)
    EXPECT_NEAR(got[i], one[i] + two[i], 1e-9 * (one[i] + two[i]) + 1e-12) << i;
  EXPECT_EQ(grown.AreaSeconds(), 1000 * 86400.0 + 3000 * 43200.0);
  TExposureOptions rel = ofDate;
  rel.relative = true;
  const TExposure relative(u, rel);
  std::vector<double> r(ra.size());
  relative.Evaluate(ra.data(), dec.data(), ra.size(), cut, r.data());
  for (std::size_t i = 0; i < ra.size(); ++i)
    EXPECT_NEAR(r[i], got[i] * kQZCExposure::SecondsPerYear / grown.AreaSeconds(), 1e-12) << i;

  // Two periods of a footprint, a 12 x 12 grid of 5 km over 55 km (six latitude nodes), then a
  // 9 x 9 grid of 1.5 km over 12 km, against the sum over stations of single observers (the
  // options' latitude and longitude).
  std::vector<TArrayPeriod> periods(2);
  std::vector<double> sx[2], sy[2], sa[2];
  const int side[2] = {12, 9};
  const double spacing[2] = {5000, 1500};
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < side[p]; ++i)
      for (int j = 0; j < side[p]; ++j) {
        sx[p].push_back((i - side[p] / 2) * spacing[p] + 20000);
        sy[p].push_back((j - side[p] / 2) * spacing[p] - 5000);
        sa[p].push_back(spacing[p] * spacing[p] / 1e6);
      }
    periods[p].x = sx[p].data();
    periods[p].y = sy[p].data();
    periods[p].areaKm2 = sa[p].data();
    periods[p].count = sx[p].size();
  }
  periods[0].startGps = kG0 - 1000;
  periods[0].endGps = kG0 + 100000;
  periods[1].startGps = kG0 + 100000;
  periods[1].endGps = kG0 + 300000;
  TUptime fu;
  fu.startGps = start.data();
  fu.endGps = end.data();
  fu.count = 2;
  fu.periods = periods.data();
  fu.periodCount = 2;
  for (TExposureFrame frame : {TExposureFrame::kOfDate, TExposureFrame::kICRS}) {
    TExposureOptions fo;
    fo.frame = frame;
    const TExposure footprint(fu, fo);
    std::vector<double> f(ra.size()), sum(ra.size(), 0.0), single(ra.size());
    footprint.Evaluate(ra.data(), dec.data(), ra.size(), cut, f.data());
    double peak = 0;
    for (int p = 0; p < 2; ++p)
      for (std::size_t k = 0; k < sx[p].size(); ++k) {
        TExposureOptions so = fo;
        Core(sx[p][k], sy[p][k], &so.latitudeDeg, &so.longitudeDeg);
        so.areaKm2 = sa[p][k];
        TExposure(&start[p], &end[p], 1, nullptr, so)
            .Evaluate(ra.data(), dec.data(), ra.size(), cut, single.data());
        for (std::size_t i = 0; i < ra.size(); ++i) sum[i] += single[i];
      }
    for (double v : sum) peak = std::max(peak, v);
    double worst = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
      EXPECT_NEAR(f[i], sum[i], 1e-4 * peak) << "ra " << ra[i] << " dec " << dec[i];
      worst = std::max(worst, std::fabs(f[i] - sum[i]) / peak);
    }
    RecordProperty(frame == TExposureFrame::kICRS ? "worst_of_peak_icrs" : "worst_of_peak_of_date",
                   std::to_string(worst));
    EXPECT_NEAR(footprint.AreaSeconds(), 3600 * 86400.0 + 182.25 * 43200.0, 1e-6);
  }
  // An interval outside every period, overlapping periods, and cores with a footprint.
  periods[1].startGps = kG0 + 250000;
  EXPECT_THROW(TExposure{fu}, std::invalid_argument);
  periods[1].startGps = kG0 + 50000;
  EXPECT_THROW(TExposure{fu}, std::invalid_argument);
  periods[1].startGps = kG0 + 100000;
  const TExposure fine(fu);
  double out = 0;
  const double zero = 0;
  EXPECT_THROW(fine.EvaluateAt(&ra[0], &dec[0], &zero, &zero, 1, cut, &out), std::invalid_argument);
}

// Overlapping intervals are refused naming the pair, or merged when asked: a day and its second
// half count one day, not one and a half.
TEST(UptimeChecks, OverlapsEmptyAndReversedIntervalsAreNamed) {
  const auto message = [](std::vector<double> s, std::vector<double> e) {
    try {
      TExposure(s.data(), e.data(), s.size());
    } catch (const std::invalid_argument& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  EXPECT_NE(message({kG0, kG0 + 5e5, kG0 + 43200}, {kG0 + 86400, kG0 + 6e5, kG0 + 86400})
                .find("intervals 0 and 2 overlap"),
            std::string::npos);
  EXPECT_NE(message({kG0, kG0 + 10}, {kG0 + 5, kG0 + 10}).find("interval 1 is empty"),
            std::string::npos);
  EXPECT_NE(message({kG0, kG0 + 10}, {kG0 + 5, kG0 + 9}).find("interval 1 is reversed"),
            std::string::npos);
  EXPECT_EQ(message({kG0, kG0 + 86400}, {kG0 + 86400, kG0 + 2 * 86400}), "accepted");

  const std::vector<double> s = {kG0, kG0 + 43200}, e = {kG0 + 86400, kG0 + 86400};
  TExposureOptions o;
  o.areaKm2 = 3000;
  o.mergeOverlaps = true;
  const TExposure merged(s.data(), e.data(), 2, nullptr, o);
  o.mergeOverlaps = false;
  const TExposure day(s.data(), e.data(), 1, nullptr, o);
  EXPECT_EQ(merged.UptimeSeconds(), 86400);
  std::vector<double> ra, dec;
  Directions(30, 1, &ra, &dec);
  std::vector<double> a(ra.size()), b(ra.size());
  merged.Evaluate(ra.data(), dec.data(), ra.size(), 60, a.data());
  day.Evaluate(ra.data(), dec.data(), ra.size(), 60, b.data());
  for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  // Merged, the common time takes the first listed interval's efficiency.
  const std::vector<double> s2 = {kG0 + 1000, kG0}, e2 = {kG0 + 2000, kG0 + 3000}, eta = {0.5, 1.0};
  o.mergeOverlaps = true;
  const TExposure mixed(s2.data(), e2.data(), 2, eta.data(), o);
  EXPECT_EQ(mixed.UptimeSeconds(), 3000);
  EXPECT_EQ(mixed.EfficientSeconds(), 1000 * 1.0 + 1000 * 0.5 + 1000 * 1.0);
}

TEST(Footprint, PolygonCellsTileTheInterior) {
  const double rx[] = {0, 3000, 3000, 0}, ry[] = {0, 0, 2000, 2000};
  ASSERT_EQ(polygoncells(rx, ry, 4, 1000, nullptr, nullptr, nullptr, 0), 6u);
  std::vector<double> x(6), y(6), a(6);
  polygoncells(rx, ry, 4, 1000, x.data(), y.data(), a.data(), 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(a[k], 1.0);
    EXPECT_EQ(std::fmod(x[k], 1000.0), 500.0);
  }
  // A triangle off the grid, in cells of 100 m: the cells whose centre a half-plane test of
  // each edge puts inside, and about its area (50.1 km^2).
  const double tx[] = {-5030, 4980, -5030}, ty[] = {10, 10, 10020};
  const std::size_t n = polygoncells(tx, ty, 3, 100, nullptr, nullptr, nullptr, 0);
  std::size_t inside = 0;
  for (int i = -60; i < 60; ++i)
    for (int j = -10; j < 110; ++j) {
      const double cx = (i + 0.5) * 100, cy = (j + 0.5) * 100;
      bool in = true;
      for (int k = 0; k < 3; ++k) {
        const int l = (k + 1) % 3;
        in = in && (tx[l] - tx[k]) * (cy - ty[k]) - (ty[l] - ty[k]) * (cx - tx[k]) > 0;
      }
      inside += in;
    }
  EXPECT_EQ(n, inside);
  EXPECT_NEAR(static_cast<double>(n) * 0.01, 0.5 * 10010 * 10010 / 1e6, 1);
  // Either sense of the vertices, the same cells.
  const double rtx[] = {-5030, 4980, -5030}, rty[] = {10020, 10, 10};
  EXPECT_EQ(polygoncells(rtx, rty, 3, 100, nullptr, nullptr, nullptr, 0), n);
  const double bad[] = {0, NAN, 1};
  EXPECT_THROW(polygoncells(bad, ry, 3, 100, nullptr, nullptr, nullptr, 0), std::invalid_argument);
  EXPECT_THROW(polygoncells(rx, ry, 2, 100, nullptr, nullptr, nullptr, 0), std::invalid_argument);
  EXPECT_THROW(polygoncells(rx, ry, 4, 0.5, nullptr, nullptr, nullptr, 0), std::invalid_argument);
}
