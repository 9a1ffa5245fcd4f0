#include "QZCIcrs.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "IcrsRoad.h"
#include "IcrsSky.h"
#include "Numeric.h"
#include "SiteConstants.h"
#include "SiteField.h"
#include "SkyCore.h"

namespace {

using kQZC::detail::TIcrsInstant;
using kQZC::detail::TObserverFrame;

using kQZC::detail::kNaN;
constexpr double kDeg = ERFA_DD2R;  // radians per degree

std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// An angle in radians as a longitude in degrees in [0, 360): rounding can bring a tiny
// negative angle to 360 exactly, which is folded to 0.
double Longitude360(double rad) {
  double deg = rad / kDeg;
  if (deg < 0) deg += 360;
  if (deg >= 360) deg -= 360;
  return deg;
}

// Longitude and latitude in degrees of a vector, longitude in [0, 360): eraC2s written out
// (the same bits without the call and the copy), then the fold.
void Spherical(const double p[3], double* lonDeg, double* latDeg) {
  const double x = p[0], y = p[1], z = p[2];
  const double d2 = x * x + y * y;
  const double lon = d2 == 0.0 ? 0.0 : std::atan2(y, x);
  const double lat = z == 0.0 ? 0.0 : std::atan2(z, std::sqrt(d2));
  *lonDeg = Longitude360(lon);
  *latDeg = lat / kDeg;
}

void UnitVector(double lonDeg, double latDeg, double p[3]) {
  eraS2c(lonDeg * kDeg, latDeg * kDeg, p);
}

struct TOrientation {
  double dut1, xp, yp;  // s, rad, rad
  bool given;           // the caller's: the frame by MakeObserverFrame, as ever; else the
                        // default's, whose pole moves from instant to instant: by
                        // MakeObserverFrameSmall
};

// The caller's Earth orientation, or the library's default for the instant.
TOrientation Resolve(const TEarthOrientation* eop, double gps) {
  const TEarthOrientation e = kQZC::detail::EarthOrientationAt(eop, gps);
  return {e.fDUT1, e.fXp * ERFA_DAS2R, e.fYp * ERFA_DAS2R, eop != nullptr};
}

// --- The exact site-plane frame ---------------------------------------------------------------

using kQZC::detail::SitePointAt;
using kQZC::detail::TSitePoint;

// The last observer of each kind, per thread, at three levels: the site (for a site-plane
// point the UTM inverse and the convergence, then the rotations and the geocentric position),
// its frame under the polar motion, which may change from call to call at little cost, and
// the last instant's astrometry for that frame. Showers come mostly at one point and a survey
// at one site, so the first two are mostly reused; the third serves runs of directions at one
// instant (a map of the sky, a broadcast GPS second). Keyed by the bits of every input they
// depend on (the frame also by the way it was made, the caller's or the default's polar
// motion), so none of it ever changes an answer: the default Earth orientation enters the keys
// by its values, so a table loaded or swapped between two calls is never hidden.
template <int N>
struct TKey {
  std::uint64_t bits[N];
  bool operator==(const TKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};

struct TObserverCache {
  bool siteValid = false, frameValid = false, instantValid = false;
  bool toValid = false, fromValid = false;  // frame.toHaDec, frame.fromHaDec made
  TKey<3> siteKey{};
  TKey<3> polarKey{};
  TKey<3> instantKey{};
  kQZC::detail::TObserverSite site{};
  TObserverFrame frame{};
  TIcrsInstant at{};

  // Selects the site keyed `key` (built by make() when it is not the last one) under the
  // polar motion of `eo`.
  template <class Make>
  TObserverCache& Select(const TKey<3>& key, const TOrientation& eo, Make make) {
    if (!siteValid || !(siteKey == key)) {
      make(&site);
      siteKey = key;
      siteValid = true;
      frameValid = false;
    }
    const TKey<3> polar{{Bits(eo.xp), Bits(eo.yp), eo.given ? 1u : 0u}};
    if (!frameValid || !(polarKey == polar)) {
      if (eo.given) {
        kQZC::detail::MakeObserverFrame(site, eo.xp, eo.yp, &frame);
        toValid = fromValid = true;
      } else {
        toValid = fromValid = kQZC::detail::MakeObserverFrameSmall(site, eo.xp, eo.yp, &frame);
      }
      polarKey = polar;
      frameValid = true;
      instantValid = false;
    }
    return *this;
  }

  // The frame with the matrix of the way to the ICRS (Forward) or from it (Backward) made.
  const TObserverFrame& Forward() {
    if (!toValid) kQZC::detail::SmallToHaDec(site, &frame);
    toValid = true;
    return frame;
  }
  const TObserverFrame& Backward() {
    if (!fromValid) kQZC::detail::SmallFromHaDec(site, &frame);
    fromValid = true;
    return frame;
  }

  // The astrometry of GPS second gps with UT1 - UTC = dut1 for the selected frame, or nullptr
  // where MakeIcrsInstant refuses the instant. Keyed by the leap-second count too, which
  // kVornUtil::LeapVal or a loaded list may change between two calls.
  const TIcrsInstant* Instant(double gps, double dut1) {
    const int leap = kQZC::detail::IcrsLeap(gps);
    const TKey<3> key{{Bits(gps), Bits(dut1), static_cast<std::uint64_t>(leap)}};
    if (instantValid && instantKey == key) return &at;
    instantValid = kQZC::detail::MakeIcrsInstant(frame, gps, dut1, leap, &at);
    instantKey = key;
    return instantValid ? &at : nullptr;
  }
};

TObserverCache& SiteObserver(double x, double y, const TOrientation& eo) {
  thread_local TObserverCache cache;
  return cache.Select(TKey<3>{{Bits(x), Bits(y), 0}}, eo, [&](kQZC::detail::TObserverSite* site) {
    kQZC::detail::SiteObserverAt(x, y, site);  // the field's over the array, else exact
  });
}

TObserverCache& HorizontalObserver(double lat, double lon, double heightM, const TOrientation& eo) {
  thread_local TObserverCache cache;
  return cache.Select(TKey<3>{{Bits(lat), Bits(lon), Bits(heightM)}}, eo,
                      [&](kQZC::detail::TObserverSite* site) {
    // Local frame (south, east, up): the azimuth from the south towards the west.
    kQZC::detail::MakeObserverSite(lat * kDeg, lon * kDeg, heightM, -1, 0, site);
  });
}

// Components in (south, east, up) of the library's horizontal direction, and back.
void HorizontalVector(double az, double el, double p[3]) {
  const double ce = std::cos(el * kDeg);
  p[0] = ce * std::cos(az * kDeg);
  p[1] = -ce * std::sin(az * kDeg);
  p[2] = std::sin(el * kDeg);
}

void HorizontalAngles(const double p[3], double* az, double* el) {
  *az = Longitude360(std::atan2(-p[1], p[0]));
  *el = std::atan2(p[2], std::sqrt(p[0] * p[0] + p[1] * p[1])) / kDeg;
}

// The site plane's direction cosines as a unit vector; false when u^2 + v^2 > 1 or NaN.
bool PlaneVector(double u, double v, double p[3]) {
  const double s = u * u + v * v;
  if (!(s <= 1)) return false;
  p[0] = u;
  p[1] = v;
  p[2] = std::sqrt(1 - s);
  return true;
}

// A unit vector (u, v, w) of the site plane's frame (x axis, y axis, up) to quarn2azel's
// azimuth and elevation, the x axis' north and east components being aN, aE: to (south, east,
// up), the y axis being the x axis turned 90 deg counter-clockwise.
void AxisToHorizontal(double aN, double aE, const double local[3], double* az, double* el) {
  const double north = aN * local[0] + aE * local[1];
  const double east = aE * local[0] - aN * local[1];
  const double horizontal[3] = {-north, east, local[2]};
  HorizontalAngles(horizontal, az, el);
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

void Fail(double* a, double* b) {
  *a = kNaN;
  *b = kNaN;
}

// --- Galactic and supergalactic ------------------------------------------------------------

// Rows: the galactic axes in the ICRS, the matrix of eraIcrs2g: the IAU 1958 system with the
// Hipparcos pole (ra 192.85948, dec 27.12825 deg) and the celestial pole at l 122.93192 deg
// (The Hipparcos and Tycho Catalogues, ESA SP-1200, 1997, vol. 1, sec. 1.5.3), to 30 digits.
constexpr double kGalactic[3][3] = {
    {-0.054875560416215368492398900454, -0.873437090234885048760383168409,
     -0.483835015548713226831774175116},
    {+0.494109427875583673525222371358, -0.444829629960011178146614061616,
     +0.746982244497218890527388004556},
    {-0.867666149019004701181616534570, -0.198076373431201528180486091412,
     +0.455983776175066922272100478348}};

// Rows: the supergalactic axes in galactic Cartesian coordinates. z towards the north
// supergalactic pole (l 47.37, b 6.32 deg), x towards sgl = 0 (l 137.37, b 0), y = z cross x.
struct TSupergalactic {
  double r[3][3];
  TSupergalactic() {
    double z[3], x[3];
    eraS2c(47.37 * kDeg, 6.32 * kDeg, z);
    eraS2c(137.37 * kDeg, 0, x);
    double y[3];
    eraPxp(z, x, y);
    for (int i = 0; i < 3; ++i) {
      r[0][i] = x[i];
      r[1][i] = y[i];
      r[2][i] = z[i];
    }
  }
};
const TSupergalactic kSupergalactic;

void Rxp(const double r[3][3], const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
}
void Trxp(const double r[3][3], const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = r[0][i] * p[0] + r[1][i] * p[1] + r[2][i] * p[2];
}

}  // namespace

// --- Horizontal and ICRS -----------------------------------------------------------------------

void azel2icrs(double lat, double lon, double heightM, double az, double el, double gps,
               double* raDeg, double* decDeg, const TEarthOrientation* eop) {
  double icrs[3];
  if (!kQZC::detail::AzelIcrsVector(lat, lon, heightM, az, el, gps, eop, icrs)) {
    return Fail(raDeg, decDeg);
  }
  Spherical(icrs, raDeg, decDeg);
}

bool kQZC::detail::AzelIcrsVector(double lat, double lon, double heightM, double az, double el,
                                  double gps, const TEarthOrientation* eop, double icrs[3]) {
  const TOrientation eo = Resolve(eop, gps);
  if (!Finite(lat, lon) || !Finite(heightM, az) || !std::isfinite(el) || !Finite(eo.xp, eo.yp)) {
    return false;
  }
  TObserverCache& observer = HorizontalObserver(lat, lon, heightM, eo);
  const TIcrsInstant* at = observer.Instant(gps, eo.dut1);
  if (at == nullptr) return false;
  double local[3];
  HorizontalVector(az, el, local);
  kQZC::detail::LocalToIcrs(observer.Forward(), *at, local, icrs);
  return true;
}

void icrs2azel(double lat, double lon, double heightM, double raDeg, double decDeg, double gps,
               double* az, double* el, const TEarthOrientation* eop) {
  const TOrientation eo = Resolve(eop, gps);
  if (!Finite(lat, lon) || !Finite(heightM, raDeg) || !std::isfinite(decDeg) ||
      !Finite(eo.xp, eo.yp)) {
    return Fail(az, el);
  }
  TObserverCache& observer = HorizontalObserver(lat, lon, heightM, eo);
  const TIcrsInstant* at = observer.Instant(gps, eo.dut1);
  if (at == nullptr) return Fail(az, el);
  double icrs[3], local[3];
  UnitVector(raDeg, decDeg, icrs);
  kQZC::detail::IcrsToLocal(observer.Backward(), *at, icrs, local);
  HorizontalAngles(local, az, el);
}

// --- Site plane and ICRS --------------------------------------------------------------------------

void quarn2icrs(double x, double y, double gps, double u, double v, double* raDeg, double* decDeg,
                const TEarthOrientation* eop) {
  double icrs[3];
  if (!kQZC::detail::QuarnIcrsVector(x, y, gps, u, v, eop, icrs)) return Fail(raDeg, decDeg);
  Spherical(icrs, raDeg, decDeg);
}

bool kQZC::detail::QuarnIcrsVector(double x, double y, double gps, double u, double v,
                                   const TEarthOrientation* eop, double icrs[3]) {
  const TOrientation eo = Resolve(eop, gps);
  double local[3];
  if (!Finite(x, y) || !Finite(eo.xp, eo.yp) || !PlaneVector(u, v, local)) return false;
  TObserverCache& observer = SiteObserver(x, y, eo);
  const TIcrsInstant* at = observer.Instant(gps, eo.dut1);
  if (at == nullptr) return false;
  kQZC::detail::LocalToIcrs(observer.Forward(), *at, local, icrs);
  return true;
}

void icrs2quarn(double x, double y, double gps, double raDeg, double decDeg, double* u, double* v,
                double* zenithDeg, double* azimuthDeg, const TEarthOrientation* eop) {
  const TOrientation eo = Resolve(eop, gps);
  TObserverCache* observer = nullptr;
  const TIcrsInstant* at = nullptr;
  if (Finite(x, y) && Finite(eo.xp, eo.yp) && Finite(raDeg, decDeg)) {
    observer = &SiteObserver(x, y, eo);
    at = observer->Instant(gps, eo.dut1);
  }
  if (at == nullptr) {
    Fail(u, v);
    return Fail(zenithDeg, azimuthDeg);
  }
  double icrs[3], local[3];
  UnitVector(raDeg, decDeg, icrs);
  kQZC::detail::IcrsToLocal(observer->Backward(), *at, icrs, local);
  *u = local[0];
  *v = local[1];
  *zenithDeg = std::atan2(std::sqrt(local[0] * local[0] + local[1] * local[1]), local[2]) / kDeg;
  *azimuthDeg = std::atan2(local[1], local[0]) / kDeg;
}

void quarn2azel(double x, double y, double u, double v, double* lat, double* lon, double* az,
                double* el) {
  double local[3];
  if (!Finite(x, y) || !PlaneVector(u, v, local)) {
    Fail(lat, lon);
    return Fail(az, el);
  }
  const TSitePoint p = SitePointAt(x, y);
  *lat = p.lat;
  *lon = p.lon;
  AxisToHorizontal(p.aN, p.aE, local, az, el);
}

double kQZC::detail::SiteAzimuth(double x, double y, double u, double v) {
  double local[3], aN = 0, aE = 0;
  if (!Finite(x, y) || !PlaneVector(u, v, local)) return kNaN;
  SiteAxisAt(x, y, &aN, &aE);
  // AxisToHorizontal's azimuth alone.
  const double north = aN * local[0] + aE * local[1];
  const double east = aE * local[0] - aN * local[1];
  return Longitude360(std::atan2(-east, -north));
}

void azel2quarn(double x, double y, double az, double el, double* u, double* v) {
  if (!Finite(x, y) || !Finite(az, el)) return Fail(u, v);
  const TSitePoint p = SitePointAt(x, y);
  double h[3];
  HorizontalVector(az, el, h);
  const double north = -h[0], east = h[1];
  *u = p.aN * north + p.aE * east;
  *v = p.aE * north - p.aN * east;
}

// --- Galactic and supergalactic ------------------------------------------------------------

void kQZC::detail::IcrsAngles(const double p[3], double* lonDeg, double* latDeg) {
  Spherical(p, lonDeg, latDeg);
}

void kQZC::detail::IcrsToGalacticVector(const double icrs[3], double galactic[3]) {
  Rxp(kGalactic, icrs, galactic);
}

void kQZC::detail::GalacticToSupergalacticVector(const double galactic[3],
                                                 double supergalactic[3]) {
  Rxp(kSupergalactic.r, galactic, supergalactic);
}

void icrs2gal(double raDeg, double decDeg, double* lDeg, double* bDeg) {
  if (!Finite(raDeg, decDeg)) return Fail(lDeg, bDeg);
  double l = 0, b = 0;
  eraIcrs2g(raDeg * kDeg, decDeg * kDeg, &l, &b);
  *lDeg = Longitude360(l);
  *bDeg = b / kDeg;
}

void gal2icrs(double lDeg, double bDeg, double* raDeg, double* decDeg) {
  if (!Finite(lDeg, bDeg)) return Fail(raDeg, decDeg);
  double ra = 0, dec = 0;
  eraG2icrs(lDeg * kDeg, bDeg * kDeg, &ra, &dec);
  *raDeg = Longitude360(ra);
  *decDeg = dec / kDeg;
}

void gal2supergal(double lDeg, double bDeg, double* sglDeg, double* sgbDeg) {
  if (!Finite(lDeg, bDeg)) return Fail(sglDeg, sgbDeg);
  double g[3], s[3];
  UnitVector(lDeg, bDeg, g);
  Rxp(kSupergalactic.r, g, s);
  Spherical(s, sglDeg, sgbDeg);
}

void supergal2gal(double sglDeg, double sgbDeg, double* lDeg, double* bDeg) {
  if (!Finite(sglDeg, sgbDeg)) return Fail(lDeg, bDeg);
  double s[3], g[3];
  UnitVector(sglDeg, sgbDeg, s);
  Trxp(kSupergalactic.r, s, g);
  Spherical(g, lDeg, bDeg);
}

void icrs2supergal(double raDeg, double decDeg, double* sglDeg, double* sgbDeg) {
  double l = 0, b = 0;
  icrs2gal(raDeg, decDeg, &l, &b);
  gal2supergal(l, b, sglDeg, sgbDeg);
}

void supergal2icrs(double sglDeg, double sgbDeg, double* raDeg, double* decDeg) {
  double l = 0, b = 0;
  supergal2gal(sglDeg, sgbDeg, &l, &b);
  gal2icrs(l, b, raDeg, decDeg);
}

// --- Many instants ----------------------------------------------------------------------------

void kQZC::PrepareIcrs(const double* gps, std::size_t count, std::ptrdiff_t step) {
  kQZC::detail::PrepareNodes(gps, count, step);
}
