// The sums of the anisotropy maps and fits (QZCAnisotropy.h): Li & Ma's significance, disc
// sums on HEALPix maps and the moments of arrival directions.
#include "QZCAnisotropy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Numeric.h"
#include "ParallelFor.h"
#include "QZCExposure.h"

namespace {

// Three independent entry points share the degree conversion and the thread rules of ParallelFor.
// The disc sums first tabulate a unit vector per pixel and the rings of the map, then let threads
// fill separate output pixels from those read-only tables. The direction moments are summed in
// blocks of fixed size and merged in block order, so neither result depends on the number of
// threads, down to the rounding.
constexpr double kDeg2Rad = 0.017453292519943295;
constexpr std::int64_t kMaxDiscNside = 1024;
// Fixed rather than derived from the thread count: the block borders decide how the partial sums
// round.
constexpr std::size_t kMomentBlock = 65536;

// x ln(y), 0 for x = 0 (the limit of a count of 0).
double XLogY(double x, double y) { return x == 0 ? 0.0 : x * std::log(y); }

// The rings of a RING map: first pixel, pixel count and latitude (degrees) of each, north to
// south (Gorski et al., ApJ 622 (2005) 759).
struct Rings {
  std::vector<std::int64_t> first, size;
  std::vector<double> lat;
};

// Ring i (from 1) is stored at index i - 1. For nside = 2 the seven rings hold 4, 8, 8, 8, 8, 8, 4
// pixels and start at 0, 4, 12, 20, 28, 36, 44, which makes 48 in all.
Rings MakeRings(std::int64_t nside) {
  Rings r;
  const std::int64_t npix = 12 * nside * nside, ncap = 2 * nside * (nside - 1);
  const auto count = static_cast<std::size_t>(4 * nside - 1);
  r.first = std::vector<std::int64_t>(count);
  r.size = std::vector<std::int64_t>(count);
  r.lat = std::vector<double>(count);
  for (std::int64_t i = 1; i <= 4 * nside - 1; ++i) {
    std::int64_t first, size;
    if (i < nside) {
      first = 2 * i * (i - 1);
      size = 4 * i;
    } else if (i <= 3 * nside) {
      first = ncap + (i - nside) * 4 * nside;
      size = 4 * nside;
    } else {
      // The southern cap mirrors the northern one, so k counts rings from the south pole and the
      // start is taken back from npix.
      const std::int64_t k = 4 * nside - i;
      first = npix - 2 * k * (k + 1);
      size = 4 * k;
    }
    double lon, lat;
    // All pixels of a ring share one latitude, so its first pixel gives it.
    healpix2lonlat(nside, first, &lon, &lat);
    const auto k = static_cast<std::size_t>(i - 1);
    r.first[k] = first;
    r.size[k] = size;
    r.lat[k] = lat;
  }
  return r;
}

}  // namespace

// Example: lima(10, 10, 0.5) has terms 10 ln 1.5 + 10 ln 0.75 = 1.178, so s = sqrt(2.356) = 1.53,
// positive because the excess 10 - 0.5 * 10 is above 0.
double lima(double nOn, double nOff, double alpha) {
  // The negated comparisons are true for NaN as well, so a NaN argument ends here too.
  if (!(nOn >= 0) || !(nOff >= 0) || !(alpha > 0) || std::isinf(nOn) || std::isinf(nOff) ||
      std::isinf(alpha))
    return kQZC::detail::kNaN;
  const double total = nOn + nOff;
  // Without any counts the ratios below would be 0 / 0.
  if (total == 0) return 0;
  const double terms =
      XLogY(nOn, (1 + alpha) / alpha * (nOn / total)) + XLogY(nOff, (1 + alpha) * (nOff / total));
  // The bracket is >= 0 (Gibbs' inequality); rounding may take it a few ulp below.
  const double s = std::sqrt(2 * std::max(terms, 0.0));
  return nOn - alpha * nOff < 0 ? -s : s;
}

// Maps lie one after another, pixel q of map m at m * npix + q, in `maps` and `out` alike. The two
// must not overlap, since pixels are written while other discs still read theirs.
void healpixdiscsums(std::int64_t nside, double radiusDeg, const double* maps, std::size_t mapCount,
                     double* out, int threads) {
  if (nside < 1 || nside > kMaxDiscNside)
    throw std::invalid_argument("healpixdiscsums: nside must be 1 to 1024");
  if (!(radiusDeg >= 0 && radiusDeg <= 180))
    throw std::invalid_argument("healpixdiscsums: the radius must be 0 to 180 degrees");
  // Resolved before the return for no maps, so a negative thread count throws even then.
  const unsigned threadCount = kQZC::detail::ThreadCount(threads);
  const auto npix = static_cast<std::size_t>(12 * nside * nside);
  if (mapCount == 0) return;

  std::vector<double> x(npix), y(npix), z(npix), lat(npix);
  for (std::size_t p = 0; p < npix; ++p) {
    double lon, b;
    healpix2lonlat(nside, static_cast<std::int64_t>(p), &lon, &b);
    x[p] = std::cos(b * kDeg2Rad) * std::cos(lon * kDeg2Rad);
    y[p] = std::cos(b * kDeg2Rad) * std::sin(lon * kDeg2Rad);
    z[p] = std::sin(b * kDeg2Rad);
    lat[p] = b;
  }
  const Rings rings = MakeRings(nside);
  const double cosRadius = std::cos(radiusDeg * kDeg2Rad);
  // Rings are taken a hair wider than the band: the dot product decides.
  const double band = radiusDeg + 1e-9;

  kQZC::detail::ParallelFor(
      npix, static_cast<int>(threadCount),
      [&](std::size_t begin, std::size_t end) {
    std::vector<double> sums(mapCount);
    for (std::size_t p = begin; p < end; ++p) {
      std::fill(sums.begin(), sums.end(), 0.0);
      // Rings run north to south, their latitudes decreasing.
      const auto south = std::lower_bound(rings.lat.begin(), rings.lat.end(), lat[p] + band,
                                          [](double a, double b) { return a > b; });
      for (auto ring = static_cast<std::size_t>(south - rings.lat.begin());
           ring < rings.lat.size() && rings.lat[ring] >= lat[p] - band; ++ring) {
        const auto q0 = static_cast<std::size_t>(rings.first[ring]);
        const auto q1 = q0 + static_cast<std::size_t>(rings.size[ring]);
        for (std::size_t q = q0; q < q1; ++q) {
          // The centre is counted without the test: at radius 0 the limit is 1, and its product
          // with itself can round below that.
          if (q != p && x[p] * x[q] + y[p] * y[q] + z[p] * z[q] < cosRadius) continue;
          for (std::size_t m = 0; m < mapCount; ++m) sums[m] += maps[m * npix + q];
        }
      }
      for (std::size_t m = 0; m < mapCount; ++m) out[m * npix + p] = sums[m];
    }
      },
      16);
}

TDirectionMoments directionmoments(const double* raDeg, const double* decDeg, const double* weights,
                                   std::size_t count, int threads) {
  const unsigned threadCount = kQZC::detail::ThreadCount(threads);
  // The whole input is checked before any summing, so the error names the lowest bad index.
  // Negative weights pass.
  for (std::size_t i = 0; i < count; ++i) {
    const bool bad = !std::isfinite(raDeg[i]) || !(std::fabs(decDeg[i]) <= 90) ||
                     (weights != nullptr && !std::isfinite(weights[i]));
    if (bad) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "directionmoments: direction or weight %zu is NaN, infinite or out of range",
                    i);
      throw std::invalid_argument(text);
    }
  }
  // Rounded up: 70000 directions make two blocks, the second running from 65536 to 69999. A count
  // of 0 makes none.
  const std::size_t blocks = (count + kMomentBlock - 1) / kMomentBlock;
  std::vector<TDirectionMoments> partial(blocks);
  kQZC::detail::ParallelFor(
      blocks, static_cast<int>(threadCount),
      [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      TDirectionMoments& s = partial[k];
      const std::size_t i1 = std::min(count, (k + 1) * kMomentBlock);
      for (std::size_t i = k * kMomentBlock; i < i1; ++i) {
        const double a = raDeg[i] * kDeg2Rad, d = decDeg[i] * kDeg2Rad;
        const double n[3] = {std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)};
        const double w = weights == nullptr ? 1.0 : weights[i];
        s.count += 1;
        s.sumW += w;
        s.sumW2 += w * w;
        for (int c = 0; c < 3; ++c) s.sumWn[c] += w * n[c];
        // Upper triangle of the symmetric matrix, in the order xx, xy, xz, yy, yz, zz.
        s.sumWnn[0] += w * n[0] * n[0];
        s.sumWnn[1] += w * n[0] * n[1];
        s.sumWnn[2] += w * n[0] * n[2];
        s.sumWnn[3] += w * n[1] * n[1];
        s.sumWnn[4] += w * n[1] * n[2];
        s.sumWnn[5] += w * n[2] * n[2];
      }
    }
      },
      1);
  TDirectionMoments total;
  // Merged on the calling thread after all blocks have ended, in index order.
  for (const TDirectionMoments& s : partial) {
    total.count += s.count;
    total.sumW += s.sumW;
    total.sumW2 += s.sumW2;
    for (int c = 0; c < 3; ++c) total.sumWn[c] += s.sumWn[c];
    for (int c = 0; c < 6; ++c) total.sumWnn[c] += s.sumWnn[c];
  }
  return total;
}
