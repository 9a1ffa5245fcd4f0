// Leap seconds, GPS to Unix seconds and GPS to Julian dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LibraryReadings.h"
#include "QZClibrary.h"
#include "SplitMix64.h"
#include "TVornUtil.h"

namespace {

// The GPS epoch as a Unix second, and the NTP epoch (1900-01-01) before the Unix one.
constexpr std::int64_t kGPSEpochUnix = 315964800;
constexpr std::int64_t kNTPToUnix = 2208988800;

// Leap seconds after the GPS epoch from the IERS list: for each, the following 00:00:00 UTC
// as seconds since the GPS epoch at 86400 s per day. TAI-UTC was 19 s at the GPS epoch.
std::vector<std::int64_t> IERSLeapSecondsSinceGPSEpoch() {
  std::ifstream in(QZC_LEAP_SECONDS_LIST);
  std::vector<std::int64_t> out;
  std::string line;
  int previous = 19;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::int64_t ntp = 0;
    int taiMinusUtc = 0;
    if (!(fields >> ntp >> taiMinusUtc) || taiMinusUtc <= 19) continue;
    EXPECT_EQ(taiMinusUtc, previous + 1) << "each entry adds one second";
    previous = taiMinusUtc;
    out.push_back(ntp - kNTPToUnix - kGPSEpochUnix);
  }
  return out;
}

TEST(LeapTable, MatchesTheIERSList) {
  const std::vector<std::int64_t> iers = IERSLeapSecondsSinceGPSEpoch();
  ASSERT_FALSE(iers.empty()) << "cannot read " << QZC_LEAP_SECONDS_LIST << " (package tzdata)";
  ASSERT_EQ(iers.size(), static_cast<size_t>(kVornUtil::LeapValCount));
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    EXPECT_EQ(kVornUtil::LeapVal[k], iers[k]) << "entry " << k;
    // GPS second of the leap second itself, then of the midnight after it.
    const std::int64_t leapSecond = iers[k] + k;
    EXPECT_EQ(kVornUtil::Leap(static_cast<int>(leapSecond - 1)), k);
    EXPECT_EQ(kVornUtil::Leap(static_cast<int>(leapSecond)), k);
    EXPECT_EQ(kVornUtil::Leap(static_cast<int>(leapSecond + 1)), k + 1);
    EXPECT_EQ(kVornUtil::UNIXsecond(static_cast<int>(leapSecond)),
              kVornUtil::UNIXsecond(static_cast<int>(leapSecond + 1)))
        << "a leap second and the next second share the Unix second of midnight";
    EXPECT_EQ(kVornUtil::UNIXsecond(static_cast<int>(leapSecond + 1)), iers[k] + kGPSEpochUnix);
  }
}

TEST(Leap, CountsAtTheEdges) {
  struct Case {
    int gps;
    int leap;
  };
  const Case cases[] = {
      {INT_MIN, 0},     {-5, 0},
      {0, 0},           {46828800, 0},     // the first leap second, 1981-06-30 23:59:60
      {46828801, 1},                       // 1981-07-01 00:00:00
      {1119744016, 16},                    // the leap second of 2015-06-30
      {1119744017, 17}, {1167264017, 17},  // the leap second of 2016-12-31
      {1167264018, 18},                    // 2017-01-01 00:00:00
      {INT_MAX, 18},
  };
  for (const Case& c : cases) EXPECT_EQ(kVornUtil::Leap(c.gps), c.leap) << "gps " << c.gps;
}

TEST(Leap, ReadsAnOverwrittenEntryAtTheNextCall) {
  const std::int32_t saved = kVornUtil::LeapVal[0];
  kVornUtil::LeapVal[0] = 100;
  EXPECT_EQ(kVornUtil::Leap(101), 1);
  kVornUtil::LeapVal[0] = saved;
  EXPECT_EQ(kVornUtil::Leap(101), 0);
}

// The lookup scans from the newest entry; for any ascending table (equal sums included) it must
// give the answer of the forward scan, reading the table afresh at each call.
TEST(Leap, AgreesWithTheForwardScanOnAnyAscendingTable) {
  const auto forward = qzctest::LeapsAtGPS;
  std::int32_t saved[kVornUtil::LeapValCount];
  std::copy(kVornUtil::LeapVal, kVornUtil::LeapVal + kVornUtil::LeapValCount, saved);
  qzc::SplitMix64 random(0x9e3779b97f4a7c15ull);
  auto next = [&random] { return random.Next(); };
  int bad = 0;
  for (int table = 0; table <= 200; ++table) {
    // Table 0 is the real one; the others ascend by random steps (0 now and then, so that
    // sums repeat) from a random start, negative ones included.
    if (table > 0) {
      std::int64_t sum = static_cast<std::int64_t>(next() % 2000000000) - 1000000000;
      for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
        kVornUtil::LeapVal[k] = static_cast<std::int32_t>(sum - k);
        sum += next() % 4 == 0 ? 0 : static_cast<std::int64_t>(next() % 60000000);
      }
    }
    for (int i = 0; i < 500; ++i) {
      const int k = static_cast<int>(next() % kVornUtil::LeapValCount);
      const int edge = kVornUtil::LeapVal[k] + k;  // at, before and after each leap second
      for (int gps : {edge - 1, edge, edge + 1, static_cast<int>(next())}) {
        bad += kVornUtil::Leap(gps) != forward(gps);
      }
    }
    for (int gps : {INT_MIN, -1, 0, INT_MAX}) bad += kVornUtil::Leap(gps) != forward(gps);
  }
  std::copy(saved, saved + kVornUtil::LeapValCount, kVornUtil::LeapVal);
  EXPECT_EQ(bad, 0);
}

TEST(UNIXsecond, ConvertsGPSSeconds) {
  struct Case {
    int gps;
    std::int64_t unix;
  };
  const Case cases[] = {
      {0, 315964800},           {46828799, 362793599},  // 1981-06-30 23:59:59
      {46828800, 362793600},     // the leap second reads as the next midnight
      {46828801, 362793600},     // 1981-07-01 00:00:00
      {1000000000, 1315964785},  // 2011-09-14 01:46:25, 15 leap seconds
      {1900000000, 2215964782},  // 2040-03-21 17:46:22, beyond the signed 32-bit Unix second
      {INT_MAX, 2463448429},    {INT_MIN, -1831518848},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kVornUtil::UNIXsecond(c.gps), c.unix) << "gps " << c.gps;
    EXPECT_EQ(kVornUtil::UTCsecond(c.gps), static_cast<std::uint32_t>(c.unix)) << "gps " << c.gps;
  }
  EXPECT_EQ(kVornUtil::UTCsecond(1000000000), 1315964785u);
  EXPECT_EQ(kVornUtil::UTCsecond(INT_MAX), 2463448429u) << "unsigned: right through 2048";
}

TEST(gps2jd, SplitAndWholeForms) {
  struct Case {
    std::uint32_t gps;
    double days;
  };
  const Case cases[] = {
      {0, 0.0},
      {86400, 1.0},
      {1000000000, 999999985 / 86400.0},
      {2147483648u, (2147483648.0 - 18) / 86400.0},  // 2048: every leap second still counts
      {UINT32_MAX, (4294967295.0 - 18) / 86400.0},
  };
  for (const Case& c : cases) {
    double base = -1, days = -1, jd = -1;
    gps2jd(c.gps, &base, &days);
    gps2jd(c.gps, &jd);
    EXPECT_EQ(base, 2444244.5) << "gps " << c.gps;
    EXPECT_EQ(days, c.days) << "gps " << c.gps;
    EXPECT_EQ(jd, c.days + 2444244.5) << "gps " << c.gps;
  }
  double jd = 0;
  gps2jd(1000000000u, &jd);
  EXPECT_NEAR(jd, 2455818.5739004, 1e-7);
}

}  // namespace
