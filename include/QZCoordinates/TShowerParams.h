/// @file
/// TShowerParams: one reconstructed air shower, as a reconstruction program hands it over
/// (@ref showers).
#ifndef QZC_TSHOWERPARAMS_H
#define QZC_TSHOWERPARAMS_H

#include <cstdint>
#include <string>

#include "QZCExport.h"

/// @addtogroup showers
/// @{

/// One reconstructed air shower: its direction cosines, core, GPS second and covariance, and
/// the zenith angle, azimuth, sky direction and uncertainties made from them.
///
/// Frame: the site plane, x (nearly) east, y (nearly) north, z up, metres. The arrival direction
/// is the unit vector (u, v, w) from the ground towards the sky; only u = fU and v = fV are
/// stored and w = sqrt(1 - u^2 - v^2). The zenith angle theta = asin(sqrt(u^2 + v^2)) is in
/// [0, pi/2]; the azimuth phi = atan2(v, u) in [-pi, pi] is counted from x towards y.
///
/// Unit texts: every angle function takes a unit text; a text containing "deg" (case-sensitive
/// substring: "deg", "degrees", "xdegx") gives degrees, any other ("rad", "", "DEG") radians.
///
/// Nothing is validated or thrown: u^2 + v^2 > 1 gives NaN angles; NaN in, NaN out. (Theta, and
/// the sky direction and uncertainties built on it, take the arcsine of sqrt(u^2 + v^2), which
/// rounds to 1 for u^2 + v^2 = 1 + 2^-52: such a record still gives theta = pi/2, while W()
/// and the local angles, which compare u^2 + v^2 itself, give NaN.) Phi is defined for every
/// u and v that are not NaN, infinities included. Nothing is cached.
///
/// Thread safety: every method but W(double) only reads the record, and concurrent calls on
/// one record are safe; W(double) may rewrite fU and fV, so a record one thread may normalise
/// must not be read by another at the same time.
///
/// The sky direction is of the date (quarn2radec, quarn2gal at the site-plane origin):
/// against the ICRS it is off by the precession since 2000, tens of arcminutes
/// ([docs/accuracy.md](@ref accuracy-the-shower-chain)); showers2sky gives the ICRS.
class QZC_EXPORT TShowerParams {
 public:
  /// Every field zero.
  TShowerParams();
  virtual ~TShowerParams();  ///< Nothing to release.

  /// @name Direction
  /// @{

  /// Site-plane azimuth phi = atan2(v, u), from x (east) towards y (north).
  /// @param[in] unit "deg" (any text containing it) for degrees, else radians
  /// @return [-180, 180] degrees or [-pi, pi] radians; 0 for u = v = 0
  double Phi(std::string unit) const;
  /// Zenith angle theta = asin(sqrt(u^2 + v^2)).
  /// @param[in] unit "deg" (any text containing it) for degrees, else radians
  /// @return [0, 90] degrees or [0, pi/2] radians; NaN for u^2 + v^2 > 1
  double Theta(std::string unit) const;

  /// The azimuth in the local frame at the core (fX, fY) to first order: the vertical there is
  /// tilted by x/R and y/R, with 2/R = 2 * 7.853e-8 per metre. With the core at the origin it
  /// equals Phi; defined for every horizontal direction with u^2 + v^2 <= 1.
  /// @param[in] unit "deg" (any text containing it) for degrees, else radians
  /// @return the local azimuth, from x towards y; NaN when u^2 + v^2 > 1 (or NaN) and for a NaN
  ///         or infinite core
  double LocalPhi(std::string unit) const;
  /// The zenith angle in the local frame at the core (fX, fY) to first order (see LocalPhi).
  /// @param[in] unit "deg" (any text containing it) for degrees, else radians
  /// @return the local zenith angle; NaN when u^2 + v^2 > 1 (or NaN) and for a NaN or infinite
  ///         core
  double LocalTheta(std::string unit) const;

  /// Vertical direction cosine sqrt(1 - s), s = u^2 + v^2.
  /// @return w in [0, 1]; NaN when s > 1 or s is NaN
  double W() const;
  /// W() with a tolerance that normalises a direction just past the horizon. For
  /// 1 < s < 1 + tolerance it rescales fU and fV by 1/sqrt(s), making the direction horizontal,
  /// and returns 0; where the rounded quotients still give u^2 + v^2 > 1, the larger is then
  /// moved towards 0 by a unit or two in the last place, so that the record is in the domain
  /// afterwards (W() gives 0 or a tiny cosine, Theta pi/2 or just below). Not thread-safe
  /// against readers of the same record.
  /// @param[in] tolerance how far past 1 s may lie; 0 or less, or NaN, never normalises
  /// @return W() for s <= 1; 0 after a normalisation; otherwise NaN, the record unchanged
  double W(double tolerance);

  /// @}

  /// @name Core
  /// @{

  /// UTM northing of the core (fX, fY) in the site's zone (xy2ne).
  /// @return metres
  double Northing() const;
  /// UTM easting of the core (fX, fY) in the site's zone (xy2ne).
  /// @return metres
  double Easting() const;

  /// @}

  /// @name Sky direction at fGPSSecond
  /// Degrees, of the mean equator and equinox of the date, through quarn2radec / quarn2gal at
  /// the site-plane origin (to which the direction cosines refer), not at the core.
  /// @{

  /// Right ascension of the date.
  /// @return **degrees**, [0, 360] (not hours)
  double Ra() const;
  /// Declination of the date.
  /// @return degrees, [-90, 90]
  double Dec() const;
  /// Galactic longitude from Ra() and Dec() taken as J2000.
  /// @return degrees, folded into [-180, 180] (quarn2gal's 360 gives 0)
  double L() const;
  /// Galactic latitude from Ra() and Dec() taken as J2000.
  /// @return degrees, [-90, 90]
  double B() const;

  /// @}

  /// @name Uncertainties
  /// First-order propagation of the covariance of (u, v): C11 = fCov[1][1], C22 = fCov[2][2],
  /// C12 = fCov[1][2]; fCov[2][1] is never read, so a caller filling one triangle fills the
  /// upper one.
  ///
  ///     dPhi   = sqrt(cos^2(phi) C22 + sin^2(phi) C11 - 2 sin(phi) cos(phi) C12) / sin(theta)
  ///     dTheta = sqrt(cos^2(phi) C11 + sin^2(phi) C22 + 2 sin(phi) cos(phi) C12) / cos(theta)
  ///
  /// A vertical shower gives dPhi = +inf (C22 > 0) or NaN (C22 = 0); a covariance that is not
  /// positive semi-definite can give NaN.
  /// @{

  /// Uncertainty of the azimuth Phi.
  /// @param[in] unit "deg" (any text containing it) for degrees, else radians
  /// @return the first-order uncertainty; +inf or NaN for a vertical shower
  double dPhi(std::string unit) const;
  /// Uncertainty of the zenith angle Theta.
  /// @param[in] unit "deg" (any text containing it) for degrees, else radians
  /// @return the first-order uncertainty
  double dTheta(std::string unit) const;

  /// @}

  /// @name Fields
  /// In this order; a "slot" is the index of the covariance matrix.
  /// @{

  double fPar0;              ///< slot 0, not interpreted by this library
  double fU;                 ///< slot 1: direction cosine along x
  double fV;                 ///< slot 2: direction cosine along y
  double fX;                 ///< slot 3: core x in the site plane, metres
  double fY;                 ///< slot 4: core y in the site plane, metres
  double fPar5;              ///< slot 5, not interpreted by this library
  double fPar6;              ///< slot 6, not interpreted by this library
  double fPar7;              ///< slot 7, not interpreted by this library
  double fAux1;              ///< not interpreted by this library
  double fAux2;              ///< not interpreted by this library
  double fAux3;              ///< not interpreted by this library
  double fCov[8][8];         ///< covariance of slots 0-7, fCov[i][j] = cov(slot i, slot j)
  double fAux4;              ///< not interpreted by this library
  double fAux5;              ///< not interpreted by this library
  double fAux6;              ///< not interpreted by this library
  double fAux7;              ///< not interpreted by this library
  bool fFlag;                ///< not interpreted by this library
  double fAux8;              ///< not interpreted by this library
  double fAux9;              ///< not interpreted by this library
  double fAux10;             ///< not interpreted by this library
  double fAux11;             ///< not interpreted by this library
  std::uint32_t fGPSSecond;  ///< the event's GPS second

  /// @}
};

/// @}

#endif
