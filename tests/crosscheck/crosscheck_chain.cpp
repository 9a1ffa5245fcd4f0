// The shower chain (quarn2radec, quarn2gal, and TQZSky from a shower) against the same chain
// built from GeographicLib and ERFA, and against ERFA's full observed-to-ICRS transformation.
// Each tolerance is the worst deviation measured on the sweep (docs/accuracy.md) with the
// margin stated beside it.
#include "CrossCheck.h"

namespace {

using qzcref::ExpectWithin;

TEST(CrossCheckChain, ShowerDirectionAgreesWithThePeerChain) {
  ExpectWithin(qzcref::ShowerChain(),
               {
                   // Measured worst 0.175 mas: the sidereal time and the UTM inverse. Margin 1.5x.
                   {"quarn2radec - (UTMUPS::Reverse", 0.27e-3},
                   {"quarn2gal - (the same", 0.27e-3},
                   // The site-plane axes taken as east and north: at the origin the plane's
                   // rotation against the grid cancels the grid convergence, measured worst 24.5
                   // mas (bound 30 mas); 20 km away the convergence has changed by 0.13 deg,
                   // measured worst 449 arcsec (bound 470, as it grows steadily with distance).
                   {"quarn2radec - the same chain with true azimuths (plane", 470},
                   {"quarn2radec - the same chain with true azimuths, at the origin", 30e-3},
                   // Against ICRS: no precession, nutation or aberration, 1980-2040. Measured
                   // worst 2017, 2017, 2001 and 2041 arcsec. Margin: 1.05x, since precession
                   // grows steadily with the date and a wrong constant would show at once.
                   {"quarn2radec - ICRS", 2120},
                   {"quarn2gal - eraIcrs2g", 2120},
                   {"TQZSky fRA, fDec", 2120},
                   {"TQZSky fGalL, fGalB", 2150},
               });
}

}  // namespace
