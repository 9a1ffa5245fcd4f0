#include "TVornUtil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "LeapLookup.h"
#include "LeapTable.h"
#include "QZClibrary.h"
#include "SiteConstants.h"

namespace kVornUtil {

// Seconds from the GPS epoch to the 00:00:00 UTC after each leap second, in whole days.
std::int32_t LeapVal[LeapValCount] = {
    46828800,    // 1981-07-01
    78364800,    // 1982-07-01
    109900800,   // 1983-07-01
    173059200,   // 1985-07-01
    252028800,   // 1988-01-01
    315187200,   // 1990-01-01
    346723200,   // 1991-01-01
    393984000,   // 1992-07-01
    425520000,   // 1993-07-01
    457056000,   // 1994-07-01
    504489600,   // 1996-01-01
    551750400,   // 1997-07-01
    599184000,   // 1999-01-01
    820108800,   // 2006-01-01
    914803200,   // 2009-01-01
    1025136000,  // 2012-07-01
    1119744000,  // 2015-07-01
    1167264000,  // 2017-01-01
};

namespace detail {

namespace {

// The rules of both forms of each lookup. `table(x)` gives the table to consult for the steps
// of a loaded list (all after 2017-01-01), or null; it is asked only for instants after
// LeapVal's last entry, so that the instants before cost no more than LeapVal's scan.
template <typename Table>
inline int LeapOfGPS(std::int64_t gps, Table table) {
  // Entry k + k is the GPS second of the k-th leap second; 64-bit so that any value a caller
  // writes into the table stays defined. The count is the number of those seconds before gps:
  // with the sums ascending, that is one more than the newest entry below gps, so the scan
  // starts from the newest entry, where events after the last leap second stop at once. For
  // an ascending table this is the forward scan's answer ("the first k with gps <= entry k +
  // k, else LeapValCount").
  for (int k = LeapValCount - 1; k >= 0; --k) {
    if (gps > static_cast<std::int64_t>(LeapVal[k]) + k) {
      if (k == LeapValCount - 1) {
        const InUseTable* t = table(gps);
        if (t != nullptr && gps >= t->extraFromGPS) return ExtraLeapAtGPS(*t, gps);
      }
      return k + 1;
    }
  }
  return 0;
}

template <typename Table>
inline int LeapOfUTC(std::int64_t utc, Table table) {
  int count = 0;
  for (int k = 0; k < LeapValCount; ++k) {
    if (LeapVal[k] <= utc) ++count;
  }
  if (LeapVal[LeapValCount - 1] <= utc) {
    const InUseTable* t = table(utc);
    if (t != nullptr && utc >= t->extraFromUTC) return ExtraLeapAtUTC(*t, utc);
  }
  return count;
}

}  // namespace

int LeapAtGPS(std::int64_t gps) {
  return LeapOfGPS(gps, [](std::int64_t g) { return g >= FirstLoadedGPS() ? &TableInUse() : nullptr; });
}

int LeapAtGPS(const InUseTable& table, std::int64_t gps) {
  return LeapOfGPS(gps, [&table](std::int64_t) { return &table; });
}

int LeapAtUTC(std::int64_t utc) {
  return LeapOfUTC(utc, [](std::int64_t u) { return u >= FirstLoadedUTC() ? &TableInUse() : nullptr; });
}

int LeapAtUTC(const InUseTable& table, std::int64_t utc) {
  return LeapOfUTC(utc, [&table](std::int64_t) { return &table; });
}

std::int64_t UnixSecondAtGPS(std::int64_t gps) { return gps + kQZC::GPSEpochUnix - LeapAtGPS(gps); }

bool BreakDownUTC(long unixSecond, std::tm& tm) {
  const std::time_t t = unixSecond;
  return gmtime_r(&t, &tm) != nullptr && tm.tm_year <= INT_MAX - 1900;
}

}  // namespace detail

int Leap(int gps) { return detail::LeapAtGPS(gps); }

std::int64_t UNIXsecond(int gps) { return detail::UnixSecondAtGPS(gps); }

std::uint32_t UTCsecond(int gps) { return static_cast<std::uint32_t>(UNIXsecond(gps)); }

// --- Civil time -----------------------------------------------------------------------------

static_assert(sizeof(long) == 8, "a Unix second is a 64-bit long");
static_assert(std::numeric_limits<std::time_t>::max() >= std::numeric_limits<long>::max(),
              "time_t holds every long");

void UTC2Date(long unixSecond, int& day, int& month, int& year, int& hour, int& minute,
              int& second) {
  std::tm tm{};
  if (!detail::BreakDownUTC(unixSecond, tm)) return;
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

void GPS2Date(const std::uint32_t& gps, int& day, int& month, int& year, int& hour,
              int& minute, int& second) {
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
  if (!detail::BreakDownUTC(static_cast<long>(UNIXsecond(gps)), tm)) return std::string();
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
  std::uint64_t utc = 0;
  date2gps(ReadField(year), ReadField(month), ReadField(day), ReadField(hour),
           ReadField(minute), ReadField(second), utc);
  // The table's entries are UTC counts, so the leap seconds of a UTC count are those entries
  // at or before it (not kVornUtil::Leap, which takes a GPS second). utc is below 2^57.
  gps = utc + static_cast<std::uint64_t>(detail::LeapAtUTC(static_cast<std::int64_t>(utc)));
}

}  // namespace kVornUtil
