// Unix seconds, GPS seconds, Julian dates and calendar dates; date2gps.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>

#include "QZClibrary.h"
#include "TestNumbers.h"

namespace {

using qzctest::kInf;
using qzctest::kNaN;
constexpr char kBeforeGPS[] = "This year is previous to 1980 when GPS starts!!!";

// A time of day through a Julian Date near 2.4e6 keeps about 40 microseconds.
constexpr double kHoursTolerance = 2e-8;

TEST(unix2jd, EpochsAndInverse) {
  struct Case {
    double unix, jd;
  };
  const Case cases[] = {
      {0, 2440587.5},
      {315964800, 2444244.5},
      {946728000, 2451545.0},
      {-210866760000, 0.0},
  };
  for (const Case& c : cases) {
    double jd = -1, unix = -1;
    unix2jd(c.unix, &jd);
    jd2unix(c.jd, &unix);
    EXPECT_EQ(jd, c.jd) << c.unix;
    EXPECT_EQ(unix, c.unix) << c.jd;
  }
  double v = 0;
  unix2jd(kNaN, &v);
  EXPECT_TRUE(std::isnan(v));
  jd2unix(kInf, &v);
  EXPECT_EQ(v, kInf);
}

struct DateCase {
  double seconds;
  int leap, y, m, d;
  double hours;
};

void ExpectDate(const DateCase& c, int y, int m, int d, double hours) {
  EXPECT_EQ(y, c.y) << c.seconds;
  EXPECT_EQ(m, c.m) << c.seconds;
  EXPECT_EQ(d, c.d) << c.seconds;
  EXPECT_NEAR(hours, c.hours, kHoursTolerance) << c.seconds;
}

TEST(unix2date, WorkedValues) {
  const DateCase cases[] = {
      {0, 0, 1970, 1, 1, 0.0},
      {315964800, 0, 1980, 1, 6, 0.0},
      {86399, 0, 1970, 1, 1, 23 + 59 / 60.0 + 59 / 3600.0},
      {2147483648.0, 0, 2038, 1, 19, 3 + 14 / 60.0 + 8 / 3600.0},  // past the 32-bit Unix second
      {-1, 0, 1969, 12, 31, 23 + 59 / 60.0 + 59 / 3600.0},
  };
  for (const DateCase& c : cases) {
    int y = 0, m = 0, d = 0;
    double hours = -1;
    unix2date(c.seconds, &y, &m, &d, &hours);
    ExpectDate(c, y, m, d, hours);
  }
  int y = 0, m = 0, d = 0;
  double hours = -1;
  unix2date(0, &y, &m, &d, &hours);
  EXPECT_EQ(hours, 0.0);
}

TEST(gps2utcdate, WorkedValues) {
  const DateCase cases[] = {
      {0, 0, 1980, 1, 6, 0.0},
      {1000000000, 15, 2011, 9, 14, 1 + 46 / 60.0 + 25 / 3600.0},  // 01:46:25 UTC
      {1119744017, 17, 2015, 7, 1, 0.0},
      {4294967295.0, 18, 2116, 2, 12, 6 + 27 / 60.0 + 57 / 3600.0},  // the last unsigned second
  };
  for (const DateCase& c : cases) {
    int y = 0, m = 0, d = 0;
    double hours = -1;
    gps2utcdate(c.seconds, &y, &m, &d, &hours, c.leap);
    ExpectDate(c, y, m, d, hours);
  }
}

// Against the C library's own UTC calendar, every 25213 s (not a divisor of a day, so every
// time of day is met) from 1900 to 2200.
TEST(EpochDates, AgreeWithGmtime) {
  long failures = 0;
  for (std::int64_t t = -2208988800; t < 7258118400; t += 25213) {
    const std::time_t tt = t;
    std::tm tm{};
    ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
    const double hours = tm.tm_hour + tm.tm_min / 60.0 + tm.tm_sec / 3600.0;
    int y = 0, m = 0, d = 0, gy = 0, gm = 0, gd = 0;
    double h = -1, gh = -1;
    unix2date(static_cast<double>(t), &y, &m, &d, &h);
    // The same instant as a GPS second 18 leap seconds ahead.
    gps2utcdate(static_cast<double>(t - 315964800 + 18), &gy, &gm, &gd, &gh, 18);
    const bool ok = y == tm.tm_year + 1900 && m == tm.tm_mon + 1 && d == tm.tm_mday &&
                    std::fabs(h - hours) < kHoursTolerance && gy == y && gm == m && gd == d &&
                    std::fabs(gh - hours) < kHoursTolerance;
    if (!ok && ++failures <= 5)
      ADD_FAILURE() << "Unix second " << t << ": " << y << "-" << m << "-" << d << " " << h
                    << " h; GPS " << gy << "-" << gm << "-" << gd << " " << gh << " h";
  }
  EXPECT_EQ(failures, 0);
}

TEST(EpochDates, UnconvertibleInstantsGiveTheSentinel) {
  for (double s : {kNaN, kInf, -kInf, 1e300, -1e300, 2e14}) {
    int y = -1, m = -1, d = -1;
    double h = 0;
    unix2date(s, &y, &m, &d, &h);
    EXPECT_EQ(y, 0) << s;
    EXPECT_EQ(m, 0) << s;
    EXPECT_EQ(d, 0) << s;
    EXPECT_TRUE(std::isnan(h)) << s;
    y = -1, m = -1, d = -1, h = 0;
    gps2utcdate(s, &y, &m, &d, &h, 18);
    EXPECT_EQ(y, 0) << s;
    EXPECT_EQ(m, 0) << s;
    EXPECT_EQ(d, 0) << s;
    EXPECT_TRUE(std::isnan(h)) << s;
  }
  int y = 0, m = 0, d = 0;
  double h = 0;
  gps2utcdate(0, &y, &m, &d, &h, INT_MIN);  // a hostile leap count is only a large offset
  EXPECT_GT(y, 1980);
}

// --- date2gps --------------------------------------------------------------------------------

TEST(date2gps, WorkedValues) {
  struct Case {
    int y, m, d, hh, mm, ss;
    std::uint64_t count;
  };
  const Case cases[] = {
      {1980, 1, 6, 0, 0, 0, 0},
      {1981, 1, 1, 0, 0, 0, 31190400},
      {2015, 7, 1, 0, 0, 0, 1119744000},
      {1980, 12, 31, 23, 59, 59, 31190399},
      {1980, 1, 5, 24, 0, 0, 0},  // hour 24 of the day before is the epoch itself
      // Past the 32-bit sum (Python datetime).
      {2048, 1, 24, 3, 14, 7, 2147483647},
      {2048, 1, 24, 3, 14, 8, 2147483648},
      {2100, 1, 1, 0, 0, 0, 3786480000},
      {9999, 12, 31, 23, 59, 59, 253086335999},
      // 5368704 Gregorian cycles of 146097 days after the epoch.
      {1980 + 400 * 5368704, 1, 6, 0, 0, 0, 5368704ull * 146097 * 86400},
  };
  for (const Case& c : cases) {
    std::uint64_t count = 1;
    date2gps(c.y, c.m, c.d, c.hh, c.mm, c.ss, count);
    EXPECT_EQ(count, c.count) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(date2gps, FieldsAddAsTheyAre) {
  struct Case {
    int a[6], b[6];
  };
  const Case cases[] = {
      {{2000, 1, 1, 24, 0, 0}, {2000, 1, 2, 0, 0, 0}},
      {{2000, 1, 1, 0, 0, 60}, {2000, 1, 1, 0, 1, 0}},
      {{2000, 1, 1, 0, 0, -1}, {1999, 12, 31, 23, 59, 59}},
      {{2000, 1, 32, 0, 0, 0}, {2000, 2, 1, 0, 0, 0}},
      {{1999, 13, 1, 0, 0, 0}, {2000, 1, 1, 0, 0, 0}},
      {{2000, 3, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::uint64_t a = 0, b = 1;
    date2gps(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], a);
    date2gps(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5], b);
    EXPECT_EQ(a, b) << c.a[0] << "-" << c.a[1] << "-" << c.a[2];
  }
  // Every int field is summed without overflow.
  std::uint64_t count = 0;
  date2gps(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, count);
  EXPECT_GT(count, 0u);
}

// Runs f in a child process with its standard output on a pipe, and returns the child's exit
// status and what it wrote. The child ends with _exit, which flushes nothing: a line that
// appears was flushed by the call itself.
template <typename F>
std::pair<int, std::string> RunInChild(F f) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, ""};
  std::cout.flush();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    _exit(f());
  }
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A year before 1980 writes its line, flushed, and throws; the caller goes on. Taken
// literally, the process would end with status 1 instead.
TEST(date2gps, YearBefore1980WritesTheLineAndThrows) {
  for (int year : {1979, 0, INT_MIN}) {
    const auto [status, out] = RunInChild([year] {
      std::uint64_t count = 12345;
      try {
        date2gps(year, 12, 31, 23, 59, 59, count);
      } catch (const std::out_of_range& e) {
        if (std::string(e.what()) != kBeforeGPS) return 3;
        return count == 12345 ? 0 : 4;  // the result is untouched
      }
      return 2;
    });
    EXPECT_EQ(status, 0) << year << ": 2 no exception, 3 wrong text, 4 result written";
    EXPECT_EQ(out, std::string(kBeforeGPS) + "\n") << year;
  }
}

// 1980-01-01 to 1980-01-05 precede the epoch: the unsigned count cannot hold them.
TEST(date2gps, InstantsBeforeTheEpochThrowWithoutALine) {
  const int cases[][6] = {
      {1980, 1, 1, 0, 0, 0},  {1980, 1, 5, 23, 59, 59}, {1980, 1, 6, 0, 0, -1},
      {1980, 1, 6, -1, 0, 0}, {1980, -5, 1, 0, 0, 0},   {1980, 1, INT_MIN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t count = 12345;
    testing::internal::CaptureStdout();
    EXPECT_THROW(date2gps(c[0], c[1], c[2], c[3], c[4], c[5], count), std::out_of_range)
        << c[1] << "-" << c[2] << " " << c[3] << ":" << c[4] << ":" << c[5];
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(count, 12345u);
  }
  std::uint64_t count = 0;
  try {
    date2gps(1980, 1, 5, 0, 0, 0, count);
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("GPS epoch"), std::string::npos) << e.what();
  }
}

}  // namespace
