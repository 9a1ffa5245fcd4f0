#include "QZClibrary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "ConsoleLine.h"
#include "LatLong_UTMConversion.h"
#include "Numeric.h"
#include "SiteConstants.h"
#include "TimeScale.h"

using kQZC::Deg2Rad;
using kQZC::Rad2Deg;
using kQZC::detail::AsinOfSine;
using kQZC::detail::kNaN;
using kQZC::detail::WriteConsoleLine;

// --- Julian date of a GPS second -------------------------------------------------------------

void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays) {
  const std::int64_t utcSeconds = kQZC::detail::UTCCountAtGPS(gps);
  *jdBase = kQZC::GPSEpochJD;
  *jdDays = static_cast<double>(utcSeconds) / kQZC::SecondsPerDay;
}

void gps2jd(std::uint32_t gps, double* jd) {
  double base = 0, days = 0;
  gps2jd(gps, &base, &days);
  *jd = days + base;
}

// --- Calendar and Julian dates ---------------------------------------------------------------

namespace {

constexpr double kMJDOffset = 2400000.5;          // MJD = JD - 2400000.5
constexpr std::int64_t kFirstGregorianDay = 2299161;  // day count floor(JD + 0.5) of 1582-10-15

// Floor division and the remainder that goes with it (never negative), for a positive divisor.
// The correction is formed without a branch.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t n) {
  return a / n - static_cast<std::int64_t>((a % n != 0) & (a < 0));
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t n) {
  return a - n * FloorDiv(a, n);
}

// floor(x) as an integer, for whole-day quantities that are known to be far below 2^63.
std::int64_t Floor64(double x) { return static_cast<std::int64_t>(std::floor(x)); }

// Meeus's INT(30.6001 n), the days before a month counted from March, in integers:
// floor(306001 n / 10000). The double product 30.6001 * n lies at least 1e-4 from a whole
// number unless 10000 divides n, while it errs by under 2e-5 for |n| < 2^32, and where 10000
// divides n the error stays below half an ulp of the whole result; so the two floors agree
// for every month an int can hold. Integer division instead of a libm floor call, and for the
// months of a calendar date (n = 4 to 15) a table of the same numbers.
constexpr std::int64_t MonthDaysOf(std::int64_t n) { return FloorDiv(306001 * n, 10000); }

struct MonthDayTable {
  std::int16_t days[16];
};
constexpr MonthDayTable MakeMonthDayTable() {
  MonthDayTable t{};
  for (int n = 0; n < 16; ++n) t.days[n] = static_cast<std::int16_t>(MonthDaysOf(n));
  return t;
}
constexpr MonthDayTable kMonthDays = MakeMonthDayTable();

std::int64_t MonthDays(std::int64_t n) {
  return static_cast<std::uint64_t>(n) < 16 ? kMonthDays.days[n] : MonthDaysOf(n);
}

}  // namespace

void date2jd(int year, int month, double day, double* jd) {
  // January and February count as months 13 and 14 of the year before (Meeus, eq. 7.1);
  // formed without a branch, which random dates would mispredict.
  const std::int64_t early = month <= 2 ? 1 : 0;
  const std::int64_t y = year - early, m = month + 12 * early;
  const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && day >= 15)));
  std::int64_t b = 0;
  if (gregorian) {
    // floor(Y / 100), which the double form rounds to; Y >= 1582, so unsigned division is it.
    const std::uint64_t a = static_cast<std::uint64_t>(y) / 100;
    b = 2 - static_cast<std::int64_t>(a) + static_cast<std::int64_t>(a / 4);
  }
  // INT(365.25 (Y + 4716)), exact in double, as a shift for the years from -4716 on.
  const std::int64_t shifted = y + 4716;
  const std::int64_t yearDays =
      shifted >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(1461 * shifted) / 4)
                   : FloorDiv(1461 * shifted, 4);
  // INT(30.6001 (M + 1)) + INT(365.25 (Y + 4716)) in integers; their double sum is exact.
  *jd = static_cast<double>(MonthDays(m + 1) + yearDays) + day + static_cast<double>(b) - 1524.5;
}

void date2jd(int year, int month, int day, double hours, double* jd) {
  // A negative time is split by its magnitude, so that the minutes and seconds count back
  // with the hours; the sign of a split goes on the whole hours alone, lost when they are 0.
  const bool back = hours < 0;
  int h = 0, m = 0;
  double s = 0;
  dec2sexa(back ? -hours : hours, &h, &m, &s);
  const double fraction = hms2day(h, m, s);
  date2jd(year, month, static_cast<double>(day) + (back ? -fraction : fraction), jd);
}

void jd2date(double jd, int* year, int* month, double* day) {
  // Meeus, chapter 7. The day count Z = floor(jd + 0.5) is bounded to an int; the sums after it
  // are 64-bit, and Meeus's floors of quotients are taken in integers (see MonthDays).
  const double shifted = jd + 0.5;
  if (!(shifted >= INT_MIN && shifted < 2147483648.0)) {  // floor(shifted) not an int, or NaN
    *year = 0;
    *month = 0;
    *day = kNaN;
    return;
  }
  std::int64_t z = static_cast<std::int64_t>(shifted);  // toward zero, then down
  if (static_cast<double>(z) > shifted) --z;
  const double f = shifted - static_cast<double>(z);
  std::int64_t a = z;
  if (z >= kFirstGregorianDay) {
    // floor((Z - 1867216.25) / 36524.25): the double quotient is exact where the rational one
    // is whole and otherwise lies within 1e-11 of it, 1/146097 being the least distance of a
    // non-whole one from a whole number; so the floors agree.
    const std::int64_t alpha = FloorDiv(4 * z - 7468865, 146097);
    a = z + 1 + alpha - FloorDiv(alpha, 4);  // floor(alpha * 0.25)
  }
  const std::int64_t b = a + 1524;
  // floor((B - 122.1) / 365.25) = floor((20 B - 2442) / 7305): never whole (20 B - 2442 is not
  // a multiple of 5), at least 1/7305 from a whole number, and the double form errs by 1e-9.
  const std::int64_t c = FloorDiv(20 * b - 2442, 7305);
  const std::int64_t d = FloorDiv(1461 * c, 4);  // floor(365.25 C), exact in double
  // floor((B - D) / 30.6001) = floor(10000 (B - D) / 306001): B - D lies in 123 to 489, never
  // a multiple of 306001.
  const std::int64_t e = FloorDiv(10000 * (b - d), 306001);
  const std::int64_t mo = e <= 13 ? e - 1 : e - 13;
  *day = static_cast<double>((b - d) - MonthDays(e)) + f;
  *month = static_cast<int>(mo);
  *year = static_cast<int>(mo > 2 ? c - 4716 : c - 4715);
}

void date2mjd(int year, int month, double day, double* mjd) {
  double jd = 0;
  date2jd(year, month, day, &jd);
  *mjd = jd - kMJDOffset;
}

double dateinterval(int y1, int m1, double d1, int y2, int m2, double d2) {
  double jd1 = 0, jd2 = 0;
  date2jd(y1, m1, d1, &jd1);
  date2jd(y2, m2, d2, &jd2);
  return jd1 - jd2;
}

double dateinterval(double jd1, double jd2) { return jd1 - jd2; }

int daynamefromdate(int year, int month, double day) {
  // Meeus, chapter 7: the weekday follows JD + 1.5 modulo 7 at 0h.
  double jd0 = 0;
  date2jd(year, month, std::floor(day), &jd0);
  const double x = jd0 + 1.5;
  constexpr double kWholeDays = 9007199254740992.0;  // 2^53: beyond it days are not resolved
  if (!(std::fabs(x) < kWholeDays)) return -1;
  const double w = x - 7 * std::floor(x / 7);
  return w >= 0 && w < 7 ? static_cast<int>(w) : -1;
}

int leapyear(int year) {
  // No cache: the rule costs less than a lookup would. C++'s % is exact for every int here.
  int leap = year % 4 == 0 ? 1 : 0;
  if (year > 1582 && year % 100 == 0 && year % 400 != 0) leap = 0;
  return leap;
}

int date2daynumber(int year, int month, int day) {
  // Meeus, chapter 7: N = INT(275 M / 9) - K INT((M + 9) / 12) + D - 30.
  const std::int64_t k = 2 - leapyear(year);
  const std::int64_t n =
      FloorDiv(275 * static_cast<std::int64_t>(month), 9) -
      k * FloorDiv(static_cast<std::int64_t>(month) + 9, 12) + day - 30;
  return static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX));
}

void daynumber2date(int year, int dayNumber, int* month, int* day) {
  // Meeus, chapter 7 (after A. Pouplier): the inverse of date2daynumber.
  const std::int64_t k = 2 - leapyear(year);
  if (dayNumber <= 31) {
    *month = 1;
    *day = dayNumber;
    return;
  }
  const std::int64_t m = Floor64(9 * static_cast<double>(k + dayNumber) / 275 + 0.98);
  *day = static_cast<int>(dayNumber - FloorDiv(275 * m, 9) + k * FloorDiv(m + 9, 12) + 30);
  *month = static_cast<int>(m);
}

namespace {

// Easter Sunday as T = 31 * month + day - 1 (Meeus, chapter 8). The remainders are taken
// non-negative without forming a multiple of the year, so that every int year is exact.
int EasterGregorian(std::int64_t y) {
  const std::int64_t a = FloorMod(y, 19);
  const std::int64_t b = FloorDiv(y, 100), c = y - 100 * b;
  const std::int64_t d = FloorDiv(b, 4), e = b - 4 * d;
  const std::int64_t f = FloorDiv(b + 8, 25);
  const std::int64_t g = FloorDiv(b - f + 1, 3);
  const std::int64_t h = FloorMod(19 * a + b - d - g + 15, 30);
  const std::int64_t i = FloorDiv(c, 4), k = c - 4 * i;
  const std::int64_t l = FloorMod(32 + 2 * e + 2 * i - h - k, 7);
  const std::int64_t m = FloorDiv(a + 11 * h + 22 * l, 451);
  return static_cast<int>(h + l - 7 * m + 114);
}

int EasterJulian(std::int64_t y) {
  const std::int64_t a = FloorMod(y, 4), b = FloorMod(y, 7), c = FloorMod(y, 19);
  const std::int64_t d = FloorMod(19 * c + 15, 30);
  const std::int64_t e = FloorMod(2 * a + 4 * b - d + 34, 7);
  return static_cast<int>(d + e + 114);
}

}  // namespace

void easterdate(int year, int* month, int* day) {
  // One entry per thread: repeated calls for one year skip the arithmetic without sharing
  // state between threads.
  struct Cache {
    bool valid;
    int year, month, day;
  };
  thread_local Cache cache = {false, 0, 0, 0};
  if (!cache.valid || cache.year != year) {
    const int t = year > 1582 ? EasterGregorian(year) : EasterJulian(year);
    cache = {true, year, t / 31, t - 31 * (t / 31) + 1};
  }
  *month = cache.month;
  *day = cache.day;
}

double sexa2dec(int deg, int min, double sec) {
  const double s = deg < 0 ? -1.0 : 1.0;
  return (std::fabs(static_cast<double>(deg)) + min / 60.0 + sec / 3600.0) * s;
}

void dec2sexa(double value, int* units, int* min, double* sec) {
  const double s = value < 0 ? -1.0 : 1.0;
  const double a = std::fabs(value);
  const double whole = std::floor(a);
  const double signedWhole = whole * s;
  if (!(signedWhole >= INT_MIN && signedWhole <= INT_MAX)) {
    *units = 0;
    *min = 0;
    *sec = kNaN;
    return;
  }
  // Minutes just below a whole number are taken as it, and seconds below 1e-10 as 0, so that
  // rounding of the value does not leave 59.99999999... seconds.
  constexpr double kSnap = 1e-10;
  const double m1 = (a - whole) * 60;
  const double m2 = std::ceil(m1) - m1 < kSnap ? std::ceil(m1) : m1;
  const double minutes = std::floor(m2);
  double seconds = (m2 - minutes) * 60;
  if (std::fabs(seconds) < kSnap) seconds = 0;
  *units = static_cast<int>(signedWhole);
  *min = static_cast<int>(minutes);
  *sec = seconds;
}

double hms2day(int h, int m, double s) { return (h + m / 60.0 + s / 3600.0) / 24; }

void day2hms(double day, int* h, int* m, double* s) {
  const double f = (day - std::floor(day)) * 24;
  if (!(f >= 0 && f <= 24)) {  // NaN or infinite day
    *h = 0;
    *m = 0;
    *s = kNaN;
    return;
  }
  const int hours = static_cast<int>(std::floor(f));
  const int minutes = static_cast<int>(std::floor(60 * (f - hours)));
  *h = hours;
  *m = minutes;
  *s = ((-minutes / 60.0) + f - hours) * 3600;
}

// --- Epochs: Unix seconds, GPS seconds and calendar dates ------------------------------------

void unix2jd(double unixSecond, double* jd) {
  *jd = unixSecond / 3600 / 24 + kQZC::UnixEpochJD;
}

void jd2unix(double jd, double* unixSecond) {
  *unixSecond = (jd - kQZC::UnixEpochJD) * kQZC::SecondsPerDay;
}

namespace {

// Whole day of the month of jd2date's day with fraction, 0 where that is NaN.
int WholeDay(double day) { return std::isfinite(day) ? static_cast<int>(std::floor(day)) : 0; }

}  // namespace

void unix2date(double unixSecond, int* year, int* month, int* day, double* hours) {
  double jd = 0, dayWithFraction = 0;
  unix2jd(unixSecond, &jd);
  jd2date(jd, year, month, &dayWithFraction);
  *day = WholeDay(dayWithFraction);
  int h = 0, m = 0;
  double s = 0;
  day2hms(dayWithFraction, &h, &m, &s);
  *hours = h + m / 60.0 + s / 3600.0;
}

void gps2utcdate(double gps, int* year, int* month, int* day, double* hours, int leap) {
  const double jd = (gps - leap) / kQZC::SecondsPerDay + kQZC::GPSEpochJD;
  double dayWithFraction = 0;
  jd2date(jd, year, month, &dayWithFraction);
  int h = 0, m = 0;
  double s = 0;
  day2hms(dayWithFraction, &h, &m, &s);
  *day = WholeDay(dayWithFraction);
  *hours = hms2day(h, m, s) * 24;
}

void date2gps(int year, int month, int day, int hour, int minute, int second,
              std::uint64_t& count) {
  count = kQZC::detail::UTCCountOfDate(year, month, day, hour, minute, second);
}

// --- Sidereal time and horizontal-equatorial conversion ---------------------------------------

double mod(double value, double modulus) {
  if (!(modulus > 0 && modulus <= std::numeric_limits<double>::max())) return kNaN;
  // Below 2^53 the expression is exact for an integral modulus, except that for a value just
  // below a multiple the quotient can round up onto it and the result fall a hair outside
  // [0, modulus]. Beyond 2^53 the product no longer resolves the period. In both cases the
  // exact remainder of fmod is taken.
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (std::fabs(value) < kExactLimit) {
    const double r = value >= 0 ? value - std::floor(value / modulus) * modulus
                                : (value - std::ceil(value / modulus) * modulus) + modulus;
    if (r >= 0 && r <= modulus) return r;
  }
  const double remainder = std::fmod(value, modulus);  // NaN for a NaN or infinite value
  return value >= 0 ? remainder : remainder + modulus;
}

void ct2lst(double lon, double jdDays, double* lst, double jdBase) {
  const double d = (jdBase - kQZC::J2000) + jdDays;
  const double t = d / kQZC::DaysPerCentury;
  // Mean sidereal time of Greenwich in degrees, IAU 1982.
  const double theta =
      ((360.98564736629 * d + 280.46061837) + t * t * (0.000387933 - t / 38710000)) + lon;
  *lst = mod(theta, 360) * kQZC::Deg2Hour;
}

void radec2azel(double lat, double lon, double ra, double dec, double jdDays, double* az,
                double* el, double jdBase) {
  double lst = 0;
  ct2lst(lon, jdDays, &lst, jdBase);
  const double h = (lst - ra) * kQZC::Hour2Rad;
  const double phi = lat * Deg2Rad;
  const double delta = dec * Deg2Rad;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double sinDelta = std::sin(delta), cosDelta = std::cos(delta);
  const double sinH = std::sin(h), cosH = std::cos(h);
  *el = AsinOfSine(sinPhi * sinDelta + cosPhi * cosDelta * cosH) * Rad2Deg;
  *az = mod(std::atan2(sinH, cosH * sinPhi - cosPhi * sinDelta / cosDelta) * Rad2Deg, 360);
}

void azel2radec(double lat, double lon, double az, double el, double jdDays, double* ra,
                double* dec, double jdBase) {
  double lst = 0;
  ct2lst(lon, jdDays, &lst, jdBase);
  const double phi = lat * Deg2Rad;
  const double a = az * Deg2Rad;
  const double h = el * Deg2Rad;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double sinA = std::sin(a), cosA = std::cos(a);
  const double sinEl = std::sin(h), cosEl = std::cos(h);
  const double hourAngle = std::atan2(sinA, sinPhi * cosA + cosPhi * sinEl / cosEl);
  *ra = mod(lst - kQZC::Rad2Hour * hourAngle, 24);
  *dec = AsinOfSine(sinPhi * sinEl - cosPhi * cosEl * cosA) * Rad2Deg;
}

// --- Galactic and ecliptic frames -------------------------------------------------------------

namespace {

// The galactic frame of J2000: pole at ra 192.85948, dec 27.12825 deg; node angle 122.93192 deg.
constexpr double kGalPoleRA = 192.85948;                     // degrees
constexpr double kSinGalPoleDec = 0.45598377617506697;       // sin 27.12825 deg
constexpr double kCosGalPoleDec = 0.8899880874849542;        // cos 27.12825 deg
constexpr double kGalLonCelPoleRad = 2.1455667597982675;     // 122.93192 deg
constexpr double kGalLonCelPoleOpposite = 302.93192;         // 180 + 122.93192 deg

// Galactic-ecliptic frames: 60.188561477 deg between the two north poles.
constexpr double kCosGalEclPoles = 0.49714719172053357;
constexpr double kSinGalEclPoles = 0.8676662202508445;
constexpr double kGalEclNodeRad = 0.11142137089770024;       // 6.3839743 deg
constexpr double kGalEclLonOffset = 270.02322000000004;      // 90 + 180.02322 as summed in double
constexpr double kEclGalNodeRad = 3.1419979190421063;        // 180.02322 deg
constexpr double kEclGalLonOffset = 6.3839743;               // degrees

// Obliquity of the ecliptic at J2000.0, 23.4392911111 deg.
constexpr double kCosObliquityJ2000 = 0.917482062069259;
constexpr double kSinObliquityJ2000 = 0.3977771559317358;

constexpr int kGalacticEquinox = 2000;

void ReportUnsupportedEquinox() { WriteConsoleLine("At this time, the only equinox possible is 2000"); }

// cos and sin of the obliquity the ecliptic-equatorial pair uses for `equinox`.
void ObliquityOf(int equinox, double* cosEps, double* sinEps) {
  if (equinox == 2000) {
    *cosEps = kCosObliquityJ2000;
    *sinEps = kSinObliquityJ2000;
    return;
  }
  double jd = 0;
  date2jd(equinox, 1, 1.5, &jd);
  const double eps = ecliptic_obliquity(jd) * Deg2Rad;
  *cosEps = std::cos(eps);
  *sinEps = std::sin(eps);
}

}  // namespace

void gal2radec(double l, double b, double* ra, double* dec, int equinox) {
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  const double q = b * Deg2Rad;
  const double x = l * Deg2Rad - kGalLonCelPoleRad;
  const double y =
      std::atan2(std::sin(x), std::cos(x) * kSinGalPoleDec - std::tan(q) * kCosGalPoleDec);
  *ra = mod(((y * Rad2Deg + kGalPoleRA) - 180) * kQZC::Deg2Hour, 24);
  *dec = AsinOfSine(std::sin(q) * kSinGalPoleDec + kCosGalPoleDec * std::cos(q) * std::cos(x)) *
         Rad2Deg;
}

void radec2gal(double ra, double dec, double* l, double* b, int equinox) {
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  const double q = dec * Deg2Rad;
  const double x = (kGalPoleRA - ra * 15) * Deg2Rad;
  const double y =
      std::atan2(std::sin(x), std::cos(x) * kSinGalPoleDec - std::tan(q) * kCosGalPoleDec);
  *l = mod(y * -Rad2Deg + kGalLonCelPoleOpposite, 360);
  *b = AsinOfSine(std::sin(q) * kSinGalPoleDec + kCosGalPoleDec * std::cos(q) * std::cos(x)) *
       Rad2Deg;
}

void gal2ecl(double l, double b, double* lambda, double* beta, int /*equinox*/) {
  const double q = b * Deg2Rad;
  const double x = l * Deg2Rad - kGalEclNodeRad;
  const double y = std::sin(x) * kCosGalEclPoles - std::tan(q) * kSinGalEclPoles;
  *lambda = mod(std::atan2(y, std::cos(x)) * Rad2Deg + kGalEclLonOffset, 360);
  *beta = AsinOfSine(std::sin(q) * kCosGalEclPoles + kSinGalEclPoles * std::cos(q) * std::sin(x)) *
          Rad2Deg;
}

void ecl2gal(double lambda, double beta, double* l, double* b, int /*equinox*/) {
  const double q = beta * Deg2Rad;
  const double x = lambda * Deg2Rad - kEclGalNodeRad;
  const double y = std::cos(x) * -kCosGalEclPoles + std::tan(q) * kSinGalEclPoles;
  *l = mod(std::atan2(y, std::sin(x)) * Rad2Deg + kEclGalLonOffset, 360);
  *b = AsinOfSine(kCosGalEclPoles * std::sin(q) + kSinGalEclPoles * std::cos(q) * std::cos(x)) *
       Rad2Deg;
}

void ecl2radec(double lambda, double beta, double* ra, double* dec, int equinox) {
  double cosEps = 0, sinEps = 0;
  ObliquityOf(equinox, &cosEps, &sinEps);
  const double q = beta * Deg2Rad;
  const double lam = lambda * Deg2Rad;
  *ra = mod(std::atan2(std::sin(lam) * cosEps - std::tan(q) * sinEps, std::cos(lam)) *
                kQZC::Rad2Hour,
            24);
  *dec = AsinOfSine(std::sin(q) * cosEps + std::cos(q) * sinEps * std::sin(lam)) * Rad2Deg;
}

void radec2ecl(double ra, double dec, double* lambda, double* beta, int equinox) {
  double cosEps = 0, sinEps = 0;
  ObliquityOf(equinox, &cosEps, &sinEps);
  const double q = dec * Deg2Rad;
  const double a = ra * kQZC::Hour2Rad;
  *lambda = mod(std::atan2(std::sin(a) * cosEps + std::tan(q) * sinEps, std::cos(a)) * Rad2Deg, 360);
  *beta = AsinOfSine(std::sin(q) * cosEps - std::cos(q) * sinEps * std::sin(a)) * Rad2Deg;
}

double ecliptic_obliquity(double jd) {
  // Laskar (1986): arcseconds, in units of 10000 Julian years from J2000.0.
  const double u = (jd - kQZC::J2000) / 3652500.0;
  const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u;
  const double u6 = u5 * u, u7 = u6 * u, u8 = u7 * u, u9 = u8 * u, u10 = u9 * u;
  const double s = -4680.93 * u - 1.55 * u2 + 1999.25 * u3 - 51.38 * u4 - 249.67 * u5 -
                   39.05 * u6 + 7.12 * u7 + 27.87 * u8 + 5.79 * u9 + 2.45 * u10;
  return s / 3600 + 23.4392911111;
}

void precess_coeffs(int jdFrom, int jdTo, double* zetaA, double* zA, double* thetaA) {
  // IAU 1976 (Lieske et al. 1977), arcseconds; t from jdFrom to jdTo, T from J2000.0 to jdFrom.
  const double t =
      static_cast<double>(static_cast<std::int64_t>(jdTo) - jdFrom) / kQZC::DaysPerCentury;
  const double T = (jdFrom - kQZC::J2000) / kQZC::DaysPerCentury;
  const double a = (-0.000139 * T + 1.39656) * T + 2306.2181;
  *zetaA = (((-0.000344 * T + 0.30188) + 0.017998 * t) * t + a) * t;
  *zA = (((0.000066 * T + 1.09468) + 0.018203 * t) * t + a) * t;
  *thetaA = (((-0.000217 * T - 0.8533) * T + 2004.3109) +
             ((-0.000217 * T - 0.42665) - 0.041833 * t) * t) *
            t;
}

void ecl2azel(double lat, double lon, double lambda, double beta, double jdDays, double* az,
              double* el, double jdBase) {
  double ra = 0, dec = 0;
  ecl2radec(lambda, beta, &ra, &dec, 2000);
  radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase);
}

void azel2ecl(double lat, double lon, double az, double el, double jdDays, double* lambda,
              double* beta, double jdBase) {
  double ra = 0, dec = 0;
  azel2radec(lat, lon, az, el, jdDays, &ra, &dec, jdBase);
  radec2ecl(ra, dec, lambda, beta, 2000);
}

void gal2azel(double lat, double lon, double l, double b, double jdDays, double* az, double* el,
              double jdBase, int equinox) {
  // With an unsupported equinox there is no equatorial direction: leave *az and *el alone.
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  double ra = 0, dec = 0;
  gal2radec(l, b, &ra, &dec, equinox);
  radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase);
}

void azel2gal(double lat, double lon, double az, double el, double jdDays, double* l, double* b,
              double jdBase, int equinox) {
  double ra = 0, dec = 0;
  azel2radec(lat, lon, az, el, jdDays, &ra, &dec, jdBase);
  radec2gal(ra, dec, l, b, equinox);
}

// --- Arrival directions in the site frame ------------------------------------------------------

namespace {

std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The observer at a site-plane point: xy2ne, then UTMtoLL on WGS-84 in the site's zone. Showers
// come mostly at one point (the shower record passes the origin), so each thread keeps the
// last point's observer and reuses it when the same bits come again: the same answer, without
// the UTM inverse. Per thread, so no lock and no sharing.
void ObserverAt(double x, double y, double* lat, double* lon) {
  struct Last {
    bool valid;
    std::uint64_t x, y;
    double lat, lon;
  };
  thread_local Last last = {false, 0, 0, 0, 0};
  const std::uint64_t bx = Bits(x), by = Bits(y);
  if (!last.valid || last.x != bx || last.y != by) {
    double northing = 0, easting = 0;
    xy2ne(x, y, &northing, &easting);
    UTMtoLL(kQZC::WGS84, northing, easting, kQZC::QuarnUTMZone, last.lat, last.lon);
    last.valid = true;
    last.x = bx;
    last.y = by;
  }
  *lat = last.lat;
  *lon = last.lon;
}

}  // namespace

void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi, double* ra,
                 double* dec) {
  const double az = kQZC::detail::FoldInto180(phi * -Rad2Deg + 270);
  const double el = theta * -Rad2Deg + 90;
  double lat = 0, lon = 0;
  ObserverAt(x, y, &lat, &lon);
  double jdBase = 0, jdDays = 0;
  gps2jd(gps, &jdBase, &jdDays);
  azel2radec(lat, lon, az, el, jdDays, ra, dec, jdBase);
  *ra *= 15;
}

void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi, double* l,
               double* b, int equinox) {
  double ra = 0, dec = 0;
  quarn2radec(x, y, gps, theta, phi, &ra, &dec);
  radec2gal(ra / 15, dec, l, b, equinox);
}
