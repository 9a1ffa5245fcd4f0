/// @file
/// QZClibrary: Julian dates of GPS seconds, calendar arithmetic, conversions between epochs
/// (@ref time), sidereal time and the horizontal-equatorial conversion, the galactic and
/// ecliptic frames (@ref frames), and arrival directions in the site frame (@ref showers).
///
/// Conventions of every function here:
///   - angles in degrees; right ascension in hours (0 to 24);
///   - azimuth counted from the south point, positive towards the west
///     (south 0, west 90, north 180, east 270);
///   - observer latitude north positive, longitude east positive;
///   - an instant is a split Julian date (UTC taken as UT): a base `jdBase` and a day count
///     `jdDays` that the callee adds. The day count comes before the out-parameters and the
///     base after them.
///
/// Results go out through the pointers, which must point to writable storage. Nothing is
/// validated: NaN in gives NaN out, and in the angle conversions an infinite angle or instant
/// gives NaN too; a finite input so large that an intermediate overflows (an instant beyond
/// about 1e100 days from J2000) may also give NaN. Otherwise results lie in the ranges stated,
/// whatever the size of the input. Latitude-like results (el, dec, b, beta) lie in [-90, 90]:
/// at a pole of the frame, where rounding can carry their sine a unit past +-1, it is taken as
/// +-1 rather than giving NaN. All functions are thread-safe, and pure unless their section
/// says otherwise. Accuracy against ERFA: [docs/accuracy.md](@ref accuracy).
#ifndef QZC_QZCLIBRARY_H
#define QZC_QZCLIBRARY_H

#include <cstdint>

#include "QZCExport.h"

/// @addtogroup time
/// @{

/// @name Julian date of a GPS second
/// Every GPS second counts the leap seconds of kVornUtil::LeapVal (and of a list loaded at run
/// time, @ref leap), those from 2^31 (2048) on included. Thread-safe. The day count at every
/// UTC midnight 1980 to 2047 equals MJD - 44244 of ERFA exactly
/// ([docs/accuracy.md](@ref accuracy-leap-seconds)).
/// @{

/// Split Julian date (UTC) of a GPS second, leap seconds removed.
/// @param[in] gps GPS second, 0 to 2^32 - 1
/// @param[out] jdBase 2444244.5, the Julian Date of the GPS epoch (days)
/// @param[out] jdDays UTC days since the epoch, (gps - leap seconds) / 86400
QZC_EXPORT void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays);
/// The UTC Julian Date of a GPS second in one double: the day count of the split form plus
/// 2444244.5 (its step is about 40 µs in this era).
/// @param[in] gps GPS second, 0 to 2^32 - 1
/// @param[out] jd the Julian Date, days (UTC)
QZC_EXPORT void gps2jd(std::uint32_t gps, double* jd);

/// @}

/// @name Calendar and Julian dates
/// Calendar dates: year numbered astronomically (year 0 precedes year 1, -4712 holds JD 0),
/// month 1 to 12, day of the month; a double day carries the time of day in its fraction
/// (4.81 is 19:26:24 on the 4th). The Julian calendar holds up to 1582-10-04, the Gregorian
/// from 1582-10-15; the dates between are taken as Julian. The leap-year and Easter rules
/// switch by year: Julian up to 1582, Gregorian from 1583. Methods of Meeus, Astronomical
/// Algorithms (2nd edition, 1998), chapters 7 and 8.
///
/// Nothing is validated: a day or month outside its range rolls over (day 32 of January is
/// February 1, month 13 is January of the next year, day 0 the last day of the month before).
/// Every int argument is accepted, INT_MIN and INT_MAX included; where an int result cannot
/// be formed the function says what it gives instead. The rule of the family for a value
/// that cannot be represented (NaN, infinite, or whole units or days beyond an int): the int
/// outputs are 0 and the double output is NaN.
/// All functions are thread-safe, and pure apart from easterdate's per-thread cache, which
/// never changes an answer. Against ERFA's eraCal2jd and eraJd2cal every day 1582-10-15 to
/// 9999-12-31 agrees exactly, the time of day within the 40 µs step of a JD
/// ([docs/accuracy.md](@ref accuracy-calendar)).
/// @{

/// Julian Date of a calendar date, the day with its fraction. 2000-01-01.5 gives 2451545.0.
/// Defined for every int year and month (the day counts are formed in 64 bits).
/// @param[in] year astronomical year (any int)
/// @param[in] month 1 to 12 (any int: rolls over)
/// @param[in] day day of the month with the time of day in its fraction; NaN or infinite
///            gives a NaN or infinite JD
/// @param[out] jd Julian Date, days
QZC_EXPORT void date2jd(int year, int month, double day, double* jd);
/// Julian Date of a whole day and the time of day in decimal hours. The hours are split with
/// dec2sexa and recombined with hms2day, so a time within 1e-10 minute below a whole minute
/// counts as that minute (23.99999999999999 h of January 1 is midnight of January 2). A
/// negative time counts back from midnight by its magnitude (-1.5 h is 22:30 of the day
/// before).
/// @param[in] year astronomical year (any int)
/// @param[in] month 1 to 12 (any int: rolls over)
/// @param[in] day day of the month (any int: rolls over)
/// @param[in] hours time of day, decimal hours, 0 to 24; NaN, infinite or |hours| >= 2^31
///            give a NaN JD
/// @param[out] jd Julian Date, days
QZC_EXPORT void date2jd(int year, int month, int day, double hours, double* jd);

/// Calendar date of a Julian Date. The inverse of date2jd for every date whose day count
/// floor(jd + 0.5) is an int (years from about -5.88 million to +5.88 million).
/// @param[in] jd Julian Date, days
/// @param[out] year astronomical year; 0 for NaN, infinite or out-of-range jd
/// @param[out] month 1 to 12; 0 for NaN, infinite or out-of-range jd
/// @param[out] day day of the month with the time of day in its fraction; NaN for NaN,
///             infinite or out-of-range jd
QZC_EXPORT void jd2date(double jd, int* year, int* month, double* day);

/// Modified Julian Date of a calendar date, JD - 2400000.5.
/// @param[in] year astronomical year
/// @param[in] month 1 to 12 (rolls over)
/// @param[in] day day of the month with its fraction
/// @param[out] mjd Modified Julian Date, days
QZC_EXPORT void date2mjd(int year, int month, double day, double* mjd);

/// The first date minus the second, in days.
/// @param[in] y1 year of the first date
/// @param[in] m1 month of the first date
/// @param[in] d1 day of the first date, with its fraction
/// @param[in] y2 year of the second date
/// @param[in] m2 month of the second date
/// @param[in] d2 day of the second date, with its fraction
/// @return the interval, days
QZC_EXPORT double dateinterval(int y1, int m1, double d1, int y2, int m2, double d2);
/// The first Julian Date minus the second, in days.
/// @param[in] jd1 first Julian Date, days
/// @param[in] jd2 second Julian Date, days
/// @return jd1 - jd2, days
QZC_EXPORT double dateinterval(double jd1, double jd2);

/// Weekday of a calendar date; the fraction of `day` is ignored.
/// @param[in] year astronomical year
/// @param[in] month 1 to 12 (rolls over)
/// @param[in] day day of the month
/// @return 0 = Sunday ... 6 = Saturday; -1 when `day` is NaN or infinite or the day count is
///         beyond 2^53, where whole days are no longer resolved
QZC_EXPORT int daynamefromdate(int year, int month, double day);

/// Whether a year is a leap year: Julian rule (every fourth year, negative years too) up to
/// 1582, Gregorian rule from 1583. 1500 is a leap year, 1700 and 1900 are not, 1600 and 2000
/// are. Defined for every int.
/// @param[in] year astronomical year
/// @return 1 for a leap year, 0 for a common year
QZC_EXPORT int leapyear(int year);

/// Day of the year by leapyear's rule (the ten days dropped in October 1582 are not taken into
/// account).
/// @param[in] year astronomical year
/// @param[in] month 1 to 12 (rolls over)
/// @param[in] day day of the month (rolls over)
/// @return 1 for January 1; a result beyond the int range (only for months or days of absurd
///         size) is clamped to INT_MIN or INT_MAX
QZC_EXPORT int date2daynumber(int year, int month, int day);
/// Month and day of a day of the year, the inverse of date2daynumber. A day number up to 31,
/// also 0 or negative, gives month 1 and day dayNumber; one past the year's end gives a month
/// past 12 (366 in a common year gives month 13, day 1). Defined for every int.
/// @param[in] year astronomical year
/// @param[in] dayNumber day of the year, 1 for January 1
/// @param[out] month the month
/// @param[out] day the day of the month
QZC_EXPORT void daynumber2date(int year, int dayNumber, int* month, int* day);

/// Date of Easter Sunday: Gregorian rule from 1583 (Meeus, after Spencer Jones and Butcher),
/// Julian rule up to 1582 (Meeus), the latter giving a date of the Julian calendar. Defined for
/// every int. Keeps a one-year cache per thread, so it is thread-safe.
/// @param[in] year astronomical year
/// @param[out] month 3 or 4
/// @param[out] day day of the month
QZC_EXPORT void easterdate(int year, int* month, int* day);

/// Decimal value of a sexagesimal triple whose sign rides on the whole units:
/// (|deg| + min/60 + sec/3600), negated when deg < 0. (-1, 30, 0) gives -1.5; (0, 30, 0)
/// gives +0.5, as the sign of zero units is lost.
/// @param[in] deg whole degrees or hours, carrying the sign
/// @param[in] min minutes
/// @param[in] sec seconds
/// @return the value in degrees or hours
QZC_EXPORT double sexa2dec(int deg, int min, double sec);
/// Sexagesimal split of a value in degrees or hours, the inverse of sexa2dec. The sign goes on
/// the units alone (lost when they are 0: -0.5 gives (0, 30, 0)); minutes and seconds are never
/// negative. Minutes within 1e-10 below a whole number snap up to it and seconds below 1e-10
/// read 0, so 1.9999999999999 gives (1, 60, 0): the minutes may reach 60, the units are not
/// carried. NaN, infinite, or whole units beyond an int: (0, 0, NaN).
/// @param[in] value degrees or hours
/// @param[out] units whole degrees or hours, with the sign
/// @param[out] min minutes, 0 to 60
/// @param[out] sec seconds, [0, 60)
QZC_EXPORT void dec2sexa(double value, int* units, int* min, double* sec);
/// A time of day as a fraction of a day, (h + m/60 + s/3600) / 24.
/// @param[in] h hours
/// @param[in] m minutes
/// @param[in] s seconds
/// @return the fraction of a day
QZC_EXPORT double hms2day(int h, int m, double s);
/// Hours, minutes and seconds of the fraction of a day, day - floor(day), so -0.25 reads
/// 18:00:00. NaN or infinite day: (0, 0, NaN).
/// @param[in] day days; only the fraction is read
/// @param[out] h hours, 0 to 24 (24 only when rounding brings a tiny negative day to a whole
///             one)
/// @param[out] m minutes, 0 to 59
/// @param[out] s seconds, [0, 60)
QZC_EXPORT void day2hms(double day, int* h, int* m, double* s);

/// @}

/// @name Epochs: Unix seconds, GPS seconds and calendar dates
/// Unix second: seconds since 1970-01-01 00:00:00 UTC at 86400 per day (JD 2440587.5).
/// GPS second: seconds since 1980-01-06 00:00:00 UTC (JD 2444244.5) on the GPS scale, leap
/// seconds included. Calendar fields as in the section above; the time of day in decimal hours.
/// Thread-safe; all but date2gps are pure.
/// @{

/// Julian Date of a Unix second, unixSecond / 3600 / 24 + 2440587.5.
/// @param[in] unixSecond seconds since 1970-01-01 00:00:00 UTC
/// @param[out] jd Julian Date, days (UTC)
QZC_EXPORT void unix2jd(double unixSecond, double* jd);
/// Unix second of a Julian Date, (jd - 2440587.5) * 86400.
/// @param[in] jd Julian Date, days (UTC)
/// @param[out] unixSecond seconds since 1970-01-01 00:00:00 UTC
QZC_EXPORT void jd2unix(double jd, double* unixSecond);

/// UTC calendar date and time of day of a Unix second, through its Julian Date (whose rounding
/// limits the time of day to about 40 microseconds in this era). For an instant jd2date cannot
/// convert (NaN, infinite, beyond about 5.88 million years): year, month and day 0, hours NaN.
/// @param[in] unixSecond seconds since 1970-01-01 00:00:00 UTC
/// @param[out] year astronomical year
/// @param[out] month 1 to 12
/// @param[out] day day of the month
/// @param[out] hours time of day, decimal hours, [0, 24)
QZC_EXPORT void unix2date(double unixSecond, int* year, int* month, int* day, double* hours);
/// UTC calendar date and time of day of a GPS second with a given leap-second count removed:
/// the instant is (gps - leap) / 86400 days after JD 2444244.5. The out-of-range rule of
/// unix2date.
/// @param[in] gps GPS second
/// @param[out] year astronomical year
/// @param[out] month 1 to 12
/// @param[out] day day of the month
/// @param[out] hours time of day, decimal hours, [0, 24)
/// @param[in] leap leap seconds, GPS - UTC (kVornUtil::Leap is one source)
QZC_EXPORT void gps2utcdate(double gps, int* year, int* month, int* day, double* hours, int leap);

/// UTC count of a calendar date and time: seconds since the GPS epoch at 86400 per day, no leap
/// seconds (kVornUtil::StringDate2GPS adds them). Fields are not validated and add as they are:
/// hour 24 is the next midnight, second 60 the next minute. Formed in 64 bits, so right for
/// every int field, after 2038 and 2048 too. Thread-safe; the console line may interleave with
/// other threads' output on std::cout.
/// @param[in] year full year, 1980 on
/// @param[in] month 1 to 12
/// @param[in] day day of the month
/// @param[in] hour hours
/// @param[in] minute minutes
/// @param[in] second seconds
/// @param[out] count seconds since 1980-01-06 00:00:00 UTC at 86400 per day
/// @throws std::out_of_range, leaving `count` untouched:
///   - for a year before 1980, after writing the line "This year is previous to 1980 when GPS
///     starts!!!" and a line end to standard output and flushing it; what() is the same text;
///   - for an instant before the epoch (1980-01-01 to 1980-01-05, or fields that count back
///     past it), which the unsigned count cannot hold; no console line.
QZC_EXPORT void date2gps(int year, int month, int day, int hour, int minute, int second,
                         std::uint64_t& count);

/// @}

/// @}

/// @addtogroup frames
/// @details
/// The conventions of QZClibrary.h hold for every function here: angles in degrees, right
/// ascension in **hours** (0 to 24); the horizontal azimuth counted from the south point,
/// positive towards the west (south 0, west 90, north 180, east 270); observer latitude north
/// and longitude east positive; an instant a split Julian date jdBase + jdDays (UTC taken as
/// UT), the day count before the out-parameters and the base after them. Nothing is
/// validated: NaN in gives NaN out, an infinite angle or instant NaN too; latitude-like
/// results lie in [-90, 90]. All functions are thread-safe. Coordinates are those of the mean
/// equator and equinox of the date, never precessed: against the ICRS that is 50 arcsec a year
/// from 2000 (@ref icrs gives the standard frame).
/// @{

/// @name Sidereal time and the horizontal-equatorial conversion
/// IAU 1982 mean sidereal time (Meeus, Astronomical Algorithms, eq. 12.4) with UTC as UT1;
/// against ERFA's eraGmst82 within 40 µs of time, azel2radec against eraAe2hd and eraGmst82
/// within 0.6 mas:
/// [docs/accuracy.md](@ref accuracy-sidereal-time-and-the-horizontal-equatorial-conversion).
/// @{

/// Floating remainder for a positive modulus. A non-negative value lands in [0, modulus), a
/// negative one in (0, modulus]: a negative exact multiple gives `modulus`, as does a negative
/// value too small to change `modulus` when added to it. Computed as
/// value - floor(value/modulus)*modulus (ceil for negative values, then + modulus) for
/// |value| < 2^53; beyond that, where the expression no longer resolves the period, and
/// wherever its rounding would leave [0, modulus], the exact remainder std::fmod (plus
/// `modulus` for a negative value) is taken instead. So the result always lies in
/// [0, modulus]: mod(1e100, 360) is 64, mod(-1e16, 360) is 80.
/// @param[in] value any double
/// @param[in] modulus the period, a positive finite number
/// @return the remainder in [0, modulus]; NaN for a NaN or infinite value, and for a modulus
///         that is not a positive finite number (0, negative, inf, NaN)
QZC_EXPORT double mod(double value, double modulus);

/// Local mean sidereal time of an east longitude at a split Julian date: Greenwich mean
/// sidereal time of IAU 1982 (Meeus, eq. 12.4), with D = (jdBase - 2451545) + jdDays, plus the
/// longitude.
/// @param[in] lon longitude, degrees, east positive
/// @param[in] jdDays day count of the instant, added to jdBase (UTC as UT1)
/// @param[out] lst local mean sidereal time, **hours**, [0, 24)
/// @param[in] jdBase base of the split Julian date, days (0: jdDays is the whole JD)
QZC_EXPORT void ct2lst(double lon, double jdDays, double* lst, double jdBase);

/// Equatorial coordinates of the date to horizontal for an observer at a split Julian date.
/// @param[in] lat observer latitude, degrees, north positive
/// @param[in] lon observer longitude, degrees, east positive
/// @param[in] ra right ascension of the date, **hours**
/// @param[in] dec declination of the date, degrees
/// @param[in] jdDays day count of the instant, added to jdBase
/// @param[out] az azimuth, degrees **from the south, positive towards the west**, [0, 360]
///            (astropy's, from the north through the east, is az + 180 mod 360)
/// @param[out] el elevation, degrees, [-90, 90], no refraction
/// @param[in] jdBase base of the split Julian date, days
QZC_EXPORT void radec2azel(double lat, double lon, double ra, double dec, double jdDays, double* az,
                           double* el, double jdBase);

/// Horizontal to equatorial coordinates of the date for an observer at a split Julian date.
/// At el = +-90 the tangent is formed as sin/cos of the converted angle, large but finite, so
/// the result stays defined (the zenith gives ra = lst, dec = lat). Against eraAe2hd and
/// eraGmst82 within 0.6 mas.
/// @param[in] lat observer latitude, degrees, north positive
/// @param[in] lon observer longitude, degrees, east positive
/// @param[in] az azimuth, degrees **from the south, positive towards the west**
/// @param[in] el elevation, degrees
/// @param[in] jdDays day count of the instant, added to jdBase
/// @param[out] ra right ascension of the date, **hours**, [0, 24]
/// @param[out] dec declination of the date, degrees, [-90, 90]
/// @param[in] jdBase base of the split Julian date, days
QZC_EXPORT void azel2radec(double lat, double lon, double az, double el, double jdDays, double* ra,
                           double* dec, double jdBase);

/// @}

/// @name Galactic and ecliptic frames
/// Galactic coordinates (l, b) of the J2000 frame: north galactic pole at ra 192.85948 deg,
/// dec 27.12825 deg; the north celestial pole at l 122.93192 deg. Ecliptic coordinates
/// (lambda, beta). Longitudes come out in [0, 360] and right ascensions in [0, 24] (through mod,
/// so the full period can come out in place of 0). Coordinates are never precessed.
/// radec2gal and gal2radec agree with ERFA's eraIcrs2g and eraG2icrs within 1e-8 arcsec
/// ([docs/accuracy.md](@ref accuracy-galactic-coordinates)).
///
/// Unsupported equinox: the galactic conversions serve only equinox 2000. gal2radec and
/// radec2gal (and azel2gal, gal2azel and quarn2gal through them) with any other equinox write
/// the line "At this time, the only equinox possible is 2000" to standard output, flush it,
/// and leave every out-parameter as it was. Thread-safe, but that line goes to the process's
/// shared standard output.
/// @{

/// Galactic to equatorial J2000.
/// @param[in] l galactic longitude, degrees
/// @param[in] b galactic latitude, degrees
/// @param[out] ra right ascension, **hours**, [0, 24]
/// @param[out] dec declination, degrees, [-90, 90]
/// @param[in] equinox 2000 (any other: the console line, outputs untouched)
QZC_EXPORT void gal2radec(double l, double b, double* ra, double* dec, int equinox);
/// Equatorial J2000 to galactic.
/// @param[in] ra right ascension, **hours**
/// @param[in] dec declination, degrees
/// @param[out] l galactic longitude, degrees, [0, 360]
/// @param[out] b galactic latitude, degrees, [-90, 90]
/// @param[in] equinox 2000 (any other: the console line, outputs untouched)
QZC_EXPORT void radec2gal(double ra, double dec, double* l, double* b, int equinox);

/// Galactic to ecliptic, the exact inverse of ecl2gal. The north galactic pole lies at
/// ecliptic (180.02322, 29.811438523), the north ecliptic pole at galactic
/// (96.3839743, 29.811438523).
/// @param[in] l galactic longitude, degrees
/// @param[in] b galactic latitude, degrees
/// @param[out] lambda ecliptic longitude, degrees, [0, 360]
/// @param[out] beta ecliptic latitude, degrees, [-90, 90]
/// @param[in] equinox accepted and not used
QZC_EXPORT void gal2ecl(double l, double b, double* lambda, double* beta, int equinox);
/// Ecliptic to galactic, the exact inverse of gal2ecl.
/// @param[in] lambda ecliptic longitude, degrees
/// @param[in] beta ecliptic latitude, degrees
/// @param[out] l galactic longitude, degrees, [0, 360]
/// @param[out] b galactic latitude, degrees, [-90, 90]
/// @param[in] equinox accepted and not used
QZC_EXPORT void ecl2gal(double lambda, double beta, double* l, double* b, int equinox);

/// Ecliptic to equatorial, with the obliquity of J2000.0, 23.4392911111 deg, for equinox 2000,
/// and for any other equinox year the mean obliquity at 1 January 12:00 of that year
/// (ecliptic_obliquity); only the obliquity changes. More than 10000 years from 2000 that
/// polynomial has no meaning (and can overflow): the results stay in their ranges or are NaN.
/// @param[in] lambda ecliptic longitude, degrees
/// @param[in] beta ecliptic latitude, degrees
/// @param[out] ra right ascension, **hours**, [0, 24]
/// @param[out] dec declination, degrees, [-90, 90]
/// @param[in] equinox equinox year (2000: the J2000.0 obliquity)
QZC_EXPORT void ecl2radec(double lambda, double beta, double* ra, double* dec, int equinox);
/// Equatorial to ecliptic, the inverse of ecl2radec (the same obliquity).
/// @param[in] ra right ascension, **hours**
/// @param[in] dec declination, degrees
/// @param[out] lambda ecliptic longitude, degrees, [0, 360]
/// @param[out] beta ecliptic latitude, degrees, [-90, 90]
/// @param[in] equinox equinox year (2000: the J2000.0 obliquity)
QZC_EXPORT void radec2ecl(double ra, double dec, double* lambda, double* beta, int equinox);

/// Mean obliquity of the ecliptic: Laskar (1986) polynomial in units of 10000 Julian years
/// from J2000.0 (Meeus, eq. 22.3), valid within 10000 years of J2000.0. Exactly 23.4392911111 at
/// J2000.0. Against IAU 1980 (eraObl80) within 15 mas from 1800 to 2200, a difference of models
/// ([docs/accuracy.md](@ref accuracy-obliquity-of-the-ecliptic-and-precession-angles)).
/// @param[in] jd Julian Date, days
/// @return the obliquity, degrees; NaN for a NaN or infinite jd; far outside the valid span the
///         polynomial grows without meaning and overflows to +-inf or NaN beyond about 2e37 days
QZC_EXPORT double ecliptic_obliquity(double jd);

/// IAU 1976 precession angles between two whole Julian Dates (Lieske et al. 1977; Meeus,
/// eq. 21.2). The day difference is formed in 64-bit arithmetic, so every pair of ints is
/// defined. Equal to ERFA's eraPrec76 within 2e-12 arcsec.
/// @param[in] jdFrom Julian Date of the starting epoch, whole days
/// @param[in] jdTo Julian Date of the final epoch, whole days
/// @param[out] zetaA zeta_A, arcseconds
/// @param[out] zA z_A, arcseconds
/// @param[out] thetaA theta_A, arcseconds
QZC_EXPORT void precess_coeffs(int jdFrom, int jdTo, double* zetaA, double* zA, double* thetaA);

/// @}

/// @name Horizontal compositions
/// For the observer (lat, lon) at the split Julian date: ecl2azel and azel2ecl go through the
/// equatorial frame with equinox 2000; gal2azel and azel2gal pass `equinox` on to the galactic
/// conversion (any equinox but 2000 writes the console line once and leaves the outputs as
/// they were). Azimuths from the south, positive towards the west.
/// @{

/// Ecliptic (equinox 2000) to horizontal.
/// @param[in] lat observer latitude, degrees, north positive
/// @param[in] lon observer longitude, degrees, east positive
/// @param[in] lambda ecliptic longitude, degrees
/// @param[in] beta ecliptic latitude, degrees
/// @param[in] jdDays day count of the instant, added to jdBase
/// @param[out] az azimuth, degrees from the south towards the west, [0, 360]
/// @param[out] el elevation, degrees, [-90, 90]
/// @param[in] jdBase base of the split Julian date, days
QZC_EXPORT void ecl2azel(double lat, double lon, double lambda, double beta, double jdDays,
                         double* az, double* el, double jdBase);
/// Horizontal to ecliptic (equinox 2000).
/// @param[in] lat observer latitude, degrees, north positive
/// @param[in] lon observer longitude, degrees, east positive
/// @param[in] az azimuth, degrees from the south towards the west
/// @param[in] el elevation, degrees
/// @param[in] jdDays day count of the instant, added to jdBase
/// @param[out] lambda ecliptic longitude, degrees, [0, 360]
/// @param[out] beta ecliptic latitude, degrees, [-90, 90]
/// @param[in] jdBase base of the split Julian date, days
QZC_EXPORT void azel2ecl(double lat, double lon, double az, double el, double jdDays,
                         double* lambda, double* beta, double jdBase);
/// Galactic to horizontal.
/// @param[in] lat observer latitude, degrees, north positive
/// @param[in] lon observer longitude, degrees, east positive
/// @param[in] l galactic longitude, degrees
/// @param[in] b galactic latitude, degrees
/// @param[in] jdDays day count of the instant, added to jdBase
/// @param[out] az azimuth, degrees from the south towards the west, [0, 360]
/// @param[out] el elevation, degrees, [-90, 90]
/// @param[in] jdBase base of the split Julian date, days
/// @param[in] equinox 2000 (any other: the console line, outputs untouched)
QZC_EXPORT void gal2azel(double lat, double lon, double l, double b, double jdDays, double* az,
                         double* el, double jdBase, int equinox);
/// Horizontal to galactic.
/// @param[in] lat observer latitude, degrees, north positive
/// @param[in] lon observer longitude, degrees, east positive
/// @param[in] az azimuth, degrees from the south towards the west
/// @param[in] el elevation, degrees
/// @param[in] jdDays day count of the instant, added to jdBase
/// @param[out] l galactic longitude, degrees, [0, 360]
/// @param[out] b galactic latitude, degrees, [-90, 90]
/// @param[in] jdBase base of the split Julian date, days
/// @param[in] equinox 2000 (any other: the console line, outputs untouched)
QZC_EXPORT void azel2gal(double lat, double lon, double az, double el, double jdDays, double* l,
                         double* b, double jdBase, int equinox);

/// @}

/// @}

/// @addtogroup showers
/// @{

/// @name Arrival directions in the site frame
/// A shower arriving at site-plane point (x, y) in metres at GPS second `gps`, from zenith angle
/// `theta` and site-plane azimuth `phi` in radians (phi counted from the plane's x axis, east,
/// towards its y axis, north; the plane's axes are taken as exactly east and north).
/// The observer is the point itself: its latitude and longitude come from xy2ne and UTMtoLL on
/// WGS-84 in the site's zone "19H"; the instant is gps2jd's split Julian date.
/// The horizontal azimuth is A = -phi*180/pi + 270, folded into [-180, 180] (both ends kept),
/// and the elevation 90 - theta*180/pi; theta beyond pi/2 gives a negative elevation; then
/// azel2radec (of the date: no precession, nutation or aberration).
///
/// NaN in, NaN out; an infinite x, y or theta gives NaN too. An infinite phi, or one whose
/// azimuth A reaches 2^53 degrees in magnitude, gives NaN results. Thread-safe: each thread
/// keeps the observer of the last point it converted (for a repeated point, such as the origin
/// that TShowerParams passes, the UTM inverse is skipped), which never changes an answer.
/// Accuracy: against the same chain of GeographicLib and ERFA within 0.2 mas; taking the
/// plane's axes as east and north costs 25 mas at the origin and up to 7.5 arcmin 20 km away,
/// and the missing precession tens of arcminutes against the ICRS
/// ([docs/accuracy.md](@ref accuracy-the-shower-chain)); quarn2icrs is the exact road.
/// @{

/// Sky direction of the date of a shower in the site frame.
/// @param[in] x site-plane x of the point, metres
/// @param[in] y site-plane y of the point, metres
/// @param[in] gps GPS second of the event
/// @param[in] theta zenith angle, **radians**
/// @param[in] phi site-plane azimuth, **radians**, from x (east) towards y (north)
/// @param[out] ra right ascension of the date, **degrees**, [0, 360]
/// @param[out] dec declination of the date, degrees, [-90, 90]
QZC_EXPORT void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi,
                            double* ra, double* dec);
/// Galactic coordinates of a shower in the site frame: quarn2radec, then radec2gal with the
/// right ascension in hours.
/// @param[in] x site-plane x of the point, metres
/// @param[in] y site-plane y of the point, metres
/// @param[in] gps GPS second of the event
/// @param[in] theta zenith angle, **radians**
/// @param[in] phi site-plane azimuth, **radians**, from x (east) towards y (north)
/// @param[out] l galactic longitude, degrees, [0, 360]
/// @param[out] b galactic latitude, degrees, [-90, 90]
/// @param[in] equinox 2000 (any other: the console line, l and b left as they were)
QZC_EXPORT void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi,
                          double* l, double* b, int equinox);

/// @}

/// @}

#endif
