// Numbers the tests share: NaN, the infinities, pi, the library's radian-to-degree factor, and
// an equality that counts NaN equal to NaN. Header-only, no GoogleTest (the fuzz targets use
// it too).
#ifndef QZC_TESTS_SUPPORT_TEST_NUMBERS_H
#define QZC_TESTS_SUPPORT_TEST_NUMBERS_H

#include <cmath>
#include <limits>

namespace qzctest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;
constexpr double kRad2Deg = 57.29577951308232;  // the double nearest 180/pi, as the library uses it

// The same double, NaN equal to NaN (and -0.0 equal to 0.0).
inline bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace qzctest

#endif
