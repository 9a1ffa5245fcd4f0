#include "TimeScale.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "ConsoleLine.h"
#include "LeapTable.h"
#include "QZClibrary.h"
#include "SiteConstants.h"
#include "TVornUtil.h"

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

}  // namespace kVornUtil

namespace kQZC::detail {

using kVornUtil::LeapVal;
using kVornUtil::LeapValCount;

namespace {

using kVornUtil::detail::InUseTable;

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
        if (t != nullptr && gps >= t->extraFromGPS)
          return kVornUtil::detail::ExtraLeapAtGPS(*t, gps);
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
    if (t != nullptr && utc >= t->extraFromUTC) return kVornUtil::detail::ExtraLeapAtUTC(*t, utc);
  }
  return count;
}

}  // namespace

int LeapAtGPS(std::int64_t gps) {
  using kVornUtil::detail::FirstLoadedGPS;
  using kVornUtil::detail::TableInUse;
  return LeapOfGPS(gps,
                   [](std::int64_t g) { return g >= FirstLoadedGPS() ? &TableInUse() : nullptr; });
}

int LeapAtGPS(const InUseTable& table, std::int64_t gps) {
  return LeapOfGPS(gps, [&table](std::int64_t) { return &table; });
}

std::int64_t UTCCountAtGPS(std::int64_t gps) { return gps - LeapAtGPS(gps); }

std::int64_t UnixSecondAtGPS(std::int64_t gps) { return UTCCountAtGPS(gps) + GPSEpochUnix; }

int LeapAtUTC(std::int64_t utc) {
  using kVornUtil::detail::FirstLoadedUTC;
  using kVornUtil::detail::TableInUse;
  return LeapOfUTC(utc,
                   [](std::int64_t u) { return u >= FirstLoadedUTC() ? &TableInUse() : nullptr; });
}

int LeapAtUTC(const InUseTable& table, std::int64_t utc) {
  return LeapOfUTC(utc, [&table](std::int64_t) { return &table; });
}

double NextLeapStepAfterGPS(double gps) {
  const InUseTable& table = kVornUtil::detail::TableInUse();
  double next = INFINITY;
  for (int k = 0; k < LeapValCount; ++k) {
    const double b = static_cast<double>(static_cast<std::int64_t>(LeapVal[k]) + k + 1);
    if (b > gps && b < next) next = b;
  }
  // A loaded list's steps count where the table's own lookup takes them (from extraFromGPS
  // on) and where the count really changes there.
  for (int k = 0; k < table.extraCount; ++k) {
    const std::int64_t step = table.extra[k].gps;
    const double b = static_cast<double>(step);
    if (step < table.extraFromGPS || !(b > gps && b < next)) continue;
    if (LeapAtGPS(table, step) != LeapAtGPS(table, step - 1)) next = b;
  }
  return next;
}

std::uint64_t UTCCountOfDate(int year, int month, int day, int hour, int minute, int second) {
  static const char kBeforeGPS[] = "This year is previous to 1980 when GPS starts!!!";
  if (year < 1980) {
    WriteConsoleLine(kBeforeGPS);
    throw std::out_of_range(kBeforeGPS);
  }
  double jd = 0;
  date2jd(year, month, static_cast<double>(day), &jd);
  // jd is a whole day + 0.5 below 2^40, so the difference and its floor are exact.
  const auto days = static_cast<std::int64_t>(std::floor(jd - GPSEpochJD));
  const std::int64_t total = second + 60 * static_cast<std::int64_t>(minute) +
                             3600 * static_cast<std::int64_t>(hour) +
                             static_cast<std::int64_t>(SecondsPerDay) * days;
  if (total < 0) {
    throw std::out_of_range(
        "date2gps: the instant precedes the GPS epoch, 1980-01-06 00:00:00 UTC");
  }
  return static_cast<std::uint64_t>(total);
}

bool BreakDownUTC(long unixSecond, std::tm& tm) {
  const std::time_t t = unixSecond;
  return gmtime_r(&t, &tm) != nullptr && tm.tm_year <= INT_MAX - 1900;
}

}  // namespace kQZC::detail
