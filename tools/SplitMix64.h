// SplitMix64 (Steele, Lea and Flood 2014): the project's own pseudo-random numbers, small, fast
// and the same on every platform (the standard library's distributions are not). The shower
// generator, the cross-check sweeps, the tests and the benchmarks draw from it. Header-only.
#ifndef QZC_TOOLS_SPLITMIX64_H
#define QZC_TOOLS_SPLITMIX64_H

#include <cstdint>

namespace qzc {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  // The next 64 random bits.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1): the top 53 bits of Next().
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

}  // namespace qzc

#endif
