/// @file
/// Constants of the site and of the library's formulas (kQZC).
///
/// The factors below are used exactly as written everywhere in the library: some are truncated
/// (hours to radians, radians to hours, degrees to hours), and results are defined with the
/// truncated values, so do not replace them with the exact ones.
#ifndef QZC_SITE_CONSTANTS_H
#define QZC_SITE_CONSTANTS_H

#include <cstdint>
#include <string>

/// Constants of the site and of the formulas (SiteConstants.h), the ellipsoid table
/// (LatLong_UTMConversion.h), the version (QZCVersion.h), the table of the batch outputs
/// (QZCBatch.h) and the preparation of the ICRS road (QZCIcrs.h).
namespace kQZC {

/// @addtogroup geodesy
/// @{

/// @name Site
/// The site's UTM zone and ellipsoid, and the site plane: x = PlaneDiagonal*dE +
/// PlaneCross*dN, y = PlaneDiagonal*dN - PlaneCross*dE with dN, dE the offsets from the origin
/// in UTM zone QuarnUTMZone (ne2xy, xy2ne).
/// @{

/// UTM zone text of the site. Band H lies south of the equator, so UTMtoLL takes the false
/// northing off every site coordinate. Internal linkage: each unit that includes this header
/// holds its own copy.
const std::string QuarnUTMZone = "19H";
/// Row of the ellipsoid table (WGS-84) on which the site's UTM coordinates are read.
constexpr int WGS84 = 23;

constexpr double PlaneOriginNorthing = 6099203;  ///< UTM northing of the plane's origin, m
constexpr double PlaneOriginEasting = 477256;    ///< UTM easting of the plane's origin, m
constexpr double PlaneDiagonal = 1.000603;       ///< c of the plane's map (scale times cosine)
constexpr double PlaneCross = 0.00252;           ///< s of the plane's map (scale times sine)
/// PlaneDiagonal^2 + PlaneCross^2, as a decimal.
constexpr double PlaneDivisor = 1.001212714009;
constexpr double PlaneReferenceHeight = 1400;  ///< m above sea level, the plane's z = 0
/// Drop of the Earth's surface below the tangent plane per squared metre of distance,
/// 1/(2R) with R = 6367 km, in 1/m: 0.07853 m at 1 km.
constexpr double CurvatureCoefficient = 7.853e-8;

/// @}

/// @}

/// @addtogroup time
/// @{

/// @name Time scales
/// @{

constexpr std::int64_t GPSEpochUnix = 315964800;  ///< 1980-01-06 00:00:00 UTC as a Unix second
constexpr double GPSEpochJD = 2444244.5;          ///< Julian Date of the GPS epoch
constexpr double UnixEpochJD = 2440587.5;         ///< Julian Date of 1970-01-01 00:00:00 UTC
constexpr double J2000 = 2451545.0;               ///< Julian Date of the epoch J2000.0
constexpr double DaysPerCentury = 36525;          ///< Julian century, days
constexpr double SecondsPerDay = 86400.0;         ///< seconds of a day

/// @}

/// @}

/// @addtogroup frames
/// @{

/// @name Angle factors
/// Used exactly as written: three are truncated, and results are defined with them.
/// @{

constexpr double Deg2Rad = 0.017453292519943295;  ///< the double nearest pi/180
constexpr double Rad2Deg = 57.29577951308232;     ///< the double nearest 180/pi
constexpr double Hour2Rad = 0.261799387799;       ///< truncated: not pi/12 = 0.2617993877991494
constexpr double Rad2Hour = 3.8197186342;         ///< truncated: not 12/pi = 3.819718634205488
constexpr double Deg2Hour = 0.066666666666666;    ///< truncated: not 1/15

/// @}

/// @}

}  // namespace kQZC

#endif
