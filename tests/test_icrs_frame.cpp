// The ICRS road's observer frame under the default Earth orientation: MakeObserverFrameSmall,
// with its matrices from SmallToHaDec and SmallFromHaDec, against MakeObserverFrame, whose
// trigonometric functions it replaces by their series for the pole's small angles. Sites over
// the globe and poles within kSmallPolarRad: every element within a few units in the last
// place; without polar motion, beyond the small range and for NaN it is MakeObserverFrame bit
// for bit. The aberration and light deflection written out, and IcrsToLocal with them, against
// eraAb, eraLdsun and ERFA's steps: bit for bit.
#include <erfa.h>
#include <erfam.h>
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

// IcrsToLocal on ERFA's calls: eraLdsun, eraAb, bpn, the local Earth rotation, fromHaDec.
void IcrsToLocalByErfa(const TObserverFrame& frame, const kQZC::detail::TIcrsInstant& at,
                       const double icrs[3], double local[3]) {
  double p[3] = {icrs[0], icrs[1], icrs[2]}, v[3] = {at.v[0], at.v[1], at.v[2]};
  double eh[3] = {at.eh[0], at.eh[1], at.eh[2]}, pnat[3], ppr[3], cirs[3], hd[3];
  eraLdsun(p, eh, at.em, pnat);
  eraAb(pnat, v, at.em, at.bm1, ppr);
  double bpn[3][3];
  std::memcpy(bpn, at.bpn, sizeof bpn);
  eraRxp(bpn, ppr, cirs);
  hd[0] = at.ce * cirs[0] + at.se * cirs[1];
  hd[1] = -at.se * cirs[0] + at.ce * cirs[1];
  hd[2] = cirs[2];
  double from[3][3];
  std::memcpy(from, frame.fromHaDec, sizeof from);
  eraRxp(from, hd, local);
}

// Aberration and DeflectionBySun against eraAb and eraLdsun: random directions for observers
// moving at up to 1e-4 c from 0.1 to 40 au, directions towards the Sun and away from it (where
// eraLd's floor dlim acts), vectors of any length and NaN.
TEST(IcrsFrame, AberrationAndDeflectionAreErfasBitForBit) {
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto unitVector = [&](double out[3]) {
    const double z = unit(rng), phi = 3.14159 * unit(rng), r = std::sqrt(1 - z * z);
    out[0] = r * std::cos(phi);
    out[1] = r * std::sin(phi);
    out[2] = z;
  };
  for (int k = 0; k < 200000; ++k) {
    double p[3], v[3], e[3];
    unitVector(p);
    unitVector(e);
    const double speed = 1e-4 * (unit(rng) + 1) / 2,
                 em = k % 4 == 0 ? 0.1 + 0.9 * (unit(rng) + 1) : 40 * (unit(rng) + 1.01);
    for (int i = 0; i < 3; ++i) v[i] = speed * unit(rng);
    if (k % 8 == 1) {  // towards the Sun (-e), within 1e-3 rad, and straight at it
      for (int i = 0; i < 3; ++i) p[i] = -e[i] + (k % 16 == 1 ? 0 : 1e-3 * unit(rng));
    }
    if (k % 8 == 2)
      for (double& c : p) c *= 1 + 0.5 * unit(rng);  // not of unit length
    if (k == 3) p[1] = nan;
    if (k == 5) e[0] = nan;
    const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    double lean[3], erfa[3];
    kQZC::detail::Aberration(p, v, ERFA_SRS / em, bm1, lean);
    eraAb(p, v, em, bm1, erfa);
    ASSERT_EQ(std::memcmp(lean, erfa, sizeof lean), 0) << "aberration, case " << k;
    kQZC::detail::DeflectionBySun(p, e, ERFA_SRS / em, kQZC::detail::DeflectionLimit(em), lean);
    eraLdsun(p, e, em, erfa);
    ASSERT_EQ(std::memcmp(lean, erfa, sizeof lean), 0) << "deflection, case " << k;
  }
}

// IcrsToLocal, its deflection and aberration written out, against the same steps on ERFA's
// calls, at sites over the globe and instants 1980-2049, near the Sun too.
TEST(IcrsFrame, TheWayBackIsErfasStepsBitForBit) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 200; ++k) {
    TObserverSite site;
    kQZC::detail::MakeObserverSite(1.5 * unit(rng), 3.1 * unit(rng), 3000 * (unit(rng) + 1),
                                   unit(rng), unit(rng), &site);
    TObserverFrame frame;
    kQZC::detail::MakeObserverFrame(site, 2e-6 * unit(rng), 2e-6 * unit(rng), &frame);
    kQZC::detail::TIcrsInstant at;
    const double gps = 1.1e9 * (unit(rng) + 1);
    ASSERT_TRUE(kQZC::detail::MakeIcrsInstant(frame, gps, 0.9 * unit(rng), &at));
    for (int j = 0; j < 8; ++j) {
      const double reach = j < 4 ? 0.02 : 2;  // near the Sun (-eh), and anywhere
      double icrs[3], back[3], want[3];
      for (int i = 0; i < 3; ++i) icrs[i] = -at.eh[i] + reach * unit(rng);
      const double n = std::sqrt(icrs[0] * icrs[0] + icrs[1] * icrs[1] + icrs[2] * icrs[2]);
      for (double& c : icrs) c /= n;
      kQZC::detail::IcrsToLocal(frame, at, icrs, back);
      IcrsToLocalByErfa(frame, at, icrs, want);
      ASSERT_EQ(std::memcmp(back, want, sizeof back), 0) << "gps " << gps;
    }
  }
}

}  // namespace
