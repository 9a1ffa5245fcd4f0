// UTM both ways against GeographicLib: every zone and band on WGS-84, and a second ellipsoid.
// Each tolerance is the worst deviation measured on the sweep (docs/accuracy.md) with the
// margin stated beside it; zone numbers and band letters must agree everywhere below 84 N.
#include "CrossCheck.h"

namespace {

using qzcref::ExpectWithin;

TEST(CrossCheckUTM, ClassicSeriesAgreesWithKruger) {
  ExpectWithin(qzcref::UTM(),
               {
                   // Measured worst 98.8 µm forward and 367 µm back within 3 deg of the central
                   // meridian; 617 µm and 47.4 mm 6 deg out in the widened zones. Margin: 1.3x.
                   {"LLtoUTM - UTMUPS::Forward, WGS-84, within 3 deg", 0.13},
                   {"LLtoUTM - UTMUPS::Forward, WGS-84, 3 to 6 deg", 0.8},
                   {"UTMtoLL - UTMUPS::Reverse, WGS-84, within 3 deg", 0.48},
                   {"UTMtoLL - UTMUPS::Reverse, WGS-84, 3 to 6 deg", 62},
                   // International: measured worst 98.9 µm and 366 µm. Margin: 1.3x.
                   {"LLtoUTM - TransverseMercator, International", 0.13},
                   {"UTMtoLL - TransverseMercator, International", 0.48},
               });
}

}  // namespace
