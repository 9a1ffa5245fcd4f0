// The ICRS road's observer frame under the default Earth orientation: MakeObserverFrameSmall,
// with its matrices from SmallToHaDec and SmallFromHaDec, against MakeObserverFrame, whose
// trigonometric functions it replaces by their series for the pole's small angles. Sites over
// the globe and poles within kSmallPolarRad: every element within a few units in the last
// place; without polar motion, beyond the small range and for NaN it is MakeObserverFrame bit
// for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "IcrsRoad.h"

namespace {

using kQZC::detail::TObserverFrame;
using kQZC::detail::TObserverSite;

constexpr double kEps = std::numeric_limits<double>::epsilon();

// |a - b| in units of the last place of the larger magnitude (at least of `floor`, for
// elements that are near 0 while their neighbours are near 1).
double Ulps(double a, double b, double floor) {
  const double scale = std::max({std::fabs(a), std::fabs(b), floor});
  return std::fabs(a - b) / (scale * kEps);
}

bool SameBits(const TObserverFrame& a, const TObserverFrame& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(IcrsFrame, TheSmallPoleFrameIsTheExactOneToAFewUlps) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(-1, 1);
  double worstMatrix = 0, worstAlpha = 0, worstPosition = 0, worstPolar = 0;
  for (int k = 0; k < 2000; ++k) {
    TObserverSite site;
    const double lat = 1.5 * unit(rng), lon = 3.1 * unit(rng), height = 3000 * (unit(rng) + 1);
    kQZC::detail::MakeObserverSite(lat, lon, height, unit(rng), unit(rng), &site);
    // Poles of the IERS tables' size (below 1 arcsec) and up to the edge of the small range.
    const double reach = k % 2 == 0 ? 5e-6 : kQZC::detail::kSmallPolarRad;
    const double xp = reach * unit(rng), yp = reach * unit(rng);
    TObserverFrame exact, small;
    kQZC::detail::MakeObserverFrame(site, xp, yp, &exact);
    ASSERT_FALSE(kQZC::detail::MakeObserverFrameSmall(site, xp, yp, &small));
    kQZC::detail::SmallToHaDec(site, &small);
    kQZC::detail::SmallFromHaDec(site, &small);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        worstMatrix = std::max(worstMatrix, Ulps(small.toHaDec[i][j], exact.toHaDec[i][j], 1));
        worstMatrix = std::max(worstMatrix, Ulps(small.fromHaDec[i][j], exact.fromHaDec[i][j], 1));
      }
    worstAlpha = std::max(worstAlpha, Ulps(small.alpha, exact.alpha, 1));
    for (int i = 0; i < 3; ++i)
      worstPosition = std::max(worstPosition, Ulps(small.position[i], exact.position[i], 6.4e6));
    worstPolar = std::max(worstPolar, Ulps(small.xpl, exact.xpl, reach));
    worstPolar = std::max(worstPolar, Ulps(small.ypl, exact.ypl, reach));
  }
  EXPECT_LE(worstMatrix, 8);
  EXPECT_LE(worstAlpha, 8);
  EXPECT_LE(worstPosition, 8);
  EXPECT_LE(worstPolar, 8);
  RecordProperty("worst_ulps_matrix", std::to_string(worstMatrix));
  RecordProperty("worst_ulps_alpha", std::to_string(worstAlpha));
  RecordProperty("worst_ulps_position", std::to_string(worstPosition));
  RecordProperty("worst_ulps_pole", std::to_string(worstPolar));
}

TEST(IcrsFrame, OutsideTheSmallRangeItIsTheExactFrameBitForBit) {
  TObserverSite site;
  kQZC::detail::MakeObserverSite(-0.615, -1.209, 1400, -1, 0, &site);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double big = 2 * kQZC::detail::kSmallPolarRad;
  const double poles[][2] = {{0, 0}, {big, 0}, {0, -big}, {nan, 1e-6}, {1e-6, nan}};
  for (const auto& pole : poles) {
    TObserverFrame exact, small;
    std::memset(&exact, 0, sizeof exact);
    std::memset(&small, 0, sizeof small);
    kQZC::detail::MakeObserverFrame(site, pole[0], pole[1], &exact);
    EXPECT_TRUE(kQZC::detail::MakeObserverFrameSmall(site, pole[0], pole[1], &small))
        << pole[0] << " " << pole[1];
    EXPECT_TRUE(SameBits(small, exact)) << pole[0] << " " << pole[1];
  }
}

}  // namespace
