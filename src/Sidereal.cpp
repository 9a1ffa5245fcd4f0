// QZClibrary: sidereal time and the horizontal-equatorial conversion.
#include <cmath>
#include <limits>

#include "Numeric.h"
#include "QZClibrary.h"
#include "SiteConstants.h"
#include "SkyCore.h"

using kQZC::Deg2Rad;
using kQZC::Rad2Deg;
using kQZC::detail::AsinOfSine;
using kQZC::detail::kNaN;

// --- Sidereal time and horizontal-equatorial conversion ---------------------------------------

double mod(double value, double modulus) {
  if (!(modulus > 0 && modulus <= std::numeric_limits<double>::max())) return kNaN;
  // Below 2^53 the expression is exact for an integral modulus, except that for a value just
  // below a multiple the quotient can round up onto it and the result fall a hair outside
  // [0, modulus]. Beyond 2^53 the product no longer resolves the period. In both cases the
  // exact remainder of fmod is taken.
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (std::fabs(value) < kExactLimit) {
    const double r = value >= 0 ? value - std::floor(value / modulus) * modulus
                                : (value - std::ceil(value / modulus) * modulus) + modulus;
    if (r >= 0 && r <= modulus) return r;
  }
  const double remainder = std::fmod(value, modulus);  // NaN for a NaN or infinite value
  return value >= 0 ? remainder : remainder + modulus;
}

void ct2lst(double lon, double jdDays, double* lst, double jdBase) {
  const double d = (jdBase - kQZC::J2000) + jdDays;
  const double theta = kQZC::detail::MeanSiderealDegrees(d) + lon;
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
  *el = AsinOfSine(sinPhi * sinDelta + cosPhi * cosDelta * cosH) * Rad2Deg;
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
  *dec = AsinOfSine(sinPhi * sinEl - cosPhi * cosEl * cosA) * Rad2Deg;
}
