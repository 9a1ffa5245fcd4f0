// Internal to the library (not installed, not exported): the arithmetic of one shower's
// direction, sky and uncertainties, written once for the methods of TShowerParams and for
// showers2sky, which must agree bit for bit on the of-date road (the ICRS road of showers2sky
// takes its uncertainties from ShowerErrorsFromCosines, within the last bits stated there).
// Angles in radians unless the name says degrees.
#ifndef QZC_SHOWER_SKY_H
#define QZC_SHOWER_SKY_H

#include <cmath>
#include <cstdint>

#include "Numeric.h"
#include "QZClibrary.h"
#include "SkyCore.h"

namespace kQZC::detail {

// Zenith angle asin(sqrt(u^2 + v^2)): NaN for u^2 + v^2 > 1.
inline double ShowerTheta(double u, double v) { return std::asin(std::sqrt(u * u + v * v)); }

// Site-plane azimuth atan2(v, u), from x towards y.
inline double ShowerPhi(double u, double v) { return std::atan2(v, u); }

// First-order uncertainties of phi and theta from the covariance of (u, v): c11 = var(u),
// c22 = var(v), c12 = cov(u, v).
inline double ShowerDPhi(double theta, double phi, double c11, double c22, double c12) {
  const double s = std::sin(phi), c = std::cos(phi);
  return std::sqrt(c * c * c22 + s * s * c11 - 2 * s * c * c12) / std::sin(theta);
}
inline double ShowerDTheta(double theta, double phi, double c11, double c22, double c12) {
  const double s = std::sin(phi), c = std::cos(phi);
  return std::sqrt(c * c * c11 + s * s * c22 + 2 * s * c * c12) / std::cos(theta);
}

// The same two uncertainties from the direction cosines (u, v) that give theta and phi, without
// trigonometry: with s = u^2 + v^2, cos phi = u / sqrt(s), sin phi = v / sqrt(s), sin theta =
// sqrt(s) and cos theta = sqrt(1 - s), so that
//   dPhi = sqrt(u^2 c22 + v^2 c11 - 2 u v c12) / s,
//   dTheta = sqrt((u^2 c11 + v^2 c22 + 2 u v c12) / (s (1 - s))).
// They agree with ShowerDPhi and ShowerDTheta within 3 units in the last place times the
// condition of the expressions: the cancellation in the quadratic form, and towards the horizon
// 1 / (1 - s), as both lose digits there (cos(asin(sqrt(s))) those of 1 - sqrt(s), sqrt(1 - s)
// those of the rounding of s). Where the quotients need care, s below 1e-100 (u^2 could lose
// digits to underflow; at s = 0 phi is atan2's of the zeros) or not below 1 (theta = 90 deg as
// asin rounds it, or NaN beyond), and for NaN, these are ShowerDPhi and ShowerDTheta of
// (theta, phi), bit for bit.
constexpr double kCosinesErrorsMinS = 1e-100;
inline void ShowerErrorsFromCosines(double u, double v, double theta, double phi, double c11,
                                    double c22, double c12, double* dTheta, double* dPhi) {
  const double s = u * u + v * v;
  if (!(s >= kCosinesErrorsMinS && s < 1)) {
    *dTheta = ShowerDTheta(theta, phi, c11, c22, c12);
    *dPhi = ShowerDPhi(theta, phi, c11, c22, c12);
    return;
  }
  const double uu = u * u, vv = v * v, uv2 = 2 * u * v;
  *dPhi = std::sqrt(uu * c22 + vv * c11 - uv2 * c12) / s;
  *dTheta = std::sqrt((uu * c11 + vv * c22 + uv2 * c12) / (s * (1 - s)));
}

// Right ascension (degrees, 0 to 360) and declination (degrees) of the direction (theta, phi)
// at GPS second gps, seen from the site-plane origin: quarn2radec at (0, 0).
inline void ShowerRaDec(std::uint32_t gps, double theta, double phi, double* ra, double* dec) {
  OfDateToSky(0, 0, gps, theta, phi, ra, dec);
}

// Galactic l (degrees, folded into [-180, 180]) and b of ShowerRaDec's ra and dec: the rest of
// quarn2gal's road, radec2gal(ra / 15, dec), then the fold.
inline void ShowerGalactic(double ra, double dec, double* l, double* b) {
  OfDateGalactic(ra, dec, l, b);
}

}  // namespace kQZC::detail

#endif
