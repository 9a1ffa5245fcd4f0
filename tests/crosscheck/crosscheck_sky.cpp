// The sky point calculator against ERFA's IAU 1980 nutation, obliquity and sidereal times.
// Each tolerance is the worst deviation measured on the sweep (docs/accuracy.md), 1900-2100,
// with a margin of about 1.2x: the short series' deviations are model differences that vary
// smoothly, so a change that moves any result beyond its measured accuracy fails.
#include "CrossCheck.h"

namespace {

using qzcref::ExpectWithin;

TEST(CrossCheckSky, NutationObliquityAndSiderealTimeAgreeWithIau1980) {
  ExpectWithin(qzcref::SkyPointCalculator(),
               {
                   {"TQZSky fJD", 41e-6},      // 20.1 µs: the hour/24 added to a JD in one double
                   {"TQZSky fDeltaPsi", 0.2},  // 162 mas: 13 terms against 106
                   {"TQZSky fDeltaEps", 0.065},  // 50.8 mas: 9 terms against 64
                   {"TQZSky fEps", 1.0},     // 842 mas: Newcomb's obliquity + 0.00256 cos(Omega)
                   {"TQZSky ut2gmst", 0.2},  // 169 ms: Newcomb's (FK4) sidereal time, 2100
                   {"TQZSky fGST", 0.21},    // 175 ms: the same, with the short nutation
               });
}

}  // namespace
