// Hostile input to kVornUtil: leap seconds, Unix seconds, civil time and date texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostileReferences.h"
#include "QZClibrary.h"
#include "TVornUtil.h"

namespace {

using namespace qzchostile;

// Restores kVornUtil::LeapVal when the test that overwrote it ends.
class LeapTableGuard {
 public:
  // Must be constructed before the first write to the table, or it would save the overwritten
  // values. The table is static, so a change left behind would reach every later test in the
  // process.
  LeapTableGuard() {
    std::copy(std::begin(kVornUtil::LeapVal), std::end(kVornUtil::LeapVal), saved_);
  }
  // Being a destructor, this also runs when the test ends early through a return or an exception.
  ~LeapTableGuard() { std::copy(std::begin(saved_), std::end(saved_), kVornUtil::LeapVal); }

 private:
  std::int32_t saved_[kVornUtil::LeapValCount];
};

// The neighbours 46828800 and 46828801, and 1167264017 and 1167264018, test both sides of a leap
// second. The two negative values map to Unix seconds 0 and -1 when no leap seconds are counted.
std::vector<double> GPSInts() {
  return With(HostileInts(), {46828800, 46828801, 1119744016, 1167264017, 1167264018, 1000000000,
                              -315964800, -315964801});
}

TEST(Hostile, LeapSecondsAndUnixSeconds) {
  Sweep leap("kVornUtil::Leap"), unixSecond("kVornUtil::UNIXsecond"), utc("kVornUtil::UTCsecond");
  for (double g : GPSInts()) {
    const int gps = I(g);
    int n = -1;
    leap.Expect(leap.Run({g}, [&] { n = kVornUtil::Leap(gps); }).empty(), "no output");
    leap.Expect(n == LeapsAtGPS(gps), "the leap seconds before it", n);
    std::int64_t u = 0;
    unixSecond.Run({g}, [&] { u = kVornUtil::UNIXsecond(gps); });
    // The sum needs 64 bits because INT_MAX + 315964800 does not fit an int. For 1000000000, with
    // 15 leap seconds, it is 1315964785.
    unixSecond.Expect(u == std::int64_t{gps} + 315964800 - n,
                      "gps + 315964800 - Leap(gps) in 64 bits", static_cast<double>(u));
    std::uint32_t u32 = 0;
    utc.Run({g}, [&] { u32 = kVornUtil::UTCsecond(gps); });
    // A time before 1970 wraps: Unix second -1 is expected as 4294967295.
    utc.Expect(u32 == static_cast<std::uint32_t>(u), "UNIXsecond modulo 2^32", u32);
  }
}

// A caller may write anything into the table: the lookups must stay defined (no signed
// overflow of entry + k), whatever order the entries are in.
TEST(Hostile, OverwrittenLeapTable) {
  // Declared ahead of the loop that overwrites the table, so the true values are the ones saved.
  LeapTableGuard guard;
  Sweep sweep("Leap, UNIXsecond, gps2jd, StringDate2GPS with a hostile LeapVal");
  // INT_MAX - 17 is the largest entry to which 17 can be added without overflow; INT_MAX overflows
  // an int as soon as any positive k is added.
  const std::int32_t fills[] = {INT_MIN, -1, 0, INT_MAX - 17, INT_MAX};
  for (std::int32_t fill : fills) {
    for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
      // At even k, entry + k is exactly INT_MAX, the last sum that fits; odd k take the fill.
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
      // With meaningless entries there is no true leap count to compare with, so only the range is
      // required. The next check then ties UNIXsecond to whatever count Leap gave.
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
    sweep.Run(
        {double(fill)}, [&] { kVornUtil::StringDate2GPS(text, gps); }, text);
    // 999999985 is the text's count since the GPS epoch before leap seconds: 11574 days of 86400 s
    // plus 6385 s for 01:46:25.
    sweep.Expect(gps == 999999985u + static_cast<unsigned>(LeapsAtUTC(999999985)),
                 "the UTC count plus the entries at or before it", static_cast<double>(gps));
  }
}

TEST(Hostile, UTCBreakdowns) {
  Sweep six("kVornUtil::UTC2Date (six fields)"), five("kVornUtil::UTC2Date (five fields)"),
      three("kVornUtil::UTC2Date (three fields)");
  for (const long u : UnixSeconds()) {
    const double x = static_cast<double>(u);  // for the report only
    // The fields are in the order day, month, year, hour, minute, second, so f[2] is the year. The
    // shorter overloads drop fields from the end.
    int f[6] = {kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel};
    six.Expect(
        six.Run({x}, [&] { kVornUtil::UTC2Date(u, f[0], f[1], f[2], f[3], f[4], f[5]); }).empty(),
        "no output");
    int g[5] = {kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel, kIntSentinel};
    five.Run({x}, [&] { kVornUtil::UTC2Date(u, g[0], g[1], g[2], g[3], g[4]); });
    int h[3] = {kIntSentinel, kIntSentinel, kIntSentinel};
    three.Run({x}, [&] { kVornUtil::UTC2Date(u, h[0], h[1], h[2]); });
    // A second that cannot be broken down must leave all outputs as the caller set them; there is
    // then no reference date, so the loop moves on.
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
    // The six fields have just been checked against the reference, so agreeing with them is enough
    // for the shorter forms.
    for (int i = 0; i < 5; ++i) five.Expect(g[i] == f[i], "the leading fields of the six", g[i]);
    for (int i = 0; i < 3; ++i) three.Expect(h[i] == f[i], "the leading fields of the six", h[i]);
  }

  Sweep gps2date("kVornUtil::GPS2Date");
  for (double x : HostileUint32s()) {
    const std::uint32_t gps = U32(x);
    // The two arrays start with different values, so they cannot compare equal merely because
    // neither call wrote to them.
    int f[6] = {0, 0, 0, 0, 0, 0}, r[6] = {1, 1, 1, 1, 1, 1};
    gps2date.Run({x}, [&] { kVornUtil::GPS2Date(gps, f[0], f[1], f[2], f[3], f[4], f[5]); });
    // The count becomes a long before the addition, since a 32-bit unsigned sum would wrap for
    // late seconds. No leap seconds are taken off here. The largest count, 4294967295 s, is about
    // 136.1 years, hence the upper year 2116.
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
    // Flooring carries months below 1 backwards: month 0 gives months = -1 and carry = -1, so
    // December of the year before. Month 13 gives carry 1 and January of the next year.
    const std::int64_t carry = FloorDiv(months, 12);
    const std::int64_t tmYear = std::int64_t{year} - 1900 + carry;
    // The day is added as an offset from the first of the month, so any value is valid. January
    // 32, 2000 is day 10957 + 31 = 10988, or second 949363200, the start of February 1.
    const std::int64_t seconds =
        (DaysFromCivil(year + carry, months - 12 * carry + 1, 1) + day - 1) * 86400;
    // Form 1 is the overload without an hour, which must behave as if the hour were 12; its report
    // is cut to the three arguments it takes.
    for (int form = 0; form < 2; ++form) {
      Sweep& sweep = form == 0 ? withHour : atNoon;
      const int h = form == 0 ? hour : 12;
      long result = 0;
      sweep.Expect(sweep
                       .Run(
                           form == 0 ? t : Tuple(t.begin(), t.begin() + 3),
                           [&] {
        result = form == 0 ? kVornUtil::Date2UTC(day, month, year, hour)
                           : kVornUtil::Date2UTC(day, month, year);
                           })
                       .empty(),
                   "no output");
      const std::int64_t expected = seconds + std::int64_t{h} * 3600;
      // Large days or hours can move the date into another year, so the year of the result is
      // checked as well as the carried input year. Both must fit an int once 1900 is taken off.
      const std::int64_t resultYear = CivilFromUnix(expected).year;
      const bool representable = tmYear >= INT_MIN && tmYear <= INT_MAX &&
                                 resultYear - 1900 >= INT_MIN && resultYear - 1900 <= INT_MAX;
      // Every valid result is a multiple of 3600, so -1 cannot be mistaken for a real second.
      sweep.Expect(result == (representable ? expected : -1),
                   representable ? "the normalised Unix second" : "-1",
                   static_cast<double>(result));
    }
  });
}

TEST(Hostile, DateTextOfGPSSecond) {
  Sweep sweep("kVornUtil::UTCDate");
  for (double g : GPSInts()) {
    std::string text;
    sweep.Expect(sweep.Run({g}, [&] { text = kVornUtil::UTCDate(I(g)); }).empty(), "no output");
    sweep.Expect(text == qzctest::AsctimeText(kVornUtil::UNIXsecond(I(g))),
                 "asctime's text of UNIXsecond");
    // This is asctime's text without its newline. The length is fixed because int GPS seconds
    // reach only from 1911 to 2048, so the year has four digits.
    sweep.Expect(text.size() == 24, "24 characters", static_cast<double>(text.size()));
  }
}

std::vector<std::string> DateTexts() {
  // Texts with NUL bytes are built with an explicit length, since a plain literal would end at the
  // first NUL. The en dash literals are split so that the digits 09 are not read as part of the
  // hex escape. 2038-01-19 03:14:08 and 2106-02-07 06:28:16 are Unix seconds 2^31 and 2^32, and
  // 2048-01-24 03:14:08 is 2^31 seconds after the GPS epoch.
  std::vector<std::string> texts = {
      "",
      "2",
      "2011-09-14",
      "2011-09-14 01:46",
      "2011-09-14 01:46:",  // 16 characters
      "2011-09-14 01:46:2",
      "2011-09-14 01:46:25",
      "2011/09/14T01:46:25",
      "2011-09-14 01:46:25.5 UTC",
      "1980-01-06 00:00:00",
      "1980-01-05 23:59:59",  // the second before the epoch
      "1980-01-01 00:00:00",
      "1979-12-31 23:59:59",
      "0000-00-00 00:00:00",
      "-999-01-01 00:00:00",
      "+198-01-01 00:00:00",
      " 201-01-01 00:00:00",
      "9999-99-99 99:99:99",
      "2015-07-01 00:00:00",
      "2015-06-30 23:59:60",
      "2017-01-01 00:00:00",
      "2016-12-31 23:59:59",
      "2038-01-19 03:14:08",
      "2048-01-24 03:14:08",
      "2106-02-07 06:28:16",
      "9999-12-31 23:59:59",
      "2011-9-14 1:46:25  ",
      "2011-+9-14 -1:-6:-5",
      "2011-ab-cd ef:gh:ij",
      "abcd-ef-gh ij:kl:mn",
      "2011-09-14 01:46:2\xff",
      "\xff\xfe\xfd\xfc-09-14 01:46:25",
      "2011-\xc3\xa9-14 01:46:25",
      "2011\xe2\x80\x93"
      "09\xe2\x80\x93"
      "14 01:46:25",
      "2011-09-14\t01:46:25",
      "    -  -     :  :  ",
      std::string("2011-09-14 01:46:25", 19).replace(5, 1, std::string(1, '\0')),
      std::string("2011\0009-14 01:46:25", 19),
      std::string(17, '\0'),
      std::string(19, '9'),
      std::string(19, '-'),
      std::string(1 << 16, '7'),
      "2011-09-14 01:46:25" + std::string(1 << 16, 'x')};
  // Every length from 0 to 24 of a long usual text, and of non-numeric bytes.
  const std::string usual = "2012-06-30 23:59:59 and more";
  // These lengths cover both sides of the 17-character minimum that the test below relies on.
  for (std::size_t n = 0; n <= 24; ++n) {
    texts.push_back(usual.substr(0, n));
    texts.push_back(std::string(n, '\x80'));
  }
  return texts;
}

TEST(Hostile, DateTextsToGPSSeconds) {
  Sweep sweep("kVornUtil::StringDate2GPS");
  for (const std::string& original : DateTexts()) {
    // The call gets a copy, so the original remains to show whether the text was altered.
    std::string text = original;
    constexpr std::uint64_t kUntouched = 0xdeadbeefu;
    std::uint64_t gps = kUntouched;
    bool threw = false;
    const std::string out = sweep.Run(
        {},
        [&] {
      try {
        kVornUtil::StringDate2GPS(text, gps);
      } catch (const std::out_of_range&) {
        threw = true;
      }
        },
        original);
    sweep.Expect(text == original, "the text unchanged");
    // The length is judged before the content: a shorter text throws in silence, even if its year
    // is before 1980. "2011-09-14 01:46" has 16 characters and is refused.
    if (original.size() < 17) {
      sweep.Expect(threw && gps == kUntouched && out.empty(), "std::out_of_range, no output");
      continue;
    }
    const qzctest::DateTextFields f = qzctest::ReadDateText(original);
    if (f.year < 1980) {
      sweep.Expect(threw && gps == kUntouched, "std::out_of_range", f.year);
      sweep.Expect(out == kBefore1980Line, "the console line");
      continue;
    }
    sweep.Expect(out.empty(), "no output");
    std::uint64_t count = 0;
    // date2gps serves as the reference, also for failures: for "1980-01-05 23:59:59" it throws,
    // and StringDate2GPS must then throw as well and leave gps alone.
    try {
      date2gps(f.year, f.month, f.day, f.hour, f.minute, f.second, count);
    } catch (const std::out_of_range&) {
      sweep.Expect(threw && gps == kUntouched, "std::out_of_range, as date2gps");
      continue;
    }
    // The text is UTC, so the leap seconds are added to reach GPS time: 999999985 + 15 =
    // 1000000000.
    const std::uint64_t expected =
        count + static_cast<unsigned>(LeapsAtUTC(static_cast<std::int64_t>(count)));
    sweep.Expect(!threw && gps == expected, "date2gps's count plus its leap seconds",
                 static_cast<double>(gps));
  }
}

}  // namespace
