// The sky point calculator TQZSky and its global instance.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "CivilCalendar.h"
#include "SkyTestUtil.h"
#include "TQZSky.h"
#include "TShowerParams.h"

namespace {

using namespace qzctest;

// Julian date at 0 h of a proleptic Gregorian date (Hinnant's days_from_civil), and of a Julian
// calendar date from year 1: independent day counts.
double GregorianJD0(int y, int m, int d) {
  return static_cast<double>(DaysFromCivil(y, m, d)) + 2440587.5;  // days since 1970-01-01, then JD
}
double JulianCalendarJD0(int y, int m, int d) {
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int leap = (y % 4 == 0 && m > 2) ? 1 : 0;
  return 1721423.5 + 365.0 * (y - 1) + (y - 1) / 4 + before[m - 1] + leap + d - 1;
}

TEST(TQZSky, JulianDateAgainstIndependentDayCounts) {
  const TQZSky sky;
  EXPECT_EQ(sky.ut2jd({2000, 1, 1, 12.0}), 2451545.0);
  EXPECT_EQ(sky.ut2jd({1582, 10, 15, 0.0}), 2299160.5);        // the first Gregorian day
  EXPECT_EQ(sky.ut2jd({1582, 10, 4, 0.0}), 2299159.5);         // the last Julian one
  EXPECT_EQ(sky.ut2jd({1957, 10, 4, 0.81 * 24}), 2436116.31);  // Meeus, example 7.a
  static const int length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int y = 1; y <= 2400; y += (y < 1500 || y > 2100) ? 7 : 1) {
    for (int m = 1; m <= 12; ++m) {
      const bool leap = y > 1582 ? (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) : y % 4 == 0;
      const int days = length[m - 1] + (m == 2 && leap);
      for (int d = 1; d <= days; ++d) {
        if (y == 1582 && m == 10 && d > 4 && d < 15) continue;
        const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
        const double expected = gregorian ? GregorianJD0(y, m, d) : JulianCalendarJD0(y, m, d);
        ASSERT_EQ(sky.ut2jd({y, m, d, 0.0}), expected) << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST(TQZSky, DefaultSiteAndGlobalInstance) {
  const TQZSky sky;
  EXPECT_EQ(sky.fLong, 69.25);
  EXPECT_EQ(sky.fLat, -35.25);
  EXPECT_EQ(gQZSky.fLong, 69.25);
  EXPECT_EQ(gQZSky.fLat, -35.25);
  EXPECT_EQ(gQZSky.fRA, 0);
  EXPECT_EQ(gQZSky.fJD, 0);
}

// The worked point: 2000-01-01 12:00 UT, straight up at the default site.
void ExpectJ2000Zenith(const TQZSky& sky) {
  EXPECT_NEAR(sky.fJD, 2451545.0, 1e-9);
  EXPECT_NEAR(sky.fDeltaPsi, -0.0038769, 1e-7);
  EXPECT_NEAR(sky.fDeltaEps, -0.0016012, 1e-7);
  EXPECT_NEAR(sky.fEps, 23.43781, 1e-5);
  EXPECT_NEAR(sky.fSunLong, 280.3815, 1e-4);
  EXPECT_NEAR(sky.fGST, 18.69712, 1e-5);
  EXPECT_NEAR(sky.fRA, 211.2067, 1e-4);
  EXPECT_NEAR(sky.fDec, -35.25, 1e-9);
  EXPECT_NEAR(sky.fGalL, -40.547, 1e-3);
  EXPECT_NEAR(sky.fGalB, 25.250, 1e-3);
}

TEST(TQZSky, WorkedPointInEveryForm) {
  TQZSky sky;
  sky.SetPoint(2000, 1, 1, 12, 0, 0, 0.0, 90.0);
  ExpectJ2000Zenith(sky);
  EXPECT_EQ(sky.fDate.hour, 12);

  for (double phi : {0.0, 1.0, -2.5}) {
    TQZSky fromUnix;
    fromUnix.SetPoint(946728000L, 0.0, phi);  // 2000-01-01 12:00:00 UTC
    ExpectJ2000Zenith(fromUnix);
    double az = -90 - phi * 180 / kPi;
    if (az < -180) az += 360;
    EXPECT_NEAR(fromUnix.fAz, az, 1e-12);
  }

  // A vertical shower at the GPS second of that instant (13 leap seconds by then).
  TShowerParams shower;
  shower.fGPSSecond = 946728000 - 315964800 + 13;
  TQZSky fromShower;
  fromShower.SetPoint(shower);
  ExpectJ2000Zenith(fromShower);
  EXPECT_EQ(fromShower.fAlt, 90);
  EXPECT_EQ(fromShower.fAz, -90);
}

TEST(TQZSky, ShowerAfter2048CountsEveryLeapSecond) {
  TShowerParams shower;
  shower.fU = 0.3;
  shower.fGPSSecond = 3000000000u;  // beyond the int range of kVornUtil::UNIXsecond
  TQZSky fromShower, fromUnix;
  fromShower.SetPoint(shower);
  fromUnix.SetPoint(3000000000L + 315964800 - 18, shower.Theta("rad"), shower.Phi("rad"));
  EXPECT_EQ(fromShower.fDate.year, 2075);
  EXPECT_EQ(fromShower.fJD, fromUnix.fJD);
  EXPECT_EQ(fromShower.fRA, fromUnix.fRA);
}

TEST(TQZSky, MinutesAndSecondsEnterTheHour) {
  TQZSky sky;
  sky.SetPoint(2011, 9, 14, 1, 46, 25, 10, 40);
  EXPECT_NEAR(sky.fDate.hour, 1 + 46 / 60.0 + 25 / 3600.0, 1e-15);
}

TEST(TQZSky, AzimuthFoldsOnce) {
  struct Case {
    double az, stored;
  };
  const Case cases[] = {{190, -170}, {-190, 170}, {180, 180}, {-180, -180}, {-270, 90}, {45, 45}};
  for (const Case& c : cases) {
    TQZSky sky;
    sky.SetPoint(2010, 5, 5, 3, 0, 0, c.az, 30);
    EXPECT_EQ(sky.fAz, c.stored) << c.az;
  }
}

TEST(TQZSky, HorizontalToEquatorial) {
  TQZSky sky;
  // The south point of the horizon: hour angle 180 deg, declination -(90 - 35.25).
  sky.fAz = 0;
  sky.fAlt = 0;
  sky.fGST = 0;
  sky.ho2eq();
  EXPECT_NEAR(sky.fDec, -54.75, 1e-12);
  EXPECT_NEAR(sky.fRA, 110.75, 1e-12);

  // Any direction: going back from (fRA, fDec) by an independent rotation gives (fAz, fAlt).
  for (double gst : {0.5, 7.25, 19.0}) {
    for (double az = -175; az <= 180; az += 25) {
      for (double alt = -60; alt <= 89; alt += 21) {
        sky.fAz = az;
        sky.fAlt = alt;
        sky.fGST = gst;
        sky.ho2eq();
        EXPECT_GE(sky.fRA, 0);
        EXPECT_LE(sky.fRA, 360);
        const double h = Rad(15 * gst - sky.fLong - sky.fRA), d = Rad(sky.fDec), p = Rad(sky.fLat);
        const double south = std::sin(p) * std::cos(d) * std::cos(h) - std::cos(p) * std::sin(d);
        const double west = std::cos(d) * std::sin(h);
        const double up = std::cos(p) * std::cos(d) * std::cos(h) + std::sin(p) * std::sin(d);
        EXPECT_LT(SeparationDeg(az, alt, Deg(std::atan2(west, south)), Deg(std::asin(up))), 1e-9);
      }
    }
  }
  // The zenith is at the latitude, at the local sidereal time.
  sky.SetPoint(2020, 6, 1, 4, 30, 0, 123, 90);
  EXPECT_NEAR(sky.fDec, sky.fLat, 1e-12);
  EXPECT_NEAR(sky.fRA, std::fmod(15 * sky.fGST - sky.fLong + 720, 360), 1e-9);
}

// The zenith and the celestial pole at any latitude: the sine of the declination can round
// past +-1, which must give a declination, not NaN.
// Near +-1 asin resolves the angle only to sqrt(2 epsilon) rad, 1.2e-6 deg.
TEST(TQZSky, DeclinationAtTheZenithAndThePole) {
  TQZSky sky;
  for (double lat = -89.75; lat < 90; lat += 0.25) {
    for (double az = -180; az <= 180; az += 7.5) {
      sky.fLat = lat;
      sky.fAz = az;
      sky.fAlt = 90;
      sky.fGST = 3;
      sky.ho2eq();
      ASSERT_NEAR(sky.fDec, lat, 2e-6) << lat << " " << az;
    }
    sky.fAz = 180;  // the north celestial pole stands at altitude lat over the north point
    sky.fAlt = lat;
    sky.ho2eq();
    ASSERT_NEAR(sky.fDec, 90, 2e-6) << lat;
  }
}

TEST(TQZSky, GalacticFrameOfTheCalculator) {
  TQZSky sky;
  sky.fRA = 282.85;  // the ascending node of the galactic plane
  sky.fDec = 0;
  sky.eq2gal();
  EXPECT_NEAR(sky.fGalL, 32.933, 1e-12);
  EXPECT_NEAR(sky.fGalB, 0, 1e-12);
  sky.fRA = 192.85;  // its north galactic pole
  sky.fDec = 27.133;
  sky.eq2gal();
  EXPECT_NEAR(sky.fGalB, 90, 1e-6);
  for (double ra = 0; ra < 360; ra += 13) {
    for (double dec = -80; dec <= 80; dec += 16) {
      sky.fRA = ra;
      sky.fDec = dec;
      sky.eq2gal();
      EXPECT_GT(sky.fGalL, -180);
      EXPECT_LE(sky.fGalL, 180);
    }
  }
}

TEST(TQZSky, SiderealTimeBefore1900StaysNegative) {
  TQZSky sky;
  sky.SetPoint(1850, 3, 1, 0, 0, 0, 0, 45);
  EXPECT_LT(sky.ut2gmst(), 0);
  EXPECT_LT(sky.fGST, 0);
  EXPECT_GT(sky.fGST, -24);
}

TEST(TQZSky, OutOfDomainInputsAreDefined) {
  TQZSky sky;
  sky.SetPoint(LONG_MAX, 0.1, 0.2);  // no calendar year for this second
  EXPECT_TRUE(std::isnan(sky.fDate.hour));
  EXPECT_TRUE(std::isnan(sky.fRA) && std::isnan(sky.fDec) && std::isnan(sky.fGalL));
  EXPECT_TRUE(std::isnan(sky.fJD) && std::isnan(sky.fGST));

  sky.SetPoint(2000, 1, 1, 0, 0, 0, kNaN, 30);  // a NaN azimuth is not folded
  EXPECT_TRUE(std::isnan(sky.fAz) && std::isnan(sky.fRA) && std::isnan(sky.fGalB));

  for (int extreme : {INT_MIN, INT_MAX}) {  // sums that would overflow 32 bits stay defined
    sky.SetPoint(extreme, extreme, extreme, extreme, extreme, extreme, 10, 20);
    EXPECT_FALSE(std::isnan(sky.fJD));
  }
}

}  // namespace
