// kVornUtil civil time: Unix and GPS seconds to calendar fields and back, date texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <stdexcept>
#include <string>

#include "TVornUtil.h"

namespace {

constexpr char kBeforeGPS[] = "This year is previous to 1980 when GPS starts!!!";

struct Fields {
  int day, month, year, hour, minute, second;
};

bool operator==(const Fields& a, const Fields& b) {
  return a.day == b.day && a.month == b.month && a.year == b.year && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":"
            << f.second;
}

constexpr Fields kUntouched = {-7, -7, -7, -7, -7, -7};

Fields UTCFields(long t) {
  Fields f = kUntouched;
  kVornUtil::UTC2Date(t, f.day, f.month, f.year, f.hour, f.minute, f.second);
  return f;
}

TEST(UTC2Date, AllThreeForms) {
  struct Case {
    long t;
    Fields f;
  };
  const Case cases[] = {
      {0, {1, 1, 1970, 0, 0, 0}},
      {315964800, {6, 1, 1980, 0, 0, 0}},
      {-1, {31, 12, 1969, 23, 59, 59}},
      {2147483648, {19, 1, 2038, 3, 14, 8}},               // past the signed 32-bit second
      {253402300799, {31, 12, 9999, 23, 59, 59}},          // Python datetime
      {67767976233532799, {31, 12, INT_MAX, 23, 59, 59}},  // the last second of year INT_MAX
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTCFields(c.t), c.f) << c.t;
    Fields f5 = kUntouched, f3 = kUntouched;
    kVornUtil::UTC2Date(c.t, f5.day, f5.month, f5.year, f5.hour, f5.minute);
    kVornUtil::UTC2Date(c.t, f3.day, f3.month, f3.year);
    EXPECT_EQ(f5, (Fields{c.f.day, c.f.month, c.f.year, c.f.hour, c.f.minute, -7})) << c.t;
    EXPECT_EQ(f3, (Fields{c.f.day, c.f.month, c.f.year, -7, -7, -7})) << c.t;
  }
}

TEST(UTC2Date, SecondsBeyondAnIntYearLeaveTheOutputsUntouched) {
  // 67767976233532800 opens the year 2^31, whose year field overflows an int; from
  // 67768036191676800 on gmtime_r itself has no answer (its tm_year overflows).
  for (long t : {67767976233532800L, 67768036191676799L, 67768036191676800L, LONG_MAX, LONG_MIN}) {
    EXPECT_EQ(UTCFields(t), kUntouched) << t;
    Fields f = kUntouched;
    kVornUtil::UTC2Date(t, f.day, f.month, f.year);
    EXPECT_EQ(f, kUntouched) << t;
  }
}

TEST(GPS2Date, CalendarReadingOfGPSTime) {
  struct Case {
    std::uint32_t gps;
    Fields f;
  };
  const Case cases[] = {
      {0, {6, 1, 1980, 0, 0, 0}},
      {1000000000, {14, 9, 2011, 1, 46, 40}},  // 15 leap seconds ahead of UTC
      {UINT32_MAX, {12, 2, 2116, 6, 28, 15}},  // Python datetime
  };
  for (const Case& c : cases) {
    Fields f = kUntouched;
    kVornUtil::GPS2Date(c.gps, f.day, f.month, f.year, f.hour, f.minute, f.second);
    EXPECT_EQ(f, c.f) << c.gps;
  }
}

TEST(Date2UTC, WholeHoursAndNoon) {
  EXPECT_EQ(kVornUtil::Date2UTC(6, 1, 1980), 316008000);
  EXPECT_EQ(kVornUtil::Date2UTC(6, 1, 1980, 0), 315964800);
  EXPECT_EQ(kVornUtil::Date2UTC(32, 1, 2000, 0), 949363200);  // normalised to February 1
  struct Case {
    int day, month, year, hour;
    long t;
  };
  const Case cases[] = {
      {1, 1, 2100, 0, 4102444800},  // Python datetime
      {19, 1, 2038, 3, 2147482800},
      {31, 12, 1969, 23, -3600},
      {1, 3, 1900, 0, -2203891200},
      {31, 12, 9999, 23, 253402297200},
      {1, 13, 1999, 0, 946684800},  // month 13 is January of the next year
      {1, 1, 2000, 24, 946771200},  // hour 24 is the next midnight
      {1, 0, 2000, 0, 944006400},   // month 0 is December of the year before
      // Gregorian cycles of 146097 days from 1970, up to the int range.
      {1, 1, 1970 + 400 * 5368704, 0, 5368704L * 146097 * 86400},
      {1, 1, 1970 - 400 * 5368709, 0, -5368709L * 146097 * 86400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kVornUtil::Date2UTC(c.day, c.month, c.year, c.hour), c.t) << c.year << "-" << c.month;
}

TEST(Date2UTC, ExtremeFields) {
  // INT_MIN = 12 * (-178956971) + 4: month INT_MIN of 2000 is April of 2000 - 178956971.
  EXPECT_EQ(kVornUtil::Date2UTC(1, INT_MIN, 2000, 0),
            kVornUtil::Date2UTC(1, 4, 2000 - 178956971, 0));
  // A year that tm_year cannot hold gives -1, which no whole hour equals.
  EXPECT_EQ(kVornUtil::Date2UTC(1, 1, INT_MIN, 0), -1);
  EXPECT_EQ(kVornUtil::Date2UTC(1, INT_MIN, INT_MIN, 0), -1);
  EXPECT_EQ(kVornUtil::Date2UTC(1, INT_MAX, INT_MAX, 0), -1);
  for (int v : {INT_MIN, -1, 0, 1, INT_MAX}) {
    const long t = kVornUtil::Date2UTC(v, v, 2000, v);
    EXPECT_TRUE(t == -1 || t % 3600 == 0) << v;
  }
}

TEST(UTCDate, AsctimeLayoutOfTheUTCInstant) {
  struct Case {
    int gps;
    const char* text;
  };
  const Case cases[] = {
      {0, "Sun Jan  6 00:00:00 1980"},
      {1000000000, "Wed Sep 14 01:46:25 2011"},  // 15 leap seconds behind GPS2Date
      {1119744016, "Wed Jul  1 00:00:00 2015"},  // a leap second reads as the next midnight
      {1119744017, "Wed Jul  1 00:00:00 2015"},
      {INT_MAX, "Fri Jan 24 03:13:49 2048"},  // Python datetime
      {INT_MIN, "Mon Dec 18 20:45:52 1911"},
  };
  for (const Case& c : cases) {
    const std::string text = kVornUtil::UTCDate(c.gps);
    EXPECT_EQ(text, c.text) << c.gps;
    EXPECT_EQ(text.size(), 24u) << c.gps;
  }
}

// Taken literally, UTCDate would set TZ to "UTC" for the rest of the process.
TEST(UTCDate, LeavesTheEnvironmentAlone) {
  const char* saved = std::getenv("TZ");
  const std::string savedValue = saved ? saved : "";
  setenv("TZ", "XST-3", 1);  // three hours east of Greenwich
  tzset();
  EXPECT_EQ(kVornUtil::UTCDate(0), "Sun Jan  6 00:00:00 1980");
  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_STREQ(std::getenv("TZ"), "XST-3");
  const std::time_t t = 0;
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_hour, 3) << "local time is still XST-3";
  unsetenv("TZ");
  kVornUtil::UTCDate(0);
  EXPECT_EQ(std::getenv("TZ"), nullptr);
  if (saved) setenv("TZ", savedValue.c_str(), 1);
  tzset();
}

// --- StringDate2GPS --------------------------------------------------------------------------

std::uint64_t GPSOf(const std::string& text) {
  std::uint64_t gps = 0;
  kVornUtil::StringDate2GPS(text, gps);
  return gps;
}

TEST(StringDate2GPS, FixedPositionsAnySeparators) {
  struct Case {
    const char* text;
    std::uint64_t gps;
  };
  const Case cases[] = {
      {"2011-09-14 01:46:25", 1000000000},
      {"2011/09/14 01:46:25", 1000000000},
      {"2011-09-14T01:46:25", 1000000000},
      {"2011x09y14z01a46b25", 1000000000},
      {"2011-09-14 01:46:25.75 UTC", 1000000000},  // characters past 18 are not read
      {"2011-09-14 01:46:", 1000000000 - 25},      // 17 characters: the second reads 0
      {"2011-09-14 01:46:2", 1000000000 - 23},     // 18 characters: one digit
      {"1980-01-06 00:00:00", 0},
      {"1980-01-06 00:00: 7", 7},  // strtol skips white space
      {"1980-01-06 00:00:0x", 0},  // ... and stops at the first non-digit
      {"1981-06-30 23:59:59", 46828799},
      // GPS seconds in 2020 (Python datetime plus 18 leap seconds).
      {"2020-01-01 00:00:00", 1261872018},
      {"2048-01-24 03:14:08", 2147483648ull + 18},  // past the 32-bit count
      {"2100-01-01 00:00:00", 3786480000ull + 18},
  };
  for (const Case& c : cases) EXPECT_EQ(GPSOf(c.text), c.gps) << c.text;
}

// Taken literally, the leap-second count would be looked up with the UTC count as though it
// were a GPS second, one second short in the first seconds after every leap second.
TEST(StringDate2GPS, TrueGPSSecondAroundEveryLeapSecond) {
  EXPECT_EQ(GPSOf("2015-07-01 00:00:00"), 1119744017u);
  EXPECT_EQ(GPSOf("2015-07-01 00:00:01"), 1119744018u);
  EXPECT_EQ(GPSOf("2015-06-30 23:59:59"), 1119744015u);
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    // The midnight after leap second k, and the seconds around it.
    for (int offset = -3; offset <= k + 3; ++offset) {
      const std::int64_t utc = static_cast<std::int64_t>(kVornUtil::LeapVal[k]) + offset;
      const std::time_t unix = static_cast<std::time_t>(utc + 315964800);
      std::tm tm{};
      ASSERT_NE(gmtime_r(&unix, &tm), nullptr);
      char text[32], asctimeText[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
      std::strftime(asctimeText, sizeof asctimeText, "%a %b %e %H:%M:%S %Y", &tm);
      const std::uint64_t gps = GPSOf(text);
      EXPECT_EQ(gps, static_cast<std::uint64_t>(utc + (offset < 0 ? k : k + 1))) << text;
      EXPECT_EQ(kVornUtil::UTCDate(static_cast<int>(gps)), asctimeText) << text;
    }
  }
}

TEST(StringDate2GPS, ShortTextThrowsAndLeavesTheResult) {
  for (const char* text : {"2011-09-14 01:46", "2011-09-14 01:4", "2011-09-14", "2011", ""}) {
    std::uint64_t gps = 12345;
    EXPECT_THROW(kVornUtil::StringDate2GPS(text, gps), std::out_of_range) << '"' << text << '"';
    EXPECT_EQ(gps, 12345u);
  }
}

// A year before 1980 gives date2gps's line and exception, and the caller goes on.
TEST(StringDate2GPS, YearBefore1980Throws) {
  std::uint64_t gps = 12345;
  testing::internal::CaptureStdout();
  std::string what;
  try {
    kVornUtil::StringDate2GPS("1979-12-31 23:59:59", gps);
  } catch (const std::out_of_range& e) {
    what = e.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kBeforeGPS) + "\n");
  EXPECT_EQ(what, kBeforeGPS);
  EXPECT_EQ(gps, 12345u);
  // Days before the epoch in 1980 throw too, without the line.
  testing::internal::CaptureStdout();
  EXPECT_THROW(kVornUtil::StringDate2GPS("1980-01-05 23:59:59", gps), std::out_of_range);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(gps, 12345u);
}

}  // namespace
