// The shower's first-order uncertainties from its direction cosines without trigonometry
// (ShowerErrorsFromCosines, the ICRS road of showers2sky) against worked values and against the
// record's formulas (ShowerDTheta, ShowerDPhi of theta and phi): within 3 units in the last
// place times the condition of the expressions, and the record's own values, bit for bit, at
// the vertical, beyond the unit circle and for NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "ShowerSky.h"

namespace {

using kQZC::detail::ShowerDPhi;
using kQZC::detail::ShowerDTheta;
using kQZC::detail::ShowerErrorsFromCosines;
using kQZC::detail::ShowerPhi;
using kQZC::detail::ShowerTheta;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct TErrors {
  double dTheta, dPhi;
};

TErrors FromCosines(double u, double v, double c11, double c22, double c12) {
  TErrors e{};
  ShowerErrorsFromCosines(u, v, ShowerTheta(u, v), ShowerPhi(u, v), c11, c22, c12, &e.dTheta,
                          &e.dPhi);
  return e;
}

TErrors Record(double u, double v, double c11, double c22, double c12) {
  const double theta = ShowerTheta(u, v), phi = ShowerPhi(u, v);
  return {ShowerDTheta(theta, phi, c11, c22, c12), ShowerDPhi(theta, phi, c11, c22, c12)};
}

// Worked by hand: (u, v) = sin(theta) (cos(phi), sin(phi)) with sin(theta) = 0.5 and
// cos(phi), sin(phi) from the 3-4-5 triangle, so that every factor is a short fraction.
TEST(ShowerErrors, WorkedValues) {
  struct Case {
    double u, v, c11, c22, c12;
    double dTheta, dPhi;
  };
  const double c3 = std::sqrt(0.75);  // cos(30 deg)
  const Case cases[] = {
      // theta 30 deg along x: dTheta = sqrt(c11) / cos(theta), dPhi = sqrt(c22) / sin(theta).
      {0.5, 0, 4e-4, 9e-4, 1e-4, 0.02 / c3, 0.03 / 0.5},
      // along -y: cos(phi) = 0, sin(phi) = -1.
      {0, -0.5, 4e-4, 9e-4, 1e-4, 0.03 / c3, 0.02 / 0.5},
      // (0.3, 0.4): cos(phi) 0.6, sin(phi) 0.8.
      {0.3, 0.4, 1e-4, 4e-4, 5e-5, std::sqrt(0.36e-4 + 0.64 * 4e-4 + 0.96 * 5e-5) / c3,
       std::sqrt(0.36 * 4e-4 + 0.64e-4 - 0.96 * 5e-5) / 0.5},
      // (-0.4, 0.3): cos(phi) -0.8, sin(phi) 0.6.
      {-0.4, 0.3, 1e-4, 4e-4, 5e-5, std::sqrt(0.64e-4 + 0.36 * 4e-4 - 0.96 * 5e-5) / c3,
       std::sqrt(0.64 * 4e-4 + 0.36e-4 + 0.96 * 5e-5) / 0.5},
  };
  for (const Case& c : cases) {
    const TErrors e = FromCosines(c.u, c.v, c.c11, c.c22, c.c12);
    EXPECT_NEAR(e.dTheta, c.dTheta, 4 * kEps * c.dTheta) << c.u << " " << c.v;
    EXPECT_NEAR(e.dPhi, c.dPhi, 4 * kEps * c.dPhi) << c.u << " " << c.v;
  }
}

// Against the record's formulas over zenith angles to 89.999 deg and every correlation: the
// relative gap within 3 ulps times the condition of each: sum |terms| / value of the quadratic
// form under the square root (its cancellation), and for dTheta 1 / (1 - s) more, where
// cos(theta) comes from 1 - s or from asin(sqrt(s)), the rounding of either growing so.
TEST(ShowerErrors, TheRecordsFormulasWithinThreeUlpsOfTheCondition) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const double kDeg = 3.141592653589793 / 180;
  struct Band {
    double from, to;  // zenith angles, degrees
  };
  for (const Band band : {Band{0, 60}, Band{60, 85}, Band{85, 89.999}}) {
    double worstTheta = 0, worstPhi = 0;
    for (int k = 0; k < 100000; ++k) {
      const double theta = (band.from + (band.to - band.from) * unit(rng)) * kDeg;
      const double phi = 6.283185307179586 * unit(rng) - 3.141592653589793;
      const double u = std::sin(theta) * std::cos(phi), v = std::sin(theta) * std::sin(phi);
      const double c11 = 1e-3 * unit(rng), c22 = 1e-3 * unit(rng);
      const double c12 = (2 * unit(rng) - 1) * std::sqrt(c11 * c22);
      const TErrors e = FromCosines(u, v, c11, c22, c12), r = Record(u, v, c11, c22, c12);
      const double s = u * u + v * v, cross = std::fabs(2 * u * v * c12);
      const double conditionTheta =
          (u * u * c11 + v * v * c22 + cross) / (u * u * c11 + v * v * c22 + 2 * u * v * c12) +
          1 / (1 - s);
      const double conditionPhi =
          (u * u * c22 + v * v * c11 + cross) / (u * u * c22 + v * v * c11 - 2 * u * v * c12);
      worstTheta =
          std::max(worstTheta, std::fabs(e.dTheta - r.dTheta) / (r.dTheta * kEps * conditionTheta));
      worstPhi = std::max(worstPhi, std::fabs(e.dPhi - r.dPhi) / (r.dPhi * kEps * conditionPhi));
    }
    EXPECT_LE(worstTheta, 3) << band.from << " to " << band.to << " deg";
    EXPECT_LE(worstPhi, 3) << band.from << " to " << band.to << " deg";
  }
}

// Where the quotients would need care, the record's values bit for bit: the vertical (phi is
// atan2's of the zeros, dPhi +inf or NaN), u^2 + v^2 so small it loses digits, on the unit
// circle (theta 90 deg as asin rounds it) and past it (NaN), NaN anywhere.
TEST(ShowerErrors, EdgesAreTheRecordsValues) {
  struct Case {
    const char* what;
    double u, v, c11, c22, c12;
  };
  const Case cases[] = {
      {"vertical", 0, 0, 1e-4, 2e-4, 1e-5},
      {"vertical, -0", -0.0, 0, 1e-4, 2e-4, 1e-5},
      {"vertical, no covVV", 0, 0, 1e-4, 0, 0},
      {"u^2 + v^2 below 1e-100", 1e-60, -2e-60, 1e-4, 2e-4, 1e-5},
      {"on the unit circle", 0.6, 0.8, 1e-4, 2e-4, 1e-5},
      {"on the unit circle, x", 1, 0, 1e-4, 2e-4, 1e-5},
      {"past the unit circle", 0.8, 0.6000001, 1e-4, 2e-4, 1e-5},
      {"NaN u", kNaN, 0.2, 1e-4, 2e-4, 1e-5},
      {"infinite v", 0.1, HUGE_VAL, 1e-4, 2e-4, 1e-5},
  };
  for (const Case& c : cases) {
    const TErrors e = FromCosines(c.u, c.v, c.c11, c.c22, c.c12);
    const TErrors r = Record(c.u, c.v, c.c11, c.c22, c.c12);
    EXPECT_TRUE(SameBits(e.dTheta, r.dTheta)) << c.what << ": " << e.dTheta << " " << r.dTheta;
    EXPECT_TRUE(SameBits(e.dPhi, r.dPhi)) << c.what << ": " << e.dPhi << " " << r.dPhi;
  }
  // NaN in, NaN out inside the range the quotients take as well.
  for (int k = 0; k < 3; ++k) {
    double c[3] = {1e-4, 2e-4, 1e-5};
    c[k] = kNaN;
    const TErrors e = FromCosines(0.1, 0.2, c[0], c[1], c[2]);
    EXPECT_TRUE(std::isnan(e.dTheta) && std::isnan(e.dPhi)) << k;
  }
}

}  // namespace
