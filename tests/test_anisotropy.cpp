// The sums of the anisotropy maps and fits: Li & Ma's significance against the Poisson
// likelihood ratio written out from first principles, the disc sums against a brute-force
// search by great-circle distance, the direction moments against plain sums, and their
// independence of the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "QZCAnisotropy.h"
#include "QZCExposure.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// -2 ln of the likelihood ratio of one Poisson rate for on and off (means alpha N / (1 + alpha)
// and N / (1 + alpha), N = on + off) against a free mean for each, signed by the excess.
double LikelihoodRatioSignificance(double on, double off, double alpha) {
  const double n = on + off, muOn = alpha * n / (1 + alpha), muOff = n / (1 + alpha);
  const auto term = [](double k, double mu) { return k > 0 ? k * std::log(k / mu) - k + mu : mu; };
  const double ts = 2 * (term(on, muOn) + term(off, muOff));
  return (on > alpha * off ? 1 : -1) * std::sqrt(std::fmax(ts, 0));
}

TEST(LiMa, EqualsThePoissonLikelihoodRatioAndItsLimits) {
  struct Case {
    double on, off, alpha;
  };
  const Case cases[] = {{100, 1000, 0.1}, {130, 1000, 0.1}, {80, 1000, 0.1},  {5, 2, 1},
                        {0, 40, 0.25},    {17, 0, 0.5},     {1e6, 3e6, 0.33}, {2.5, 7.25, 0.4}};
  for (const Case& c : cases) {
    // Squares compared: near 0 the square root magnifies the rounding of either side.
    const double s = lima(c.on, c.off, c.alpha),
                 ref = LikelihoodRatioSignificance(c.on, c.off, c.alpha);
    EXPECT_NEAR(s * s, ref * ref, 1e-9 * (1 + ref * ref)) << c.on << " " << c.off << " " << c.alpha;
    if (std::fabs(ref) > 1e-3) {
      EXPECT_EQ(s > 0, ref > 0) << c.on << " " << c.off;
    }
  }
  // No excess: 0; a count and its expectation swapped flips the sign only for alpha = 1.
  EXPECT_EQ(lima(100, 1000, 0.1), 0.0);
  EXPECT_EQ(lima(0, 0, 0.3), 0.0);
  EXPECT_DOUBLE_EQ(lima(30, 10, 1), -lima(10, 30, 1));
  // A large background: S tends to (on - alpha off) / sqrt(alpha (on + off)) (eq. 5's limit).
  EXPECT_NEAR(lima(10100, 1e6, 0.01), 100 / std::sqrt(0.01 * 1010100), 5e-3);
}

TEST(LiMa, RefusesWhatIsNoCountOrRatio) {
  const double bad[][3] = {{-1, 10, 0.1}, {1, -10, 0.1}, {kNaN, 1, 1}, {1, kNaN, 1}, {1, 1, kNaN},
                           {1, 1, 0},     {1, 1, -2},    {kInf, 1, 1}, {1, kInf, 1}, {1, 1, kInf}};
  for (const auto& b : bad) EXPECT_TRUE(std::isnan(lima(b[0], b[1], b[2]))) << b[0] << b[1] << b[2];
}

std::vector<double> UnitVectors(std::int64_t nside) {
  std::vector<double> v;
  for (std::int64_t p = 0; p < 12 * nside * nside; ++p) {
    double lon, lat;
    healpix2lonlat(nside, p, &lon, &lat);
    v.push_back(lon);
    v.push_back(lat);
  }
  return v;
}

// Haversine distance, degrees.
double Distance(double lon1, double lat1, double lon2, double lat2) {
  const double s = std::sin((lat2 - lat1) * kDeg / 2), t = std::sin((lon2 - lon1) * kDeg / 2);
  return 2 * std::asin(std::sqrt(s * s + std::cos(lat1 * kDeg) * std::cos(lat2 * kDeg) * t * t)) /
         kDeg;
}

TEST(DiscSums, AreTheSumsOverThePixelsWithinTheRadius) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (const std::int64_t nside : {1, 2, 4, 5}) {
    const auto npix = static_cast<std::size_t>(12 * nside * nside);
    const std::vector<double> centres = UnitVectors(nside);
    std::vector<double> maps(2 * npix), out(2 * npix);
    for (double& m : maps) m = uniform(rng);
    for (const double radius : {0.0, 7.5, 20.0, 33.0, 90.0, 150.0, 180.0}) {
      healpixdiscsums(nside, radius, maps.data(), 2, out.data(), 3);
      for (std::size_t p = 0; p < npix; ++p) {
        double sums[2] = {0, 0};
        for (std::size_t q = 0; q < npix; ++q) {
          const double d =
              Distance(centres[2 * p], centres[2 * p + 1], centres[2 * q], centres[2 * q + 1]);
          // Leave out the pixels within rounding of the edge: either answer is right there.
          if (q != p && std::fabs(d - radius) < 1e-9) {
            sums[0] = kNaN;
            break;
          }
          if (q == p || d < radius)
            for (int m = 0; m < 2; ++m) sums[m] += maps[m * npix + q];
        }
        if (std::isnan(sums[0])) continue;
        ASSERT_NEAR(out[p], sums[0], 1e-12) << nside << " " << radius << " " << p;
        ASSERT_NEAR(out[npix + p], sums[1], 1e-12) << nside << " " << radius << " " << p;
      }
    }
  }
}

TEST(DiscSums, AreTheSameOnAnyThreadCountAndRefuseBadArguments) {
  const std::int64_t nside = 16;
  const auto npix = static_cast<std::size_t>(12 * nside * nside);
  std::vector<double> map(npix), one(npix), many(npix);
  for (std::size_t p = 0; p < npix; ++p) map[p] = std::sin(0.1 * static_cast<double>(p));
  healpixdiscsums(nside, 12, map.data(), 1, one.data(), 1);
  healpixdiscsums(nside, 12, map.data(), 1, many.data(), 7);
  EXPECT_EQ(one, many);
  EXPECT_THROW(healpixdiscsums(0, 10, map.data(), 1, one.data()), std::invalid_argument);
  EXPECT_THROW(healpixdiscsums(2048, 10, map.data(), 1, one.data()), std::invalid_argument);
  EXPECT_THROW(healpixdiscsums(nside, -1, map.data(), 1, one.data()), std::invalid_argument);
  EXPECT_THROW(healpixdiscsums(nside, kNaN, map.data(), 1, one.data()), std::invalid_argument);
  EXPECT_THROW(healpixdiscsums(nside, 10, map.data(), 1, one.data(), -1), std::invalid_argument);
}

TEST(DirectionMoments, AreThePlainSumsOnAnyThreadCount) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> uniform(0, 1);
  const std::size_t n = 200003;  // several blocks of the sums, the last one short
  std::vector<double> ra(n), dec(n), w(n);
  for (std::size_t i = 0; i < n; ++i) {
    ra[i] = 360 * uniform(rng);
    dec[i] = std::asin(2 * uniform(rng) - 1) / kDeg;
    w[i] = 0.5 + uniform(rng);
  }
  const TDirectionMoments one = directionmoments(ra.data(), dec.data(), w.data(), n, 1);
  const TDirectionMoments many = directionmoments(ra.data(), dec.data(), w.data(), n, 5);
  long double sw = 0, sz = 0, sxy = 0, szz = 0, sw2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double a = ra[i] * kDeg, d = dec[i] * kDeg;
    sw += w[i];
    sw2 += static_cast<long double>(w[i]) * w[i];
    sz += w[i] * std::sin(d);
    sxy += w[i] * std::cos(d) * std::cos(d) * std::cos(a) * std::sin(a);
    szz += w[i] * std::sin(d) * std::sin(d);
  }
  EXPECT_EQ(one.count, static_cast<double>(n));
  EXPECT_NEAR(one.sumW, static_cast<double>(sw), 1e-9 * n);
  EXPECT_NEAR(one.sumW2, static_cast<double>(sw2), 1e-9 * n);
  EXPECT_NEAR(one.sumWn[2], static_cast<double>(sz), 1e-9 * n);
  EXPECT_NEAR(one.sumWnn[1], static_cast<double>(sxy), 1e-9 * n);
  EXPECT_NEAR(one.sumWnn[5], static_cast<double>(szz), 1e-9 * n);
  // The trace of sum w n n^T is sum w.
  EXPECT_NEAR(one.sumWnn[0] + one.sumWnn[3] + one.sumWnn[5], one.sumW, 1e-9 * n);
  EXPECT_EQ(one.sumW, many.sumW);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(one.sumWn[c], many.sumWn[c]);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(one.sumWnn[c], many.sumWnn[c]);
  const TDirectionMoments plain = directionmoments(ra.data(), dec.data(), nullptr, n);
  EXPECT_EQ(plain.sumW, static_cast<double>(n));
}

TEST(DirectionMoments, RefuseNaNInfiniteAndOutOfRangeValues) {
  std::vector<double> ra{10, 20, 30}, dec{0, 10, 20}, w{1, 1, 1};
  for (const auto& [column, value] :
       {std::pair{0, kNaN}, {0, kInf}, {1, kNaN}, {1, 90.5}, {2, kNaN}, {2, -kInf}}) {
    std::vector<double> r = ra, d = dec, ww = w;
    (column == 0 ? r : column == 1 ? d : ww)[1] = value;
    EXPECT_THROW(directionmoments(r.data(), d.data(), ww.data(), 3), std::invalid_argument)
        << column << " " << value;
  }
}

}  // namespace
