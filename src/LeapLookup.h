// Internal to the library (not installed, not exported): lookups in the leap-second table in
// use (kVornUtil::LeapVal, then the steps of a loaded list: LeapTable.h) and the UTC breakdown,
// shared by the units that convert between the GPS and UTC scales.
#ifndef QZC_LEAP_LOOKUP_H
#define QZC_LEAP_LOOKUP_H

#include <cstdint>
#include <ctime>

namespace kVornUtil::detail {

// Leap-second count at a GPS second given as a 64-bit number: the rule of kVornUtil::Leap,
// extended to GPS seconds that an int cannot hold (from 2^31, in 2048).
int LeapAtGPS(std::int64_t gps);

// Unix second of a GPS second given as a 64-bit number: gps + 315964800 - LeapAtGPS(gps), the
// rule of kVornUtil::UNIXsecond for every unsigned 32-bit GPS second too.
std::int64_t UnixSecondAtGPS(std::int64_t gps);

// Number of entries of kVornUtil::LeapVal at or before `utc`, a UTC count of seconds since the
// GPS epoch at 86400 s per day (the scale of the table's entries): the leap seconds to add to
// that UTC count to reach its GPS second.
int LeapAtUTC(std::int64_t utc);

// The two lookups above in one given table (TableInUse() of LeapTable.h): a function that
// looks up several instants holds one table throughout, so that a list loaded meanwhile by
// another thread cannot mix two tables into one answer.
struct InUseTable;
int LeapAtGPS(const InUseTable& table, std::int64_t gps);
int LeapAtUTC(const InUseTable& table, std::int64_t utc);

// UTC breakdown of a Unix second by the reentrant gmtime_r; false where the C library cannot
// give one or tm_year + 1900 would overflow an int.
bool BreakDownUTC(long unixSecond, std::tm& tm);

}  // namespace kVornUtil::detail

#endif
