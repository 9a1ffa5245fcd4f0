// Constants of the site and of the library's formulas.
//
// The factors below are used exactly as written everywhere in the library: some are truncated
// (hours to radians, radians to hours, degrees to hours), and results are defined with the
// truncated values, so do not replace them with the exact ones.
#ifndef QZC_SITE_CONSTANTS_H
#define QZC_SITE_CONSTANTS_H

#include <cstdint>
#include <string>

namespace kQZC {

// --- Site ---------------------------------------------------------------------------------
// UTM zone text of the site. Band H lies south of the equator, so UTMtoLL takes the false
// northing off every site coordinate. Internal linkage: each unit that includes this header
// holds its own copy.
const std::string QuarnUTMZone = "19H";
// Row of the ellipsoid table (WGS-84) on which the site's UTM coordinates are read.
constexpr int WGS84 = 23;

// The site plane: x = PlaneDiagonal*dE + PlaneCross*dN, y = PlaneDiagonal*dN - PlaneCross*dE
// with dN, dE the offsets from the origin in UTM zone QuarnUTMZone.
constexpr double PlaneOriginNorthing = 6099203;  // m
constexpr double PlaneOriginEasting = 477256;    // m
constexpr double PlaneDiagonal = 1.000603;
constexpr double PlaneCross = 0.00252;
constexpr double PlaneDivisor = 1.001212714009;  // PlaneDiagonal^2 + PlaneCross^2, as a decimal
constexpr double PlaneReferenceHeight = 1400;    // m above sea level, the plane's z = 0
// Drop of the Earth's surface below the tangent plane per squared metre of distance,
// 1/(2R) with R = 6367 km: 0.07853 m at 1 km.
constexpr double CurvatureCoefficient = 7.853e-8;  // 1/m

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
