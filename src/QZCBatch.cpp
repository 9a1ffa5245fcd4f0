#include "QZCBatch.h"

#include <cmath>

#include "IcrsRoad.h"
#include "Numeric.h"
#include "ParallelFor.h"
#include "QZCIcrs.h"
#include "QZCThreads.h"
#include "QZClibrary.h"
#include "ShowerSky.h"
#include "SiteConstants.h"
#include "SkyCore.h"

using kQZC::Deg2Rad;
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

// The Earth orientation of element i: nullptr when no column gives one (the library's
// default), else the given values, an absent column reading 0.
class TOrientationColumns {
 public:
  TOrientationColumns(const TColumn<double>& dut1, const TColumn<double>& xp,
                      const TColumn<double>& yp)
      : dut1_(dut1), xp_(xp), yp_(yp),
        given_(dut1.data != nullptr || xp.data != nullptr || yp.data != nullptr) {}

  const TEarthOrientation* At(std::size_t i) {
    if (!given_) return nullptr;
    value_.fDUT1 = Read(dut1_, i, 0.0);
    value_.fXp = Read(xp_, i, 0.0);
    value_.fYp = Read(yp_, i, 0.0);
    return &value_;
  }

 private:
  TColumn<double> dut1_, xp_, yp_;
  bool given_;
  TEarthOrientation value_;
};

// The ICRS road of one shower: ra, dec at its core, then galactic and supergalactic.
void IcrsSky(double x, double y, std::uint32_t gps, double u, double v,
             const TEarthOrientation* eop, const TShowerSkyColumns& out, std::size_t i) {
  double ra = 0, dec = 0;
  quarn2icrs(x, y, static_cast<double>(gps), u, v, &ra, &dec, eop);
  Put(out.ra, i, ra);
  Put(out.dec, i, dec);
  if (out.l == nullptr && out.b == nullptr && out.sgl == nullptr && out.sgb == nullptr) return;
  double l = 0, b = 0;
  icrs2gal(ra, dec, &l, &b);
  Put(out.l, i, l);
  Put(out.b, i, b);
  if (out.sgl == nullptr && out.sgb == nullptr) return;
  // icrs2supergal is icrs2gal, then gal2supergal: the galactic step is not done twice.
  double sgl = 0, sgb = 0;
  gal2supergal(l, b, &sgl, &sgb);
  Put(out.sgl, i, sgl);
  Put(out.sgb, i, sgb);
}

// The of-date road of one shower: the record's Ra(), Dec(), L(), B().
void OfDateSky(std::uint32_t gps, double theta, double phi, const TShowerSkyColumns& out,
               std::size_t i) {
  double ra = 0, dec = 0;
  kQZC::detail::ShowerRaDec(gps, theta, phi, &ra, &dec);
  Put(out.ra, i, ra);
  Put(out.dec, i, dec);
  if (out.l != nullptr || out.b != nullptr) {
    double l = 0, b = 0;
    kQZC::detail::ShowerGalactic(ra, dec, &l, &b);
    Put(out.l, i, l);
    Put(out.b, i, b);
  }
  Put(out.sgl, i, kNaN);  // the road has no supergalactic frame
  Put(out.sgb, i, kNaN);
}

// showers2sky over the elements [begin, end).
void ShowersRange(const TShowerColumns& in, const TShowerSkyColumns& out, bool icrs,
                  std::size_t begin, std::size_t end) {
  using kQZC::detail::ShowerDPhi;
  using kQZC::detail::ShowerDTheta;
  const bool sky = out.ra != nullptr || out.dec != nullptr || out.l != nullptr ||
                   out.b != nullptr || out.sgl != nullptr || out.sgb != nullptr;
  const bool errors = out.dzenith != nullptr || out.dazimuth != nullptr;
  const bool covariance =
      in.covUU.data != nullptr || in.covVV.data != nullptr || in.covUV.data != nullptr;
  TOrientationColumns orientation(in.dut1, in.xp, in.yp);
  for (std::size_t i = begin; i < end; ++i) {
    const double u = Read(in.u, i, kNaN), v = Read(in.v, i, kNaN);
    const double theta = kQZC::detail::ShowerTheta(u, v), phi = kQZC::detail::ShowerPhi(u, v);
    const std::uint32_t gps = Read(in.gps, i, std::uint32_t{0});
    Put(out.zenith, i, theta * Rad2Deg);
    Put(out.azimuth, i, phi * Rad2Deg);
    if (sky && icrs) {
      IcrsSky(Read(in.x, i, 0.0), Read(in.y, i, 0.0), gps, u, v, orientation.At(i), out, i);
    } else if (sky) {
      OfDateSky(gps, theta, phi, out, i);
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

// sky2local over the elements [begin, end).
void LocalRange(const TSkyColumns& in, const TLocalColumns& out, bool icrs, std::size_t begin,
                std::size_t end) {
  TOrientationColumns orientation(in.dut1, in.xp, in.yp);
  for (std::size_t i = begin; i < end; ++i) {
    const double gps = Read(in.gps, i, 0.0), ra = Read(in.ra, i, kNaN);
    const double dec = Read(in.dec, i, kNaN), x = Read(in.x, i, 0.0), y = Read(in.y, i, 0.0);
    double local[4];  // zenith, azimuth, u, v
    if (icrs) {
      icrs2quarn(x, y, gps, ra, dec, &local[2], &local[3], &local[0], &local[1], orientation.At(i));
    } else {
      kQZC::detail::OfDateToLocal(gps, ra, dec, x, y, local);
    }
    Put(out.zenith, i, local[0]);
    Put(out.azimuth, i, local[1]);
    Put(out.u, i, local[2]);
    Put(out.v, i, local[3]);
  }
}

}  // namespace

// Every element depends on its own inputs alone (the per-thread caches of the sky functions
// change no answer), so contiguous blocks on any threads give the one-thread result.
void showers2sky(const TShowerColumns& in, const TShowerSkyColumns& out,
                 const TBatchOptions& options) {
  kQZC::detail::ThreadCount(options.threads);  // a negative count is refused, whatever the size
  const bool icrs = options.frame == TSkyFrame::kICRS;
  const bool sky = out.ra != nullptr || out.dec != nullptr || out.l != nullptr ||
                   out.b != nullptr || out.sgl != nullptr || out.sgb != nullptr;
  if (sky && icrs) kQZC::detail::PrepareNodes(in.gps.data, in.count, in.gps.step);
  kQZC::ParallelFor(
      in.count, options.threads, kQZC::kBatchGrain,
      [&](std::size_t begin, std::size_t end) { ShowersRange(in, out, icrs, begin, end); });
}

void sky2local(const TSkyColumns& in, const TLocalColumns& out, const TBatchOptions& options) {
  kQZC::detail::ThreadCount(options.threads);
  const bool icrs = options.frame == TSkyFrame::kICRS;
  if (icrs) kQZC::detail::PrepareNodes(in.gps.data, in.count, in.gps.step);
  kQZC::ParallelFor(
      in.count, options.threads, kQZC::kBatchGrain,
      [&](std::size_t begin, std::size_t end) { LocalRange(in, out, icrs, begin, end); });
}
