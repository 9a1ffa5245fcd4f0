#include "QZCBatch.h"

#include "Numeric.h"
#include "ShowerSky.h"
#include "SiteConstants.h"

using kQZC::Rad2Deg;
using kQZC::detail::kNaN;

namespace {

// Element i of a column, or `absent` for a column without data.
template <typename T>
T Read(const TColumn<T>& column, std::size_t i, T absent) {
  return column.data != nullptr ? column[i] : absent;
}

void Put(double* out, std::size_t i, double value) {
  if (out != nullptr) out[i] = value;
}

}  // namespace

void showers2sky(const TShowerColumns& in, const TShowerSkyColumns& out,
                 const TBatchOptions& /*options*/) {
  using kQZC::detail::ShowerDPhi;
  using kQZC::detail::ShowerDTheta;
  const bool galactic = out.l != nullptr || out.b != nullptr;
  const bool sky = galactic || out.ra != nullptr || out.dec != nullptr;
  const bool errors = out.dzenith != nullptr || out.dazimuth != nullptr;
  const bool covariance =
      in.covUU.data != nullptr || in.covVV.data != nullptr || in.covUV.data != nullptr;
  for (std::size_t i = 0; i < in.count; ++i) {
    const double u = Read(in.u, i, kNaN), v = Read(in.v, i, kNaN);
    const double theta = kQZC::detail::ShowerTheta(u, v), phi = kQZC::detail::ShowerPhi(u, v);
    Put(out.zenith, i, theta * Rad2Deg);
    Put(out.azimuth, i, phi * Rad2Deg);
    if (sky) {
      double ra = 0, dec = 0;
      kQZC::detail::ShowerRaDec(Read(in.gps, i, std::uint32_t{0}), theta, phi, &ra, &dec);
      Put(out.ra, i, ra);
      Put(out.dec, i, dec);
      if (galactic) {
        double l = 0, b = 0;
        kQZC::detail::ShowerGalactic(ra, dec, &l, &b);
        Put(out.l, i, l);
        Put(out.b, i, b);
      }
    }
    if (errors) {
      double dTheta = kNaN, dPhi = kNaN;
      if (covariance) {
        const double c11 = Read(in.covUU, i, 0.0), c22 = Read(in.covVV, i, 0.0);
        const double c12 = Read(in.covUV, i, 0.0);
        dTheta = ShowerDTheta(theta, phi, c11, c22, c12) * Rad2Deg;
        dPhi = ShowerDPhi(theta, phi, c11, c22, c12) * Rad2Deg;
      }
      Put(out.dzenith, i, dTheta);
      Put(out.dazimuth, i, dPhi);
    }
  }
}
