// Helpers shared by the sky-coordinate tests.
#ifndef QZC_TESTS_SKY_TEST_UTIL_H
#define QZC_TESTS_SKY_TEST_UTIL_H

#include <cmath>

#include "TestNumbers.h"

namespace qzctest {

inline double Rad(double deg) { return deg * kPi / 180; }
inline double Deg(double rad) { return rad * 180 / kPi; }

// Angle in degrees between two directions given as (longitude-like angle, latitude) in degrees;
// well conditioned at every separation, and blind to the 0/360 wrap.
inline double SeparationDeg(double lon1, double lat1, double lon2, double lat2) {
  const double x =
      std::cos(Rad(lat1)) * std::cos(Rad(lon1)) - std::cos(Rad(lat2)) * std::cos(Rad(lon2));
  const double y =
      std::cos(Rad(lat1)) * std::sin(Rad(lon1)) - std::cos(Rad(lat2)) * std::sin(Rad(lon2));
  const double z = std::sin(Rad(lat1)) - std::sin(Rad(lat2));
  return 2 * std::asin(std::sqrt(x * x + y * y + z * z) / 2) * 180 / kPi;
}

// The stated last-bit changes of showers2sky's ICRS road against the scalar functions.
// Galactic and supergalactic from the ICRS vector against icrs2gal and icrs2supergal of the
// rounded degrees: latitude within 5 (supergalactic 9) ulps of 90 deg, longitude along the sky
// (times cos b) within 2 ulps of 360 deg, across the 0/360 wrap and in [0, 360).
constexpr double kUlp90 = 0x1p-46, kUlp360 = 0x1p-44;
constexpr double kGalacticLatUlps = 5, kSupergalacticLatUlps = 9, kLongitudeUlps = 2;
inline bool NearLatitude(double got, double want, double ulps) {
  if (std::isnan(want)) return std::isnan(got);
  return std::fabs(got - want) <= ulps * kUlp90;
}
inline bool NearLongitude(double got, double want, double latDeg) {
  if (std::isnan(want)) return std::isnan(got);
  if (!(got >= 0 && got < 360)) return false;
  const double gap = std::fabs(got - want);
  return std::fmin(gap, 360 - gap) * std::cos(Rad(latDeg)) <= kLongitudeUlps * kUlp360;
}
// The uncertainties from the direction cosines without trigonometry against the record's
// dTheta (zenith) or dPhi of (u, v) and the covariance (c11 = var u, c22 = var v, c12): equal,
// or within 3 ulps times the condition of the quadratic form under the root (sum |terms| /
// value) and, for the zenith angle's, 1 / (1 - u^2 - v^2) more.
inline bool NearUncertainty(double got, double want, double u, double v, double c11, double c22,
                            double c12, bool zenith) {
  if (got == want || (std::isnan(got) && std::isnan(want))) return true;
  if (!std::isfinite(want)) return false;
  const double u2 = u * u, v2 = v * v, cross = 2 * u * v * c12;
  const double a = zenith ? c11 : c22, b = zenith ? c22 : c11;
  const double form = u2 * a + v2 * b + (zenith ? cross : -cross);
  double condition = (u2 * a + v2 * b + std::fabs(cross)) / form;
  if (zenith) condition += 1 / (1 - u2 - v2);
  return std::fabs(got - want) <= 3 * 2.220446049250313e-16 * condition * std::fabs(want);
}

}  // namespace qzctest

#endif
