// The floor of the ICRS road: the cheapest correct arithmetic of one shower's outputs once the
// context of its instant and the frame of its core are given, for the benchmarks to measure
// showers2sky against (bench_icrs.cpp) and for a test to hold to ERFA (test_icrs_floor.cpp).
// Header-only; it needs ERFA and the library's public headers.
//
// Outside the timed loop:
//   - the instant (MakeInstant): the library's scales (TT = GPS + 51.184 s, UTC by its
//     leap-second table, UT1 = UTC + dut1, the Earth orientation of kEOP::AtGPS unless given),
//     then what eraApco13 computes from them (eraPnm06a, eraBpn2xy, eraS06, eraEra00, eraSp00,
//     eraEpv00 with TDB taken as TT, eraApco at the site-plane origin, no refraction), folded
//     into one matrix from the terrestrial frame (ITRS) to the GCRS, one from a terrestrial
//     offset to the velocity it adds by the Earth's rotation, and the aberration and
//     light-deflection constants;
//   - the core (MakeCore): its geodetic position and the bearing of the plane's x axis from
//     quarn2azel, as the rotation from the site plane's (x, y, up) to the ITRS and the core's
//     terrestrial offset from the origin.
// Per shower (Sky): the site-plane vector through the core's rotation and the instant's (the
// hour angle and declination, the Earth rotation with polar motion and the
// bias-precession-nutation matrix in two 3x3 products), the observer's velocity at the core,
// aberration taken off by eraAb's formula with the velocity reversed, one step of eraLdsun's
// light deflection taken off (more rounds within 11.5 deg of the Sun, where one step leaves
// more than 0.04 µas), the atan2s, galactic and supergalactic by one 3x3 product each from the
// ICRS vector, and the uncertainties with cos phi = u / sqrt(s), sin phi = v / sqrt(s),
// s = u^2 + v^2. The Sun's direction and distance are the origin's: the core's 10 km move the
// deflection by below 1e-5 mas.
//
// Against ERFA's chain at the core (eraApco at the core, eraAtoiq, eraAticq) within 0.0013 mas
// over 1980-2030; tests/test_icrs_floor.cpp holds it there. NaN in gives NaN out; the
// uncertainties of an exactly vertical shower (u = v = 0) are NaN here.
#ifndef QZC_BENCH_ICRS_FLOOR_H
#define QZC_BENCH_ICRS_FLOOR_H

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdint>

#include "QZCEarthOrientation.h"
#include "QZCIcrs.h"
#include "SiteConstants.h"
#include "TVornUtil.h"

namespace qzcfloor {

constexpr double kTTMinusGPS = 51.184;  // TT - TAI = 32.184 s, TAI - GPS = 19 s

// The frame of one core of the site plane.
struct TCore {
  double lat, lon, height;  // geodetic (WGS-84), radians and m
  double aN, aE;            // north and east components of the plane's x axis
  double toItrs[3][3];      // (x axis, y axis, up) to the ITRS: columns the three axes
  double itrs[3];           // geocentric position, m
  double offset[3];         // itrs less the origin's, m
};

// The core at site-plane point (x, y), m, on the library's own frame (quarn2azel: the UTM
// inverse, the grid convergence); `origin` the frame of (0, 0), whose offset is zero.
inline TCore MakeCore(double x, double y, const TCore* origin = nullptr) {
  TCore c{};
  double latDeg = 0, lonDeg = 0, az = 0, el = 0;
  quarn2azel(x, y, 1, 0, &latDeg, &lonDeg, &az, &el);  // the x axis: az from the south
  c.lat = latDeg * ERFA_DD2R;
  c.lon = lonDeg * ERFA_DD2R;
  c.height = kQZC::PlaneReferenceHeight;
  c.aN = -std::cos(az * ERFA_DD2R);
  c.aE = -std::sin(az * ERFA_DD2R);
  const double sp = std::sin(c.lat), cp = std::cos(c.lat);
  const double sl = std::sin(c.lon), cl = std::cos(c.lon);
  const double north[3] = {-sp * cl, -sp * sl, cp}, east[3] = {-sl, cl, 0};
  const double up[3] = {cp * cl, cp * sl, sp};
  for (int i = 0; i < 3; ++i) {
    c.toItrs[i][0] = c.aN * north[i] + c.aE * east[i];  // x axis
    c.toItrs[i][1] = c.aE * north[i] - c.aN * east[i];  // y axis, 90 deg counter-clockwise
    c.toItrs[i][2] = up[i];
  }
  (void)eraGd2gc(ERFA_WGS84, c.lon, c.lat, c.height, c.itrs);
  for (int i = 0; i < 3; ++i) c.offset[i] = origin != nullptr ? c.itrs[i] - origin->itrs[i] : 0;
  return c;
}

// The instant's Earth orientation: UT1 - UTC (s) and polar motion (rad).
struct TOrientation {
  double dut1, xp, yp;
};

// The library's default at GPS second gps: kEOP::AtGPS, as quarn2icrs without eop.
inline TOrientation DefaultOrientation(double gps) {
  const kEOP::TValues e = kEOP::AtGPS(gps);
  return {e.fDUT1, e.fXp * ERFA_DAS2R, e.fYp * ERFA_DAS2R};
}

// A GPS second (with a fraction) on the library's scales as two-part Julian dates, TT and UT1:
// whole days since the GPS epoch apart from the fraction of the day.
inline void JulianDates(double gps, double dut1, double* tt1, double* tt2, double* ut1,
                        double* ut2) {
  const double whole = std::floor(gps);
  const auto second = static_cast<std::int64_t>(whole);
  const std::int64_t leap = kVornUtil::Leap(static_cast<int>(second));
  const auto split = [](std::int64_t s, double extra, double* day, double* fraction) {
    std::int64_t d = s / 86400, r = s - d * 86400;
    if (r < 0) {
      r += 86400;
      --d;
    }
    *day = kQZC::GPSEpochJD + static_cast<double>(d);
    *fraction = (static_cast<double>(r) + extra) / 86400;
  };
  split(second, gps - whole + kTTMinusGPS, tt1, tt2);
  split(second - leap, gps - whole + dut1, ut1, ut2);
}

// ERFA's astrometry of an instant for an observer at (lon, lat, height): eraApco13's steps on
// the library's scales, without refraction. The rotation angles theta (ERA) and sp (s') too.
inline void Astrom(double gps, const TOrientation& eo, double lon, double lat, double height,
                   eraASTROM* astrom, double* theta = nullptr, double* sp = nullptr) {
  double tt1 = 0, tt2 = 0, ut1 = 0, ut2 = 0;
  JulianDates(gps, eo.dut1, &tt1, &tt2, &ut1, &ut2);
  double ehpv[2][3], ebpv[2][3], rnpb[3][3], x = 0, y = 0;
  (void)eraEpv00(tt1, tt2, ehpv, ebpv);
  eraPnm06a(tt1, tt2, rnpb);
  eraBpn2xy(rnpb, &x, &y);
  const double s = eraS06(tt1, tt2, x, y);
  const double era = eraEra00(ut1, ut2), spp = eraSp00(tt1, tt2);
  eraApco(tt1, tt2, ebpv, ehpv[0], x, y, s, era, lon, lat, height, eo.xp, eo.yp, spp, 0, 0, astrom);
  if (theta != nullptr) *theta = era;
  if (sp != nullptr) *sp = spp;
}

// The context of one instant.
struct TInstant {
  double toGcrs[3][3];    // ITRS to GCRS: bpn^T R3(-ERA) W^T (eraC2tcio's matrix transposed)
  double velocity[3][3];  // terrestrial offset (m) to the GCRS velocity it adds, units of c
  double v[3];            // the origin's barycentric velocity, units of c (eraApcs)
  double bm1;             // sqrt(1 - |v|^2)
  double byOnePlusBm1;    // 1 / (1 + bm1), of eraAb's first factor
  double gravity;         // SRS / em: eraAb's potential term and eraLdsun's deflection scale
  double dlim;            // eraLdsun's floor of 1 + p.e
  double eh[3];           // Sun to observer, unit vector
};

inline TInstant MakeInstant(double gps, const TOrientation& eo, const TCore& origin) {
  eraASTROM a;
  double theta = 0, sp = 0;
  Astrom(gps, eo, origin.lon, origin.lat, origin.height, &a, &theta, &sp);
  double rpom[3][3], c2t[3][3];
  eraPom00(eo.xp, eo.yp, sp, rpom);
  eraC2tcio(a.bpn, theta, rpom, c2t);
  TInstant t{};
  // The velocity of a terrestrial point r in the CIRS: omega d/dtheta R3(-theta) W^T r
  // (eraPvtob), to the GCRS by bpn^T, over c.
  constexpr double kOmega = ERFA_D2PI * 1.00273781191135448 / ERFA_DAYSEC;
  const double st = std::sin(theta), ct = std::cos(theta);
  const double turn[3][3] = {{-st, -ct, 0}, {ct, -st, 0}, {0, 0, 0}};
  double tw[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      t.toGcrs[i][j] = c2t[j][i];
      tw[i][j] = turn[i][0] * rpom[j][0] + turn[i][1] * rpom[j][1] + turn[i][2] * rpom[j][2];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      t.velocity[i][j] =
          (a.bpn[0][i] * tw[0][j] + a.bpn[1][i] * tw[1][j] + a.bpn[2][i] * tw[2][j]) * kOmega /
          ERFA_CMPS;
    }
    t.v[i] = a.v[i];
    t.eh[i] = a.eh[i];
  }
  t.bm1 = a.bm1;
  t.byOnePlusBm1 = 1 / (1 + a.bm1);
  t.gravity = ERFA_SRS / a.em;
  t.dlim = 1e-6 / (a.em * a.em > 1 ? a.em * a.em : 1);
  return t;
}

inline TInstant MakeInstant(double gps, const TCore& origin) {
  return MakeInstant(gps, DefaultOrientation(gps), origin);
}

// ICRS to galactic (the matrix of eraIcrs2g, read from it: its images of the three axes) and
// ICRS to supergalactic (galactic to supergalactic after it: pole l 47.37, b 6.32 deg, origin
// l 137.37, b 0), each one 3x3 product.
struct TFrames {
  double gal[3][3], sgal[3][3];
  double fromGal[3][3];  // galactic to supergalactic
  TFrames() {
    const double axes[3][2] = {{0, 0}, {ERFA_DPI / 2, 0}, {0, ERFA_DPI / 2}};
    for (int j = 0; j < 3; ++j) {
      double l = 0, b = 0, g[3];
      eraIcrs2g(axes[j][0], axes[j][1], &l, &b);
      eraS2c(l, b, g);
      for (int i = 0; i < 3; ++i) gal[i][j] = g[i];
    }
    double z[3], x[3], y[3];
    eraS2c(47.37 * ERFA_DD2R, 6.32 * ERFA_DD2R, z);
    eraS2c(137.37 * ERFA_DD2R, 0, x);
    eraPxp(z, x, y);
    const double* rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        fromGal[i][j] = rows[i][j];
        sgal[i][j] = rows[i][0] * gal[0][j] + rows[i][1] * gal[1][j] + rows[i][2] * gal[2][j];
      }
    }
  }
};

inline const TFrames& Frames() {
  static const TFrames frames;
  return frames;
}

// The outputs of showers2sky on the ICRS road but the true azimuth (TrueAzimuth), degrees.
struct TSky {
  double zenith, azimuth, ra, dec, l, b, dzenith, dazimuth, sgl, sgb;
};

namespace detail {

inline void Rxp(const double r[3][3], const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
}

// Longitude in [0, 360) and latitude of a vector of any length, degrees.
inline void Angles(const double p[3], double* lon, double* lat) {
  double a = std::atan2(p[1], p[0]) * ERFA_DR2D;
  if (a < 0) a += 360;
  if (a >= 360) a -= 360;
  *lon = a;
  *lat = std::atan2(p[2], std::sqrt(p[0] * p[0] + p[1] * p[1])) * ERFA_DR2D;
}

}  // namespace detail

// Below this 1 + p.e (within about 11.5 deg of the Sun) one step of the light deflection leaves
// more than 0.04 µas, and the rounds of eraAticq follow. One step from the observed direction
// misses the deflection's change over the deflection itself, d * |dd/dE| = 4 g^2 / E^3 for
// a small elongation E (g = SRS / em, 4 mas): 2 µas at 3 deg, 3 mas at the Sun's limb.
constexpr double kNearSun = 0.02;

// One shower: direction cosines (u, v), the covariance of (u, v), the context of its instant
// and the frame of its core. Cores: false takes the core as the origin (its offset zero).
template <bool Cores = true>
inline TSky Sky(const TInstant& at, const TCore& core, double u, double v, double cuu, double cvv,
                double cuv) {
  TSky out;
  const double s = u * u + v * v, w = std::sqrt(1 - s);
  // Site plane to ITRS to GCRS: the proper direction.
  const double local[3] = {u, v, w};
  double itrs[3], p[3];
  detail::Rxp(core.toItrs, local, itrs);
  detail::Rxp(at.toGcrs, itrs, p);
  // The observer's velocity at the core, reversed: eraAb with it takes aberration off.
  double back[3] = {-at.v[0], -at.v[1], -at.v[2]};
  if (Cores) {
    for (int i = 0; i < 3; ++i) {
      back[i] -= at.velocity[i][0] * core.offset[0] + at.velocity[i][1] * core.offset[1] +
                 at.velocity[i][2] * core.offset[2];
    }
  }
  const double pdv = p[0] * back[0] + p[1] * back[1] + p[2] * back[2];
  const double w1 = 1 + pdv * at.byOnePlusBm1, w2 = at.gravity;
  double n[3];
  for (int i = 0; i < 3; ++i) n[i] = p[i] * at.bm1 + w1 * back[i] + w2 * (back[i] - pdv * p[i]);
  const double r = 1 / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (double& c : n) c *= r;
  // Light deflection taken off: q = n - d(q), d(q) = g (e - (q.e) q) / (1 + q.e), its first
  // step from q = n.
  const double* e = at.eh;
  double pde = n[0] * e[0] + n[1] * e[1] + n[2] * e[2];
  double f = w2 / std::fmax(1 + pde, at.dlim);
  double q[3];
  for (int i = 0; i < 3; ++i) q[i] = n[i] - f * (e[i] - pde * n[i]);
  if (1 + pde < kNearSun) {
    for (int round = 1; round < 5; ++round) {
      double b[3] = {q[0], q[1], q[2]};
      const double rb = 1 / std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
      for (double& c : b) c *= rb;
      pde = b[0] * e[0] + b[1] * e[1] + b[2] * e[2];
      f = w2 / std::fmax(1 + pde, at.dlim);
      for (int i = 0; i < 3; ++i) q[i] = n[i] - f * (e[i] - pde * b[i]);
    }
  }
  detail::Angles(q, &out.ra, &out.dec);
  const TFrames& frames = Frames();
  double g[3], sg[3];
  detail::Rxp(frames.gal, q, g);
  detail::Rxp(frames.sgal, q, sg);
  detail::Angles(g, &out.l, &out.b);
  detail::Angles(sg, &out.sgl, &out.sgb);
  // The local angles and their first-order uncertainties, without sin and cos of phi.
  out.zenith = std::asin(std::sqrt(s)) * ERFA_DR2D;
  out.azimuth = std::atan2(v, u) * ERFA_DR2D;
  const double uu = u * u, vv = v * v, uv2 = 2 * u * v;
  out.dzenith = std::sqrt((uu * cuu + vv * cvv + uv2 * cuv) / s) / w * ERFA_DR2D;
  out.dazimuth = std::sqrt(uu * cvv + vv * cuu - uv2 * cuv) / s * ERFA_DR2D;
  return out;
}

// The azimuth at the core's true horizon from north towards east, [0, 360): the one output
// of showers2sky that the benchmarks do not ask for.
inline double TrueAzimuth(const TCore& core, double u, double v) {
  const double t = std::atan2(core.aE * u - core.aN * v, core.aN * u + core.aE * v) * ERFA_DR2D;
  if (t < 0) return t + 360 >= 360 ? 0 : t + 360;
  return t >= 360 ? t - 360 : t;
}

}  // namespace qzcfloor

#endif
