// The sweeps of the ICRS road (QZCIcrs.h) against ERFA's uncached chain and GeographicLib,
// shared by crosscheck_icrs and accuracy_report like those of Sweeps.h.
#ifndef QZC_TESTS_CROSSCHECK_SWEEPSICRS_H
#define QZC_TESTS_CROSSCHECK_SWEEPSICRS_H

#include "Sweeps.h"

namespace qzcref {

// azel2icrs and icrs2azel against ERFA's full chain computed afresh for every instant
// (eraApco from eraPnm06a, eraS06, eraEra00, eraSp00, eraEpv00 at TDB, UTC from eraTaiutc),
// with eraAtoiq / eraAticq and eraAtciqz / eraAtioq; and each inverse against its forward.
Area IcrsRoad();
// The exact site-plane frame: quarn2azel against GeographicLib (UTMUPS::Reverse with its
// meridian convergence, and the plane's rotation), quarn2icrs against that frame followed by
// ERFA's full chain, and icrs2quarn against quarn2icrs.
Area IcrsSitePlane();
// icrs2gal and gal2icrs against eraIcrs2g and eraG2icrs; the supergalactic round trips.
Area IcrsGalactic();
// What Earth orientation left at 0 costs (DUT1 at its largest, 0.9 s; polar motion of half
// an arcsecond), and how far the fixed road (quarn2radec, the mean equator of the date) lies
// from the ICRS road year by year.
Area IcrsSimplifications();

}  // namespace qzcref

#endif
