#include "TShowerParams.h"

#include <cmath>

#include "LatLong_UTMConversion.h"
#include "Numeric.h"
#include "ShowerSky.h"
#include "SiteConstants.h"

namespace {

double InUnit(double radians, const std::string& unit) {
  return unit.find("deg") != std::string::npos ? radians * kQZC::Rad2Deg : radians;
}

// Vertical cosine sqrt(1 - u^2 - v^2) of a direction with u^2 + v^2 <= 1, NaN beyond. The
// difference, formed left to right, can round below 0 for a horizontal direction whose
// u^2 + v^2 is 1 or just below; it is then 0, the direction's true vertical cosine.
double VerticalCosine(double u, double v) {
  const double s = u * u + v * v;
  if (!(s <= 1)) return kQZC::detail::kNaN;
  const double d = 1 - u * u - v * v;
  return d > 0 ? std::sqrt(d) : 0;
}

// The direction (u', v') / n in the local frame at the core (x, y), to first order.
void LocalDirection(double u, double v, double x, double y, double* uLocal, double* vLocal) {
  const double k2 = 2 * kQZC::CurvatureCoefficient;
  const double w = VerticalCosine(u, v);
  const double u1 = u - k2 * x * w;
  const double v1 = v - k2 * y * w;
  const double w1 = w + k2 * u * x + k2 * v * y;
  const double n = std::sqrt(u1 * u1 + v1 * v1 + w1 * w1);
  *uLocal = u1 / n;
  *vLocal = v1 / n;
}

}  // namespace

TShowerParams::TShowerParams()
    : fPar0(0), fU(0), fV(0), fX(0), fY(0), fPar5(0), fPar6(0), fPar7(0), fAux1(0), fAux2(0),
      fAux3(0), fCov{}, fAux4(0), fAux5(0), fAux6(0), fAux7(0), fFlag(false), fAux8(0), fAux9(0),
      fAux10(0), fAux11(0), fGPSSecond(0) {}

TShowerParams::~TShowerParams() = default;

double TShowerParams::Phi(std::string unit) const {
  return InUnit(kQZC::detail::ShowerPhi(fU, fV), unit);
}

double TShowerParams::Theta(std::string unit) const {
  return InUnit(kQZC::detail::ShowerTheta(fU, fV), unit);
}

double TShowerParams::LocalPhi(std::string unit) const {
  double u = 0, v = 0;
  LocalDirection(fU, fV, fX, fY, &u, &v);
  return InUnit(std::atan2(v, u), unit);
}

double TShowerParams::LocalTheta(std::string unit) const {
  double u = 0, v = 0;
  LocalDirection(fU, fV, fX, fY, &u, &v);
  return InUnit(std::asin(std::sqrt(u * u + v * v)), unit);
}

double TShowerParams::W() const {
  const double s = fU * fU + fV * fV;
  return s <= 1 ? std::sqrt(1 - s) : kQZC::detail::kNaN;
}

double TShowerParams::W(double tolerance) {
  const double s = fU * fU + fV * fV;
  if (s > 1 && s < 1 + tolerance) {
    const double r = std::sqrt(s);
    fU /= r;
    fV /= r;
    // The quotients can leave u^2 + v^2 a unit in the last place above 1, where W(), Theta and
    // the sky functions would find the record out of domain again. Step the larger component
    // towards 0 by one unit in the last place until they do not (at most a few steps: each
    // takes about 2.2e-16 off the sum).
    while (fU * fU + fV * fV > 1) {
      double& larger = std::fabs(fU) >= std::fabs(fV) ? fU : fV;
      larger = std::nextafter(larger, 0.0);
    }
    return 0;
  }
  return W();
}

double TShowerParams::Northing() const {
  double northing = 0, easting = 0;
  xy2ne(fX, fY, &northing, &easting);
  return northing;
}

double TShowerParams::Easting() const {
  double northing = 0, easting = 0;
  xy2ne(fX, fY, &northing, &easting);
  return easting;
}

// The sky methods and showers2sky share the chain of ShowerSky.h.
double TShowerParams::Ra() const {
  double ra = 0, dec = 0;
  kQZC::detail::ShowerRaDec(fGPSSecond, Theta("rad"), Phi("rad"), &ra, &dec);
  return ra;
}

double TShowerParams::Dec() const {
  double ra = 0, dec = 0;
  kQZC::detail::ShowerRaDec(fGPSSecond, Theta("rad"), Phi("rad"), &ra, &dec);
  return dec;
}

double TShowerParams::L() const {
  double ra = 0, dec = 0, l = 0, b = 0;
  kQZC::detail::ShowerRaDec(fGPSSecond, Theta("rad"), Phi("rad"), &ra, &dec);
  kQZC::detail::ShowerGalactic(ra, dec, &l, &b);
  return l;
}

double TShowerParams::B() const {
  double ra = 0, dec = 0, l = 0, b = 0;
  kQZC::detail::ShowerRaDec(fGPSSecond, Theta("rad"), Phi("rad"), &ra, &dec);
  kQZC::detail::ShowerGalactic(ra, dec, &l, &b);
  return b;
}

double TShowerParams::dPhi(std::string unit) const {
  return InUnit(
      kQZC::detail::ShowerDPhi(Theta("rad"), Phi("rad"), fCov[1][1], fCov[2][2], fCov[1][2]), unit);
}

double TShowerParams::dTheta(std::string unit) const {
  return InUnit(
      kQZC::detail::ShowerDTheta(Theta("rad"), Phi("rad"), fCov[1][1], fCov[2][2], fCov[1][2]),
      unit);
}
