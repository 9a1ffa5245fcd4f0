#include "TVornUtil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>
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

namespace {

// Two decimal digits of 0 to 99 at `out`.
inline void PutTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::string UTCDate(int gps) {
  static const char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Every int GPS second falls in 1911 to 2048, so the Unix second is within +-2^32 and the
  // year has four digits. The day count and the time of the day, floored.
  const std::int64_t unixSecond = UNIXsecond(gps);
  std::int64_t days = unixSecond / 86400;
  std::int64_t secondOfDay = unixSecond % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  // The civil date of a day count since 1970-01-01 (H. Hinnant, "chrono-Compatible Low-Level
  // Date Algorithms", civil_from_days): eras of 400 years from 0000-03-01. days + 719468 is
  // positive here, so the divisions truncate as floors.
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 for March
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  const int weekday = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  const int second = static_cast<int>(secondOfDay);

  // The layout of asctime (C11 7.27.3.1), without its line end: "Www Mmm dd hh:mm:ss yyyy",
  // the day of the month padded with a blank.
  char text[24];
  std::memcpy(text, kWeekdays[weekday], 3);
  text[3] = ' ';
  std::memcpy(text + 4, kMonths[month - 1], 3);
  text[7] = ' ';
  PutTwoDigits(text + 8, day);
  if (day < 10) text[8] = ' ';
  text[10] = ' ';
  PutTwoDigits(text + 11, second / 3600);
  text[13] = ':';
  PutTwoDigits(text + 14, second / 60 % 60);
  text[16] = ':';
  PutTwoDigits(text + 17, second % 60);
  text[19] = ' ';
  PutTwoDigits(text + 20, year / 100);
  PutTwoDigits(text + 22, year % 100);
  return std::string(text, sizeof text);
}

namespace {

// The field of `width` characters at `at` (fewer where the text ends first), read as strtol
// reads the field's copy: leading white space skipped (isspace, of the C library's locale, as
// strtol's), an optional sign, then decimal digits up to the first other character (a NUL
// ends the copy's text too); 0 when there is no digit. At most four characters: no overflow.
int ReadField(const std::string& text, std::size_t at, std::size_t width) {
  const char* p = text.data() + at;
  const char* const end = p + std::min(width, text.size() - at);
  // A digit is never white space (POSIX keeps the classes apart): the usual field skips the call.
  while (p < end && (*p < '0' || *p > '9') && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return negative ? -value : value;
}

// A text too short for the fields: the exception std::string::substr gives for the first field
// past its end, as the fields were once copied out one by one.
[[noreturn]] void ThrowShortDateText(const std::string& text) {
  for (const std::size_t at : {5, 8, 11, 14, 17}) static_cast<void>(text.substr(at, 2));
  throw std::out_of_range("StringDate2GPS: the text is shorter than 17 characters");
}

}  // namespace

void StringDate2GPS(const std::string& text, std::uint64_t& gps) {
  if (text.size() < 17) ThrowShortDateText(text);
  // date2gps's count, which throws as date2gps does.
  const std::uint64_t utc = kQZC::detail::UTCCountOfDate(
      ReadField(text, 0, 4), ReadField(text, 5, 2), ReadField(text, 8, 2), ReadField(text, 11, 2),
      ReadField(text, 14, 2), ReadField(text, 17, 2));
  // The table's entries are UTC counts, so the leap seconds of a UTC count are those entries
  // at or before it (not kVornUtil::Leap, which takes a GPS second). utc is below 2^57.
  gps = utc + static_cast<std::uint64_t>(kQZC::detail::LeapAtUTC(static_cast<std::int64_t>(utc)));
}

}  // namespace kVornUtil
