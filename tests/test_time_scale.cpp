// The library's private time-scale unit (src/TimeScale.h), through the library's objects: the
// GPS-to-UTC and UTC-to-GPS lookups in the leap-second table are inverse to each other, also
// for the 64-bit seconds that the public int and uint32 interfaces cannot pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "SiteConstants.h"
#include "TVornUtil.h"
#include "TimeScale.h"

namespace {

using kQZC::detail::LeapAtGPS;
using kQZC::detail::LeapAtUTC;
using kQZC::detail::UnixSecondAtGPS;
using kQZC::detail::UTCCountAtGPS;
using kQZC::detail::UTCCountOfDate;
using kVornUtil::LeapVal;
using kVornUtil::LeapValCount;

TEST(TimeScale, LookupsAreInverseAroundEveryLeapSecond) {
  for (int k = 0; k < LeapValCount; ++k) {
    const std::int64_t midnight = LeapVal[k];      // UTC count of the midnight after leap second k
    const std::int64_t leapSecond = midnight + k;  // its GPS second
    EXPECT_EQ(LeapAtGPS(leapSecond), k) << k;      // the leap second counts only the earlier ones
    EXPECT_EQ(LeapAtGPS(leapSecond + 1), k + 1) << k;
    EXPECT_EQ(LeapAtUTC(midnight - 1), k) << k;
    EXPECT_EQ(LeapAtUTC(midnight), k + 1) << k;
    // The leap second reads as the midnight after it, as the GPS second that follows does.
    EXPECT_EQ(UTCCountAtGPS(leapSecond), midnight) << k;
    EXPECT_EQ(UTCCountAtGPS(leapSecond + 1), midnight) << k;
    EXPECT_EQ(UnixSecondAtGPS(leapSecond), midnight + kQZC::GPSEpochUnix) << k;
    // Every UTC second near the leap second goes to a GPS second and back.
    for (std::int64_t utc = midnight - 3; utc <= midnight + 3; ++utc) {
      const std::int64_t gps = utc + LeapAtUTC(utc);
      EXPECT_EQ(UTCCountAtGPS(gps), utc) << k << " " << utc;
    }
  }
}

TEST(TimeScale, SecondsBeyondThePublicRanges) {
  // Before the epoch no leap second counts; after the last one all do, however far on.
  for (const std::int64_t gps : {-(std::int64_t{1} << 40), std::int64_t{-1}, std::int64_t{0}}) {
    EXPECT_EQ(LeapAtGPS(gps), 0) << gps;
    EXPECT_EQ(UTCCountAtGPS(gps), gps) << gps;
  }
  for (const std::int64_t gps :
       {std::int64_t{1} << 31, std::int64_t{1} << 32, std::int64_t{1} << 40}) {
    EXPECT_EQ(LeapAtGPS(gps), LeapValCount) << gps;
    EXPECT_EQ(UTCCountAtGPS(gps + LeapValCount), gps) << gps;
    EXPECT_EQ(LeapAtUTC(gps), LeapValCount) << gps;
  }
}

TEST(TimeScale, UTCCountOfDate) {
  // 2011-09-14 01:46:25 UTC is GPS second 1000000000, 15 leap seconds after the epoch.
  EXPECT_EQ(UTCCountOfDate(2011, 9, 14, 1, 46, 25), 1000000000u - 15);
  EXPECT_EQ(UTCCountOfDate(1980, 1, 6, 0, 0, 0), 0u);
  EXPECT_EQ(UTCCountOfDate(2017, 1, 1, 0, 0, 0), static_cast<std::uint64_t>(LeapVal[17]));
  // The fields add as they are: hour 24 is the next midnight.
  EXPECT_EQ(UTCCountOfDate(2016, 12, 31, 24, 0, 0), static_cast<std::uint64_t>(LeapVal[17]));
  // Before the epoch the unsigned count cannot hold the instant; a year before 1980 is refused
  // with date2gps's console line (its text is checked in test_epochs).
  EXPECT_THROW(UTCCountOfDate(1980, 1, 5, 23, 59, 59), std::out_of_range);
  testing::internal::CaptureStdout();
  EXPECT_THROW(UTCCountOfDate(1979, 12, 31, 0, 0, 0), std::out_of_range);
  testing::internal::GetCapturedStdout();
}

}  // namespace
