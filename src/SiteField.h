// Internal to the library (not installed, not exported): the ICRS road's observer at a
// site-plane point, exact or from a field fitted over the site plane.
//
// The exact observer of a point (SitePointAt: xy2ne, the UTM inverse, the grid convergence;
// then MakeObserverSite) costs some 230 ns, and showers come each at its own core. It is a
// smooth function of (x, y), so once per process a field is fitted over the square |x|, |y|
// <= kFieldHalfWidth, which holds every core qzc accepts: the changes of the latitude, the
// longitude and the bearing of the plane's x axis from their values at the origin, as
// polynomials of total degree kFieldDegree in (x, y) / kFieldHalfWidth, and the change of the
// geocentric position, of degree 4 (it enters the direction only through the diurnal
// aberration), all vanishing at the origin. A least squares fit on a grid of
// Chebyshev-Lobatto points of the square, in the Chebyshev basis and by Householder
// reflections, gives their coefficients, which are then written in powers of x and y (some
// 0.4 ms, once, under the guard of a function-local static). At a point the powers give the
// changes, and the origin's sines and cosines are turned by the angles' (through their
// Taylor series): some 60 ns. At the origin that is the exact observer bit for bit;
// over the square its ICRS directions depart from the exact observer's by at most 1.4e-15 rad
// (3e-7 mas; tests/test_site_field.cpp). Outside the square, and for points that are not
// finite, the exact observer.
#ifndef QZC_SITE_FIELD_H
#define QZC_SITE_FIELD_H

#include <cmath>

#include "IcrsRoad.h"

namespace kQZC::detail {

constexpr double kFieldHalfWidth = 100000;  // m: qzc refuses cores beyond 100 km in x or y
constexpr int kFieldDegree = 7;

// Whether (x, y) lies in the fitted square (NaN does not).
inline bool InField(double x, double y) {
  return std::fabs(x) <= kFieldHalfWidth && std::fabs(y) <= kFieldHalfWidth;
}

// The exact observer of plane point (x, y) at the plane's reference height: SitePointAt, then
// MakeObserverSite with the plane's x axis as the local frame's first axis.
void ExactObserverSite(double x, double y, TObserverSite* site);

// The observer of (x, y): from the field inside it, else ExactObserverSite.
void SiteObserverAt(double x, double y, TObserverSite* site);

// The north and east components of the plane's x axis at (x, y): from the field inside it,
// else SitePointAt's.
void SiteAxisAt(double x, double y, double* aN, double* aE);

// quarn2azel's azimuth and elevation of (u, v) at (x, y) with SiteAxisAt's axis, NaN where
// quarn2azel gives NaN: the true azimuth of showers2sky and sky2local on the ICRS road, in the
// frame of its sky. Beside quarn2azel in QZCIcrs.cpp, whose arithmetic it shares.
void SiteAzel(double x, double y, double u, double v, double* az, double* el);

// The observer's terms as the field fits them, and back: MakeObserverSite's matrices are
// products of the sine and cosine of the latitude and the axis' components, written out here
// as its matrix products give them, so that Assemble(Terms(site)) is `site` bit for bit.
constexpr int kFieldTerms = 10;
void FieldTerms(const TObserverSite& site, double terms[kFieldTerms]);
void AssembleObserverSite(const double terms[kFieldTerms], TObserverSite* site);

}  // namespace kQZC::detail

#endif
