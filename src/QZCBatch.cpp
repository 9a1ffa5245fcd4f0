#include "QZCBatch.h"

#include <cmath>

#include "IcrsRoad.h"
#include "IcrsSky.h"
#include "Numeric.h"
#include "ParallelFor.h"
#include "QZCIcrs.h"
#include "QZCThreads.h"
#include "QZClibrary.h"
#include "ShowerSky.h"
#include "SiteConstants.h"
#include "SiteField.h"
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

// Direction cosines within kUnitCircleTolerance past the unit circle brought onto its inside,
// each shrunk by an ulp at a time until u^2 + v^2 <= 1 (at most about 16 steps: each takes
// about 2 ulps off the sum); false, leaving them, for a sum further out or NaN. The direction
// moves by a few 1e-16 rad.
bool OntoUnitCircle(double* u, double* v) {
  double s = *u * *u + *v * *v;
  if (s <= 1) return true;
  if (!(s <= 1 + kQZC::kUnitCircleTolerance)) return false;
  double a = *u, b = *v;
  for (int step = 0; step < 64 && s > 1; ++step) {
    a = std::nextafter(a, 0.0);
    b = std::nextafter(b, 0.0);
    s = a * a + b * b;
  }
  if (s > 1) return false;
  *u = a;
  *v = b;
  return true;
}

// The azimuth at the true horizon of a site-plane point from north towards east, [0, 360):
// quarn2azel's (from the south towards the west) turned by half a turn, with the plane's axis
// of the ICRS road's frame at the core (the fitted field over the array).
double TrueAzimuth(double x, double y, double u, double v) {
  double az = 0, el = 0;
  kQZC::detail::SiteAzel(x, y, u, v, &az, &el);
  const double north = az >= 180 ? az - 180 : az + 180;
  return north >= 360 ? north - 360 : north;
}

// The GPS second of element i: the double column where given, else the whole second.
double GpsSeconds(const TShowerColumns& in, std::size_t i) {
  if (in.gpsSeconds.data != nullptr) return in.gpsSeconds[i];
  return static_cast<double>(Read(in.gps, i, std::uint32_t{0}));
}

// The ICRS road of one shower: ra, dec at its core, then galactic and supergalactic from the
// same ICRS vector (one matrix product and two atan2 each, rather than icrs2gal's restart from
// the rounded degrees: equal to it within kGalacticUlps). A horizontal one (`horizon`, (u, v)
// brought onto the unit circle) is taken at elevation 0 exactly, by the core's true horizon
// (quarn2azel, azel2icrs): from (u, v) the elevation would be sqrt(1 - u^2 - v^2), up to 1e-8
// rad (2 mas) for a sum an ulp below 1.
void IcrsSky(double x, double y, double gps, double u, double v, bool horizon,
             const TEarthOrientation* eop, const TShowerSkyColumns& out, std::size_t i) {
  using kQZC::detail::IcrsAngles;
  double icrs[3];
  bool found = false;
  if (horizon) {
    double lat = 0, lon = 0, az = 0, el = 0;
    quarn2azel(x, y, u, v, &lat, &lon, &az, &el);
    found =
        kQZC::detail::AzelIcrsVector(lat, lon, kQZC::PlaneReferenceHeight, az, 0.0, gps, eop, icrs);
  } else {
    found = kQZC::detail::QuarnIcrsVector(x, y, gps, u, v, eop, icrs);
  }
  if (!found) {
    for (double* o : {out.ra, out.dec, out.l, out.b, out.sgl, out.sgb}) Put(o, i, kNaN);
    return;
  }
  double ra = 0, dec = 0;
  IcrsAngles(icrs, &ra, &dec);
  Put(out.ra, i, ra);
  Put(out.dec, i, dec);
  if (out.l == nullptr && out.b == nullptr && out.sgl == nullptr && out.sgb == nullptr) return;
  double galactic[3], l = 0, b = 0;
  kQZC::detail::IcrsToGalacticVector(icrs, galactic);
  if (out.l != nullptr || out.b != nullptr) {
    IcrsAngles(galactic, &l, &b);
    Put(out.l, i, l);
    Put(out.b, i, b);
  }
  if (out.sgl == nullptr && out.sgb == nullptr) return;
  double supergalactic[3], sgl = 0, sgb = 0;
  kQZC::detail::GalacticToSupergalacticVector(galactic, supergalactic);
  IcrsAngles(supergalactic, &sgl, &sgb);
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
    double u = Read(in.u, i, kNaN), v = Read(in.v, i, kNaN);
    const double phi = kQZC::detail::ShowerPhi(u, v);
    double theta = kQZC::detail::ShowerTheta(u, v);
    // Just past the unit circle: a horizontal shower, the angle of u^2 + v^2 = 1 (which the
    // record gives up to 1 + 1 ulp, its square root rounding to 1, and NaN past it).
    const bool horizon = u * u + v * v > 1 && OntoUnitCircle(&u, &v);
    if (horizon) theta = std::asin(1.0);
    Put(out.zenith, i, theta * Rad2Deg);
    Put(out.azimuth, i, phi * Rad2Deg);
    const double x = Read(in.x, i, 0.0), y = Read(in.y, i, 0.0);
    const double gps = GpsSeconds(in, i);
    if (sky && icrs) {
      IcrsSky(x, y, gps, u, v, horizon, orientation.At(i), out, i);
    } else if (sky && gps >= 0 && gps <= 4294967295.0 && gps == std::floor(gps)) {
      OfDateSky(static_cast<std::uint32_t>(gps), theta, phi, out, i);
    } else if (sky) {  // the record holds a whole second
      for (double* o : {out.ra, out.dec, out.l, out.b, out.sgl, out.sgb}) Put(o, i, kNaN);
    }
    if (out.trueAzimuth != nullptr) out.trueAzimuth[i] = icrs ? TrueAzimuth(x, y, u, v) : kNaN;
    if (errors) {
      double dTheta = kNaN, dPhi = kNaN;
      if (covariance) {
        const double c11 = Read(in.covUU, i, 0.0), c22 = Read(in.covVV, i, 0.0);
        const double c12 = Read(in.covUV, i, 0.0);
        if (icrs && !horizon) {  // the record's formulas without their trigonometry
          kQZC::detail::ShowerErrorsFromCosines(u, v, theta, phi, c11, c22, c12, &dTheta, &dPhi);
        } else {  // the record's own, bit for bit
          dTheta = ShowerDTheta(theta, phi, c11, c22, c12);
          dPhi = ShowerDPhi(theta, phi, c11, c22, c12);
        }
        dTheta *= Rad2Deg;
        dPhi *= Rad2Deg;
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
    if (out.trueAzimuth != nullptr) {
      // Below the horizon (u, v) are those of the mirror image above it, of the same azimuth.
      double u = local[2], v = local[3];
      out.trueAzimuth[i] = icrs && OntoUnitCircle(&u, &v) ? TrueAzimuth(x, y, u, v) : kNaN;
    }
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
  if (sky && icrs && in.gpsSeconds.data != nullptr) {
    kQZC::detail::PrepareNodes(in.gpsSeconds.data, in.count, in.gpsSeconds.step);
  } else if (sky && icrs) {
    kQZC::detail::PrepareNodes(in.gps.data, in.count, in.gps.step);
  }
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
