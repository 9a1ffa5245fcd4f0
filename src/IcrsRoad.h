// Internal to the library (not installed, not exported): the astrometry of the ICRS road, on
// unit vectors. The public functions of QZCIcrs.h are thin wrappers around these.
//
// What ERFA's eraApco + eraAtoiq + eraAticq do (IAU 2006/2000A precession-nutation, CIO
// based; Earth rotation angle; polar motion; annual and diurnal aberration; light deflection
// by the Sun; no refraction), rearranged so that a call costs a few hundred nanoseconds:
//   - the slowly varying part of the context is computed at nodes and interpolated by
//     Lagrange polynomials: the bias-precession-nutation matrix (eraPnm06a, eraBpn2xy,
//     eraS06, eraC2ixys) every day of TT, ten points; the Earth's barycentric velocity and
//     heliocentric position (eraEpv00, TDB taken as TT) every two days, eight points. The
//     nodes sit in one table shared by all threads, filled lock-free as instants need them
//     (about 45 µs a node, 70 µs per day of data; an instant days from any other needs 18
//     nodes of its own, 0.8 ms) and kept for the life of the process (some 2 MB for 1980 to
//     2050). A node depends only on its time, so the answer never depends on what was
//     converted before;
//   - the observer's constants (rotations from the local frame to the hour-angle frame, the
//     position in the terrestrial frame) are formed once per observer (TObserverFrame);
//   - per call: the Earth rotation angle (eraEra00's expression) and s' (eraSp00), the
//     observer's position and velocity (as eraPvtob), its barycentric velocity and the Sun's
//     direction (as eraApcs), then eraAb and eraLdsun on the direction (for the inverse,
//     eraAb with the velocity reversed and eraAticq's iteration of eraLdsun).
// The interpolation adds at most 1.1 µas (precession-nutation) and 1.5 µas (aberration),
// measured against the nodes' own formulas at random instants 1980-2050; tests/crosscheck
// measure the whole road against the uncached ERFA chain.
#ifndef QZC_ICRS_ROAD_H
#define QZC_ICRS_ROAD_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "QZCIcrs.h"
#include "SkyCore.h"

namespace kQZC::detail {

// Constants of one observer on WGS-84, and of the local frame in which its directions are
// given: a right-handed frame (a, b, up) whose first axis a points at a horizontal bearing
// given by its north and east components (aN, aE), b 90 deg counter-clockwise of a seen from
// above, up the ellipsoid normal. Azimuth from the south towards the west is the frame
// (south, east, up): aN = -1, aE = 0.
struct TObserverSite {
  double cosLon, sinLon;
  double alpha0;           // atan2(sinLon, cosLon): TObserverFrame::alpha without polar motion
  double toHaDec[3][3];    // (a, b, up) to the observer's (-HA, Dec) frame (eraAtoiq)
  double fromHaDec[3][3];  // the way back (eraAtioq)
  double itrs[3];          // geocentric position, m (eraGd2gc)
};

// latRad, lonRad geodetic (WGS-84), heightM above the ellipsoid.
void MakeObserverSite(double latRad, double lonRad, double heightM, double aN, double aE,
                      TObserverSite* site);

// The observer under one polar motion: what eraApco and eraPvtob make of it.
struct TObserverFrame {
  double toHaDec[3][3];    // the site's, with the first-order polar motion of eraAtoiq
  double fromHaDec[3][3];  // the site's, with the exact polar motion rotation of eraAtioq
  double alpha;            // local Earth rotation angle less (ERA + s'): longitude and polar
                           // motion (eraApco's eral)
  double position[3];      // terrestrial position (m) with polar motion applied (eraPvtob),
                           // turned by -alpha about the pole
  double xpl, ypl;         // polar motion with respect to the local meridian (eraApco's)
};

// xpRad, ypRad: polar motion. A few hundred nanoseconds, so that polar motion may change from
// call to call.
void MakeObserverFrame(const TObserverSite& site, double xpRad, double ypRad,
                       TObserverFrame* frame);

// The same frame for the default Earth orientation, whose pole moves from instant to instant,
// at a fraction of the cost: the trigonometric functions of the pole's small angles (xp, yp and
// the local xpl, ypl) and of the small change of alpha are taken from their series (sin a =
// a - a^3/6, cos a = 1 - a^2/2 + a^4/24, atan t = t - t^3/3: what they leave out is below 1e-19
// of what they keep within kSmallPolarRad), and the inverses of the quantities 1 - e near 1
// that MakeObserverFrame divides by from 1 + e (e below 1e-8). MakeObserverFrameSmall makes
// alpha, position, xpl and ypl, and returns false: the matrix a conversion needs is made by
// SmallToHaDec or SmallFromHaDec when it needs it. The elements agree with MakeObserverFrame's
// within a few units in the last place (tests/test_icrs_frame.cpp). Without polar motion
// (xp = yp = 0), beyond kSmallPolarRad or for NaN it is MakeObserverFrame, bit for bit, and
// returns true: both matrices are made.
constexpr double kSmallPolarRad = 1e-4;  // 20.6 arcsec; the pole stays within 1 arcsec
bool MakeObserverFrameSmall(const TObserverSite& site, double xpRad, double ypRad,
                            TObserverFrame* frame);
void SmallToHaDec(const TObserverSite& site, TObserverFrame* frame);
void SmallFromHaDec(const TObserverSite& site, TObserverFrame* frame);

// The astrometry of one instant for one observer.
struct TIcrsInstant {
  double bpn[3][3];  // GCRS to CIRS (eraC2ixys)
  double ce, se;     // cos and sin of the local Earth rotation angle
  double v[3], bm1;  // observer's barycentric velocity (units of c), sqrt(1 - v^2)
  double eh[3], em;  // Sun to observer, unit vector and distance (au)
};

// Largest |gps| the road converts: about 1663 to 2297.
constexpr double kIcrsGpsLimit = kSkyGpsLimit;

// The nodes of the context that the instants gps[0], gps[step], ... (count of them) need and
// the table lacks, computed ahead on up to ThreadCount(0) threads (QZC_NUM_THREADS, else the
// hardware's) where there are many: at least kPrepareMinInstants instants and
// kPrepareMinNodes nodes missing (fewer cost less than starting threads). The conversions that
// follow then find them. A pass over the instants costs a few ns each. Changes no answer (a
// node depends only on its time); instants that MakeIcrsInstant refuses are passed over;
// nothing throws (without threads the nodes come as the instants need them).
constexpr std::size_t kPrepareMinInstants = 256, kPrepareMinNodes = 32;
void PrepareNodes(const double* gps, std::size_t count, std::ptrdiff_t step);
void PrepareNodes(const std::uint32_t* gps, std::size_t count, std::ptrdiff_t step);

// The instant of GPS second `gps` (sub-second), UT1 = UTC + dut1 (s), UTC from
// kQZC::detail::LeapAtGPS, TT = GPS + 51.184 s: the sky core's MakeSkyInstant. False, leaving *at
// unset, for a gps that is not finite or beyond kIcrsGpsLimit, or a dut1 that is not finite.
bool MakeIcrsInstant(const TObserverFrame& frame, double gps, double dut1, TIcrsInstant* at);
// The same with `leap` = IcrsLeap(gps) given, as a cache keyed on it has it.
bool MakeIcrsInstant(const TObserverFrame& frame, double gps, double dut1, int leap,
                     TIcrsInstant* at);

// The leap-second count MakeIcrsInstant takes for GPS second `gps`: LeapAtGPS(floor(gps)), 0
// for a gps it refuses. A cache of instants keys on it, as the table may change between calls.
int IcrsLeap(double gps);

// eraAb(pnat, v, em, bm1, ppr) and eraLdsun(p, e, em, p1) written out, operation for operation:
// the same bits without the calls and copies (tests/test_icrs_frame.cpp). w2 is their
// ERFA_SRS / em; dlim is DeflectionLimit(em).
// Aberration: the proper direction of a natural one for an observer moving at v (units of c).
inline void Aberration(const double pnat[3], const double v[3], double w2, double bm1,
                       double ppr[3]) {
  const double pdv = pnat[0] * v[0] + pnat[1] * v[1] + pnat[2] * v[2];
  const double w1 = 1.0 + pdv / (1.0 + bm1);
  double p[3], r2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double w = pnat[i] * bm1 + w1 * v[i] + w2 * (v[i] - pdv * pnat[i]);
    r2 += w * w;
    p[i] = w;
  }
  const double r = std::sqrt(r2);
  for (int i = 0; i < 3; ++i) ppr[i] = p[i] / r;
}

// DeflectionBySun: the light deflection by the Sun, as eraLd(1, p, p, e, em, dlim) of eraLdsun.
inline void DeflectionBySun(const double p[3], const double e[3], double w2, double dlim,
                            double p1[3]) {
  const double qpe[3] = {p[0] + e[0], p[1] + e[1], p[2] + e[2]};
  const double qdqpe = p[0] * qpe[0] + p[1] * qpe[1] + p[2] * qpe[2];
  const double w = w2 / (qdqpe > dlim ? qdqpe : dlim);  // ERFA_GMAX: NaN takes dlim
  const double eq[3] = {e[1] * p[2] - e[2] * p[1], e[2] * p[0] - e[0] * p[2],
                        e[0] * p[1] - e[1] * p[0]};
  const double peq[3] = {p[1] * eq[2] - p[2] * eq[1], p[2] * eq[0] - p[0] * eq[2],
                         p[0] * eq[1] - p[1] * eq[0]};
  for (int i = 0; i < 3; ++i) p1[i] = p[i] + w * peq[i];
}

// eraLdsun's floor of q.(q + e) for an observer em au from the Sun.
inline double DeflectionLimit(double em) {
  double em2 = em * em;
  if (em2 < 1.0) em2 = 1.0;
  return 1e-6 / (em2 > 1.0 ? em2 : 1.0);
}

// A unit vector of the observer's local frame to a vector of the ICRS (barycentric) direction,
// and back from a unit vector. LocalToIcrs leaves its result unnormalised (its length is 1
// within the light deflection taken off, below 1e-5): directions do not need it. Plain
// arithmetic: NaN components give NaN components.
void LocalToIcrs(const TObserverFrame& frame, const TIcrsInstant& at, const double local[3],
                 double icrs[3]);
void IcrsToLocal(const TObserverFrame& frame, const TIcrsInstant& at, const double icrs[3],
                 double local[3]);

}  // namespace kQZC::detail

#endif
