// Hostile input to the Julian dates, calendar arithmetic and epochs of QZClibrary.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostileReferences.h"
#include "QZClibrary.h"

namespace {

using namespace qzchostile;

// Each output starts at a sentinel, so one that the call never writes fails its check. The
// reference repeats the expected arithmetic in the same order, which is why exact equality can
// stand in place of a tolerance. With no leap seconds counted, second 86400 gives a day count of 1
// and JD 2444245.5.
TEST(Hostile, JulianDateOfGPSSecond) {
  Sweep split("gps2jd (split)"), whole("gps2jd (whole)");
  for (double x : HostileUint32s()) {
    const std::uint32_t gps = U32(x);
    double base = kSentinel, days = kSentinel, jd = kSentinel;
    split.Expect(split.Run({x}, [&] { gps2jd(gps, &base, &days); }).empty(), "no output");
    whole.Run({x}, [&] { gps2jd(gps, &jd); });
    // The count is widened to 64 bits before the subtraction, so the difference is signed and
    // cannot wrap as a 32-bit unsigned one would.
    const double expected = static_cast<double>(std::int64_t{gps} - LeapsAtGPS(gps)) / 86400;
    split.Expect(base == 2444244.5, "the GPS epoch as base", base);
    split.Expect(days == expected, "(gps - leap seconds) / 86400", days);
    whole.Expect(jd == expected + 2444244.5, "the day count plus 2444244.5", jd);
  }
}

// The order is year, month, day, and the first number of each slot is the ordinary value it holds
// while other slots vary. Years 1582 and 1583 surround the Gregorian reform, -4712 is the year in
// which JD 0 falls, and months 12 and 13 straddle the end of the year.
std::vector<Slot> DateSlots(double dayBase, std::vector<double> dayValues) {
  return {{2000, With(HostileInts(), {1582, 1583, -4712})},
          {1, With(HostileInts(), {2, 3, 10, 12, 13})},
          {dayBase, std::move(dayValues)}};
}

TEST(Hostile, CalendarToJulianDate) {
  Sweep jd3("date2jd (day with fraction)"), mjd("date2mjd"), interval("dateinterval (dates)"),
      weekday("daynamefromdate");
  // Days 32.75 and -3.5 lie outside every month; they must still give a finite JD, not an error.
  ForTuples(DateSlots(1.5, With(HostileDoubles(), {15, 32.75, -3.5, 1e15})), [&](const Tuple& t) {
    const int y = I(t[0]), m = I(t[1]);
    const double day = t[2];
    double jd = kSentinel, m2 = kSentinel;
    jd3.Expect(jd3.Run(t, [&] { date2jd(y, m, day, &jd); }).empty(), "no output");
    if (std::isnan(day))
      jd3.Expect(std::isnan(jd), "NaN", jd);
    else if (std::isinf(day))
      jd3.Expect(jd == day, "an infinity of the day's sign", jd);
    else
      jd3.Expect(std::isfinite(jd), "a finite JD", jd);

    mjd.Run(t, [&] { date2mjd(y, m, day, &m2); });
    // jd may be NaN here, and NaN never equals itself, so the comparison goes through Same and not
    // ==.
    mjd.Expect(Same(m2, jd - 2400000.5), "JD - 2400000.5", m2);

    double d = kSentinel;
    interval.Run(t, [&] { d = dateinterval(y, m, day, 1980, 1, 6.0); });
    // The fixed second date, 1980-01-06 at 0h, is JD 2444244.5, so the interval can be checked
    // from the JD already computed.
    interval.Expect(Same(d, jd - 2444244.5), "the JD difference", d);

    int w = kIntSentinel;
    weekday.Run(t, [&] { w = daynamefromdate(y, m, day); });
    // The weekday belongs to the whole day, so the fraction is dropped first. For 1980-01-06, jd0
    // + 1.5 is 2444246, an exact multiple of 7.
    double jd0 = 0;
    date2jd(y, m, std::floor(day), &jd0);
    // From 2^53 on, doubles no longer hold every whole number, so a remainder by 7 would mean
    // nothing and -1 is expected. The negated comparison also sends a NaN jd0 here.
    if (!std::isfinite(day) || !(std::fabs(jd0 + 1.5) < kTwoPow53)) {
      weekday.Expect(w == -1, "-1", w);
    } else {
      weekday.Expect(w >= 0 && w <= 6, "a weekday 0 to 6", w);
    }
  });

  Sweep jd4("date2jd (whole day, hours)");
  // The hours are accepted strictly inside 2^31 in size: 2^31 - 1 must give a finite JD, while
  // 2^31 and -2^31 must both give NaN.
  const std::vector<double> hours = With(
      HostileDoubles(), {12, -1.5, 23.99999999999999, 24, kTwoPow31 - 1, kTwoPow31, -kTwoPow31});
  ForTuples({{2000, HostileInts()}, {1, HostileInts()}, {1, HostileInts()}, {12, hours}},
            [&](const Tuple& t) {
    double jd = kSentinel;
    // Tuples hold doubles. Every 32-bit int is exact in a double, so I() gets back the very
    // integer that was listed.
    jd4.Run(t, [&] { date2jd(I(t[0]), I(t[1]), I(t[2]), t[3], &jd); });
    if (!(std::fabs(t[3]) < kTwoPow31))
      jd4.Expect(std::isnan(jd), "NaN", jd);
    else
      jd4.Expect(std::isfinite(jd), "a finite JD", jd);
  });

  Sweep jdDiff("dateinterval (JDs)");
  ForTuples({{2451545, HostileDoubles()}, {2444244.5, HostileDoubles()}}, [&](const Tuple& t) {
    double d = kSentinel;
    jdDiff.Run(t, [&] { d = dateinterval(t[0], t[1]); });
    // Two infinities of the same sign subtract to NaN, so this too needs Same.
    jdDiff.Expect(Same(d, t[0] - t[1]), "the difference", d);
  });
}

TEST(Hostile, JulianDateToCalendar) {
  Sweep sweep("jd2date");
  // The large values sit on both sides of the int limits after the half-day shift:
  // 2147483647.49999 still floors to INT_MAX, but 2147483647.5 becomes 2147483648 and is refused.
  // Likewise -2147483648.5 gives INT_MIN and is accepted, while -2147483649.0 is not.
  const std::vector<double> jds =
      With(HostileDoubles(), {0, 2299160.5, 2451545, -1e9, 2147483646.5, 2147483647.49999,
                              2147483647.5, -2147483648.5, -2147483649.0, 1e15});
  for (double jd : jds) {
    int y = kIntSentinel, m = kIntSentinel;
    double day = kSentinel;
    sweep.Expect(sweep.Run({jd}, [&] { jd2date(jd, &y, &m, &day); }).empty(), "no output");
    // Julian days begin at noon and calendar days at midnight, hence the half day added before the
    // floor.
    const double z = std::floor(jd + 0.5);
    if (!(z >= INT_MIN && z <= INT_MAX)) {
      sweep.Expect(y == 0 && m == 0 && std::isnan(day), "0, 0, NaN", day);
      continue;
    }
    // The day carries the time as its fraction, so 31.75 is valid and the upper bound is below 32,
    // not 31.
    sweep.Expect(m >= 1 && m <= 12 && day >= 1 && day < 32, "a month and a day of the month", day);
    double back = 0;
    date2jd(y, m, day, &back);
    // Near 2^31 neighbouring doubles are about 2.4e-7 apart, so the round trip cannot be exact;
    // 1e-6 of a day is a few such steps, or 0.0864 s.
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
    // A failure reports month and day as one number: 423 is April 23.
    easter.Expect((month == 3 && day >= 22 && day <= 31) || (month == 4 && day >= 1 && day <= 25),
                  "a date from March 22 to April 25", month * 100 + day);
    // The call in between must be for a different year, so 2000 is swapped for 1999 when y is
    // itself 2000. Equal results then show that the answer does not depend on the preceding call.
    int otherMonth = 0, otherDay = 0, againMonth = 0, againDay = 0;
    easterdate(y == 2000 ? 1999 : 2000, &otherMonth, &otherDay);  // replace the cached year
    easter.Run({x}, [&] { easterdate(y, &againMonth, &againDay); });
    easter.Expect(againMonth == month && againDay == day, "the same date after another year");
  }

  Sweep number("date2daynumber"), back("daynumber2date");
  ForTuples(
      {{2000, years}, {3, With(HostileInts(), {2, 12, 13})}, {15, With(HostileInts(), {29, 31})}},
      [&](const Tuple& t) {
    const int y = I(t[0]), m = I(t[1]), d = I(t[2]);
    int n = kIntSentinel;
    number.Run(t, [&] { n = date2daynumber(y, m, d); });
    // N = floor(275 M / 9) - K floor((M + 9) / 12) + D - 30 with K = 2 - leapyear, clamped.
    const std::int64_t k = 2 - leapyear(y);
    // For 2000-03-15, k is 1 and the sum is 91 - 1 + 15 - 30 = 75, that is 31 + 29 + 15. The
    // products need 64 bits because 275 * INT_MAX overflows an int, and FloorDiv rounds down for
    // negative months, where plain division would round toward zero: -275 / 9 must give -31, not
    // -30.
    const std::int64_t exact =
        FloorDiv(275 * std::int64_t{m}, 9) - k * FloorDiv(std::int64_t{m} + 9, 12) + d - 30;
    number.Expect(n == std::clamp<std::int64_t>(exact, INT_MIN, INT_MAX), "the day number, clamped",
                  n);
      });
  ForTuples({{2000, years}, {60, With(HostileInts(), {31, 32, 59, 60, 365, 366, 367})}},
            [&](const Tuple& t) {
    const int y = I(t[0]), n = I(t[1]);
    int month = kIntSentinel, day = kIntSentinel;
    back.Run(t, [&] { daynumber2date(y, n, &month, &day); });
    // Zero and negative day numbers also land here: -5 must come back as January, day -5.
    if (n <= 31) {
      back.Expect(month == 1 && day == n, "January, day n", day);
    } else if (n <= 365 + leapyear(y)) {
      back.Expect(month >= 2 && month <= 12 && day >= 1 && day <= 31, "a date in the year", month);
      // The inverse is checked through the forward function, tested just above: day 60 of 2000 is
      // February 29, and 61 - 0 + 29 - 30 gives 60 again.
      back.Expect(date2daynumber(y, month, day) == n, "date2daynumber to give n back", day);
    } else {
      // Past the end of the year, such as day 367 of 2000, no particular date is required, only
      // that both outputs are written.
      back.Expect(month != kIntSentinel && day != kIntSentinel, "both outputs written");
    }
  });
}

TEST(Hostile, SexagesimalSplits) {
  Sweep toDec("sexa2dec"), hms("hms2day");
  ForTuples({{10, HostileInts()}, {30, HostileInts()}, {15.5, HostileDoubles()}},
            [&](const Tuple& t) {
    double v = kSentinel, f = kSentinel;
    toDec.Expect(toDec.Run(t, [&] { v = sexa2dec(I(t[0]), I(t[1]), t[2]); }).empty(), "no output");
    // Only slot 2, the seconds, can be NaN or infinite, so it alone decides what kind of result is
    // expected.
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
    // Converting a double outside the int range to int is undefined, so this branch must come
    // before the cast below. 2147483647.5 truncates to INT_MAX and is split; 2147483648.0 is
    // refused.
    if (!std::isfinite(x) || !(std::trunc(x) >= INT_MIN && std::trunc(x) <= INT_MAX)) {
      split.Expect(units == 0 && min == 0 && std::isnan(sec), "0, 0, NaN", sec);
    } else {
      split.Expect(units == static_cast<int>(std::trunc(x)), "the whole units with their sign",
                   units);
      // The sign stays with the units: -1.5 gives -1, 30, 0. Minutes may reach 60 when rounding
      // carries the seconds over.
      split.Expect(min >= 0 && min <= 60 && sec >= 0 && sec < 60, "minutes 0-60, seconds [0, 60)",
                   sec);
    }

    int h = kIntSentinel, m = kIntSentinel;
    double s = kSentinel;
    dayHms.Run({x}, [&] { day2hms(x, &h, &m, &s); });
    if (!std::isfinite(x)) {
      dayHms.Expect(h == 0 && m == 0 && std::isnan(s), "0, 0, NaN", s);
    } else {
      // Unlike dec2sexa, every finite input is split here, however large. Rounding may bring the
      // seconds to 60 or the hours to 24.
      dayHms.Expect(h >= 0 && h <= 24 && m >= 0 && m <= 59 && s >= 0 && s <= 60,
                    "hours 0-24, minutes 0-59, seconds 0-60", s);
      dayHms.Expect(h < 24 || (m == 0 && s == 0), "24 hours only as a whole day", h);
    }
  }
}

TEST(Hostile, Epochs) {
  Sweep toJd("unix2jd"), toUnix("jd2unix"), toDate("unix2date");
  // The last two values lie on either side of 2^31 days. Adding 2440587.5 puts both beyond what
  // jd2date accepts, so they take the NaN branch below.
  const std::vector<double> seconds =
      With(HostileDoubles(), {0, 86399, 315964800, 1e15, -1e15, 1.8554e14, 1.8556e14});
  for (double u : seconds) {
    double jd = kSentinel, back = kSentinel;
    toJd.Expect(toJd.Run({u}, [&] { unix2jd(u, &jd); }).empty(), "no output");
    // Dividing in two steps can round differently from one division by 86400, so the reference
    // keeps the order. For 315964800 it gives 87768 hours, 3657 days and JD 2444244.5.
    toJd.Expect(Same(jd, u / 3600 / 24 + 2440587.5), "u / 3600 / 24 + 2440587.5", jd);
    // jd2unix takes u itself as a JD, not the jd just computed, so this is a separate check and
    // not a round trip.
    toUnix.Run({u}, [&] { jd2unix(u, &back); });
    toUnix.Expect(Same(back, (u - 2440587.5) * 86400), "(jd - 2440587.5) * 86400", back);

    int y = kIntSentinel, m = kIntSentinel, d = kIntSentinel;
    double hours = kSentinel;
    toDate.Run({u}, [&] { unix2date(u, &y, &m, &d, &hours); });
    int jy = 0, jm = 0;
    double jday = 0;
    jd2date(jd, &jy, &jm, &jday);
    if (std::isnan(jday)) {
      toDate.Expect(y == 0 && m == 0 && d == 0 && std::isnan(hours), "0, 0, 0, NaN", hours);
    } else {
      toDate.Expect(y == jy && m == jm && d == static_cast<int>(std::floor(jday)), "jd2date's date",
                    d);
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
    // The second argument is the number of leap seconds to take off. For 1e9 and 15, 999999985 s
    // are 11574 days and 6385 s, which is 2011-09-14 at about 1.77 hours.
    jd2date((t[0] - I(t[1])) / 86400 + 2444244.5, &jy, &jm, &jday);
    if (std::isnan(jday)) {
      gpsDate.Expect(y == 0 && m == 0 && d == 0 && std::isnan(hours), "0, 0, 0, NaN", hours);
    } else {
      gpsDate.Expect(y == jy && m == jm && d == static_cast<int>(std::floor(jday)),
                     "jd2date's date", d);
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
    // The exception is caught inside the lambda, so Run returns normally and its captured output
    // can still be compared.
    const std::string out = sweep.Run(t, [&] {
      try {
        date2gps(I(t[0]), I(t[1]), I(t[2]), I(t[3]), I(t[4]), I(t[5]), count);
      } catch (const std::out_of_range&) {
        threw = true;
      }
    });
    // The year is tested before anything else: below 1980 the console line is expected whatever
    // the other fields hold.
    if (I(t[0]) < 1980) {
      sweep.Expect(threw && count == kUntouched && out == kBefore1980Line,
                   "std::out_of_range and the console line");
      return;
    }
    sweep.Expect(out.empty(), "no output");
    double jd = 0;
    date2jd(I(t[0]), I(t[1]), static_cast<double>(I(t[2])), &jd);
    const std::int64_t days = static_cast<std::int64_t>(std::floor(jd - 2444244.5));
    // Fields outside their usual range simply carry, so minute 60 adds an hour. The ordinary tuple
    // gives 25 + 2760 + 3600 + 999993600 = 999999985. Each product is formed in 64 bits, as 3600 *
    // INT_MAX would overflow an int.
    const std::int64_t total = std::int64_t{I(t[5])} + 60 * std::int64_t{I(t[4])} +
                               3600 * std::int64_t{I(t[3])} + 86400 * days;
    // January 1 to 5 of 1980 pass the year test yet precede the epoch: January 5 at 23:59:59
    // totals -1. That case throws without the console line.
    if (total < 0) {
      sweep.Expect(threw && count == kUntouched, "std::out_of_range before the epoch");
    } else {
      sweep.Expect(!threw && count == static_cast<std::uint64_t>(total), "the 64-bit count",
                   static_cast<double>(count));
    }
  });
}

}  // namespace
