/*
 * Computes the equatorial and galactic coordinates of a horizontal direction at a UTC instant. The
 * SetPoint forms for a Unix second and for a shower reduce their input to the calendar form, which
 * runs one fixed chain: Julian Date, nutation, sidereal time, equatorial and then galactic
 * coordinates. The steps hand data on through the object's fields, so their order matters. Angles
 * are stored in degrees, sidereal time in hours.
 */
#include "TQZSky.h"

#include <cmath>
#include <ctime>

#include "Numeric.h"
#include "TShowerParams.h"
#include "TimeScale.h"

using kQZC::detail::AsinOfSine;
using kQZC::detail::kNaN;

TQZSky gQZSky;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180;
constexpr double kRadToDeg = 180 / kPi;

// Galactic frame of the calculator: the ascending node of the galactic plane on the equator at
// ra 282.85 deg and l 32.933 deg, inclination 62.867 deg (pole at ra 192.85, dec 27.133).
constexpr double kNodeRA = 4.936663789265961;            // 282.85 deg
constexpr double kNodeL = 0.5747892825592925;            // 32.933 deg
// Pole and node are tied: 282.85 - 90 = 192.85 and 90 - 62.867 = 27.133, so change the node,
// cosine and sine together.
constexpr double kCosInclination = 0.45605755741455334;  // cos 62.867 deg
constexpr double kSinInclination = 0.889950281939992;    // sin 62.867 deg

double SinDeg(double deg) { return std::sin(deg * kDegToRad); }
double CosDeg(double deg) { return std::cos(deg * kDegToRad); }

}  // namespace

// fLong counts degrees positive to the west, since ho2eq subtracts it from sidereal time;
// QZClibrary.h counts east positive.
TQZSky::TQZSky()
    : fDate{0, 0, 0, 0}, fDeltaPsi(0), fDeltaEps(0), fSunLong(0), fEps(0), fRA(0), fDec(0),
      fLong(69.25), fLat(-35.25), fAz(0), fAlt(0), fGalL(0), fGalB(0), fJD(0), fGST(0) {}

TQZSky::~TQZSky() = default;

void TQZSky::SetPoint(int year, int month, int day, int hour, int minute, int second, double az,
                      double alt) {
  fDate.year = year;
  fDate.month = month;
  fDate.day = day;
  fAz = az;
  fAlt = alt;
  fDate.hour = hour + minute / 60.0 + second / 3600.0;
  // One turn is enough for azimuths from -540 to 540.
  if (fAz < -180) fAz += 360;
  if (fAz > 180) fAz -= 360;
  fJD = ut2jd(fDate);
  // Must run between ut2jd and ut2gst: it reads fJD and writes the fDeltaPsi and fEps that ut2gst
  // uses.
  nut();
  fGST = ut2gst();
  ho2eq();
  eq2gal();
}

void TQZSky::SetPoint(long unixSecond, double theta, double phi) {
  std::tm tm{};
  if (!kQZC::detail::BreakDownUTC(unixSecond, tm)) {
    // Without a calendar date the computed fields turn NaN, so no result of the previous point
    // survives; the site is kept.
    fDate = Date{0, 0, 0, kNaN};
    fDeltaPsi = fDeltaEps = fSunLong = fEps = fRA = fDec = kNaN;
    fAz = fAlt = fGalL = fGalB = fJD = fGST = kNaN;
    return;
  }
  // phi runs from east towards north, the azimuth from south towards west: phi = 0 gives -90
  // (east), phi = pi gives -270, folded to 90 (west).
  SetPoint(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
           -90 - phi * kRadToDeg, 90 - theta * kRadToDeg);
}

void TQZSky::SetPoint(const TShowerParams& shower) {
  const double phi = shower.Phi("rad");
  const double theta = shower.Theta("rad");
  // kVornUtil::UNIXsecond, for every unsigned GPS second (its int parameter stops at 2^31 - 1).
  SetPoint(static_cast<long>(kQZC::detail::UnixSecondAtGPS(shower.fGPSSecond)), theta, phi);
}

double TQZSky::ut2jd(Date date) const {
  // Meeus, Astronomical Algorithms, ch. 7; integer parts as truncations toward zero. The sums
  // are 64-bit so that no int date overflows.
  std::int64_t y = date.year, m = date.month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the year's end.
  if (date.month <= 2) {
    y -= 1;
    m += 12;
  }
  std::int64_t b = 0;
  // The Gregorian correction applies from 15 October 1582 on; earlier dates are read as Julian.
  if (date.year + 0.01 * date.month + 0.0001 * date.day >= 1582.1015) {
    const std::int64_t a = y / 100;
    b = 2 - a + a / 4;
  }
  // For 2000-01-01 12 h, y = 1999, m = 13 and b = -13: 730134 + 428 + 1 - 13 = 730550, giving
  // 2451545.0.
  const std::int64_t days = static_cast<std::int64_t>(std::trunc(365.25 * y)) +
                            static_cast<std::int64_t>(std::trunc(30.6001 * (m + 1))) + date.day + b;
  return static_cast<double>(days) + 1720994.5 + date.hour / 24;
}

double TQZSky::ut2gmst() const {
  Date midnight = fDate;
  midnight.hour = 0;
  const double t = (ut2jd(midnight) - 2415020) / 36525;
  // Sidereal time at 0 h UT in revolutions, from 1900 January 0.5.
  const double r = 0.276919398 + 100.0021359 * t + 0.000001075 * t * t;
  // The polynomial is taken at midnight, and the hours since then are stretched to sidereal ones:
  // 12 h become about 12.033. The sum can pass 24; ut2gst folds it.
  return 24 * (r - std::trunc(r)) + fDate.hour * 366.25 / 365.25;
}

double TQZSky::ut2gst() const { return std::fmod(ut2gmst() + fDeltaPsi * CosDeg(fEps) / 15, 24); }

void TQZSky::nut() {
  const double t = (fJD - 2415020) / 36525;
  const double t2 = t * t;
  const double sunL = std::fmod(279.6967 + 36000.7689 * t + 0.000303 * t2, 360);
  const double moonL = std::fmod(270.4342 + 481267.8831 * t - 0.001133 * t2, 360);
  const double sunM = std::fmod(358.4758 + 35999.0498 * t - 0.00015 * t2, 360);
  const double moonM = std::fmod(296.1046 + 477198.8491 * t + 0.009192 * t2, 360);
  double node = std::fmod(259.1833 - 1934.142 * t + 0.002078 * t2, 360);
  // fmod keeps the sign of its dividend, hence the added turn.
  if (node < 0) node += 360;

  const double dpsi = -(17.2327 + 0.01737 * t) * SinDeg(node) -
                      (1.2729 + 0.00013 * t) * SinDeg(2 * sunL) + 0.2088 * SinDeg(2 * node) -
                      0.2037 * SinDeg(2 * moonL) + (0.1261 - 0.00031 * t) * SinDeg(sunM) +
                      0.0675 * SinDeg(moonM) - (0.0497 - 0.00012 * t) * SinDeg(2 * sunL + sunM) -
                      0.0342 * SinDeg(2 * moonL - node) - 0.0261 * SinDeg(2 * moonL + moonM) +
                      0.0214 * SinDeg(2 * sunL - sunM) -
                      0.0149 * SinDeg(2 * sunL - 2 * moonL + moonM) +
                      0.0124 * SinDeg(2 * sunL - node) + 0.0114 * SinDeg(2 * moonL - moonM);
  const double deps = (9.21 + 0.00091 * t) * CosDeg(node) +
                      (0.5522 - 0.00029 * t) * CosDeg(2 * sunL) - 0.0904 * CosDeg(2 * node) +
                      0.0884 * CosDeg(2 * moonL) + 0.0216 * CosDeg(2 * sunL + sunM) +
                      0.0183 * CosDeg(2 * moonL - node) + 0.0113 * CosDeg(2 * moonL + moonM) -
                      0.0093 * CosDeg(2 * sunL - sunM) - 0.0066 * CosDeg(2 * sunL - node);
  // The series are in arcseconds; the fields hold degrees.
  fDeltaPsi = dpsi / 3600;
  fDeltaEps = deps / 3600;
  fSunLong = sunL + (1.91946 - 0.004789 * t - 0.000014 * t2) * SinDeg(sunM) +
             (0.020094 - 0.0001 * t) * SinDeg(2 * sunM) + 0.000293 * SinDeg(3 * sunM);
  fEps =
      23.452294 - 0.0130125 * t - 0.00000164 * t2 + 0.000000503 * t2 * t + 0.00256 * CosDeg(node);
}

void TQZSky::ho2eq() {
  const double a = fAz * kDegToRad, h = fAlt * kDegToRad, phi = fLat * kDegToRad;
  const double dec =
      AsinOfSine(std::sin(h) * std::sin(phi) - std::cos(h) * std::cos(phi) * std::cos(a));
  // Both arguments carry the factor cos(h), so nothing is divided by it and the zenith gives an
  // hour angle of practically 0.
  const double hourAngle =
      std::atan2(std::cos(h) * std::sin(a),
                 std::cos(phi) * std::sin(h) + std::sin(phi) * std::cos(h) * std::cos(a));
  // With sidereal time in 0 to 24 h and fLong = 69.25 this lies between -249.25 and 470.75, so one
  // turn suffices.
  double ra = 15 * fGST - fLong - hourAngle * kRadToDeg;
  if (ra < 0) ra += 360;
  if (ra > 360) ra -= 360;
  fRA = ra;
  fDec = dec * kRadToDeg;
}

void TQZSky::eq2gal() {
  const double x = fRA * kDegToRad - kNodeRA;
  const double dec = fDec * kDegToRad;
  const double b =
      AsinOfSine(std::sin(dec) * kCosInclination - std::cos(dec) * std::sin(x) * kSinInclination);
  double l =
      std::atan2(std::sin(dec) * kSinInclination + std::cos(dec) * std::sin(x) * kCosInclination,
                 std::cos(dec) * std::cos(x)) +
      kNodeL;
  // Before the fold l spans -147.067 to 212.933 deg, so only the upper end needs it.
  if (l > kPi) l -= 2 * kPi;
  fGalL = l * kRadToDeg;
  fGalB = b * kRadToDeg;
}
