// Internal to the library (not installed, not exported): the arithmetic of the GPS and UTC
// scales, shared by kVornUtil (TVornUtil.cpp) and QZClibrary's epochs (Epochs.cpp), which call
// this unit and not each other. The leap-second table kVornUtil::LeapVal is defined here and
// read nowhere else, so that every leap second the library counts comes from these lookups.
#ifndef QZC_TIME_SCALE_H
#define QZC_TIME_SCALE_H

#include <cstdint>
#include <ctime>

namespace kVornUtil::detail {
struct InUseTable;  // LeapTable.h
}

namespace kQZC::detail {

// The leap-second table in use is kVornUtil::LeapVal, read afresh at every call, followed by the
// steps of a loaded leap-seconds.list after LeapVal's last entry (LeapTable.h).

// Leap-second count at a GPS second given as a 64-bit number: the rule of kVornUtil::Leap,
// extended to GPS seconds that an int cannot hold (from 2^31, in 2048).
int LeapAtGPS(std::int64_t gps);

// UTC count of a GPS second, gps - LeapAtGPS(gps): seconds since the GPS epoch at 86400 per
// day, the count gps2jd divides into days.
std::int64_t UTCCountAtGPS(std::int64_t gps);

// Unix second of a GPS second given as a 64-bit number: UTCCountAtGPS(gps) + 315964800, the
// rule of kVornUtil::UNIXsecond for every unsigned 32-bit GPS second too.
std::int64_t UnixSecondAtGPS(std::int64_t gps);

// Number of entries of kVornUtil::LeapVal at or before `utc`, a UTC count of seconds since the
// GPS epoch at 86400 s per day (the scale of the table's entries): the leap seconds to add to
// that UTC count to reach its GPS second.
int LeapAtUTC(std::int64_t utc);

// The two lookups above in one given table (kVornUtil::detail::TableInUse()): a function that
// looks up several instants holds one table throughout, so that a list loaded meanwhile by
// another thread cannot mix two tables into one answer.
int LeapAtGPS(const kVornUtil::detail::InUseTable& table, std::int64_t gps);
int LeapAtUTC(const kVornUtil::detail::InUseTable& table, std::int64_t utc);

// The first GPS second after `gps` at which the leap-second count of the table in use changes
// (the second after a leap second, LeapVal[k] + k + 1, and the steps of a loaded list): +inf
// when none does, and for NaN.
double NextLeapStepAfterGPS(double gps);

// UTC count of calendar fields, the rule of date2gps: the day count of date2jd from the GPS
// epoch, times 86400, plus the fields as they are, in 64 bits. Throws std::out_of_range for a
// year before 1980 (after date2gps's console line) and for an instant before the epoch.
std::uint64_t UTCCountOfDate(int year, int month, int day, int hour, int minute, int second);

// UTC breakdown of a Unix second by the reentrant gmtime_r; false where the C library cannot
// give one or tm_year + 1900 would overflow an int.
bool BreakDownUTC(long unixSecond, std::tm& tm);

}  // namespace kQZC::detail

#endif
