// Time scrambling (the pairing of directions with drawn times, reproducibility, the of-date road
// equal to the shower record, the statistics of isotropic samples against the exposure) and the
// first-harmonic analysis (worked values, injected dipoles, the chance probability).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "QZCExposure.h"
#include "QZCIcrs.h"
#include "QZCThreads.h"
#include "QZClibrary.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Quantiles 0.999 of the chi-square distribution (scipy.stats.chi2.ppf(0.999, dof)).
constexpr double kChi2_999_23 = 49.728;
constexpr double kChi2_999_35 = 66.619;
constexpr double kChi2_999_36 = 67.985;
constexpr double kChi2_999_39 = 72.055;

class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : fRng(seed) {}
  double operator()() { return static_cast<double>(fRng() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 fRng;
};

struct Events {
  std::vector<double> gps, u, v;
  TScrambleEvents View() const {
    TScrambleEvents e;
    e.count = gps.size();
    e.gps = gps.data();
    e.u = u.data();
    e.v = v.data();
    return e;
  }
};

// An isotropic flux seen by a flat array up to the zenith cut: directions with density
// cos(theta) sin(theta) (sin^2 theta uniform), azimuth uniform; times from `time`.
template <typename Time>
Events Isotropic(std::size_t n, double zenithMaxDeg, std::uint64_t seed, Time time) {
  Uniform unit(seed);
  Events e;
  const double s2 = std::pow(std::sin(zenithMaxDeg * kDeg), 2);
  for (std::size_t i = 0; i < n; ++i) {
    const double sinTheta = std::sqrt(s2 * unit()), phi = 2 * kPi * unit();
    e.u.push_back(sinTheta * std::cos(phi));
    e.v.push_back(sinTheta * std::sin(phi));
    e.gps.push_back(std::floor(time(unit)));
  }
  return e;
}

double Chi2(const std::vector<double>& observed, const std::vector<double>& expected) {
  double chi2 = 0;
  for (std::size_t k = 0; k < observed.size(); ++k)
    chi2 += (observed[k] - expected[k]) * (observed[k] - expected[k]) / expected[k];
  return chi2;
}

// 8-point Gauss-Legendre on [a, b] (numpy.polynomial.legendre.leggauss).
template <typename F>
double GaussLegendre(F f, double a, double b) {
  static const double x[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                              0.9602898564975362};
  static const double w[4] = {0.3626837833783618, 0.3137066458778870, 0.2223810344533743,
                              0.1012285362903767};
  const double mid = (a + b) / 2, half = (b - a) / 2;
  double sum = 0;
  for (int k = 0; k < 4; ++k) sum += w[k] * (f(mid + half * x[k]) + f(mid - half * x[k]));
  return sum * half;
}

// --- Scrambling --------------------------------------------------------------------------------

// A road that tells what it was given: ra the GPS second, dec the core's x when the other
// inputs are those of the same event (y = 2x, u = 3e-6 x, v = 4e-6 x), NaN otherwise.
void EchoRoad(double x, double y, double gps, double u, double v, double* ra, double* dec) {
  *ra = gps;
  *dec = (y == 2 * x && u == 3e-6 * x && v == 4e-6 * x) ? x : kNaN;
}
void EchoGalactic(double ra, double dec, double* l, double* b) {
  *l = -ra;
  *b = -dec;
}

TEST(Scramble, PairsEachDirectionWithTheDrawnTime) {
  const std::size_t n = 1000, sets = 5;
  std::vector<double> gps(n), x(n), y(n), u(n), v(n);
  for (std::size_t i = 0; i < n; ++i) {
    gps[i] = 1e9 + 7.0 * i;
    x[i] = static_cast<double>(i);
    y[i] = 2 * x[i];
    u[i] = 3e-6 * x[i];
    v[i] = 4e-6 * x[i];
  }
  const TScrambleEvents events{n, gps.data(), u.data(), v.data(), x.data(), y.data()};
  std::vector<double> ra(n * sets), dec(n * sets), l(n * sets), b(n * sets);
  TSkyRoad road;
  road.toSky = &EchoRoad;
  road.toGalactic = &EchoGalactic;
  scramble(events, sets, 99, {ra.data(), dec.data(), l.data(), b.data()}, road, 3);
  std::vector<int> drawn(n, 0);
  for (std::size_t s = 0; s < sets; ++s)
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = s * n + i;
      const std::uint64_t j = scrambleindex(99, s, i, n);
      ASSERT_LT(j, n);
      ASSERT_EQ(ra[k], gps[j]) << s << " " << i;
      ASSERT_EQ(dec[k], x[i]) << s << " " << i;
      ASSERT_EQ(l[k], -ra[k]);
      ASSERT_EQ(b[k], -dec[k]);
      ++drawn[j];
    }
  // With replacement: some events lend their time several times, some never.
  EXPECT_GT(*std::max_element(drawn.begin(), drawn.end()), 1);
  EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), 0);
}

// The of-date road gives what the shower record gives for the pair, bit for bit, on any
// number of threads; another seed gives other sets.
TEST(Scramble, OfDateRoadIsTheShowerRecordOnAnyThreadCount) {
  Uniform unit(7);
  const Events e = Isotropic(3000, 70, 1, [](Uniform& u) { return 1.2e9 + 1e8 * u(); });
  const std::size_t n = e.gps.size(), sets = 3;
  std::vector<double> ra1(n * sets), dec1(n * sets), l1(n * sets), b1(n * sets);
  const TSkyRoad road = kQZCExposure::OfDateRoad();
  scramble(e.View(), sets, 2024, {ra1.data(), dec1.data(), l1.data(), b1.data()}, road, 1);
  for (std::size_t k = 0; k < n * sets; k += 7) {
    const std::size_t s = k / n, i = k % n, j = scrambleindex(2024, s, i, n);
    TShowerParams p;
    p.fU = e.u[i];
    p.fV = e.v[i];
    p.fGPSSecond = static_cast<std::uint32_t>(e.gps[j]);
    ASSERT_EQ(ra1[k], p.Ra()) << k;
    ASSERT_EQ(dec1[k], p.Dec()) << k;
    ASSERT_EQ(l1[k], p.L()) << k;
    ASSERT_EQ(b1[k], p.B()) << k;
  }
  for (int threads : {0, 2, 9}) {
    std::vector<double> ra(n * sets), b(n * sets);
    scramble(e.View(), sets, 2024, {ra.data(), nullptr, nullptr, b.data()}, road, threads);
    ASSERT_EQ(ra, ra1) << threads;
    ASSERT_EQ(b, b1) << threads;
  }
  std::vector<double> other(n * sets);
  scramble(e.View(), sets, 2025, {other.data(), nullptr, nullptr, nullptr}, road);
  std::size_t same = 0;
  for (std::size_t k = 0; k < other.size(); ++k) same += other[k] == ra1[k];
  EXPECT_LT(same, other.size() / 100);
}

// A range of sets alone (a job split over machines) is that range of the whole, on both roads.
TEST(Scramble, SetsFromAnyFirstSetAreThoseOfTheWhole) {
  const Events e = Isotropic(1500, 70, 4, [](Uniform& u) { return 1.2e9 + 1e8 * u(); });
  const std::size_t n = e.gps.size();
  for (const TSkyRoad& road : {kQZCExposure::OfDateRoad(), kQZCExposure::IcrsRoad()}) {
    std::vector<double> ra(7 * n), b(7 * n);
    scramble(e.View(), 7, 99, {ra.data(), nullptr, nullptr, b.data()}, road, 1);
    for (const std::size_t first : {0, 3, 6}) {
      const std::size_t sets = 7 - first;
      std::vector<double> part(sets * n), partB(sets * n);
      scramblesets(e.View(), first, sets, 99, {part.data(), nullptr, nullptr, partB.data()}, road,
                   3);
      EXPECT_EQ(part, std::vector<double>(ra.begin() + first * n, ra.end())) << first;
      EXPECT_EQ(partB, std::vector<double>(b.begin() + first * n, b.end())) << first;
    }
  }
}

// The ICRS road gives quarn2icrs and icrs2gal of the pair, bit for bit, with the cores and the
// fractions of the GPS seconds, on any number of threads; NaN where quarn2icrs gives it.
TEST(Scramble, IcrsRoadIsQuarn2IcrsOnAnyThreadCount) {
  Uniform unit(8);
  Events e = Isotropic(2000, 70, 2, [](Uniform& u) { return 1.3e9 + 3e7 * u(); });
  std::vector<double> x, y;
  for (std::size_t i = 0; i < e.gps.size(); ++i) {
    e.gps[i] += unit();  // fractions of a second count on this road
    x.push_back(24000 * unit() - 12000);
    y.push_back(24000 * unit() - 12000);
  }
  e.u[17] = 0.9;  // u^2 + v^2 > 1 once the v below is added
  e.v[17] = 0.9;
  TScrambleEvents events = e.View();
  events.x = x.data();
  events.y = y.data();
  const std::size_t n = e.gps.size(), sets = 4;
  const TSkyRoad road = kQZCExposure::IcrsRoad();
  std::vector<double> ra1(n * sets), dec1(n * sets), l1(n * sets), b1(n * sets);
  scramble(events, sets, 5, {ra1.data(), dec1.data(), l1.data(), b1.data()}, road, 1);
  for (std::size_t k = 0; k < n * sets; ++k) {
    const std::size_t s = k / n, i = k % n, j = scrambleindex(5, s, i, n);
    double ra = 0, dec = 0, l = 0, b = 0;
    quarn2icrs(x[i], y[i], e.gps[j], e.u[i], e.v[i], &ra, &dec);
    icrs2gal(ra, dec, &l, &b);
    if (i == 17) {
      ASSERT_TRUE(std::isnan(ra1[k]) && std::isnan(l1[k])) << k;
      continue;
    }
    ASSERT_EQ(ra1[k], ra) << k;
    ASSERT_EQ(dec1[k], dec) << k;
    ASSERT_EQ(l1[k], l) << k;
    ASSERT_EQ(b1[k], b) << k;
  }
  for (int threads : {3, 0}) {
    std::vector<double> ra(n * sets), b(n * sets);
    scramble(events, sets, 5, {ra.data(), nullptr, nullptr, b.data()}, road, threads);
    for (std::size_t k = 0; k < n * sets; ++k) {
      ASSERT_EQ(std::memcmp(&ra[k], &ra1[k], sizeof(double)), 0) << threads << " " << k;
      ASSERT_EQ(std::memcmp(&b[k], &b1[k], sizeof(double)), 0) << threads << " " << k;
    }
  }
  // The ICRS road is TSkyRoad's default pair, as the ICRS is the default of every road; the
  // of-date road's names give the pair of the shower record, and Road() each by its frame.
  EXPECT_EQ(TSkyRoad().toSky, &quarnuv2icrs);
  EXPECT_EQ(road.toSky, &quarnuv2icrs);
  EXPECT_EQ(TSkyRoad().toGalactic, &icrs2gal);
  EXPECT_EQ(road.toGalactic, &icrs2gal);
  EXPECT_EQ(kQZCExposure::OfDateRoad().toSky, &quarnuv2radec);
  EXPECT_EQ(kQZCExposure::OfDateRoad().toGalactic, &radecdeg2gal);
  EXPECT_EQ(kQZCExposure::Road(TSkyFrame::kOfDate).toSky, &quarnuv2radec);
  EXPECT_EQ(kQZCExposure::Road(TSkyFrame::kICRS).toSky, &quarnuv2icrs);
  EXPECT_EQ(TExposureOptions().frame, TSkyFrame::kICRS);
  EXPECT_EQ(TBatchOptions().frame, TSkyFrame::kICRS);
}

TEST(Scramble, ScrambleIndexIsTheDocumentedDrawAndUniform) {
  // h = m(m(m(42) ^ 3) ^ 7) = 12335244430711630163 (computed in Python from the formula);
  // floor(count h / 2^64) for count = 2^64 - 1 is h - 1, for count 1000003 it is 668696.
  EXPECT_EQ(scrambleindex(42, 3, 7, ~std::uint64_t{0}), 12335244430711630162ull);
  EXPECT_EQ(scrambleindex(42, 3, 7, 1000003), 668696u);
  EXPECT_EQ(scrambleindex(42, 3, 7, 0), 0u);
  EXPECT_EQ(scrambleindex(42, 3, 7, 1), 0u);
  // Uniform over 37 values: chi-square of 370000 draws over a few sets.
  std::vector<double> counts(37, 0);
  for (std::uint64_t s = 0; s < 10; ++s)
    for (std::uint64_t i = 0; i < 37000; ++i) counts[scrambleindex(5, s, i, 37)] += 1;
  EXPECT_LT(Chi2(counts, std::vector<double>(37, 10000)), kChi2_999_36);
}

TEST(Scramble, NaNAndBadArguments) {
  Events e = Isotropic(50, 60, 3, [](Uniform& u) { return 1.1e9 + 1e7 * u(); });
  e.u[4] = kNaN;    // this event's direction is NaN in every set
  e.gps[9] = kNaN;  // and every pair that draws this time
  const std::size_t n = e.gps.size();
  std::vector<double> ra(2 * n), dec(2 * n);
  scramble(e.View(), 2, 1, {ra.data(), dec.data(), nullptr, nullptr});
  for (std::size_t k = 0; k < 2 * n; ++k) {
    const bool nan = k % n == 4 || scrambleindex(1, k / n, k % n, n) == 9;
    EXPECT_EQ(std::isnan(ra[k]), nan) << k;
    EXPECT_EQ(std::isnan(dec[k]), nan) << k;
  }
  TScrambleEvents bad = e.View();
  const TScrambleSky out{ra.data(), nullptr, nullptr, nullptr};
  bad.gps = nullptr;
  EXPECT_THROW(scramble(bad, 1, 1, out), std::invalid_argument);
  bad = e.View();
  bad.v = nullptr;
  EXPECT_THROW(scramble(bad, 1, 1, out), std::invalid_argument);
  TSkyRoad road;
  road.toSky = nullptr;
  EXPECT_THROW(scramble(e.View(), 1, 1, out, road), std::invalid_argument);
  road = TSkyRoad();
  road.toGalactic = nullptr;
  EXPECT_THROW(scramble(e.View(), 1, 1, {nullptr, nullptr, ra.data(), nullptr}, road),
               std::invalid_argument);
  scramble(e.View(), 1, 1, out, road);  // no galactic output wanted: fine
  EXPECT_THROW(scramble(e.View(), std::numeric_limits<std::size_t>::max() / 2, 1, out),
               std::length_error);
  EXPECT_THROW(scramble(e.View(), 1, 1, out, TSkyRoad(), -1), std::invalid_argument);
  // Nothing to do: nothing written.
  ra.assign(ra.size(), 123);
  scramble(e.View(), 0, 1, out);
  bad = e.View();
  bad.count = 0;
  scramble(bad, 4, 1, out);
  EXPECT_EQ(ra[0], 123);
  // The of-date road's own rules.
  double r = 0, d = 0;
  for (double gps : {-1.0, 4294967296.0, kNaN, kInf}) {
    quarnuv2radec(0, 0, gps, 0.1, 0.2, &r, &d);
    EXPECT_TRUE(std::isnan(r) && std::isnan(d)) << gps;
  }
  quarnuv2radec(0, 0, 1e9, 0.8, 0.8, &r, &d);
  EXPECT_TRUE(std::isnan(r) && std::isnan(d));
}

// A road that fails for one GPS second: the failure reaches the caller from whichever worker
// met it.
void FailingRoad(double, double, double gps, double, double, double* ra, double* dec) {
  if (gps == 1.1e9 + 13) throw std::runtime_error("road failed");
  *ra = *dec = 0;
}

TEST(Scramble, ARoadsExceptionReachesTheCaller) {
  std::vector<double> gps(1000), u(1000, 0.1), v(1000, 0.1), ra(50 * 1000);
  for (std::size_t i = 0; i < gps.size(); ++i) gps[i] = 1.1e9 + static_cast<double>(i);
  const TScrambleEvents e{gps.size(), gps.data(), u.data(), v.data(), nullptr, nullptr};
  TSkyRoad road;
  road.toSky = &FailingRoad;
  for (int threads : {1, 6}) {
    EXPECT_THROW(scramble(e, 50, 3, {ra.data(), nullptr, nullptr, nullptr}, road, threads),
                 std::runtime_error)
        << threads;
  }
}

// QZC_NUM_THREADS picks the count of threads = 0 (read again at SetThreads); values that are not
// a count from 1 to 1024 are refused. The sets are the same whatever count it gives.
TEST(Scramble, ThreadCountFromTheEnvironment) {
  const Events e = Isotropic(20000, 60, 5, [](Uniform& u) { return 1.2e9 + 1e8 * u(); });
  std::vector<double> reference(e.gps.size()), ra(e.gps.size());
  scramble(e.View(), 1, 77, {reference.data(), nullptr, nullptr, nullptr}, TSkyRoad(), 1);
  const char* saved = std::getenv("QZC_NUM_THREADS");
  const std::string keep = saved ? saved : "";
  for (const char* value : {"3", "1", "abc", "0", "-2", "99999", "4x", ""}) {
    setenv("QZC_NUM_THREADS", value, 1);
    kQZC::SetThreads(0);
    const bool count = std::string(value) == "3" || std::string(value) == "1" || *value == '\0';
    if (count) {
      scramble(e.View(), 1, 77, {ra.data(), nullptr, nullptr, nullptr});
      EXPECT_EQ(ra, reference) << value;
    } else {
      EXPECT_THROW(scramble(e.View(), 1, 77, {ra.data(), nullptr, nullptr, nullptr}),
                   std::invalid_argument)
          << value;
    }
  }
  if (saved)
    setenv("QZC_NUM_THREADS", keep.c_str(), 1);
  else
    unsetenv("QZC_NUM_THREADS");
  kQZC::SetThreads(0);
}

// A large scrambled isotropic sample of uniform uptime (two years of random times): its
// declinations follow omega(delta) cos(delta) (40 bins equal in sin(dec), chi-square of 39
// degrees of freedom below its 0.999 quantile, 72.05), its right ascensions are flat (36 bins,
// 35 degrees of freedom, 66.62). Fixed seeds: the outcome is the same on every run.
// The same on the ICRS road: its declinations are those of the ICRS, turned from the equator of
// 2019 by the precession and nutation since 2000 (about 0.1 deg), which moves a declination up
// or down by turns as its right ascension goes round and leaves the distribution over
// declination as it is to second order in that angle.
class ScrambleIsotropy : public testing::TestWithParam<bool> {};

TEST_P(ScrambleIsotropy, IsotropicSampleFollowsSommersAndIsFlatInRightAscension) {
  const bool icrs = GetParam();
  const double cut = 60;
  const Events e =
      Isotropic(400000, cut, 17, [](Uniform& u) { return 1.2e9 + 2 * 31557600 * u(); });
  const std::size_t n = e.gps.size();
  std::vector<double> ra(n), dec(n);
  scramble(e.View(), 1, 4711, {ra.data(), dec.data(), nullptr, nullptr},
           icrs ? kQZCExposure::IcrsRoad() : kQZCExposure::OfDateRoad());

  constexpr int kDecBins = 40;
  // The last bin reaches just past the field's edge (on the ICRS road past the 0.1 deg of the
  // turn of the equator).
  const double top = std::sin((kQZCExposure::SiteLatitudeDeg + cut + (icrs ? 0.2 : 0.001)) * kDeg);
  std::vector<double> observed(kDecBins, 0), expected(kDecBins, 0);
  for (double d : dec) {
    const int k = static_cast<int>((std::sin(d * kDeg) + 1) / (top + 1) * kDecBins);
    ASSERT_TRUE(k >= 0 && k < kDecBins) << d;
    observed[k] += 1;
  }
  auto omega = [&](double s) {
    const double d = std::asin(s) / kDeg;
    double w = 0;
    dec2exposure(&d, 1, cut, &w);
    return w;
  };
  double total = 0;
  for (int k = 0; k < kDecBins; ++k) {
    const double a = -1 + (top + 1) * k / kDecBins, b = -1 + (top + 1) * (k + 1) / kDecBins;
    for (int p = 0; p < 8; ++p)
      expected[k] += GaussLegendre(omega, a + (b - a) * p / 8, a + (b - a) * (p + 1) / 8);
    total += expected[k];
  }
  for (double& x : expected) x *= static_cast<double>(n) / total;
  const double chi2Dec = Chi2(observed, expected);
  RecordProperty("chi2_dec_39dof", std::to_string(chi2Dec));
  EXPECT_LT(chi2Dec, kChi2_999_39);

  constexpr int kRaBins = 36;
  std::vector<double> raCounts(kRaBins, 0);
  for (double a : ra) raCounts[std::min(kRaBins - 1, static_cast<int>(a / 360 * kRaBins))] += 1;
  const double chi2Ra =
      Chi2(raCounts, std::vector<double>(kRaBins, static_cast<double>(n) / kRaBins));
  RecordProperty("chi2_ra_35dof", std::to_string(chi2Ra));
  EXPECT_LT(chi2Ra, kChi2_999_35);
}

INSTANTIATE_TEST_SUITE_P(Roads, ScrambleIsotropy, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
  return info.param ? "Icrs" : "OfDate";
});

// Showers of a month of nights and their scrambled sets are modulated in right ascension as
// the exposure of the same uptime says, on either road with its frame (the defaults of
// scramble and TExposure agree): 24 bins against the map's marginal over declination
// (chi-square of 23 degrees of freedom below 49.73), and far from flat.
TEST(ScrambleStatistics, NightsFollowTheExposureOfTheirUptime) {
  const double cut = 60, first = 1231551378;  // 2019-01-15 21:00 local mean time
  std::vector<double> start, end;
  for (int k = 0; k < 30; ++k) {
    start.push_back(first + 86400.0 * k);
    end.push_back(first + 86400.0 * k + 8 * 3600);
  }
  const Events e = Isotropic(200000, cut, 23, [&](Uniform& u) {
    return start[std::min<std::size_t>(29, static_cast<std::size_t>(30 * u()))] + 8 * 3600 * u();
  });
  const std::size_t n = e.gps.size();
  for (TSkyFrame frame : {TSkyFrame::kOfDate, TSkyFrame::kICRS}) {
    SCOPED_TRACE(frame == TSkyFrame::kICRS ? "icrs" : "of-date");
    const bool byDefault = frame == TSkyFrame::kICRS;
    const TSkyRoad road = kQZCExposure::Road(frame);
    std::vector<double> ra(n), scrambled(n);
    for (std::size_t i = 0; i < n; ++i) {
      double dec = 0;
      road.toSky(0, 0, e.gps[i], e.u[i], e.v[i], &ra[i], &dec);
    }
    if (byDefault) {
      scramble(e.View(), 1, 8, {scrambled.data(), nullptr, nullptr, nullptr});
    } else {
      scramble(e.View(), 1, 8, {scrambled.data(), nullptr, nullptr, nullptr}, road);
    }

    constexpr int kBins = 24, kSub = 15, kDec = 400;
    TExposureOptions options;
    if (!byDefault) options.frame = frame;
    const TExposure exposure(start.data(), end.data(), start.size(), nullptr, options);
    std::vector<double> gridRa, gridDec;
    for (int k = 0; k < kBins * kSub; ++k)
      for (int d = 0; d < kDec; ++d) {
        gridRa.push_back((k + 0.5) * 360.0 / (kBins * kSub));
        gridDec.push_back(std::asin(-1 + (2 * d + 1.0) / kDec) / kDeg);
      }
    std::vector<double> map(gridRa.size());
    exposure.Evaluate(gridRa.data(), gridDec.data(), gridRa.size(), cut, map.data());
    std::vector<double> expected(kBins, 0);
    double total = 0;
    for (std::size_t p = 0; p < map.size(); ++p) {
      expected[p / (kSub * kDec)] += map[p];
      total += map[p];
    }
    for (double& x : expected) x *= static_cast<double>(n) / total;
    for (const std::vector<double>* sample : {&ra, &scrambled}) {
      std::vector<double> counts(kBins, 0);
      for (double a : *sample) counts[std::min(kBins - 1, static_cast<int>(a / 360 * kBins))] += 1;
      const double chi2 = Chi2(counts, expected);
      RecordProperty(std::string(byDefault ? "icrs_" : "of_date_") +
                         (sample == &ra ? "chi2_events_23dof" : "chi2_scrambled_23dof"),
                     std::to_string(chi2));
      EXPECT_LT(chi2, kChi2_999_23) << (sample == &ra ? "events" : "scrambled");
      EXPECT_GT(rayleigh(sample->data(), n).amplitude, 0.5);
    }
  }
}

// --- First harmonic ----------------------------------------------------------------------------

TEST(Rayleigh, WorkedValues) {
  const double four[] = {0, 90, 180, 270};
  TRayleigh r = rayleigh(four, 4);
  EXPECT_NEAR(r.amplitude, 0, 1e-15);
  EXPECT_NEAR(r.probability, 1, 1e-15);
  const std::vector<double> same(10, 30);
  r = rayleigh(same.data(), same.size());
  EXPECT_NEAR(r.a, std::sqrt(3.0), 1e-14);
  EXPECT_NEAR(r.b, 1, 1e-14);
  EXPECT_NEAR(r.amplitude, 2, 1e-14);
  EXPECT_NEAR(r.phaseDeg, 30, 1e-12);
  EXPECT_NEAR(r.k0, 10, 1e-12);
  EXPECT_NEAR(r.probability, std::exp(-10.0), 1e-17);
  EXPECT_NEAR(r.sigma, std::sqrt(0.2), 1e-15);
  EXPECT_EQ(r.count, 10);
  // Weights 3 and 1 at 0 and 180 deg: a = 2 (3 - 1) / 4; effective count 16 / 10.
  const double two[] = {0, 180}, w[] = {3, 1};
  r = rayleigh(two, 2, w);
  EXPECT_NEAR(r.amplitude, 1, 1e-15);
  EXPECT_NEAR(r.phaseDeg, 0, 1e-12);
  EXPECT_NEAR(r.effectiveCount, 1.6, 1e-15);
  EXPECT_NEAR(r.k0, 0.4, 1e-15);
  const double west[] = {-90, 270};  // the phase lies in [0, 360)
  EXPECT_NEAR(rayleigh(west, 2).phaseDeg, 270, 1e-12);
}

TEST(Rayleigh, BadInputIsRefusedOrLeftOutAndNamed) {
  // A NaN or infinite right ascension or weight: refused, naming how many and the first.
  const double ra[] = {10, kNaN, 30};
  EXPECT_THROW(rayleigh(ra, 3), std::invalid_argument);
  const double ok[] = {10, 20, 30};
  for (double bad : {kNaN, kInf, -kInf}) {
    const double w[] = {1, bad, 1};
    try {
      rayleigh(ok, 3, w);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("1 of 3 events"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("index 1"), std::string::npos) << e.what();
    }
    // Left out: the harmonic of the other two, and which were left out.
    const TRayleigh r = rayleigh(ok, 3, w, TBadEvents::kLeaveOut);
    const double two[] = {10, 30};
    const TRayleigh expected = rayleigh(two, 2);
    EXPECT_EQ(r.amplitude, expected.amplitude);
    EXPECT_EQ(r.phaseDeg, expected.phaseDeg);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.leftOut, 1);
    EXPECT_EQ(r.firstLeftOut[0], 1);
    EXPECT_EQ(r.firstLeftOut[1], -1);
  }
  // A negative weight is refused whatever the choice.
  const double negative[] = {1, -1, 1};
  EXPECT_THROW(rayleigh(ok, 3, negative), std::invalid_argument);
  EXPECT_THROW(rayleigh(ok, 3, negative, TBadEvents::kLeaveOut), std::invalid_argument);
  // Seven bad of ten: the count and the first five indices.
  std::vector<double> many(10, 15.0);
  for (std::size_t i : {0, 2, 3, 5, 6, 8, 9}) many[i] = kNaN;
  const TRayleigh left = rayleigh(many.data(), many.size(), nullptr, TBadEvents::kLeaveOut);
  EXPECT_EQ(left.leftOut, 7);
  EXPECT_EQ(left.count, 3);
  const std::int64_t first[5] = {0, 2, 3, 5, 6};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(left.firstLeftOut[k], first[k]) << k;
  // Nothing to weigh: NaN, with the count; the weights add up to 0.
  const double zero[] = {0, 0, 0};
  EXPECT_TRUE(std::isnan(rayleigh(ok, 3, zero).amplitude));
  EXPECT_TRUE(std::isnan(rayleigh(ok, 0).amplitude));
  const double allBad[] = {kNaN, kInf};
  const TRayleigh none = rayleigh(allBad, 2, nullptr, TBadEvents::kLeaveOut);
  EXPECT_TRUE(std::isnan(none.amplitude));
  EXPECT_EQ(none.leftOut, 2);
}

// Right ascensions with density 1 + r0 cos(alpha - phase0) times an exposure modulation, by
// rejection.
std::vector<double> Dipole(std::size_t n, double r0, double phase0, double exposureAmp,
                           double exposurePhase, std::uint64_t seed) {
  Uniform unit(seed);
  std::vector<double> ra;
  const double peak = (1 + r0) * (1 + exposureAmp);
  while (ra.size() < n) {
    const double a = 360 * unit();
    const double f = (1 + r0 * std::cos((a - phase0) * kDeg)) *
                     (1 + exposureAmp * std::cos((a - exposurePhase) * kDeg));
    if (peak * unit() < f) ra.push_back(a);
  }
  return ra;
}

TEST(Rayleigh, RecoversAnInjectedDipoleWithinItsError) {
  const std::size_t n = 100000;
  const std::vector<double> ra = Dipole(n, 0.06, 250, 0, 0, 31);
  const TRayleigh r = rayleigh(ra.data(), n);
  EXPECT_NEAR(r.sigma, std::sqrt(2.0 / n), 1e-15);
  EXPECT_NEAR(r.amplitude, 0.06, 3 * r.sigma);
  EXPECT_NEAR(r.phaseDeg, 250, 3 * r.sigma / 0.06 / kDeg);
  RecordProperty("amplitude", std::to_string(r.amplitude));
  RecordProperty("phase_deg", std::to_string(r.phaseDeg));
  RecordProperty("sigma", std::to_string(r.sigma));
  EXPECT_LT(r.probability, 1e-10);
}

// An exposure modulated by 40 % hides a dipole of 5 %; the weights 1/omega(alpha) take it out.
TEST(Rayleigh, ExposureWeightsTakeOutTheExposuresModulation) {
  const std::size_t n = 200000;
  const std::vector<double> ra = Dipole(n, 0.05, 250, 0.4, 100, 32);
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = 1 / (1 + 0.4 * std::cos((ra[i] - 100) * kDeg));
  const TRayleigh plain = rayleigh(ra.data(), n), weighted = rayleigh(ra.data(), n, w.data());
  EXPECT_GT(std::fabs(plain.amplitude - 0.05), 20 * plain.sigma);
  EXPECT_NEAR(weighted.amplitude, 0.05, 3 * weighted.sigma);
  EXPECT_NEAR(weighted.phaseDeg, 250, 3 * weighted.sigma / 0.05 / kDeg);
  EXPECT_LT(weighted.effectiveCount, static_cast<double>(n));
  RecordProperty("plain_amplitude", std::to_string(plain.amplitude));
  RecordProperty("weighted_amplitude", std::to_string(weighted.amplitude));
  RecordProperty("weighted_phase_deg", std::to_string(weighted.phaseDeg));
  RecordProperty("weighted_sigma", std::to_string(weighted.sigma));
}

// Under isotropy P = exp(-k0) is uniform: of 2000 samples of 200 events, a tenth have P < 0.1
// (binomial, within 3.5 standard deviations).
TEST(Rayleigh, ChanceProbabilityIsCalibrated) {
  Uniform unit(33);
  int below = 0;
  std::vector<double> ra(200);
  for (int s = 0; s < 2000; ++s) {
    for (double& a : ra) a = 360 * unit();
    below += rayleigh(ra.data(), ra.size()).probability < 0.1;
  }
  EXPECT_NEAR(below / 2000.0, 0.1, 3.5 * std::sqrt(0.1 * 0.9 / 2000));
  RecordProperty("fraction_below_0.1", std::to_string(below / 2000.0));
}

}  // namespace
