// mod, sidereal time and the horizontal-equatorial conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "QZClibrary.h"
#include "SkyTestUtil.h"

namespace {

using namespace qzctest;

TEST(Mod, SignRules) {
  struct Case {
    double value, modulus, expected;
  };
  const Case cases[] = {
      {370, 360, 10},   {360, 360, 0},    {0, 360, 0},
      {-10, 360, 350},  {-360, 360, 360},  // a negative exact multiple gives the modulus
      {-725, 360, 355}, {-24, 24, 24},    {-1e-20, 360, 360},  // too small to change the modulus
  };
  for (const Case& c : cases) EXPECT_EQ(mod(c.value, c.modulus), c.expected) << c.value;
  EXPECT_TRUE(std::isnan(mod(kNaN, 360)));
  EXPECT_TRUE(std::isnan(mod(kInf, 360)));
  EXPECT_TRUE(std::isnan(mod(-kInf, 360)));
}

// Values far beyond the period: the floor expression loses whole periods (it gave
// mod(-6.3e262, 360) = -6.3e246), so the exact remainder is taken. Expected values from
// Python's integer arithmetic, int(value) % modulus (the modulus itself for a negative
// exact multiple).
TEST(Mod, HugeValuesStayInThePeriod) {
  struct Case {
    double value, modulus, expected;
  };
  const Case cases[] = {
      {1e16, 360, 280},   {-1e16, 360, 80},     {1e100, 360, 64},
      {-1e100, 360, 296}, {-6.3e262, 360, 304}, {-6.3e262, 24, 16},
      {1e300, 360, 0},    {-1e300, 360, 360},   {1152921504606847232.0, 360, 32},  // 2^60 + 2^8
  };
  for (const Case& c : cases) EXPECT_EQ(mod(c.value, c.modulus), c.expected) << c.value;
  double lst = -1;
  ct2lst(0, 1e100, &lst, 0);  // a day count whose sidereal angle is -6.3e262 degrees
  EXPECT_GE(lst, 0);
  EXPECT_LT(lst, 24);
}

TEST(Mod, ModulusMustBePositiveAndFinite) {
  for (double modulus : {0.0, -0.0, -360.0, kInf, -kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(mod(5, modulus))) << modulus;
    EXPECT_TRUE(std::isnan(mod(-5, modulus))) << modulus;
  }
  EXPECT_EQ(mod(5, 4.9406564584124654e-324), 0);  // a denormal modulus is a modulus
}

TEST(ct2lst, WorkedValues) {
  double lst = 0;
  ct2lst(0, 0, &lst, 2451545.0);
  EXPECT_EQ(lst, 18.697374557999815);  // 280.46061837 deg times the truncated 1/15
  ct2lst(15, 0, &lst, 2451545.0);
  EXPECT_EQ(lst, 19.697374557999805);
  // The split of the instant changes the result only by rounding.
  double a = 0, b = 0;
  ct2lst(0, 0.5, &a, 2451545.0);
  ct2lst(0, 2451545.5, &b, 0);
  EXPECT_NEAR(a, 6.730229470209604, 1e-12);
  EXPECT_NEAR(b, 6.730229470209604, 1e-9);
  ct2lst(kNaN, 0, &lst, 2451545.0);
  EXPECT_TRUE(std::isnan(lst));
}

// A star on the meridian or six hours west of it, seen from latitude -35.2.
TEST(radec2azel, MeridianAndWestPoint) {
  const double lat = -35.2, lon = -69.25, base = 2444244.5, days = 11574.0739;
  double lst = 0;
  ct2lst(lon, days, &lst, base);
  struct Case {
    double hourAngle, dec, az, el;
  };
  const Case cases[] = {
      {0, -60, 0, 65.2},  // culminates south of the zenith
      {0, 0, 180, 54.8},  // the equator culminates to the north
      {6, 0, 90, 0},      // sets in the west
  };
  for (const Case& c : cases) {
    double az = -1, el = -1;
    radec2azel(lat, lon, lst - c.hourAngle, c.dec, days, &az, &el, base);
    EXPECT_NEAR(az, c.az, 1e-9) << "dec " << c.dec << " H " << c.hourAngle;
    EXPECT_NEAR(el, c.el, 1e-9) << "dec " << c.dec << " H " << c.hourAngle;
  }
  // The south celestial pole stands at elevation -lat, azimuth 0 (or 360 by rounding).
  double az = -1, el = -1;
  radec2azel(lat, lon, 3.0, -90, days, &az, &el, base);
  EXPECT_NEAR(el, -lat, 1e-9);
  EXPECT_NEAR(std::fmod(az, 360), 0, 1e-9);
}

// A star at the zenith: the sine of its elevation, a sum of products, can round a unit in the
// last place above 1, which must not turn the elevation into NaN.
// Near +-1 asin resolves the angle only to sqrt(2 epsilon) rad, 1.2e-6 deg.
TEST(radec2azel, StarAtTheZenithHasElevation90) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double base = 2451545.0;
  for (int i = 0; i < 20000; ++i) {
    const double lat = 90 * unit(rng), lon = 180 * unit(rng), days = 1e4 * unit(rng);
    double lst = 0, az = 0, el = 0;
    ct2lst(lon, days, &lst, base);
    radec2azel(lat, lon, lst, lat, days, &az, &el, base);
    ASSERT_NEAR(el, 90, 2e-6) << "lat " << lat << " lon " << lon << " days " << days;
    ASSERT_GE(az, 0);
    ASSERT_LE(az, 360);
  }
}

TEST(azel2radec, ZenithIsLocalSiderealTimeAndLatitude) {
  const double lat = -35.25, lon = -69.25, base = 2444244.5, days = 11574.0739004629;
  double lst = 0;
  ct2lst(lon, days, &lst, base);
  for (double az : {0.0, 45.0, 90.0, 180.0, 271.5, -30.0}) {
    double ra = -1, dec = -1;
    azel2radec(lat, lon, az, 90, days, &ra, &dec, base);
    EXPECT_NEAR(ra, lst, 1e-12) << "az " << az;
    EXPECT_NEAR(dec, lat, 1e-12) << "az " << az;
  }
}

// Horizontal coordinates from the rotation of the hour-angle frame about the east-west axis,
// written independently of the library: x towards the south point, y west, z the zenith.
void HorizontalByRotation(double lat, double hourAngleDeg, double dec, double* az, double* el) {
  const double h = Rad(hourAngleDeg), d = Rad(dec), p = Rad(lat);
  const double x = std::sin(p) * std::cos(d) * std::cos(h) - std::cos(p) * std::sin(d);
  const double y = std::cos(d) * std::sin(h);
  const double z = std::cos(p) * std::cos(d) * std::cos(h) + std::sin(p) * std::sin(d);
  *az = std::atan2(y, x) * 180 / kPi;
  *el = std::asin(z) * 180 / kPi;
}

TEST(HorizontalEquatorial, AgreesWithRotationAndInvertsOverAGrid) {
  const double base = 2444244.5;
  for (double lat : {-89.0, -35.25, 0.0, 20.0, 64.5}) {
    for (double lon : {-179.0, -69.25, 0.0, 120.0}) {
      for (double days : {0.0, 11574.0739004629, 20000.37}) {
        double lst = 0;
        ct2lst(lon, days, &lst, base);
        for (double ra = 0.25; ra < 24; ra += 2.5) {
          for (double dec = -85; dec <= 85; dec += 17) {
            double az = 0, el = 0;
            radec2azel(lat, lon, ra, dec, days, &az, &el, base);
            double refAz = 0, refEl = 0;
            HorizontalByRotation(lat, (lst - ra) * 15, dec, &refAz, &refEl);
            EXPECT_GE(az, 0);
            EXPECT_LE(az, 360);
            // The truncated hour factor moves the hour angle by up to 1e-12 relative.
            EXPECT_LT(SeparationDeg(az, el, refAz, refEl), 1e-9);

            double ra2 = 0, dec2 = 0;
            azel2radec(lat, lon, az, el, days, &ra2, &dec2, base);
            EXPECT_LT(SeparationDeg(ra * 15, dec, ra2 * 15, dec2), 1e-9)
                << "lat " << lat << " lon " << lon << " ra " << ra << " dec " << dec;
          }
        }
      }
    }
  }
}

TEST(HorizontalEquatorial, NaNPropagates) {
  double a = 0, b = 0;
  radec2azel(kNaN, 0, 1, 2, 0, &a, &b, 2451545.0);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  azel2radec(0, 0, kNaN, 10, 0, &a, &b, 2451545.0);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  azel2radec(0, 0, 10, 10, kNaN, &a, &b, 2451545.0);
  EXPECT_TRUE(std::isnan(a));
}

}  // namespace
