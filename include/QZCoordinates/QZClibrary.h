// QZClibrary: Julian dates of GPS seconds, calendar arithmetic, conversions between epochs,
// sidereal time and the horizontal-equatorial conversion.
//
// Conventions of every function here:
//   - angles in degrees; right ascension in hours (0 to 24);
//   - azimuth counted from the south point, positive towards the west
//     (south 0, west 90, north 180, east 270);
//   - observer latitude north positive, longitude east positive;
//   - an instant is a split Julian date (UTC taken as UT): a base `jdBase` and a day count
//     `jdDays` that the callee adds. The day count comes before the out-parameters and the
//     base after them.
// Results go out through the pointers, which must point to writable storage. Nothing is
// validated: NaN in gives NaN out, and in the angle conversions an infinite angle or instant
// gives NaN too; a finite input so large that an intermediate overflows (an instant beyond
// about 1e100 days from J2000) may also give NaN. Otherwise results lie in the ranges stated,
// whatever the size of the input. Latitude-like results (el, dec, b, beta) lie in [-90, 90]:
// at a pole of the frame, where rounding can carry their sine a unit past +-1, it is taken as
// +-1 rather than giving NaN. All functions are thread-safe, and pure unless their section
// says otherwise.
#ifndef QZC_QZCLIBRARY_H
#define QZC_QZCLIBRARY_H

#include <cstdint>

#include "QZCExport.h"

// --- Julian date of a GPS second -------------------------------------------------------------
// gps2jd(gps, jdBase, jdDays): *jdBase = 2444244.5 (the GPS epoch) and *jdDays = UTC days
// since the epoch, (gps - leap seconds) / 86400. Every GPS second counts the leap seconds of
// kVornUtil::LeapVal (and of a list loaded at run time, LeapSeconds.h), those from 2^31 (2048)
// on included.
QZC_EXPORT void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays);
// gps2jd(gps, jd): *jd = the same day count + 2444244.5, the UTC Julian Date.
QZC_EXPORT void gps2jd(std::uint32_t gps, double* jd);

// --- Calendar and Julian dates ---------------------------------------------------------------
// Calendar dates: year numbered astronomically (year 0 precedes year 1, -4712 holds JD 0),
// month 1 to 12, day of the month; a double day carries the time of day in its fraction
// (4.81 is 19:26:24 on the 4th). The Julian calendar holds up to 1582-10-04, the Gregorian
// from 1582-10-15; the dates between are taken as Julian. The leap-year and Easter rules
// switch by year: Julian up to 1582, Gregorian from 1583. Methods of Meeus, Astronomical
// Algorithms (2nd ed. 1998), chapters 7 and 8.
// Nothing is validated: a day or month outside its range rolls over (day 32 of January is
// February 1, month 13 is January of the next year, day 0 the last day of the month before).
// Every int argument is accepted, INT_MIN and INT_MAX included; where an int result cannot
// be formed the function says what it gives instead. The rule of the family for a value
// that cannot be represented (NaN, infinite, or whole units or days beyond an int): the int
// outputs are 0 and the double output is NaN.
// All functions are thread-safe, and pure apart from easterdate's per-thread cache, which
// never changes an answer.

// date2jd(year, month, day, jd): *jd = Julian Date (days) of the date, `day` with its
// fraction. 2000-01-01.5 gives 2451545.0. Defined for every int year and month (the day
// counts are formed in 64 bits); a NaN or infinite day gives a NaN or infinite JD.
QZC_EXPORT void date2jd(int year, int month, double day, double* jd);
// date2jd(year, month, day, hours, jd): the same for a whole day and the time of day in
// decimal hours, 0 to 24. The hours are split with dec2sexa and recombined with hms2day, so
// a time within 1e-10 minute below a whole minute counts as that minute (23.99999999999999 h
// of January 1 is midnight of January 2). A negative time counts back from midnight by its
// magnitude (-1.5 h is 22:30 of the day before). NaN, infinite hours or |hours| >= 2^31 give
// a NaN JD.
QZC_EXPORT void date2jd(int year, int month, int day, double hours, double* jd);

// jd2date(jd, year, month, day): calendar date of a Julian Date; *day carries the time of day
// in its fraction. The inverse of date2jd for every date whose day count floor(jd + 0.5) is
// an int (years from about -5.88 million to +5.88 million). Outside that, and for NaN or
// infinite jd: *year = 0, *month = 0, *day = NaN.
QZC_EXPORT void jd2date(double jd, int* year, int* month, double* day);

// date2mjd(year, month, day, mjd): *mjd = Modified Julian Date, JD - 2400000.5.
QZC_EXPORT void date2mjd(int year, int month, double day, double* mjd);

// dateinterval: the first date (or JD) minus the second, in days.
QZC_EXPORT double dateinterval(int y1, int m1, double d1, int y2, int m2, double d2);
QZC_EXPORT double dateinterval(double jd1, double jd2);

// daynamefromdate(year, month, day): weekday number, 0 = Sunday ... 6 = Saturday, of the
// calendar date; the fraction of `day` is ignored. -1 when `day` is NaN or infinite or the
// day count is beyond 2^53, where whole days are no longer resolved.
QZC_EXPORT int daynamefromdate(int year, int month, double day);

// leapyear(year): 1 for a leap year, 0 for a common year. Julian rule (every fourth year,
// negative years too) up to 1582, Gregorian rule from 1583: 1500 is a leap year, 1700 and
// 1900 are not, 1600 and 2000 are. Defined for every int.
QZC_EXPORT int leapyear(int year);

// date2daynumber(year, month, day): day of the year, 1 = January 1, by leapyear's rule (the
// ten days dropped in October 1582 are not taken into account). A result beyond the int
// range (only for months or days of absurd size) is clamped to INT_MIN or INT_MAX.
QZC_EXPORT int date2daynumber(int year, int month, int day);
// daynumber2date(year, dayNumber, month, day): the inverse. A day number up to 31, also 0 or
// negative, gives month 1 and day dayNumber; one past the year's end gives a month past 12
// (366 in a common year gives month 13, day 1). Defined for every int.
QZC_EXPORT void daynumber2date(int year, int dayNumber, int* month, int* day);

// easterdate(year, month, day): date of Easter Sunday, *month 3 or 4. Gregorian rule from
// 1583 (Meeus, after Spencer Jones and Butcher), Julian rule up to 1582 (Meeus), the latter
// giving a date of the Julian calendar. Defined for every int. Keeps a one-year cache per
// thread, so it is thread-safe.
QZC_EXPORT void easterdate(int year, int* month, int* day);

// sexa2dec(deg, min, sec): decimal value of a sexagesimal triple whose sign rides on the whole
// units: (|deg| + min/60 + sec/3600), negated when deg < 0. (-1, 30, 0) gives -1.5;
// (0, 30, 0) gives +0.5, as the sign of zero units is lost.
QZC_EXPORT double sexa2dec(int deg, int min, double sec);
// dec2sexa(value, units, min, sec): the inverse split of a value in degrees or hours. The sign
// goes on *units alone (lost when they are 0: -0.5 gives (0, 30, 0)); *min and *sec are never
// negative. Minutes within 1e-10 below a whole number snap up to it and seconds below 1e-10
// read 0, so 1.9999999999999 gives (1, 60, 0): the minutes may reach 60, the units are not
// carried. NaN, infinite, or whole units beyond an int: (0, 0, NaN).
QZC_EXPORT void dec2sexa(double value, int* units, int* min, double* sec);
// hms2day(h, m, s): (h + m/60 + s/3600) / 24, a fraction of a day.
QZC_EXPORT double hms2day(int h, int m, double s);
// day2hms(day, h, m, s): hours, minutes and seconds of the fraction of `day` (day - floor(day),
// so -0.25 reads 18:00:00). *h is 0 to 24 (24 only when rounding brings a tiny negative day to
// a whole one). NaN or infinite day: (0, 0, NaN).
QZC_EXPORT void day2hms(double day, int* h, int* m, double* s);

// --- Epochs: Unix seconds, GPS seconds and calendar dates ------------------------------------
// Unix second: seconds since 1970-01-01 00:00:00 UTC at 86400 per day (JD 2440587.5).
// GPS second: seconds since 1980-01-06 00:00:00 UTC (JD 2444244.5) on the GPS scale, leap
// seconds included. Calendar fields as in the section above; the time of day in decimal hours.
// Thread-safe; all but date2gps are pure.

// unix2jd(unixSecond, jd): *jd = unixSecond / 3600 / 24 + 2440587.5.
QZC_EXPORT void unix2jd(double unixSecond, double* jd);
// jd2unix(jd, unixSecond): *unixSecond = (jd - 2440587.5) * 86400.
QZC_EXPORT void jd2unix(double jd, double* unixSecond);

// unix2date(unixSecond, year, month, day, hours): UTC calendar date and time of day in hours,
// [0, 24), of a Unix second, through its Julian Date (whose rounding limits the time of day
// to about 40 microseconds in this era). For an instant jd2date cannot convert (NaN, infinite,
// beyond about 5.88 million years): year, month and day 0, *hours NaN.
QZC_EXPORT void unix2date(double unixSecond, int* year, int* month, int* day, double* hours);
// gps2utcdate(gps, year, month, day, hours, leap): the same for a GPS second, with the
// leap-second count `leap` (kVornUtil::Leap is one source) removed: the instant is
// (gps - leap) / 86400 days after JD 2444244.5. The same out-of-range rule.
QZC_EXPORT void gps2utcdate(double gps, int* year, int* month, int* day, double* hours, int leap);

// date2gps(year, month, day, hour, minute, second, count): count = seconds since the GPS epoch
// at 86400 per day, no leap seconds (a UTC count: kVornUtil::StringDate2GPS adds them).
// Fields are not validated and add as they are: hour 24 is the next midnight, second 60 the
// next minute. Formed in 64 bits, so right for every int field, after 2038 and 2048 too.
// Throws std::out_of_range, leaving `count` untouched:
//   - for a year before 1980, after writing the line "This year is previous to 1980 when GPS
//     starts!!!" and a line end to standard output and flushing it; what() is the same text;
//   - for an instant before the epoch (1980-01-01 to 1980-01-05, or fields that count back
//     past it), which the unsigned count cannot hold; no console line.
// Thread-safe; the console line may interleave with other threads' output on std::cout.
QZC_EXPORT void date2gps(int year, int month, int day, int hour, int minute, int second,
                         std::uint64_t& count);

// --- Sidereal time and horizontal-equatorial conversion ---------------------------------------
// mod(value, modulus): floating remainder for a positive modulus. A non-negative value lands in
// [0, modulus), a negative one in (0, modulus]: a negative exact multiple gives `modulus`, as
// does a negative value too small to change `modulus` when added to it. Computed as
// value - floor(value/modulus)*modulus (ceil for negative values, then + modulus) for
// |value| < 2^53; beyond that, where the expression no longer resolves the period, and
// wherever its rounding would leave [0, modulus], the exact remainder std::fmod (plus
// `modulus` for a negative value) is taken instead. So the result always lies in
// [0, modulus]: mod(1e100, 360) is 64, mod(-1e16, 360) is 80. A NaN or infinite value gives
// NaN, and so does a modulus that is not a positive finite number (0, negative, inf, NaN).
QZC_EXPORT double mod(double value, double modulus);

// ct2lst(lon, jdDays, lst, jdBase): local mean sidereal time in hours, [0, 24), of east
// longitude `lon` at the split Julian date. Greenwich mean sidereal time of IAU 1982 (Meeus,
// Astronomical Algorithms, eq. 12.4), with D = (jdBase - 2451545) + jdDays.
QZC_EXPORT void ct2lst(double lon, double jdDays, double* lst, double jdBase);

// radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase): equatorial (ra in hours, dec) to
// horizontal for the observer (lat, lon) at the split Julian date. *az in [0, 360],
// *el in [-90, 90].
QZC_EXPORT void radec2azel(double lat, double lon, double ra, double dec, double jdDays, double* az,
                           double* el, double jdBase);

// azel2radec(lat, lon, az, el, jdDays, ra, dec, jdBase): horizontal to equatorial; *ra in hours,
// [0, 24], *dec in degrees. At el = +-90 the tangent is formed as sin/cos of the converted
// angle, large but finite, so the result stays defined (the zenith gives ra = lst, dec = lat).
QZC_EXPORT void azel2radec(double lat, double lon, double az, double el, double jdDays, double* ra,
                           double* dec, double jdBase);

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
// More than 10000 years from 2000 that polynomial has no meaning (and can overflow): the
// results stay in their ranges or are NaN.
QZC_EXPORT void ecl2radec(double lambda, double beta, double* ra, double* dec, int equinox);
QZC_EXPORT void radec2ecl(double ra, double dec, double* lambda, double* beta, int equinox);

// ecliptic_obliquity(jd): mean obliquity of the ecliptic in degrees at Julian Date `jd`,
// Laskar (1986) polynomial in units of 10000 Julian years from J2000.0 (Meeus, eq. 22.3); valid
// within 10000 years of J2000.0. Exactly 23.4392911111 at J2000.0. NaN or infinite jd: NaN;
// far outside the valid span the polynomial grows without meaning and overflows to +-inf or
// NaN beyond about 2e37 days.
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
// NaN in, NaN out; an infinite x, y or theta gives NaN too. An infinite phi, or one whose
// azimuth A reaches 2^53 degrees in magnitude, gives NaN results. Thread-safe: each thread
// keeps the observer of the last point it converted (for a repeated point, such as the origin
// that TShowerParams passes, the UTM inverse is skipped), which never changes an answer.

// quarn2radec(x, y, gps, theta, phi, ra, dec): *ra and *dec in degrees (ra 0 to 360).
QZC_EXPORT void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi,
                            double* ra, double* dec);
// quarn2gal(x, y, gps, theta, phi, l, b, equinox): galactic *l (0 to 360) and *b in degrees;
// an equinox other than 2000 writes the console line and leaves *l and *b as they were.
QZC_EXPORT void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi,
                          double* l, double* b, int equinox);

#endif
