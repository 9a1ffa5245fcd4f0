// QZClibrary: calendar dates and Julian dates (Meeus, Astronomical Algorithms, ch. 7 and 8).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Numeric.h"
#include "QZClibrary.h"

using kQZC::detail::kNaN;

// --- Calendar and Julian dates ---------------------------------------------------------------

namespace {

constexpr double kMJDOffset = 2400000.5;              // MJD = JD - 2400000.5
constexpr std::int64_t kFirstGregorianDay = 2299161;  // day count floor(JD + 0.5) of 1582-10-15

// Floor division and the remainder that goes with it (never negative), for a positive divisor.
// The correction is formed without a branch.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t n) {
  return a / n - static_cast<std::int64_t>((a % n != 0) & (a < 0));
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t n) { return a - n * FloorDiv(a, n); }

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
  const std::int64_t n = FloorDiv(275 * static_cast<std::int64_t>(month), 9) -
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
