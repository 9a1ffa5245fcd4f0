// The published quantities of one shower record in one pass: what qzc showers writes and what
// the Python module's showers() returns. Header-only, shared by both.
#ifndef QZC_TOOLS_SHOWER_SKY_H
#define QZC_TOOLS_SHOWER_SKY_H

#include <cstdint>

#include "Numeric.h"  // the record's own fold of L(), so that the bits agree
#include "QZClibrary.h"
#include "TShowerParams.h"

namespace qzc {

// Equal bit for bit to the record's own methods: zenith Theta("deg"), azimuth Phi("deg"),
// ra Ra(), dec Dec(), l L(), b B(), dzenith dTheta("deg"), dazimuth dPhi("deg"); degrees.
struct ShowerSky {
  double zenith, azimuth, ra, dec, l, b, dzenith, dazimuth;
};

// The columns of a shower row (gps, u, v, x, y, cov_uu, cov_vv, cov_uv) into a record; the
// covariance of (u, v) goes to slots 1 and 2, its off-diagonal element to the upper triangle
// fCov[1][2], which is the one the record reads.
inline void FillShower(TShowerParams& shower, std::uint32_t gps, double u, double v, double x,
                       double y, double covUU, double covVV, double covUV) {
  shower.fU = u;
  shower.fV = v;
  shower.fX = x;
  shower.fY = y;
  shower.fCov[1][1] = covUU;
  shower.fCov[2][2] = covVV;
  shower.fCov[1][2] = covUV;
  shower.fGPSSecond = gps;
}

inline ShowerSky ComputeShowerSky(const TShowerParams& shower) {
  ShowerSky sky{};
  sky.zenith = shower.Theta("deg");
  sky.azimuth = shower.Phi("deg");
  // Ra, Dec, L and B each run quarn2radec (and L, B radec2gal) at the site-plane origin; this is
  // the same road once: quarn2gal is quarn2radec followed by radec2gal(ra / 15, ...).
  quarn2radec(0, 0, shower.fGPSSecond, shower.Theta("rad"), shower.Phi("rad"), &sky.ra, &sky.dec);
  double l = 0;
  radec2gal(sky.ra / 15, sky.dec, &l, &sky.b, 2000);
  sky.l = kQZC::detail::FoldInto180(l);
  sky.dzenith = shower.dTheta("deg");
  sky.dazimuth = shower.dPhi("deg");
  return sky;
}

}  // namespace qzc

#endif
