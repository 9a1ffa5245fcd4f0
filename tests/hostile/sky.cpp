// Hostile input to the sidereal time, sky frames and site-frame directions of QZClibrary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostileReferences.h"
#include "QZClibrary.h"

namespace {

using namespace qzchostile;

// The remainder rule of mod for an integral modulus: exact, in [0, m) or (0, m].
double ExactMod(double value, double modulus) {
  // fmod is exact but keeps the sign of value, so a negative value leaves r in (-modulus, 0] and
  // needs one modulus added.
  const double r = std::fmod(value, modulus);
  // For modulus 360, 370 gives 10, while -370 leaves -10 and gives 350. A negative exact multiple
  // such as -360 leaves a zero remainder and gives 360 itself, which is why the range for negative
  // values is closed at the top.
  return value >= 0 ? r : r + modulus;
}

// Sorts each value and modulus into one of three expectations: NaN, the exact remainder, or just a
// range.
TEST(Hostile, Mod) {
  Sweep sweep("mod");
  // 2.5e15 + 0.5 is still exactly representable, since doubles there are 0.5 apart, and at 1e16
  // they are 2 apart. A remainder taken through a rounded quotient would show its error at such
  // sizes.
  ForTuples({{370, With(HostileDoubles(), {-360, 1e16, -1e16, 2.5e15 + 0.5})},
             {360, With(HostileDoubles(), {24, -360})}},
            [&](const Tuple& t) {
    double r = kSentinel;
    sweep.Expect(sweep.Run(t, [&] { r = mod(t[0], t[1]); }).empty(), "no output");
    const double m = t[1];
    // The modulus test is written as a negation so that a NaN modulus, which fails every
    // comparison, lands here together with zero, negative and infinite ones.
    if (!(m > 0 && m < kInf) || !std::isfinite(t[0])) {
      sweep.Expect(std::isnan(r), "NaN", r);
    } else if (m == std::floor(m) && m >= 1) {
      // Compared with == and no tolerance, so -360 with modulus 360 must give 360, not 0.
      sweep.Expect(r == ExactMod(t[0], m), "the exact remainder", r);
    } else {
      // A fractional modulus is held only to its range. The top end is included because adding the
      // modulus to a tiny negative remainder can round to the modulus itself.
      sweep.Expect(r >= 0 && r <= m, "a value in [0, modulus]", r);
    }
  });
}

const double kJ2000 = 2451545.0;

TEST(Hostile, SiderealTimeAndHorizontal) {
  Sweep lstSweep("ct2lst");
  const std::vector<double> d = HostileDoubles();
  // The third entry of the tuple is the last argument of ct2lst, after the output pointer, so the
  // tuple order is not the plain argument order with the output at the end.
  ForTuples({{-69.25, d}, {8000.25, With(d, {1e100, -1e100})}, {kJ2000, d}}, [&](const Tuple& t) {
    double lst = kSentinel;
    lstSweep.Expect(lstSweep.Run(t, [&] { ct2lst(t[0], t[1], &lst, t[2]); }).empty(), "no output");
    lstSweep.ExpectIn(lst, 0, 24, KindOf(t, {0, 1, 2}), "lst in [0, 24)");
    // ExpectIn also serves closed ranges such as az in [0, 360], so the open end at 24 needs its
    // own check. In this negated form a NaN passes, leaving it to the line above to decide whether
    // NaN is allowed.
    lstSweep.Expect(!(lst >= 24), "lst below 24", lst);
  });

  Sweep toAzel("radec2azel"), toRadec("azel2radec");
  // The same six numbers drive both directions. They are read once as a sky position and once as a
  // horizontal one, so this is no round trip and an error in one conversion cannot hide in the
  // other.
  ForTuples({{-35.25, d}, {-69.25, d}, {5.5, d}, {-20, d}, {8000.25, d}, {kJ2000, d}},
            [&](const Tuple& t) {
    double az = kSentinel, el = kSentinel;
    toAzel.Expect(
        toAzel.Run(t, [&] { radec2azel(t[0], t[1], t[2], t[3], t[4], &az, &el, t[5]); }).empty(),
        "no output");
    // The kind is taken from all the inputs a result depends on, so one hostile entry among them
    // is enough to change what is accepted.
    const Kind all = KindOf(t, {0, 1, 2, 3, 4, 5});
    toAzel.ExpectIn(az, 0, 360, all, "az in [0, 360]");
    toAzel.ExpectIn(el, -90, 90, all, "el in [-90, 90]");

    double ra = kSentinel, dec = kSentinel;
    toRadec.Run(t, [&] { azel2radec(t[0], t[1], t[2], t[3], t[4], &ra, &dec, t[5]); });
    toRadec.ExpectIn(ra, 0, 24, all, "ra in [0, 24]");
    // Only entries 0, 2 and 3 count here. A NaN or infinity in entry 1, 4 or 5 may spoil ra but
    // must not reach dec.
    toRadec.ExpectIn(dec, -90, 90, KindOf(t, {0, 2, 3}),
                     "dec in [-90, 90], from lat, az, el alone");
  });
}

// A conversion between two sky frames: (lon, lat) in, (lon, lat) out, with an equinox.
using FrameConversion = void (*)(double, double, double*, double*, int);

// One row per conversion, so that a single test body can check them all. The two flags say how a
// function reacts to an equinox other than 2000, and no row sets both.
struct Frame {
  const char* name;
  FrameConversion f;
  double lonPeriod;    // 24 for a right ascension in hours, else 360
  bool onlyJ2000;      // other equinoxes write the console line and leave the outputs
  bool usesObliquity;  // other equinoxes change the obliquity
};

TEST(Hostile, GalacticAndEclipticFrames) {
  // The gal2ecl and ecl2gal rows set neither flag, so for them any equinox must give silent
  // results judged by the coordinates alone.
  const Frame frames[] = {
      {"gal2radec", gal2radec, 24, true, false}, {"radec2gal", radec2gal, 360, true, false},
      {"gal2ecl", gal2ecl, 360, false, false},   {"ecl2gal", ecl2gal, 360, false, false},
      {"ecl2radec", ecl2radec, 24, false, true}, {"radec2ecl", radec2ecl, 360, false, true},
  };
  for (const Frame& frame : frames) {
    Sweep sweep(frame.name);
    ForTuples({{10, HostileDoubles()}, {-20, HostileDoubles()}, {2000, HostileEquinoxes()}},
              [&](const Tuple& t) {
      double lon = kSentinel, lat = kSentinel;
      const int equinox = I(t[2]);
      const std::string out = sweep.Run(t, [&] { frame.f(t[0], t[1], &lon, &lat, equinox); });
      // An unsupported equinox must print exactly one line and write nothing. The outputs are set
      // to the sentinel anew for each tuple, so an exact comparison proves they were not touched.
      if (frame.onlyJ2000 && equinox != 2000) {
        sweep.Expect(out == kEquinoxLine, "the console line once");
        sweep.Expect(lon == kSentinel && lat == kSentinel, "outputs untouched", lon);
        return;
      }
      sweep.Expect(out.empty(), "no output");
      // Starts from the two coordinates; the equinox can only loosen a tame case, so 12000 stays
      // tame and 12001 does not. The constant 2000LL makes the subtraction below run in long long,
      // where the smallest int cannot overflow.
      Kind kind = KindOf(t, {0, 1});
      // Within 10000 years of J2000 the obliquity is Laskar's; far beyond it the polynomial's
      // value is meaningless and may overflow, so the results are in range or NaN.
      if (frame.usesObliquity && std::abs(equinox - 2000LL) > 10000 && kind == Kind::kTame)
        kind = Kind::kHuge;
      sweep.ExpectIn(lon, 0, frame.lonPeriod, kind, "a longitude in its period");
      sweep.ExpectIn(lat, -90, 90, kind, "a latitude in [-90, 90]");
    });
  }

  Sweep obliquity("ecliptic_obliquity");
  // The added dates lie 3652500 days, or 10000 Julian years of 365.25 days, either side of J2000.
  // They sit exactly on the limit of the value check below, which includes them.
  for (double jd :
       With(HostileDoubles(), {kJ2000, kJ2000 + 3652500, kJ2000 - 3652500, 1e12, -1e12})) {
    double eps = kSentinel;
    obliquity.Expect(obliquity.Run({jd}, [&] { eps = ecliptic_obliquity(jd); }).empty(),
                     "no output");
    if (!std::isfinite(jd)) obliquity.Expect(std::isnan(eps), "NaN", eps);
    // A NaN date fails this comparison and is judged by the NaN check alone. A finite date outside
    // the span is only required to print nothing.
    if (std::fabs(jd - kJ2000) <= 3652500)
      obliquity.Expect(eps > 22 && eps < 25, "about 23.4 degrees", eps);
  }

  Sweep precession("precess_coeffs");
  // 2488070 is 36525 days, one Julian century, after 2451545. Both arguments draw on this list, so
  // equal and reversed epochs are legal input and must give finite angles too.
  const std::vector<double> days = With(HostileInts(), {2451545, 2488070});
  ForTuples({{2451545, days}, {2488070, days}}, [&](const Tuple& t) {
    double zeta = kSentinel, z = kSentinel, theta = kSentinel;
    precession.Expect(
        precession.Run(t, [&] { precess_coeffs(I(t[0]), I(t[1]), &zeta, &z, &theta); }).empty(),
        "no output");
    precession.Expect(std::isfinite(zeta) && std::isfinite(z) && std::isfinite(theta),
                      "finite angles", zeta);
  });
}

TEST(Hostile, HorizontalCompositions) {
  Sweep ecl2az("ecl2azel"), az2ecl("azel2ecl"), gal2az("gal2azel"), az2gal("azel2gal");
  const std::vector<double> d = HostileDoubles();
  ForTuples({{-35.25, d},
             {-69.25, d},
             {120, d},
             {-30, d},
             {8000.25, d},
             {kJ2000, d},
             {2000, HostileEquinoxes()}},
            [&](const Tuple& t) {
    // The equinox in entry 6 is left out of the kind: the ecliptic pair does not take it, and the
    // galactic pair handles it before any range check.
    const Kind all = KindOf(t, {0, 1, 2, 3, 4, 5});
    const int equinox = I(t[6]);
    double a = kSentinel, b = kSentinel;
    ecl2az.Expect(
        ecl2az.Run(t, [&] { ecl2azel(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5]); }).empty(),
        "no output");
    ecl2az.ExpectIn(a, 0, 360, all, "az in [0, 360]");
    ecl2az.ExpectIn(b, -90, 90, all, "el in [-90, 90]");
    // Without this reset, a second call that wrote nothing would pass on the values left by the
    // first.
    a = b = kSentinel;
    az2ecl.Expect(
        az2ecl.Run(t, [&] { azel2ecl(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5]); }).empty(),
        "no output");
    az2ecl.ExpectIn(a, 0, 360, all, "lambda in [0, 360]");
    az2ecl.ExpectIn(b, -90, 90, all, "beta in [-90, 90]");

    for (int inverse = 0; inverse < 2; ++inverse) {
      // A reference, so that results are recorded in the sweep that bears the function's name and
      // not in a copy.
      Sweep& sweep = inverse ? az2gal : gal2az;
      a = b = kSentinel;
      const std::string out = sweep.Run(t, [&] {
        if (inverse)
          azel2gal(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5], equinox);
        else
          gal2azel(t[0], t[1], t[2], t[3], t[4], &a, &b, t[5], equinox);
      });
      if (equinox != 2000) {
        sweep.Expect(out == kEquinoxLine, "the console line once");
        sweep.Expect(a == kSentinel && b == kSentinel, "outputs untouched", a);
        // Goes on instead of returning, so that azel2gal is also run for an equinox that gal2azel
        // refused.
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
  const std::vector<double> phis =
      With(d, {1e14, 2e14, -2e14});  // 2e14 rad: azimuth beyond 2^53 deg
  ForTuples({{100, d},
             {-200, d},
             {1e9, HostileUint32s()},
             {0.3, d},
             {1.2, phis},
             {2000, HostileEquinoxes()}},
            [&](const Tuple& t) {
    // An infinite azimuth, or one of 2^53 degrees or more, has no fold: NaN.
    Kind kind = KindOf(t, {0, 1, 3, 4});
    // 1e14 rad is about 5.7e15 degrees, below 2^53 (about 9.0e15), and keeps its kind; 2e14 rad is
    // about 1.1e16 and must give NaN. The comparison is negated so that a NaN azimuth counts as
    // out of range.
    if (!(std::fabs(t[4] * -kRad2Deg + 270) < kTwoPow53) && kind < Kind::kInfinite)
      kind = Kind::kNaN;
    double ra = kSentinel, dec = kSentinel;
    toRadec.Expect(
        toRadec.Run(t, [&] { quarn2radec(t[0], t[1], U32(t[2]), t[3], t[4], &ra, &dec); }).empty(),
        "no output");
    // The right ascension is checked in degrees here, whereas azel2radec above is held to hours,
    // up to 24.
    toRadec.ExpectIn(ra, 0, 360, kind, "ra in [0, 360]");
    toRadec.ExpectIn(dec, -90, 90, kind, "dec in [-90, 90]");

    double l = kSentinel, b = kSentinel;
    const int equinox = I(t[5]);
    const std::string out =
        toGal.Run(t, [&] { quarn2gal(t[0], t[1], U32(t[2]), t[3], t[4], &l, &b, equinox); });
    // Only quarn2gal takes the equinox, so quarn2radec has to be checked before this early return.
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

}  // namespace
