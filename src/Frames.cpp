// QZClibrary: the galactic and ecliptic frames, precession angles and the horizontal
// compositions through them.
#include <cmath>
#include <cstdint>

#include "ConsoleLine.h"
#include "Numeric.h"
#include "QZClibrary.h"
#include "SiteConstants.h"

using kQZC::Deg2Rad;
using kQZC::Rad2Deg;
using kQZC::detail::AsinOfSine;
using kQZC::detail::WriteConsoleLine;

// --- Galactic and ecliptic frames -------------------------------------------------------------

namespace {

// The galactic frame of J2000: pole at ra 192.85948, dec 27.12825 deg; node angle 122.93192 deg.
constexpr double kGalPoleRA = 192.85948;                  // degrees
constexpr double kSinGalPoleDec = 0.45598377617506697;    // sin 27.12825 deg
constexpr double kCosGalPoleDec = 0.8899880874849542;     // cos 27.12825 deg
// Kept in radians because gal2radec subtracts it from l, while radec2gal adds the opposite point
// below in degrees. Both hold one angle, so changing one alone breaks the round trip.
constexpr double kGalLonCelPoleRad = 2.1455667597982675;  // 122.93192 deg
constexpr double kGalLonCelPoleOpposite = 302.93192;      // 180 + 122.93192 deg

// Galactic-ecliptic frames: 60.188561477 deg between the two north poles.
constexpr double kCosGalEclPoles = 0.49714719172053357;
constexpr double kSinGalEclPoles = 0.8676662202508445;
constexpr double kGalEclNodeRad = 0.11142137089770024;   // 6.3839743 deg
constexpr double kGalEclLonOffset = 270.02322000000004;  // 90 + 180.02322 as summed in double
constexpr double kEclGalNodeRad = 3.1419979190421063;    // 180.02322 deg
constexpr double kEclGalLonOffset = 6.3839743;           // degrees

// Obliquity of the ecliptic at J2000.0, 23.4392911111 deg.
constexpr double kCosObliquityJ2000 = 0.917482062069259;
constexpr double kSinObliquityJ2000 = 0.3977771559317358;

// The pole constants above hold for this equinox alone, so gal2radec, radec2gal and gal2azel turn
// away another one.
constexpr int kGalacticEquinox = 2000;

// Control returns normally after the line. The callers then leave without writing their outputs,
// which keep what they held before the call.
void ReportUnsupportedEquinox() {
  WriteConsoleLine("At this time, the only equinox possible is 2000");
}

// cos and sin of the obliquity the ecliptic-equatorial pair uses for `equinox`.
void ObliquityOf(int equinox, double* cosEps, double* sinEps) {
  if (equinox == 2000) {
    *cosEps = kCosObliquityJ2000;
    *sinEps = kSinObliquityJ2000;
    return;
  }
  double jd = 0;
  // The equinox is a year, taken at 1 January 12h. For 2000 this would be JD 2451545.0, where the
  // series below is zero, so the stored pair matches it.
  date2jd(equinox, 1, 1.5, &jd);
  const double eps = ecliptic_obliquity(jd) * Deg2Rad;
  *cosEps = std::cos(eps);
  *sinEps = std::sin(eps);
}

}  // namespace

// Takes degrees, gives ra in hours and dec in degrees. At b = 90 the tangent term outweighs the
// rest, atan2 gives 180 deg in size, and ra comes to 192.85948 / 15 = 12.8573 h with dec 27.12825.
void gal2radec(double l, double b, double* ra, double* dec, int equinox) {
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  const double q = b * Deg2Rad;
  const double x = l * Deg2Rad - kGalLonCelPoleRad;
  // Both arguments are the direction's components divided by cos(b), which is not negative for b
  // in -90 to 90, so atan2 still finds the right quadrant.
  const double y =
      std::atan2(std::sin(x), std::cos(x) * kSinGalPoleDec - std::tan(q) * kCosGalPoleDec);
  *ra = mod(((y * Rad2Deg + kGalPoleRA) - 180) * kQZC::Deg2Hour, 24);
  *dec = AsinOfSine(std::sin(q) * kSinGalPoleDec + kCosGalPoleDec * std::cos(q) * std::cos(x)) *
         Rad2Deg;
}

void radec2gal(double ra, double dec, double* l, double* b, int equinox) {
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  const double q = dec * Deg2Rad;
  // Here ra is subtracted from the pole, and the -Rad2Deg below turns the sign back. At the pole x
  // = 0, the sine sum is sin^2 + cos^2 = 1, and b = 90.
  const double x = (kGalPoleRA - ra * 15) * Deg2Rad;
  const double y =
      std::atan2(std::sin(x), std::cos(x) * kSinGalPoleDec - std::tan(q) * kCosGalPoleDec);
  *l = mod(y * -Rad2Deg + kGalLonCelPoleOpposite, 360);
  *b = AsinOfSine(std::sin(q) * kSinGalPoleDec + kCosGalPoleDec * std::cos(q) * std::cos(x)) *
       Rad2Deg;
}

// The equinox is ignored: no console line, and the outputs are written for any value. The node
// lies 90 deg before the ecliptic pole, so l = 96.3839743, b = 29.811438523 gives x = 90 deg and
// beta = 90.
void gal2ecl(double l, double b, double* lambda, double* beta, int /*equinox*/) {
  const double q = b * Deg2Rad;
  const double x = l * Deg2Rad - kGalEclNodeRad;
  const double y = std::sin(x) * kCosGalEclPoles - std::tan(q) * kSinGalEclPoles;
  *lambda = mod(std::atan2(y, std::cos(x)) * Rad2Deg + kGalEclLonOffset, 360);
  *beta = AsinOfSine(std::sin(q) * kCosGalEclPoles + kSinGalEclPoles * std::cos(q) * std::sin(x)) *
          Rad2Deg;
}

void ecl2gal(double lambda, double beta, double* l, double* b, int /*equinox*/) {
  const double q = beta * Deg2Rad;
  // Counted from the galactic pole's ecliptic longitude, not from a node, so sine and cosine trade
  // places against gal2ecl.
  const double x = lambda * Deg2Rad - kEclGalNodeRad;
  const double y = std::cos(x) * -kCosGalEclPoles + std::tan(q) * kSinGalEclPoles;
  *l = mod(std::atan2(y, std::sin(x)) * Rad2Deg + kEclGalLonOffset, 360);
  *b = AsinOfSine(kCosGalEclPoles * std::sin(q) + kSinGalEclPoles * std::cos(q) * std::cos(x)) *
       Rad2Deg;
}

// The equinox sets only the tilt between the two frames; no precession is applied, so input and
// output share one equinox.
void ecl2radec(double lambda, double beta, double* ra, double* dec, int equinox) {
  double cosEps = 0, sinEps = 0;
  ObliquityOf(equinox, &cosEps, &sinEps);
  const double q = beta * Deg2Rad;
  const double lam = lambda * Deg2Rad;
  *ra =
      mod(std::atan2(std::sin(lam) * cosEps - std::tan(q) * sinEps, std::cos(lam)) * kQZC::Rad2Hour,
          24);
  *dec = AsinOfSine(std::sin(q) * cosEps + std::cos(q) * sinEps * std::sin(lam)) * Rad2Deg;
}

// The rotation of ecl2radec with the sign of sinEps reversed; it undoes that one only when both
// get the same equinox.
void radec2ecl(double ra, double dec, double* lambda, double* beta, int equinox) {
  double cosEps = 0, sinEps = 0;
  ObliquityOf(equinox, &cosEps, &sinEps);
  const double q = dec * Deg2Rad;
  const double a = ra * kQZC::Hour2Rad;
  *lambda =
      mod(std::atan2(std::sin(a) * cosEps + std::tan(q) * sinEps, std::cos(a)) * Rad2Deg, 360);
  *beta = AsinOfSine(std::sin(q) * cosEps - std::cos(q) * sinEps * std::sin(a)) * Rad2Deg;
}

// Returns degrees. For JD 2488070, u = 0.01 and s is about -46.81 arcseconds, giving 23.42629. The
// series is meant for |u| up to 1.
double ecliptic_obliquity(double jd) {
  // Laskar (1986): arcseconds, in units of 10000 Julian years from J2000.0.
  const double u = (jd - kQZC::J2000) / 3652500.0;
  const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u;
  const double u6 = u5 * u, u7 = u6 * u, u8 = u7 * u, u9 = u8 * u, u10 = u9 * u;
  const double s = -4680.93 * u - 1.55 * u2 + 1999.25 * u3 - 51.38 * u4 - 249.67 * u5 - 39.05 * u6 +
                   7.12 * u7 + 27.87 * u8 + 5.79 * u9 + 2.45 * u10;
  return s / 3600 + 23.4392911111;
}

// Equal dates make t = 0 and all three angles 0. The difference is taken in 64 bits because two
// distant ints could overflow.
void precess_coeffs(int jdFrom, int jdTo, double* zetaA, double* zA, double* thetaA) {
  // IAU 1976 (Lieske et al. 1977), arcseconds; t from jdFrom to jdTo, T from J2000.0 to jdFrom.
  const double t =
      static_cast<double>(static_cast<std::int64_t>(jdTo) - jdFrom) / kQZC::DaysPerCentury;
  const double T = (jdFrom - kQZC::J2000) / kQZC::DaysPerCentury;
  // The linear coefficient shared by zetaA and zA, which differ only in their higher powers of t.
  const double a = (-0.000139 * T + 1.39656) * T + 2306.2181;
  *zetaA = (((-0.000344 * T + 0.30188) + 0.017998 * t) * t + a) * t;
  *zA = (((0.000066 * T + 1.09468) + 0.018203 * t) * t + a) * t;
  *thetaA = (((-0.000217 * T - 0.8533) * T + 2004.3109) +
             ((-0.000217 * T - 0.42665) - 0.041833 * t) * t) *
            t;
}

void ecl2azel(double lat, double lon, double lambda, double beta, double jdDays, double* az,
              double* el, double jdBase) {
  double ra = 0, dec = 0;
  ecl2radec(lambda, beta, &ra, &dec, 2000);
  // ra goes on in hours, as ecl2radec gives it.
  radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase);
}

void azel2ecl(double lat, double lon, double az, double el, double jdDays, double* lambda,
              double* beta, double jdBase) {
  double ra = 0, dec = 0;
  azel2radec(lat, lon, az, el, jdDays, &ra, &dec, jdBase);
  radec2ecl(ra, dec, lambda, beta, 2000);
}

void gal2azel(double lat, double lon, double l, double b, double jdDays, double* az, double* el,
              double jdBase, int equinox) {
  // With an unsupported equinox there is no equatorial direction: leave *az and *el alone.
  if (equinox != kGalacticEquinox) {
    ReportUnsupportedEquinox();
    return;
  }
  double ra = 0, dec = 0;
  // The check above ensures this call writes ra and dec; otherwise their zeros would be converted
  // as a real direction.
  gal2radec(l, b, &ra, &dec, equinox);
  radec2azel(lat, lon, ra, dec, jdDays, az, el, jdBase);
}

void azel2gal(double lat, double lon, double az, double el, double jdDays, double* l, double* b,
              double jdBase, int equinox) {
  double ra = 0, dec = 0;
  azel2radec(lat, lon, az, el, jdDays, &ra, &dec, jdBase);
  // No check is needed earlier: radec2gal tests the equinox itself, and until then only locals
  // have been written.
  radec2gal(ra, dec, l, b, equinox);
}
