#include "QZClibrary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "LeapLookup.h"
#include "SiteConstants.h"

using kQZC::Deg2Rad;
using kQZC::Rad2Deg;

// --- Julian date of a GPS second -------------------------------------------------------------

void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays) {
  const std::int64_t utcSeconds = static_cast<std::int64_t>(gps) - kVornUtil::detail::LeapAtGPS(gps);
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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMJDOffset = 2400000.5;          // MJD = JD - 2400000.5
constexpr std::int64_t kFirstGregorianDay = 2299161;  // day count floor(JD + 0.5) of 1582-10-15

// Floor division and the remainder that goes with it (never negative), for a positive divisor.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t n) {
  return a / n - (a % n != 0 && a < 0 ? 1 : 0);
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t n) {
  return a - n * FloorDiv(a, n);
}

// floor(x) as an integer, for whole-day quantities that are known to be far below 2^63.
std::int64_t Floor64(double x) { return static_cast<std::int64_t>(std::floor(x)); }

}  // namespace

void date2jd(int year, int month, double day, double* jd) {
  // January and February count as months 13 and 14 of the year before (Meeus, eq. 7.1).
  std::int64_t y = year, m = month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && day >= 15)));
  std::int64_t b = 0;
  if (gregorian) {
    const std::int64_t a = Floor64(static_cast<double>(y) / 100);
    b = 2 - a + a / 4;
  }
  // Both floors are whole numbers far below 2^53, so their double sum is the integer sum.
  *jd = std::floor(30.6001 * static_cast<double>(m + 1)) +
        std::floor(365.25 * static_cast<double>(y + 4716)) + day + static_cast<double>(b) - 1524.5;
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
  // Meeus, chapter 7. The day count Z is bounded to an int; the sums after it are 64-bit.
  const double shifted = jd + 0.5;
  const double zf = std::floor(shifted);
  if (!(zf >= INT_MIN && zf <= INT_MAX)) {
    *year = 0;
    *month = 0;
    *day = kNaN;
    return;
  }
  const std::int64_t z = static_cast<std::int64_t>(zf);
  const double f = shifted - zf;
  std::int64_t a = z;
  if (z >= kFirstGregorianDay) {
    const std::int64_t alpha = Floor64((static_cast<double>(z) - 1867216.25) / 36524.25);
    a = z + 1 + alpha - Floor64(static_cast<double>(alpha) * 0.25);
  }
  const std::int64_t b = a + 1524;
  const std::int64_t c = Floor64((static_cast<double>(b) - 122.1) / 365.25);
  const std::int64_t d = Floor64(365.25 * static_cast<double>(c));
  const std::int64_t e = Floor64(static_cast<double>(b - d) / 30.6001);
  const std::int64_t mo = e <= 13 ? e - 1 : e - 13;
  *day = static_cast<double>((b - d) - Floor64(30.6001 * static_cast<double>(e))) + f;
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
  static const char kBeforeGPS[] = "This year is previous to 1980 when GPS starts!!!";
  if (year < 1980) {
    std::cout << kBeforeGPS << std::endl;
    throw std::out_of_range(kBeforeGPS);
  }
  double jd = 0;
  date2jd(year, month, static_cast<double>(day), &jd);
  // jd is a whole day + 0.5 below 2^40, so the difference and its floor are exact.
  const std::int64_t days = Floor64(jd - kQZC::GPSEpochJD);
  const std::int64_t total = second + 60 * static_cast<std::int64_t>(minute) +
                             3600 * static_cast<std::int64_t>(hour) +
                             static_cast<std::int64_t>(kQZC::SecondsPerDay) * days;
  if (total < 0) {
    throw std::out_of_range(
        "date2gps: the instant precedes the GPS epoch, 1980-01-06 00:00:00 UTC");
  }
  count = static_cast<std::uint64_t>(total);
}

// --- Sidereal time and horizontal-equatorial conversion ---------------------------------------

double mod(double value, double modulus) {
  if (value >= 0) return value - std::floor(value / modulus) * modulus;
  return (value - std::ceil(value / modulus) * modulus) + modulus;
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
  *el = std::asin(sinPhi * sinDelta + cosPhi * cosDelta * cosH) * Rad2Deg;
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
  *dec = std::asin(sinPhi * sinEl - cosPhi * cosEl * cosA) * Rad2Deg;
}
