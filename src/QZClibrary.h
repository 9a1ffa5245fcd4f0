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

// --- Galactic and ecliptic frames -------------------------------------------------------------


// Galactic coordinates (l, b) of the J2000 frame: north galactic pole at ra 192.85948 deg,
// dec 27.12825 deg; the north celestial pole at l 122.93192 deg. Ecliptic coordinates
// (lambda, beta). Longitudes come out in [0, 360] and right ascensions in [0, 24] (through mod,
// so the full period can come out in place of 0). Coordinates are never precessed.
//
// Unsupported equinox: the galactic conversions serve only equinox 2000. gal2radec and
// radec2gal (and azel2gal, gal2azel and quarn2gal through them) with any other equinox write
// the line "At this time, the only equinox possible is 2000" to standard output, flush it,
// and leave every out-parameter as it was. Thread-safe, but that line goes to the process's
// shared standard output.

// gal2radec(l, b, ra, dec, equinox): galactic to equatorial; *ra in hours.
QZC_EXPORT void gal2radec(double l, double b, double* ra, double* dec, int equinox);
// radec2gal(ra, dec, l, b, equinox): equatorial (ra in hours) to galactic.
QZC_EXPORT void radec2gal(double ra, double dec, double* l, double* b, int equinox);

// gal2ecl / ecl2gal: galactic to ecliptic and back, exact inverses of each other. The north
// galactic pole lies at ecliptic (180.02322, 29.811438523), the north ecliptic pole at galactic
// (96.3839743, 29.811438523). `equinox` is accepted and not used.
QZC_EXPORT void gal2ecl(double l, double b, double* lambda, double* beta, int equinox);
QZC_EXPORT void ecl2gal(double lambda, double beta, double* l, double* b, int equinox);

// ecl2radec / radec2ecl: ecliptic to equatorial (ra in hours) and back, with the obliquity of
// J2000.0, 23.4392911111 deg, for equinox 2000, and for any other equinox year the mean
// obliquity at 1 January 12:00 of that year (ecliptic_obliquity); only the obliquity changes.
QZC_EXPORT void ecl2radec(double lambda, double beta, double* ra, double* dec, int equinox);
QZC_EXPORT void radec2ecl(double ra, double dec, double* lambda, double* beta, int equinox);

// ecliptic_obliquity(jd): mean obliquity of the ecliptic in degrees at Julian Date `jd`,
// Laskar (1986) polynomial in units of 10000 Julian years from J2000.0 (Meeus, eq. 22.3); valid
// within 10000 years of J2000.0. Exactly 23.4392911111 at J2000.0.
QZC_EXPORT double ecliptic_obliquity(double jd);

// precess_coeffs(jdFrom, jdTo, zetaA, zA, thetaA): the IAU 1976 precession angles zeta_A, z_A
// and theta_A in arcseconds from whole Julian Date jdFrom to jdTo (Lieske et al. 1977; Meeus,
// eq. 21.2). The day difference is formed in 64-bit arithmetic, so every pair of ints is defined.
QZC_EXPORT void precess_coeffs(int jdFrom, int jdTo, double* zetaA, double* zA, double* thetaA);

// Horizontal compositions, for the observer (lat, lon) at the split Julian date:
// ecl2azel and azel2ecl go through the equatorial frame with equinox 2000;
// gal2azel and azel2gal pass `equinox` on to the galactic conversion (see above: any
// equinox but 2000 writes the console line once and leaves *az, *el or *l, *b as they were).
QZC_EXPORT void ecl2azel(double lat, double lon, double lambda, double beta, double jdDays,
                         double* az, double* el, double jdBase);
QZC_EXPORT void azel2ecl(double lat, double lon, double az, double el, double jdDays,
                         double* lambda, double* beta, double jdBase);
QZC_EXPORT void gal2azel(double lat, double lon, double l, double b, double jdDays, double* az,
                         double* el, double jdBase, int equinox);
QZC_EXPORT void azel2gal(double lat, double lon, double az, double el, double jdDays, double* l,
                         double* b, double jdBase, int equinox);

// --- Arrival directions in the site frame ------------------------------------------------------
// A shower arriving at site-plane point (x, y) in metres at GPS second `gps`, from zenith angle
// `theta` and site-plane azimuth `phi` in radians (phi counted from the plane's x axis, east,
// towards its y axis, north; the plane's axes are taken as exactly east and north).
// The observer is the point itself: its latitude and longitude come from xy2ne and UTMtoLL on
// WGS-84 in the site's zone "19H"; the instant is gps2jd's split Julian date.
// The horizontal azimuth is A = -phi*180/pi + 270, folded into [-180, 180] (both ends kept),
// and the elevation 90 - theta*180/pi; theta beyond pi/2 gives a negative elevation.
// NaN in, NaN out. An infinite phi, or one whose azimuth A reaches 2^53 degrees in
// magnitude, gives NaN results. Thread-safe.

// quarn2radec(x, y, gps, theta, phi, ra, dec): *ra and *dec in degrees (ra 0 to 360).
QZC_EXPORT void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi,
                            double* ra, double* dec);
// quarn2gal(x, y, gps, theta, phi, l, b, equinox): galactic *l (0 to 360) and *b in degrees;
// an equinox other than 2000 writes the console line and leaves *l and *b as they were.
QZC_EXPORT void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi,
                          double* l, double* b, int equinox);

#endif
