// What several files of the hostile sweep share besides its machinery: the console lines the
// library announces, powers of two where its conversions change behaviour, and the Unix seconds
// that its UTC breakdown can and cannot give.
#ifndef QZC_TESTS_HOSTILE_REFERENCES_H
#define QZC_TESTS_HOSTILE_REFERENCES_H

#include <climits>
#include <cstdint>
#include <vector>

#include "CivilCalendar.h"
#include "HostileSweep.h"
#include "LibraryReadings.h"
#include "TestNumbers.h"

namespace qzchostile {

using qzctest::Civil;
using qzctest::CivilFromUnix;
using qzctest::DaysFromCivil;
using qzctest::FloorDiv;
using qzctest::kPi;
using qzctest::kRad2Deg;
using qzctest::LeapsAtGPS;
using qzctest::LeapsAtUTC;

constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow53 = 9007199254740992.0;
inline const char kBefore1980Line[] = "This year is previous to 1980 when GPS starts!!!\n";
inline const char kEquinoxLine[] = "At this time, the only equinox possible is 2000\n";

// The Unix seconds that UTC2Date breaks down: the C library's gmtime_r stops where tm_year
// leaves an int, the library where the year itself does.
inline const std::int64_t kFirstBrokenDown =
    DaysFromCivil(std::int64_t{INT_MIN} + 1900, 1, 1) * 86400;
inline const std::int64_t kLastBrokenDown = DaysFromCivil(INT_MAX, 12, 31) * 86400 + 86399;

inline bool BrokenDown(std::int64_t u) { return u >= kFirstBrokenDown && u <= kLastBrokenDown; }

// Unix seconds, exact (beyond 2^53 a double would not hold them): the ends of the long and of
// the range that UTC2Date breaks down, and ordinary ones.
inline std::vector<long> UnixSeconds() {
  return {LONG_MIN,
          kFirstBrokenDown - 1,
          kFirstBrokenDown,
          INT_MIN,
          -1,
          0,
          1,
          315964800,
          946728000,
          INT_MAX,
          kUint32Max,
          253402300799,  // 9999-12-31 23:59:59
          kLastBrokenDown,
          kLastBrokenDown + 1,
          LONG_MAX};
}

}  // namespace qzchostile

#endif
