/// @file
/// LatLong_UTMConversion: reference ellipsoids, UTM conversion both ways, and the site plane
/// (@ref geodesy).

/** @addtogroup geodesy
@details
UTM: the classic transverse Mercator series (Snyder, Map Projections - A Working Manual,
USGS Professional Paper 1395, 1987, ch. 8) with the meridian arc carried to e^8: scale
0.9996 on the central meridian, false easting 500000 m, false northing 10000000 m south of
the equator, 6-degree zones, 8-degree latitude bands, and the irregular zones of the grid
(32V widened over 3 to 12 E; 31X, 33X, 35X, 37X). Against the exact projection on WGS-84
(GeographicLib's UTMUPS): LLtoUTM within 1 mm out to 6 degrees from the central meridian
(measured 0.1 mm within 3 degrees); UTMtoLL within 0.4 mm out to 3 degrees, about 5 cm at the
6 degrees of the widened zones ([docs/accuracy.md](@ref accuracy-utm)).

The ellipsoid is chosen by row index into a fixed table of kQZC::EllipsoidCount = 24 rows
(kQZC::EllipsoidRow reads one; kQZC::WGS84 is the site's):

| Row | Ellipsoid | Row | Ellipsoid |
|---:|---|---:|---|
| 0 | Placeholder (a = 0, e2 = 0: not an ellipsoid) | 12 | Helmert 1906 |
| 1 | Airy | 13 | Hough |
| 2 | Australian National | 14 | International |
| 3 | Bessel 1841 | 15 | Krassovsky |
| 4 | Bessel 1841 (Nambia) | 16 | Modified Airy |
| 5 | Clarke 1866 | 17 | Modified Everest |
| 6 | Clarke 1880 | 18 | Modified Fischer 1960 |
| 7 | Everest | 19 | South American 1969 |
| 8 | Fischer 1960 (Mercury) | 20 | WGS 60 |
| 9 | Fischer 1968 | 21 | WGS 66 |
| 10 | GRS 1967 | 22 | WGS-72 |
| 11 | GRS 1980 | 23 | WGS-84 |

Radii are whole metres (Airy 6377563, Everest 6377276); GRS 1980 and WGS-84 share
e2 = 0.00669438. An index outside 0 to 23 reads nothing and gives NaN numbers.

Zone text: the zone number in decimal (as printf's `%d`, no leading zeros) followed by one
band letter, e.g. "19H". Bands C to X, without I and O; 'Z' marks a latitude outside -80 to
84.

Nothing is validated; NaN in gives NaN out. The table is filled when the library is loaded
and never changes; every function here is pure and safe to call from several threads.
*/
#ifndef QZC_LATLONG_UTMCONVERSION_H
#define QZC_LATLONG_UTMCONVERSION_H

#include <cstdint>
#include <string>

#include "QZCExport.h"

/// @addtogroup geodesy
/// @{

/// One row of the ellipsoid table: a plain record (kQZC::EllipsoidRow).
struct QZC_EXPORT Ellipsoid {
  std::int32_t id;          ///< row index; -1 for the placeholder row 0
  std::string name;         ///< as tabled; "Bessel 1841 (Nambia) " and "Fischer 1960 (Mercury) "
                            ///< end in one blank
  double equatorialRadius;  ///< semi-major axis a, metres
  double eccSquared;        ///< first eccentricity squared e2

  /// An empty row: id 0, empty name, radius 0, e2 0.
  Ellipsoid();
  /// A row of the given values.
  /// @param[in] id row index
  /// @param[in] name the ellipsoid's name
  /// @param[in] equatorialRadius semi-major axis a, metres
  /// @param[in] eccSquared first eccentricity squared e2
  Ellipsoid(int id, std::string name, double equatorialRadius, double eccSquared);
};

namespace kQZC {

/// Number of rows of the ellipsoid table: row 0 is the placeholder, 1 to EllipsoidCount - 1
/// the ellipsoids.
constexpr int EllipsoidCount = 24;

/// One row of the ellipsoid table, as LLtoUTM and UTMtoLL read it. Thread-safe.
/// @param[in] index row index, 0 to EllipsoidCount - 1 (kQZC::WGS84 for WGS-84)
/// @return the row, read-only and valid for as long as the library is loaded; nullptr for an
///   index outside 0 to EllipsoidCount - 1
QZC_EXPORT const Ellipsoid* EllipsoidRow(int index);

}  // namespace kQZC

/// @name UTM
/// Pure and thread-safe; accuracy at the top of @ref geodesy.
/// @{

/// Latitude and longitude to UTM northing, easting and zone on a row of the ellipsoid table.
///
/// Longitude fold: lambda = ((lon + 180) - 360*trunc((lon + 180)/360)) - 180, so every lon from
/// -180 on lands in [-180, 180) (180 gives -180). Below -180 there is no fold: lambda lies in
/// (-540, -180] and the zone number comes out 1 or less (lon -190 at lat 10: "0P", central
/// meridian -183).
/// Zone number trunc((lambda + 180)/6) + 1 (an edge belongs to the zone east of it), then the
/// zone 32V and 72-84 N rules, tested on lambda and the unfolded lat; the central meridian is
/// 6*zone - 183 degrees. The false northing is added for lat < 0 (not for -0.0).
/// A lat outside -80 to 84 gets the letter 'Z'; the numbers are computed all the same (and
/// UTMtoLL reads 'Z' as northern, so south of -80 the round trip does not return).
/// Row 0 gives easting 500000 and northing 0 (10000000 south of the equator).
///
/// Defined results outside the normal range:
///   - lon NaN, +-inf, or |lon + 180| >= 360 * 2^31 (about 7.7e11 degrees, where the fold's
///     whole-turn count would leave a 32-bit int): northing and easting NaN, zone text "0"
///     followed by the band letter of lat;
///   - ellipsoidIndex outside 0 to 23: northing and easting NaN, zone text that of (lat, lon);
///   - lat NaN or +-inf: northing and easting NaN, letter 'Z'.
///
/// @param[in] ellipsoidIndex row of the ellipsoid table, 0 to 23 (kQZC::WGS84 = 23)
/// @param[in] lat geodetic latitude, degrees, north positive, -80 to 84
/// @param[in] lon longitude, degrees, east positive
/// @param[out] northing metres (false northing 10000000 m south of the equator)
/// @param[out] easting metres (false easting 500000 m on the central meridian)
/// @param[out] zone zone text such as "19H" (replaces the previous content)
QZC_EXPORT void LLtoUTM(int ellipsoidIndex, double lat, double lon, double& northing,
                        double& easting, std::string& zone);

/// UTM northing, easting and zone to latitude and longitude on a row of the ellipsoid table.
///
/// The zone number is read as strtoul reads it in base 10 with a 64-bit unsigned long (leading
/// white space and one sign allowed, "-5" wrapping to 2^64 - 5, more digits than fit saturating
/// to 2^64 - 1), and that value is taken modulo 2^32 as a signed 32-bit zone number: "-5" is
/// zone -5 (as LLtoUTM writes below -180), a saturated number is zone -1. No digits give zone 0
/// (central meridian -183). The locale plays no part and errno is left alone.
/// Hemisphere: the character where the number ends (the first character of the text when it
/// has no digits; `'\0'` at its end) is northern when its code as a signed 8-bit value is
/// above 'M': "19N" to "19Z" and every lower-case letter are northern; "19C" to "19M", "19" and
/// bytes from 0x80 are southern, and the false northing is taken off.
/// Central meridian 6*zone - 183 is formed in 64-bit arithmetic: exact for every zone number
/// (the plain 32-bit result wherever that does not overflow; "99999999999H" is zone
/// 1215752191, central meridian 7294512963).
/// Row 0, and an ellipsoidIndex outside 0 to 23, give NaN lat and lon.
///
/// @param[in] ellipsoidIndex row of the ellipsoid table, 0 to 23 (kQZC::WGS84 = 23)
/// @param[in] northing metres
/// @param[in] easting metres
/// @param[in] zone zone text such as "19H"
/// @param[out] lat geodetic latitude, degrees, north positive
/// @param[out] lon longitude, degrees, east positive; not folded (zone 60 east of 177 E gives
///             lon > 180)
QZC_EXPORT void UTMtoLL(int ellipsoidIndex, double northing, double easting,
                        const std::string& zone, double& lat, double& lon);

/// Band letter of a latitude. Bands of 8 degrees from 'C' at -80 (lower edges included) to
/// 'W' at 64 to 72; 'X' covers 72 to 84 with 84 included. The letter is exact at every band
/// edge: any negative latitude, however small, is in 'M'; -0.0 is in 'N'.
/// @param[in] lat latitude, degrees
/// @return 'C' to 'X' without I and O; 'Z' below -80, above 84 and for NaN
QZC_EXPORT char UTMLetterDesignator(double lat);

/// @}

/// @name Site plane
/// The array's Cartesian frame (x nearly east, y nearly north, metres) and UTM of the site's
/// zone kQZC::QuarnUTMZone. With dN = northing - 6099203, dE = easting - 477256,
/// c = 1.000603, s = 0.00252 and D = 1.001212714009 (= c^2 + s^2):
///
///     x = c*dE + s*dN,  y = c*dN - s*dE
///
/// a rotation by atan(s/c) (about 0.1443 degrees, grid east towards north) and a scale of
/// sqrt(D) (about 1.000606). Outputs go through the pointers, which must point to writable
/// doubles. Pure and thread-safe; NaN in gives NaN out.
/// @{

/// UTM of the site's zone to the site plane; the origin maps to exactly (0, 0).
/// @param[in] northing UTM northing in zone 19H, metres
/// @param[in] easting UTM easting in zone 19H, metres
/// @param[out] x site-plane x (nearly east), metres
/// @param[out] y site-plane y (nearly north), metres
QZC_EXPORT void ne2xy(double northing, double easting, double* x, double* y);

/// The site plane to UTM of the site's zone, the inverse of ne2xy:
/// northing = (s*x + c*y)/D + 6099203, easting = (c*x - s*y)/D + 477256; (0, 0) maps to
/// exactly the origin.
/// @param[in] x site-plane x, metres
/// @param[in] y site-plane y, metres
/// @param[out] northing UTM northing in zone 19H, metres
/// @param[out] easting UTM easting in zone 19H, metres
QZC_EXPORT void xy2ne(double x, double y, double* northing, double* easting);

/// The site plane to UTM with uncertainties: as above, and the plane uncertainties carried to
/// UTM as the plain sum of absolute contributions (linear, no quadrature, no correlation):
/// dNorthing = (s*|dx| + c*|dy|)/D, dEasting = (c*|dx| + s*|dy|)/D.
/// @param[in] x site-plane x, metres
/// @param[in] y site-plane y, metres
/// @param[in] dx uncertainty of x, metres (its sign does not matter)
/// @param[in] dy uncertainty of y, metres (its sign does not matter)
/// @param[out] northing UTM northing in zone 19H, metres
/// @param[out] easting UTM easting in zone 19H, metres
/// @param[out] dNorthing uncertainty of the northing, metres, never negative
/// @param[out] dEasting uncertainty of the easting, metres, never negative
QZC_EXPORT void xy2ne(double x, double y, double dx, double dy, double* northing, double* easting,
                      double* dNorthing, double* dEasting);

/// UTM and altitude to the site plane with height: x, y as ne2xy; z the height above the
/// plane's reference height 1400 m less the Earth's curvature drop over the UTM offsets (not
/// the plane distance): z = (altitude - 1400) - 7.853e-8*(dN^2 + dE^2), 7.853 m at 10 km.
/// @param[in] northing UTM northing in zone 19H, metres
/// @param[in] easting UTM easting in zone 19H, metres
/// @param[in] altitude height above sea level, metres
/// @param[out] x site-plane x, metres
/// @param[out] y site-plane y, metres
/// @param[out] z height above the plane, metres
QZC_EXPORT void nea2xyz(double northing, double easting, double altitude, double* x, double* y,
                        double* z);

/// @}

/// @}

#endif
