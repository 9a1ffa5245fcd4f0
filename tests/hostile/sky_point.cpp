// Hostile input to the sky point calculator TQZSky and its global instance gQZSky.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "HostileReferences.h"
#include "TQZSky.h"
#include "TShowerParams.h"

namespace {

using namespace qzchostile;

// Splits the results of SetPoint in two. Values that come from the date must be finite whatever
// the direction is, while the sky coordinates are judged by the kind of the azimuth and altitude,
// which the caller passes in. It therefore suits only points set from integer date fields.
void ExpectSkyOutputs(Sweep& sweep, const TQZSky& sky, Kind angles) {
  sweep.Expect(std::isfinite(sky.fJD), "a finite Julian date", sky.fJD);
  sweep.Expect(std::isfinite(sky.fDeltaPsi) && std::isfinite(sky.fDeltaEps) &&
                   std::isfinite(sky.fEps) && std::isfinite(sky.fSunLong),
               "finite nutation and obliquity", sky.fEps);
  // Sidereal time may be negative here, as with a remainder that keeps its sign, so both ends are
  // open at 24 hours.
  sweep.Expect(sky.fGST > -24 && sky.fGST < 24, "GST in (-24, 24)", sky.fGST);
  sweep.ExpectIn(sky.fDec, -90, 90, angles, "fDec in [-90, 90]");
  sweep.ExpectIn(sky.fGalB, -90, 90, angles, "fGalB in [-90, 90]");
  sweep.ExpectIn(sky.fGalL, -180, 180, angles, "fGalL in (-180, 180]");
  // ExpectIn accepts both of its ends, so -180 is ruled out separately; +180 stands for that
  // meridian. NaN passes this negated test and is left to the line above.
  sweep.Expect(!(sky.fGalL <= -180), "fGalL above -180", sky.fGalL);
  // The right ascension is held to one turn only when the sidereal time is not negative. Otherwise
  // it may fall outside [0, 360] and need only be finite.
  if (sky.fGST >= 0)
    sweep.ExpectIn(sky.fRA, 0, 360, angles, "fRA in [0, 360]");
  else
    sweep.ExpectFinite(sky.fRA, angles, "fRA finite");
}

TEST(Hostile, SkyPointFromCalendarFields) {
  Sweep sweep("TQZSky::SetPoint (calendar)");
  const std::vector<double> ints = HostileInts();
  // These azimuths surround the limits of a single fold: 190 becomes -170, 539 becomes 179, 540
  // becomes 180, and -541 becomes -181, which is still outside.
  const std::vector<double> az =
      With(HostileDoubles(), {180, -180, 190, -190, 539, -539, 540, -541});
  // The added years, months and days include October 1582 with the 4th and 15th, the two sides of
  // the Gregorian calendar change. Impossible fields such as month 13 or hour 24 are legal input
  // too: they must be stored as given and still lead to a finite Julian date.
  ForTuples({{2000, With(ints, {1582, 1583, 1899})},
             {1, With(ints, {10, 12, 13})},
             {1, With(ints, {4, 15, 31})},
             {12, With(ints, {23, 24})},
             {0, ints},
             {0, ints},
             {30, az},
             {45, With(HostileDoubles(), {90, -90})}},
            [&](const Tuple& t) {
    // A new object for each tuple, so that no field can survive from the point before.
    TQZSky sky;
    sweep.Expect(sweep
                     .Run(
                         t,
                         [&] {
      sky.SetPoint(I(t[0]), I(t[1]), I(t[2]), I(t[3]), I(t[4]), I(t[5]), t[6], t[7]);
                         })
                     .empty(),
                 "no output");
    sweep.Expect(
        sky.fDate.year == I(t[0]) && sky.fDate.month == I(t[1]) && sky.fDate.day == I(t[2]),
        "the date");
    // The divisors are doubles, so minutes and seconds keep their fractions and extreme ints
    // cannot overflow the sum. For example, 23:30:36 gives 23 + 0.5 + 0.01 = 23.51.
    sweep.Expect(sky.fDate.hour == I(t[3]) + I(t[4]) / 60.0 + I(t[5]) / 3600.0,
                 "hour + min/60 + s/3600", sky.fDate.hour);
    // At most one of the two steps applies, because a value below -180 cannot end above 180 after
    // adding 360. Larger angles are not reduced fully: 1000 becomes 640 and must be stored so.
    double folded = t[6];
    if (folded < -180) folded += 360;
    if (folded > 180) folded -= 360;
    sweep.Expect(Same(sky.fAz, folded), "the azimuth folded once", sky.fAz);
    // 540 is the largest size that one fold brings into range, as 540 - 360 = 180.
    if (std::fabs(t[6]) <= 540)
      sweep.Expect(sky.fAz >= -180 && sky.fAz <= 180, "fAz in [-180, 180]", sky.fAz);
    // The longitude in this class is +69.25, with the opposite sign to the -69.25 passed to the
    // free functions elsewhere in these tests.
    sweep.Expect(Same(sky.fAlt, t[7]) && sky.fLong == 69.25 && sky.fLat == -35.25,
                 "altitude and site kept");
    ExpectSkyOutputs(sweep, sky, KindOf(t, {6, 7}));
  });
}

TEST(Hostile, SkyPointFromUnixSecond) {
  Sweep sweep("TQZSky::SetPoint (Unix second)");
  const std::vector<double> d = HostileDoubles();
  for (const long u : UnixSeconds())
    ForTuples({{0.2, d}, {1.1, d}}, [&](const Tuple& t) {
      TQZSky sky;
      // The second is not part of the tuple, so it is handed to Run as text to go with the two
      // angles.
      sweep.Expect(sweep
                       .Run(
                           t, [&] { sky.SetPoint(u, t[0], t[1]); }, std::to_string(u))
                       .empty(),
                   "no output");
      // A second that cannot be broken down into a date must leave zeros in the integer date
      // fields, which cannot hold NaN, and NaN in the doubles. The site is not a result and must
      // survive.
      if (!BrokenDown(u)) {
        const double out[] = {sky.fDate.hour, sky.fDeltaPsi, sky.fDeltaEps, sky.fSunLong, sky.fEps,
                              sky.fRA,        sky.fDec,      sky.fAz,       sky.fAlt,     sky.fGalL,
                              sky.fGalB,      sky.fJD,       sky.fGST};
        sweep.Expect(sky.fDate.year == 0 && sky.fDate.month == 0 && sky.fDate.day == 0,
                     "date fields 0");
        for (double x : out) sweep.Expect(std::isnan(x), "every other output NaN", x);
        sweep.Expect(sky.fLong == 69.25 && sky.fLat == -35.25, "the site kept");
        return;
      }
      const Civil c = CivilFromUnix(u);
      TQZSky ref;
      // Expresses the zenith angle and azimuth, both in radians, in the calendar form's degrees. A
      // zenith angle of 0.2 rad is 11.46 degrees and gives altitude 78.54; an azimuth of 1.1 rad
      // is 63.03 degrees and gives -153.03.
      ref.SetPoint(static_cast<int>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                   -90 - t[1] * (180 / kPi), 90 - t[0] * (180 / kPi));
      // This list and the next must name the same fields in the same order, and the loop bound of
      // 9 must follow their length.
      const double got[] = {sky.fDate.hour, sky.fRA,   sky.fDec, sky.fAz, sky.fAlt,
                            sky.fGalL,      sky.fGalB, sky.fJD,  sky.fGST};
      const double want[] = {ref.fDate.hour, ref.fRA,   ref.fDec, ref.fAz, ref.fAlt,
                             ref.fGalL,      ref.fGalB, ref.fJD,  ref.fGST};
      sweep.Expect(sky.fDate.year == ref.fDate.year && sky.fDate.month == ref.fDate.month &&
                       sky.fDate.day == ref.fDate.day,
                   "the UTC date of the second");
      for (int i = 0; i < 9; ++i)
        sweep.Expect(Same(got[i], want[i]), "the calendar form's fields", got[i]);
    });
}

TEST(Hostile, SkyPointFromShower) {
  Sweep sweep("TQZSky::SetPoint (shower)");
  // These cosines reach the edge of what a direction allows: 0.6 and 0.8 have squares that add up
  // to 1, while 1 with -0.4 gives 1.16, which no unit vector has.
  const std::vector<double> cosines = With(HostileDoubles(), {1, 0.8, 0.6});
  ForTuples({{0.3, cosines}, {-0.4, cosines}, {1e9, HostileUint32s()}}, [&](const Tuple& t) {
    TShowerParams shower;
    shower.fU = t[0];
    shower.fV = t[1];
    shower.fGPSSecond = U32(t[2]);
    TQZSky sky, ref;
    sweep.Expect(sweep.Run(t, [&] { sky.SetPoint(shower); }).empty(), "no output");
    // Moves from the GPS epoch to the Unix epoch, 315964800 s earlier, and takes out the leap
    // seconds that GPS time does not skip. The sum is 64-bit because a large unsigned 32-bit
    // second plus the offset would wrap around.
    const std::int64_t u =
        std::int64_t{shower.fGPSSecond} + 315964800 - LeapsAtGPS(shower.fGPSSecond);
    // The expected point uses the angles that the shower itself reports, so even impossible
    // cosines have a defined answer: both forms must agree.
    ref.SetPoint(static_cast<long>(u), shower.Theta("rad"), shower.Phi("rad"));
    const double got[] = {sky.fRA,   sky.fDec,  sky.fAz, sky.fAlt,
                          sky.fGalL, sky.fGalB, sky.fJD, sky.fGST};
    const double want[] = {ref.fRA,   ref.fDec,  ref.fAz, ref.fAlt,
                           ref.fGalL, ref.fGalB, ref.fJD, ref.fGST};
    for (int i = 0; i < 8; ++i)
      sweep.Expect(Same(got[i], want[i]), "the Unix-second form's fields", got[i]);
  });
}

// Runs the single steps of the calculation on fields set by hand, so each one meets values that
// the steps before it in SetPoint would not hand over.
TEST(Hostile, SkyPointSteps) {
  Sweep jd("TQZSky::ut2jd"), gmst("TQZSky::ut2gmst"), gst("TQZSky::ut2gst");
  const std::vector<double> ints = HostileInts();
  const std::vector<double> d = HostileDoubles();
  ForTuples({{2000, ints}, {1, ints}, {1, ints}, {12, d}, {-0.004, d}, {23.44, d}},
            [&](const Tuple& t) {
    TQZSky sky;
    sky.fDate = TQZSky::Date{I(t[0]), I(t[1]), I(t[2]), t[3]};
    sky.fDeltaPsi = t[4];
    sky.fEps = t[5];
    double x = kSentinel;
    jd.Expect(jd.Run(t, [&] { x = sky.ut2jd(sky.fDate); }).empty(), "no output");
    jd.ExpectFinite(x, KindOf(t, {3}), "a finite Julian date");
    gmst.Run(t, [&] { x = sky.ut2gmst(); });
    gmst.ExpectFinite(x, KindOf(t, {3}), "a finite mean sidereal time");
    gst.Run(t, [&] { x = sky.ut2gst(); });
    // The nutation and obliquity count from here on, since the apparent time uses them, while the
    // mean time above depends on the hour alone.
    const Kind kind = KindOf(t, {3, 4, 5});
    if (kind == Kind::kNaN || kind == Kind::kInfinite)
      gst.Expect(std::isnan(x), "NaN", x);
    else
      gst.Expect(std::isnan(x) || (x > -24 && x < 24), "GST in (-24, 24)", x);
  });

  Sweep nut("TQZSky::nut");
  // 2451545 and 2415020 are the J2000 and J1900 epochs, 36525 days apart.
  for (double x : With(d, {2451545, 2415020, 1e12, -1e12, 7.8e11})) {
    TQZSky sky;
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
    // Neither the longitude nor the sidereal time may affect the declination, so entries 3 and 4
    // are left out of its kind.
    ho2eq.ExpectIn(sky.fDec, -90, 90, KindOf(t, {0, 1, 2}), "fDec in [-90, 90]");
    const Kind raKind = KindOf(t, {0, 1, 2, 3, 4});
    // The right ascension is promised within one turn only for a sidereal time in [0, 24) and a
    // longitude of at most 180 in size. Beyond that it need only be finite.
    if (t[4] >= 0 && t[4] < 24 && std::fabs(t[3]) <= 180)
      ho2eq.ExpectIn(sky.fRA, 0, 360, raKind, "fRA in [0, 360]");
    else
      ho2eq.ExpectFinite(sky.fRA, raKind, "fRA finite");

    // Overwrites what ho2eq just computed, so that eq2gal gets the raw hostile numbers and its
    // kind can be read from entries 0 and 1.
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
  // Must come before the first SetPoint, since it checks the state left by construction.
  sweep.Expect(gQZSky.fLong == 69.25 && gQZSky.fLat == -35.25, "the site at load", gQZSky.fLong);
  ForTuples({{2000, HostileInts()}, {30, HostileDoubles()}, {45, HostileDoubles()}},
            [&](const Tuple& t) {
    // The global keeps its fields from tuple to tuple while the reference is new each time. Equal
    // results therefore show that an earlier point, even a NaN one, does not leak into the next.
    sweep.Run(t, [&] { gQZSky.SetPoint(I(t[0]), 6, 1, 12, 0, 0, t[1], t[2]); });
    TQZSky ref;
    ref.SetPoint(I(t[0]), 6, 1, 12, 0, 0, t[1], t[2]);
    sweep.Expect(Same(gQZSky.fRA, ref.fRA) && Same(gQZSky.fGalB, ref.fGalB),
                 "a local object's result", gQZSky.fRA);
  });
}

}  // namespace
