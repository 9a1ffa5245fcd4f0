// Calendar arithmetic: Julian dates, weekdays, leap years, day numbers, Easter and the
// sexagesimal splits.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "CivilCalendar.h"
#include "QZClibrary.h"
#include "SplitMix64.h"
#include "TestNumbers.h"

namespace {

using qzctest::DayOfMarchYear;
using qzctest::FloorDiv;
using qzctest::kInf;
using qzctest::kNaN;

constexpr double kUnixEpochJD = 2440587.5;

// --- An independent day count ------------------------------------------------------------------
// Days since 1970-01-01, 64-bit so that every int year is exact. Gregorian: H. Hinnant's
// days_from_civil (CivilCalendar.h), eras of 400 years. Julian: the same shape with 4-year
// cycles of 1461 days, anchored on the reform itself: Julian 1582-10-04 was followed by
// Gregorian 1582-10-15.
std::int64_t GregorianDays(std::int64_t y, int m, int d) { return qzctest::DaysFromCivil(y, m, d); }

std::int64_t JulianDaysUnanchored(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 4), yoe = y - 4 * era;
  return era * 1461 + yoe * 365 + DayOfMarchYear(m, d);
}

std::int64_t JulianDays(std::int64_t y, int m, int d) {
  static const std::int64_t anchor =
      JulianDaysUnanchored(1582, 10, 4) - (GregorianDays(1582, 10, 15) - 1);
  return JulianDaysUnanchored(y, m, d) - anchor;
}

// The calendar in force: Julian up to 1582-10-04, Gregorian from 1582-10-15.
bool Gregorian(std::int64_t y, int m, int d) {
  return y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
}
std::int64_t DaysInForce(std::int64_t y, int m, int d) {
  return Gregorian(y, m, d) ? GregorianDays(y, m, d) : JulianDays(y, m, d);
}
double JDInForce(std::int64_t y, int m, int d) {
  return static_cast<double>(DaysInForce(y, m, d)) + kUnixEpochJD;
}

int MonthLength(std::int64_t y, int m) {
  static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = y > 1582 ? (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 : y % 4 == 0;
  return m == 2 && leap ? 29 : kLength[m - 1];
}

// Calls f(y, m, d) for every day of the calendar in force from year y0 to year y1, skipping
// the ten days that the reform dropped.
template <typename F>
void ForEachDay(int y0, int y1, F f) {
  for (int y = y0; y <= y1; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= MonthLength(y, m); ++d)
        if (!(y == 1582 && m == 10 && d > 4 && d < 15)) f(y, m, d);
}

// --- Julian dates ----------------------------------------------------------------------------

TEST(date2jd, WorkedValues) {
  struct Case {
    int y, m;
    double d, jd;
  };
  const Case cases[] = {
      {2000, 1, 1.5, 2451545.0},   {1957, 10, 4.81, 2436116.31},  // Sputnik 1 (Meeus, example 7.a)
      {333, 1, 27.5, 1842713.0},                                  // Meeus, example 7.b
      {-4712, 1, 1.5, 0.0},        {1582, 10, 4.0, 2299159.5},    // the last Julian day ...
      {1582, 10, 15.0, 2299160.5},                                // ... and the first Gregorian day
      {1582, 10, 10.0, 2299165.5},  // a dropped day is taken as Julian
      {1980, 1, 6.0, 2444244.5},    // the GPS epoch
  };
  for (const Case& c : cases) {
    double jd = -1;
    date2jd(c.y, c.m, c.d, &jd);
    EXPECT_EQ(jd, c.jd) << c.y << "-" << c.m << "-" << c.d;
  }
  double jd = 0;
  date2jd(1582, 10, 14.99, &jd);  // still Julian: ten days after 1582-10-04
  EXPECT_NEAR(jd, 2299159.5 + 10.99, 1e-9);
  date2jd(2000, 1, kNaN, &jd);
  EXPECT_TRUE(std::isnan(jd));
  date2jd(2000, 1, kInf, &jd);
  EXPECT_EQ(jd, kInf);
}

TEST(date2jd, DaysAndMonthsOutOfRangeRollOver) {
  struct Case {
    int y, m;
    double d;
    int y2, m2;
    double d2;
  };
  const Case cases[] = {
      {2000, 1, 32.0, 2000, 2, 1.0},   {2000, 3, 0.0, 2000, 2, 29.0},
      {1999, 13, 1.0, 2000, 1, 1.0},   {1999, 14, 29.0, 2000, 2, 29.0},
      {2000, 0, 31.0, 1999, 12, 31.0}, {2000, 2, 30.5, 2000, 3, 1.5},
  };
  for (const Case& c : cases) {
    double a = 0, b = 0;
    date2jd(c.y, c.m, c.d, &a);
    date2jd(c.y2, c.m2, c.d2, &b);
    EXPECT_EQ(a, b) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(jd2date, WorkedValues) {
  struct Case {
    double jd;
    int y, m;
    double d;
  };
  const Case cases[] = {
      {2299160.5, 1582, 10, 15.0}, {2299159.5, 1582, 10, 4.0}, {0.0, -4712, 1, 1.5},
      {2444244.5, 1980, 1, 6.0},   {2451545.0, 2000, 1, 1.5},  {-0.5, -4712, 1, 1.0},
  };
  for (const Case& c : cases) {
    int y = 0, m = 0;
    double d = 0;
    jd2date(c.jd, &y, &m, &d);
    EXPECT_EQ(y, c.y) << c.jd;
    EXPECT_EQ(m, c.m) << c.jd;
    EXPECT_EQ(d, c.d) << c.jd;
  }
}

// Every day from JD 0 to the year 9999, both forms of date2jd and jd2date, with a time of day.
TEST(JulianDate, AgreesWithAnIndependentDayCountFromJD0ToTheYear9999) {
  long failures = 0;
  ForEachDay(-4712, 9999, [&](int y, int m, int d) {
    const double expected = JDInForce(y, m, d);
    double jd = 0, jdNoon = 0, jdHours = 0;
    date2jd(y, m, static_cast<double>(d), &jd);
    date2jd(y, m, d + 0.75, &jdNoon);
    date2jd(y, m, d, 18.0, &jdHours);
    int yy = 0, mm = 0;
    double dd = 0;
    jd2date(expected + 0.75, &yy, &mm, &dd);
    const bool ok = jd == expected && jdNoon == expected + 0.75 && jdHours == expected + 0.75 &&
                    yy == y && mm == m && dd == d + 0.75;
    if (!ok && ++failures <= 5) ADD_FAILURE() << y << "-" << m << "-" << d << ": JD " << jd;
  });
  EXPECT_EQ(failures, 0);
}

// The first and last day of every month of every 97th year over the whole range that jd2date
// accepts, about +-5.87 million years, in both calendars.
TEST(JulianDate, AgreesWithAnIndependentDayCountOverTheIntRange) {
  long failures = 0;
  for (int y = -5874000; y <= 5874000; y += 97) {
    for (int m = 1; m <= 12; ++m) {
      for (int d : {1, MonthLength(y, m)}) {
        const double expected = JDInForce(y, m, d);
        double jd = 0;
        date2jd(y, m, static_cast<double>(d), &jd);
        int yy = 0, mm = 0;
        double dd = 0;
        jd2date(expected, &yy, &mm, &dd);
        if ((jd != expected || yy != y || mm != m || dd != d) && ++failures <= 5)
          ADD_FAILURE() << y << "-" << m << "-" << d << ": JD " << jd << ", back " << yy << "-"
                        << mm << "-" << dd;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Meeus's formulas with every INT a double floor, the straightforward form: the library takes
// those floors in integers and must give the same bits.
double MeeusDate2JD(int year, int month, double day) {
  std::int64_t y = year, m = month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && day >= 15)));
  std::int64_t b = 0;
  if (gregorian) {
    const auto a = static_cast<std::int64_t>(std::floor(static_cast<double>(y) / 100));
    b = 2 - a + a / 4;
  }
  return std::floor(30.6001 * static_cast<double>(m + 1)) +
         std::floor(365.25 * static_cast<double>(y + 4716)) + day + static_cast<double>(b) - 1524.5;
}

void MeeusJD2Date(double jd, int* year, int* month, double* day) {
  auto floor64 = [](double x) { return static_cast<std::int64_t>(std::floor(x)); };
  const double zf = std::floor(jd + 0.5);
  if (!(zf >= INT_MIN && zf <= INT_MAX)) {
    *year = 0, *month = 0, *day = kNaN;
    return;
  }
  const std::int64_t z = static_cast<std::int64_t>(zf);
  const double f = (jd + 0.5) - zf;
  std::int64_t a = z;
  if (z >= 2299161) {
    const std::int64_t alpha = floor64((static_cast<double>(z) - 1867216.25) / 36524.25);
    a = z + 1 + alpha - floor64(static_cast<double>(alpha) * 0.25);
  }
  const std::int64_t b = a + 1524;
  const std::int64_t c = floor64((static_cast<double>(b) - 122.1) / 365.25);
  const std::int64_t d = floor64(365.25 * static_cast<double>(c));
  const std::int64_t e = floor64(static_cast<double>(b - d) / 30.6001);
  *day = static_cast<double>((b - d) - floor64(30.6001 * static_cast<double>(e))) + f;
  *month = static_cast<int>(e <= 13 ? e - 1 : e - 13);
  *year = static_cast<int>(*month > 2 ? c - 4716 : c - 4715);
}

bool SameBits(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(JulianDate, IntegerFloorsGiveTheBitsOfMeeusDoubleFloors) {
  long failures = 0;
  auto checkToJD = [&](int y, int m, double d) {
    double jd = 0;
    date2jd(y, m, d, &jd);
    if (!SameBits(jd, MeeusDate2JD(y, m, d)) && ++failures <= 5)
      ADD_FAILURE() << y << "-" << m << "-" << d << ": " << jd << " vs " << MeeusDate2JD(y, m, d);
  };
  auto checkFromJD = [&](double jd) {
    int y = 0, m = 0, ry = 0, rm = 0;
    double d = 0, rd = 0;
    jd2date(jd, &y, &m, &d);
    MeeusJD2Date(jd, &ry, &rm, &rd);
    if ((y != ry || m != rm || !SameBits(d, rd)) && ++failures <= 5)
      ADD_FAILURE() << "JD " << jd << ": " << y << "-" << m << "-" << d << " vs " << ry << "-" << rm
                    << "-" << rd;
  };
  // Months in and out of range, around the reform and far from it.
  for (int y = -5000; y <= 5000; ++y) {
    for (int m = -14; m <= 27; ++m) {
      checkToJD(y, m, 1.0);
      checkToJD(y, m, 14.999999999);
    }
  }
  // Every day (with a time of day) from about -5000 to 6200, and the edges of the int range.
  for (double jd = -100000; jd <= 4000000; jd += 1) checkFromJD(jd + 0.3712);
  for (double jd : {-2147483648.5, -2147483648.5000005, 2147483647.4999995, 2147483647.5,
                    2299160.4999999995, 2299160.5, -0.5, -0.50000000000000011}) {
    checkFromJD(jd);
  }
  // Pseudo-random ints and Julian Dates over the whole range.
  qzc::SplitMix64 random(0x2545f4914f6cdd1dull);
  auto next = [&random] { return random.Next(); };
  for (int i = 0; i < 200000; ++i) {
    const int y = static_cast<int>(static_cast<std::uint32_t>(next()));
    const int m = static_cast<int>(static_cast<std::uint32_t>(next()));
    checkToJD(y, m, static_cast<double>(next() % 3100) / 100);
    checkToJD(y % 100000, m % 40, static_cast<double>(next() % 3100) / 100);
    checkFromJD((static_cast<double>(next() >> 11) * 0x1.0p-53 - 0.5) * 4294967296.0);
  }
  EXPECT_EQ(failures, 0);
}

TEST(jd2date, DayCountsBeyondAnIntGiveTheSentinel) {
  // floor(jd + 0.5) must be an int; the two edges themselves still convert.
  struct Case {
    double jd;
    int y, m;
    double d;
  };
  const Case edges[] = {{2147483647.0, 5874898, 6, 3.5}, {-2147483648.5, -5884202, 3, 16.0}};
  for (const Case& c : edges) {
    EXPECT_EQ(JDInForce(c.y, c.m, static_cast<int>(c.d)) + (c.d - std::floor(c.d)), c.jd);
    int y = 0, m = 0;
    double d = 0;
    jd2date(c.jd, &y, &m, &d);
    EXPECT_EQ(y, c.y) << c.jd;
    EXPECT_EQ(m, c.m) << c.jd;
    EXPECT_EQ(d, c.d) << c.jd;
  }
  int y = -1, m = -1;
  double d = -1;
  for (double jd : {2147483647.5, -2147483649.0, 1e300, -1e300, kInf, -kInf, kNaN}) {
    y = -1, m = -1, d = -1;
    jd2date(jd, &y, &m, &d);
    EXPECT_EQ(y, 0) << jd;
    EXPECT_EQ(m, 0) << jd;
    EXPECT_TRUE(std::isnan(d)) << jd;
  }
}

TEST(date2jd, TimeOfDayForm) {
  struct Case {
    int y, m, d;
    double hours, jd;
  };
  const Case cases[] = {
      {2000, 1, 1, 12.0, 2451545.0},
      {2000, 1, 1, 0.0, 2451544.5},
      {2000, 1, 1, 23.99999999999999, 2451545.5},  // the minutes snap to 60: midnight
      {2000, 1, 1, 24.0, 2451545.5},
  };
  for (const Case& c : cases) {
    double jd = -1;
    date2jd(c.y, c.m, c.d, c.hours, &jd);
    EXPECT_EQ(jd, c.jd) << c.hours;
  }
  // A time of day agrees with the day fraction to the rounding of the split.
  for (double hours : {0.25, 1.5, 6.0 + 1.0 / 60, 13.7625, 19.44}) {
    double a = 0, b = 0;
    date2jd(1957, 10, 4, hours, &a);
    date2jd(1957, 10, 4 + hours / 24, &b);
    EXPECT_NEAR(a, b, 1e-9) << hours;
  }
  double jd = 0;
  for (double hours : {kNaN, kInf, -kInf, 3e9, -3e9}) {
    date2jd(2000, 1, 1, hours, &jd);
    EXPECT_TRUE(std::isnan(jd)) << hours;
  }
}

// A negative time counts back from midnight by its whole magnitude. Taken literally, the split
// would keep the sign on the whole hours alone: -1.5 h would count as -0.5 h, and -0.5 h as
// +0.5 h.
TEST(date2jd, NegativeTimeCountsBackFromMidnight) {
  struct Case {
    double hours;
    int dayBefore;
    double hoursBefore;
  };
  const Case cases[] = {{-1.5, 1, 22.5}, {-0.5, 1, 23.5}, {-24.0, 1, 0.0}, {-25.25, 0, 22.75}};
  for (const Case& c : cases) {
    double a = 0, b = 0;
    date2jd(2000, 1, 2, c.hours, &a);
    date2jd(2000, 1, c.dayBefore, c.hoursBefore, &b);
    EXPECT_NEAR(a, b, 1e-9) << c.hours;
  }
}

TEST(date2mjdAndDateinterval, WorkedValues) {
  double mjd = -1;
  date2mjd(1858, 11, 17.0, &mjd);
  EXPECT_EQ(mjd, 0.0);
  date2mjd(2000, 1, 1.5, &mjd);
  EXPECT_EQ(mjd, 51544.5);
  EXPECT_EQ(dateinterval(2000, 1, 1.5, 1980, 1, 6.0), 7300.5);
  EXPECT_EQ(dateinterval(1980, 1, 6.0, 2000, 1, 1.5), -7300.5);
  EXPECT_EQ(dateinterval(2451545.0, 2444244.5), 7300.5);
  EXPECT_EQ(dateinterval(1582, 10, 15.0, 1582, 10, 4.0), 1.0);  // the reform: consecutive days
}

// --- Weekdays, leap years and day numbers ----------------------------------------------------

TEST(daynamefromdate, WorkedValuesAndNonFiniteDays) {
  struct Case {
    int y, m;
    double d;
    int weekday;
  };
  const Case cases[] = {
      {1954, 6, 30.0, 3},   // Wednesday (Meeus, example 7.e)
      {2000, 1, 1.9, 6},    // Saturday: the time of day is ignored
      {2000, 1, 2.0, 0},    // Sunday
      {1582, 10, 4.0, 4},   // Thursday, the last Julian day ...
      {1582, 10, 15.0, 5},  // ... Friday, the first Gregorian day
  };
  for (const Case& c : cases) EXPECT_EQ(daynamefromdate(c.y, c.m, c.d), c.weekday) << c.y;
  for (double d : {kNaN, kInf, -kInf, 1e300, -1e17})
    EXPECT_EQ(daynamefromdate(2000, 1, d), -1) << d;
  EXPECT_EQ(daynamefromdate(2000, 1, 1e15), daynamefromdate(2000, 1, 1e15 - 7));
}

TEST(leapyear, Rules) {
  struct Case {
    int year, leap;
  };
  const Case cases[] = {
      {1500, 1}, {1582, 0}, {1600, 1},    {1700, 0},    {1900, 0},
      {2000, 1}, {2100, 0}, {2024, 1},    {0, 1},       {-4, 1},
      {-1, 0},   {-100, 1}, {INT_MIN, 1}, {INT_MAX, 0}, {2147483600, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leapyear(c.year), c.leap) << c.year;
    EXPECT_EQ(leapyear(c.year), c.leap) << c.year << " asked twice";
  }
}

// Weekdays, leap years and day numbers against the independent count, from JD 0 to 9999.
// The day number follows leapyear's rule, which knows nothing of the days dropped in 1582,
// so that year is left out of the day-number comparison.
TEST(Calendar, WeekdaysLeapYearsAndDayNumbersAgreeWithTheIndependentCount) {
  long failures = 0;
  auto fail = [&](int y, int m, int d, const char* what) {
    if (++failures <= 5) ADD_FAILURE() << what << " of " << y << "-" << m << "-" << d;
  };
  ForEachDay(-4712, 9999, [&](int y, int m, int d) {
    const std::int64_t days = DaysInForce(y, m, d);
    if (daynamefromdate(y, m, d + 0.5) != (days + 4) % 7 + ((days + 4) % 7 < 0 ? 7 : 0))
      fail(y, m, d, "weekday");  // 1970-01-01 was a Thursday
    if (y == 1582) return;
    const int number = static_cast<int>(days - DaysInForce(y, 1, 1) + 1);
    if (date2daynumber(y, m, d) != number) fail(y, m, d, "day number");
    int mm = 0, dd = 0;
    daynumber2date(y, number, &mm, &dd);
    if (mm != m || dd != d) fail(y, m, d, "date of the day number");
    if (m == 1 && d == 1 && leapyear(y) != (DaysInForce(y + 1, 1, 1) - days == 366 ? 1 : 0))
      fail(y, m, d, "leap year");
  });
  EXPECT_EQ(failures, 0);
}

TEST(DayNumber, WorkedValuesAndRollover) {
  EXPECT_EQ(date2daynumber(1978, 11, 14), 318);  // Meeus, example 7.f
  EXPECT_EQ(date2daynumber(1988, 4, 22), 113);   // Meeus, example 7.g
  struct Case {
    int year, number, month, day;
  };
  const Case cases[] = {
      {1978, 31, 1, 31},
      {1978, 32, 2, 1},
      {1988, 60, 2, 29},
      {1978, 60, 3, 1},
      {1988, 366, 12, 31},
      {1978, 365, 12, 31},
      {1978, 366, 13, 1},  // past the year's end: month
                           // 13
      {1978, 0, 1, 0},
      {1978, -5, 1, -5},
      {1978, INT_MIN, 1, INT_MIN},
  };
  for (const Case& c : cases) {
    int m = 0, d = 0;
    daynumber2date(c.year, c.number, &m, &d);
    EXPECT_EQ(m, c.month) << c.year << " day " << c.number;
    EXPECT_EQ(d, c.day) << c.year << " day " << c.number;
  }
}

TEST(DayNumber, ExtremeArguments) {
  // daynumber2date inverts date2daynumber for every day number past 31, however large.
  for (int n : {32, 1000, 1000000, INT_MAX - 1, INT_MAX}) {
    for (int year : {1988, 1978, INT_MIN, INT_MAX}) {
      int m = 0, d = 0;
      daynumber2date(year, n, &m, &d);
      EXPECT_EQ(date2daynumber(year, m, d), n) << year << " day " << n;
    }
  }
  // Day numbers beyond the int range are clamped.
  EXPECT_EQ(date2daynumber(2000, 12, INT_MAX), INT_MAX);
  EXPECT_EQ(date2daynumber(2000, INT_MAX, 1), INT_MAX);
  EXPECT_EQ(date2daynumber(2000, 2, INT_MIN), INT_MIN + 31);
  EXPECT_EQ(date2daynumber(2000, INT_MIN, INT_MIN), INT_MIN);
  EXPECT_EQ(date2daynumber(2000, 1, INT_MAX), INT_MAX);
}

// --- Easter ----------------------------------------------------------------------------------

struct EasterCase {
  int year, month, day;
};

void ExpectEaster(const EasterCase& c) {
  int m = 0, d = 0;
  easterdate(c.year, &m, &d);
  EXPECT_EQ(m, c.month) << c.year;
  EXPECT_EQ(d, c.day) << c.year;
}

TEST(easterdate, GregorianKnownDates) {
  // python-dateutil 2.9, easter(year, EASTER_WESTERN); 1818 and 2285 are the earliest
  // possible date, 1943 and 2038 the latest.
  const EasterCase cases[] = {
      {1583, 4, 10}, {1600, 4, 2},  {1700, 4, 11}, {1713, 4, 16}, {1761, 3, 22}, {1818, 3, 22},
      {1876, 4, 16}, {1900, 4, 15}, {1943, 4, 25}, {1954, 4, 18}, {1961, 4, 2},  {1974, 4, 14},
      {1981, 4, 19}, {1991, 3, 31}, {1992, 4, 19}, {1993, 4, 11}, {2000, 4, 23}, {2008, 3, 23},
      {2011, 4, 24}, {2019, 4, 21}, {2024, 3, 31}, {2038, 4, 25}, {2049, 4, 18}, {2095, 4, 24},
      {2100, 3, 28}, {2285, 3, 22}, {2400, 4, 16}, {3000, 4, 13}, {4099, 4, 19},
  };
  for (const EasterCase& c : cases) ExpectEaster(c);
}

TEST(easterdate, JulianKnownDates) {
  // Dates of the Julian calendar. python-dateutil 2.9, easter(year, EASTER_JULIAN), and
  // Meeus, chapter 8, for 179, 711 and 1243.
  const EasterCase cases[] = {
      {179, 4, 12},  {326, 4, 3},   {400, 4, 1},   {500, 4, 2},   {711, 4, 12},
      {800, 4, 19},  {1000, 3, 31}, {1066, 4, 16}, {1243, 4, 12}, {1300, 4, 10},
      {1400, 4, 18}, {1492, 4, 22}, {1500, 4, 19}, {1581, 3, 26}, {1582, 4, 15},
  };
  for (const EasterCase& c : cases) ExpectEaster(c);
}

TEST(easterdate, FirstCallOfAThreadComputes) {
  // The cache starts empty in every thread: year 0 as the very first call is not mistaken
  // for a cached entry.
  int m = 0, d = 0;
  std::thread([&] { easterdate(0, &m, &d); }).join();
  EXPECT_EQ(m, 4);
  EXPECT_EQ(d, 11);
}

// Gauss's Easter formula with its two exceptions, independent of the method in the library.
EasterCase GaussEaster(std::int64_t y) {
  auto mod = [](std::int64_t a, std::int64_t n) { return a - n * FloorDiv(a, n); };
  std::int64_t M = 15, N = 6;  // the Julian calendar's constants
  if (y > 1582) {
    const std::int64_t k = FloorDiv(y, 100), p = FloorDiv(13 + 8 * k, 25), q = FloorDiv(k, 4);
    M = mod(15 - p + k - q, 30);
    N = mod(4 + k - q, 7);
  }
  const std::int64_t d = mod(19 * mod(y, 19) + M, 30);
  const std::int64_t e = mod(2 * mod(y, 4) + 4 * mod(y, 7) + 6 * d + N, 7);
  std::int64_t march = 22 + d + e;
  if (y > 1582 && d == 29 && e == 6) march = 50;
  if (y > 1582 && d == 28 && e == 6 && mod(11 * M + 11, 30) < 19) march = 49;
  const int year = static_cast<int>(y);
  return march > 31 ? EasterCase{year, 4, static_cast<int>(march - 31)}
                    : EasterCase{year, 3, static_cast<int>(march)};
}

TEST(easterdate, AgreesWithGaussOverAllRulesAndTheIntRange) {
  std::vector<std::int64_t> years;
  for (std::int64_t y = -3000; y <= 200000; ++y) years.push_back(y);
  for (std::int64_t y = INT_MIN; y <= INT_MAX; y += 999983) years.push_back(y);
  for (std::int64_t y : {std::int64_t{INT_MIN}, std::int64_t{INT_MAX}}) years.push_back(y);
  long failures = 0;
  for (std::int64_t y : years) {
    const EasterCase expected = GaussEaster(y);
    int m = 0, d = 0;
    easterdate(static_cast<int>(y), &m, &d);
    if ((m != expected.month || d != expected.day) && ++failures <= 5)
      ADD_FAILURE() << y << ": " << m << "-" << d;
  }
  EXPECT_EQ(failures, 0);
}

// Threads that alternate between years with different answers never see another thread's
// year. A cache shared between threads fails this within a few thousand calls.
TEST(Calendar, ThreadsDoNotSeeEachOthersYears) {
  std::atomic<long> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 100000; ++i) {
        const bool odd = ((i + t) & 1) != 0;
        if (leapyear(odd ? 2000 : 1900) != (odd ? 1 : 0)) ++wrong;
        int m = 0, d = 0;
        easterdate(odd ? 2000 : 2008, &m, &d);  // April 23, March 23
        if (m != (odd ? 4 : 3) || d != 23) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// --- Sexagesimal splits ----------------------------------------------------------------------

TEST(Sexagesimal, Splits) {
  struct Case {
    double value;
    int units, min;
    double sec;
  };
  const Case cases[] = {
      {1.5, 1, 30, 0.0},
      {-1.5, -1, 30, 0.0},
      {10.25, 10, 15, 0.0},
      {-0.5, 0, 30, 0.0},             // the sign does not survive zero units
      {1.9999999999999, 1, 60, 0.0},  // the minutes snap to 60, the units are not carried
      {0.0, 0, 0, 0.0},
      {1e-14, 0, 0, 0.0},  // seconds below 1e-10 read 0
      {-2147483648.5, INT_MIN, 30, 0.0},
      {2147483647.25, INT_MAX, 15, 0.0},
  };
  for (const Case& c : cases) {
    int u = -9, m = -9;
    double s = -9;
    dec2sexa(c.value, &u, &m, &s);
    EXPECT_EQ(u, c.units) << c.value;
    EXPECT_EQ(m, c.min) << c.value;
    EXPECT_EQ(s, c.sec) << c.value;
  }
  int u = 0, m = 0;
  double s = 0;
  dec2sexa(12.5822, &u, &m, &s);
  EXPECT_EQ(u, 12);
  EXPECT_EQ(m, 34);
  EXPECT_NEAR(s, 55.92, 1e-9);
  for (double v : {kNaN, kInf, -kInf, 2147483648.0, -2147483649.0, 1e300}) {
    u = -9, m = -9, s = 0;
    dec2sexa(v, &u, &m, &s);
    EXPECT_EQ(u, 0) << v;
    EXPECT_EQ(m, 0) << v;
    EXPECT_TRUE(std::isnan(s)) << v;
  }
}

TEST(Sexagesimal, Combinations) {
  EXPECT_EQ(sexa2dec(-1, 30, 0.0), -1.5);
  EXPECT_EQ(sexa2dec(1, 60, 0.0), 2.0);
  EXPECT_EQ(sexa2dec(0, 30, 0.0), 0.5);
  EXPECT_EQ(sexa2dec(INT_MIN, 0, 0.0), -2147483648.0);
  EXPECT_TRUE(std::isnan(sexa2dec(1, 2, kNaN)));
  EXPECT_EQ(hms2day(12, 0, 0.0), 0.5);
  EXPECT_EQ(hms2day(18, 0, 0.0), 0.75);
  EXPECT_EQ(hms2day(23, 60, 0.0), 1.0);
  EXPECT_NEAR(hms2day(19, 26, 24.0), 0.81, 1e-15);
  EXPECT_TRUE(std::isnan(hms2day(0, 0, kNaN)));
}

TEST(day2hms, FractionOfTheDay) {
  struct Case {
    double day;
    int h, m;
    double s;
  };
  const Case cases[] = {
      {0.75, 18, 0, 0.0}, {-0.25, 18, 0, 0.0}, {2451545.0, 0, 0, 0.0},
      {3.5, 12, 0, 0.0},  {1e300, 0, 0, 0.0},  // no fraction left
  };
  for (const Case& c : cases) {
    int h = -1, m = -1;
    double s = -1;
    day2hms(c.day, &h, &m, &s);
    EXPECT_EQ(h, c.h) << c.day;
    EXPECT_EQ(m, c.m) << c.day;
    EXPECT_EQ(s, c.s) << c.day;
  }
  int h = 0, m = 0;
  double s = 0;
  day2hms(4.81, &h, &m, &s);  // 19:26:24
  EXPECT_EQ(h, 19);
  EXPECT_EQ(m, 26);
  EXPECT_NEAR(s, 24.0, 1e-8);
  for (double d : {kNaN, kInf, -kInf}) {
    h = -1, m = -1, s = 0;
    day2hms(d, &h, &m, &s);
    EXPECT_EQ(h, 0) << d;
    EXPECT_EQ(m, 0) << d;
    EXPECT_TRUE(std::isnan(s)) << d;
  }
}

// Extreme ints reach every integer step of the calendar functions; the sanitizer build checks
// that none overflows.
TEST(Calendar, ExtremeIntsGiveDefinedResults) {
  const int ints[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
  for (int a : ints) {
    for (int b : ints) {
      double jd = 0;
      date2jd(a, b, 1.0, &jd);
      EXPECT_TRUE(std::isfinite(jd)) << a << " " << b;
      date2jd(a, b, a, 12.0, &jd);
      EXPECT_TRUE(std::isfinite(jd)) << a << " " << b;
      const int w = daynamefromdate(a, b, b);
      EXPECT_TRUE(w >= 0 && w < 7) << a << " " << b;
      int m = 0, d = 0;
      daynumber2date(a, b, &m, &d);
      (void)date2daynumber(a, b, a);
      easterdate(a, &m, &d);
      EXPECT_TRUE((m == 3 && d >= 22) || (m == 4 && d <= 25)) << a;
      (void)sexa2dec(a, b, 0.5);
      (void)hms2day(a, b, 0.5);
    }
  }
}

}  // namespace
