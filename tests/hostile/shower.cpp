// Hostile input to the shower record TShowerParams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HostileReferences.h"
#include "QZClibrary.h"
#include "TShowerParams.h"

namespace {

using namespace qzchostile;

// "deg" is matched by case and over the full length: "DEG" and "de\0g" mean radians, while "\0deg"
// means degrees although a C string would end before it. The long texts put the match at the very
// end or nowhere.
std::vector<std::string> UnitTexts() {
  return {"rad",
          "deg",
          "",
          "DEG",
          "xdegx",
          std::string("de\0g", 4),
          std::string("\0deg", 4),
          "d\xc3\xa9g",
          "\xff\xfe",
          std::string(1 << 16, 'r'),
          std::string(1 << 16, 'r') + "deg"};
}

// The indices must follow the slot order in the ShowerRecord test. Its ninth value, t[8], is the
// tolerance for W and is not part of the record.
TShowerParams Record(const Tuple& t) {
  TShowerParams s;
  s.fU = t[0];
  s.fV = t[1];
  s.fX = t[2];
  s.fY = t[3];
  s.fGPSSecond = U32(t[4]);
  s.fCov[1][1] = t[5];
  s.fCov[2][2] = t[6];
  s.fCov[1][2] = t[7];
  return s;
}

TEST(Hostile, ShowerRecord) {
  Sweep phi("TShowerParams::Phi"), theta("TShowerParams::Theta"),
      localPhi("TShowerParams::LocalPhi"), localTheta("TShowerParams::LocalTheta"),
      w("TShowerParams::W()"), wTol("TShowerParams::W(tolerance)"),
      core("TShowerParams::Northing/Easting"), sky("TShowerParams::Ra/Dec/L/B"),
      errors("TShowerParams::dPhi/dTheta");
  const std::vector<double> d = HostileDoubles();
  // 0.6 with 0.8 lies on the unit circle. 0.70710678118654757 taken twice sums to 1 + 2^-52, which
  // is inside the domain for Theta but outside it for W, so the two flags below differ.
  const std::vector<double> cosines = With(d, {1, -1, 0.6, 0.8, 0.70710678118654757, 1.0000000001});
  const std::vector<double> cores = With(d, {1e4, -1e4, 1e9});
  const std::vector<double> variances = With(d, {1e-4, -1e-4});
  ForTuples({{0.3, cosines},
             {-0.4, cosines},
             {100, cores},
             {-200, cores},
             {1e9, HostileUint32s()},
             {1e-4, variances},
             {2e-4, variances},
             {0, variances},
             {0.05, With(d, {0.01, 1, -1})}},
            [&](const Tuple& t) {
    const TShowerParams s = Record(t);
    const double u = t[0], v = t[1];
    const double sq = u * u + v * v;
    const bool inDomain = sq <= 1;  // false for NaN too
    // Theta's arcsine is of sqrt(u^2 + v^2), which rounds to 1 for u^2 + v^2 = 1 + 2^-52.
    const bool thetaDomain = std::sqrt(sq) <= 1;
    const std::string unit = "rad";
    double a = kSentinel, b = kSentinel;

    phi.Expect(phi.Run(t, [&] { a = s.Phi(unit); }).empty(), "no output");
    // Phi needs no unit circle: it must give an angle for any u and v that are not NaN, even
    // infinite ones.
    if (std::isnan(u) || std::isnan(v))
      phi.Expect(std::isnan(a), "NaN", a);
    else
      phi.Expect(a >= -kPi && a <= kPi, "phi in [-pi, pi]", a);

    theta.Run(t, [&] { a = s.Theta(unit); });
    if (thetaDomain)
      theta.Expect(a >= 0 && a <= kPi / 2, "theta in [0, pi/2]", a);
    else
      theta.Expect(std::isnan(a), "NaN beyond the unit circle", a);

    // The local angles also depend on the core position, so the kind of fX and fY decides what is
    // expected of them.
    const Kind coreKind = KindOf(t, {2, 3});
    localPhi.Run(t, [&] { a = s.LocalPhi(unit); });
    localTheta.Run(t, [&] { b = s.LocalTheta(unit); });
    if (!inDomain || coreKind == Kind::kNaN || coreKind == Kind::kInfinite) {
      localPhi.Expect(std::isnan(a), "NaN beyond the unit circle or for a NaN or infinite core", a);
      localTheta.Expect(std::isnan(b), "NaN beyond the unit circle or for a NaN or infinite core",
                        b);
    } else {
      localPhi.ExpectIn(a, -kPi, kPi, coreKind, "local phi in [-pi, pi]");
      localTheta.ExpectIn(b, 0, kPi / 2, coreKind, "local theta in [0, pi/2]");
    }

    w.Run(t, [&] { a = s.W(); });
    if (inDomain)
      w.Expect(a >= 0 && a <= 1, "a cosine in [0, 1]", a);
    else
      w.Expect(std::isnan(a), "NaN", a);

    // W(tolerance) can rewrite fU and fV, so it works on a copy and s keeps its values for the
    // checks that follow.
    TShowerParams n = s;
    const double tolerance = t[8];
    wTol.Run(t, [&] { a = n.W(tolerance); });
    if (inDomain) {
      wTol.Expect(a >= 0 && a <= 1 && Same(n.fU, u) && Same(n.fV, v),
                  "W() and the record unchanged", a);
    } else if (sq > 1 && sq < 1 + tolerance) {
      // With u = 1.02, v = 0 and tolerance 0.05, the sum 1.0404 is below 1.05, so the record is
      // pulled back to the circle. The sum may not exceed 1 even by rounding, or the record would
      // still be outside W's domain. A negative or NaN tolerance never reaches this branch.
      wTol.Expect(a == 0 && n.fU * n.fU + n.fV * n.fV <= 1, "0 and a record on the unit circle", a);
      wTol.Expect(std::fabs(n.fU * n.fU + n.fV * n.fV - 1) < 1e-15, "u^2 + v^2 = 1", n.fU);
    } else {
      wTol.Expect(std::isnan(a) && Same(n.fU, u) && Same(n.fV, v), "NaN and the record unchanged",
                  a);
    }

    core.Run(t, [&] {
      a = s.Northing();
      b = s.Easting();
    });
    core.ExpectFinite(a, coreKind, "northing finite");
    core.ExpectFinite(b, coreKind, "easting finite");

    // The sky direction at the plane's origin, through quarn2radec and quarn2gal.
    double ra = kSentinel, dec = kSentinel, l = kSentinel, gb = kSentinel;
    sky.Expect(sky.Run(
                      t,
                      [&] {
      ra = s.Ra();
      dec = s.Dec();
      l = s.L();
      gb = s.B();
                      })
                   .empty(),
               "no output");
    double refRa = 0, refDec = 0, refL = 0, refB = 0;
    // The reference calls use plane coordinates 0, 0 and the record's own angles in radians, so a
    // NaN Theta is passed on to them as well.
    quarn2radec(0, 0, s.fGPSSecond, s.Theta("rad"), s.Phi("rad"), &refRa, &refDec);
    quarn2gal(0, 0, s.fGPSSecond, s.Theta("rad"), s.Phi("rad"), &refL, &refB, 2000);
    sky.Expect(Same(ra, refRa) && Same(dec, refDec) && Same(gb, refB),
               "quarn2radec's and quarn2gal's", ra);
    // Only the direction matters here, so a NaN or infinite core must not disturb the sky
    // coordinates.
    const Kind dirKind = thetaDomain ? Kind::kTame : Kind::kNaN;
    sky.ExpectIn(ra, 0, 360, dirKind, "ra in [0, 360]");
    sky.ExpectIn(dec, -90, 90, dirKind, "dec in [-90, 90]");
    sky.ExpectIn(l, -180, 180, dirKind, "l in [-180, 180]");
    sky.ExpectIn(gb, -90, 90, dirKind, "b in [-90, 90]");

    errors.Run(t, [&] {
      a = s.dPhi(unit);
      b = s.dTheta(unit);
    });
    // The negated form lets NaN through, which a >= 0 would reject; negative variances are among
    // the inputs.
    errors.Expect(!(a < 0) && !(b < 0), "uncertainties never negative", std::min(a, b));
    if (!thetaDomain)
      errors.Expect(std::isnan(a) && std::isnan(b), "NaN beyond the unit circle", a);
  });

  // Unit texts: "deg" anywhere gives the radian value times 57.29577951308232.
  Sweep units("TShowerParams angle functions, unit texts");
  TShowerParams s;
  // These cosines give sqrt(0.09 + 0.16) = 0.5, so Theta is 30 degrees, or about 0.5236 rad. The
  // record is well inside the domain, which matters because a NaN would fail the == below.
  s.fU = 0.3;
  s.fV = -0.4;
  s.fX = 1000;
  s.fCov[1][1] = s.fCov[2][2] = 1e-4;
  for (const std::string& unit : UnitTexts()) {
    const bool degrees = unit.find("deg") != std::string::npos;
    double got[6] = {0, 0, 0, 0, 0, 0};
    units.Run(
        {},
        [&] {
      got[0] = s.Phi(unit);
      got[1] = s.Theta(unit);
      got[2] = s.LocalPhi(unit);
      got[3] = s.LocalTheta(unit);
      got[4] = s.dPhi(unit);
      got[5] = s.dTheta(unit);
        },
        unit);
    const double rad[6] = {s.Phi("rad"),        s.Theta("rad"), s.LocalPhi("rad"),
                           s.LocalTheta("rad"), s.dPhi("rad"),  s.dTheta("rad")};
    for (int i = 0; i < 6; ++i) {
      // Exact equality requires the degree value to be the radian result multiplied by this same
      // constant, not computed by another route.
      units.Expect(got[i] == (degrees ? rad[i] * kRad2Deg : rad[i]),
                   "radians, or degrees for \"deg\"", got[i]);
    }
  }
}

}  // namespace
