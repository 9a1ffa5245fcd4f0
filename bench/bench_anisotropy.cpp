// The sums of the anisotropy maps: the disc sums and Li & Ma significance of a map of nside 64
// with r = 20 deg (counts and exposure of 10^6 events, as significance_map does them; target
// 5 s on all cores), and the direction moments of 10^7 events (the dipole fit; target 1 s).
// The counter "of_target" is the time over the target: below 1 meets it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "QZCAnisotropy.h"
#include "QZCExposure.h"

namespace {

void BM_SignificanceMap(benchmark::State& state) {
  const std::int64_t nside = 64;
  const auto npix = static_cast<std::size_t>(12 * nside * nside);
  const int threads = static_cast<int>(state.range(0));
  std::vector<double> maps(2 * npix), sums(2 * npix), s(npix);
  std::mt19937_64 rng(1);
  std::poisson_distribution<int> counts(1e6 / static_cast<double>(npix));
  std::vector<double> dec(npix);
  for (std::size_t p = 0; p < npix; ++p) {
    double lon, lat;
    healpix2lonlat(nside, static_cast<std::int64_t>(p), &lon, &lat);
    dec[p] = lat;
  }
  dec2exposure(dec.data(), npix, 60, maps.data() + npix);
  for (std::size_t p = 0; p < npix; ++p) maps[p] = maps[npix + p] > 0 ? counts(rng) : 0;
  double total = 0, exposure = 0;
  for (std::size_t p = 0; p < npix; ++p) {
    total += maps[p];
    exposure += maps[npix + p];
  }
  for (auto _ : state) {
    healpixdiscsums(nside, 20, maps.data(), 2, sums.data(), threads);
    for (std::size_t p = 0; p < npix; ++p) {
      const double on = sums[p], eOn = sums[npix + p];
      s[p] = eOn > 0 ? lima(on, total - on, eOn / (exposure - eOn)) : NAN;
    }
    benchmark::DoNotOptimize(s.data());
  }
  state.counters["of_target"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 5.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SignificanceMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DipoleMoments(benchmark::State& state) {
  const std::size_t n = 10000000;
  const int threads = static_cast<int>(state.range(0));
  std::vector<double> ra(n), dec(n);
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(0, 1);
  for (std::size_t i = 0; i < n; ++i) {
    ra[i] = 360 * u(rng);
    dec[i] = std::asin(2 * u(rng) - 1) * 57.29577951308232;
  }
  for (auto _ : state) {
    const TDirectionMoments m = directionmoments(ra.data(), dec.data(), nullptr, n, threads);
    benchmark::DoNotOptimize(m.sumWn[0]);
  }
  state.counters["of_target"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DipoleMoments)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
