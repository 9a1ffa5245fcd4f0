// Constants of the site and of the library's formulas.
//
// The factors below are used exactly as written everywhere in the library: some are truncated
// (hours to radians, radians to hours, degrees to hours), and results are defined with the
// truncated values, so do not replace them with the exact ones.
#ifndef QZC_SITE_CONSTANTS_H
#define QZC_SITE_CONSTANTS_H

#include <cstdint>

namespace kQZC {

// --- Time scales -------------------------------------------------------------------------
constexpr std::int64_t GPSEpochUnix = 315964800;  // 1980-01-06 00:00:00 UTC as a Unix second
constexpr double GPSEpochJD = 2444244.5;          // Julian Date of the GPS epoch
constexpr double UnixEpochJD = 2440587.5;         // Julian Date of 1970-01-01 00:00:00 UTC
constexpr double J2000 = 2451545.0;               // Julian Date of the epoch J2000.0
constexpr double DaysPerCentury = 36525;          // Julian century
constexpr double SecondsPerDay = 86400.0;

// --- Angle factors -----------------------------------------------------------------------
constexpr double Deg2Rad = 0.017453292519943295;  // the double nearest pi/180
constexpr double Rad2Deg = 57.29577951308232;     // the double nearest 180/pi
constexpr double Hour2Rad = 0.261799387799;       // truncated: not pi/12 = 0.2617993877991494
constexpr double Rad2Hour = 3.8197186342;         // truncated: not 12/pi = 3.819718634205488
constexpr double Deg2Hour = 0.066666666666666;    // truncated: not 1/15

}  // namespace kQZC

#endif
