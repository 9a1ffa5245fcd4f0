// The Earth orientation lookup alone: kEOP::AtMJD and kEOP::AtGPS on the whole EOP 14 C04
// series (astropy's copy where installed, else the excerpt of the tests), at random instants
// inside it, from one thread and from several at once; and, for scale, what a query would cost
// if it took the shared table through std::atomic_load each time instead of its thread's copy.
// The load of the whole series is timed too.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "QZCEarthOrientation.h"

namespace {

const std::string kBundled = QZC_ASTROPY_EOPC04;
const std::string kExcerpt = QZC_EOP_FIXTURES "/eopc04_excerpt.txt";

const std::string& SeriesPath() {
  static const std::string path = kBundled.empty() ? kExcerpt : kBundled;
  return path;
}

// Loads the series once and gives random MJDs (or GPS seconds) inside it.
const std::vector<double>& Instants(bool gps) {
  static const std::vector<std::vector<double>> instants = [] {
    const kEOP::TLoadResult r = kEOP::Load(SeriesPath());
    if (!r.fOK) std::fprintf(stderr, "bench_eop: %s\n", r.fMessage.c_str());
    const kEOP::TTableInfo info = kEOP::Info();
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mjd(info.fFirstMJD, info.fLastMJD);
    std::vector<std::vector<double>> v(2);
    for (int i = 0; i < 4096; ++i) {
      const double m = mjd(rng);
      v[0].push_back(m);
      v[1].push_back((m - 44244) * 86400 + 18);  // near enough the GPS second of that MJD
    }
    return v;
  }();
  return instants[gps ? 1 : 0];
}

void BM_EOPAtMJD(benchmark::State& state) {
  const std::vector<double>& mjds = Instants(false);
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 97;
  for (auto _ : state) {
    const kEOP::TValues v = kEOP::AtMJD(mjds[i++ & 4095]);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(SeriesPath() == kExcerpt ? "excerpt (astropy not installed)" : "whole C04 series");
}
BENCHMARK(BM_EOPAtMJD)->ThreadRange(1, 8)->UseRealTime();

void BM_EOPAtGPS(benchmark::State& state) {
  const std::vector<double>& seconds = Instants(true);
  std::size_t i = 0;
  for (auto _ : state) {
    const kEOP::TValues v = kEOP::AtGPS(seconds[i++ & 4095]);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_EOPAtGPS);

// For scale: std::atomic_load of a shared_ptr, the way a query could take the table each time.
void BM_SharedPtrAtomicLoad(benchmark::State& state) {
  static std::shared_ptr<const std::vector<double>> shared =
      std::make_shared<const std::vector<double>>(1, 1.0);
  for (auto _ : state) {
    std::shared_ptr<const std::vector<double>> p = std::atomic_load(&shared);
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_SharedPtrAtomicLoad)->ThreadRange(1, 8)->UseRealTime();

void BM_EOPLoad(benchmark::State& state) {
  for (auto _ : state) {
    const kEOP::TLoadResult r = kEOP::Load(SeriesPath());
    benchmark::DoNotOptimize(r.fOK);
  }
  state.SetLabel(SeriesPath());
}
BENCHMARK(BM_EOPLoad)->Unit(benchmark::kMillisecond);

}  // namespace
