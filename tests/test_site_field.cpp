// The ICRS road's observer at a site-plane core from the field fitted over the square of
// +-100 km (SiteField.h) against the exact observer (the UTM inverse, the grid convergence and
// MakeObserverSite at each point): the ICRS direction it gives over the whole square, its
// edges and corners within 0.001 mas of the exact frame's (measured: 1.4e-15 rad); the
// exact observer bit for bit at the origin and outside the square; and the public functions
// that use it (quarn2icrs, icrs2quarn, showers2sky's true azimuth) against the horizontal road
// at the core's exact position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "IcrsRoad.h"
#include "QZCBatch.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "SiteConstants.h"
#include "SiteField.h"
#include "SkyCore.h"

namespace {

using kQZC::detail::TIcrsInstant;
using kQZC::detail::TObserverFrame;
using kQZC::detail::TObserverSite;

constexpr double kHalf = kQZC::detail::kFieldHalfWidth;
constexpr double kMasRad = 4.84813681109536e-9;  // 1 mas in radians
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Sci(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

bool SameBits(const TObserverSite& a, const TObserverSite& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TObserverSite Exact(double x, double y) {
  TObserverSite site;
  kQZC::detail::ExactObserverSite(x, y, &site);
  return site;
}

TObserverSite Fitted(double x, double y) {
  TObserverSite site;
  kQZC::detail::SiteObserverAt(x, y, &site);
  return site;
}

// Angle between two vectors, radians, well conditioned at small angles.
double Angle(const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]),
                    a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

// The largest angle between the ICRS directions that two observers give to the same local
// directions (the zenith, and at 45 and 89 deg from it in eight azimuths) at three instants,
// under the default Earth orientation's small pole (MakeObserverFrameSmall) and a given one
// (MakeObserverFrame).
double DirectionError(const TObserverSite& a, const TObserverSite& b) {
  std::vector<std::vector<double>> local = {{0, 0, 1}};
  for (double zenith : {45.0, 89.0}) {
    for (int k = 0; k < 8; ++k) {
      const double z = zenith * kQZC::Deg2Rad, phi = k * 45 * kQZC::Deg2Rad;
      local.push_back({std::sin(z) * std::cos(phi), std::sin(z) * std::sin(phi), std::cos(z)});
    }
  }
  double worst = 0;
  for (double gps : {1e9, 1.4e9 + 0.37, 1.7e9}) {
    for (bool small : {true, false}) {
      const double xp = small ? 1.2e-6 : 2.4e-6, yp = small ? 1.9e-6 : -0.7e-6;
      TObserverFrame fa, fb;
      if (small) {
        kQZC::detail::MakeObserverFrameSmall(a, xp, yp, &fa);
        kQZC::detail::MakeObserverFrameSmall(b, xp, yp, &fb);
        kQZC::detail::SmallToHaDec(a, &fa);
        kQZC::detail::SmallToHaDec(b, &fb);
      } else {
        kQZC::detail::MakeObserverFrame(a, xp, yp, &fa);
        kQZC::detail::MakeObserverFrame(b, xp, yp, &fb);
      }
      TIcrsInstant ia, ib;
      EXPECT_TRUE(kQZC::detail::MakeIcrsInstant(fa, gps, 0.1, &ia));
      EXPECT_TRUE(kQZC::detail::MakeIcrsInstant(fb, gps, 0.1, &ib));
      for (const auto& d : local) {
        double pa[3], pb[3];
        kQZC::detail::LocalToIcrs(fa, ia, d.data(), pa);
        kQZC::detail::LocalToIcrs(fb, ib, d.data(), pb);
        worst = std::max(worst, Angle(pa, pb));
      }
    }
  }
  return worst;
}

// The points: a grid over the square with its edges and corners, and the square's rim a
// metre and an ulp inside.
std::vector<std::pair<double, double>> FieldPoints() {
  std::vector<std::pair<double, double>> points;
  constexpr int kSide = 65;  // every 3.125 km
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      points.emplace_back(-kHalf + 2 * kHalf * i / (kSide - 1),
                          -kHalf + 2 * kHalf * j / (kSide - 1));
    }
  }
  const double inside[] = {kHalf - 1, std::nextafter(kHalf, 0.0), kHalf};
  for (double r : inside) {
    for (double along : {-1.0, -0.5, 0.0, 0.3, 1.0}) {
      points.emplace_back(r, along * kHalf);
      points.emplace_back(-r, along * kHalf);
      points.emplace_back(along * kHalf, r);
      points.emplace_back(along * kHalf, -r);
    }
  }
  // Near the origin, where the series is small against the origin's values.
  for (double r : {1e-3, 1.0, 50.0, 1000.0}) points.emplace_back(r, -r);
  return points;
}

TEST(SiteField, TermsGiveTheObserverBackBitForBit) {
  // The field's terms and the observer assembled from them are MakeObserverSite's, element
  // for element (its matrices written out as products), wherever the exact observer is made.
  const double points[][2] = {{0, 0},        {-7513.7, 2744.4}, {1e5, -1e5},
                              {-3e4, 6.1e4}, {2e5, 0},          {-1e6, 3e5}};
  for (const auto& p : points) {
    const TObserverSite exact = Exact(p[0], p[1]);
    double terms[kQZC::detail::kFieldTerms];
    kQZC::detail::FieldTerms(exact, terms);
    TObserverSite back;
    std::memset(&back, 0xff, sizeof back);
    kQZC::detail::AssembleObserverSite(terms, &back);
    EXPECT_TRUE(SameBits(back, exact)) << p[0] << ", " << p[1];
  }
}

TEST(SiteField, TheOriginAndPointsOutsideTheSquareAreExactBitForBit) {
  struct Case {
    double x, y;
  };
  const double past = std::nextafter(kHalf, 2 * kHalf);
  const Case cases[] = {
      {0, 0},         {-0.0, 0},     {0, -0.0},    {past, 0},   {0, -past},
      {kHalf + 1, 0}, {-1.5e5, 2e4}, {3e4, 1.2e5}, {1e6, -1e6}, {-past, past},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_TRUE(SameBits(Fitted(c.x, c.y), Exact(c.x, c.y)));
    const kQZC::detail::TSitePoint p = kQZC::detail::SitePointAt(c.x, c.y);
    double aN = 0, aE = 0;
    kQZC::detail::SiteAxisAt(c.x, c.y, &aN, &aE);
    EXPECT_EQ(aN, p.aN);
    EXPECT_EQ(aE, p.aE);
  }
  // Not finite: outside, so NaN as the exact observer gives.
  for (double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
    const TObserverSite site = Fitted(bad, 0);
    EXPECT_TRUE(std::isnan(site.toHaDec[0][0]) && std::isnan(site.itrs[0])) << bad;
    double aN = 0, aE = 0;
    kQZC::detail::SiteAxisAt(0, bad, &aN, &aE);
    EXPECT_TRUE(std::isnan(aN) && std::isnan(aE)) << bad;
  }
}

TEST(SiteField, OverTheSquareTheSkyIsTheExactFramesWithinAMicroarcsecond) {
  // The ICRS direction through the fitted observer against the exact one's, every term of
  // the observer, and the axis alone (the true azimuth's), over the grid, the rim and the
  // corners. The bound is the road's: 0.001 mas; the field does far better (1.4e-15 rad,
  // recorded), and the bounds of 4e-15 below hold it to that.
  double worstDirection = 0, worstMatrix = 0, worstLongitude = 0, worstPosition = 0, worstAxis = 0;
  for (const auto& [x, y] : FieldPoints()) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    ASSERT_TRUE(kQZC::detail::InField(x, y));
    const TObserverSite exact = Exact(x, y), fitted = Fitted(x, y);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        worstMatrix = std::max(worstMatrix, std::fabs(fitted.toHaDec[i][j] - exact.toHaDec[i][j]));
        EXPECT_EQ(fitted.fromHaDec[i][j], fitted.toHaDec[j][i]);
      }
    }
    worstLongitude = std::max({worstLongitude, std::fabs(fitted.alpha0 - exact.alpha0),
                               std::fabs(fitted.cosLon - exact.cosLon),
                               std::fabs(fitted.sinLon - exact.sinLon)});
    for (int i = 0; i < 3; ++i)
      worstPosition = std::max(worstPosition, std::fabs(fitted.itrs[i] - exact.itrs[i]));
    double aN = 0, aE = 0;
    kQZC::detail::SiteAxisAt(x, y, &aN, &aE);
    EXPECT_EQ(aE, fitted.toHaDec[1][0]);
    EXPECT_EQ(-aN, fitted.toHaDec[1][1]);
    const kQZC::detail::TSitePoint p = kQZC::detail::SitePointAt(x, y);
    worstAxis = std::max({worstAxis, std::fabs(aN - p.aN), std::fabs(aE - p.aE)});
    worstDirection = std::max(worstDirection, DirectionError(fitted, exact));
  }
  EXPECT_LE(worstDirection, 0.001 * kMasRad);
  EXPECT_LE(worstDirection, 4e-15);
  EXPECT_LE(worstMatrix, 4e-15);
  EXPECT_LE(worstLongitude, 4e-15);
  EXPECT_LE(worstAxis, 4e-15);
  EXPECT_LE(worstPosition, 1e-3);  // m; the diurnal aberration moves 1e-13 rad a metre
  RecordProperty("worst_direction_rad", Sci(worstDirection));
  RecordProperty("worst_direction_mas", Sci(worstDirection / kMasRad));
  RecordProperty("worst_matrix", Sci(worstMatrix));
  RecordProperty("worst_longitude", Sci(worstLongitude));
  RecordProperty("worst_axis", Sci(worstAxis));
  RecordProperty("worst_position_m", Sci(worstPosition));
}

TEST(SiteField, ThreadsMeetingItFirstGetOneField) {
  // The field is fitted once, by whichever thread comes first; the others wait for it and
  // read the same coefficients. Run alone (CTest runs each case in its own process), the
  // threads here are the first to ask.
  constexpr int kThreads = 6;
  const double x = -4.2e4, y = 8.8e4;
  std::vector<TObserverSite> sites(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { kQZC::detail::SiteObserverAt(x, y, &sites[t]); });
  }
  for (auto& t : threads) t.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_TRUE(SameBits(sites[t], sites[0])) << t;
  EXPECT_TRUE(SameBits(sites[0], Fitted(x, y)));
}

// --- The public functions at cores ----------------------------------------------------------

TEST(SiteField, QuarnToIcrsAtACoreIsTheHorizontalRoadsAtTheCoresPosition) {
  // quarn2icrs through the field against azel2icrs of quarn2azel's horizontal direction at
  // the core's exact latitude and longitude and the plane's height: the same astrometry, the
  // frame of the core built exactly, in the south-east-up frame. icrs2quarn takes it back.
  struct Case {
    double x, y, u, v;
  };
  const Case cases[] = {
      {-7513.7, 2744.4, -0.766039, 0.141134},
      {99999, -99999, 0.3, 0.4},
      {-1e5, 1e5, -0.5, -0.1},
      {2.5e4, 6e4, 0, 0},
      {-6.1e4, -3.3e4, 0.01, -0.93},
      {1e5, 0, 0.7, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    for (double gps : {1.1e9, 1.35e9 + 0.5}) {
      double ra = 0, dec = 0, lat = 0, lon = 0, az = 0, el = 0, ra2 = 0, dec2 = 0;
      quarn2icrs(c.x, c.y, gps, c.u, c.v, &ra, &dec);
      quarn2azel(c.x, c.y, c.u, c.v, &lat, &lon, &az, &el);
      azel2icrs(lat, lon, kQZC::PlaneReferenceHeight, az, el, gps, &ra2, &dec2);
      const double p[3] = {std::cos(dec * kQZC::Deg2Rad) * std::cos(ra * kQZC::Deg2Rad),
                           std::cos(dec * kQZC::Deg2Rad) * std::sin(ra * kQZC::Deg2Rad),
                           std::sin(dec * kQZC::Deg2Rad)};
      const double q[3] = {std::cos(dec2 * kQZC::Deg2Rad) * std::cos(ra2 * kQZC::Deg2Rad),
                           std::cos(dec2 * kQZC::Deg2Rad) * std::sin(ra2 * kQZC::Deg2Rad),
                           std::sin(dec2 * kQZC::Deg2Rad)};
      EXPECT_LT(Angle(p, q), 0.001 * kMasRad);
      double u = 0, v = 0, zenith = 0, azimuth = 0;
      icrs2quarn(c.x, c.y, gps, ra, dec, &u, &v, &zenith, &azimuth);
      EXPECT_NEAR(u, c.u, 1e-13);
      EXPECT_NEAR(v, c.v, 1e-13);
    }
  }
}

TEST(SiteField, TheTrueAzimuthIsQuarnToAzelsToAFewUlps) {
  // showers2sky's true azimuth takes the field's axis: quarn2azel's az + 180 within a few
  // units in the last place of 360 over the square, bit for bit at the origin and outside.
  struct Case {
    double x, y;
    bool exact;
  };
  const Case cases[] = {
      {0, 0, true},      {1.5e5, 0, true},    {-7513.7, 2744.4, false},
      {1e5, 1e5, false}, {-1e5, -1e5, false}, {3.3e4, -9.1e4, false},
  };
  const double u = 0.42, v = -0.31;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    TShowerColumns in;
    in.count = 1;
    const double gps = 1.3e9;
    in.gpsSeconds = {&gps, 0};
    in.u = {&u, 0};
    in.v = {&v, 0};
    in.x = {&c.x, 0};
    in.y = {&c.y, 0};
    double north = 0;
    TShowerSkyColumns out;
    out.trueAzimuth = &north;
    TBatchOptions options;
    options.frame = TSkyFrame::kICRS;
    showers2sky(in, out, options);
    double lat = 0, lon = 0, az = 0, el = 0;
    quarn2azel(c.x, c.y, u, v, &lat, &lon, &az, &el);
    const double expected = az >= 180 ? az - 180 : az + 180;
    if (c.exact) {
      EXPECT_EQ(north, expected);
    } else {
      EXPECT_NEAR(north, expected, 16 * 360 * std::numeric_limits<double>::epsilon());
    }
  }
}

}  // namespace
