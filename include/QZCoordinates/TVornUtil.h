/// @file
/// kVornUtil: the leap-second table, GPS time and civil time (@ref time).
///
/// A GPS second counts every second since 1980-01-06 00:00:00 UTC, inserted leap seconds
/// included. A Unix second counts seconds since 1970-01-01 00:00:00 UTC at 86400 per day.
/// The GPS epoch is Unix second 315964800.
#ifndef QZC_TVORNUTIL_H
#define QZC_TVORNUTIL_H

#include <cstdint>
#include <string>

#include "QZCExport.h"

/// Leap seconds, GPS time and civil time (TVornUtil.h), and the leap-second table in use, its
/// loading and the ISO 8601 texts of GPS seconds (LeapSeconds.h).
namespace kVornUtil {

/// @addtogroup time
/// @{

/// @name Leap-second table (compiled in)
/// The 18 leap seconds from 1981 to 2016-12-31; a list loaded at run time (@ref leap) adds
/// later ones after them. Accuracy against ERFA's eraDat:
/// [docs/accuracy.md](@ref accuracy-leap-seconds).
/// @{

/// Number of entries of LeapVal: the leap seconds inserted since the GPS epoch, the last at
/// the end of 2016-12-31.
constexpr int LeapValCount = 18;

/// The compiled-in leap seconds, as UTC midnights in days of 86400 s since the GPS epoch.
/// LeapVal[k] is the 00:00:00 UTC that directly follows the (k+1)-th leap second after the
/// GPS epoch, as seconds since the epoch counted in whole days of 86400 s (no leap seconds).
/// So LeapVal[k] + k is the GPS second of the leap second itself (23:59:60 UTC) and
/// LeapVal[k] + k + 1 that of the following midnight.
///
/// Writable: Leap() reads the table afresh on every call, so an overwritten entry takes effect
/// at the next call. The lookups rely on LeapVal[k] + k ascending. A list loaded at run time
/// (LeapSeconds.h) adds its leap seconds after LeapVal's last; LeapVal itself stays as it is.
///
/// Thread safety: shared mutable state, not locked: a caller that writes entries while other
/// threads convert times serialises those calls itself.
extern QZC_EXPORT std::int32_t LeapVal[LeapValCount];

/// @}

/// @name GPS time
/// Every function here is thread-safe: it reads LeapVal without a lock, and the steps of a
/// loaded list through one atomic load.
/// @{

/// Number of leap seconds between the GPS scale and UTC at a GPS second.
/// The GPS second of a leap second still counts only the earlier ones; the next GPS second
/// counts one more. Every GPS second before the first leap second, negative ones included,
/// counts 0; every one after the last counts LeapValCount, or from each leap second of a
/// loaded list on (LeapSeconds.h) that list's count. Thread-safe.
/// @param[in] gps GPS second, any int
/// @return leap seconds, GPS - UTC in seconds, 0 to LeapValCount (or the loaded list's count)
QZC_EXPORT int Leap(int gps);

/// The Unix second of a GPS second, gps + 315964800 - Leap(gps), formed in 64-bit arithmetic:
/// right for every int GPS second. A leap second and the GPS second after it give the same
/// Unix second, the first second of the new UTC day. Thread-safe.
/// @param[in] gps GPS second, any int
/// @return seconds since 1970-01-01 00:00:00 UTC at 86400 per day
QZC_EXPORT std::int64_t UNIXsecond(int gps);

/// UNIXsecond(gps) as an unsigned 32-bit number. Right for every GPS second from -315964800
/// (1970-01-01) on, which covers every non-negative int; earlier instants, whose Unix second
/// is negative, wrap modulo 2^32. Thread-safe.
/// @param[in] gps GPS second, any int
/// @return the Unix second modulo 2^32
QZC_EXPORT std::uint32_t UTCsecond(int gps);

/// @}

/// @name Civil time
/// Calendar fields go in the order day, month, year, hour, minute, second: day 1 to 31, month
/// 1 to 12, full year (2011), hour 0 to 23, minute and second 0 to 59. A Unix second is a
/// `long` (64-bit), the C library's time_t. Breakdowns use the reentrant gmtime_r and nothing
/// here reads or sets the process environment (TZ) or shares a buffer: every function is
/// thread-safe. The proleptic Gregorian calendar throughout.
/// @{

/// UTC calendar fields of a Unix second. A Unix second that the C library cannot break down,
/// or whose year does not fit an int (beyond about 6.8e16 s), leaves every output untouched.
/// Thread-safe.
/// @param[in] unixSecond seconds since 1970-01-01 00:00:00 UTC
/// @param[out] day day of the month, 1 to 31
/// @param[out] month 1 to 12
/// @param[out] year full year (2011)
/// @param[out] hour 0 to 23
/// @param[out] minute 0 to 59
/// @param[out] second 0 to 59
QZC_EXPORT void UTC2Date(long unixSecond, int& day, int& month, int& year, int& hour, int& minute,
                         int& second);
/// UTC calendar fields of a Unix second, without the second (see the six-field form).
/// @param[in] unixSecond seconds since 1970-01-01 00:00:00 UTC
/// @param[out] day day of the month, 1 to 31
/// @param[out] month 1 to 12
/// @param[out] year full year
/// @param[out] hour 0 to 23
/// @param[out] minute 0 to 59
QZC_EXPORT void UTC2Date(long unixSecond, int& day, int& month, int& year, int& hour, int& minute);
/// UTC calendar date of a Unix second (see the six-field form).
/// @param[in] unixSecond seconds since 1970-01-01 00:00:00 UTC
/// @param[out] day day of the month, 1 to 31
/// @param[out] month 1 to 12
/// @param[out] year full year
QZC_EXPORT void UTC2Date(long unixSecond, int& day, int& month, int& year);

/// The calendar reading of GPS time: UTC2Date of gps + 315964800 (64-bit sum). No leap seconds
/// are removed, so the fields run ahead of UTC by the leap-second count: 1000000000 reads
/// 2011-09-14 01:46:40. Thread-safe.
/// @param[in] gps GPS second
/// @param[out] day day of the month, 1 to 31
/// @param[out] month 1 to 12
/// @param[out] year full year
/// @param[out] hour 0 to 23
/// @param[out] minute 0 to 59
/// @param[out] second 0 to 59
QZC_EXPORT void GPS2Date(const std::uint32_t& gps, int& day, int& month, int& year, int& hour,
                         int& minute, int& second);

/// Unix second of a UTC date and hour, minute and second 0, by timegm, which normalises fields
/// out of range (day 32 of January is February 1, hour 24 the next midnight). Every int is
/// accepted (the months are carried into the year before the fields are filled). Thread-safe.
/// @param[in] day day of the month (any int)
/// @param[in] month month, 1 to 12 (any int)
/// @param[in] year full year
/// @param[in] hour hour of the day (any int)
/// @return the Unix second; -1 where the instant cannot be represented (year - 1900 beyond an
///         int, or timegm failing), which no valid result equals: they are whole hours
QZC_EXPORT long Date2UTC(int day, int month, int year, int hour);
/// Date2UTC(day, month, year, 12): the Unix second of 12:00:00 UTC of the date.
/// @param[in] day day of the month (any int)
/// @param[in] month month, 1 to 12 (any int)
/// @param[in] year full year
/// @return the Unix second, or -1 as in the four-argument form
QZC_EXPORT long Date2UTC(int day, int month, int year);

/// UTC date and time of a GPS second, leap seconds removed (UNIXsecond), as the 24-character
/// text of asctime without its line end: "Sun Jan  6 00:00:00 1980" for 0,
/// "Wed Sep 14 01:46:25 2011" for 1000000000. A leap second reads as the next midnight (its
/// Unix second); kVornUtil::GPS2ISO shows it as 23:59:60. Thread-safe.
/// @param[in] gps GPS second, any int (every one falls in 1911 to 2048)
/// @return the text, 24 characters
QZC_EXPORT std::string UTCDate(int gps);

/// GPS second of a UTC date text with fixed positions: year in characters 0-3, month 5-6, day
/// 8-9, hour 11-12, minute 14-15, second 17-18 (counted from 0). The characters between are
/// never looked at, so "2011-09-14 01:46:25", "2011/09/14T01:46:25" and the like all give
/// 1000000000. A text of 17 or 18 characters reads an empty or one-digit second. Each field is
/// read with strtol (white space skipped, an optional sign, digits up to the first non-digit,
/// 0 when there is none) and not validated: date2gps adds the fields as they are. Its UTC
/// count gets the number of entries of LeapVal at or before it (from a loaded list's first
/// entry on, that list's count: LeapSeconds.h), so the result is the GPS second of that UTC
/// instant and UTCDate gives the date back, around each leap second too:
/// "2015-07-01 00:00:00" gives 1119744017. kVornUtil::ISO2GPS is the checking reader.
/// Thread-safe; the console line of a year before 1980 goes to the shared std::cout.
/// @param[in] text UTC date text, at least 17 characters
/// @param[out] gps the GPS second, written only on success
/// @throws std::out_of_range, leaving `gps` untouched, for a text shorter than 17 characters
///         (from std::string::substr) and from date2gps (a year before 1980, with its console
///         line, or an instant before the GPS epoch)
QZC_EXPORT void StringDate2GPS(const std::string& text, std::uint64_t& gps);

/// @}

/// @}

}  // namespace kVornUtil

#endif
