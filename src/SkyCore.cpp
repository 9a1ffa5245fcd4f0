#include "SkyCore.h"

#include <erfa.h>

#include <cstring>

#include "LatLong_UTMConversion.h"
#include "Numeric.h"
#include "QZCEarthOrientation.h"
#include "QZClibrary.h"
#include "TimeScale.h"

namespace kQZC::detail {

// --- The instant --------------------------------------------------------------------------------

TEarthOrientation DefaultEarthOrientation(double gps) {
  const kEOP::TValues v = kEOP::AtGPS(gps);
  TEarthOrientation e;
  e.fDUT1 = v.fDUT1;
  e.fXp = v.fXp;
  e.fYp = v.fYp;
  return e;
}

// --- The site point -----------------------------------------------------------------------------

namespace {

constexpr double kDeg = kQZC::Deg2Rad;
constexpr double kUTMCentralMeridian = -69;  // zone 19, degrees

std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Meridian convergence of the transverse Mercator projection on WGS-84: the bearing of grid
// north clockwise from true north, radians, at geodetic latitude phi and longitude dlambda
// east of the central meridian. The series in powers of dlambda to the fifth (Redfearn 1948;
// Snyder 1987, ch. 8), with its terms in eta^2, written without tan(phi); against
// GeographicLib's exact projection below 1 µas within 1 deg of the central meridian, 0.05 mas
// at 3 deg.
double GridConvergence(double phi, double dlambda) {
  constexpr double kE2 = 0.00669437999014;  // WGS-84 first eccentricity squared
  constexpr double kEp2 = kE2 / (1 - kE2);
  const double s = std::sin(phi), c = std::cos(phi);
  const double eta2 = kEp2 * c * c;
  const double l2 = dlambda * dlambda;
  return dlambda * s *
         (1 + l2 * c * c / 3 * (1 + 3 * eta2 + 2 * eta2 * eta2) +
          l2 * l2 * c * c * (2 * c * c - s * s) / 15);
}

// The last point of the thread: its position always, its axis once a road asked for it.
struct TLastPoint {
  bool valid = false, oriented = false;
  std::uint64_t x = 0, y = 0;
  TSitePoint point{};
};

TLastPoint& LastPoint(double x, double y) {
  thread_local TLastPoint last;
  const std::uint64_t bx = Bits(x), by = Bits(y);
  if (!last.valid || last.x != bx || last.y != by) {
    double northing = 0, easting = 0;
    xy2ne(x, y, &northing, &easting);
    UTMtoLL(kQZC::WGS84, northing, easting, kQZC::QuarnUTMZone, last.point.lat, last.point.lon);
    last.valid = true;
    last.oriented = false;
    last.x = bx;
    last.y = by;
  }
  return last;
}

}  // namespace

void SitePosition(double x, double y, double* lat, double* lon) {
  const TLastPoint& last = LastPoint(x, y);
  *lat = last.point.lat;
  *lon = last.point.lon;
}

// The plane's x axis lies atan(s/c) counter-clockwise of grid east and grid north gamma
// clockwise of true north, so the axis bears 90 deg + delta clockwise from true north with
// delta = gamma - atan(PlaneCross / PlaneDiagonal).
TSitePoint SitePointAt(double x, double y) {
  TLastPoint& last = LastPoint(x, y);
  if (!last.oriented) {
    TSitePoint& p = last.point;
    const double gamma = GridConvergence(p.lat * kDeg, (p.lon - kUTMCentralMeridian) * kDeg);
    const double delta = gamma - std::atan2(kQZC::PlaneCross, kQZC::PlaneDiagonal);
    p.aN = -std::sin(delta);
    p.aE = std::cos(delta);
    last.oriented = true;
  }
  return last.point;
}

// --- The sky frame ------------------------------------------------------------------------------

void OfDateToSky(double x, double y, std::uint32_t gps, double theta, double phi, double* raDeg,
                 double* decDeg) {
  const double az = FoldInto180(phi * -kQZC::Rad2Deg + 270);
  const double el = theta * -kQZC::Rad2Deg + 90;
  double lat = 0, lon = 0;
  SitePosition(x, y, &lat, &lon);
  double jdBase = 0, jdDays = 0;
  gps2jd(gps, &jdBase, &jdDays);
  azel2radec(lat, lon, az, el, jdDays, raDeg, decDeg, jdBase);
  *raDeg *= 15;
}

void OfDateToLocal(double gps, double raDeg, double decDeg, double x, double y, double local[4]) {
  if (!(gps >= 0 && gps <= 4294967295.0) || gps != std::floor(gps)) {
    for (int k = 0; k < 4; ++k) local[k] = kNaN;
    return;
  }
  double lat = 0, lon = 0, jdBase = 0, jdDays = 0, az = 0, el = 0;
  SitePosition(x, y, &lat, &lon);
  gps2jd(static_cast<std::uint32_t>(gps), &jdBase, &jdDays);
  radec2azel(lat, lon, raDeg / 15, decDeg, jdDays, &az, &el, jdBase);
  // OfDateToSky's az = FoldInto180(270 - phi), el = 90 - theta, undone.
  const double zenith = 90 - el, azimuth = FoldInto180(270 - az);
  const double s = std::sin(zenith * kDeg);
  local[0] = zenith;
  local[1] = azimuth;
  local[2] = s * std::cos(azimuth * kDeg);
  local[3] = s * std::sin(azimuth * kDeg);
}

void OfDateGalactic(double raDeg, double decDeg, double* lDeg, double* bDeg) {
  double l360 = 0;
  radec2gal(raDeg / 15, decDeg, &l360, bDeg, 2000);
  *lDeg = FoldInto180(l360);
}

void IcrsToEquatorOfEpoch(double ttDaysFromJ2000, double rotation[3][3]) {
  eraC2i06a(kQZC::J2000, ttDaysFromJ2000, rotation);
}

}  // namespace kQZC::detail
