// Hot paths of the time base and the horizontal-equatorial conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "QZClibrary.h"
#include "TVornUtil.h"

namespace {

// GPS seconds spread over 1980-2030, so that every entry of the leap table is met.
std::vector<std::uint32_t> GPSSeconds() {
  std::vector<std::uint32_t> out(4096);
  std::uint64_t x = 88172645463325252ull;
  for (auto& g : out) {
    x ^= x << 13; x ^= x >> 7; x ^= x << 17;
    g = static_cast<std::uint32_t>(x % 1577836800u);
  }
  return out;
}

void BM_Leap(benchmark::State& state) {
  const auto gps = GPSSeconds();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kVornUtil::Leap(static_cast<int>(gps[i++ & 4095])));
  }
}
BENCHMARK(BM_Leap);

void BM_gps2jd(benchmark::State& state) {
  const auto gps = GPSSeconds();
  size_t i = 0;
  double base = 0, days = 0;
  for (auto _ : state) {
    gps2jd(gps[i++ & 4095], &base, &days);
    benchmark::DoNotOptimize(days);
  }
}
BENCHMARK(BM_gps2jd);

void BM_azel2radec(benchmark::State& state) {
  const auto gps = GPSSeconds();
  size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    double base = 0, days = 0;
    const std::uint32_t g = gps[i++ & 4095];
    gps2jd(g, &base, &days);
    azel2radec(-35.25, -69.25, static_cast<double>(g % 360), 30.0 + (g % 60), days, &ra, &dec, base);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_azel2radec);

}  // namespace
