// The ICRS road's observer frame under the default Earth orientation: MakeObserverFrameSmall,
// with its matrices from SmallToHaDec and SmallFromHaDec, against MakeObserverFrame, whose
// trigonometric functions it replaces by their series for the pole's small angles. Sites over
// the globe and poles within kSmallPolarRad: every element within a few units in the last
// place; without polar motion, beyond the small range and for NaN it is MakeObserverFrame bit
// for bit. The directions to the ICRS and back (LocalToIcrs, IcrsToLocal), their aberration and
// light deflection written out, against the same steps through eraAb and eraLdsun: bit for bit.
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

// LocalToIcrs as it stands on ERFA's calls: the CIRS direction through bpn^T, eraAb with the
// velocity reversed, then eraAticq's rounds of eraLdsun with its stopping rules.
void LocalToIcrsByErfa(const TObserverFrame& frame, const kQZC::detail::TIcrsInstant& at,
                       const double local[3], double icrs[3]) {
  double hd[3], cirs[3], ppr[3];
  for (int i = 0; i < 3; ++i)
    hd[i] = frame.toHaDec[i][0] * local[0] + frame.toHaDec[i][1] * local[1] +
            frame.toHaDec[i][2] * local[2];
  cirs[0] = at.ce * hd[0] - at.se * hd[1];
  cirs[1] = at.se * hd[0] + at.ce * hd[1];
  cirs[2] = hd[2];
  for (int i = 0; i < 3; ++i)
    ppr[i] = at.bpn[0][i] * cirs[0] + at.bpn[1][i] * cirs[1] + at.bpn[2][i] * cirs[2];
  double back[3] = {-at.v[0], -at.v[1], -at.v[2]}, eh[3] = {at.eh[0], at.eh[1], at.eh[2]};
  double before[3], after[3], d[3] = {0, 0, 0};
  eraAb(ppr, back, at.em, at.bm1, before);
  const double pnat[3] = {before[0], before[1], before[2]};
  const double stopFirst = 1e-30 * (ERFA_SRS / at.em) * (ERFA_SRS / at.em);
  for (int j = 0; j < 5; ++j) {
    eraLdsun(before, eh, at.em, after);
    double change = 0;
    for (int i = 0; i < 3; ++i) {
      const double next = after[i] - before[i];
      change = std::fmax(change, std::fabs(next - d[i]));
      d[i] = next;
      icrs[i] = pnat[i] - d[i];
    }
    if (change < 1e-15) break;
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (j == 0 && d2 * d2 * d2 < stopFirst) break;
    for (int i = 0; i < 3; ++i) before[i] = icrs[i];
    const double w =
        1 / std::sqrt(before[0] * before[0] + before[1] * before[1] + before[2] * before[2]);
    for (double& c : before) c *= w;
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

TEST(IcrsFrame, TheDirectionToTheIcrsIsErfasAberrationAndDeflectionBitForBit) {
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int k = 0; k < 400; ++k) {
    TObserverSite site;
    kQZC::detail::MakeObserverSite(1.5 * unit(rng), 3.1 * unit(rng), 3000 * (unit(rng) + 1),
                                   unit(rng), unit(rng), &site);
    TObserverFrame frame;
    kQZC::detail::MakeObserverFrame(site, 2e-6 * unit(rng), 2e-6 * unit(rng), &frame);
    kQZC::detail::TIcrsInstant at;
    const double gps = 1.1e9 * (unit(rng) + 1);  // 1980 to 2049
    ASSERT_TRUE(kQZC::detail::MakeIcrsInstant(frame, gps, 0.9 * unit(rng), &at));
    // Random directions, and directions towards the Sun (-eh) moved by up to 1 and 20 deg.
    for (int j = 0; j < 12; ++j) {
      double local[3];
      if (j < 8) {
        const double reach = j < 4 ? 0.017 : 0.35;
        double towards[3];
        for (int i = 0; i < 3; ++i) towards[i] = -at.eh[i] + reach * unit(rng);
        kQZC::detail::IcrsToLocal(frame, at, towards, local);
        const double n = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
        for (double& c : local) c /= n;
      } else {
        const double z = unit(rng), phi = 3.14159 * unit(rng), r = std::sqrt(1 - z * z);
        local[0] = r * std::cos(phi);
        local[1] = r * std::sin(phi);
        local[2] = z;
      }
      double lean[3], reference[3];
      kQZC::detail::LocalToIcrs(frame, at, local, lean);
      LocalToIcrsByErfa(frame, at, local, reference);
      ASSERT_EQ(std::memcmp(lean, reference, sizeof lean), 0)
          << "gps " << gps << " direction " << local[0] << " " << local[1] << " " << local[2];
      // And the way back from that ICRS direction, against eraLdsun, eraAb, bpn and the
      // rotations.
      double back[3], want[3];
      kQZC::detail::IcrsToLocal(frame, at, lean, back);
      IcrsToLocalByErfa(frame, at, lean, want);
      ASSERT_EQ(std::memcmp(back, want, sizeof back), 0) << "gps " << gps;
    }
  }
  // NaN components give NaN components, as through ERFA.
  TObserverSite site;
  kQZC::detail::MakeObserverSite(-0.615, -1.209, 1400, -1, 0, &site);
  TObserverFrame frame;
  kQZC::detail::MakeObserverFrame(site, 0, 0, &frame);
  kQZC::detail::TIcrsInstant at;
  ASSERT_TRUE(kQZC::detail::MakeIcrsInstant(frame, 1.3e9, 0, &at));
  const double local[3] = {nan, 0.1, 0.9};
  double lean[3];
  kQZC::detail::LocalToIcrs(frame, at, local, lean);
  for (double c : lean) EXPECT_TRUE(std::isnan(c));
}

}  // namespace
