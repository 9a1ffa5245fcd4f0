#include "QZClibrary.h"

#include <cmath>
#include <cstdio>

#include "AngleFold.h"
#include "LatLong_UTMConversion.h"
#include "LeapLookup.h"
#include "SiteConstants.h"

using kQZC::Deg2Rad;
using kQZC::Rad2Deg;

// --- Julian date of a GPS second -------------------------------------------------------------

void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays) {
  const std::int64_t utcSeconds = static_cast<std::int64_t>(gps) - kVornUtil::detail::LeapAtGPS(gps);
  *jdBase = kQZC::GPSEpochJD;
  *jdDays = static_cast<double>(utcSeconds) / kQZC::SecondsPerDay;
}

void gps2jd(std::uint32_t gps, double* jd) {
  double base = 0, days = 0;
  gps2jd(gps, &base, &days);
  *jd = days + base;
}

// --- Sidereal time and horizontal-equatorial conversion ---------------------------------------

double mod(double value, double modulus) {
  if (value >= 0) return value - std::floor(value / modulus) * modulus;
  return (value - std::ceil(value / modulus) * modulus) + modulus;
}

void ct2lst(double lon, double jdDays, double* lst, double jdBase) {
  const double d = (jdBase - kQZC::J2000) + jdDays;
  const double t = d / kQZC::DaysPerCentury;
  // Mean sidereal time of Greenwich in degrees, IAU 1982.
  const double theta =
      ((360.98564736629 * d + 280.46061837) + t * t * (0.000387933 - t / 38710000)) + lon;
  *lst = mod(theta, 360) * kQZC::Deg2Hour;
}

void radec2azel(double lat, double lon, double ra, double dec, double jdDays, double* az,
                double* el, double jdBase) {
  double lst = 0;
  ct2lst(lon, jdDays, &lst, jdBase);
  const double h = (lst - ra) * kQZC::Hour2Rad;
  const double phi = lat * Deg2Rad;
  const double delta = dec * Deg2Rad;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double sinDelta = std::sin(delta), cosDelta = std::cos(delta);
  const double sinH = std::sin(h), cosH = std::cos(h);
  *el = std::asin(sinPhi * sinDelta + cosPhi * cosDelta * cosH) * Rad2Deg;
  *az = mod(std::atan2(sinH, cosH * sinPhi - cosPhi * sinDelta / cosDelta) * Rad2Deg, 360);
}

void azel2radec(double lat, double lon, double az, double el, double jdDays, double* ra,
                double* dec, double jdBase) {
  double lst = 0;
  ct2lst(lon, jdDays, &lst, jdBase);
  const double phi = lat * Deg2Rad;
  const double a = az * Deg2Rad;
  const double h = el * Deg2Rad;
  const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const double sinA = std::sin(a), cosA = std::cos(a);
  const double sinEl = std::sin(h), cosEl = std::cos(h);
  const double hourAngle = std::atan2(sinA, sinPhi * cosA + cosPhi * sinEl / cosEl);
  *ra = mod(lst - kQZC::Rad2Hour * hourAngle, 24);
  *dec = std::asin(sinPhi * sinEl - cosPhi * cosEl * cosA) * Rad2Deg;
}

// --- Galactic and ecliptic frames -------------------------------------------------------------

namespace {

// The galactic frame of J2000: pole at ra 192.85948, dec 27.12825 deg; node angle 122.93192 deg.
constexpr double kGalPoleRA = 192.85948;                     // degrees
constexpr double kSinGalPoleDec = 0.45598377617506697;       // sin 27.12825 deg
constexpr double kCosGalPoleDec = 0.8899880874849542;        // cos 27.12825 deg
constexpr double kGalLonCelPoleRad = 2.1455667597982675;     // 122.93192 deg
constexpr double kGalLonCelPoleOpposite = 302.93192;         // 180 + 122.93192 deg

// Galactic-ecliptic frames: 60.188561477 deg between the two north poles.
constexpr double kCosGalEclPoles = 0.49714719172053357;
constexpr double kSinGalEclPoles = 0.8676662202508445;
constexpr double kGalEclNodeRad = 0.11142137089770024;       // 6.3839743 deg
constexpr double kGalEclLonOffset = 270.02322000000004;      // 90 + 180.02322 as summed in double
constexpr double kEclGalNodeRad = 3.1419979190421063;        // 180.02322 deg
constexpr double kEclGalLonOffset = 6.3839743;               // degrees

// Obliquity of the ecliptic at J2000.0, 23.4392911111 deg.
constexpr double kCosObliquityJ2000 = 0.917482062069259;
constexpr double kSinObliquityJ2000 = 0.3977771559317358;

constexpr int kGalacticEquinox = 2000;

void ReportUnsupportedEquinox() {
  std::fputs("At this time, the only equinox possible is 2000\n", stdout);
  std::fflush(stdout);
}

// cos and sin of the obliquity the ecliptic-equatorial pair uses for `equinox`.
void ObliquityOf(int equinox, double* cosEps, double* sinEps) {
  if (equinox == 2000) {
    *cosEps = kCosObliquityJ2000;
    *sinEps = kSinObliquityJ2000;
    return;
  }
  double jd = 0;
  date2jd(equinox, 1, 1.5, &jd);
  const double eps = ecliptic_obliquity(jd) * Deg2Rad;
  *cosEps = std::cos(eps);
  *sinEps = std::sin(eps);
}

}  // namespace

void gal2radec(double l, double b, double* ra, double* dec, int equinox) {
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  const double q = b * Deg2Rad;
  const double x = l * Deg2Rad - kGalLonCelPoleRad;
  const double y =
      std::atan2(std::sin(x), std::cos(x) * kSinGalPoleDec - std::tan(q) * kCosGalPoleDec);
  *ra = mod(((y * Rad2Deg + kGalPoleRA) - 180) * kQZC::Deg2Hour, 24);
  *dec = std::asin(std::sin(q) * kSinGalPoleDec + kCosGalPoleDec * std::cos(q) * std::cos(x)) *
         Rad2Deg;
}

void radec2gal(double ra, double dec, double* l, double* b, int equinox) {
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  const double q = dec * Deg2Rad;
  const double x = (kGalPoleRA - ra * 15) * Deg2Rad;
  const double y =
      std::atan2(std::sin(x), std::cos(x) * kSinGalPoleDec - std::tan(q) * kCosGalPoleDec);
  *l = mod(y * -Rad2Deg + kGalLonCelPoleOpposite, 360);
  *b = std::asin(std::sin(q) * kSinGalPoleDec + kCosGalPoleDec * std::cos(q) * std::cos(x)) *
       Rad2Deg;
}

void gal2ecl(double l, double b, double* lambda, double* beta, int /*equinox*/) {
  const double q = b * Deg2Rad;
  const double x = l * Deg2Rad - kGalEclNodeRad;
  const double y = std::sin(x) * kCosGalEclPoles - std::tan(q) * kSinGalEclPoles;
  *lambda = mod(std::atan2(y, std::cos(x)) * Rad2Deg + kGalEclLonOffset, 360);
  *beta = std::asin(std::sin(q) * kCosGalEclPoles + kSinGalEclPoles * std::cos(q) * std::sin(x)) *
          Rad2Deg;
}

void ecl2gal(double lambda, double beta, double* l, double* b, int /*equinox*/) {
  const double q = beta * Deg2Rad;
  const double x = lambda * Deg2Rad - kEclGalNodeRad;
  const double y = std::cos(x) * -kCosGalEclPoles + std::tan(q) * kSinGalEclPoles;
  *l = mod(std::atan2(y, std::sin(x)) * Rad2Deg + kEclGalLonOffset, 360);
  *b = std::asin(kCosGalEclPoles * std::sin(q) + kSinGalEclPoles * std::cos(q) * std::cos(x)) *
       Rad2Deg;
}

void ecl2radec(double lambda, double beta, double* ra, double* dec, int equinox) {
  double cosEps = 0, sinEps = 0;
  ObliquityOf(equinox, &cosEps, &sinEps);
  const double q = beta * Deg2Rad;
  const double lam = lambda * Deg2Rad;
  *ra = mod(std::atan2(std::sin(lam) * cosEps - std::tan(q) * sinEps, std::cos(lam)) *
                kQZC::Rad2Hour,
            24);
  *dec = std::asin(std::sin(q) * cosEps + std::cos(q) * sinEps * std::sin(lam)) * Rad2Deg;
}

void radec2ecl(double ra, double dec, double* lambda, double* beta, int equinox) {
  double cosEps = 0, sinEps = 0;
  ObliquityOf(equinox, &cosEps, &sinEps);
  const double q = dec * Deg2Rad;
  const double a = ra * kQZC::Hour2Rad;
  *lambda = mod(std::atan2(std::sin(a) * cosEps + std::tan(q) * sinEps, std::cos(a)) * Rad2Deg, 360);
  *beta = std::asin(std::sin(q) * cosEps - std::cos(q) * sinEps * std::sin(a)) * Rad2Deg;
}

double ecliptic_obliquity(double jd) {
  // Laskar (1986): arcseconds, in units of 10000 Julian years from J2000.0.
  const double u = (jd - kQZC::J2000) / 3652500.0;
  const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u;
  const double u6 = u5 * u, u7 = u6 * u, u8 = u7 * u, u9 = u8 * u, u10 = u9 * u;
  const double s = -4680.93 * u - 1.55 * u2 + 1999.25 * u3 - 51.38 * u4 - 249.67 * u5 -
                   39.05 * u6 + 7.12 * u7 + 27.87 * u8 + 5.79 * u9 + 2.45 * u10;
  return s / 3600 + 23.4392911111;
}

void precess_coeffs(int jdFrom, int jdTo, double* zetaA, double* zA, double* thetaA) {
  // IAU 1976 (Lieske et al. 1977), arcseconds; t from jdFrom to jdTo, T from J2000.0 to jdFrom.
  const double t =
      static_cast<double>(static_cast<std::int64_t>(jdTo) - jdFrom) / kQZC::DaysPerCentury;
  const double T = (jdFrom - kQZC::J2000) / kQZC::DaysPerCentury;
  const double a = (-0.000139 * T + 1.39656) * T + 2306.2181;
  *zetaA = (((-0.000344 * T + 0.30188) + 0.017998 * t) * t + a) * t;
  *zA = (((0.000066 * T + 1.09468) + 0.018203 * t) * t + a) * t;
  *thetaA = (((-0.000217 * T - 0.8533) * T + 2004.3109) +
             ((-0.000217 * T - 0.42665) - 0.041833 * t) * t) *
            t;
}

void ecl2azel(double lat, double lon, double lambda, double beta, double jdDays, double* az,
              double* el, double jdBase) {
  double ra = 0, dec = 0;
  ecl2radec(lambda, beta, &ra, &dec, 2000);
  radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase);
}

void azel2ecl(double lat, double lon, double az, double el, double jdDays, double* lambda,
              double* beta, double jdBase) {
  double ra = 0, dec = 0;
  azel2radec(lat, lon, az, el, jdDays, &ra, &dec, jdBase);
  radec2ecl(ra, dec, lambda, beta, 2000);
}

void gal2azel(double lat, double lon, double l, double b, double jdDays, double* az, double* el,
              double jdBase, int equinox) {
  // With an unsupported equinox there is no equatorial direction: leave *az and *el alone.
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  double ra = 0, dec = 0;
  gal2radec(l, b, &ra, &dec, equinox);
  radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase);
}

void azel2gal(double lat, double lon, double az, double el, double jdDays, double* l, double* b,
              double jdBase, int equinox) {
  double ra = 0, dec = 0;
  azel2radec(lat, lon, az, el, jdDays, &ra, &dec, jdBase);
  radec2gal(ra, dec, l, b, equinox);
}

// --- Arrival directions in the site frame ------------------------------------------------------

namespace {

constexpr int kWGS84 = 23;  // row of the ellipsoid table

}  // namespace

void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi, double* ra,
                 double* dec) {
  const double az = kQZC::detail::FoldInto180(phi * -Rad2Deg + 270);
  const double el = theta * -Rad2Deg + 90;
  double northing = 0, easting = 0, lat = 0, lon = 0;
  xy2ne(x, y, &northing, &easting);
  UTMtoLL(kWGS84, northing, easting, kQZC::QuarnUTMZone, lat, lon);
  double jdBase = 0, jdDays = 0;
  gps2jd(gps, &jdBase, &jdDays);
  azel2radec(lat, lon, az, el, jdDays, ra, dec, jdBase);
  *ra *= 15;
}

void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi, double* l,
               double* b, int equinox) {
  double ra = 0, dec = 0;
  quarn2radec(x, y, gps, theta, phi, &ra, &dec);
  radec2gal(ra / 15, dec, l, b, equinox);
}
