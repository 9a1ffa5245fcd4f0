// Pixel centres of a HEALPix map in RING ordering (healpix2lonlat of QZCExposure.h).
#include <cmath>
#include <cstdint>

#include "Numeric.h"
#include "QZCExposure.h"

namespace {

constexpr double kRad2Deg = 57.29577951308232;
constexpr std::int64_t kMaxNside = std::int64_t{1} << 29;

// The polar ring i (1 to nside - 1) that holds the cap's pixel p, from the ring's first pixel
// 2 i (i - 1): the square root's guess, corrected in integers (it can be one off beyond 2^53).
std::int64_t CapRing(std::int64_t p) {
  auto i = static_cast<std::int64_t>((1 + std::sqrt(1 + 2 * static_cast<double>(p))) / 2);
  while (i > 1 && 2 * i * (i - 1) > p) --i;
  while (2 * (i + 1) * i <= p) ++i;
  return i;
}

// Latitude (degrees) of a polar ring with 1 - |z| = t, from t itself: asin(1 - t) would lose
// the digits of t near the pole.
double CapLatitude(double t) { return std::atan2(1 - t, std::sqrt(t * (2 - t))) * kRad2Deg; }

}  // namespace

void healpix2lonlat(std::int64_t nside, std::int64_t pixel, double* lonDeg, double* latDeg) {
  if (nside < 1 || nside > kMaxNside || pixel < 0 || pixel >= 12 * nside * nside) {
    *lonDeg = *latDeg = kQZC::detail::kNaN;
    return;
  }
  const std::int64_t npix = 12 * nside * nside, ncap = 2 * nside * (nside - 1);
  const double n = static_cast<double>(nside);
  if (pixel < ncap || pixel >= npix - ncap) {  // the polar caps (Gorski et al. 2005, eqs. 4-5)
    const bool north = pixel < ncap;
    const std::int64_t p = north ? pixel : npix - 1 - pixel;         // mirrored in the south
    const std::int64_t i = CapRing(p), j = p + 1 - 2 * i * (i - 1);  // j from 1 to 4 i
    const double di = static_cast<double>(i);
    const double lat = CapLatitude(di * di / (3 * n * n));
    // The south's pixel of index j counted backwards is the north's j-th mirrored in z.
    const std::int64_t jj = north ? j : 4 * i + 1 - j;
    *lonDeg = (static_cast<double>(jj) - 0.5) * 90 / di;
    *latDeg = north ? lat : -lat;
    return;
  }
  // The equatorial belt, rings nside to 3 nside (eqs. 6-7); every other ring starts half a
  // pixel east.
  const std::int64_t q = pixel - ncap, i = q / (4 * nside) + nside, j = q % (4 * nside) + 1;
  const double shift = ((i - nside) & 1) ? 1 : 0.5;
  const double z = static_cast<double>(4 * nside - 2 * i) / (3 * n);
  *lonDeg = (static_cast<double>(j) - shift) * 90 / n;
  *latDeg = std::asin(z) * kRad2Deg;
}
