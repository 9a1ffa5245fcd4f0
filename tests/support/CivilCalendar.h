// An independent proleptic Gregorian calendar for the references of the tests: days from
// 1970-01-01 and back (H. Hinnant, "chrono-Compatible Low-Level Date Algorithms", eras of 400
// years), in 64 bits so that every int year is exact, and asctime's text of a Unix second.
// Header-only, no GoogleTest (the fuzz targets use it too).
#ifndef QZC_TESTS_SUPPORT_CIVIL_CALENDAR_H
#define QZC_TESTS_SUPPORT_CIVIL_CALENDAR_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace qzctest {

// a / n rounded towards minus infinity, for n > 0.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t n) {
  return a / n - (a % n != 0 && a < 0 ? 1 : 0);
}

// Day of a year that starts on March 1 (0 to 365), for month m 1 to 12.
inline std::int64_t DayOfMarchYear(std::int64_t m, std::int64_t d) {
  return (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
}

// Days from 1970-01-01 to year y, month m (1 to 12), day d of the proleptic Gregorian calendar;
// a day outside the month counts on from its first day.
inline std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400), yoe = y - 400 * era;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + DayOfMarchYear(m, d) - 719468;
}

// The UTC breakdown of a Unix second (86400 s a day, no leap seconds).
struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

inline Civil CivilFromUnix(std::int64_t u) {
  std::int64_t days = u / 86400, rest = u % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return {y,
          m,
          d,
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60),
          weekday};
}

// asctime's layout of the UTC breakdown of a Unix second, without the line end:
// "Wed Sep 14 01:46:25 2011".
inline std::string AsctimeText(std::int64_t u) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Civil c = CivilFromUnix(u);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %lld", kDays[c.weekday],
                kMonths[c.month - 1], c.day, c.hour, c.minute, c.second,
                static_cast<long long>(c.year));
  return text;
}

}  // namespace qzctest

#endif
