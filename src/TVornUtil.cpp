#include "TVornUtil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "SiteConstants.h"
#include "TimeScale.h"

namespace kVornUtil {

using kQZC::detail::BreakDownUTC;

// --- GPS time -------------------------------------------------------------------------------

int Leap(int gps) { return kQZC::detail::LeapAtGPS(gps); }

std::int64_t UNIXsecond(int gps) { return kQZC::detail::UnixSecondAtGPS(gps); }

std::uint32_t UTCsecond(int gps) { return static_cast<std::uint32_t>(UNIXsecond(gps)); }

// --- Civil time -----------------------------------------------------------------------------

static_assert(sizeof(long) == 8, "a Unix second is a 64-bit long");
static_assert(std::numeric_limits<std::time_t>::max() >= std::numeric_limits<long>::max(),
              "time_t holds every long");

void UTC2Date(long unixSecond, int& day, int& month, int& year, int& hour, int& minute,
              int& second) {
  std::tm tm{};
  if (!BreakDownUTC(unixSecond, tm)) return;
  day = tm.tm_mday;
  month = tm.tm_mon + 1;
  year = tm.tm_year + 1900;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
}

// The shorter forms write the leading fields only: a failed breakdown leaves all untouched.
void UTC2Date(long unixSecond, int& day, int& month, int& year, int& hour, int& minute) {
  int second = 0;
  UTC2Date(unixSecond, day, month, year, hour, minute, second);
}

void UTC2Date(long unixSecond, int& day, int& month, int& year) {
  int hour = 0, minute = 0, second = 0;
  UTC2Date(unixSecond, day, month, year, hour, minute, second);
}

void GPS2Date(const std::uint32_t& gps, int& day, int& month, int& year, int& hour, int& minute,
              int& second) {
  UTC2Date(static_cast<long>(gps) + kQZC::GPSEpochUnix, day, month, year, hour, minute, second);
}

long Date2UTC(int day, int month, int year, int hour) {
  // The month is folded into the year before the fields are filled, so that month - 1 and
  // year - 1900 cannot overflow; timegm would normalise the month the same way.
  const std::int64_t months = static_cast<std::int64_t>(month) - 1;
  const std::int64_t carry = months / 12 - (months % 12 < 0 ? 1 : 0);
  const std::int64_t tmYear = static_cast<std::int64_t>(year) - 1900 + carry;
  if (tmYear < INT_MIN || tmYear > INT_MAX) return -1;
  std::tm tm{};
  tm.tm_sec = 0;
  tm.tm_min = 0;
  tm.tm_hour = hour;
  tm.tm_mday = day;
  tm.tm_mon = static_cast<int>(months - 12 * carry);
  tm.tm_year = static_cast<int>(tmYear);
  return timegm(&tm);
}

long Date2UTC(int day, int month, int year) { return Date2UTC(day, month, year, 12); }

std::string UTCDate(int gps) {
  static const char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  // Every int GPS second falls in 1911 to 2048, which gmtime_r always breaks down.
  if (!BreakDownUTC(static_cast<long>(UNIXsecond(gps)), tm)) return std::string();
  // The layout of asctime (C11 7.27.3.1), without its line end.
  char text[96];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kWeekdays[tm.tm_wday],
                kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  return text;
}

namespace {

int ReadField(const std::string& field) {
  // At most four characters: the value always fits an int.
  return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

}  // namespace

void StringDate2GPS(const std::string& text, std::uint64_t& gps) {
  // substr throws std::out_of_range for a position past the end of the text.
  const std::string year = text.substr(0, 4);
  const std::string month = text.substr(5, 2);
  const std::string day = text.substr(8, 2);
  const std::string hour = text.substr(11, 2);
  const std::string minute = text.substr(14, 2);
  const std::string second = text.substr(17, 2);
  // date2gps's count, which throws as date2gps does.
  const std::uint64_t utc =
      kQZC::detail::UTCCountOfDate(ReadField(year), ReadField(month), ReadField(day),
                                   ReadField(hour), ReadField(minute), ReadField(second));
  // The table's entries are UTC counts, so the leap seconds of a UTC count are those entries
  // at or before it (not kVornUtil::Leap, which takes a GPS second). utc is below 2^57.
  gps = utc + static_cast<std::uint64_t>(kQZC::detail::LeapAtUTC(static_cast<std::int64_t>(utc)));
}

}  // namespace kVornUtil
