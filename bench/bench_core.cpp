// Hot paths of the time base and the horizontal-equatorial conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LeapSeconds.h"
#include "QZClibrary.h"
#include "TVornUtil.h"

namespace {

// GPS seconds spread over 1980-2030, so that every entry of the leap table is met.
std::vector<std::uint32_t> GPSSeconds() {
  // The size is a power of two because the benchmarks pick element i++ & 4095, which steps from
  // 4095 back to 0 without a division; the size and that mask must change together.
  std::vector<std::uint32_t> out(4096);
  // A fixed start gives every run the same sequence. It must not be 0, since the shifts and xors
  // below would then leave x at 0 for good.
  std::uint64_t x = 88172645463325252ull;
  for (auto& g : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // The remainder is at most 1577836799, below 2^31, so the later cast to int for Leap keeps its
    // value.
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

// Recent instants (2017-01-01 to 2026-06-28), as a running array sees: after the last leap
// second, where a loaded list is consulted.
std::vector<std::uint32_t> RecentGPSSeconds() {
  std::vector<std::uint32_t> out = GPSSeconds();
  // Folds each value into the span by its remainder: 0 becomes 1167264018, and the largest
  // possible result is 1466640017, as the upper end is excluded.
  for (auto& g : out) g = 1167264018u + g % (1466640018u - 1167264018u);
  return out;
}

void BM_LeapRecent(benchmark::State& state) {
  const auto gps = RecentGPSSeconds();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kVornUtil::Leap(static_cast<int>(gps[i++ & 4095])));
  }
}
BENCHMARK(BM_LeapRecent);

void BM_gps2jdRecent(benchmark::State& state) {
  const auto gps = RecentGPSSeconds();
  size_t i = 0;
  double base = 0, days = 0;
  for (auto _ : state) {
    gps2jd(gps[i++ & 4095], &base, &days);
    benchmark::DoNotOptimize(days);
  }
}
BENCHMARK(BM_gps2jdRecent);

// The same lookups with a list loaded that adds a leap second at 2027-07-01 (1980-2030 and
// recent instants): the cost of a loaded table.
class LoadedList : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr ? dir : "/tmp") + "/bench_core_leap_seconds.list";
    std::ofstream out(path_);
    out << "#@ 4054752000\n";
    // Each row holds NTP seconds (counted from 1900) and TAI-UTC from then on. For example,
    // 3692217600 less 2524953600, the GPS epoch in NTP seconds, is 1167264000; adding the 18 s by
    // which GPS then leads UTC gives 1167264018, where RecentGPSSeconds starts.
    for (const char* line :
         {"2272060800 10", "2287785600 11", "2303683200 12", "2335219200 13", "2366755200 14",
          "2398291200 15", "2429913600 16", "2461449600 17", "2492985600 18", "2524521600 19",
          "2571782400 20", "2603318400 21", "2634854400 22", "2698012800 23", "2776982400 24",
          "2840140800 25", "2871676800 26", "2918937600 27", "2950473600 28", "2982009600 29",
          "3029443200 30", "3076704000 31", "3124137600 32", "3345062400 33", "3439756800 34",
          "3550089600 35", "3644697600 36", "3692217600 37", "4023388800 38"})
      out << line << "\n";
    // Closing writes out the buffered rows; the loader is given only the path and could otherwise
    // find the list cut short.
    out.close();
    std::string error;
    if (!kVornUtil::LoadLeapSecondsList(path_, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  }
  // Puts the compiled table back, as the loaded one would otherwise stay in use for benchmarks
  // that run later in the process, such as BM_azel2radec.
  void TearDown(const benchmark::State&) override {
    kVornUtil::UseCompiledLeapSeconds();
    std::remove(path_.c_str());
  }

 private:
  std::string path_;
};

BENCHMARK_F(LoadedList, BM_Leap)(benchmark::State& state) {
  const auto gps = GPSSeconds();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kVornUtil::Leap(static_cast<int>(gps[i++ & 4095])));
  }
}

BENCHMARK_F(LoadedList, BM_LeapRecent)(benchmark::State& state) {
  const auto gps = RecentGPSSeconds();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kVornUtil::Leap(static_cast<int>(gps[i++ & 4095])));
  }
}

BENCHMARK_F(LoadedList, BM_gps2jd)(benchmark::State& state) {
  const auto gps = GPSSeconds();
  size_t i = 0;
  double base = 0, days = 0;
  for (auto _ : state) {
    gps2jd(gps[i++ & 4095], &base, &days);
    benchmark::DoNotOptimize(days);
  }
}

void BM_azel2radec(benchmark::State& state) {
  const auto gps = GPSSeconds();
  size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    double base = 0, days = 0;
    const std::uint32_t g = gps[i++ & 4095];
    gps2jd(g, &base, &days);
    // The date goes in as the two parts gps2jd has just returned, days and base, so the cost of
    // that call is in the figure too. The angles come from the same g: 1000 gives azimuth 280 and
    // elevation 70, and the elevation stays within 30 to 89.
    azel2radec(-35.25, -69.25, static_cast<double>(g % 360), 30.0 + (g % 60), days, &ra, &dec,
               base);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_azel2radec);

}  // namespace
