// The site plane: UTM of the site's zone to plane coordinates and back, uncertainties,
// heights, and the site constants.
#include <gtest/gtest.h>

#include <cmath>

#include "LatLong_UTMConversion.h"
#include "SiteConstants.h"
#include "TestNumbers.h"

namespace {

using qzctest::kNaN;
using qzctest::kPi;
// UTM northing and easting of the plane's origin, in metres.
constexpr double kN0 = 6099203, kE0 = 477256;

TEST(SitePlane, OriginIsExact) {
  // Nonzero starting values make the test fail if the outputs are never written.
  double x = 1, y = 1;
  ne2xy(kN0, kE0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  double northing = 0, easting = 0;
  xy2ne(0, 0, &northing, &easting);
  EXPECT_EQ(northing, kN0);
  EXPECT_EQ(easting, kE0);
}

TEST(SitePlane, WorkedValues) {
  struct Case {
    double x, y, northing, easting;
  };
  // With D = c^2 + s^2 = 1.0012127, northing gains (s x + c y) / D and easting gains (c x - s y) /
  // D. For x = 1000 these are 2.517 and 999.391.
  const Case cases[] = {
      {1000, 0, 6099205.517, 478255.391},
      {0, 1000, 6100202.391, 477253.483},
  };
  for (const Case& c : cases) {
    double northing = 0, easting = 0;
    xy2ne(c.x, c.y, &northing, &easting);
    EXPECT_NEAR(northing, c.northing, 0.0005) << c.x << " " << c.y;
    EXPECT_NEAR(easting, c.easting, 0.0005) << c.x << " " << c.y;
  }
}

// The map is a similarity: rotation by atan(s/c), scale sqrt(c^2 + s^2), and the stored
// divisor is c^2 + s^2. Lengths and right angles are kept up to that scale.
TEST(SitePlane, SimilarityAndRoundTrips) {
  const double c = 1.000603, s = 0.00252;
  EXPECT_NEAR(c * c + s * s, 1.001212714009, 1e-15);
  for (double dN = -20000; dN <= 20000; dN += 2500) {
    for (double dE = -20000; dE <= 20000; dE += 2500) {
      double x = 0, y = 0;
      ne2xy(kN0 + dN, kE0 + dE, &x, &y);
      // The scale is about 1.000606, so plane lengths exceed UTM lengths by some 6 m in 10 km.
      EXPECT_NEAR(std::hypot(x, y), std::sqrt(1.001212714009) * std::hypot(dN, dE), 1e-8);
      // Rotated counter-clockwise by atan(s/c) from grid east.
      if (dN != 0 || dE != 0) {
        // A point 10 km due east maps to x = 10006.03, y = -25.2: the axes turn counter-clockwise,
        // so its angle drops by 0.00252. The remainder removes a full turn if the angles straddle
        // pi. The origin is left out because it has no direction.
        const double turn = std::remainder(std::atan2(y, x) - std::atan2(dN, dE), 2 * kPi);
        EXPECT_NEAR(turn, -std::atan2(s, c), 1e-12) << dN << " " << dE;
      }
      double northing = 0, easting = 0;
      xy2ne(x, y, &northing, &easting);
      // Near 6.1e6 neighbouring doubles are 9.3e-10 apart, so this allows about four such steps.
      EXPECT_NEAR(northing, kN0 + dN, 4e-9);
      EXPECT_NEAR(easting, kE0 + dE, 4e-9);
      // And the other way: plane point to UTM and back.
      double x2 = 0, y2 = 0;
      // The grid offsets serve here as plane coordinates, with x taken from dE and y from dN.
      xy2ne(dE, dN, &northing, &easting);
      ne2xy(northing, easting, &x2, &y2);
      EXPECT_NEAR(x2, dE, 4e-9);
      EXPECT_NEAR(y2, dN, 4e-9);
    }
  }
}

TEST(SitePlane, UncertaintiesIgnoreSigns) {
  struct Case {
    double dx, dy, dNorthing, dEasting;
  };
  // The contributions add linearly in absolute value, not in quadrature: for 3 and 4, dNorthing =
  // (0.00252 * 3 + 1.000603 * 4) / D = 4.005115. Signs therefore cannot cancel.
  const Case cases[] = {
      {-3, 4, 4.005115, 3.008241},
      {3, 4, 4.005115, 3.008241},
      {3, -4, 4.005115, 3.008241},
      {-3, -4, 4.005115, 3.008241},
      {0, 0, 0, 0},
      {-0.0, -0.0, 0, 0},
      {1, 0, 0.002517, 0.999391},  // (s, c)/D
  };
  for (const Case& c : cases) {
    double northing = 0, easting = 0, dNorthing = -1, dEasting = -1;
    xy2ne(125, -40, c.dx, c.dy, &northing, &easting, &dNorthing, &dEasting);
    EXPECT_NEAR(dNorthing, c.dNorthing, 5e-7) << c.dx << " " << c.dy;
    EXPECT_NEAR(dEasting, c.dEasting, 5e-7) << c.dx << " " << c.dy;
    // signbit also catches a negative zero, which the comparisons above would accept.
    EXPECT_FALSE(std::signbit(dNorthing) || std::signbit(dEasting));
    double n2 = 0, e2 = 0;
    xy2ne(125, -40, &n2, &e2);
    // Asking for uncertainties must not change the position, down to the last bit.
    EXPECT_EQ(northing, n2);
    EXPECT_EQ(easting, e2);
  }
}

TEST(SitePlane, HeightWithCurvature) {
  struct Case {
    double dN, dE, altitude, x, y, z;
  };
  // z = altitude - 1400 - k (dN^2 + dE^2), so the second row gives 100 - 0.07853 = 99.92147. In
  // the last two rows the plane distance would give a drop of 7.8625 instead of 7.853.
  const Case cases[] = {
      {0, 0, 1400, 0, 0, 0},
      {1000, 0, 1500, 2.52, 1000.603, 99.92147},
      // The drop is taken over the UTM offsets: 7.853 m at 10 km, not over the plane distance.
      {0, 10000, 1400, 10006.03, -25.2, -7.853},
      {-6000, 8000, 1400, 7989.704, -6023.778, -7.853},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0, z = 0;
    nea2xyz(kN0 + c.dN, kE0 + c.dE, c.altitude, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 1e-9) << c.dN << " " << c.dE;
    EXPECT_NEAR(y, c.y, 1e-9) << c.dN << " " << c.dE;
    EXPECT_NEAR(z, c.z, 1e-9) << c.dN << " " << c.dE;
    double x2 = 0, y2 = 0;
    ne2xy(kN0 + c.dN, kE0 + c.dE, &x2, &y2);
    EXPECT_EQ(x, x2);
    EXPECT_EQ(y, y2);
  }
}

TEST(SitePlane, NaNPropagates) {
  double a = 0, b = 0, c = 0, d = 0;
  // Each output mixes both inputs, so one NaN coordinate spoils the pair.
  ne2xy(kNaN, kE0, &a, &b);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  xy2ne(0, kNaN, &a, &b);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));
  xy2ne(0, 0, kNaN, 1, &a, &b, &c, &d);
  EXPECT_TRUE(std::isnan(c) && std::isnan(d));
  nea2xyz(kN0, kE0, kNaN, &a, &b, &c);
  // The altitude enters only z, so x stays exact when the altitude is NaN.
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(std::isnan(c));
}

TEST(SiteConstants, OriginLiesAtTheSite) {
  EXPECT_EQ(kQZC::QuarnUTMZone, "19H");
  double northing = 0, easting = 0, lat = 0, lon = 0;
  xy2ne(0, 0, &northing, &easting);
  UTMtoLL(23, northing, easting, kQZC::QuarnUTMZone, lat, lon);
  // 5e-8 degrees of latitude is about 5 mm on the ground.
  EXPECT_NEAR(lat, -35.2500061, 5e-8);
  EXPECT_NEAR(lon, -69.2500073, 5e-8);
}

}  // namespace
