// Internal to the library (not installed, not exported): numeric helpers shared by the units.
// The quiet NaN that out-of-domain results carry, the fold of an angle into [-180, 180] (the
// site-frame azimuth, the shower record's galactic longitude) and the arcsine of a
// latitude-like sine (QZClibrary's frames, TQZSky).
#ifndef QZC_NUMERIC_H
#define QZC_NUMERIC_H

#include <cmath>
#include <limits>

namespace kQZC::detail {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rule "while a > 180 subtract 360, then while a < -180 add 360", without the loop:
// fmod is exact, and for |a| < 2^53 so is every subtraction of 360 the loop would do, so both
// give the same double (180 and -180 stay as they are). NaN, infinite and larger values, for
// which the loop has no meaningful end, give NaN.
inline double FoldInto180(double a) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  if (!(std::fabs(a) < kLimit)) return kNaN;
  a = std::fmod(a, 360);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  if (a == 0) a = 0;  // the loop never yields -0; fmod of a negative multiple of 360 does
  return a;
}

// asin of the sine of a latitude, elevation or declination formed as a sum of products. The
// sum is within [-1, 1] in exact arithmetic but can round a unit in the last place beyond
// it at a pole of the frame (the zenith, the celestial or ecliptic pole), where asin would
// give NaN; such a sum is taken as +-1. NaN stays NaN. Wherever asin of the plain sum is a
// number, the result is that number.
inline double AsinOfSine(double sine) {
  if (sine > 1) return std::asin(1.0);
  if (sine < -1) return std::asin(-1.0);
  return std::asin(sine);
}

}  // namespace kQZC::detail

#endif
