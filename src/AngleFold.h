// Internal to the library (not installed, not exported): the fold of an angle into
// [-180, 180] shared by the site-frame azimuth and the shower record's galactic longitude.
#ifndef QZC_ANGLE_FOLD_H
#define QZC_ANGLE_FOLD_H

#include <cmath>
#include <limits>

namespace kQZC::detail {

// The rule "while a > 180 subtract 360, then while a < -180 add 360", without the loop:
// fmod is exact, and for |a| < 2^53 so is every subtraction of 360 the loop would do, so both
// give the same double (180 and -180 stay as they are). NaN, infinite and larger values, for
// which the loop has no meaningful end, give NaN.
inline double FoldInto180(double a) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  if (!(std::fabs(a) < kLimit)) return std::numeric_limits<double>::quiet_NaN();
  a = std::fmod(a, 360);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  if (a == 0) a = 0;  // the loop never yields -0; fmod of a negative multiple of 360 does
  return a;
}

}  // namespace kQZC::detail

#endif
