#include "LatLong_UTMConversion.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Numeric.h"
#include "SiteConstants.h"

using kQZC::Deg2Rad;
using kQZC::Rad2Deg;

// --- Ellipsoids ---------------------------------------------------------------------------

Ellipsoid::Ellipsoid() : id(0), name(), equatorialRadius(0), eccSquared(0) {}

Ellipsoid::Ellipsoid(int id_, std::string name_, double equatorialRadius_, double eccSquared_)
    : id(id_), name(std::move(name_)), equatorialRadius(equatorialRadius_),
      eccSquared(eccSquared_) {}

namespace {

// Filled at load, row by row in index order. Radii in whole metres as the table has always
// carried them (Airy 6377563, not 6377563.396).
const Ellipsoid ellipsoid[kQZC::EllipsoidCount] = {
    Ellipsoid(-1, "Placeholder", 0, 0),
    Ellipsoid(1, "Airy", 6377563, 0.00667054),
    Ellipsoid(2, "Australian National", 6378160, 0.006694542),
    Ellipsoid(3, "Bessel 1841", 6377397, 0.006674372),
    Ellipsoid(4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372),
    Ellipsoid(5, "Clarke 1866", 6378206, 0.006768658),
    Ellipsoid(6, "Clarke 1880", 6378249, 0.006803511),
    Ellipsoid(7, "Everest", 6377276, 0.006637847),
    Ellipsoid(8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422),
    Ellipsoid(9, "Fischer 1968", 6378150, 0.006693422),
    Ellipsoid(10, "GRS 1967", 6378160, 0.006694605),
    Ellipsoid(11, "GRS 1980", 6378137, 0.00669438),
    Ellipsoid(12, "Helmert 1906", 6378200, 0.006693422),
    Ellipsoid(13, "Hough", 6378270, 0.00672267),
    Ellipsoid(14, "International", 6378388, 0.00672267),
    Ellipsoid(15, "Krassovsky", 6378245, 0.006693422),
    Ellipsoid(16, "Modified Airy", 6377340, 0.00667054),
    Ellipsoid(17, "Modified Everest", 6377304, 0.006637847),
    Ellipsoid(18, "Modified Fischer 1960", 6378155, 0.006693422),
    Ellipsoid(19, "South American 1969", 6378160, 0.006694542),
    Ellipsoid(20, "WGS 60", 6378165, 0.006693422),
    Ellipsoid(21, "WGS 66", 6378145, 0.006694542),
    Ellipsoid(22, "WGS-72", 6378135, 0.006694318),
    Ellipsoid(23, "WGS-84", 6378137, 0.00669438),
};

}  // namespace

const Ellipsoid* kQZC::EllipsoidRow(int index) {
  if (index < 0 || index >= EllipsoidCount) return nullptr;
  return &ellipsoid[index];
}

namespace {

using kQZC::detail::kNaN;

// UTM grid constants.
constexpr double kScale = 0.9996;  // k0, on the central meridian
constexpr double kFalseEasting = 500000;
constexpr double kFalseNorthing = 10000000;  // south of the equator

// Shape of one row, with the powers of e2 that both directions use.
struct Shape {
  double a, e2, e4, e6, e8;
  double ep2;  // second eccentricity squared, e2 / (1 - e2)
  double m0;   // rectifying factor of the meridian arc
};

Shape ShapeOf(const Ellipsoid& row) {
  Shape s;
  s.a = row.equatorialRadius;
  s.e2 = row.eccSquared;
  s.e4 = s.e2 * s.e2;
  s.e6 = s.e2 * s.e4;
  s.e8 = s.e4 * s.e4;
  s.ep2 = s.e2 / (1 - s.e2);
  s.m0 = 1 - s.e2 / 4 - 3 * s.e4 / 64 - 5 * s.e6 / 256 - 175 * s.e8 / 16384;
  return s;
}

// The shape of row `index` of the table; false for an index outside it.
bool ShapeOfRow(int index, Shape* shape) {
  const Ellipsoid* row = kQZC::EllipsoidRow(index);
  if (row == nullptr) return false;
  *shape = ShapeOf(*row);
  return true;
}

// Letter of the 8-degree band that holds lat, in a run of `bands` bands from `lowestEdge`
// lettered from `first`; the caller has checked lowestEdge <= lat < lowestEdge + 8*bands.
// The floor of (lat - lowestEdge)/8 can round up onto the next band where the subtraction
// rounds (lat just below 0 or 8); band edges are whole numbers, so one exact comparison
// puts such a latitude back.
char BandLetter(double lat, double lowestEdge, int bands, char first) {
  int k = static_cast<int>(std::floor((lat - lowestEdge) * 0.125));
  if (k > bands - 1) k = bands - 1;
  if (lat < lowestEdge + 8 * k) --k;
  return static_cast<char>(first + k);
}

// "%d" of a small zone number followed by the band letter.
void WriteZoneText(int zoneNumber, char letter, std::string& zone) {
  char text[16];
  char* end = text + sizeof text;
  char* p = end;
  *--p = letter;
  unsigned magnitude =
      zoneNumber < 0 ? 0u - static_cast<unsigned>(zoneNumber) : static_cast<unsigned>(zoneNumber);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (zoneNumber < 0) *--p = '-';
  zone.assign(p, end);
}

struct ZoneReading {
  std::int32_t number;
  bool north;
};

// The zone number as strtoul reads it in base 10 with a 64-bit unsigned long, reduced modulo
// 2^32 to a signed 32-bit number, and the hemisphere from the character where reading
// stopped. Written out rather than calling strtoul so that neither the locale, nor errno,
// nor the width of long plays a part.
ZoneReading ReadZone(const std::string& zone) {
  const char* const start = zone.c_str();  // like strtoul, stop at an embedded '\0'
  const char* p = start;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* const digits = p;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool saturated = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (value > (kMax - digit) / 10) {
      saturated = true;
    } else {
      value = value * 10 + digit;
    }
  }
  const char* const stop = p == digits ? start : p;
  if (saturated) {
    value = kMax;
  } else if (negative) {
    value = 0 - value;  // unsigned negation, as strtoul does
  }
  const auto low = static_cast<std::uint32_t>(value);
  const std::int32_t number =
      low < 0x80000000u ? static_cast<std::int32_t>(low) : -static_cast<std::int32_t>(~low) - 1;
  int code = static_cast<unsigned char>(*stop);
  if (code > 127) code -= 256;  // the code as a signed 8-bit value
  return {number, code > 'M'};
}

}  // namespace

// --- UTM ----------------------------------------------------------------------------------

char UTMLetterDesignator(double lat) {
  if (lat >= 72 && lat <= 84) return 'X';
  if (lat >= -80 && lat < -32) return BandLetter(lat, -80, 6, 'C');  // C to H
  if (lat >= -32 && lat < 8) return BandLetter(lat, -32, 5, 'J');    // J to N
  if (lat >= 8 && lat < 72) return BandLetter(lat, 8, 8, 'P');       // P to W
  return 'Z';
}

void LLtoUTM(int ellipsoidIndex, double lat, double lon, double& northing, double& easting,
             std::string& zone) {
  // Fold the longitude by whole turns counted toward zero. The count must fit an int; past
  // 2^31 turns (and for NaN or inf) there is no zone to be had.
  const double t = lon + 180;
  const double turns = t / 360;
  if (!(turns > -2147483649.0 && turns < 2147483648.0)) {
    WriteZoneText(0, UTMLetterDesignator(lat), zone);
    northing = kNaN;
    easting = kNaN;
    return;
  }
  const double lambda = (t - 360 * std::trunc(turns)) - 180;  // (-540, 180)

  int zoneNumber = static_cast<int>((lambda + 180) / 6) + 1;
  if (lat >= 56 && lat < 64 && lambda >= 3 && lambda < 12) zoneNumber = 32;
  if (lat >= 72 && lat < 84) {
    if (lambda >= 0 && lambda < 9) {
      zoneNumber = 31;
    } else if (lambda >= 9 && lambda < 21) {
      zoneNumber = 33;
    } else if (lambda >= 21 && lambda < 33) {
      zoneNumber = 35;
    } else if (lambda >= 33 && lambda < 42) {
      zoneNumber = 37;
    }
  }
  const int centralMeridian = 6 * zoneNumber - 183;
  WriteZoneText(zoneNumber, UTMLetterDesignator(lat), zone);

  Shape e;
  if (!ShapeOfRow(ellipsoidIndex, &e)) {
    northing = easting = kNaN;
    return;
  }

  const double phi = lat * Deg2Rad;
  const double s = std::sin(phi), c = std::cos(phi);
  const double tanPhi = s / c;
  const double n = e.a / std::sqrt(1 - e.e2 * s * s);
  const double tt = tanPhi * tanPhi;
  const double cc = e.ep2 * c * c;
  const double aa = c * (lambda * Deg2Rad - centralMeridian * Deg2Rad);
  const double aa2 = aa * aa, aa3 = aa2 * aa, aa4 = aa3 * aa, aa5 = aa4 * aa, aa6 = aa5 * aa;

  // Meridian arc from the equator to phi.
  const double m =
      e.a *
      (e.m0 * phi -
       (3 * e.e2 / 8 + 3 * e.e4 / 32 + 45 * e.e6 / 1024 + 105 * e.e8 / 4096) * std::sin(2 * phi) +
       (15 * e.e4 / 256 + 45 * e.e6 / 1024 + 525 * e.e8 / 16384) * std::sin(4 * phi) -
       (35 * e.e6 / 3072 + 175 * e.e8 / 12288) * std::sin(6 * phi) +
       (315 * e.e8 / 131072) * std::sin(8 * phi));

  easting = kScale * n *
                (aa + (1 - tt + cc) * aa3 / 6 +
                 (5 - 18 * tt + tt * tt + 72 * cc - 58 * e.ep2) * aa5 / 120) +
            kFalseEasting;
  northing = kScale * (m + n * tanPhi *
                               (aa2 / 2 + (5 - tt + 9 * cc + 4 * cc * cc) * aa4 / 24 +
                                (61 - 58 * tt + tt * tt + 600 * cc - 330 * e.ep2) * aa6 / 720));
  if (lat < 0) northing += kFalseNorthing;
}

void UTMtoLL(int ellipsoidIndex, double northing, double easting, const std::string& zone,
             double& lat, double& lon) {
  Shape e;
  if (!ShapeOfRow(ellipsoidIndex, &e)) {
    lat = lon = kNaN;
    return;
  }
  const ZoneReading z = ReadZone(zone);
  // 64-bit: exact for every 32-bit zone number.
  const auto centralMeridian = static_cast<double>(6 * static_cast<std::int64_t>(z.number) - 183);

  const double r = std::sqrt(1 - e.e2);
  const double e1 = (1 - r) / (1 + r);
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
  const double y = z.north ? northing : northing - kFalseNorthing;

  // Footpoint latitude from the rectifying latitude mu.
  const double mu = (y / kScale) / (e.a * e.m0);
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
                      (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) +
                      (151 * e1_3 / 96) * std::sin(6 * mu) + (1097 * e1_4 / 512) * std::sin(8 * mu);

  const double s = std::sin(phi1), c = std::cos(phi1);
  const double tanPhi1 = s / c;
  const double w = 1 - e.e2 * s * s;
  const double n1 = e.a / std::sqrt(w);
  const double t1 = tanPhi1 * tanPhi1;
  const double c1 = e.ep2 * c * c;
  const double r1 = e.a * (1 - e.e2) / std::pow(w, 1.5);
  const double d = (easting - kFalseEasting) / (kScale * n1);
  const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;

  lat = (phi1 -
         (n1 * tanPhi1 / r1) *
             (d2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 * c1 - 9 * e.ep2) * d4 / 24 +
              (61 + 90 * t1 + 298 * c1 + 45 * t1 * t1 - 252 * e.ep2 - 3 * c1 * c1) * d6 / 720)) *
        Rad2Deg;
  lon = (d - (1 + 2 * t1 + c1) * d3 / 6 +
         (5 - 2 * c1 + 28 * t1 - 3 * c1 * c1 + 8 * e.ep2 + 24 * t1 * t1) * d5 / 120) /
            c * Rad2Deg +
        centralMeridian;
}

// --- Site plane ---------------------------------------------------------------------------

void ne2xy(double northing, double easting, double* x, double* y) {
  const double dN = northing - kQZC::PlaneOriginNorthing;
  const double dE = easting - kQZC::PlaneOriginEasting;
  *x = kQZC::PlaneDiagonal * dE + kQZC::PlaneCross * dN;
  *y = kQZC::PlaneDiagonal * dN - kQZC::PlaneCross * dE;
}

void xy2ne(double x, double y, double* northing, double* easting) {
  *northing = (kQZC::PlaneCross * x + kQZC::PlaneDiagonal * y) / kQZC::PlaneDivisor +
              kQZC::PlaneOriginNorthing;
  *easting = (kQZC::PlaneDiagonal * x - kQZC::PlaneCross * y) / kQZC::PlaneDivisor +
             kQZC::PlaneOriginEasting;
}

void xy2ne(double x, double y, double dx, double dy, double* northing, double* easting,
           double* dNorthing, double* dEasting) {
  xy2ne(x, y, northing, easting);
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  *dNorthing = (kQZC::PlaneCross * ax + kQZC::PlaneDiagonal * ay) / kQZC::PlaneDivisor;
  *dEasting = (kQZC::PlaneDiagonal * ax + kQZC::PlaneCross * ay) / kQZC::PlaneDivisor;
}

void nea2xyz(double northing, double easting, double altitude, double* x, double* y, double* z) {
  ne2xy(northing, easting, x, y);
  const double dN = northing - kQZC::PlaneOriginNorthing;
  const double dE = easting - kQZC::PlaneOriginEasting;
  *z = (altitude - kQZC::PlaneReferenceHeight) - kQZC::CurvatureCoefficient * (dN * dN + dE * dE);
}
