// QZClibrary: Julian dates of GPS seconds, sidereal time and the horizontal-equatorial
// conversion.
//
// Conventions of every function here:
//   - angles in degrees; right ascension in hours (0 to 24);
//   - azimuth counted from the south point, positive towards the west
//     (south 0, west 90, north 180, east 270);
//   - observer latitude north positive, longitude east positive;
//   - an instant is a split Julian date (UTC taken as UT): a base `jdBase` and a day count
//     `jdDays` that the callee adds. The day count comes before the out-parameters and the
//     base after them.
// Results go out through the pointers, which must point to writable doubles. Nothing is
// validated: NaN in gives NaN out. All functions are pure and thread-safe.
#ifndef QZC_QZCLIBRARY_H
#define QZC_QZCLIBRARY_H

#include <cstdint>

#include "QZCExport.h"

// --- Julian date of a GPS second -------------------------------------------------------------
// gps2jd(gps, jdBase, jdDays): *jdBase = 2444244.5 (the GPS epoch) and *jdDays = UTC days
// since the epoch, (gps - leap seconds) / 86400. Every GPS second counts the leap seconds of
// kVornUtil::LeapVal, those from 2^31 (2048) on included.
QZC_EXPORT void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays);
// gps2jd(gps, jd): *jd = the same day count + 2444244.5, the UTC Julian Date.
QZC_EXPORT void gps2jd(std::uint32_t gps, double* jd);

// --- Sidereal time and horizontal-equatorial conversion ---------------------------------------
// mod(value, modulus): floating remainder for a positive modulus. A non-negative value lands in
// [0, modulus), a negative one in (0, modulus]: a negative exact multiple gives `modulus`, as
// does a negative value too small to change `modulus` when added to it. Computed as
// value - floor(value/modulus)*modulus (ceil for negative values, then + modulus), so the
// bounds hold up to the rounding of that expression. NaN or +-inf give NaN.
QZC_EXPORT double mod(double value, double modulus);

// ct2lst(lon, jdDays, lst, jdBase): local mean sidereal time in hours, [0, 24), of east
// longitude `lon` at the split Julian date. Greenwich mean sidereal time of IAU 1982 (Meeus,
// Astronomical Algorithms, eq. 12.4), with D = (jdBase - 2451545) + jdDays.
QZC_EXPORT void ct2lst(double lon, double jdDays, double* lst, double jdBase);

// radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase): equatorial (ra in hours, dec) to
// horizontal for the observer (lat, lon) at the split Julian date. *az in [0, 360],
// *el in [-90, 90].
QZC_EXPORT void radec2azel(double lat, double lon, double ra, double dec, double jdDays,
                           double* az, double* el, double jdBase);

// azel2radec(lat, lon, az, el, jdDays, ra, dec, jdBase): horizontal to equatorial; *ra in hours,
// [0, 24], *dec in degrees. At el = +-90 the tangent is formed as sin/cos of the converted
// angle, large but finite, so the result stays defined (the zenith gives ra = lst, dec = lat).
QZC_EXPORT void azel2radec(double lat, double lon, double az, double el, double jdDays,
                           double* ra, double* dec, double jdBase);

#endif
