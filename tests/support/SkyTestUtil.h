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

}  // namespace qzctest

#endif
