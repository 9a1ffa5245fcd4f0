#include "QZClibrary.h"

#include <cmath>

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
