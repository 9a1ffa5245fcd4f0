// Galactic and supergalactic coordinates from the ICRS unit vector (what showers2sky gives)
// against icrs2gal and icrs2supergal of the rounded degrees: within kGalacticUlps and
// kSupergalacticUlps units in the last place over a large sample, near the poles and across the
// 0/360 wrap as well, with the same conventions (longitude in [0, 360), latitude in [-90, 90]). The
// matrix itself against the frame's definition (the Hipparcos pole and node) and ERFA's eraIcrs2g.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "IcrsSky.h"
#include "QZCIcrs.h"

namespace {

using kQZC::detail::GalacticToSupergalacticVector;
using kQZC::detail::IcrsAngles;
using kQZC::detail::IcrsToGalacticVector;
using kQZC::detail::kGalacticUlps;
using kQZC::detail::kSupergalacticUlps;

constexpr double kUlp90 = 0x1p-46;   // units in the last place of 90 deg (64 to 128)
constexpr double kUlp360 = 0x1p-44;  // of 360 deg (256 to 512)
constexpr double kDeg = ERFA_DD2R;

// Longitude difference across the wrap, degrees, in [0, 180].
double LongitudeGap(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// The two gaps, in the units of the bound: latitude in ulps of 90 deg, longitude along the sky
// (times cos b) in ulps of 360 deg.
struct TGap {
  double lat = 0, lon = 0;
  void Add(double lonDeg, double latDeg, double wantLon, double wantLat) {
    lat = std::max(lat, std::fabs(latDeg - wantLat) / kUlp90);
    lon = std::max(lon, LongitudeGap(lonDeg, wantLon) * std::cos(wantLat * kDeg) / kUlp360);
  }
};

struct TWorst {
  TGap galactic, supergalactic;
  int outOfRange = 0;
};

bool InRange(double lon, double lat) { return lon >= 0 && lon < 360 && lat >= -90 && lat <= 90; }

// One ICRS vector (any length) through both roads.
void Compare(const double p[3], TWorst* worst) {
  double ra = 0, dec = 0;
  IcrsAngles(p, &ra, &dec);
  double l0 = 0, b0 = 0, sgl0 = 0, sgb0 = 0;
  icrs2gal(ra, dec, &l0, &b0);
  icrs2supergal(ra, dec, &sgl0, &sgb0);
  double g[3], s[3], l = 0, b = 0, sgl = 0, sgb = 0;
  IcrsToGalacticVector(p, g);
  GalacticToSupergalacticVector(g, s);
  IcrsAngles(g, &l, &b);
  IcrsAngles(s, &sgl, &sgb);
  worst->galactic.Add(l, b, l0, b0);
  worst->supergalactic.Add(sgl, sgb, sgl0, sgb0);
  if (!InRange(l, b) || !InRange(sgl, sgb)) ++worst->outOfRange;
}

// The unit vector of (lon, lat) degrees, scaled as LocalToIcrs leaves it (within 1e-5 of 1).
void Vector(double lonDeg, double latDeg, double scale, double p[3]) {
  eraS2c(lonDeg * kDeg, latDeg * kDeg, p);
  for (int i = 0; i < 3; ++i) p[i] *= scale;
}

TEST(IcrsSky, GalacticFromTheVectorIsIcrs2galWithinTheStatedUlps) {
  std::mt19937_64 rng(30);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_real_distribution<double> scale(1 - 1e-5, 1 + 1e-5);
  // Each place: where on the sky the ICRS vector is made (ICRS, galactic or supergalactic
  // angles given to gal2icrs or supergal2icrs), and a sampler of its angles.
  enum class Frame { kIcrs, kGalactic, kSupergalactic };
  struct Place {
    const char* what;
    Frame frame;
    int count;
    double (*lat)(double r, double s);  // r, s uniform in [0, 1)
    double (*lon)(double r, double s);
  };
  auto uniformLat = [](double r, double) { return std::asin(2 * r - 1) / kDeg; };
  auto uniformLon = [](double, double s) { return 360 * s; };
  // Within 1e-12 to 1e-2 deg of a pole, any longitude; and within 1e-13 to 1e-3 deg of the
  // longitude 0 on either side, any latitude.
  auto nearPole = [](double r, double s) {
    const double off = std::pow(10.0, -12 + 10 * r);
    return s < 0.5 ? 90 - off : off - 90;
  };
  auto nearWrap = [](double r, double s) {
    const double off = std::pow(10.0, -13 + 10 * r);
    return s < 0.5 ? off : 360 - off;
  };
  auto wrapLat = [](double r, double) { return 170 * r - 85; };
  const Place places[] = {
      {"uniform on the sphere", Frame::kIcrs, 1000000, +uniformLat, +uniformLon},
      {"near the celestial poles", Frame::kIcrs, 20000, +nearPole, +uniformLon},
      {"near the galactic poles", Frame::kGalactic, 20000, +nearPole, +uniformLon},
      {"near l = 0 / 360", Frame::kGalactic, 20000, +wrapLat, +nearWrap},
      {"near b = 0", Frame::kGalactic, 20000, [](double r, double) { return 2e-6 * r - 1e-6; },
       +uniformLon},
      {"near the supergalactic poles", Frame::kSupergalactic, 20000, +nearPole, +uniformLon},
      {"near sgl = 0 / 360", Frame::kSupergalactic, 20000, +wrapLat, +nearWrap},
  };
  for (const Place& place : places) {
    TWorst worst;
    for (int k = 0; k < place.count; ++k) {
      const double r1 = unit(rng), r2 = unit(rng), r3 = unit(rng), r4 = unit(rng);
      // The latitude sampler takes r1 and the side of the pole from r3; the longitude sampler
      // takes r2 and the side of the wrap from r4.
      const double lon = place.lon(r2, r4), lat = place.lat(r1, r3);
      double ra = lon, dec = lat;
      if (place.frame == Frame::kGalactic) gal2icrs(lon, lat, &ra, &dec);
      if (place.frame == Frame::kSupergalactic) supergal2icrs(lon, lat, &ra, &dec);
      double p[3];
      Vector(ra, dec, scale(rng), p);
      Compare(p, &worst);
    }
    EXPECT_LE(worst.galactic.lat, kGalacticUlps) << place.what;
    EXPECT_LE(worst.galactic.lon, kGalacticUlps) << place.what;
    EXPECT_LE(worst.supergalactic.lat, kSupergalacticUlps) << place.what;
    EXPECT_LE(worst.supergalactic.lon, kSupergalacticUlps) << place.what;
    EXPECT_EQ(worst.outOfRange, 0) << place.what;
    std::printf("%-30s galactic b %.2f l %.2f, supergalactic b %.2f l %.2f ulps\n", place.what,
                worst.galactic.lat, worst.galactic.lon, worst.supergalactic.lat,
                worst.supergalactic.lon);
  }
}

// The poles and the axes of both frames, and vectors the fold must keep in range: on an axis,
// at the exact pole, a zero vector (eraC2s gives 0, 0), NaN components.
TEST(IcrsSky, EdgesOfTheFrames) {
  struct Case {
    const char* what;
    double p[3];
  };
  const Case cases[] = {
      {"x axis", {1, 0, 0}},           {"y axis", {0, 1, 0}},   {"celestial pole", {0, 0, 1}},
      {"south pole", {0, 0, -1}},      {"-x axis", {-1, 0, 0}}, {"long vector", {3, 4, 5}},
      {"-y, tiny x", {-1e-20, -1, 0}},
  };
  for (const Case& c : cases) {
    TWorst worst;
    Compare(c.p, &worst);
    EXPECT_LE(worst.galactic.lat, kGalacticUlps) << c.what;
    EXPECT_LE(worst.galactic.lon, kGalacticUlps) << c.what;
    EXPECT_LE(worst.supergalactic.lat, kSupergalacticUlps) << c.what;
    EXPECT_LE(worst.supergalactic.lon, kSupergalacticUlps) << c.what;
    EXPECT_EQ(worst.outOfRange, 0) << c.what;
  }
  const double nan = std::nan(""), p[3] = {nan, 0, 1};
  double g[3], s[3], l = 0, b = 0, sgl = 0, sgb = 0;
  IcrsToGalacticVector(p, g);
  GalacticToSupergalacticVector(g, s);
  IcrsAngles(g, &l, &b);
  IcrsAngles(s, &sgl, &sgb);
  EXPECT_TRUE(std::isnan(l) && std::isnan(b) && std::isnan(sgl) && std::isnan(sgb));
}

// The rows of the matrix are the galactic axes in the ICRS: the north galactic pole at ra
// 192.85948, dec 27.12825 deg and the celestial pole at l 122.93192 deg (the frame's
// definition), and each column eraIcrs2g's image of an ICRS axis.
TEST(IcrsSky, TheMatrixIsTheHipparcosFrame) {
  double pole[3], g[3], l = 0, b = 0;
  Vector(192.85948, 27.12825, 1, pole);
  IcrsToGalacticVector(pole, g);
  IcrsAngles(g, &l, &b);
  EXPECT_NEAR(b, 90, 1e-12);
  const double celestialPole[3] = {0, 0, 1};
  IcrsToGalacticVector(celestialPole, g);
  IcrsAngles(g, &l, &b);
  EXPECT_NEAR(l, 122.93192, 1e-12);
  EXPECT_NEAR(b, 27.12825, 1e-12);
  const double axes[3][2] = {{0, 0}, {ERFA_DPI / 2, 0}, {0, ERFA_DPI / 2}};
  for (int j = 0; j < 3; ++j) {
    double e[3] = {0, 0, 0}, want[3];
    e[j] = 1;
    IcrsToGalacticVector(e, g);
    eraIcrs2g(axes[j][0], axes[j][1], &l, &b);
    eraS2c(l, b, want);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], want[i], 4e-16) << i << j;
  }
}

// IcrsAngles is eraC2s and the fold to [0, 360) bit for bit: random vectors of any length, the
// axes, zero components (eraC2s's 0 for an undefined angle), signed zeros and NaN.
TEST(IcrsSky, IcrsAnglesAreEraC2sBitForBit) {
  const auto erfa = [](const double p[3], double* lon, double* lat) {
    double q[3] = {p[0], p[1], p[2]}, theta = 0, phi = 0;
    eraC2s(q, &theta, &phi);
    double deg = theta / kDeg;
    if (deg < 0) deg += 360;
    if (deg >= 360) deg -= 360;
    *lon = deg;
    *lat = phi / kDeg;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::array<double, 3>> cases = {
      {1, 0, 0},       {0, 1, 0},       {0, 0, 1},      {0, 0, -1},           {-1, 0, 0},
      {-0.0, -0.0, 1}, {1, -0.0, 0},    {0, 0, 0},      {-1e-300, -0.0, 0.5}, {1, -1e-20, 0},
      {nan, 0, 1},     {0.3, nan, 0.1}, {0.2, 0.1, nan}};
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 20000; ++k) {
    const double scale = k % 3 == 0 ? 1 : std::ldexp(1.0, static_cast<int>(40 * unit(rng)));
    cases.push_back({scale * unit(rng), scale * unit(rng), scale * unit(rng)});
  }
  for (const auto& c : cases) {
    double lon = 0, lat = 0, wantLon = 0, wantLat = 0;
    IcrsAngles(c.data(), &lon, &lat);
    erfa(c.data(), &wantLon, &wantLat);
    EXPECT_EQ(std::memcmp(&lon, &wantLon, sizeof lon), 0) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_EQ(std::memcmp(&lat, &wantLat, sizeof lat), 0) << c[0] << " " << c[1] << " " << c[2];
  }
}

}  // namespace
