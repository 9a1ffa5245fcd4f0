// Shower arrival directions from the site frame to the sky.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZClibrary.h"
#include "SkyTestUtil.h"

namespace {

using namespace qzctest;

constexpr std::uint32_t kGPS = 1000000000;  // 2011-09-14 01:46:25 UTC

// What the chain must hand to azel2radec: the observer of the site-plane point and the azimuth
// folded by the loop rule "while > 180 subtract 360, then while < -180 add 360".
void ExpectedRaDec(double x, double y, std::uint32_t gps, double theta, double phi, double* ra,
                   double* dec) {
  double az = phi * -57.29577951308232 + 270;
  while (az > 180) az -= 360;
  while (az < -180) az += 360;
  double n = 0, e = 0, lat = 0, lon = 0, base = 0, days = 0;
  xy2ne(x, y, &n, &e);
  UTMtoLL(23, n, e, "19H", lat, lon);
  gps2jd(gps, &base, &days);
  azel2radec(lat, lon, az, theta * -57.29577951308232 + 90, days, ra, dec, base);
  *ra *= 15;
}

TEST(quarn2radec, WorkedDirections) {
  struct Case {
    double x, y, thetaDeg, phi, ra, dec;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 310.05164, -35.250006},              // vertical: ra = 15 lst, dec = latitude
      {0, 0, 0, 2.0, 310.05164, -35.250006},            // ... whatever phi is
      {0, 0, 30, kPi / 2, 310.05164, -5.250006},        // from the north, on the meridian
      {1000, 2000, 30, kPi / 2, 310.06263, -5.231982},  // another point is another observer
  };
  for (const Case& c : cases) {
    double ra = 0, dec = 0;
    quarn2radec(c.x, c.y, kGPS, Rad(c.thetaDeg), c.phi, &ra, &dec);
    EXPECT_NEAR(ra, c.ra, 1e-5) << c.x << " " << c.y << " " << c.phi;
    EXPECT_NEAR(dec, c.dec, 1e-5) << c.x << " " << c.y << " " << c.phi;
  }
}

TEST(quarn2radec, AzimuthFoldMatchesTheLoopRule) {
  // phi 0, pi/2, pi, -pi/2, 3pi/2, 2pi and 5pi/2 fold to -90, 180, 90, 0, 0, -90 and -180;
  // the sweep covers several turns either way.
  for (double phi = -10 * kPi; phi <= 10 * kPi; phi += kPi / 4) {
    for (double thetaDeg : {0.0, 25.0, 60.0, 95.0}) {
      double ra = 0, dec = 0, refRa = 0, refDec = 0;
      quarn2radec(150, -300, kGPS, Rad(thetaDeg), phi, &ra, &dec);
      ExpectedRaDec(150, -300, kGPS, Rad(thetaDeg), phi, &refRa, &refDec);
      EXPECT_EQ(ra, refRa) << "phi " << phi;
      EXPECT_EQ(dec, refDec) << "phi " << phi;
    }
  }
}

// Each thread keeps the observer of the last site-plane point: repeats, changes of point, the
// two zeros, NaN and other threads must all give exactly the straightforward chain.
TEST(quarn2radec, KeptObserverGivesTheStraightforwardChain) {
  struct Point {
    double x, y;
  };
  const Point points[] = {{0, 0},       {0, 0},
                          {1000, 2000}, {0, 0},
                          {-0.0, 0},    {0, -0.0},
                          {0, 0},       {1000, 2000},
                          {1000, 2000}, {kNaN, 0},
                          {kNaN, 0},    {0, kInf},
                          {0, 0},       {-25000.5, 31000.25}};
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  auto mismatches = [&](int thread) {
    int bad = 0;
    for (int round = 0; round < 50; ++round) {
      for (int k = 0; k < 14; ++k) {
        const Point& p = points[(k * (thread + 1) + round) % 14];
        const std::uint32_t gps = kGPS + 977u * static_cast<std::uint32_t>(round * 14 + k);
        const double theta = Rad(5 + k * 5), phi = -kPi + 0.45 * k;
        double ra = 0, dec = 0, refRa = 0, refDec = 0;
        quarn2radec(p.x, p.y, gps, theta, phi, &ra, &dec);
        ExpectedRaDec(p.x, p.y, gps, theta, phi, &refRa, &refDec);
        bad += !same(ra, refRa) || !same(dec, refDec);
      }
    }
    return bad;
  };
  EXPECT_EQ(mismatches(0), 0);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) threads.emplace_back([&, t] { bad += mismatches(t); });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(quarn2radec, NonFiniteOrHugeAzimuthGivesNaN) {
  for (double phi : {kInf, -kInf, kNaN, 1e300, -1e17}) {
    double ra = 0, dec = 0;
    quarn2radec(0, 0, kGPS, 0.3, phi, &ra, &dec);
    EXPECT_TRUE(std::isnan(ra) && std::isnan(dec)) << phi;
  }
  double ra = 0, dec = 0;
  quarn2radec(0, 0, kGPS, kNaN, 0.3, &ra, &dec);
  EXPECT_TRUE(std::isnan(ra) && std::isnan(dec));
}

TEST(quarn2gal, ContinuesThroughTheGalacticFrame) {
  double l = 0, b = 0, ra = 0, dec = 0, refL = 0, refB = 0;
  quarn2gal(0, 0, kGPS, Rad(30), kPi / 2, &l, &b, 2000);
  EXPECT_NEAR(l, 41.03215, 1e-5);
  EXPECT_NEAR(b, -26.53347, 1e-5);
  quarn2radec(0, 0, kGPS, Rad(30), kPi / 2, &ra, &dec);
  radec2gal(ra / 15, dec, &refL, &refB, 2000);
  EXPECT_EQ(l, refL);
  EXPECT_EQ(b, refB);

  l = 111, b = 222;
  testing::internal::CaptureStdout();
  quarn2gal(0, 0, kGPS, Rad(30), kPi / 2, &l, &b, 1950);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "At this time, the only equinox possible is 2000\n");
  EXPECT_EQ(l, 111);
  EXPECT_EQ(b, 222);
}

}  // namespace
