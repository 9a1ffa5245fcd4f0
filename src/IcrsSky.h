// Internal to the library (not installed, not exported): the ICRS road of QZCIcrs.h stopped at
// the unit vector, and the galactic and supergalactic frames taken from that vector, for the
// batch calls that want every frame of a direction. quarn2icrs and azel2icrs are these, then
// IcrsAngles; icrs2gal and icrs2supergal restart from the rounded degrees, so the frames from
// the vector part from them by a few units in the last place (GalacticAngles below).
#ifndef QZC_ICRS_SKY_H
#define QZC_ICRS_SKY_H

#include "QZCIcrs.h"

namespace kQZC::detail {

// The (unnormalised) ICRS vector of quarn2icrs(x, y, gps, u, v, ..., eop) and of
// azel2icrs(lat, lon, heightM, az, el, gps, ..., eop); false where they give NaN.
bool QuarnIcrsVector(double x, double y, double gps, double u, double v,
                     const TEarthOrientation* eop, double icrs[3]);
bool AzelIcrsVector(double lat, double lon, double heightM, double az, double el, double gps,
                    const TEarthOrientation* eop, double icrs[3]);

// Longitude in [0, 360) and latitude in degrees of a vector (eraC2s, then the fold): of an ICRS
// vector above, bit for bit what quarn2icrs and azel2icrs give.
void IcrsAngles(const double p[3], double* lonDeg, double* latDeg);

// An ICRS vector to the galactic frame of icrs2gal (ERFA's eraIcrs2g matrix), and a galactic
// vector to the supergalactic frame of gal2supergal: one 3x3 product each, lengths kept.
// IcrsAngles of the results, for a vector of length near 1, equals icrs2gal(ra, dec) and
// icrs2supergal(ra, dec) of the vector's own IcrsAngles within kGalacticUlps and
// kSupergalacticUlps units in the last place: of 90 deg (2^-46 deg, 1.4e-14 deg) in latitude,
// of 360 deg (2^-44 deg) in longitude along the sky (times cos b, the longitude being undefined
// at the poles) and across the 0/360 wrap. Measured over 2e7 directions uniform on the sphere
// and 1e5 near the poles and the wraps of both frames: 5 and 2 (galactic b, l), 9 and 2
// (supergalactic, which icrs2supergal reaches through the rounded galactic degrees); the same
// conventions, longitude in [0, 360) and latitude in [-90, 90] (tests/test_icrs_sky.cpp).
void IcrsToGalacticVector(const double icrs[3], double galactic[3]);
void GalacticToSupergalacticVector(const double galactic[3], double supergalactic[3]);
constexpr double kGalacticUlps = 5, kSupergalacticUlps = 9;

}  // namespace kQZC::detail

#endif
