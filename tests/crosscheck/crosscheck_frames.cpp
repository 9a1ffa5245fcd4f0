// Obliquity, precession angles and the galactic frame against ERFA. Each tolerance is the
// worst deviation measured on the sweep (docs/accuracy.md) with the margin stated beside it.
#include "CrossCheck.h"

namespace {

using qzcref::ExpectWithin;

TEST(CrossCheckFrames, ObliquityAgreesWithIau1980And2006) {
  // Laskar (1986) is a different fit from IAU 1980 and IAU 2006: measured worst 14.6 and 97
  // mas over 1800-2200, both at 2200. Margin: 1.25x. The IAU 1976 precession angles are the
  // same expression as eraPrec76: measured worst 1.8e-12 arcsec, bound 1e-10.
  ExpectWithin(qzcref::ObliquityAndPrecession(), {
                                                     {"ecliptic_obliquity - eraObl80", 18e-3},
                                                     {"ecliptic_obliquity - eraObl06", 0.12},
                                                     {"precess_coeffs zeta_A", 1e-10},
                                                     {"precess_coeffs z_A", 1e-10},
                                                     {"precess_coeffs theta_A", 1e-10},
                                                 });
}

TEST(CrossCheckFrames, GalacticFrameIsIcrs2g) {
  // radec2gal and gal2radec use the pole from which ERFA's matrix is built: measured worst 5.1
  // and 7.1 nano-arcseconds, bound 20. TQZSky::eq2gal has a rounded pole: measured worst
  // 39.9 arcsec, bound 45.
  ExpectWithin(qzcref::Galactic(), {
                                       {"radec2gal", 20e-9},
                                       {"gal2radec", 20e-9},
                                       {"TQZSky::eq2gal", 45},
                                   });
}

}  // namespace
