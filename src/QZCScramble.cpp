// Time scrambling and the first-harmonic analysis of QZCExposure.h.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "Numeric.h"
#include "ParallelFor.h"
#include "QZCExposure.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "ShowerSky.h"
#include "SiteConstants.h"

namespace {

// Builds time-scrambled skies and measures the first harmonic of right ascension in a set of
// directions. scramblesets keeps each event's local direction, borrows the arrival time of an
// event drawn by scrambleindex, and sends the pair through the function pointers of a TSkyRoad to
// equatorial and, on request, galactic coordinates. The draws are hashes of seed, set and event
// index, so the threads share no generator state. rayleigh is independent of that path and takes
// plain arrays of right ascension and weight.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// SplitMix64 (Steele, Lea and Flood, OOPSLA 2014): the generator's step on state x.
constexpr std::uint64_t SplitMix64(std::uint64_t x) {
  std::uint64_t z = x + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The high 64 bits of the 128-bit product a * b.
constexpr std::uint64_t MulHigh(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
  const std::uint64_t lolo = aLo * bLo, hilo = aHi * bLo, lohi = aLo * bHi, hihi = aHi * bHi;
  // Cannot overflow: two terms of at most 2^32 - 1 plus a product of at most (2^32 - 1)^2 come to
  // exactly 2^64 - 1.
  const std::uint64_t cross = (lolo >> 32) + (hilo & 0xFFFFFFFFu) + lohi;
  return hihi + (hilo >> 32) + (cross >> 32);
}

}  // namespace

void quarnuv2icrs(double x, double y, double gps, double u, double v, double* raDeg,
                  double* decDeg) {
  quarn2icrs(x, y, gps, u, v, raDeg, decDeg);
}

TSkyRoad kQZCExposure::IcrsRoad() {
  TSkyRoad road;
  road.toSky = &quarnuv2icrs;
  road.toGalactic = &icrs2gal;
  return road;
}

void quarnuv2radec(double /*x*/, double /*y*/, double gps, double u, double v, double* raDeg,
                   double* decDeg) {
  // Written as a negated range so that NaN fails it too; converting a double outside the range of
  // uint32_t below would be undefined. A fraction of a second is dropped by that cast.
  if (!(gps >= 0 && gps < 4294967296.0)) {
    *raDeg = kNaN;
    *decDeg = kNaN;
    return;
  }
  // TShowerParams::Theta and Phi in radians, and its Ra()/Dec() chain.
  const double theta = kQZC::detail::ShowerTheta(u, v);
  const double phi = kQZC::detail::ShowerPhi(u, v);
  kQZC::detail::ShowerRaDec(static_cast<std::uint32_t>(gps), theta, phi, raDeg, decDeg);
}

void radecdeg2gal(double raDeg, double decDeg, double* lDeg, double* bDeg) {
  kQZC::detail::ShowerGalactic(raDeg, decDeg, lDeg, bDeg);
}

std::uint64_t scrambleindex(std::uint64_t seed, std::uint64_t set, std::uint64_t index,
                            std::uint64_t count) {
  // Hashing between the inputs makes their order matter, so swapping set and index gives another
  // draw.
  const std::uint64_t h = SplitMix64(SplitMix64(SplitMix64(seed) ^ set) ^ index);
  // Scales the hash to [0, count) without a division: h = 2^63 with count = 10 gives 5. Draws are
  // with replacement, so one index can come up several times in a set.
  return MulHigh(h, count);
}

void scramble(const TScrambleEvents& events, std::size_t sets, std::uint64_t seed,
              const TScrambleSky& out, const TSkyRoad& road, int threads) {
  scramblesets(events, 0, sets, seed, out, road, threads);
}

void scramblesets(const TScrambleEvents& events, std::size_t firstSet, std::size_t sets,
                  std::uint64_t seed, const TScrambleSky& out, const TSkyRoad& road, int threads) {
  const std::size_t n = events.count;
  if (n == 0 || sets == 0) {
    kQZC::detail::ThreadCount(threads);  // a negative count is refused all the same
    return;
  }
  if (!events.gps || !events.u || !events.v)
    throw std::invalid_argument("scramble: the events need gps, u and v");
  if (!road.toSky) throw std::invalid_argument("scramble: the road has no toSky");
  const bool galactic = out.lDeg || out.bDeg;
  if (galactic && !road.toGalactic)
    throw std::invalid_argument("scramble: l or b wanted from a road without toGalactic");
  // Dividing avoids forming the product that might overflow; n is nonzero after the early return.
  if (sets > std::numeric_limits<std::size_t>::max() / n)
    throw std::length_error("scramble: sets * count overflows");
  const std::size_t total = sets * n;
  kQZC::detail::ParallelFor(
      total, threads,
      [&](std::size_t begin, std::size_t end) {
    // A chunk may start inside a set: with n = 1000 and firstSet = 0, begin = 4096 resumes at set
    // 4, event 96. Output slots count from 0 whatever firstSet is.
    std::size_t set = firstSet + begin / n, i = begin % n;
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t j = static_cast<std::size_t>(scrambleindex(seed, set, i, n));
      double ra = 0, dec = 0;
      // Only the time comes from event j; position and direction stay with event i.
      road.toSky(events.x ? events.x[i] : 0.0, events.y ? events.y[i] : 0.0, events.gps[j],
                 events.u[i], events.v[i], &ra, &dec);
      if (out.raDeg) out.raDeg[k] = ra;
      if (out.decDeg) out.decDeg[k] = dec;
      if (galactic) {
        double l = 0, b = 0;
        road.toGalactic(ra, dec, &l, &b);
        if (out.lDeg) out.lDeg[k] = l;
        if (out.bDeg) out.bDeg[k] = b;
      }
      if (++i == n) {
        i = 0;
        ++set;
      }
    }
      },
      4096);
}

TRayleigh rayleigh(const double* raDeg, std::size_t count, const double* weights, TBadEvents bad) {
  TRayleigh r;
  double sumW = 0, sumW2 = 0, sumCos = 0, sumSin = 0;
  std::size_t used = 0, leftOut = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double w = weights ? weights[i] : 1.0;
    // Tested before the sign, so a weight of minus infinity counts as left out, not as negative.
    if (!std::isfinite(w) || !std::isfinite(raDeg[i])) {
      if (leftOut < 5) r.firstLeftOut[leftOut] = static_cast<std::int64_t>(i);
      ++leftOut;
      continue;
    }
    if (w < 0) {
      char text[96];
      std::snprintf(text, sizeof text, "rayleigh: weight %zu is negative", i);
      throw std::invalid_argument(text);
    }
    const double alpha = raDeg[i] * kQZC::Deg2Rad;
    ++used;
    sumW += w;
    sumW2 += w * w;
    sumCos += w * std::cos(alpha);
    sumSin += w * std::sin(alpha);
  }
  if (leftOut > 0 && bad == TBadEvents::kRefuse) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "rayleigh: %zu of %zu events have a NaN or infinite right ascension or weight, "
                  "the first at index %lld (leave them out explicitly if that is meant)",
                  leftOut, count, static_cast<long long>(r.firstLeftOut[0]));
    throw std::invalid_argument(text);
  }
  r.count = static_cast<double>(used);
  r.leftOut = static_cast<double>(leftOut);
  // Catches empty input, all-zero weights and an overflowing sum of squares; the counts set above
  // stay valid.
  if (!(sumW > 0) || !std::isfinite(sumW2)) {
    r.amplitude = r.phaseDeg = r.probability = r.k0 = r.sigma = r.a = r.b = r.effectiveCount = kNaN;
    return r;
  }
  r.a = 2 * sumCos / sumW;
  r.b = 2 * sumSin / sumW;
  r.amplitude = std::hypot(r.a, r.b);
  double phase = std::atan2(r.b, r.a) * kQZC::Rad2Deg;
  if (phase < 0) phase += 360;
  // Adding 360 to a tiny negative phase such as -1e-20 rounds to 360 itself, which must wrap to 0.
  if (phase >= 360) phase = 0;
  r.phaseDeg = phase;
  // Equal weights give the number of events used; weights 1, 1, 2 give 4 * (4 / 6), about 2.67.
  // Dividing first keeps the square of sumW from overflowing.
  r.effectiveCount = sumW * (sumW / sumW2);
  r.k0 = r.effectiveCount * r.amplitude * r.amplitude / 4;
  // Chance of an amplitude at least this large from an isotropic sky: 1000 effective events at
  // amplitude 0.1 give k0 = 2.5 and about 0.082.
  r.probability = std::exp(-r.k0);
  r.sigma = std::sqrt(2 / r.effectiveCount);
  return r;
}
