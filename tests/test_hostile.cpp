// Hostile input: every public function and method is called with NaN, the infinities, +-1e300,
// denormals, -0.0, the int and uint32 extremes, ellipsoid rows outside the table, broken zone
// and date texts, and calendar fields far out of range. Every outcome must be the one the
// headers document (a number in the stated range, NaN, outputs left untouched with the console
// line, std::out_of_range), nothing may be written to standard output that the headers do not
// announce, and every call must return within a time bound (HostileSweep.h). The sanitizer
// build runs it under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "HostileSweep.h"
#include "LatLong_UTMConversion.h"
#include "QZClibrary.h"
#include "TQZSky.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

namespace {

using namespace qzchostile;

// Range checks on angles in radians use this as a closed bound, so it has to be the double nearest
// to pi, the largest value that atan2 returns.
constexpr double kPi = 3.141592653589793;
// Degree results are compared with == against the radian value times this constant, so its last
// digits matter: a factor differing in the last bit would fail the unit-text test.
constexpr double kRad2Deg = 57.29577951308232;
constexpr double kTwoPow31 = 2147483648.0;
// From here up the spacing of doubles is 2 or more, so odd whole numbers can no longer be told
// apart. Weekdays and azimuth folds lose their meaning at this size.
constexpr double kTwoPow53 = 9007199254740992.0;
// The captured output is compared whole, newline included, so a second copy of the line or extra
// text around it counts as a failure.
const char kBefore1980Line[] = "This year is previous to 1980 when GPS starts!!!\n";
const char kEquinoxLine[] = "At this time, the only equinox possible is 2000\n";

// --- Independent references -------------------------------------------------------------------

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back (H. Hinnant,
// "chrono-Compatible Low-Level Date Algorithms"), in 64 bits for every int year.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // The year is made to begin in March, which puts the leap day last and lets one formula serve
  // every month. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted by 399 first to get the floor: y
  // = -1 gives era -1 and yoe 399. Without the shift yoe would be negative and the day count
  // wrong.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0 and 1 January 306. The month must be 1 to 12,
  // while d enters linearly.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The year is 64 bits wide because the Date2UTC test breaks down seconds whose year may lie just
// outside an int, and it has to see that excess to expect -1.
struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

Civil CivilFromUnix(std::int64_t u) {
  std::int64_t days = u / 86400, rest = u % 86400;
  // The remainder takes the sign of u, so seconds before 1970 borrow a day: u = -1 gives days 0
  // and rest -1, which become day -1 and 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Year of the 400-year era from the day of the era. The three corrections take out the leap days
  // of the 4-, 100- and 400-year cycles, so that the last day of a leap year is not counted into
  // the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March = 0, the inverse of the 153-day formula in DaysFromCivil. Values 10
  // and 11 are January and February, which is why the year is raised by one for them below.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // days % 7 lies in -6 to 6, so adding 11 keeps the sum positive before the second remainder. Day
  // 0 gives 11 % 7 = 4, Thursday, and day -1 gives 10 % 7 = 3, Wednesday.
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return {y, m, d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60), weekday};
}

// The Unix seconds that UTC2Date breaks down: the C library's gmtime_r stops where tm_year
// leaves an int, the library where the year itself does.
const std::int64_t kFirstBrokenDown = DaysFromCivil(std::int64_t{INT_MIN} + 1900, 1, 1) * 86400;
// The last second of the last day of year INT_MAX, so both limits belong to the range. The product
// is near 6.8e16 and fits easily in 64 bits.
const std::int64_t kLastBrokenDown = DaysFromCivil(INT_MAX, 12, 31) * 86400 + 86399;

bool BrokenDown(std::int64_t u) { return u >= kFirstBrokenDown && u <= kLastBrokenDown; }

// Leap seconds at a GPS second: the first k whose leap second, LeapVal[k] + k, is not before it.
int LeapsAtGPS(std::int64_t gps) {
  // The sum is formed in 64 bits because the table may hold INT_MAX. With the real first entry,
  // 46828800, second 46828800 still returns 0 and 46828801 goes on to the next entry. The first
  // match wins even when the table is out of order.
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    if (gps <= std::int64_t{kVornUtil::LeapVal[k]} + k) return k;
  }
  return kVornUtil::LeapValCount;
}

// Leap seconds to add to a UTC count of seconds since the GPS epoch: the entries at or before it.
int LeapsAtUTC(std::int64_t utc) {
  // A UTC count holds no leap seconds, so the entries are compared without adding k, and equality
  // counts: 46828800 is the midnight after the first leap second and needs 1, giving GPS second
  // 46828801. Every entry is looked at, so the result does not depend on their order.
  int n = 0;
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) n += kVornUtil::LeapVal[k] <= utc ? 1 : 0;
  return n;
}

// Floor division for a positive n. Plain division would round negative values up: -1 / 12 is 0,
// but month index -1 belongs to the previous year, so the result here is -1. An exact multiple
// such as -12 stays at -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t n) { return a / n - (a % n != 0 && a < 0 ? 1 : 0); }

// The remainder rule of mod for an integral modulus: exact, in [0, m) or (0, m].
double ExactMod(double value, double modulus) {
  // fmod is exact and keeps the sign of value. A negative remainder is moved up by one modulus:
  // -10 with 360 gives 350, and -360 gives 360 itself and not 0, which is why the negative side
  // has the range (0, m].
  const double r = std::fmod(value, modulus);
  return value >= 0 ? r : r + modulus;
}

// Restores kVornUtil::LeapVal when the test that overwrote it ends.
class LeapTableGuard {
 public:
  // The copy is taken at construction, so the guard has to be declared before the first write to
  // the table. The destructor puts the entries back on every way out of the test, a fatal
  // assertion included, and later tests see the real table.
  LeapTableGuard() { std::copy(std::begin(kVornUtil::LeapVal), std::end(kVornUtil::LeapVal), saved_); }
  ~LeapTableGuard() { std::copy(std::begin(saved_), std::end(saved_), kVornUtil::LeapVal); }

 private:
  std::int32_t saved_[kVornUtil::LeapValCount];
};

// --- The harness itself -----------------------------------------------------------------------

TEST(HostileHarness, WatchdogAbortsACallThatHangs) {
  // The threadsafe style starts the test program anew for the dying statement instead of only
  // forking, which matters when threads take part.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sleep is far longer than the 100 ms bound but still ends: if the watchdog did not fire,
  // the statement would return after 5 s and the test would fail instead of hanging.
  EXPECT_DEATH(
      {
        Watchdog dog(std::chrono::milliseconds(100));
        dog.Enter("sleeper", {1, 2}, "");
        std::this_thread::sleep_for(std::chrono::seconds(5));
      },
      "sleeper\\(1, 2\\) has not returned after 100 ms");
}

TEST(HostileHarness, TuplesCoverEveryPairOfSlots) {
  // Each slot has a base value, 0 here, and a list of others. The expected tuples move no slot,
  // then two at a time; the last one moves all three, so the generator has to give more than
  // pairs.
  std::vector<Tuple> seen;
  ForTuples({{0, {1, 2}}, {0, {3}}, {0, {4, 5}}}, [&](const Tuple& t) { seen.push_back(t); });
  for (const Tuple& want : {Tuple{0, 0, 0}, Tuple{2, 3, 0}, Tuple{1, 0, 5}, Tuple{0, 3, 4},
                            Tuple{2, 3, 5}}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << want[0] << want[1] << want[2];
  }
}

// --- kVornUtil: leap seconds, Unix seconds, civil time ------------------------------------------

std::vector<double> GPSInts() {
  // Besides the extremes, the values sit on leap seconds and just after them, where the count
  // steps. The two negative ones map to Unix seconds 0 and -1, around the sign change.
  return With(HostileInts(), {46828800, 46828801, 1119744016, 1167264017, 1167264018, 1000000000,
                              -315964800, -315964801});
}

// The checks build on each other: Leap is compared with the forward scan, its result n then fixes
// the expected UNIXsecond, and that value fixes UTCsecond. An error in Leap therefore shows up
// first, under its own name.
TEST(Hostile, LeapSecondsAndUnixSeconds) {
  Sweep leap("kVornUtil::Leap"), unixSecond("kVornUtil::UNIXsecond"), utc("kVornUtil::UTCsecond");
  for (double g : GPSInts()) {
    const int gps = I(g);
    int n = -1;
    leap.Expect(leap.Run({g}, [&] { n = kVornUtil::Leap(gps); }).empty(), "no output");
    leap.Expect(n == LeapsAtGPS(gps), "the leap seconds before it", n);
    std::int64_t u = 0;
    unixSecond.Run({g}, [&] { u = kVornUtil::UNIXsecond(gps); });
    // The sum needs 64 bits: INT_MAX + 315964800 - 18 = 2463448429, which is beyond a signed
    // 32-bit int.
    unixSecond.Expect(u == std::int64_t{gps} + 315964800 - n, "gps + 315964800 - Leap(gps) in 64 bits",
                static_cast<double>(u));
    std::uint32_t u32 = 0;
    utc.Run({g}, [&] { u32 = kVornUtil::UTCsecond(gps); });
    // Negative Unix seconds wrap around: INT_MIN gives -1831518848, which reads as 2463448448
    // unsigned.
    utc.Expect(u32 == static_cast<std::uint32_t>(u), "UNIXsecond modulo 2^32", u32);
  }
}

// A caller may write anything into the table: the lookups must stay defined (no signed
// overflow of entry + k), whatever order the entries are in.
TEST(Hostile, OverwrittenLeapTable) {
  LeapTableGuard guard;
  Sweep sweep("Leap, UNIXsecond, gps2jd, StringDate2GPS with a hostile LeapVal");
  // The table has 18 entries, so INT_MAX - 17 is the largest value for which entry + k still fits
  // an int at the last index. INT_MAX overflows a 32-bit sum at every odd index, where the fills
  // are placed.
  const std::int32_t fills[] = {INT_MIN, -1, 0, INT_MAX - 17, INT_MAX};
  for (std::int32_t fill : fills) {
    for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
      // Even indexes hold INT_MAX - k, so that entry + k is exactly INT_MAX, the largest sum that
      // fits. The odd ones hold the fill, which makes the table go up and down.
      kVornUtil::LeapVal[k] = k % 2 ? fill : INT_MAX - k;  // not ascending
    }
    for (double g : GPSInts()) {
      const int gps = I(g);
      int n = -1;
      std::int64_t u = 0;
      sweep.Run({double(fill), g}, [&] {
        n = kVornUtil::Leap(gps);
        u = kVornUtil::UNIXsecond(gps);
      });
      // An unordered table has no single right count, and scans from either end may differ. The
      // check is therefore on the range, and below on UNIXsecond using the same count as Leap.
      sweep.Expect(n >= 0 && n <= kVornUtil::LeapValCount, "a count of entries", n);
      sweep.Expect(u == std::int64_t{gps} + 315964800 - n, "gps + 315964800 - Leap(gps)");
    }
    for (double g : HostileUint32s()) {
      double base = kSentinel, days = kSentinel;
      sweep.Run({double(fill), g}, [&] { gps2jd(U32(g), &base, &days); });
      sweep.Expect(std::isfinite(days) && base == 2444244.5, "a finite day count", days);
    }
    std::uint64_t gps = 0;
    std::string text = "2011-09-14 01:46:25";
    sweep.Run({double(fill)}, [&] { kVornUtil::StringDate2GPS(text, gps); }, text);
    // The text is 999999985 s after the epoch. Fills INT_MIN, -1 and 0 put nine entries at or
    // before it, so 999999994 is expected; with the two large fills no entry counts and the result
    // stays 999999985.
    sweep.Expect(gps == 999999985u + static_cast<unsigned>(LeapsAtUTC(999999985)),
                 "the UTC count plus the entries at or before it", static_cast<double>(gps));
  }
}

// Unix seconds, exact (beyond 2^53 a double would not hold them): the ends of the long and of
// the range that UTC2Date breaks down, and ordinary ones.
std::vector<long> UnixSeconds() {
  // Each end of the broken-down range appears together with its neighbour one second outside, so
  // that a limit off by one is caught. INT_MAX and the largest uint32 are where narrower second
  // counts would run out.
  return {LONG_MIN, kFirstBrokenDown - 1, kFirstBrokenDown, INT_MIN, -1, 0, 1, 315964800, 946728000,
          INT_MAX, kUint32Max, 253402300799,  // 9999-12-31 23:59:59
          kLastBrokenDown, kLastBrokenDown + 1, LONG_MAX};
}

TEST(Hostile, UTCBreakdowns) {
  Sweep six("kVornUtil::UTC2Date (six fields)"), five("kVornUtil::UTC2Date (five fields)"),
      three("kVornUtil::UTC2Date (three fields)");
  for (const long u : UnixSeconds()) {
    const double x = static_cast<double>(u);  // for the report only
    // The fields come in the order day, month, year, hour, minute, second. They start at a
    // sentinel so that a call that writes nothing can be told from one that writes zeros.
    int f[6] = {kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel};
    six.Expect(six.Run({x}, [&] { kVornUtil::UTC2Date(u, f[0], f[1], f[2], f[3], f[4], f[5]); }).empty(),
               "no output");
    int g[5] = {kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel};
    five.Run({x}, [&] { kVornUtil::UTC2Date(u, g[0], g[1], g[2], g[3], g[4]); });
    int h[3] = {kIntSentinel, kIntSentinel, kIntSentinel};
    three.Run({x}, [&] { kVornUtil::UTC2Date(u, h[0], h[1], h[2]); });
    // Outside the range the calls must leave every field alone. The continue is needed because the
    // reference below has no matching result to compare with there.
    if (!BrokenDown(u)) {
      for (int v : f) six.Expect(v == kIntSentinel, "every field untouched", v);
      for (int v : g) five.Expect(v == kIntSentinel, "every field untouched", v);
      for (int v : h) three.Expect(v == kIntSentinel, "every field untouched", v);
      continue;
    }
    const Civil c = CivilFromUnix(u);
    six.Expect(f[0] == c.day && f[1] == c.month && f[2] == c.year && f[3] == c.hour &&
                   f[4] == c.minute && f[5] == c.second,
               "the proleptic Gregorian breakdown", f[2]);
    // The shorter forms are compared with the six-field result, which has just been checked
    // against the independent breakdown, so a failure here points at the overload itself.
    for (int i = 0; i < 5; ++i) five.Expect(g[i] == f[i], "the leading fields of the six", g[i]);
    for (int i = 0; i < 3; ++i) three.Expect(h[i] == f[i], "the leading fields of the six", h[i]);
  }

  Sweep gps2date("kVornUtil::GPS2Date");
  for (double x : HostileUint32s()) {
    const std::uint32_t gps = U32(x);
    // The two arrays start with different values, so they cannot compare equal when neither call
    // writes anything.
    int f[6] = {0, 0, 0, 0, 0, 0}, r[6] = {1, 1, 1, 1, 1, 1};
    gps2date.Run({x}, [&] { kVornUtil::GPS2Date(gps, f[0], f[1], f[2], f[3], f[4], f[5]); });
    // GPS2Date is expected to shift the epoch without taking off leap seconds. The sum is formed
    // as a long: the largest value, 4294967295 + 315964800 = 4610932095, falls in 2116, the upper
    // year allowed below.
    kVornUtil::UTC2Date(static_cast<long>(gps) + 315964800, r[0], r[1], r[2], r[3], r[4], r[5]);
    gps2date.Expect(std::equal(f, f + 6, r), "UTC2Date of gps + 315964800", f[2]);
    gps2date.Expect(f[2] >= 1980 && f[2] <= 2116, "a year 1980 to 2116", f[2]);
  }
}

TEST(Hostile, UnixSecondsOfCalendarFields) {
  Sweep withHour("kVornUtil::Date2UTC (day, month, year, hour)"),
      atNoon("kVornUtil::Date2UTC (day, month, year)");
  const std::vector<Slot> slots = {{1, With(HostileInts(), {31, 32})},
                                   {1, With(HostileInts(), {12, 13})},
                                   {2000, With(HostileInts(), {1900, 1970})},
                                   {0, With(HostileInts(), {23, 24})}};
  ForTuples(slots, [&](const Tuple& t) {
    const int day = I(t[0]), month = I(t[1]), year = I(t[2]), hour = I(t[3]);
    // timegm's normalisation: the month carried into the year, then days and hours added.
    const std::int64_t months = std::int64_t{month} - 1;
    // The month index is split into years and a month from 0 to 11. Month 13 has index 12, carry
    // 1, and becomes January of the next year; month 0 has index -1, carry -1, and becomes
    // December of the year before.
    const std::int64_t carry = FloorDiv(months, 12);
    const std::int64_t tmYear = std::int64_t{year} - 1900 + carry;
    // The first of the month is converted and the day added linearly, so day 0 is the last day of
    // the month before and any int day is accepted. Since carry is 64 bits wide, the year sum
    // cannot overflow near INT_MAX.
    const std::int64_t seconds =
        (DaysFromCivil(year + carry, months - 12 * carry + 1, 1) + day - 1) * 86400;
    // The form without an hour stands for noon. It gets a tuple cut to three values, so that a
    // report shows just the arguments that were passed.
    for (int form = 0; form < 2; ++form) {
      Sweep& sweep = form == 0 ? withHour : atNoon;
      const int h = form == 0 ? hour : 12;
      long result = 0;
      sweep.Expect(sweep.Run(form == 0 ? t : Tuple(t.begin(), t.begin() + 3), [&] {
                      result = form == 0 ? kVornUtil::Date2UTC(day, month, year, hour)
                                         : kVornUtil::Date2UTC(day, month, year);
                    }).empty(),
                   "no output");
      const std::int64_t expected = seconds + std::int64_t{h} * 3600;
      const std::int64_t resultYear = CivilFromUnix(expected).year;
      // The year has to fit an int as tm_year twice: after the month carry, and again after days
      // and hours have moved the date. The value -1 is unambiguous, because every true result here
      // is a multiple of 3600.
      const bool representable = tmYear >= INT_MIN && tmYear <= INT_MAX &&
                                 resultYear - 1900 >= INT_MIN && resultYear - 1900 <= INT_MAX;
      sweep.Expect(result == (representable ? expected : -1),
                   representable ? "the normalised Unix second" : "-1", static_cast<double>(result));
    }
  });
}

// asctime's layout of the UTC breakdown of a Unix second.
std::string AsctimeText(std::int64_t u) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Civil c = CivilFromUnix(u);
  char text[64];
  // The day is padded with a space and not a zero, and asctime's closing newline is left out: "Sun
  // Jan  6 00:00:00 1980" has exactly 24 characters.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %lld", kDays[c.weekday],
                kMonths[c.month - 1], c.day, c.hour, c.minute, c.second,
                static_cast<long long>(c.year));
  return text;
}

TEST(Hostile, DateTextOfGPSSecond) {
  Sweep sweep("kVornUtil::UTCDate");
  for (double g : GPSInts()) {
    std::string text;
    sweep.Expect(sweep.Run({g}, [&] { text = kVornUtil::UTCDate(I(g)); }).empty(), "no output");
    sweep.Expect(text == AsctimeText(kVornUtil::UNIXsecond(I(g))), "asctime's text of UNIXsecond");
    // The length is fixed because int GPS seconds reach from 1911 to 2048, so the year has four
    // digits throughout.
    sweep.Expect(text.size() == 24, "24 characters", static_cast<double>(text.size()));
  }
}

// The fields of a date text as the header reads them: substrings at fixed positions, strtol.
struct TextFields {
  int year, month, day, hour, minute, second;
};

// substr throws std::out_of_range when its start lies past the end, and the last field starts at
// 17, so the text needs at least 17 characters. With exactly 17 the seconds are empty and read as
// 0. Signs are accepted: "-1" in the hour place gives -1, and letters give 0.
TextFields ReadText(const std::string& text) {
  auto field = [&](std::size_t pos, std::size_t n) {
    return static_cast<int>(std::strtol(text.substr(pos, n).c_str(), nullptr, 10));
  };
  return {field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
}

std::vector<std::string> DateTexts() {
  // The texts vary separators, signs, missing digits, bytes that are not ASCII, embedded zero
  // bytes and length. Some are well formed but lie outside the accepted dates, so failures by
  // length, by year and by epoch are all reached.
  std::vector<std::string> texts = {
      "", "2", "2011-09-14", "2011-09-14 01:46", "2011-09-14 01:46:",  // 16 characters
      "2011-09-14 01:46:2", "2011-09-14 01:46:25", "2011/09/14T01:46:25", "2011-09-14 01:46:25.5 UTC",
      "1980-01-06 00:00:00", "1980-01-05 23:59:59",  // the second before the epoch
      "1980-01-01 00:00:00", "1979-12-31 23:59:59", "0000-00-00 00:00:00", "-999-01-01 00:00:00",
      "+198-01-01 00:00:00", " 201-01-01 00:00:00", "9999-99-99 99:99:99", "2015-07-01 00:00:00",
      "2015-06-30 23:59:60", "2017-01-01 00:00:00", "2016-12-31 23:59:59", "2038-01-19 03:14:08",
      "2048-01-24 03:14:08", "2106-02-07 06:28:16", "9999-12-31 23:59:59",
      "2011-9-14 1:46:25  ", "2011-+9-14 -1:-6:-5", "2011-ab-cd ef:gh:ij", "abcd-ef-gh ij:kl:mn",
      "2011-09-14 01:46:2\xff", "\xff\xfe\xfd\xfc-09-14 01:46:25", "2011-\xc3\xa9-14 01:46:25",
      "2011\xe2\x80\x93" "09\xe2\x80\x93" "14 01:46:25", "2011-09-14\t01:46:25", "    -  -     :  :  ",
      std::string("2011-09-14 01:46:25", 19).replace(5, 1, std::string(1, '\0')),
      std::string("2011\0009-14 01:46:25", 19), std::string(17, '\0'), std::string(19, '9'),
      std::string(19, '-'), std::string(1 << 16, '7'),
      "2011-09-14 01:46:25" + std::string(1 << 16, 'x')};
  // Every length from 0 to 24 of a long usual text, and of non-numeric bytes.
  const std::string usual = "2012-06-30 23:59:59 and more";
  // The lengths cross the limit of 17 characters. Cut at 17, the usual text ends in "23:59:" and
  // its seconds read as 0. The bytes of the second text read as year 0, so from 17 on it must give
  // the console line as well as the exception.
  for (std::size_t n = 0; n <= 24; ++n) {
    texts.push_back(usual.substr(0, n));
    texts.push_back(std::string(n, '\x80'));
  }
  return texts;
}

TEST(Hostile, DateTextsToGPSSeconds) {
  Sweep sweep("kVornUtil::StringDate2GPS");
  for (const std::string& original : DateTexts()) {
    // The call works on a copy, so that the original stays available to check that the text was
    // not changed.
    std::string text = original;
    constexpr std::uint64_t kUntouched = 0xdeadbeefu;
    std::uint64_t gps = kUntouched;
    bool threw = false;
    const std::string out = sweep.Run({}, [&] {
      try {
        kVornUtil::StringDate2GPS(text, gps);
      } catch (const std::out_of_range&) {
        threw = true;
      }
    }, original);
    sweep.Expect(text == original, "the text unchanged");
    // Too short a text fails before any year is judged, hence no console line here, while a year
    // before 1980 in a long enough text has to print the line and throw.
    if (original.size() < 17) {
      sweep.Expect(threw && gps == kUntouched && out.empty(), "std::out_of_range, no output");
      continue;
    }
    const TextFields f = ReadText(original);
    if (f.year < 1980) {
      sweep.Expect(threw && gps == kUntouched, "std::out_of_range", f.year);
      sweep.Expect(out == kBefore1980Line, "the console line");
      continue;
    }
    sweep.Expect(out.empty(), "no output");
    std::uint64_t count = 0;
    try {
      // date2gps decides whether the fields lie before the epoch. When it throws, as for
      // 1980-01-05 23:59:59, the text form has to throw too and leave its output alone.
      date2gps(f.year, f.month, f.day, f.hour, f.minute, f.second, count);
    } catch (const std::out_of_range&) {
      sweep.Expect(threw && gps == kUntouched, "std::out_of_range, as date2gps");
      continue;
    }
    // Leap seconds are added by the UTC count, so "2015-06-30 23:59:60" and "2015-07-01 00:00:00"
    // both give the count 1119744000 and both end at 1119744017, with 17 entries at or before it.
    const std::uint64_t expected = count + static_cast<unsigned>(LeapsAtUTC(static_cast<std::int64_t>(count)));
    sweep.Expect(!threw && gps == expected, "date2gps's count plus its leap seconds", static_cast<double>(gps));
  }
}

// --- QZClibrary: Julian dates, calendar, epochs -------------------------------------------------

TEST(Hostile, JulianDateOfGPSSecond) {
  Sweep split("gps2jd (split)"), whole("gps2jd (whole)");
  for (double x : HostileUint32s()) {
    const std::uint32_t gps = U32(x);
    double base = kSentinel, days = kSentinel, jd = kSentinel;
    split.Expect(split.Run({x}, [&] { gps2jd(gps, &base, &days); }).empty(), "no output");
    whole.Run({x}, [&] { gps2jd(gps, &jd); });
    // The difference is a whole number that a double holds exactly, so the division is the one
    // rounding and == is a fair comparison. The 64-bit argument keeps all 18 leap seconds for GPS
    // seconds beyond INT_MAX.
    const double expected = static_cast<double>(std::int64_t{gps} - LeapsAtGPS(gps)) / 86400;
    split.Expect(base == 2444244.5, "the GPS epoch as base", base);
    split.Expect(days == expected, "(gps - leap seconds) / 86400", days);
    // The whole form rounds once more: near 2.4 million days the spacing of doubles is about
    // 4.7e-10 day, or 40 microseconds. The split form avoids this by keeping the base apart.
    whole.Expect(jd == expected + 2444244.5, "the day count plus 2444244.5", jd);
  }
}

// The years stand around the calendar change of 1582 and at -4712, where Julian dates begin.
// Months 2 and 3 lie on both sides of the leap day, and 13 runs past the end of the year.
std::vector<Slot> DateSlots(double dayBase, std::vector<double> dayValues) {
  return {{2000, With(HostileInts(), {1582, 1583, -4712})},
          {1, With(HostileInts(), {2, 3, 10, 12, 13})},
          {dayBase, std::move(dayValues)}};
}

TEST(Hostile, CalendarToJulianDate) {
  Sweep jd3("date2jd (day with fraction)"), mjd("date2mjd"), interval("dateinterval (dates)"),
      weekday("daynamefromdate");
  ForTuples(DateSlots(1.5, With(HostileDoubles(), {15, 32.75, -3.5, 1e15})), [&](const Tuple& t) {
    const int y = I(t[0]), m = I(t[1]);
    const double day = t[2];
    double jd = kSentinel, m2 = kSentinel;
    jd3.Expect(jd3.Run(t, [&] { date2jd(y, m, day, &jd); }).empty(), "no output");
    if (std::isnan(day)) jd3.Expect(std::isnan(jd), "NaN", jd);
    else if (std::isinf(day)) jd3.Expect(jd == day, "an infinity of the day's sign", jd);
    else jd3.Expect(std::isfinite(jd), "a finite JD", jd);

    mjd.Run(t, [&] { date2mjd(y, m, day, &m2); });
    // The other functions are checked against the jd just obtained. Same is used in place of ==
    // because a NaN day makes both sides NaN.
    mjd.Expect(Same(m2, jd - 2400000.5), "JD - 2400000.5", m2);

    double d = kSentinel;
    interval.Run(t, [&] { d = dateinterval(y, m, day, 1980, 1, 6.0); });
    interval.Expect(Same(d, jd - 2444244.5), "the JD difference", d);

    int w = kIntSentinel;
    weekday.Run(t, [&] { w = daynamefromdate(y, m, day); });
    // The weekday belongs to the civil day, so the fraction is dropped first. At 0h a Julian date
    // ends in .5, and adding 1.5 gives the whole number whose remainder by 7 is the weekday, with
    // 0 for Sunday.
    double jd0 = 0;
    date2jd(y, m, std::floor(day), &jd0);
    // The negated comparison also catches NaN. At 2^53 and above neighbouring days share one
    // double, so no weekday can be found and -1 is due.
    if (!std::isfinite(day) || !(std::fabs(jd0 + 1.5) < kTwoPow53)) {
      weekday.Expect(w == -1, "-1", w);
    } else {
      weekday.Expect(w >= 0 && w <= 6, "a weekday 0 to 6", w);
    }
  });

  Sweep jd4("date2jd (whole day, hours)");
  const std::vector<double> hours = With(HostileDoubles(), {12, -1.5, 23.99999999999999, 24,
                                                           kTwoPow31 - 1, kTwoPow31, -kTwoPow31});
  ForTuples({{2000, HostileInts()}, {1, HostileInts()}, {1, HostileInts()}, {12, hours}}, [&](const Tuple& t) {
    double jd = kSentinel;
    jd4.Run(t, [&] { date2jd(I(t[0]), I(t[1]), I(t[2]), t[3], &jd); });
    // The hours have to be below 2^31 in magnitude, so -2^31 is refused although it would fit an
    // int. Writing the test as a negation sends NaN to the same branch.
    if (!(std::fabs(t[3]) < kTwoPow31)) jd4.Expect(std::isnan(jd), "NaN", jd);
    else jd4.Expect(std::isfinite(jd), "a finite JD", jd);
  });

  Sweep jdDiff("dateinterval (JDs)");
  ForTuples({{2451545, HostileDoubles()}, {2444244.5, HostileDoubles()}}, [&](const Tuple& t) {
    double d = kSentinel;
    jdDiff.Run(t, [&] { d = dateinterval(t[0], t[1]); });
    jdDiff.Expect(Same(d, t[0] - t[1]), "the difference", d);
  });
}

TEST(Hostile, JulianDateToCalendar) {
  Sweep sweep("jd2date");
  const std::vector<double> jds =
      With(HostileDoubles(), {0, 2299160.5, 2451545, -1e9, 2147483646.5, 2147483647.49999, 2147483647.5,
                              -2147483648.5, -2147483649.0, 1e15});
  for (double jd : jds) {
    int y = kIntSentinel, m = kIntSentinel;
    double day = kSentinel;
    sweep.Expect(sweep.Run({jd}, [&] { jd2date(jd, &y, &m, &day); }).empty(), "no output");
    // Julian days begin at noon, so adding 0.5 before the floor gives the number of the civil day,
    // which must fit an int. 2147483646.5 gives INT_MAX and is accepted, 2147483647.5 gives 2^31
    // and is refused; -2147483648.5 is still accepted, -2147483649.0 not.
    const double z = std::floor(jd + 0.5);
    if (!(z >= INT_MIN && z <= INT_MAX)) {
      sweep.Expect(y == 0 && m == 0 && std::isnan(day), "0, 0, NaN", day);
      continue;
    }
    sweep.Expect(m >= 1 && m <= 12 && day >= 1 && day < 32, "a month and a day of the month", day);
    double back = 0;
    date2jd(y, m, day, &back);
    // Near 2^31 doubles are up to 4.8e-7 day apart, so the way there and back cannot be exact. The
    // limit of 1e-6 day, 0.09 s, leaves room for that.
    sweep.Expect(std::fabs(back - jd) <= 1e-6, "date2jd to give the JD back", back);
  }
}

TEST(Hostile, CalendarArithmetic) {
  Sweep leap("leapyear"), easter("easterdate");
  const std::vector<double> years = With(HostileInts(), {1500, 1582, 1583, 1700, 2000, -4});
  for (double x : years) {
    const int y = I(x);
    int l = -1;
    leap.Expect(leap.Run({x}, [&] { l = leapyear(y); }).empty(), "no output");
    leap.Expect(l == 0 || l == 1, "0 or 1", l);
    if (y == INT_MIN) leap.Expect(l == 1, "1: INT_MIN is a multiple of 400", l);
    if (y == INT_MAX) leap.Expect(l == 0, "0: INT_MAX is odd", l);

    int month = kIntSentinel, day = kIntSentinel;
    easter.Run({x}, [&] { easterdate(y, &month, &day); });
    easter.Expect((month == 3 && day >= 22 && day <= 31) || (month == 4 && day >= 1 && day <= 25),
                  "a date from March 22 to April 25", month * 100 + day);
    int otherMonth = 0, otherDay = 0, againMonth = 0, againDay = 0;
    // The year in between has to differ from y, hence 1999 when y is 2000. Otherwise the last call
    // would just repeat the year before it and prove nothing about the cache.
    easterdate(y == 2000 ? 1999 : 2000, &otherMonth, &otherDay);  // replace the cached year
    easter.Run({x}, [&] { easterdate(y, &againMonth, &againDay); });
    easter.Expect(againMonth == month && againDay == day, "the same date after another year");
  }

  Sweep number("date2daynumber"), back("daynumber2date");
  ForTuples({{2000, years}, {3, With(HostileInts(), {2, 12, 13})}, {15, With(HostileInts(), {29, 31})}},
            [&](const Tuple& t) {
    const int y = I(t[0]), m = I(t[1]), d = I(t[2]);
    int n = kIntSentinel;
    number.Run(t, [&] { n = date2daynumber(y, m, d); });
    // N = floor(275 M / 9) - K floor((M + 9) / 12) + D - 30 with K = 2 - leapyear, clamped.
    const std::int64_t k = 2 - leapyear(y);
    // For 15 March 2000, K = 1 and the terms are 91 - 1 * 1 + 15 - 30 = 75. The products are
    // formed in 64 bits since 275 M overflows an int for large months, and months below zero need
    // the floor, which plain division does not give.
    const std::int64_t exact = FloorDiv(275 * std::int64_t{m}, 9) - k * FloorDiv(std::int64_t{m} + 9, 12) + d - 30;
    number.Expect(n == std::clamp<std::int64_t>(exact, INT_MIN, INT_MAX), "the day number, clamped", n);
  });
  ForTuples({{2000, years}, {60, With(HostileInts(), {31, 32, 59, 60, 365, 366, 367})}}, [&](const Tuple& t) {
    const int y = I(t[0]), n = I(t[1]);
    int month = kIntSentinel, day = kIntSentinel;
    back.Run(t, [&] { daynumber2date(y, n, &month, &day); });
    // Numbers up to 31 belong to January with no lower limit, so zero and negative ones come back
    // unchanged as the day.
    if (n <= 31) {
      back.Expect(month == 1 && day == n, "January, day n", day);
    } else if (n <= 365 + leapyear(y)) {
      back.Expect(month >= 2 && month <= 12 && day >= 1 && day <= 31, "a date in the year", month);
      back.Expect(date2daynumber(y, month, day) == n, "date2daynumber to give n back", day);
    } else {
      back.Expect(month != kIntSentinel && day != kIntSentinel, "both outputs written");
    }
  });
}

TEST(Hostile, SexagesimalSplits) {
  Sweep toDec("sexa2dec"), hms("hms2day");
  ForTuples({{10, HostileInts()}, {30, HostileInts()}, {15.5, HostileDoubles()}}, [&](const Tuple& t) {
    double v = kSentinel, f = kSentinel;
    toDec.Expect(toDec.Run(t, [&] { v = sexa2dec(I(t[0]), I(t[1]), t[2]); }).empty(), "no output");
    // Hours and minutes are ints and thus finite, so the class of the seconds alone decides which
    // result is due.
    toDec.ExpectFinite(v, KindOf(t, {2}), "a finite value");
    hms.Run(t, [&] { f = hms2day(I(t[0]), I(t[1]), t[2]); });
    hms.ExpectFinite(f, KindOf(t, {2}), "a finite fraction of a day");
  });

  Sweep split("dec2sexa"), dayHms("day2hms");
  const std::vector<double> values =
      With(HostileDoubles(), {1.5, -1.5, -0.5, 1.9999999999999, 2147483647.5, 2147483648.0,
                              -2147483648.5, -2147483649.0, 1e15});
  for (double x : values) {
    int units = kIntSentinel, min = kIntSentinel;
    double sec = kSentinel;
    split.Run({x}, [&] { dec2sexa(x, &units, &min, &sec); });
    // The units are cut toward zero, so 2147483647.5 and -2147483648.5 still fit an int while
    // 2147483648.0 and -2147483649.0 do not. The fit is tested before the cast in the next branch,
    // which would be undefined outside the range.
    if (!std::isfinite(x) || !(std::trunc(x) >= INT_MIN && std::trunc(x) <= INT_MAX)) {
      split.Expect(units == 0 && min == 0 && std::isnan(sec), "0, 0, NaN", sec);
    } else {
      // The sign is carried by the units alone: -1.5 gives -1 with minutes and seconds that are
      // not negative. For -0.5 the units are 0.
      split.Expect(units == static_cast<int>(std::trunc(x)), "the whole units with their sign", units);
      split.Expect(min >= 0 && min <= 60 && sec >= 0 && sec < 60, "minutes 0-60, seconds [0, 60)", sec);
    }

    int h = kIntSentinel, m = kIntSentinel;
    double s = kSentinel;
    dayHms.Run({x}, [&] { day2hms(x, &h, &m, &s); });
    if (!std::isfinite(x)) {
      dayHms.Expect(h == 0 && m == 0 && std::isnan(s), "0, 0, NaN", s);
    } else {
      dayHms.Expect(h >= 0 && h <= 24 && m >= 0 && m <= 59 && s >= 0 && s <= 60,
                    "hours 0-24, minutes 0-59, seconds 0-60", s);
      // A value just below a whole day may round up to 24 hours, but then nothing may be left in
      // minutes and seconds.
      dayHms.Expect(h < 24 || (m == 0 && s == 0), "24 hours only as a whole day", h);
    }
  }
}

TEST(Hostile, Epochs) {
  Sweep toJd("unix2jd"), toUnix("jd2unix"), toDate("unix2date");
  const std::vector<double> seconds = With(HostileDoubles(), {0, 86399, 315964800, 1e15, -1e15,
                                                              1.8554e14, 1.8556e14});
  for (double u : seconds) {
    double jd = kSentinel, back = kSentinel;
    toJd.Expect(toJd.Run({u}, [&] { unix2jd(u, &jd); }).empty(), "no output");
    // The reference divides by 3600 and then by 24. A single division by 86400 can differ in the
    // last bit, which the comparison would report.
    toJd.Expect(Same(jd, u / 3600 / 24 + 2440587.5), "u / 3600 / 24 + 2440587.5", jd);
    // The same numbers serve here as Julian dates. They need no calendar meaning, since the
    // conversion is a plain linear formula.
    toUnix.Run({u}, [&] { jd2unix(u, &back); });
    toUnix.Expect(Same(back, (u - 2440587.5) * 86400), "(jd - 2440587.5) * 86400", back);

    int y = kIntSentinel, m = kIntSentinel, d = kIntSentinel;
    double hours = kSentinel;
    toDate.Run({u}, [&] { unix2date(u, &y, &m, &d, &hours); });
    int jy = 0, jm = 0;
    double jday = 0;
    jd2date(jd, &jy, &jm, &jday);
    // jd2date signals a day number outside the int range with a NaN day. unix2date has an int day,
    // which cannot hold NaN, so the hours carry the mark and the date fields are 0.
    if (std::isnan(jday)) {
      toDate.Expect(y == 0 && m == 0 && d == 0 && std::isnan(hours), "0, 0, 0, NaN", hours);
    } else {
      toDate.Expect(y == jy && m == jm && d == static_cast<int>(std::floor(jday)), "jd2date's date", d);
      toDate.Expect(hours >= 0 && hours < 24, "hours in [0, 24)", hours);
    }
  }

  Sweep gpsDate("gps2utcdate");
  ForTuples({{1e9, With(HostileDoubles(), {0, 4294967295.0, -1e15, 1e15})}, {15, HostileInts()}},
            [&](const Tuple& t) {
    int y = kIntSentinel, m = kIntSentinel, d = kIntSentinel;
    double hours = kSentinel;
    gpsDate.Expect(gpsDate.Run(t, [&] { gps2utcdate(t[0], &y, &m, &d, &hours, I(t[1])); }).empty(),
                   "no output");
    int jy = 0, jm = 0;
    double jday = 0;
    // The leap seconds come from the caller, not from the table, and are taken off before the
    // division. The base value 15 is the right count for GPS second 1000000000; any int has to be
    // accepted.
    jd2date((t[0] - I(t[1])) / 86400 + 2444244.5, &jy, &jm, &jday);
    if (std::isnan(jday)) {
      gpsDate.Expect(y == 0 && m == 0 && d == 0 && std::isnan(hours), "0, 0, 0, NaN", hours);
    } else {
      gpsDate.Expect(y == jy && m == jm && d == static_cast<int>(std::floor(jday)), "jd2date's date", d);
      gpsDate.Expect(hours >= 0 && hours < 24, "hours in [0, 24)", hours);
    }
  });
}

TEST(Hostile, CalendarFieldsToGPSCount) {
  Sweep sweep("date2gps");
  const std::vector<Slot> slots = {{2011, With(HostileInts(), {1979, 1980, 2048, 9999})},
                                   {9, With(HostileInts(), {12, 13})},
                                   {14, With(HostileInts(), {5, 6, 31})},
                                   {1, With(HostileInts(), {24})},
                                   {46, With(HostileInts(), {60})},
                                   {25, With(HostileInts(), {60})}};
  ForTuples(slots, [&](const Tuple& t) {
    constexpr std::uint64_t kUntouched = 0xdeadbeefu;
    std::uint64_t count = kUntouched;
    bool threw = false;
    const std::string out = sweep.Run(t, [&] {
      try {
        date2gps(I(t[0]), I(t[1]), I(t[2]), I(t[3]), I(t[4]), I(t[5]), count);
      } catch (const std::out_of_range&) {
        threw = true;
      }
    });
    // A year before 1980 is refused with the console line. A date in 1980 before 6 January is
    // refused further down without it, so the two cases are kept apart.
    if (I(t[0]) < 1980) {
      sweep.Expect(threw && count == kUntouched && out == kBefore1980Line,
                   "std::out_of_range and the console line");
      return;
    }
    sweep.Expect(out.empty(), "no output");
    double jd = 0;
    date2jd(I(t[0]), I(t[1]), static_cast<double>(I(t[2])), &jd);
    // 2011-09-14 is day 11574 after the epoch: 11574 * 86400 + 1 * 3600 + 46 * 60 + 25 =
    // 999999985, with no leap seconds added. Each factor is 64 bits wide because the fields may be
    // any int.
    const std::int64_t days = static_cast<std::int64_t>(std::floor(jd - 2444244.5));
    const std::int64_t total = std::int64_t{I(t[5])} + 60 * std::int64_t{I(t[4])} +
                               3600 * std::int64_t{I(t[3])} + 86400 * days;
    // The sign of the whole sum decides, not the date alone: 5 January 1980 with hour 24 gives
    // exactly 0 and is accepted.
    if (total < 0) {
      sweep.Expect(threw && count == kUntouched, "std::out_of_range before the epoch");
    } else {
      sweep.Expect(!threw && count == static_cast<std::uint64_t>(total), "the 64-bit count",
                   static_cast<double>(count));
    }
  });
}

// --- QZClibrary: sidereal time, frames, site-frame directions -----------------------------------

TEST(Hostile, Mod) {
  Sweep sweep("mod");
  // Near 2.5e15 doubles are 0.5 apart, so that value has a fraction in its last bit and shows a
  // reduction that rounds. The negative multiples test the end of the range where the modulus
  // itself comes out.
  ForTuples({{370, With(HostileDoubles(), {-360, 1e16, -1e16, 2.5e15 + 0.5})},
             {360, With(HostileDoubles(), {24, -360})}},
            [&](const Tuple& t) {
    double r = kSentinel;
    sweep.Expect(sweep.Run(t, [&] { r = mod(t[0], t[1]); }).empty(), "no output");
    const double m = t[1];
    if (!(m > 0 && m < kInf) || !std::isfinite(t[0])) {
      sweep.Expect(std::isnan(r), "NaN", r);
    } else if (m == std::floor(m) && m >= 1) {
      sweep.Expect(r == ExactMod(t[0], m), "the exact remainder", r);
    } else {
      sweep.Expect(r >= 0 && r <= m, "a value in [0, modulus]", r);
    }
  });
}

const double kJ2000 = 2451545.0;

TEST(Hostile, SiderealTimeAndHorizontal) {
  Sweep lstSweep("ct2lst");
  const std::vector<double> d = HostileDoubles();
  ForTuples({{-69.25, d}, {8000.25, With(d, {1e100, -1e100})}, {kJ2000, d}}, [&](const Tuple& t) {
    double lst = kSentinel;
    lstSweep.Expect(lstSweep.Run(t, [&] { ct2lst(t[0], t[1], &lst, t[2]); }).empty(), "no output");
    lstSweep.ExpectIn(lst, 0, 24, KindOf(t, {0, 1, 2}), "lst in [0, 24)");
    // This excludes 24 itself, which would be the same sidereal time as 0. The negated form lets
    // NaN pass, since that case has been judged by the line above.
    lstSweep.Expect(!(lst >= 24), "lst below 24", lst);
  });

  Sweep toAzel("radec2azel"), toRadec("azel2radec");
  ForTuples({{-35.25, d}, {-69.25, d}, {5.5, d}, {-20, d}, {8000.25, d}, {kJ2000, d}}, [&](const Tuple& t) {
    double az = kSentinel, el = kSentinel;
    toAzel.Expect(toAzel.Run(t, [&] { radec2azel(t[0], t[1], t[2], t[3], t[4], &az, &el, t[5]); }).empty(),
                  "no output");
    const Kind all = KindOf(t, {0, 1, 2, 3, 4, 5});
    toAzel.ExpectIn(az, 0, 360, all, "az in [0, 360]");
    toAzel.ExpectIn(el, -90, 90, all, "el in [-90, 90]");

    double ra = kSentinel, dec = kSentinel;
    toRadec.Run(t, [&] { azel2radec(t[0], t[1], t[2], t[3], t[4], &ra, &dec, t[5]); });
    toRadec.ExpectIn(ra, 0, 24, all, "ra in [0, 24]");
    // The declination follows from latitude, azimuth and elevation without the time or the
    // longitude. A NaN in one of those two must spoil the right ascension and leave the
    // declination a number.
    toRadec.ExpectIn(dec, -90, 90, KindOf(t, {0, 2, 3}), "dec in [-90, 90], from lat, az, el alone");
  });
}

// A conversion between two sky frames: (lon, lat) in, (lon, lat) out, with an equinox.
using FrameConversion = void (*)(double, double, double*, double*, int);

// One row for each conversion. The two flags choose the expectations for an equinox other than
// 2000: a refusal with untouched outputs, a changed obliquity, or, with both false, no effect.
struct Frame {
  const char* name;
  FrameConversion f;
  double lonPeriod;     // 24 for a right ascension in hours, else 360
  bool onlyJ2000;       // other equinoxes write the console line and leave the outputs
  bool usesObliquity;   // other equinoxes change the obliquity
};

TEST(Hostile, GalacticAndEclipticFrames) {
  const Frame frames[] = {
      {"gal2radec", gal2radec, 24, true, false},   {"radec2gal", radec2gal, 360, true, false},
      {"gal2ecl", gal2ecl, 360, false, false},     {"ecl2gal", ecl2gal, 360, false, false},
      {"ecl2radec", ecl2radec, 24, false, true},   {"radec2ecl", radec2ecl, 360, false, true},
  };
  for (const Frame& frame : frames) {
    Sweep sweep(frame.name);
    ForTuples({{10, HostileDoubles()}, {-20, HostileDoubles()}, {2000, HostileEquinoxes()}}, [&](const Tuple& t) {
      double lon = kSentinel, lat = kSentinel;
      const int equinox = I(t[2]);
      const std::string out = sweep.Run(t, [&] { frame.f(t[0], t[1], &lon, &lat, equinox); });
      // The refusal is checked before any range, because the outputs still hold the sentinel and
      // would fail the range checks.
      if (frame.onlyJ2000 && equinox != 2000) {
        sweep.Expect(out == kEquinoxLine, "the console line once");
        sweep.Expect(lon == kSentinel && lat == kSentinel, "outputs untouched", lon);
        return;
      }
      sweep.Expect(out.empty(), "no output");
      Kind kind = KindOf(t, {0, 1});
      // Within 10000 years of J2000 the obliquity is Laskar's; far beyond it the polynomial's
      // value is meaningless and may overflow, so the results are in range or NaN.
      if (frame.usesObliquity && std::abs(equinox - 2000LL) > 10000 && kind == Kind::kTame) kind = Kind::kHuge;
      sweep.ExpectIn(lon, 0, frame.lonPeriod, kind, "a longitude in its period");
      sweep.ExpectIn(lat, -90, 90, kind, "a latitude in [-90, 90]");
    });
  }

  Sweep obliquity("ecliptic_obliquity");
  for (double jd : With(HostileDoubles(), {kJ2000, kJ2000 + 3652500, kJ2000 - 3652500, 1e12, -1e12})) {
    double eps = kSentinel;
    obliquity.Expect(obliquity.Run({jd}, [&] { eps = ecliptic_obliquity(jd); }).empty(), "no output");
    if (!std::isfinite(jd)) obliquity.Expect(std::isnan(eps), "NaN", eps);
    // 3652500 days are 100 Julian centuries, the 10000 years within which the polynomial is meant
    // to hold. Outside them any value passes.
    if (std::fabs(jd - kJ2000) <= 3652500) obliquity.Expect(eps > 22 && eps < 25, "about 23.4 degrees", eps);
  }

  Sweep precession("precess_coeffs");
  const std::vector<double> days = With(HostileInts(), {2451545, 2488070});
  ForTuples({{2451545, days}, {2488070, days}}, [&](const Tuple& t) {
    double zeta = kSentinel, z = kSentinel, theta = kSentinel;
    precession.Expect(precession.Run(t, [&] { precess_coeffs(I(t[0]), I(t[1]), &zeta, &z, &theta); }).empty(),
                      "no output");
    // The two day numbers can be up to 2^32 - 1 apart, which a 32-bit difference could not hold.
    // The angles still have to be finite at that distance.
    precession.Expect(std::isfinite(zeta) && std::isfinite(z) && std::isfinite(theta), "finite angles", zeta);
  });
}

TEST(Hostile, HorizontalCompositions) {
  Sweep ecl2az("ecl2azel"), az2ecl("azel2ecl"), gal2az("gal2azel"), az2gal("azel2gal");
  const std::vector<double> d = HostileDoubles();
  ForTuples({{-35.25, d}, {-69.25, d}, {120, d}, {-30, d}, {8000.25, d}, {kJ2000, d}, {2000, HostileEquinoxes()}},
            [&](const Tuple& t) {
    const Kind all = KindOf(t, {0, 1, 2, 3, 4, 5});
    const int equinox = I(t[6]);
    double a = kSentinel, b = kSentinel;
    ecl2az.Expect(ecl2az.Run(t, [&] { ecl2azel(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5]); }).empty(),
                  "no output");
    ecl2az.ExpectIn(a, 0, 360, all, "az in [0, 360]");
    ecl2az.ExpectIn(b, -90, 90, all, "el in [-90, 90]");
    // Both variables go back to the sentinel between calls, so that a call that writes nothing
    // cannot pass on the results of the one before it.
    a = b = kSentinel;
    az2ecl.Expect(az2ecl.Run(t, [&] { azel2ecl(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5]); }).empty(),
                  "no output");
    az2ecl.ExpectIn(a, 0, 360, all, "lambda in [0, 360]");
    az2ecl.ExpectIn(b, -90, 90, all, "beta in [-90, 90]");

    // The two galactic directions share their expectations and differ in the function called. The
    // ecliptic pair above is called without an equinox, so the last slot has no effect there.
    for (int inverse = 0; inverse < 2; ++inverse) {
      Sweep& sweep = inverse ? az2gal : gal2az;
      a = b = kSentinel;
      const std::string out = sweep.Run(t, [&] {
        if (inverse) azel2gal(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5], equinox);
        else gal2azel(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5], equinox);
      });
      if (equinox != 2000) {
        sweep.Expect(out == kEquinoxLine, "the console line once");
        sweep.Expect(a == kSentinel && b == kSentinel, "outputs untouched", a);
        continue;
      }
      sweep.Expect(out.empty(), "no output");
      sweep.ExpectIn(a, 0, 360, all, "a longitude or azimuth in [0, 360]");
      sweep.ExpectIn(b, -90, 90, all, "a latitude or elevation in [-90, 90]");
    }
  });
}

TEST(Hostile, SiteFrameDirections) {
  Sweep toRadec("quarn2radec"), toGal("quarn2gal");
  const std::vector<double> d = HostileDoubles();
  const std::vector<double> phis = With(d, {1e14, 2e14, -2e14});  // 2e14 rad: azimuth beyond 2^53 deg
  ForTuples({{100, d}, {-200, d}, {1e9, HostileUint32s()}, {0.3, d}, {1.2, phis}, {2000, HostileEquinoxes()}},
            [&](const Tuple& t) {
    // An infinite azimuth, or one of 2^53 degrees or more, has no fold: NaN.
    Kind kind = KindOf(t, {0, 1, 3, 4});
    // The azimuth is 270 degrees minus phi: 1.2 rad gives about 201.2. A phi of 1e14 rad is about
    // 5.7e15 degrees and still folds, 2e14 rad is about 1.15e16 and does not. The class is only
    // ever raised, so an infinite or NaN input keeps its own.
    if (!(std::fabs(t[4] * -kRad2Deg + 270) < kTwoPow53) && kind < Kind::kInfinite) kind = Kind::kNaN;
    double ra = kSentinel, dec = kSentinel;
    toRadec.Expect(toRadec.Run(t, [&] { quarn2radec(t[0], t[1], U32(t[2]), t[3], t[4], &ra, &dec); }).empty(),
                   "no output");
    toRadec.ExpectIn(ra, 0, 360, kind, "ra in [0, 360]");
    toRadec.ExpectIn(dec, -90, 90, kind, "dec in [-90, 90]");

    double l = kSentinel, b = kSentinel;
    const int equinox = I(t[5]);
    const std::string out = toGal.Run(t, [&] { quarn2gal(t[0], t[1], U32(t[2]), t[3], t[4], &l, &b, equinox); });
    // The equinox matters to quarn2gal alone. quarn2radec has been judged by now for the same
    // tuple, so returning here skips nothing of it.
    if (equinox != 2000) {
      toGal.Expect(out == kEquinoxLine, "the console line once");
      toGal.Expect(l == kSentinel && b == kSentinel, "outputs untouched", l);
      return;
    }
    toGal.Expect(out.empty(), "no output");
    toGal.ExpectIn(l, 0, 360, kind, "l in [0, 360]");
    toGal.ExpectIn(b, -90, 90, kind, "b in [-90, 90]");
  });
}

// --- LatLong_UTMConversion -------------------------------------------------------------------

TEST(Hostile, EllipsoidRecord) {
  Sweep sweep("Ellipsoid");
  Ellipsoid empty;
  sweep.Run({}, [&] { empty = Ellipsoid(); });
  sweep.Expect(empty.id == 0 && empty.name.empty() && empty.equatorialRadius == 0 && empty.eccSquared == 0,
               "id 0, empty name, zero radius and e2");
  // The names include zero bytes and a long text, so the record has to keep the length of the
  // string and not stop at a terminator.
  const std::string names[] = {"", "WGS-84", "\xff\xfe\x80", std::string(3, '\0'), std::string(1 << 16, 'a')};
  for (const std::string& name : names) {
    ForTuples({{23, HostileInts()}, {6378137, HostileDoubles()}, {0.00669438, HostileDoubles()}},
              [&](const Tuple& t) {
      Ellipsoid row;
      sweep.Run(t, [&] { row = Ellipsoid(I(t[0]), name, t[1], t[2]); }, name);
      // The record takes its values without judging them: NaN, negative radii and any id are kept.
      // Finding unusable rows is left to the conversions.
      sweep.Expect(row.id == I(t[0]) && row.name == name && Same(row.equatorialRadius, t[1]) &&
                       Same(row.eccSquared, t[2]),
                   "the four fields as given");
    });
  }
}

// std::string::find does not match the terminator, so a zero byte is rejected here, whereas strchr
// would accept it.
bool IsBandLetter(char c) { return std::string("CDEFGHJKLMNPQRSTUVWXZ").find(c) != std::string::npos; }

TEST(Hostile, BandLetters) {
  Sweep sweep("UTMLetterDesignator");
  struct Edge { double lat; char letter; };
  // A border belongs to the band above it, so 8 gives P, 72 gives X and the smallest negative
  // number still gives M. The exception is 84, which closes band X instead of opening another.
  // -0.0 compares equal to 0 and gives N.
  const Edge edges[] = {{kNaN, 'Z'},  {kInf, 'Z'},        {-kInf, 'Z'},       {1e300, 'Z'}, {-1e300, 'Z'},
                        {-0.0, 'N'},  {0.0, 'N'},         {kDenormMin, 'N'},  {-kDenormMin, 'M'},
                        {84, 'X'},    {84.000000000001, 'Z'}, {72, 'X'},      {-80, 'C'},
                        {-80.0000000001, 'Z'}, {-32, 'J'}, {8, 'P'},          {-1e-300, 'M'}};
  for (const Edge& e : edges) {
    char letter = '?';
    sweep.Expect(sweep.Run({e.lat}, [&] { letter = UTMLetterDesignator(e.lat); }).empty(), "no output");
    sweep.Expect(letter == e.letter, "the band letter", letter);
  }
  for (double lat = -100; lat <= 100; lat += 0.37) {
    char letter = '?';
    sweep.Run({lat}, [&] { letter = UTMLetterDesignator(lat); });
    sweep.Expect(IsBandLetter(letter), "one of C to X without I and O, or Z", letter);
  }
}

// The zone text read as the header says, by the C library itself: strtoul in base 10 (64-bit
// unsigned long), taken modulo 2^32 as a signed zone number; the hemisphere from the byte where
// reading stopped, as a signed 8-bit code above 'M'.
struct Zone {
  std::int32_t number;
  bool north;
};

Zone ReadZoneByStrtoul(const std::string& text) {
  static_assert(sizeof(unsigned long) == 8, "strtoul reads 64 bits");
  char* end = nullptr;
  // strtoul accepts signs and leading blanks, gives 0 when no digits are found and the largest
  // value on overflow. "4294967296S" therefore reads as zone 0 after the cut to 32 bits, and the
  // 32 nines read as -1.
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  const auto low = static_cast<std::uint32_t>(value);
  // The upper half of the range is turned into a negative number without a cast that leaves an
  // int. For "-5" the low word is 4294967291, its complement is 4, and -4 - 1 = -5.
  const std::int32_t number = low < 0x80000000u ? static_cast<std::int32_t>(low)
                                                : -static_cast<std::int32_t>(~low) - 1;
  // The comparison is on the signed code, so 'N' to 'Z' and lower-case letters mean north: "19h"
  // is north and "19H" south. The end of the text and bytes from 0x80 up, which are negative here,
  // mean south.
  return {number, static_cast<signed char>(*end) > 'M'};
}

std::vector<std::string> ZoneTexts() {
  return {"19H", "19N", "19", "19h", "", "H", "N", "0", "-5", "+19H", "  19H", "\t\n19 N", "+", "-",
          "60X", "61C", "2147483647N", "2147483648N", "4294967296S", "-2147483649N", "18446744073709551615N",
          "18446744073709551616H", "99999999999999999999999999999999H", "19\xc3\xa9", "\xc3\xa9" "19",
          "19\x80", "19\xff", "\xff", "19Z", "19[", "19M", std::string("19\0N", 4), std::string(1, '\0'),
          std::string(1 << 16, '9') + "N", std::string(1 << 16, ' ') + "19N"};
}

TEST(Hostile, UTMToLatitudeLongitude) {
  Sweep sweep("UTMtoLL");
  for (const std::string& text : ZoneTexts()) {
    const Zone zone = ReadZoneByStrtoul(text);
    // The zone is written again in its plainest form, since "C" and "N" fall on the two sides of
    // 'M'. Both calls then use the same projection, so a difference can come only from reading the
    // text.
    const std::string canonical = std::to_string(zone.number) + (zone.north ? "N" : "C");
    ForTuples({{23, HostileEllipsoids()}, {6099203, HostileDoubles()}, {477256, HostileDoubles()}},
              [&](const Tuple& t) {
      const int row = I(t[0]);
      double lat = kSentinel, lon = kSentinel;
      sweep.Expect(sweep.Run(t, [&] { UTMtoLL(row, t[1], t[2], text, lat, lon); }, text).empty(), "no output");
      // Row 0 is a placeholder and the usable rows are 1 to 23. For the others NaN is due whatever
      // the zone text says, so there is nothing to compare.
      if (row < 1 || row > 23) {
        sweep.Expect(std::isnan(lat) && std::isnan(lon), "NaN for the placeholder and rows off the table", lat);
        return;
      }
      double refLat = 0, refLon = 0;
      UTMtoLL(row, t[1], t[2], canonical, refLat, refLon);
      sweep.Expect(Same(lat, refLat) && Same(lon, refLon), "the result of the zone as strtoul reads it", lat);
      const Kind kind = KindOf(t, {1, 2});
      if (kind == Kind::kNaN) sweep.Expect(std::isnan(lat) && std::isnan(lon), "NaN", lat);
    });
    // The site's own coordinates give finite numbers on every real ellipsoid, in every zone.
    for (int row = 1; row <= 23; ++row) {
      double lat = kSentinel, lon = kSentinel;
      sweep.Run({double(row), 6099203, 477256}, [&] { UTMtoLL(row, 6099203, 477256, text, lat, lon); }, text);
      sweep.Expect(std::isfinite(lat) && std::isfinite(lon), "finite", lat);
    }
  }
}

TEST(Hostile, LatitudeLongitudeToUTM) {
  Sweep sweep("LLtoUTM");
  const std::vector<double> lats = With(HostileDoubles(), {-35.25, 84, -80, 90, -90, 56, 72});
  // For this longitude (lon + 180) / 360 is 2^31 - 1, the largest turn count an int holds. One
  // turn more gives 2^31 and has to be refused, so the pair marks the limit from both sides.
  const double lastTurn = 360 * (kTwoPow31 - 1) - 180;  // the fold's turn count still fits an int
  const std::vector<double> lons = With(HostileDoubles(), {-69.25, 180, -180, -190, 600, 7.7e11, -7.8e11,
                                                           lastTurn, lastTurn + 360, 1e15});
  ForTuples({{23, HostileEllipsoids()}, {-35.25, lats}, {-69.25, lons}}, [&](const Tuple& t) {
    const int row = I(t[0]);
    const double lat = t[1], lon = t[2];
    double northing = kSentinel, easting = kSentinel;
    // The zone starts with text so that a result appended to it would be noticed: the number below
    // has to begin at the first character.
    std::string zone = "previous content";
    sweep.Expect(sweep.Run(t, [&] { LLtoUTM(row, lat, lon, northing, easting, zone); }).empty(), "no output");
    const char letter = UTMLetterDesignator(lat);
    sweep.Expect(!zone.empty() && zone.back() == letter, "the band letter of lat last", zone.size());
    const double turns = (lon + 180) / 360;
    // The turn count is cut toward zero, so values down to just above -2^31 - 1 still give INT_MIN
    // and are accepted. NaN and infinite longitudes fail the negated test and land here too.
    if (!(turns > -kTwoPow31 - 1 && turns < kTwoPow31)) {
      sweep.Expect(zone == std::string("0") + letter, "zone text 0 and the letter");
      sweep.Expect(std::isnan(northing) && std::isnan(easting), "NaN numbers", northing);
      return;
    }
    char* end = nullptr;
    const long number = std::strtol(zone.c_str(), &end, 10);
    // The number has to end right before the last character, so the text is a number and one
    // letter with nothing between. Numbers below 1 are allowed for longitudes under -180.
    sweep.Expect(end == zone.c_str() + zone.size() - 1 && number >= -58 && number <= 60,
                 "a zone number from -58 to 60", static_cast<double>(number));
    if (row < 0 || row > 23 || std::isnan(lat) || std::isinf(lat)) {
      sweep.Expect(std::isnan(northing) && std::isnan(easting), "NaN numbers", northing);
    } else if (row == 0) {
      // With radius 0 just the fixed offsets remain: 500000 for the easting and, south of the
      // equator, 10000000 for the northing. A latitude of -0.0 is not below 0 and counts as north.
      sweep.Expect(easting == 500000 && northing == (lat < 0 ? 10000000 : 0), "the placeholder's numbers",
                   northing);
    } else if (std::fabs(lat) <= 90) {
      sweep.Expect(std::isfinite(northing) && std::isfinite(easting), "finite numbers", northing);
    }
  });
}

TEST(Hostile, SitePlane) {
  Sweep toXy("ne2xy"), toNe("xy2ne"), toNe4("xy2ne (uncertainties)"), toXyz("nea2xyz");
  const std::vector<double> d = HostileDoubles();
  ForTuples({{6099203, d}, {477256, d}, {1500, d}, {-3, d}}, [&](const Tuple& t) {
    double a = kSentinel, b = kSentinel, c = kSentinel, e = kSentinel;
    toXy.Expect(toXy.Run(t, [&] { ne2xy(t[0], t[1], &a, &b); }).empty(), "no output");
    toXy.ExpectFinite(a, KindOf(t, {0, 1}), "x finite");
    toXy.ExpectFinite(b, KindOf(t, {0, 1}), "y finite");
    toNe.Run(t, [&] { xy2ne(t[0], t[1], &a, &b); });
    toNe.ExpectFinite(a, KindOf(t, {0, 1}), "northing finite");
    toNe.ExpectFinite(b, KindOf(t, {0, 1}), "easting finite");
    toNe4.Run(t, [&] { xy2ne(t[0], t[1], t[2], t[3], &a, &b, &c, &e); });
    toNe4.ExpectFinite(a, KindOf(t, {0, 1}), "northing finite");
    toNe4.ExpectFinite(b, KindOf(t, {0, 1}), "easting finite");
    // Position and uncertainty are judged apart, by the slots each depends on: a NaN in an
    // uncertainty must not spoil the position, nor the other way round.
    toNe4.ExpectFinite(c, KindOf(t, {2, 3}), "dNorthing finite");
    toNe4.ExpectFinite(e, KindOf(t, {2, 3}), "dEasting finite");
    // The negated comparisons let NaN pass. It is due for NaN input and has been judged by the
    // checks above.
    toNe4.Expect(!(c < 0) && !(e < 0), "uncertainties never negative", std::min(c, e));
    toXyz.Run(t, [&] { nea2xyz(t[0], t[1], t[2], &a, &b, &c); });
    toXyz.ExpectFinite(a, KindOf(t, {0, 1}), "x finite");
    toXyz.ExpectFinite(c, KindOf(t, {0, 1, 2}), "z finite");
  });
}

// --- TShowerParams ---------------------------------------------------------------------------

std::vector<std::string> UnitTexts() {
  // The search for "deg" respects case and looks past zero bytes: "DEG" and "de\0g" leave the
  // result in radians, while "xdegx" and the text with a zero byte before "deg" ask for degrees.
  return {"rad", "deg", "", "DEG", "xdegx", std::string("de\0g", 4), std::string("\0deg", 4), "d\xc3\xa9g",
          "\xff\xfe", std::string(1 << 16, 'r'), std::string(1 << 16, 'r') + "deg"};
}

// Slots 0 to 7 fill the record; slot 8 of the test is the tolerance and is not part of it. Fields
// not named here keep the values of a new record.
TShowerParams Record(const Tuple& t) {
  TShowerParams s;
  s.fU = t[0];
  s.fV = t[1];
  s.fX = t[2];
  s.fY = t[3];
  s.fGPSSecond = U32(t[4]);
  s.fCov[1][1] = t[5];
  s.fCov[2][2] = t[6];
  s.fCov[1][2] = t[7];
  return s;
}

TEST(Hostile, ShowerRecord) {
  Sweep phi("TShowerParams::Phi"), theta("TShowerParams::Theta"), localPhi("TShowerParams::LocalPhi"),
      localTheta("TShowerParams::LocalTheta"), w("TShowerParams::W()"), wTol("TShowerParams::W(tolerance)"),
      core("TShowerParams::Northing/Easting"), sky("TShowerParams::Ra/Dec/L/B"),
      errors("TShowerParams::dPhi/dTheta");
  const std::vector<double> d = HostileDoubles();
  const std::vector<double> cosines = With(d, {1, -1, 0.6, 0.8, 0.70710678118654757, 1.0000000001});
  const std::vector<double> cores = With(d, {1e4, -1e4, 1e9});
  const std::vector<double> variances = With(d, {1e-4, -1e-4});
  ForTuples({{0.3, cosines}, {-0.4, cosines}, {100, cores}, {-200, cores}, {1e9, HostileUint32s()},
             {1e-4, variances}, {2e-4, variances}, {0, variances}, {0.05, With(d, {0.01, 1, -1})}},
            [&](const Tuple& t) {
    const TShowerParams s = Record(t);
    const double u = t[0], v = t[1];
    // Rounding makes the edge of the unit circle delicate: with both cosines 0.70710678118654757
    // the sum is 1 + 2^-52. W() then has to be NaN while Theta is still a number, which is why two
    // domains are kept.
    const double sq = u * u + v * v;
    const bool inDomain = sq <= 1;  // false for NaN too
    // Theta's arcsine is of sqrt(u^2 + v^2), which rounds to 1 for u^2 + v^2 = 1 + 2^-52.
    const bool thetaDomain = std::sqrt(sq) <= 1;
    const std::string unit = "rad";
    double a = kSentinel, b = kSentinel;

    phi.Expect(phi.Run(t, [&] { a = s.Phi(unit); }).empty(), "no output");
    if (std::isnan(u) || std::isnan(v)) phi.Expect(std::isnan(a), "NaN", a);
    else phi.Expect(a >= -kPi && a <= kPi, "phi in [-pi, pi]", a);

    theta.Run(t, [&] { a = s.Theta(unit); });
    if (thetaDomain) theta.Expect(a >= 0 && a <= kPi / 2, "theta in [0, pi/2]", a);
    else theta.Expect(std::isnan(a), "NaN beyond the unit circle", a);

    const Kind coreKind = KindOf(t, {2, 3});
    localPhi.Run(t, [&] { a = s.LocalPhi(unit); });
    localTheta.Run(t, [&] { b = s.LocalTheta(unit); });
    // The local angles also use the core position, so they need a finite core on top of a
    // direction within the unit circle. The other angles ignore the core.
    if (!inDomain || coreKind == Kind::kNaN || coreKind == Kind::kInfinite) {
      localPhi.Expect(std::isnan(a), "NaN beyond the unit circle or for a NaN or infinite core", a);
      localTheta.Expect(std::isnan(b), "NaN beyond the unit circle or for a NaN or infinite core", b);
    } else {
      localPhi.ExpectIn(a, -kPi, kPi, coreKind, "local phi in [-pi, pi]");
      localTheta.ExpectIn(b, 0, kPi / 2, coreKind, "local theta in [0, pi/2]");
    }

    w.Run(t, [&] { a = s.W(); });
    if (inDomain) w.Expect(a >= 0 && a <= 1, "a cosine in [0, 1]", a);
    else w.Expect(std::isnan(a), "NaN", a);

    // W with a tolerance may rewrite fU and fV, so it runs on a copy, and s stays valid for the
    // checks that follow.
    TShowerParams n = s;
    const double tolerance = t[8];
    wTol.Run(t, [&] { a = n.W(tolerance); });
    if (inDomain) {
      wTol.Expect(a >= 0 && a <= 1 && Same(n.fU, u) && Same(n.fV, v), "W() and the record unchanged", a);
    } else if (sq > 1 && sq < 1 + tolerance) {
      wTol.Expect(a == 0 && n.fU * n.fU + n.fV * n.fV <= 1, "0 and a record on the unit circle", a);
      wTol.Expect(std::fabs(n.fU * n.fU + n.fV * n.fV - 1) < 1e-15, "u^2 + v^2 = 1", n.fU);
    } else {
      wTol.Expect(std::isnan(a) && Same(n.fU, u) && Same(n.fV, v), "NaN and the record unchanged", a);
    }

    core.Run(t, [&] {
      a = s.Northing();
      b = s.Easting();
    });
    core.ExpectFinite(a, coreKind, "northing finite");
    core.ExpectFinite(b, coreKind, "easting finite");

    // The sky direction at the plane's origin, through quarn2radec and quarn2gal.
    double ra = kSentinel, dec = kSentinel, l = kSentinel, gb = kSentinel;
    sky.Expect(sky.Run(t, [&] {
      ra = s.Ra();
      dec = s.Dec();
      l = s.L();
      gb = s.B();
    }).empty(), "no output");
    double refRa = 0, refDec = 0, refL = 0, refB = 0;
    // The accessors have to match a direct call at the origin of the plane, so the core position
    // in the record has no influence on the sky direction.
    quarn2radec(0, 0, s.fGPSSecond, s.Theta("rad"), s.Phi("rad"), &refRa, &refDec);
    quarn2gal(0, 0, s.fGPSSecond, s.Theta("rad"), s.Phi("rad"), &refL, &refB, 2000);
    // l is left out because its range is -180 to 180 while quarn2gal gives 0 to 360, so equal
    // directions may differ by 360. It is held to its range below.
    sky.Expect(Same(ra, refRa) && Same(dec, refDec) && Same(gb, refB), "quarn2radec's and quarn2gal's", ra);
    const Kind dirKind = thetaDomain ? Kind::kTame : Kind::kNaN;
    sky.ExpectIn(ra, 0, 360, dirKind, "ra in [0, 360]");
    sky.ExpectIn(dec, -90, 90, dirKind, "dec in [-90, 90]");
    sky.ExpectIn(l, -180, 180, dirKind, "l in [-180, 180]");
    sky.ExpectIn(gb, -90, 90, dirKind, "b in [-90, 90]");

    errors.Run(t, [&] {
      a = s.dPhi(unit);
      b = s.dTheta(unit);
    });
    // A negative variance may lead to NaN, which the negated comparisons accept; what they forbid
    // is a negative uncertainty.
    errors.Expect(!(a < 0) && !(b < 0), "uncertainties never negative", std::min(a, b));
    if (!thetaDomain) errors.Expect(std::isnan(a) && std::isnan(b), "NaN beyond the unit circle", a);
  });

  // Unit texts: "deg" anywhere gives the radian value times 57.29577951308232.
  Sweep units("TShowerParams angle functions, unit texts");
  TShowerParams s;
  s.fU = 0.3;
  s.fV = -0.4;
  s.fX = 1000;
  s.fCov[1][1] = s.fCov[2][2] = 1e-4;
  for (const std::string& unit : UnitTexts()) {
    const bool degrees = unit.find("deg") != std::string::npos;
    double got[6] = {0, 0, 0, 0, 0, 0};
    units.Run({}, [&] {
      got[0] = s.Phi(unit);
      got[1] = s.Theta(unit);
      got[2] = s.LocalPhi(unit);
      got[3] = s.LocalTheta(unit);
      got[4] = s.dPhi(unit);
      got[5] = s.dTheta(unit);
    }, unit);
    const double rad[6] = {s.Phi("rad"), s.Theta("rad"), s.LocalPhi("rad"), s.LocalTheta("rad"),
                           s.dPhi("rad"), s.dTheta("rad")};
    for (int i = 0; i < 6; ++i) {
      // Equality holds bit for bit because degrees are one multiplication of the finished radian
      // value. A conversion at an earlier step could round differently.
      units.Expect(got[i] == (degrees ? rad[i] * kRad2Deg : rad[i]), "radians, or degrees for \"deg\"", got[i]);
    }
  }
}

// --- TQZSky ----------------------------------------------------------------------------------

void ExpectSkyOutputs(Sweep& sweep, const TQZSky& sky, Kind angles) {
  // The time part depends on the date alone, so it has to be finite even when the direction is
  // NaN. The class passed in describes the two angles and applies just to the coordinates derived
  // from them.
  sweep.Expect(std::isfinite(sky.fJD), "a finite Julian date", sky.fJD);
  sweep.Expect(std::isfinite(sky.fDeltaPsi) && std::isfinite(sky.fDeltaEps) && std::isfinite(sky.fEps) &&
                   std::isfinite(sky.fSunLong),
               "finite nutation and obliquity", sky.fEps);
  sweep.Expect(sky.fGST > -24 && sky.fGST < 24, "GST in (-24, 24)", sky.fGST);
  sweep.ExpectIn(sky.fDec, -90, 90, angles, "fDec in [-90, 90]");
  sweep.ExpectIn(sky.fGalB, -90, 90, angles, "fGalB in [-90, 90]");
  sweep.ExpectIn(sky.fGalL, -180, 180, angles, "fGalL in (-180, 180]");
  // The range check above has a closed lower end, but -180 is the same longitude as 180 and just
  // the latter is used. NaN passes here.
  sweep.Expect(!(sky.fGalL <= -180), "fGalL above -180", sky.fGalL);
  // GST may be negative, and the right ascension follows it without a further fold, so the range 0
  // to 360 is promised only for a GST of 0 or more.
  if (sky.fGST >= 0) sweep.ExpectIn(sky.fRA, 0, 360, angles, "fRA in [0, 360]");
  else sweep.ExpectFinite(sky.fRA, angles, "fRA finite");
}

TEST(Hostile, SkyPointFromCalendarFields) {
  Sweep sweep("TQZSky::SetPoint (calendar)");
  const std::vector<double> ints = HostileInts();
  const std::vector<double> az = With(HostileDoubles(), {180, -180, 190, -190, 539, -539, 540, -541});
  ForTuples({{2000, With(ints, {1582, 1583, 1899})}, {1, With(ints, {10, 12, 13})}, {1, With(ints, {4, 15, 31})},
             {12, With(ints, {23, 24})}, {0, ints}, {0, ints}, {30, az}, {45, With(HostileDoubles(), {90, -90})}},
            [&](const Tuple& t) {
    TQZSky sky;
    sweep.Expect(sweep.Run(t, [&] { sky.SetPoint(I(t[0]), I(t[1]), I(t[2]), I(t[3]), I(t[4]), I(t[5]), t[6], t[7]); })
                     .empty(),
                 "no output");
    sweep.Expect(sky.fDate.year == I(t[0]) && sky.fDate.month == I(t[1]) && sky.fDate.day == I(t[2]), "the date");
    // The expression repeats the order of the operations, because the comparison is exact.
    // Dividing by 60.0 and 3600.0 also keeps the minutes and seconds from being cut to whole
    // hours.
    sweep.Expect(sky.fDate.hour == I(t[3]) + I(t[4]) / 60.0 + I(t[5]) / 3600.0, "hour + min/60 + s/3600",
                 sky.fDate.hour);
    double folded = t[6];
    // One turn is added or taken off, not a full reduction: 190 becomes -170 and 540 becomes 180,
    // but -541 becomes -181 and stays outside. That is why the range below is asked for up to 540
    // only.
    if (folded < -180) folded += 360;
    if (folded > 180) folded -= 360;
    sweep.Expect(Same(sky.fAz, folded), "the azimuth folded once", sky.fAz);
    if (std::fabs(t[6]) <= 540) sweep.Expect(sky.fAz >= -180 && sky.fAz <= 180, "fAz in [-180, 180]", sky.fAz);
    // fLong is 69.25 where the free functions in these tests take -69.25 with the same latitude,
    // so the sign must not be carried over from one to the other.
    sweep.Expect(Same(sky.fAlt, t[7]) && sky.fLong == 69.25 && sky.fLat == -35.25, "altitude and site kept");
    ExpectSkyOutputs(sweep, sky, KindOf(t, {6, 7}));
  });
}

TEST(Hostile, SkyPointFromUnixSecond) {
  Sweep sweep("TQZSky::SetPoint (Unix second)");
  const std::vector<double> d = HostileDoubles();
  for (const long u : UnixSeconds()) ForTuples({{0.2, d}, {1.1, d}}, [&](const Tuple& t) {
    TQZSky sky;
    // The second is passed as text for the report, since a double could not show values near the
    // ends of a long exactly.
    sweep.Expect(sweep.Run(t, [&] { sky.SetPoint(u, t[0], t[1]); }, std::to_string(u)).empty(), "no output");
    if (!BrokenDown(u)) {
      const double out[] = {sky.fDate.hour, sky.fDeltaPsi, sky.fDeltaEps, sky.fSunLong, sky.fEps, sky.fRA,
                            sky.fDec, sky.fAz, sky.fAlt, sky.fGalL, sky.fGalB, sky.fJD, sky.fGST};
      // Ints cannot hold NaN, so the date fields are 0 and every floating-point output is NaN. The
      // site is no output and has to survive for the next call.
      sweep.Expect(sky.fDate.year == 0 && sky.fDate.month == 0 && sky.fDate.day == 0, "date fields 0");
      for (double x : out) sweep.Expect(std::isnan(x), "every other output NaN", x);
      sweep.Expect(sky.fLong == 69.25 && sky.fLat == -35.25, "the site kept");
      return;
    }
    const Civil c = CivilFromUnix(u);
    TQZSky ref;
    // The direction is turned into altitude and azimuth in degrees: theta 0.2 rad gives an
    // altitude of about 78.54, and phi 1.1 rad an azimuth of about -153.03. A separate object
    // serves as reference, so no state is shared.
    ref.SetPoint(static_cast<int>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                 -90 - t[1] * (180 / kPi), 90 - t[0] * (180 / kPi));
    const double got[] = {sky.fDate.hour, sky.fRA, sky.fDec, sky.fAz, sky.fAlt, sky.fGalL, sky.fGalB, sky.fJD, sky.fGST};
    const double want[] = {ref.fDate.hour, ref.fRA, ref.fDec, ref.fAz, ref.fAlt, ref.fGalL, ref.fGalB, ref.fJD, ref.fGST};
    sweep.Expect(sky.fDate.year == ref.fDate.year && sky.fDate.month == ref.fDate.month &&
                     sky.fDate.day == ref.fDate.day,
                 "the UTC date of the second");
    // The bound repeats the length of both lists, so a field has to be added to the two of them
    // and to the bound together.
    for (int i = 0; i < 9; ++i) sweep.Expect(Same(got[i], want[i]), "the calendar form's fields", got[i]);
  });
}

TEST(Hostile, SkyPointFromShower) {
  Sweep sweep("TQZSky::SetPoint (shower)");
  const std::vector<double> cosines = With(HostileDoubles(), {1, 0.8, 0.6});
  ForTuples({{0.3, cosines}, {-0.4, cosines}, {1e9, HostileUint32s()}}, [&](const Tuple& t) {
    TShowerParams shower;
    shower.fU = t[0];
    shower.fV = t[1];
    shower.fGPSSecond = U32(t[2]);
    TQZSky sky, ref;
    sweep.Expect(sweep.Run(t, [&] { sky.SetPoint(shower); }).empty(), "no output");
    // The sum is formed in 64 bits from the unsigned second, so that records after 2038 keep their
    // date, and the leap seconds come from the independent scan.
    const std::int64_t u = std::int64_t{shower.fGPSSecond} + 315964800 - LeapsAtGPS(shower.fGPSSecond);
    ref.SetPoint(static_cast<long>(u), shower.Theta("rad"), shower.Phi("rad"));
    const double got[] = {sky.fRA, sky.fDec, sky.fAz, sky.fAlt, sky.fGalL, sky.fGalB, sky.fJD, sky.fGST};
    const double want[] = {ref.fRA, ref.fDec, ref.fAz, ref.fAlt, ref.fGalL, ref.fGalB, ref.fJD, ref.fGST};
    for (int i = 0; i < 8; ++i) sweep.Expect(Same(got[i], want[i]), "the Unix-second form's fields", got[i]);
  });
}

TEST(Hostile, SkyPointSteps) {
  Sweep jd("TQZSky::ut2jd"), gmst("TQZSky::ut2gmst"), gst("TQZSky::ut2gst");
  const std::vector<double> ints = HostileInts();
  const std::vector<double> d = HostileDoubles();
  ForTuples({{2000, ints}, {1, ints}, {1, ints}, {12, d}, {-0.004, d}, {23.44, d}}, [&](const Tuple& t) {
    // Each step is called alone on a new object with its input fields set by hand. This reaches
    // values that SetPoint would not hand from one step to the next.
    TQZSky sky;
    sky.fDate = TQZSky::Date{I(t[0]), I(t[1]), I(t[2]), t[3]};
    sky.fDeltaPsi = t[4];
    sky.fEps = t[5];
    double x = kSentinel;
    jd.Expect(jd.Run(t, [&] { x = sky.ut2jd(sky.fDate); }).empty(), "no output");
    jd.ExpectFinite(x, KindOf(t, {3}), "a finite Julian date");
    gmst.Run(t, [&] { x = sky.ut2gmst(); });
    // The mean sidereal time uses the date alone, so NaN in the nutation or the obliquity must not
    // reach it. The apparent time below takes all three and has to give NaN then.
    gmst.ExpectFinite(x, KindOf(t, {3}), "a finite mean sidereal time");
    gst.Run(t, [&] { x = sky.ut2gst(); });
    const Kind kind = KindOf(t, {3, 4, 5});
    // Very large finite input may overflow on the way, so NaN is allowed there, but a number
    // outside the range is not.
    if (kind == Kind::kNaN || kind == Kind::kInfinite) gst.Expect(std::isnan(x), "NaN", x);
    else gst.Expect(std::isnan(x) || (x > -24 && x < 24), "GST in (-24, 24)", x);
  });

  Sweep nut("TQZSky::nut");
  for (double x : With(d, {2451545, 2415020, 1e12, -1e12, 7.8e11})) {
    TQZSky sky;
    // nut reads the Julian date from the object and writes four fields, so fJD has to be set
    // first; the date fields play no part in this check.
    sky.fJD = x;
    nut.Expect(nut.Run({x}, [&] { sky.nut(); }).empty(), "no output");
    const double out[] = {sky.fDeltaPsi, sky.fDeltaEps, sky.fSunLong, sky.fEps};
    for (double o : out) nut.ExpectFinite(o, KindOf(x), "finite nutation, longitude and obliquity");
  }

  Sweep ho2eq("TQZSky::ho2eq"), eq2gal("TQZSky::eq2gal");
  ForTuples({{30, d}, {45, d}, {-35.25, d}, {69.25, d}, {7.5, d}}, [&](const Tuple& t) {
    TQZSky sky;
    sky.fAz = t[0];
    sky.fAlt = t[1];
    sky.fLat = t[2];
    sky.fLong = t[3];
    sky.fGST = t[4];
    ho2eq.Expect(ho2eq.Run(t, [&] { sky.ho2eq(); }).empty(), "no output");
    // The declination needs azimuth, altitude and latitude. Longitude and sidereal time enter with
    // the right ascension, so they count for its class alone.
    ho2eq.ExpectIn(sky.fDec, -90, 90, KindOf(t, {0, 1, 2}), "fDec in [-90, 90]");
    const Kind raKind = KindOf(t, {0, 1, 2, 3, 4});
    // The right ascension is folded for a sidereal time in its usual range and a longitude within
    // 180 degrees. Outside these a finite number is all that is asked.
    if (t[4] >= 0 && t[4] < 24 && std::fabs(t[3]) <= 180) ho2eq.ExpectIn(sky.fRA, 0, 360, raKind, "fRA in [0, 360]");
    else ho2eq.ExpectFinite(sky.fRA, raKind, "fRA finite");

    // The first two slots are used again as right ascension and declination, so eq2gal gets raw
    // extremes instead of the tidy results of ho2eq.
    sky.fRA = t[0];
    sky.fDec = t[1];
    eq2gal.Run(t, [&] { sky.eq2gal(); });
    const Kind kind = KindOf(t, {0, 1});
    eq2gal.ExpectIn(sky.fGalL, -180, 180, kind, "fGalL in (-180, 180]");
    eq2gal.Expect(!(sky.fGalL <= -180), "fGalL above -180", sky.fGalL);
    eq2gal.ExpectIn(sky.fGalB, -90, 90, kind, "fGalB in [-90, 90]");
  });
}

// The site's calculator: built at load with the site, then an ordinary object.
TEST(Hostile, GlobalCalculator) {
  Sweep sweep("gQZSky.SetPoint");
  // This runs before the first SetPoint of the test and shows that the site is in place without
  // any call to set it.
  sweep.Expect(gQZSky.fLong == 69.25 && gQZSky.fLat == -35.25, "the site at load", gQZSky.fLong);
  ForTuples({{2000, HostileInts()}, {30, HostileDoubles()}, {45, HostileDoubles()}}, [&](const Tuple& t) {
    sweep.Run(t, [&] { gQZSky.SetPoint(I(t[0]), 6, 1, 12, 0, 0, t[1], t[2]); });
    TQZSky ref;
    ref.SetPoint(I(t[0]), 6, 1, 12, 0, 0, t[1], t[2]);
    // The global object is used again for every tuple while the reference is new each time. Equal
    // results show that nothing from an earlier point, NaN included, is carried into the next.
    sweep.Expect(Same(gQZSky.fRA, ref.fRA) && Same(gQZSky.fGalB, ref.fGalB), "a local object's result",
                 gQZSky.fRA);
  });
}

}  // namespace
