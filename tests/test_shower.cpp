// The shower record: angles, curvature correction, vertical cosine, core, sky direction and
// uncertainties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "LatLong_UTMConversion.h"
#include "QZClibrary.h"
#include "SkyTestUtil.h"
#include "TShowerParams.h"

namespace {

using namespace qzctest;

// The surface drops by k r^2, so its slope at distance r is 2k r. At 10 km that is 1.5706e-3, a
// tilt of 0.09 degrees.
constexpr double kTwoK = 2 * 7.853e-08;  // twice the curvature coefficient, per metre

// Sets only the direction, the core and the time. The covariance keeps the zeros of a fresh
// record, so a test of uncertainties has to fill fCov itself.
TShowerParams Shower(double u, double v, double x = 0, double y = 0, std::uint32_t gps = 0) {
  TShowerParams s;
  s.fU = u;
  s.fV = v;
  s.fX = x;
  s.fY = y;
  s.fGPSSecond = gps;
  return s;
}

TEST(TShowerParams, FreshRecordIsZero) {
  TShowerParams s;
  const double fields[] = {s.fPar0, s.fU,    s.fV,    s.fX,     s.fY,    s.fPar5, s.fPar6,
                           s.fPar7, s.fAux1, s.fAux2, s.fAux3,  s.fAux4, s.fAux5, s.fAux6,
                           s.fAux7, s.fAux8, s.fAux9, s.fAux10, s.fAux11};
  for (double f : fields) EXPECT_EQ(f, 0);
  for (const auto& row : s.fCov)
    for (double c : row) EXPECT_EQ(c, 0);
  EXPECT_FALSE(s.fFlag);
  EXPECT_EQ(s.fGPSSecond, 0u);
  EXPECT_EQ(s.Phi("rad"), 0);
  EXPECT_EQ(s.Theta("rad"), 0);
  EXPECT_EQ(s.W(), 1);
  EXPECT_EQ(s.W(0.01), 1);
  EXPECT_EQ(s.Northing(), 6099203);  // the site plane's origin
  EXPECT_EQ(s.Easting(), 477256);
}

TEST(TShowerParams, AnglesAndUnitTexts) {
  struct Case {
    double u, v;
    const char* unit;
    double phi, theta;
  };
  // Theta is asin(sqrt(u^2 + v^2)) and phi is atan2(v, u). With u = 0.5 and v = 0 that gives 30
  // and 0 degrees; -0.6 and 0.8 lie on the unit circle, hence 90 degrees.
  const Case cases[] = {
      {0.5, 0, "deg", 0, 30},  // from the x axis
      {0.5, 0, "degrees", 0, 30},
      {0.5, 0, "xdegx", 0, 30},  // "deg" anywhere in the text
      {0, -0.5, "rad", -kPi / 2, kPi / 6},
      {0, -0.5, "", -kPi / 2, kPi / 6},     // anything else is radians ...
      {0, -0.5, "Deg", -kPi / 2, kPi / 6},  // ... the search is case-sensitive
      {0, -0.5, "DEG", -kPi / 2, kPi / 6},
      {-0.6, 0.8, "deg", 126.86989764584402, 90},
  };
  for (const Case& c : cases) {
    const TShowerParams s = Shower(c.u, c.v);
    EXPECT_NEAR(s.Phi(c.unit), c.phi, 1e-12) << c.unit;
    EXPECT_NEAR(s.Theta(c.unit), c.theta, 1e-6) << c.unit;  // asin(1): good to sqrt(epsilon)
  }
  // 0.5 squares without rounding, so 1 - 0.25 is exact and the root can be compared for equality.
  EXPECT_EQ(Shower(0.5, 0).W(), std::sqrt(0.75));
  EXPECT_TRUE(std::isnan(Shower(0.8, 0.61).Theta("rad")));
}

TEST(TShowerParams, VerticalCosineAndNormalisation) {
  // The tolerance applies to the excess of u^2 + v^2 over 1, here 0.0121, and not to the excess of
  // the length, 0.00603. That is why 0.01 is still too small and 0.05 is enough.
  TShowerParams s = Shower(0.8, 0.61);  // u^2 + v^2 = 1.0121
  EXPECT_TRUE(std::isnan(s.W()));
  EXPECT_TRUE(std::isnan(s.W(0.01)));
  // A rejected call must leave the direction untouched. These checks have to come before W(0.05),
  // which rewrites fU and fV.
  EXPECT_EQ(s.fU, 0.8);
  EXPECT_EQ(s.fV, 0.61);
  EXPECT_TRUE(std::isnan(s.W(0)));
  EXPECT_TRUE(std::isnan(s.W(-1)));

  EXPECT_EQ(s.W(0.05), 0);
  // Both components are divided by the length 1.00603, so u becomes about 0.7952. Their ratio, and
  // with it phi, stays the same.
  EXPECT_EQ(s.fU, 0.8 / std::sqrt(1.0121000000000002));
  EXPECT_NEAR(s.fU * s.fU + s.fV * s.fV, 1, 1e-15);
  EXPECT_NEAR(s.fV / s.fU, 0.61 / 0.8, 1e-15);

  // NaN must not pass for an excess within the tolerance, which would make W return 0.
  TShowerParams nan = Shower(kNaN, 0);
  EXPECT_TRUE(std::isnan(nan.W(0.5)));
}

TEST(TShowerParams, CurvatureCorrection) {
  // A vertical shower at core distance r leans away from the core by exactly atan(2k r).
  for (const auto& core : {std::pair<double, double>{10000, 0}, {0, 3000}, {-2500, 1200}}) {
    // With u = v = 0 the whole local angle comes from the tilt of the surface at the core.
    const TShowerParams s = Shower(0, 0, core.first, core.second);
    const double r = std::hypot(core.first, core.second);
    EXPECT_NEAR(s.LocalTheta("rad"), std::atan(kTwoK * r), 1e-15);
    // The expected azimuth points from the core to the origin. For the core (10000, 0) the negated
    // zero makes atan2 return -pi while LocalPhi gives +pi, so the difference is taken modulo a
    // full turn.
    EXPECT_NEAR(std::remainder(s.LocalPhi("rad") - std::atan2(-core.second, -core.first), 2 * kPi),
                0, 1e-12);
  }
  const TShowerParams far = Shower(0, 0, 10000, 0);
  EXPECT_NEAR(far.LocalTheta("deg"), 0.09, 1e-4);
  EXPECT_NEAR(far.LocalPhi("deg"), 180, 1e-12);

  // At the origin nothing changes; beyond the unit circle everything is NaN.
  const TShowerParams origin = Shower(0.3, -0.4);
  // The slope is zero at the origin, so the local and the site angles must agree up to rounding.
  EXPECT_NEAR(origin.LocalPhi("rad"), origin.Phi("rad"), 1e-15);
  EXPECT_NEAR(origin.LocalTheta("rad"), origin.Theta("rad"), 1e-15);
  const TShowerParams bad = Shower(0.8, 0.61, 100, 100);
  EXPECT_TRUE(std::isnan(bad.LocalPhi("rad")));
  EXPECT_TRUE(std::isnan(bad.LocalTheta("rad")));
}

// Horizontal directions: the vertical cosine was formed as (1 - u^2) - v^2, which rounds below
// 0 for a third of the directions on the unit circle, giving NaN local angles.
TEST(TShowerParams, HorizontalDirectionsHaveLocalAngles) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  for (int i = 0; i < 20000; ++i) {
    const double a = angle(rng);
    // The core is kept away from the origin so that the curvature correction really acts on the
    // direction.
    const TShowerParams s = Shower(std::cos(a), std::sin(a), 3000, -1200);
    // The rounded cosine and sine can give a sum just above 1. Such a record is outside the
    // domain, where NaN is the right answer, so it is skipped.
    if (s.fU * s.fU + s.fV * s.fV > 1) continue;
    ASSERT_FALSE(std::isnan(s.LocalTheta("rad"))) << a;
    ASSERT_FALSE(std::isnan(s.LocalPhi("rad"))) << a;
  }
}

// W(tolerance) brings a record back to the unit circle: the rounded quotients could leave
// u^2 + v^2 a unit in the last place above 1, where Theta and the sky direction are NaN.
TEST(TShowerParams, NormalisedRecordIsInTheDomain) {
  std::mt19937_64 rng(5);
  // The scale reaches 1.01, so u^2 + v^2 reaches 1.0201 and its excess stays below the tolerance
  // of 0.05. The lower limit of 1e-12 is far above rounding, so each record starts outside the
  // circle.
  std::uniform_real_distribution<double> angle(-kPi, kPi), excess(1e-12, 0.01);
  for (int i = 0; i < 20000; ++i) {
    const double a = angle(rng), scale = 1 + excess(rng);
    TShowerParams s = Shower(scale * std::cos(a), scale * std::sin(a));
    // Taken before W, which overwrites both components. The check below is relative because the
    // ratio grows without limit as u approaches 0.
    const double ratio = s.fV / s.fU;
    ASSERT_EQ(s.W(0.05), 0) << a;
    ASSERT_LE(s.fU * s.fU + s.fV * s.fV, 1) << a;
    ASSERT_NEAR(s.fU * s.fU + s.fV * s.fV, 1, 1e-15) << a;
    ASSERT_NEAR(s.fV / s.fU, ratio, 1e-15 * std::fabs(ratio)) << a;
    // Near 1 asin magnifies rounding: a sum of squares short of 1 by 2.2e-16 already puts theta
    // 1.5e-8 below pi/2.
    ASSERT_NEAR(s.Theta("rad"), kPi / 2, 3e-8) << a;
    ASSERT_FALSE(std::isnan(s.Dec())) << a;
  }
}

TEST(TShowerParams, CoreInUTM) {
  // The two coordinates differ in size and sign, so swapped arguments would show.
  const TShowerParams s = Shower(0, 0, 1000, -250);
  double n = 0, e = 0;
  xy2ne(1000, -250, &n, &e);
  EXPECT_EQ(s.Northing(), n);
  EXPECT_EQ(s.Easting(), e);
}

TEST(TShowerParams, UncertaintiesWorkedValues) {
  struct Case {
    double u, v, c11, c22, c12, c21, dPhi, dTheta;
  };
  const double cos30 = std::sqrt(0.75);
  const double s45 = 0.5 * std::sqrt(0.5);  // u = v for phi = 45, theta = 30
  // With s^2 = u^2 + v^2, var(phi) = (v^2 C11 + u^2 C22 - 2uv C12) / s^4 and var(theta) = (u^2 C11
  // + v^2 C22 + 2uv C12) / (s^2 (1 - s^2)). In the first row dPhi = 0.5 * 0.01 / 0.25 = 0.02. A
  // positive covariance narrows phi and widens theta, as the third row shows.
  const Case cases[] = {
      {0.5, 0, 1e-4, 1e-4, 0, 0, 0.02, 0.01 / cos30},
      {0, 0.5, 4e-4, 9e-4, 0, 0, 0.02 / 0.5, 0.03 / cos30},  // roles of C11 and C22 swap
      {s45, s45, 1e-4, 1e-4, 5e-5, 0, std::sqrt(1e-4 - 5e-5) / 0.5, std::sqrt(1e-4 + 5e-5) / cos30},
      {s45, s45, 1e-4, 1e-4, 0, 5e-5, 0.01 / 0.5, 0.01 / cos30},  // fCov[2][1] is not read
  };
  for (const Case& c : cases) {
    TShowerParams s = Shower(c.u, c.v);
    s.fCov[1][1] = c.c11;
    s.fCov[2][2] = c.c22;
    s.fCov[1][2] = c.c12;
    s.fCov[2][1] = c.c21;
    EXPECT_NEAR(s.dPhi("rad"), c.dPhi, 1e-12);
    EXPECT_NEAR(s.dTheta("rad"), c.dTheta, 1e-12);
    EXPECT_NEAR(s.dPhi("deg"), c.dPhi * kRad2Deg, 1e-10);
    EXPECT_NEAR(s.dTheta("deg"), c.dTheta * kRad2Deg, 1e-10);
  }
  // At the zenith phi is atan2(0, 0) = 0, so dTheta reads only C11, giving 0.02, and dPhi is
  // sqrt(C22) / 0, which is infinite.
  TShowerParams vertical;
  vertical.fCov[1][1] = 4e-4;
  vertical.fCov[2][2] = 1e-4;
  EXPECT_EQ(vertical.dPhi("rad"), kInf);
  EXPECT_NEAR(vertical.dTheta("rad"), 0.02, 1e-15);
  // Now dPhi is 0 / 0. C11 is still 4e-4 but has no weight at phi = 0.
  vertical.fCov[2][2] = 0;
  EXPECT_TRUE(std::isnan(vertical.dPhi("rad")));
  EXPECT_TRUE(std::isnan(Shower(0.8, 0.61).dTheta("rad")));
}

// sigma^2 = J C J^T with the Jacobian of (phi, theta) in (u, v) by central differences.
TEST(TShowerParams, UncertaintiesMatchNumericalPropagation) {
  std::mt19937_64 rng(20261220);
  // The zenith range avoids the vertical, where the derivatives of phi diverge, and the horizon,
  // where those of theta do. Correlations within 0.9 keep both variances well above zero, so a
  // relative comparison makes sense.
  std::uniform_real_distribution<double> angle(-kPi, kPi), zenith(0.05, 1.4), sigma(1e-4, 1e-2),
      rho(-0.9, 0.9);
  for (int i = 0; i < 200; ++i) {
    const double phi = angle(rng), theta = zenith(rng);
    TShowerParams s = Shower(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi));
    const double su = sigma(rng), sv = sigma(rng), r = rho(rng);
    s.fCov[1][1] = su * su;
    s.fCov[2][2] = sv * sv;
    s.fCov[1][2] = r * su * sv;
    // A compromise: the truncation error grows as h^2 and the rounding error as 1/h, and at 1e-7
    // both stay well below the 1e-6 allowed.
    const double h = 1e-7;
    // Written out from the definitions, so the derivatives do not depend on the record's own Phi
    // and Theta.
    auto angles = [](double u, double v, double* p, double* t) {
      *p = std::atan2(v, u);
      *t = std::asin(std::sqrt(u * u + v * v));
    };
    double pu1, tu1, pu0, tu0, pv1, tv1, pv0, tv0;
    angles(s.fU + h, s.fV, &pu1, &tu1);
    angles(s.fU - h, s.fV, &pu0, &tu0);
    angles(s.fU, s.fV + h, &pv1, &tv1);
    angles(s.fU, s.fV - h, &pv0, &tv0);
    const double dpdu = (pu1 - pu0) / (2 * h), dpdv = (pv1 - pv0) / (2 * h);
    const double dtdu = (tu1 - tu0) / (2 * h), dtdv = (tv1 - tv0) / (2 * h);
    const double varPhi =
        dpdu * dpdu * s.fCov[1][1] + dpdv * dpdv * s.fCov[2][2] + 2 * dpdu * dpdv * s.fCov[1][2];
    const double varTheta =
        dtdu * dtdu * s.fCov[1][1] + dtdv * dtdv * s.fCov[2][2] + 2 * dtdu * dtdv * s.fCov[1][2];
    EXPECT_NEAR(s.dPhi("rad"), std::sqrt(varPhi), 1e-6 * std::sqrt(varPhi));
    EXPECT_NEAR(s.dTheta("rad"), std::sqrt(varTheta), 1e-6 * std::sqrt(varTheta));
  }
}

TEST(TShowerParams, SkyDirectionIsTheFreeFunctionsAtTheOrigin) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> angle(-kPi, kPi), zenith(0, 1.3), core(-5000, 5000);
  std::uniform_int_distribution<std::uint32_t> gps(0, 1800000000u);
  for (int i = 0; i < 200; ++i) {
    const double phi = angle(rng), theta = zenith(rng);
    // The core is random although the expected values use the plane point (0, 0): the record's sky
    // direction must not depend on where the core fell.
    const TShowerParams s = Shower(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                   core(rng), core(rng), gps(rng));
    double ra = 0, dec = 0, l = 0, b = 0;
    quarn2radec(0, 0, s.fGPSSecond, s.Theta("rad"), s.Phi("rad"), &ra, &dec);
    quarn2gal(0, 0, s.fGPSSecond, s.Theta("rad"), s.Phi("rad"), &l, &b, 2000);
    EXPECT_EQ(s.Ra(), ra);
    EXPECT_EQ(s.Dec(), dec);
    EXPECT_EQ(s.B(), b);
    // L folds the longitude into (-180, 180]. For example 270 becomes -90, while 180 itself stays.
    EXPECT_EQ(s.L(), l > 180 ? l - 360 : l);
    EXPECT_GT(s.L(), -180);
    EXPECT_LE(s.L(), 180);
  }
  EXPECT_TRUE(std::isnan(Shower(0.8, 0.61).L()));
}

}  // namespace
