// The ICRS road (QZCIcrs.h) against ERFA's uncached chain and GeographicLib. Each tolerance is
// the worst deviation measured on the sweep (docs/accuracy.md) with the margin stated beside it.
#include "CrossCheck.h"
#include "SweepsIcrs.h"

namespace {

using qzcref::ExpectWithin;

TEST(CrossCheckIcrs, HorizontalRoadIsErfasFullChain) {
  // The interpolated context and the rearranged arithmetic against ERFA computed afresh:
  // measured worst 2.3 and 2.0 µas (the target is 100 µas), the inverse 1.3 µas (target
  // 10 µas). Bounds about 4x the measurement.
  ExpectWithin(qzcref::IcrsRoad(), {
                                       {"azel2icrs - ERFA's full chain", 10e-6},
                                       {"icrs2azel - ERFA's full chain", 10e-6},
                                       {"icrs2azel(azel2icrs(direction))", 5e-6},
                                   });
}

TEST(CrossCheckIcrs, SitePlaneFrameIsGeographicLibsConvergence) {
  // The frame alone: measured worst 5.7 and 5.3 nano-arcseconds (target 100 µas), bound 20.
  // With the sky: measured worst 2.8 and 1.1 µas, bounds 10 and 5.
  ExpectWithin(qzcref::IcrsSitePlane(), {
                                            {"quarn2azel - GeographicLib's frame", 20e-9},
                                            {"azel2quarn(quarn2azel(u, v))", 20e-9},
                                            {"quarn2icrs - (GeographicLib's frame", 10e-6},
                                            {"icrs2quarn(quarn2icrs(u, v))", 5e-6},
                                        });
}

TEST(CrossCheckIcrs, GalacticIsErfasAndSupergalacticTurnsBack) {
  // icrs2gal and gal2icrs are eraIcrs2g and eraG2icrs (measured 0); the supergalactic round
  // trips measured worst 0.58 and 0.30 nano-arcseconds, bound 2.
  ExpectWithin(qzcref::IcrsGalactic(), {
                                           {"icrs2gal - eraIcrs2g", 1e-9},
                                           {"gal2icrs - eraG2icrs", 1e-9},
                                           {"supergal2icrs(icrs2supergal", 2e-9},
                                           {"supergal2gal(gal2supergal", 2e-9},
                                       });
}

TEST(CrossCheckIcrs, EarthOrientationMovesTheSkyAndTheFixedRoadDrifts) {
  const qzcref::Area area = qzcref::IcrsSimplifications();
  // Physics, not tolerance: 0.9 s of UT1 turns the sky by 0.9 * 15.04 arcsec at the equator
  // (measured worst 13.54), polar motion (0.3, 0.5) arcsec moves it by up to their length
  // 0.583 (measured 0.5831). The fixed road (the mean equator of the date) against this one:
  // measured worst 169, 625, 922, 1271 and 1427 arcsec in 2002, 2011, 2017, 2024 and 2027,
  // the galactic coordinates the same; bounds 5 % above, as precession grows steadily.
  EXPECT_GT(area.Find("azel2icrs with DUT1").worst, 13.5);
  EXPECT_GT(area.Find("azel2icrs with polar motion").worst, 0.58);
  ExpectWithin(area, {
                         {"azel2icrs with DUT1", 13.6},
                         {"azel2icrs with polar motion", 0.584},
                         {"quarn2radec - quarn2icrs, 2002", 177},
                         {"quarn2gal - icrs2gal of quarn2icrs, 2002", 177},
                         {"quarn2radec - quarn2icrs, 2011", 657},
                         {"quarn2gal - icrs2gal of quarn2icrs, 2011", 657},
                         {"quarn2radec - quarn2icrs, 2017", 965},
                         {"quarn2gal - icrs2gal of quarn2icrs, 2017", 965},
                         {"quarn2radec - quarn2icrs, 2024", 1340},
                         {"quarn2gal - icrs2gal of quarn2icrs, 2024", 1340},
                         {"quarn2radec - quarn2icrs, 2027", 1500},
                         {"quarn2gal - icrs2gal of quarn2icrs, 2027", 1500},
                     });
}

}  // namespace
