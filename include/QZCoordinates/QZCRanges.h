/// @file
/// QZCRanges: the ranges of the inputs that qzc and the Python module refuse beyond, one table
/// for both (@ref library).

/** @addtogroup library
@details
### Input ranges (QZCRanges.h)
The library's functions compute whatever they are given (NaN in, NaN out), so a declination of
100 degrees or a UTM easting of 5000 km returns numbers. What reads input from users (qzc, the
Python module qzcoordinates) refuses values that cannot be, and names the range, from this one
table: declinations beyond the poles, latitudes outside the UTM grid (its polar caps are UPS's),
eastings and northings outside any zone, UT1 - UTC beyond the 0.9 s that defines UTC, polar
motion beyond 1 arcsec (the pole has stayed within 0.6 arcsec since 1962: a larger value is a
mistake of units), right ascension in hours outside a day, an ellipsoid index outside the
table, and a covariance of the direction cosines that is not positive semi-definite. Every
range is closed; NaN lies within none, and a caller that takes NaN for "no value" lets it pass.
*/

#ifndef QZC_QZCRANGES_H
#define QZC_QZCRANGES_H

#include "LatLong_UTMConversion.h"

/// @addtogroup library
/// @{

namespace kQZC {

/// A closed range of an input's values, low to high, in `unit` (the words of the messages).
struct TInputRange {
  double low;        ///< smallest value taken
  double high;       ///< largest value taken
  const char* unit;  ///< the unit in words, e.g. "degrees"
};

/// Whether a value lies within a range, bounds included; NaN does not.
/// @param[in] range the range
/// @param[in] x the value
/// @return range.low <= x <= range.high
constexpr bool Within(const TInputRange& range, double x) {
  return x >= range.low && x <= range.high;
}

/// Declination (or any latitude on the sphere), degrees.
inline constexpr TInputRange kDeclinationRange{-90, 90, "degrees"};
/// Geodetic latitude of the UTM grid (beyond it the polar caps of UPS), degrees.
inline constexpr TInputRange kUtmLatitudeRange{-80, 84, "degrees"};
/// UTM easting within 400 km of a zone's central meridian, widened zones included, metres.
inline constexpr TInputRange kUtmEastingRange{100000, 900000, "metres"};
/// UTM northing of either hemisphere (the south's with its false northing), metres.
inline constexpr TInputRange kUtmNorthingRange{0, 10000000, "metres"};
/// UT1 - UTC, held within 0.9 s by the definition of UTC, seconds.
inline constexpr TInputRange kDUT1Range{-0.9, 0.9, "seconds"};
/// Polar motion xp, yp, arcseconds.
inline constexpr TInputRange kPolarMotionRange{-1, 1, "arcseconds"};
/// Right ascension in degrees as read (one turn either way, folded by the functions), degrees.
inline constexpr TInputRange kRightAscensionDegreesRange{-360, 360, "degrees"};
/// Right ascension in hours (the fixed functions of QZClibrary.h), [0, 24].
inline constexpr TInputRange kRightAscensionHoursRange{0, 24, "hours"};

/// The rows of the ellipsoid table a caller may choose: 1 to EllipsoidCount - 1 (row 0 is the
/// placeholder).
inline constexpr int kFirstEllipsoid = 1;
/// The last row of the ellipsoid table a caller may choose.
inline constexpr int kLastEllipsoid = EllipsoidCount - 1;

/// Relative tolerance of the covariance test: the rounding of the two products and of a
/// singular matrix written with 17 digits, no more (a correlation rounded past 1 in fewer
/// digits is refused).
inline constexpr double kCovarianceTolerance = 1e-14;

/// Whether (uu, vv, uv) is a covariance of (u, v): positive semi-definite, both variances at
/// least 0 and uv^2 at most uu * vv within kCovarianceTolerance. NaN anywhere gives false.
/// @param[in] uu variance of u
/// @param[in] vv variance of v
/// @param[in] uv covariance of u and v
/// @return whether the matrix is positive semi-definite
constexpr bool IsCovariance(double uu, double vv, double uv) {
  return uu >= 0 && vv >= 0 && uv * uv <= uu * vv * (1 + kCovarianceTolerance);
}

}  // namespace kQZC

/// @}

#endif
