// The floor of the ICRS road (bench/icrs_floor.h), which the benchmarks time showers2sky
// against, held to independent references: ERFA's whole chain from the observed direction to
// the ICRS (eraAtoc13, which makes its own context at the core from UTC) within 0.0013 mas,
// galactic coordinates to eraIcrs2g, supergalactic ones to the rotation by the Euler angles of
// the supergalactic pole, and the uncertainties to the covariance propagated through a
// numerical Jacobian.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "QZCBatch.h"
#include "SplitMix64.h"
#include "TVornUtil.h"
#include "icrs_floor.h"

namespace {

constexpr double kMasPerRad = ERFA_DR2D * 3.6e6;
constexpr double kGpsTo2030 = 1577836800;  // GPS seconds from 1980-01-06 to 2030

double Uniform(qzc::SplitMix64& rng, double lo, double hi) { return lo + (hi - lo) * rng.Unit(); }

// Angle between two directions given in degrees, mas.
double SeparationMas(double lon1, double lat1, double lon2, double lat2) {
  return eraSeps(lon1 * ERFA_DD2R, lat1 * ERFA_DD2R, lon2 * ERFA_DD2R, lat2 * ERFA_DD2R) *
         kMasPerRad;
}

// The UTC of a GPS second by the library's table as ERFA's two-part quasi Julian date; false
// within a day of a leap second, where ERFA's quasi date counts the day's seconds otherwise.
bool UtcDate(double gps, double* utc1, double* utc2) {
  const int second = static_cast<int>(std::floor(gps));
  const int leap = kVornUtil::Leap(second);
  if (kVornUtil::Leap(second - 86401) != leap || kVornUtil::Leap(second + 86401) != leap)
    return false;
  const double utc = gps - leap, day = std::floor(utc / 86400);
  *utc1 = kQZC::GPSEpochJD + day;
  *utc2 = (utc - day * 86400) / 86400;
  return true;
}

// The direction (u, v) at a core as ERFA's observed azimuth (from the north through the east)
// and zenith distance.
void Observed(const qzcfloor::TCore& c, double u, double v, double* az, double* zd) {
  const double north = c.aN * u + c.aE * v, east = c.aE * u - c.aN * v;
  *az = std::atan2(east, north);
  *zd = std::atan2(std::sqrt(u * u + v * v), std::sqrt(1 - u * u - v * v));
}

// ERFA's whole chain, observed (no refraction) to ICRS astrometric, in degrees.
void ErfaIcrs(double gps, const qzcfloor::TOrientation& eo, const qzcfloor::TCore& c, double u,
              double v, double* ra, double* dec) {
  double utc1 = 0, utc2 = 0, az = 0, zd = 0, rc = 0, dc = 0;
  ASSERT_TRUE(UtcDate(gps, &utc1, &utc2));
  Observed(c, u, v, &az, &zd);
  // Status 1: a year past ERFA's table of leap seconds (which holds none after 2017 either).
  ASSERT_GE(eraAtoc13("A", az, zd, utc1, utc2, eo.dut1, c.lon, c.lat, c.height, eo.xp, eo.yp, 0, 0,
                      0, 0, &rc, &dc),
            0);
  *ra = eraAnp(rc) * ERFA_DR2D;
  *dec = dc * ERFA_DR2D;
}

// A direction of the site plane: zenith angle up to maxZenith deg, any azimuth.
void PlaneDirection(qzc::SplitMix64& rng, double maxZenith, double* u, double* v) {
  const double rho = std::sin(Uniform(rng, 0, maxZenith) * ERFA_DD2R);
  const double phi = Uniform(rng, -ERFA_DPI, ERFA_DPI);
  *u = rho * std::cos(phi);
  *v = rho * std::sin(phi);
}

TEST(IcrsFloor, AgreesWithErfasWholeChainFrom1980To2030) {
  // Instants over 1980-2030 (the leap-second days left out, see UtcDate), cores over the array
  // and at its origin, zenith angles up to 85 deg, with no Earth orientation (the tests' default)
  // and with UT1 - UTC up to 0.9 s and polar motion up to 0.6 arcsec given.
  qzc::SplitMix64 rng(30);
  const qzcfloor::TCore origin = qzcfloor::MakeCore(0, 0);
  double worst = 0;
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    const double gps = std::floor(Uniform(rng, 0, kGpsTo2030)) + Uniform(rng, 0, 1);
    double utc1 = 0, utc2 = 0;
    if (!UtcDate(gps, &utc1, &utc2)) continue;
    qzcfloor::TOrientation eo = qzcfloor::DefaultOrientation(gps);
    if (n % 2 == 1) {
      eo = {Uniform(rng, -0.9, 0.9), Uniform(rng, -0.6, 0.6) * ERFA_DAS2R,
            Uniform(rng, -0.6, 0.6) * ERFA_DAS2R};
    }
    const qzcfloor::TInstant at = qzcfloor::MakeInstant(gps, eo, origin);
    for (int k = 0; k < 4; ++k) {
      const qzcfloor::TCore core = k == 0
                                       ? origin
                                       : qzcfloor::MakeCore(Uniform(rng, -10000, 10000),
                                                            Uniform(rng, -10000, 10000), &origin);
      double u = 0, v = 0, ra = 0, dec = 0;
      PlaneDirection(rng, 85, &u, &v);
      const qzcfloor::TSky sky = qzcfloor::Sky(at, core, u, v, 1e-4, 1e-4, 0);
      ErfaIcrs(gps, eo, core, u, v, &ra, &dec);
      const double apart = SeparationMas(sky.ra, sky.dec, ra, dec);
      EXPECT_LE(apart, 0.0013) << "gps " << gps << " core " << k << " u " << u << " v " << v;
      worst = std::fmax(worst, apart);
      ++compared;
    }
  }
  EXPECT_GT(compared, 1500);
  RecordProperty("largest_separation_mas", std::to_string(worst));
  std::printf("floor against eraAtoc13, %d showers: within %.3g mas\n", compared, worst);
}

TEST(IcrsFloor, AtTheOriginTheCoreFreeFormIsTheSame) {
  // Sky<false> leaves the core's velocity out: at the origin, whose offset is zero, the same bits.
  qzc::SplitMix64 rng(31);
  const qzcfloor::TCore origin = qzcfloor::MakeCore(0, 0);
  for (int n = 0; n < 50; ++n) {
    const qzcfloor::TInstant at = qzcfloor::MakeInstant(Uniform(rng, 0, kGpsTo2030), origin);
    double u = 0, v = 0;
    PlaneDirection(rng, 80, &u, &v);
    const qzcfloor::TSky a = qzcfloor::Sky<true>(at, origin, u, v, 1e-4, 2e-4, 1e-5);
    const qzcfloor::TSky b = qzcfloor::Sky<false>(at, origin, u, v, 1e-4, 2e-4, 1e-5);
    EXPECT_EQ(a.ra, b.ra);
    EXPECT_EQ(a.dec, b.dec);
    EXPECT_EQ(a.sgb, b.sgb);
  }
}

TEST(IcrsFloor, NearTheSunTheDeflectionIsTakenOffInFull) {
  // Directions at given angles from the Sun at instants when it stands high over the site
  // (16:30 UTC, near local noon): one step of the light deflection would leave 2.3 mas at
  // 0.3 deg, 2 µas at 3 deg and 0.04 µas at 12 deg; the floor takes further rounds within
  // 11.5 deg. Each
  // direction is made from the Sun's ICRS direction, taken to the site plane by eraAtco13 and
  // compared with eraAtoc13's way back (and, looser, with where it started).
  qzc::SplitMix64 rng(32);
  const qzcfloor::TCore origin = qzcfloor::MakeCore(0, 0);
  const double elongations[] = {0.3, 0.5, 1, 2, 3, 5, 8, 11, 11.6, 12, 20, 45, 90, 150, 179};
  int compared = 0;
  for (int day = 0; day < 40; ++day) {
    const double gps = std::floor(Uniform(rng, 0, kGpsTo2030 / 86400)) * 86400 + 16.5 * 3600 + 18 +
                       Uniform(rng, 0, 60);
    double utc1 = 0, utc2 = 0;
    if (!UtcDate(gps, &utc1, &utc2)) continue;
    const qzcfloor::TOrientation eo = qzcfloor::DefaultOrientation(gps);
    const qzcfloor::TInstant at = qzcfloor::MakeInstant(gps, eo, origin);
    eraASTROM astrom;
    qzcfloor::Astrom(gps, eo, origin.lon, origin.lat, origin.height, &astrom);
    double sun[3] = {-astrom.eh[0], -astrom.eh[1], -astrom.eh[2]};
    // A unit vector across the Sun's direction, of random bearing.
    double across[3] = {Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, -1, 1)};
    const double along = eraPdp(across, sun);
    for (int i = 0; i < 3; ++i) across[i] -= along * sun[i];
    double norm = 0;
    eraPn(across, &norm, across);
    for (double e : elongations) {
      double p[3], rc = 0, dc = 0;
      for (int i = 0; i < 3; ++i)
        p[i] = std::cos(e * ERFA_DD2R) * sun[i] + std::sin(e * ERFA_DD2R) * across[i];
      eraC2s(p, &rc, &dc);
      double aob = 0, zob = 0, hob = 0, dob = 0, rob = 0, eqo = 0;
      ASSERT_GE(
          eraAtco13(rc, dc, 0, 0, 0, 0, utc1, utc2, eo.dut1, origin.lon, origin.lat, origin.height,
                    eo.xp, eo.yp, 0, 0, 0, 0, &aob, &zob, &hob, &dob, &rob, &eqo),
          0);
      if (zob > 85 * ERFA_DD2R) continue;
      const double north = std::sin(zob) * std::cos(aob), east = std::sin(zob) * std::sin(aob);
      const double u = origin.aN * north + origin.aE * east;
      const double v = origin.aE * north - origin.aN * east;
      const qzcfloor::TSky sky = qzcfloor::Sky(at, origin, u, v, 1e-4, 1e-4, 0);
      double ra = 0, dec = 0;
      ErfaIcrs(gps, eo, origin, u, v, &ra, &dec);
      EXPECT_LE(SeparationMas(sky.ra, sky.dec, ra, dec), 0.0013) << "gps " << gps << " " << e;
      EXPECT_LE(SeparationMas(sky.ra, sky.dec, eraAnp(rc) * ERFA_DR2D, dc * ERFA_DR2D), 0.01)
          << "gps " << gps << " " << e;
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}

// Galactic (l, b) to supergalactic by Euler angles: about the galactic pole to the node of the
// supergalactic equator (l 137.37 deg, its origin), then about that node by the inclination
// 90 - 6.32 deg, which brings the pole l 47.37, b 6.32 deg to the supergalactic pole.
void SupergalacticByEulerAngles(double lDeg, double bDeg, double* sgl, double* sgb) {
  const double node = 137.37 * ERFA_DD2R, tilt = (90 - 6.32) * ERFA_DD2R;
  const double l = lDeg * ERFA_DD2R - node, b = bDeg * ERFA_DD2R;
  const double x = std::cos(b) * std::cos(l), y0 = std::cos(b) * std::sin(l), z0 = std::sin(b);
  const double y = y0 * std::cos(tilt) + z0 * std::sin(tilt);
  const double z = -y0 * std::sin(tilt) + z0 * std::cos(tilt);
  *sgl = eraAnp(std::atan2(y, x)) * ERFA_DR2D;
  *sgb = std::atan2(z, std::hypot(x, y)) * ERFA_DR2D;
}

TEST(IcrsFloor, GalacticAndSupergalacticAreThoseOfItsRightAscensionAndDeclination) {
  qzc::SplitMix64 rng(33);
  const qzcfloor::TCore origin = qzcfloor::MakeCore(0, 0);
  double worstGal = 0, worstSuper = 0;
  for (int n = 0; n < 500; ++n) {
    const qzcfloor::TInstant at = qzcfloor::MakeInstant(Uniform(rng, 0, kGpsTo2030), origin);
    double u = 0, v = 0;
    PlaneDirection(rng, 89, &u, &v);
    const qzcfloor::TSky sky = qzcfloor::Sky(at, origin, u, v, 1e-4, 1e-4, 0);
    double l = 0, b = 0, sgl = 0, sgb = 0;
    eraIcrs2g(sky.ra * ERFA_DD2R, sky.dec * ERFA_DD2R, &l, &b);
    worstGal = std::fmax(worstGal, SeparationMas(sky.l, sky.b, l * ERFA_DR2D, b * ERFA_DR2D));
    SupergalacticByEulerAngles(l * ERFA_DR2D, b * ERFA_DR2D, &sgl, &sgb);
    worstSuper = std::fmax(worstSuper, SeparationMas(sky.sgl, sky.sgb, sgl, sgb));
    for (double lon : {sky.ra, sky.l, sky.sgl}) {
      EXPECT_GE(lon, 0);
      EXPECT_LT(lon, 360);
    }
  }
  // The ICRS vector against its rounded degrees: a few 1e-15 rad, below 1e-6 mas.
  EXPECT_LT(worstGal, 1e-6);
  EXPECT_LT(worstSuper, 1e-6);

  // The frames' fixed points: the galactic centre and pole (eraG2icrs), the supergalactic
  // origin and pole (on the galactic sphere).
  struct Point {
    double l, b;      // galactic, degrees
    int frame;        // 0 galactic, 1 supergalactic
    double lon, lat;  // expected there, degrees
  };
  const Point points[] = {
      {0, 0, 0, 0, 0},         {123, 90, 0, 0, 90},        {137.37, 0, 1, 0, 0},
      {47.37, 6.32, 1, 0, 90}, {227.37, -6.32, 1, 0, -90}, {317.37, 0, 1, 180, 0}};
  const qzcfloor::TFrames& frames = qzcfloor::Frames();
  for (const Point& p : points) {
    double ra = 0, dec = 0, q[3], out[3], lon = 0, lat = 0;
    eraG2icrs(p.l * ERFA_DD2R, p.b * ERFA_DD2R, &ra, &dec);
    eraS2c(ra, dec, q);
    qzcfloor::detail::Rxp(p.frame == 0 ? frames.gal : frames.sgal, q, out);
    qzcfloor::detail::Angles(out, &lon, &lat);
    EXPECT_NEAR(lat, p.lat, 1e-12) << p.l << " " << p.b;
    if (std::fabs(p.lat) < 89) {
      EXPECT_NEAR(std::remainder(lon - p.lon, 360), 0, 1e-12) << p.l << " " << p.b;
    }
  }
}

// showers2sky's local outputs of one shower at core (x, y), degrees.
struct LocalOutputs {
  double zenith, azimuth, dzenith, dazimuth, trueAzimuth;
};

LocalOutputs Library(double x, double y, double u, double v, double cuu, double cvv, double cuv) {
  LocalOutputs o{};
  TShowerColumns in;
  in.count = 1;
  in.x = {&x, 0};
  in.y = {&y, 0};
  in.u = {&u, 0};
  in.v = {&v, 0};
  in.covUU = {&cuu, 0};
  in.covVV = {&cvv, 0};
  in.covUV = {&cuv, 0};
  TShowerSkyColumns out;
  out.zenith = &o.zenith;
  out.azimuth = &o.azimuth;
  out.dzenith = &o.dzenith;
  out.dazimuth = &o.dazimuth;
  out.trueAzimuth = &o.trueAzimuth;
  showers2sky(in, out);
  return o;
}

// Zenith angle and site-plane azimuth of (u, v), radians, as the library defines them.
void Angles(double u, double v, double* theta, double* phi) {
  *theta = std::asin(std::sqrt(u * u + v * v));
  *phi = std::atan2(v, u);
}

TEST(IcrsFloor, UncertaintiesPropagateTheCovarianceToFirstOrder) {
  // sigma^2 = J C J^T with the Jacobian of (theta, phi) in (u, v) by central differences, and
  // showers2sky's own values (sin and cos of phi) beside them.
  struct Case {
    double u, v, cuu, cvv, cuv;
  };
  const Case cases[] = {
      {0.3, 0.1, 1e-4, 1e-4, 0},        {-0.7, 0.2, 2e-4, 5e-5, 3e-5},
      {0.01, -0.02, 1e-6, 4e-6, -1e-6}, {0.0, 0.5, 1e-4, 1e-4, 1e-5},
      {-0.5, 0.0, 3e-4, 1e-4, -2e-5},   {0.7, -0.7, 1e-5, 1e-5, 9e-6},
      {0.99, 0.1, 1e-6, 1e-6, 0},       {-0.2, -0.3, 0, 0, 0},
      {1e-4, 2e-4, 1e-8, 1e-8, 0},      {-0.4, 0.6, 5e-4, 2e-4, -3e-4},
  };
  const qzcfloor::TCore origin = qzcfloor::MakeCore(0, 0);
  const qzcfloor::TInstant at = qzcfloor::MakeInstant(1.3e9, origin);
  for (const Case& c : cases) {
    const double h = 1e-7 * std::hypot(c.u, c.v);
    double tu1 = 0, pu1 = 0, tu0 = 0, pu0 = 0, tv1 = 0, pv1 = 0, tv0 = 0, pv0 = 0;
    Angles(c.u + h, c.v, &tu1, &pu1);
    Angles(c.u - h, c.v, &tu0, &pu0);
    Angles(c.u, c.v + h, &tv1, &pv1);
    Angles(c.u, c.v - h, &tv0, &pv0);
    const double jt[2] = {(tu1 - tu0) / (2 * h), (tv1 - tv0) / (2 * h)};
    // phi across its cut at +-pi, where u < 0 and v = 0.
    const double jp[2] = {std::remainder(pu1 - pu0, 2 * ERFA_DPI) / (2 * h),
                          std::remainder(pv1 - pv0, 2 * ERFA_DPI) / (2 * h)};
    const auto sigma = [&c](const double j[2]) {
      return std::sqrt(j[0] * j[0] * c.cuu + 2 * j[0] * j[1] * c.cuv + j[1] * j[1] * c.cvv) *
             ERFA_DR2D;
    };
    const qzcfloor::TSky sky = qzcfloor::Sky(at, origin, c.u, c.v, c.cuu, c.cvv, c.cuv);
    EXPECT_NEAR(sky.dzenith, sigma(jt), 1e-6 * sigma(jt) + 1e-300) << c.u << " " << c.v;
    EXPECT_NEAR(sky.dazimuth, sigma(jp), 1e-6 * sigma(jp) + 1e-300) << c.u << " " << c.v;
    // showers2sky's, from sin and cos of phi: the same to rounding.
    const LocalOutputs library = Library(0, 0, c.u, c.v, c.cuu, c.cvv, c.cuv);
    EXPECT_NEAR(sky.dzenith, library.dzenith, 1e-13 * library.dzenith) << c.u << " " << c.v;
    EXPECT_NEAR(sky.dazimuth, library.dazimuth, 1e-13 * library.dazimuth) << c.u << " " << c.v;
    EXPECT_NEAR(sky.zenith, library.zenith, 1e-13);
    EXPECT_NEAR(sky.azimuth, library.azimuth, 1e-13);
  }
}

TEST(IcrsFloor, TrueAzimuthIsTheCoresHorizon) {
  // From the core's axis bearing: showers2sky's true azimuth (quarn2azel's az + 180 deg) within
  // rounding, including at the fold of 0 and 360 deg.
  struct Case {
    double x, y, u, v;
  };
  const Case cases[] = {{0, 0, 0.3, 0.1},         {0, 0, 0, 0.5},           {0, 0, -0.5, 0},
                        {9000, -8000, 0.2, -0.7}, {-9500, 9500, -0.6, 0.6}, {5000, 0, 0.1, 0.9},
                        {0, 0, 1e-3, 0.9},        {0, 0, -1e-3, 0.9},       {-3000, 7000, 0.99, 0}};
  for (const Case& c : cases) {
    const qzcfloor::TCore core = qzcfloor::MakeCore(c.x, c.y);
    const double expected = Library(c.x, c.y, c.u, c.v, 1e-4, 1e-4, 0).trueAzimuth;
    const double got = qzcfloor::TrueAzimuth(core, c.u, c.v);
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 360);
    EXPECT_NEAR(std::remainder(got - expected, 360), 0, 1e-11) << c.x << " " << c.y;
  }
}

}  // namespace
