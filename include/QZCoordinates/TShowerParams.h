// TShowerParams: one reconstructed air shower, as a reconstruction program hands it over.
//
// Frame: the site plane, x (nearly) east, y (nearly) north, z up, metres. The arrival direction
// is the unit vector (u, v, w) from the ground towards the sky; only u = fU and v = fV are
// stored and w = sqrt(1 - u^2 - v^2). The zenith angle theta = asin(sqrt(u^2 + v^2)) is in
// [0, pi/2]; the azimuth phi = atan2(v, u) in [-pi, pi] is counted from x towards y.
//
// Unit texts: every angle function takes a unit text; a text containing "deg" (case-sensitive
// substring: "deg", "degrees", "xdegx") gives degrees, any other ("rad", "", "DEG") radians.
//
// Nothing is validated or thrown: u^2 + v^2 > 1 gives NaN angles; NaN in, NaN out. (Theta, and
// the sky direction and uncertainties built on it, take the arcsine of sqrt(u^2 + v^2), which
// rounds to 1 for u^2 + v^2 = 1 + 2^-52: such a record still gives theta = pi/2, while W()
// and the local angles, which compare u^2 + v^2 itself, give NaN.) Phi is defined for every
// u and v that are not NaN, infinities included. Nothing is cached. Every method but W(double) only
// reads the record, and concurrent calls on one record are safe; W(double) may rewrite fU and fV,
// so a record one thread may normalise must not be read by another at the same time.
#ifndef QZC_TSHOWERPARAMS_H
#define QZC_TSHOWERPARAMS_H

#include <cstdint>
#include <string>

#include "QZCExport.h"

class QZC_EXPORT TShowerParams {
 public:
  // Every field zero.
  TShowerParams();
  virtual ~TShowerParams();

  // --- Direction --------------------------------------------------------------------------------
  double Phi(std::string unit) const;    // azimuth phi = atan2(v, u); 0 for u = v = 0
  double Theta(std::string unit) const;  // zenith angle theta = asin(sqrt(u^2 + v^2))

  // The direction turned into the local frame at the core (fX, fY) to first order: the
  // vertical there is tilted by x/R and y/R, with 2/R = 2 * 7.853e-8 per metre. With the core at
  // the origin they equal Phi and Theta; NaN when u^2 + v^2 > 1 (or NaN) and for a NaN or
  // infinite core, defined for every horizontal direction with u^2 + v^2 <= 1.
  double LocalPhi(std::string unit) const;
  double LocalTheta(std::string unit) const;

  // W(): vertical direction cosine sqrt(1 - s), s = u^2 + v^2; NaN when s > 1 or s is NaN.
  double W() const;
  // W(tolerance): as W() for s <= 1. For 1 < s < 1 + tolerance it rescales fU and fV by
  // 1/sqrt(s), making the direction horizontal, and returns 0; where the rounded quotients
  // still give u^2 + v^2 > 1, the larger is then moved towards 0 by a unit or two in the last
  // place, so that the record is in the domain afterwards (W() gives 0 or a tiny cosine, Theta
  // pi/2 or just below). Otherwise NaN, record unchanged. A tolerance of 0 or less, or NaN,
  // never normalises.
  double W(double tolerance);

  // --- Core ---------------------------------------------------------------------------------------
  double Northing() const;  // UTM northing of the core (fX, fY), metres, site zone (xy2ne)
  double Easting() const;   // UTM easting of the core, metres

  // --- Sky direction at fGPSSecond, degrees (through quarn2radec / quarn2gal at the site-plane
  // origin, to which the direction cosines refer, not at the core) ----------------------------
  double Ra() const;   // right ascension, 0 to 360
  double Dec() const;  // declination
  double L() const;    // galactic longitude, folded into [-180, 180] (quarn2gal's 360 gives 0)
  double B() const;    // galactic latitude

  // --- Uncertainties, first-order propagation of the covariance of (u, v) ----------------------
  // C11 = fCov[1][1], C22 = fCov[2][2], C12 = fCov[1][2]; fCov[2][1] is never read, so a caller
  // filling one triangle fills the upper one.
  //   dPhi   = sqrt(cos^2(phi) C22 + sin^2(phi) C11 - 2 sin(phi) cos(phi) C12) / sin(theta)
  //   dTheta = sqrt(cos^2(phi) C11 + sin^2(phi) C22 + 2 sin(phi) cos(phi) C12) / cos(theta)
  // A vertical shower gives dPhi = +inf (C22 > 0) or NaN (C22 = 0); a covariance that is not
  // positive semi-definite can give NaN.
  double dPhi(std::string unit) const;
  double dTheta(std::string unit) const;

  // --- Fields, in this order; "slot" is the index of the covariance matrix --------------------
  double fPar0;  // slot 0, not interpreted by this library
  double fU;     // slot 1: direction cosine along x
  double fV;     // slot 2: direction cosine along y
  double fX;     // slot 3: core x in the site plane, metres
  double fY;     // slot 4: core y in the site plane, metres
  double fPar5;  // slots 5 to 7, not interpreted by this library
  double fPar6;
  double fPar7;
  double fAux1;  // fAux*: not interpreted by this library
  double fAux2;
  double fAux3;
  double fCov[8][8];  // covariance of slots 0-7, fCov[i][j] = cov(slot i, slot j)
  double fAux4;
  double fAux5;
  double fAux6;
  double fAux7;
  bool fFlag;  // not interpreted by this library
  double fAux8;
  double fAux9;
  double fAux10;
  double fAux11;
  std::uint32_t fGPSSecond;  // the event's GPS second
};

#endif
