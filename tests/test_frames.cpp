// Galactic and ecliptic frames, obliquity, precession angles and the horizontal compositions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>

#include "QZClibrary.h"
#include "SkyTestUtil.h"

namespace {

using namespace qzctest;

// Galactic coordinates by plain vector geometry from the pole (192.85948, 27.12825) and the
// galactic longitude 122.93192 of the north celestial pole: independent of the library's
// spherical-trigonometry form.
void GalacticByRotation(double raDeg, double dec, double* l, double* b) {
  const double pa = Rad(192.85948), pd = Rad(27.12825), lNode = Rad(122.93192);
  const double p[3] = {std::cos(pd) * std::cos(pa), std::cos(pd) * std::sin(pa), std::sin(pd)};
  // u: the north celestial pole projected on the galactic plane (longitude lNode); v = p x u.
  double u[3] = {-p[2] * p[0], -p[2] * p[1], 1 - p[2] * p[2]};
  const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= n;
  const double v[3] = {p[1] * u[2] - p[2] * u[1], p[2] * u[0] - p[0] * u[2],
                       p[0] * u[1] - p[1] * u[0]};
  double x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = std::cos(lNode) * u[i] - std::sin(lNode) * v[i];
    y[i] = std::sin(lNode) * u[i] + std::cos(lNode) * v[i];
  }
  const double e[3] = {std::cos(Rad(dec)) * std::cos(Rad(raDeg)),
                       std::cos(Rad(dec)) * std::sin(Rad(raDeg)), std::sin(Rad(dec))};
  const double gx = e[0] * x[0] + e[1] * x[1] + e[2] * x[2];
  const double gy = e[0] * y[0] + e[1] * y[1] + e[2] * y[2];
  const double gz = e[0] * p[0] + e[1] * p[1] + e[2] * p[2];
  *l = Deg(std::atan2(gy, gx));
  *b = Deg(std::asin(gz));
}

TEST(Galactic, WorkedValuesAndPoles) {
  double ra = 0, dec = 0, l = 0, b = 0;
  gal2radec(0, 0, &ra, &dec, 2000);  // the galactic centre
  EXPECT_NEAR(ra, 17.76033298673647, 1e-13);
  EXPECT_NEAR(dec, -28.936173960138678, 1e-12);
  radec2gal(ra, dec, &l, &b, 2000);
  EXPECT_LT(SeparationDeg(l, b, 0, 0), 1e-12) << l << " " << b;

  gal2radec(0, 90, &ra, &dec, 2000);  // the north galactic pole
  EXPECT_NEAR(ra, 12.857298666666777, 1e-12);
  EXPECT_NEAR(dec, 27.12825, 1e-12);
  gal2radec(77, -90, &ra, &dec, 2000);
  EXPECT_NEAR(dec, -27.12825, 1e-12);

  radec2gal(192.85948 / 15, 27.12825, &l, &b, 2000);
  EXPECT_NEAR(b, 90, 1e-6);  // asin near 1: the latitude is good to sqrt(epsilon)
  for (double anyRa : {0.0, 5.5, 13.0, 23.9}) {  // the north celestial pole
    radec2gal(anyRa, 90, &l, &b, 2000);
    EXPECT_NEAR(l, 122.93192, 1e-12) << anyRa;
    EXPECT_NEAR(b, 27.12825, 1e-12) << anyRa;
  }
}

TEST(Galactic, AgreesWithVectorRotationOverTheSky) {
  for (double ra = 0.1; ra < 24; ra += 0.7) {
    for (double dec = -89.5; dec <= 89.5; dec += 4.5) {
      double l = 0, b = 0, refL = 0, refB = 0;
      radec2gal(ra, dec, &l, &b, 2000);
      GalacticByRotation(ra * 15, dec, &refL, &refB);
      EXPECT_LT(SeparationDeg(l, b, refL, refB), 1e-9) << "ra " << ra << " dec " << dec;
      EXPECT_GE(l, 0);
      EXPECT_LE(l, 360);
    }
  }
}

TEST(Ecliptic, WorkedValuesAndPoles) {
  double lambda = 0, beta = 0, l = 0, b = 0, ra = 0, dec = 0;
  gal2ecl(0, 0, &lambda, &beta, 2000);
  EXPECT_NEAR(lambda, 266.83952639075795, 1e-12);
  EXPECT_NEAR(beta, -5.536315970602263, 1e-12);
  for (double anyL : {0.0, 90.0, 200.0}) {
    gal2ecl(anyL, 90, &lambda, &beta, 2000);  // the north galactic pole
    EXPECT_NEAR(lambda, 180.02322000000004, 1e-9) << anyL;
    EXPECT_NEAR(beta, 29.811438523, 1e-9) << anyL;
    ecl2gal(anyL, 90, &l, &b, 2000);  // the north ecliptic pole
    EXPECT_NEAR(l, 96.3839743, 1e-9) << anyL;
    EXPECT_NEAR(b, 29.811438523, 1e-9) << anyL;
  }

  // The truncated radians-to-hours factor shows: the solstice point is not quite 6 h.
  ecl2radec(90, 0, &ra, &dec, 2000);
  EXPECT_NEAR(ra, 5.999999999991379, 1e-14);
  EXPECT_NEAR(dec, 23.4392911111, 1e-12);
  radec2ecl(6, 23.4392911111, &lambda, &beta, 2000);
  EXPECT_NEAR(lambda, 89.99999999995288, 1e-12);
  EXPECT_NEAR(beta, 0, 1e-12);

  // Another equinox selects the mean obliquity of 1 January 12:00 of that year (JD 2433283.0).
  ecl2radec(90, 0, &ra, &dec, 1950);
  EXPECT_NEAR(dec, 23.4457921445863, 1e-12);
  EXPECT_NEAR(dec, ecliptic_obliquity(2433283.0), 1e-12);
}

// Directions within 1e-7 deg of a pole of the other frame: the sine of the latitude can round
// past +-1 there, which must give +-90 and not NaN.
// Near +-1 asin resolves the angle only to sqrt(2 epsilon) rad, 1.2e-6 deg.
TEST(Frames, LatitudesAtThePolesOfTheOtherFrame) {
  using Convert = void (*)(double, double, double*, double*, int);
  struct Case {
    const char* name;
    Convert f;
    double lon, lat, poleLat;
  };
  // The poles' coordinates in the source frame, from the frame constants of the header.
  const double eclPoleDec = 90 - 23.4392911111;
  const Case cases[] = {
      {"ecl2radec north", ecl2radec, 90, eclPoleDec, 90},
      {"ecl2radec south", ecl2radec, 270, -eclPoleDec, -90},
      {"radec2ecl north", radec2ecl, 18, eclPoleDec, 90},  // ra in hours
      {"radec2ecl south", radec2ecl, 6, -eclPoleDec, -90},
      {"radec2gal north", radec2gal, 192.85948 / 15, 27.12825, 90},
      {"radec2gal south", radec2gal, 12.85948 / 15, -27.12825, -90},
      {"gal2radec north", gal2radec, 122.93192, 27.12825, 90},
      {"gal2radec south", gal2radec, 302.93192, -27.12825, -90},
      {"gal2ecl north", gal2ecl, 96.3839743, 29.811438523, 90},
      {"ecl2gal north", ecl2gal, 180.02322, 29.811438523, 90},
  };
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> tiny(-1e-7, 1e-7);
  for (const Case& c : cases) {
    for (int i = 0; i < 20000; ++i) {
      double lon = -1, lat = -1;
      c.f(c.lon + tiny(rng), c.lat + tiny(rng), &lon, &lat, 2000);
      ASSERT_NEAR(lat, c.poleLat, 2e-6) << c.name;
    }
  }
}

TEST(Ecliptic, GalacticPairIgnoresTheEquinoxAndAgreesWithTheEquatorialRoad) {
  for (double l = 3; l < 360; l += 17) {
    for (double b = -87; b <= 87; b += 12) {
      double lam2000 = 0, beta2000 = 0, lam1950 = 0, beta1950 = 0;
      gal2ecl(l, b, &lam2000, &beta2000, 2000);
      gal2ecl(l, b, &lam1950, &beta1950, 1950);
      EXPECT_EQ(lam2000, lam1950);
      EXPECT_EQ(beta2000, beta1950);
      // Through the equator instead: the ecliptic pole constants derive from the same galactic
      // pole and the J2000 obliquity to their printed digits: the roads meet within 2.6e-6 deg.
      double ra = 0, dec = 0, lam = 0, beta = 0;
      gal2radec(l, b, &ra, &dec, 2000);
      radec2ecl(ra, dec, &lam, &beta, 2000);
      EXPECT_LT(SeparationDeg(lam, beta, lam2000, beta2000), 3e-6) << "l " << l << " b " << b;
    }
  }
}

TEST(Frames, EachConversionInvertsItsPartnerOverTheSky) {
  for (double lon = 0.5; lon < 360; lon += 11) {
    for (double lat = -88.5; lat <= 88.5; lat += 7.5) {
      double a = 0, b = 0, lon2 = 0, lat2 = 0;
      gal2radec(lon, lat, &a, &b, 2000);
      radec2gal(a, b, &lon2, &lat2, 2000);
      EXPECT_LT(SeparationDeg(lon, lat, lon2, lat2), 1e-9) << "gal " << lon << " " << lat;

      gal2ecl(lon, lat, &a, &b, 2000);
      ecl2gal(a, b, &lon2, &lat2, 2000);
      EXPECT_LT(SeparationDeg(lon, lat, lon2, lat2), 1e-9) << "ecl-gal " << lon << " " << lat;

      for (int equinox : {2000, 1950}) {
        ecl2radec(lon, lat, &a, &b, equinox);
        radec2ecl(a, b, &lon2, &lat2, equinox);
        EXPECT_LT(SeparationDeg(lon, lat, lon2, lat2), 1e-9) << "ecl " << lon << " " << lat;
      }
    }
  }
}

TEST(Frames, HorizontalCompositionsInvert) {
  const double base = 2444244.5;
  for (double lat : {-35.25, 10.0, 60.0}) {
    for (double days : {0.25, 11574.0739004629}) {
      for (double lon = 1; lon < 360; lon += 23) {
        for (double lat2 = -80; lat2 <= 80; lat2 += 20) {
          double az = 0, el = 0, x = 0, y = 0;
          ecl2azel(lat, -69.25, lon, lat2, days, &az, &el, base);
          azel2ecl(lat, -69.25, az, el, days, &x, &y, base);
          EXPECT_LT(SeparationDeg(lon, lat2, x, y), 1e-9);

          gal2azel(lat, -69.25, lon, lat2, days, &az, &el, base, 2000);
          azel2gal(lat, -69.25, az, el, days, &x, &y, base, 2000);
          EXPECT_LT(SeparationDeg(lon, lat2, x, y), 1e-9);

          // The composition is the two steps, nothing more.
          double ra = 0, dec = 0, az2 = 0, el2 = 0;
          gal2radec(lon, lat2, &ra, &dec, 2000);
          radec2azel(lat, -69.25, ra, dec, days, &az2, &el2, base);
          EXPECT_EQ(az, az2);
          EXPECT_EQ(el, el2);
        }
      }
    }
  }
}

TEST(Frames, UnsupportedEquinoxWritesOneLineAndLeavesOutputs) {
  const std::string line = "At this time, the only equinox possible is 2000\n";
  double a = 111, b = 222;
  testing::internal::CaptureStdout();
  gal2radec(10, 20, &a, &b, 1950);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  EXPECT_EQ(a, 111);
  EXPECT_EQ(b, 222);

  testing::internal::CaptureStdout();
  radec2gal(10, 20, &a, &b, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);

  testing::internal::CaptureStdout();
  azel2gal(-35.25, -69.25, 10, 20, 0.5, &a, &b, 2444244.5, 1950);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);

  testing::internal::CaptureStdout();
  gal2azel(-35.25, -69.25, 10, 20, 0.5, &a, &b, 2444244.5, 1950);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  EXPECT_EQ(a, 111);
  EXPECT_EQ(b, 222);

  // The ecliptic-galactic pair never prints.
  testing::internal::CaptureStdout();
  gal2ecl(10, 20, &a, &b, 1950);
  ecl2gal(10, 20, &a, &b, 1950);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Obliquity, LaskarPolynomial) {
  EXPECT_EQ(ecliptic_obliquity(2451545.0), 23.4392911111);
  EXPECT_NEAR(ecliptic_obliquity(2451911.0), 23.439160818269407, 1e-14);
  // Linear term alone over a century: -46.8093 arcseconds (Laskar 1986), the rest below 0.01".
  EXPECT_NEAR((ecliptic_obliquity(2451545.0 + 36525) - 23.4392911111) * 3600, -46.8093, 0.01);
  EXPECT_TRUE(std::isnan(ecliptic_obliquity(kNaN)));
}

TEST(Precession, IAU1976Angles) {
  struct Case {
    int from, to;
    double zeta, z, theta;
  };
  const Case cases[] = {
      {2451545, 2451545, 0, 0, 0},
      {2451545, 2488070, 2306.537978, 2307.330983, 2003.842417},  // one Julian century
  };
  for (const Case& c : cases) {
    double zeta = -1, z = -1, theta = -1;
    precess_coeffs(c.from, c.to, &zeta, &z, &theta);
    EXPECT_NEAR(zeta, c.zeta, 1e-9);
    EXPECT_NEAR(z, c.z, 1e-9);
    EXPECT_NEAR(theta, c.theta, 1e-9);
  }
  // Reversing the interval reverses the rotation to first order.
  double zeta = 0, z = 0, theta = 0, zetaBack = 0, zBack = 0, thetaBack = 0;
  precess_coeffs(2451545, 2469807, &zeta, &z, &theta);
  precess_coeffs(2469807, 2451545, &zetaBack, &zBack, &thetaBack);
  EXPECT_NEAR(zeta, -zBack, 0.01);
  EXPECT_NEAR(theta, -thetaBack, 0.01);
  // Extreme ints stay defined (the day difference is not formed in 32 bits).
  precess_coeffs(INT_MIN, INT_MAX, &zeta, &z, &theta);
  EXPECT_TRUE(std::isfinite(zeta) && std::isfinite(z) && std::isfinite(theta));
}

TEST(Frames, NaNPropagates) {
  double a = 0, b = 0;
  radec2gal(kNaN, 10, &a, &b, 2000);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  gal2radec(10, kNaN, &a, &b, 2000);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  gal2ecl(kNaN, 0, &a, &b, 2000);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  ecl2radec(0, kNaN, &a, &b, 2000);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
}

}  // namespace
