// kVornUtil: the leap-second table and GPS time.
//
// A GPS second counts every second since 1980-01-06 00:00:00 UTC, inserted leap seconds
// included. A Unix second counts seconds since 1970-01-01 00:00:00 UTC at 86400 per day.
// The GPS epoch is Unix second 315964800.
#ifndef QZC_TVORNUTIL_H
#define QZC_TVORNUTIL_H

#include <cstdint>

#include "QZCExport.h"

namespace kVornUtil {

// --- Leap-second table --------------------------------------------------------------------
// Number of entries of LeapVal: the leap seconds inserted since the GPS epoch, the last at
// the end of 2016-12-31.
constexpr int LeapValCount = 18;

// LeapVal[k] is the 00:00:00 UTC that directly follows the (k+1)-th leap second after the
// GPS epoch, as seconds since the epoch counted in whole days of 86400 s (no leap seconds).
// So LeapVal[k] + k is the GPS second of the leap second itself (23:59:60 UTC) and
// LeapVal[k] + k + 1 that of the following midnight.
// Writable: Leap() reads the table afresh on every call, so an overwritten entry takes effect
// at the next call. The lookups rely on LeapVal[k] + k ascending.
// Shared mutable state, not locked: a caller that writes entries while other threads convert
// times serialises those calls itself.
extern QZC_EXPORT std::int32_t LeapVal[LeapValCount];

// --- GPS time -------------------------------------------------------------------------------
// Leap(gps): number of leap seconds between the GPS scale and UTC at GPS second `gps`,
// 0 to LeapValCount. The GPS second of a leap second still counts only the earlier ones; the
// next GPS second counts one more. Every GPS second before the first leap second, negative
// ones included, counts 0; every one after the last counts LeapValCount.
// Thread-safe (reads LeapVal without a lock).
QZC_EXPORT int Leap(int gps);

// UNIXsecond(gps): the Unix second of the same instant, gps + 315964800 - Leap(gps), formed in
// 64-bit arithmetic: right for every int GPS second. A leap second and the GPS second after it
// give the same Unix second, the first second of the new UTC day. Thread-safe.
QZC_EXPORT std::int64_t UNIXsecond(int gps);

// UTCsecond(gps): UNIXsecond(gps) as an unsigned 32-bit number. Right for every GPS second
// from -315964800 (1970-01-01) on, which covers every non-negative int; earlier instants,
// whose Unix second is negative, wrap modulo 2^32. Thread-safe.
QZC_EXPORT std::uint32_t UTCsecond(int gps);

}  // namespace kVornUtil

#endif
