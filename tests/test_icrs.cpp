// The ICRS road (QZCIcrs.h): conventions, time, Earth orientation, hostile input, the
// context's per-process table. Its accuracy against ERFA, GeographicLib and astropy is
// measured by tests/crosscheck and tests/icrs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "LeapSeconds.h"
#include "QZCBatch.h"
#include "QZCEarthOrientation.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "SkyTestUtil.h"
#include "TVornUtil.h"

namespace {

using namespace qzctest;

constexpr double kLat = -35.25, kLon = -69.25, kHeight = 1400;
constexpr double kGPS2011 = 1000000000;  // 2011-09-14 01:46:25 UTC
constexpr double kGPS2024 = 1400000000;  // 2024-05-17 16:53:02 UTC
constexpr double kMas = 1.0 / 3600000;   // degrees

double Separation(double lon1, double lat1, double lon2, double lat2) {
  return SeparationDeg(lon1, lat1, lon2, lat2);
}

TEST(IcrsConventions, SitePlaneAxesAreNearlyEastAndNorthInTheSouthWestAzimuth) {
  // At the origin the plane's rotation against the grid and the grid's convergence cancel to
  // 7e-6 deg: x is east (azimuth 270 from the south through the west), y north (180).
  struct Case {
    double u, v, az, el;
  };
  const Case cases[] = {{1, 0, 270, 0}, {0, 1, 180, 0},    {-1, 0, 90, 0},
                        {0, -1, 0, 0},  {0.5, 0, 270, 60}, {0, 0, 0, 90}};
  for (const Case& c : cases) {
    double lat = 0, lon = 0, az = 0, el = 0;
    quarn2azel(0, 0, c.u, c.v, &lat, &lon, &az, &el);
    EXPECT_NEAR(lat, -35.25, 1e-4);
    EXPECT_NEAR(lon, -69.25, 1e-4);
    if (c.el != 90) {
      EXPECT_NEAR(std::remainder(az - c.az, 360), 0, 2e-5) << c.u << " " << c.v;
    }
    EXPECT_NEAR(el, c.el, 1e-12) << c.u << " " << c.v;
  }
  // 20 km east the grid's convergence has turned by 0.13 deg, and the axes with it.
  double lat = 0, lon = 0, az = 0, el = 0;
  quarn2azel(20000, 0, 0, 1, &lat, &lon, &az, &el);
  EXPECT_NEAR(az - 180, -0.127, 0.005);
}

TEST(IcrsConventions, HorizontalAzimuthIsTheFixedRoadsAndTheSkyDiffersByPrecession) {
  // azel2icrs reads the azimuth as azel2radec does; the two roads then part by precession
  // (50 arcsec a year from 2000 along the ecliptic: 0.16 deg in 2011, less towards the
  // ecliptic pole), nutation and aberration. An azimuth read from the north would land tens of
  // degrees away.
  double jdBase = 0, jdDays = 0, farthest = 0;
  gps2jd(static_cast<std::uint32_t>(kGPS2011), &jdBase, &jdDays);
  for (double az : {0.0, 45.0, 90.0, 180.0, 270.0, 333.0}) {
    for (double el : {5.0, 30.0, 60.0, 89.0}) {
      double ra = 0, dec = 0, raDate = 0, decDate = 0;
      azel2icrs(kLat, kLon, kHeight, az, el, kGPS2011, &ra, &dec);
      azel2radec(kLat, kLon, az, el, jdDays, &raDate, &decDate, jdBase);
      const double apart = Separation(ra, dec, raDate * 15, decDate);
      EXPECT_LT(apart, 0.2) << az << " " << el;
      farthest = std::fmax(farthest, apart);
    }
  }
  EXPECT_GT(farthest, 0.15);
}

TEST(IcrsConventions, InversesGiveTheDirectionBack) {
  // Over the sky at both instants, a site observer and one elsewhere, with and without
  // Earth orientation: within 0.01 mas (tests/crosscheck measures 1.3 µas).
  TEarthOrientation eop;
  eop.fDUT1 = -0.4;
  eop.fXp = 0.2;
  eop.fYp = 0.45;
  const TEarthOrientation* const orientations[] = {nullptr, &eop};
  for (const TEarthOrientation* e : orientations) {
    for (double gps : {kGPS2011, kGPS2024 + 0.37}) {
      for (double az = 0; az < 360; az += 37) {
        for (double el : {-30.0, 0.0, 20.0, 55.0, 89.9}) {
          double ra = 0, dec = 0, az2 = 0, el2 = 0;
          azel2icrs(kLat, kLon, kHeight, az, el, gps, &ra, &dec, e);
          icrs2azel(kLat, kLon, kHeight, ra, dec, gps, &az2, &el2, e);
          EXPECT_LT(Separation(az, el, az2, el2), 0.01 * kMas) << az << " " << el;
          azel2icrs(51.5, 0.1, 20, az, el, gps, &ra, &dec, e);
          icrs2azel(51.5, 0.1, 20, ra, dec, gps, &az2, &el2, e);
          EXPECT_LT(Separation(az, el, az2, el2), 0.01 * kMas) << az << " " << el;
        }
      }
      for (double u = -0.9; u <= 0.9; u += 0.3) {
        for (double v = -0.3; v <= 0.3; v += 0.3) {
          double ra = 0, dec = 0, u2 = 0, v2 = 0, zenith = 0, azimuth = 0;
          quarn2icrs(-5000, 12000, gps, u, v, &ra, &dec, e);
          icrs2quarn(-5000, 12000, gps, ra, dec, &u2, &v2, &zenith, &azimuth, e);
          EXPECT_NEAR(u2, u, Rad(0.01 * kMas));
          EXPECT_NEAR(v2, v, Rad(0.01 * kMas));
          EXPECT_NEAR(zenith, Deg(std::asin(std::sqrt(u * u + v * v))), 0.01 * kMas);
          if (std::hypot(u, v) > 0.1) {
            EXPECT_NEAR(std::remainder(azimuth - Deg(std::atan2(v, u)), 360), 0, 0.1 * kMas);
          }
        }
      }
    }
  }
  // quarn2azel and azel2quarn, at a far core.
  double lat = 0, lon = 0, az = 0, el = 0, u = 0, v = 0;
  quarn2azel(15000, -9000, 0.3, -0.6, &lat, &lon, &az, &el);
  azel2quarn(15000, -9000, az, el, &u, &v);
  EXPECT_NEAR(u, 0.3, 1e-15);
  EXPECT_NEAR(v, -0.6, 1e-15);
}

TEST(IcrsConventions, BelowTheHorizonTheZenithAngleExceedsNinety) {
  double ra = 0, dec = 0, u = 0, v = 0, zenith = 0, azimuth = 0;
  azel2icrs(kLat, kLon, kHeight, 200, -25, kGPS2024, &ra, &dec);  // below the horizon
  icrs2quarn(0, 0, kGPS2024, ra, dec, &u, &v, &zenith, &azimuth);
  EXPECT_NEAR(zenith, 115, 1e-4);  // the site plane's vertical is the site's at the origin
  EXPECT_NEAR(u * u + v * v, std::pow(std::sin(Rad(zenith)), 2), 1e-12);
  EXPECT_NEAR(azimuth, Deg(std::atan2(v, u)), 1e-9);
}

TEST(IcrsTime, DUT1IsUT1MinusUTCAndFractionsOfASecondCount) {
  // Half a second of UT1 is half a second of Earth rotation, 7.52 arcsec at the equator; TT
  // moving with it changes the sky by microarcseconds only. So DUT1 = +0.5 s matches the
  // instant half a second later within a few µas.
  TEarthOrientation late;
  late.fDUT1 = 0.5;
  for (double az : {80.0, 100.0, 260.0, 280.0}) {
    double ra = 0, dec = 0, raLate = 0, decLate = 0, raNext = 0, decNext = 0;
    azel2icrs(kLat, kLon, kHeight, az, 10, kGPS2024, &ra, &dec);
    azel2icrs(kLat, kLon, kHeight, az, 10, kGPS2024, &raLate, &decLate, &late);
    azel2icrs(kLat, kLon, kHeight, az, 10, kGPS2024 + 0.5, &raNext, &decNext);
    EXPECT_LT(Separation(raLate, decLate, raNext, decNext), 0.01 * kMas);
    // A fixed horizontal direction keeps its hour angle: near the equator (where the tilt of
    // the date's pole against the ICRS's barely matters) its right ascension grows with the
    // sidereal rate, 15.041 arcsec per second.
    EXPECT_NEAR(std::remainder(raNext - ra, 360) * 3600, 0.5 * 15.041, 0.01) << az;
  }
  // The integer second of a TShowerParams converts exactly.
  double ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
  quarn2icrs(0, 0, std::uint32_t{1400000000}, 0.2, 0.3, &ra1, &dec1);
  quarn2icrs(0, 0, 1400000000.0, 0.2, 0.3, &ra2, &dec2);
  EXPECT_EQ(ra1, ra2);
  EXPECT_EQ(dec1, dec2);
}

// Restores kVornUtil::LeapVal however the test ends.
class LeapTableGuard {
 public:
  LeapTableGuard() {
    for (int k = 0; k < kVornUtil::LeapValCount; ++k) saved_[k] = kVornUtil::LeapVal[k];
  }
  ~LeapTableGuard() {
    for (int k = 0; k < kVornUtil::LeapValCount; ++k) kVornUtil::LeapVal[k] = saved_[k];
  }

 private:
  std::int32_t saved_[kVornUtil::LeapValCount];
};

TEST(IcrsTime, TheLibrarysLeapSecondTableRulesUTC) {
  // Without the leap second of 2016-12-31 in the table, UTC in 2024 is one second later, which
  // moves the road exactly as one more second of DUT1 does; a call at the same instant just
  // before the change (whose instant each thread keeps) does not hide it.
  double ra = 0, dec = 0, raBefore = 0, decBefore = 0;
  azel2icrs(kLat, kLon, kHeight, 123, 45, kGPS2024, &raBefore, &decBefore);
  {
    LeapTableGuard guard;
    kVornUtil::LeapVal[kVornUtil::LeapValCount - 1] = 2000000000;  // in 2043
    azel2icrs(kLat, kLon, kHeight, 123, 45, kGPS2024, &ra, &dec);
  }
  TEarthOrientation later;
  later.fDUT1 = 1;
  double raRef = 0, decRef = 0, raNow = 0, decNow = 0;
  azel2icrs(kLat, kLon, kHeight, 123, 45, kGPS2024, &raRef, &decRef, &later);
  azel2icrs(kLat, kLon, kHeight, 123, 45, kGPS2024, &raNow, &decNow);
  EXPECT_EQ(ra, raRef);
  EXPECT_EQ(dec, decRef);
  EXPECT_GT(Separation(ra, dec, raNow, decNow), 10.0 / 3600);
  EXPECT_EQ(raNow, raBefore);
  EXPECT_EQ(decNow, decBefore);
}

TEST(IcrsEarthOrientation, NullptrIsNoneGiven) {
  const TEarthOrientation zero;
  double ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
  quarn2icrs(300, 400, kGPS2024, 0.1, -0.2, &ra1, &dec1);
  quarn2icrs(300, 400, kGPS2024, 0.1, -0.2, &ra2, &dec2, &zero);
  EXPECT_EQ(ra1, ra2);
  EXPECT_EQ(dec1, dec2);
  // Polar motion (0.3, 0.5) arcsec moves the sky by up to its length, 0.58 arcsec.
  TEarthOrientation pole;
  pole.fXp = 0.3;
  pole.fYp = 0.5;
  quarn2icrs(300, 400, kGPS2024, 0.1, -0.2, &ra2, &dec2, &pole);
  const double moved = Separation(ra1, dec1, ra2, dec2) * 3600;
  EXPECT_GT(moved, 0.1);
  EXPECT_LT(moved, 0.584);
}

TEST(IcrsEarthOrientation, TheTableInUseIsTheDefaultAndGivenValuesWin) {
  // With an IERS table loaded, a call that gives no Earth orientation takes the table's values
  // at its instant (kEOP::AtGPS), whichever function or batch call; a caller's own values are
  // used as given, bit for bit as with no table. The excerpt spans 2016-12-15 to 2017-01-15,
  // the leap second of 2016-12-31 included (UT1 - UTC -0.39 s before it, +0.6 s after).
  const std::string excerpt = std::string(QZC_EOP_FIXTURES) + "/eopc04_excerpt.txt";
  std::int64_t before = 0, after = 0;
  ASSERT_TRUE(kVornUtil::ISO2GPS("2016-12-20 12:00:00", &before, nullptr));
  ASSERT_TRUE(kVornUtil::ISO2GPS("2017-01-10 03:30:00", &after, nullptr));
  const double instants[] = {static_cast<double>(before) + 0.25, static_cast<double>(after)};
  TEarthOrientation mine;
  mine.fDUT1 = 0.123;
  mine.fXp = -0.05;
  mine.fYp = 0.2;
  struct Result {
    double azRa[2], quarn[2], back[4], batch[2];
  };
  const auto run = [&](double gps, const TEarthOrientation* eop) {
    Result r{};
    azel2icrs(kLat, kLon, kHeight, 40, 55, gps, &r.azRa[0], &r.azRa[1], eop);
    quarn2icrs(-3000, 2000, gps, 0.3, -0.4, &r.quarn[0], &r.quarn[1], eop);
    icrs2quarn(-3000, 2000, gps, 120, -30, &r.back[0], &r.back[1], &r.back[2], &r.back[3], eop);
    // showers2sky with no Earth orientation columns: the default; with them: the given values.
    const std::uint32_t whole = static_cast<std::uint32_t>(gps);
    const double x = -3000, y = 2000, u = 0.3, v = -0.4;
    TShowerColumns in;
    in.count = 1;
    in.gps = {&whole, 0};
    in.x = {&x, 0};
    in.y = {&y, 0};
    in.u = {&u, 0};
    in.v = {&v, 0};
    if (eop != nullptr) {
      in.dut1 = {&eop->fDUT1, 0};
      in.xp = {&eop->fXp, 0};
      in.yp = {&eop->fYp, 0};
    }
    TShowerSkyColumns out;
    out.ra = &r.batch[0];
    out.dec = &r.batch[1];
    showers2sky(in, out);
    return r;
  };
  const auto far = [](const double a[2], const double b[2]) {
    return Separation(a[0], a[1], b[0], b[1]) * 3600;  // arcsec
  };

  Result none[2], given[2];
  for (int k = 0; k < 2; ++k) {
    none[k] = run(instants[k], nullptr);
    given[k] = run(instants[k], &mine);
  }
  ASSERT_TRUE(kEOP::Load(excerpt).fOK);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const double gps = instants[k];
    const kEOP::TValues v = kEOP::AtGPS(gps);
    ASSERT_EQ(v.fStatus, kEOP::Status::Inside);
    TEarthOrientation table;
    table.fDUT1 = v.fDUT1;
    table.fXp = v.fXp;
    table.fYp = v.fYp;
    const Result byDefault = run(gps, nullptr), byValues = run(gps, &table),
                 mineNow = run(gps, &mine);
    // The default is the table's values: within 1 nas (the default's frame is made from the
    // series of the pole's small angles, a few units in the last place apart).
    EXPECT_LT(far(byDefault.azRa, byValues.azRa), 1e-9);
    EXPECT_LT(far(byDefault.quarn, byValues.quarn), 1e-9);
    EXPECT_NEAR(byDefault.back[0], byValues.back[0], 1e-14);
    EXPECT_NEAR(byDefault.back[1], byValues.back[1], 1e-14);
    // showers2sky takes the whole GPS second of its records: against quarn2icrs there.
    const kEOP::TValues w = kEOP::AtGPS(std::floor(gps));
    TEarthOrientation tableAtWhole;
    tableAtWhole.fDUT1 = w.fDUT1;
    tableAtWhole.fXp = w.fXp;
    tableAtWhole.fYp = w.fYp;
    double ra = 0, dec = 0;
    quarn2icrs(-3000, 2000, std::floor(gps), 0.3, -0.4, &ra, &dec, &tableAtWhole);
    const double atWhole[2] = {ra, dec};
    EXPECT_LT(far(byDefault.batch, atWhole), 1e-9);
    // ... and not the zeros of no table: UT1 - UTC alone turns the sky by 15 arcsec a second.
    EXPECT_GT(far(byDefault.azRa, none[k].azRa), 1.0);
    EXPECT_GT(far(byDefault.quarn, none[k].quarn), 1.0);
    EXPECT_GT(far(byDefault.batch, none[k].batch), 1.0);
    // Values given win, bit for bit as without a table.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(mineNow.azRa[i], given[k].azRa[i]);
      EXPECT_EQ(mineNow.quarn[i], given[k].quarn[i]);
      EXPECT_EQ(mineNow.batch[i], given[k].batch[i]);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mineNow.back[i], given[k].back[i]);
  }
  // Unloaded, the default is no Earth orientation again, bit for bit.
  kEOP::Unload();
  const Result again = run(instants[0], nullptr);
  EXPECT_EQ(again.azRa[0], none[0].azRa[0]);
  EXPECT_EQ(again.azRa[1], none[0].azRa[1]);
  EXPECT_EQ(again.batch[0], none[0].batch[0]);
}

TEST(IcrsHostile, NaNInfinityAndOutOfRangeGiveNaN) {
  const double bad[] = {kNaN, kInf, -kInf};
  auto allNaN = [](std::initializer_list<double> out) {
    for (double d : out) {
      if (!std::isnan(d)) return false;
    }
    return true;
  };
  // Each argument of each observer function in turn.
  for (double b : bad) {
    for (int k = 0; k < 6; ++k) {
      double in[6] = {kLat, kLon, kHeight, 100, 30, kGPS2024};
      in[k] = b;
      double ra = 0, dec = 0, az = 0, el = 0;
      azel2icrs(in[0], in[1], in[2], in[3], in[4], in[5], &ra, &dec);
      icrs2azel(in[0], in[1], in[2], in[3], in[4], in[5], &az, &el);
      EXPECT_TRUE(allNaN({ra, dec, az, el})) << "argument " << k << " = " << b;
    }
    for (int k = 0; k < 5; ++k) {
      double in[5] = {100, -200, kGPS2024, 0.1, 0.2};
      in[k] = b;
      double ra = 0, dec = 0, u = 0, v = 0, zenith = 0, azimuth = 0, lat = 0, lon = 0, az = 0,
             el = 0;
      quarn2icrs(in[0], in[1], in[2], in[3], in[4], &ra, &dec);
      icrs2quarn(in[0], in[1], in[2], in[3] * 100, in[4] * 100, &u, &v, &zenith, &azimuth);
      EXPECT_TRUE(allNaN({ra, dec, u, v, zenith, azimuth})) << "argument " << k << " = " << b;
      if (k != 2) {
        quarn2azel(in[0], in[1], in[3], in[4], &lat, &lon, &az, &el);
        azel2quarn(in[0], in[1], in[3] * 100, in[4] * 100, &u, &v);
        EXPECT_TRUE(allNaN({lat, lon, az, el, u, v})) << "argument " << k << " = " << b;
      }
    }
    for (int k = 0; k < 3; ++k) {
      TEarthOrientation eop;
      (k == 0 ? eop.fDUT1 : k == 1 ? eop.fXp : eop.fYp) = b;
      double ra = 0, dec = 0;
      quarn2icrs(0, 0, kGPS2024, 0.1, 0.2, &ra, &dec, &eop);
      EXPECT_TRUE(allNaN({ra, dec})) << "orientation " << k << " = " << b;
    }
    using Frame = void (*)(double, double, double*, double*);
    for (Frame f : {icrs2gal, gal2icrs, gal2supergal, supergal2gal, icrs2supergal, supergal2icrs}) {
      double a = 0, c = 0, d = 0, e = 0;
      f(b, 10, &a, &c);
      f(10, b, &d, &e);
      EXPECT_TRUE(allNaN({a, c, d, e})) << b;
    }
  }
  // Finite but absurd site-plane points and observers: whatever comes out, nothing undefined
  // happens (the sanitizer build watches), and what is a number lies in its range.
  for (double far : {1e300, -1e300, 1e20}) {
    double ra = 0, dec = 0, u = 0, v = 0, zenith = 0, azimuth = 0, lat = 0, lon = 0, az = 0, el = 0;
    quarn2icrs(far, -far, kGPS2024, 0.1, 0.2, &ra, &dec);
    icrs2quarn(far, far, kGPS2024, 10, 20, &u, &v, &zenith, &azimuth);
    quarn2azel(-far, far, 0.1, 0.2, &lat, &lon, &az, &el);
    azel2quarn(far, 0, 10, 20, &u, &v);
    azel2icrs(far, far, far, 10, 20, kGPS2024, &ra, &dec);
    EXPECT_FALSE(ra < 0 || ra >= 360 || dec < -90 || dec > 90) << far;
    icrs2azel(far, -far, -far, 10, 20, kGPS2024, &az, &el);
    EXPECT_FALSE(az < 0 || az >= 360 || el < -90 || el > 90) << far;
  }
  // The GPS second's range is +-1e10 s; u^2 + v^2 above 1 has no direction.
  double ra = 0, dec = 0;
  quarn2icrs(0, 0, 1e10, 0.1, 0.2, &ra, &dec);
  EXPECT_TRUE(std::isfinite(ra) && std::isfinite(dec));
  for (double gps : {1.0000001e10, -1.0000001e10, 1e300}) {
    quarn2icrs(0, 0, gps, 0.1, 0.2, &ra, &dec);
    EXPECT_TRUE(allNaN({ra, dec})) << gps;
  }
  quarn2icrs(0, 0, kGPS2024, 0.8, 0.6000001, &ra, &dec);
  EXPECT_TRUE(allNaN({ra, dec}));
  quarn2icrs(0, 0, kGPS2024, 1, 0, &ra, &dec);  // the horizon itself
  EXPECT_TRUE(std::isfinite(ra) && std::isfinite(dec));
}

TEST(IcrsGalactic, ReferencePointsAndRanges) {
  // The galactic centre and pole of the Hipparcos definition (ESA 1997, vol. 1, 1.5.3).
  double ra = 0, dec = 0, l = 0, b = 0;
  gal2icrs(0, 0, &ra, &dec);
  EXPECT_NEAR(ra, 266.40499, 1e-5);
  EXPECT_NEAR(dec, -28.93617, 1e-5);
  gal2icrs(123.4, 90, &ra, &dec);
  EXPECT_NEAR(ra, 192.85948, 1e-8);
  EXPECT_NEAR(dec, 27.12825, 1e-8);
  icrs2gal(0, 90, &l, &b);
  EXPECT_NEAR(l, 122.93192, 1e-8);
  EXPECT_NEAR(b, 27.12825, 1e-8);
  // Supergalactic: the pole and the origin of sgl by definition; the pole in the ICRS at
  // ra 283.8, dec +15.7 deg (de Vaucouleurs et al. 1976).
  double sgl = 0, sgb = 0;
  gal2supergal(47.37, 6.32, &sgl, &sgb);
  EXPECT_NEAR(sgb, 90, 1e-10);
  gal2supergal(137.37, 0, &sgl, &sgb);
  EXPECT_NEAR(std::remainder(sgl, 360), 0, 1e-10);
  EXPECT_NEAR(sgb, 0, 1e-10);
  supergal2gal(0, 90, &l, &b);
  EXPECT_NEAR(Separation(l, b, 47.37, 6.32), 0, 1e-10);
  supergal2icrs(0, 90, &ra, &dec);
  EXPECT_NEAR(ra, 283.8, 0.1);
  EXPECT_NEAR(dec, 15.7, 0.1);
  // Longitudes in [0, 360), also where the rounding of a tiny negative angle would give 360.
  for (double tiny : {-1e-14, -1e-300, -0.0, 0.0, 360.0, 720.0 - 1e-13}) {
    icrs2gal(tiny, 0, &l, &b);
    gal2icrs(l, b, &ra, &dec);
    EXPECT_GE(ra, 0) << tiny;
    EXPECT_LT(ra, 360) << tiny;
    icrs2supergal(ra, dec, &sgl, &sgb);
    EXPECT_GE(sgl, 0);
    EXPECT_LT(sgl, 360);
  }
}

// A fixed set of conversions at instants some years apart, through every observer function.
std::vector<double> Conversions(double shift) {
  std::vector<double> out;
  TEarthOrientation eop;
  eop.fDUT1 = 0.3;
  eop.fXp = 0.1;
  eop.fYp = 0.2;
  for (int i = 0; i < 40; ++i) {
    const double gps = 3e8 + i * 4.7e7 + shift;
    double r[6];
    azel2icrs(kLat, kLon, kHeight, i * 9.0, 10 + i, gps, &r[0], &r[1], i % 2 ? &eop : nullptr);
    icrs2azel(kLat, kLon, kHeight, i * 9.0, 10 - i, gps, &r[2], &r[3]);
    quarn2icrs(i * 100.0, -i * 50.0, gps, 0.01 * i, -0.005 * i, &r[4], &r[5], &eop);
    out.insert(out.end(), r, r + 6);
  }
  return out;
}

TEST(IcrsCache, AnswersDoNotDependOnWhatCameBeforeOrOnWhichThread) {
  const std::vector<double> first = Conversions(0);
  // Other instants, observers and orientations in between, then the same again.
  Conversions(86400 * 3.3);
  EXPECT_EQ(Conversions(0), first);
  // Eight threads at once, the table filling under them.
  std::vector<std::vector<double>> results(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &results] {
      Conversions(1e6 * (t + 1));  // nodes of their own, and shared ones
      results[t] = Conversions(0);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::vector<double>& r : results) EXPECT_EQ(r, first);
}

}  // namespace
