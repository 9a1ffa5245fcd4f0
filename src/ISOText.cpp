// ISO 8601 texts of GPS seconds, both ways, through the leap-second table in use.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "LeapSeconds.h"
#include "LeapTable.h"
#include "QZClibrary.h"
#include "SiteConstants.h"
#include "TimeScale.h"

namespace kVornUtil {
namespace {

// Days from 1970-01-01 to a Gregorian date (H. Hinnant, "chrono-compatible low-level date
// algorithms", days_from_civil), for years from 0 on.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = year / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool Digits(const std::string& text, std::size_t at, std::size_t count, int* value) {
  *value = 0;
  for (std::size_t k = at; k < at + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    *value = *value * 10 + (text[k] - '0');
  }
  return true;
}

}  // namespace

namespace detail {

std::string ISOTextOf(const InUseTable& table, std::int64_t gps) {
  // Far outside the years 0000 to 9999 (GPS seconds about -6.3e10 to 2.5e11): nothing to
  // convert, and no sum below can overflow.
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  if (gps < -kLimit || gps > kLimit) return std::string();
  const int leap = kQZC::detail::LeapAtGPS(table, gps);
  // An inserted leap second reads as 23:59:60 of the day it ends; its Unix second is the next
  // day's.
  const bool inserted = kQZC::detail::LeapAtGPS(table, gps + 1) > leap;
  const std::int64_t unixSecond = gps + kQZC::GPSEpochUnix - leap - (inserted ? 1 : 0);
  std::tm tm{};
  if (!kQZC::detail::BreakDownUTC(static_cast<long>(unixSecond), tm)) return std::string();
  const int year = tm.tm_year + 1900;
  if (year < 0 || year > 9999) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, inserted ? 60 : tm.tm_sec);
  return text;
}

}  // namespace detail

std::string GPS2ISO(std::int64_t gps) { return detail::ISOTextOf(detail::TableInUse(), gps); }

bool ISO2GPS(const std::string& text, std::int64_t* gps, std::string* error) {
  auto fail = [error](const char* reason) {
    if (error != nullptr) *error = reason;
    return false;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const bool shape = text.size() == 19 && text[4] == '-' && text[7] == '-' &&
                     (text[10] == ' ' || text[10] == 'T') && text[13] == ':' && text[16] == ':' &&
                     Digits(text, 0, 4, &year) && Digits(text, 5, 2, &month) &&
                     Digits(text, 8, 2, &day) && Digits(text, 11, 2, &hour) &&
                     Digits(text, 14, 2, &minute) && Digits(text, 17, 2, &second);
  if (!shape) return fail("is not of the form YYYY-MM-DD hh:mm:ss");
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool dateOk = month >= 1 && month <= 12 && day >= 1 &&
                      day <= kDays[month - 1] + (month == 2 ? leapyear(year) : 0);
  if (!dateOk || hour > 23 || minute > 59 || second > 60)
    return fail("is not a valid date and time");
  if (year < 1980 || (year == 1980 && month == 1 && day < 6))
    return fail("is before the GPS epoch, 1980-01-06 00:00:00");
  constexpr std::int64_t kGPSEpochDay = kQZC::GPSEpochUnix / 86400;  // days since 1970-01-01
  // UTC count since the GPS epoch at 86400 s a day; second 60 is read as 59 plus one.
  const std::int64_t utc = (DaysFromCivil(year, month, day) - kGPSEpochDay) * 86400 + hour * 3600 +
                           minute * 60 + (second == 60 ? 59 : second);
  const detail::InUseTable& table = detail::TableInUse();  // one table for every lookup
  const int leap = kQZC::detail::LeapAtUTC(table, utc);
  std::int64_t count = utc + leap;
  if (second == 60) {
    ++count;
    if (kQZC::detail::LeapAtGPS(table, count + 1) <= kQZC::detail::LeapAtGPS(table, count))
      return fail("has second 60 but no leap second was inserted there");
  } else if (kQZC::detail::LeapAtGPS(table, count) != leap) {
    // The 23:59:59 before a negative leap second: its count is that of the next midnight.
    return fail("is in a second that a negative leap second removed");
  }
  *gps = count;
  return true;
}

}  // namespace kVornUtil
