// The exposure and the scrambling: Sommers' omega per element, the exposure of ten years of
// uptime on the 49152 pixel centres of a HEALPix map of nside 64 (both roads), the building of
// the coverage, a million events each seen from its core, the footprint of 1600 stations, and
// scrambled events per second on both roads, on one thread and on all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "QZCExposure.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Pixel centres of a HEALPix map in RING ordering: the library's healpix2lonlat, the directions
// healpy.pix2ang(nside, range(12 nside^2), lonlat=True) gives.
void HealpixCentres(int nside, std::vector<double>& ra, std::vector<double>& dec) {
  const std::int64_t npix = 12 * std::int64_t{nside} * nside;
  ra.resize(static_cast<std::size_t>(npix));
  dec.resize(ra.size());
  for (std::int64_t p = 0; p < npix; ++p)
    healpix2lonlat(nside, p, &ra[static_cast<std::size_t>(p)], &dec[static_cast<std::size_t>(p)]);
}

// Ten years of uptime from 2015: runs of 2 to 30 hours with gaps of up to 6 hours, efficiency
// 0.8 to 1 (about 5000 intervals).
struct Uptime {
  std::vector<double> start, end, eta;
};
const Uptime& TenYears() {
  static const Uptime u = [] {
    Uptime d;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> unit(0, 1);
    double t = 1104537617;  // 2015-01-01
    while (t < 1104537617 + 10 * 31557600.0) {
      const double length = 3600 * (2 + 28 * unit(rng));
      d.start.push_back(t);
      d.end.push_back(t + length);
      d.eta.push_back(0.8 + 0.2 * unit(rng));
      t += length + 3600 * 6 * unit(rng);
    }
    return d;
  }();
  return u;
}

void BM_Dec2Exposure(benchmark::State& state) {
  std::vector<double> dec(10000), out(dec.size());
  for (std::size_t i = 0; i < dec.size(); ++i) dec[i] = -90 + 180.0 * i / dec.size();
  for (auto _ : state) {
    dec2exposure(dec.data(), dec.size(), 60, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["elements_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * dec.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Dec2Exposure);

// Build the coverage of ten years and evaluate the nside-64 map: what exposure_map does.
// Argument 0: of date, 1: ICRS; argument 1: threads (0: all).
void BM_TenYearMapNside64(benchmark::State& state) {
  std::vector<double> ra, dec;
  HealpixCentres(64, ra, dec);
  std::vector<double> map(ra.size());
  const Uptime& u = TenYears();
  TExposureOptions o;
  o.frame = state.range(0) ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
  o.threads = static_cast<int>(state.range(1));
  o.areaKm2 = 3000;
  for (auto _ : state) {
    const TExposure e(u.start.data(), u.end.data(), u.start.size(), u.eta.data(), o);
    e.Evaluate(ra.data(), dec.data(), ra.size(), 60, map.data());
    benchmark::DoNotOptimize(map.data());
  }
  state.counters["intervals"] = static_cast<double>(u.start.size());
  state.counters["pixels"] = static_cast<double>(ra.size());
}
BENCHMARK(BM_TenYearMapNside64)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The coverage alone (the part that does not depend on the directions).
void BM_TenYearCoverage(benchmark::State& state) {
  const Uptime& u = TenYears();
  TExposureOptions o;
  o.frame = state.range(0) ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
  for (auto _ : state) {
    const TExposure e(u.start.data(), u.end.data(), u.start.size(), u.eta.data(), o);
    benchmark::DoNotOptimize(e.UptimeSeconds());
  }
}
BENCHMARK(BM_TenYearCoverage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The exposure of 10^6 events under ten years of uptime, each seen from its core (spread over
// 12 km): the coverage built and the events evaluated, on all threads. Argument 0: of date,
// 1: ICRS; argument 1: 1 each event from its core (EvaluateAt), 0 from the origin (Evaluate).
void BM_TenYearsPerEvent(benchmark::State& state) {
  constexpr std::size_t kEvents = 1000000;
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> ra(kEvents), dec(kEvents), x(kEvents), y(kEvents), out(kEvents);
  for (std::size_t i = 0; i < kEvents; ++i) {
    ra[i] = 360 * unit(rng);
    dec[i] = -90 + 120 * unit(rng);
    const double r = 12000 * std::sqrt(unit(rng)), alpha = 2 * kPi * unit(rng);
    x[i] = r * std::cos(alpha);
    y[i] = r * std::sin(alpha);
  }
  const Uptime& u = TenYears();
  TExposureOptions o;
  o.frame = state.range(0) ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
  for (auto _ : state) {
    const TExposure e(u.start.data(), u.end.data(), u.start.size(), u.eta.data(), o);
    if (state.range(1))
      e.EvaluateAt(ra.data(), dec.data(), x.data(), y.data(), kEvents, 60, out.data());
    else
      e.Evaluate(ra.data(), dec.data(), kEvents, 60, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["events"] = static_cast<double>(kEvents);
}
BENCHMARK(BM_TenYearsPerEvent)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"road", "cores"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The footprint of an array of 1600 stations (a 40 x 40 grid of 1.5 km, 60 km across) against
// one observer: ten years of uptime, the coverage built and the nside-64 map evaluated, on all
// threads. Argument 0: of date, 1: ICRS; argument 1: stations (1: the single observer, with
// the array's area).
void BM_FootprintMapNside64(benchmark::State& state) {
  std::vector<double> ra, dec;
  HealpixCentres(64, ra, dec);
  std::vector<double> map(ra.size());
  const Uptime& u = TenYears();
  TExposureOptions o;
  o.frame = state.range(0) ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
  const auto side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(1)))));
  std::vector<double> x, y, area;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      x.push_back((i - (side - 1) / 2.0) * 1500);
      y.push_back((j - (side - 1) / 2.0) * 1500);
      area.push_back(2.25);
    }
  TArrayPeriod period;
  period.x = x.data();
  period.y = y.data();
  period.areaKm2 = area.data();
  period.count = x.size();
  TUptime up;
  up.startGps = u.start.data();
  up.endGps = u.end.data();
  up.count = u.start.size();
  up.efficiency = u.eta.data();
  if (side > 1) {
    up.periods = &period;
    up.periodCount = 1;
  } else {
    o.areaKm2 = 3600;
  }
  for (auto _ : state) {
    const TExposure e(up, o);
    e.Evaluate(ra.data(), dec.data(), ra.size(), 60, map.data());
    benchmark::DoNotOptimize(map.data());
  }
  state.counters["stations"] = static_cast<double>(x.size());
}
BENCHMARK(BM_FootprintMapNside64)
    ->ArgsProduct({{0, 1}, {1, 1600}})
    ->ArgNames({"road", "stations"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Scrambled events per second: 100000 events over four years, 20 sets (2 million scrambled
// events a call). Argument 0, the road: 0 of date, 1 ICRS with every core at the plane's origin,
// 2 ICRS with cores spread over 12 km (the frame at each core formed anew for every event);
// argument 1: threads (0: all). The ICRS road's node table is filled before the timing (once
// per process, shared by every set: the scrambled times are the events' own).
void BM_Scramble(benchmark::State& state) {
  constexpr std::size_t kEvents = 100000, kSets = 20;
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> gps(kEvents), u(kEvents), v(kEvents), x(kEvents, 0.0), y(kEvents, 0.0);
  for (std::size_t i = 0; i < kEvents; ++i) {
    const double s = 0.866 * std::sqrt(unit(rng)), phi = 2 * kPi * unit(rng);
    gps[i] = std::floor(1230422418 + 126230400 * unit(rng));
    u[i] = s * std::cos(phi);
    v[i] = s * std::sin(phi);
    const double r = 12000 * std::sqrt(unit(rng)), alpha = 2 * kPi * unit(rng);
    if (state.range(0) == 2) {
      x[i] = r * std::cos(alpha);
      y[i] = r * std::sin(alpha);
    }
  }
  std::vector<double> ra(kEvents * kSets), dec(kEvents * kSets);
  TScrambleEvents events;
  events.count = kEvents;
  events.gps = gps.data();
  events.u = u.data();
  events.v = v.data();
  events.x = x.data();
  events.y = y.data();
  const TScrambleSky out{ra.data(), dec.data(), nullptr, nullptr};
  const TSkyRoad road = state.range(0) ? kQZCExposure::IcrsRoad() : kQZCExposure::OfDateRoad();
  const int threads = static_cast<int>(state.range(1));
  scramble(events, 1, 0, out, road, threads);  // the nodes of the span, before the timing
  std::uint64_t seed = 0;
  for (auto _ : state) {
    scramble(events, kSets, ++seed, out, road, threads);
    benchmark::DoNotOptimize(ra.data());
  }
  state.counters["events_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kEvents * kSets), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads ? static_cast<double>(threads)
                                      : static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_Scramble)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"road", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first scramble on the ICRS road of four years of events: the node table's filling
// (about 1461 days) and one set, on all threads. A fresh process pays it once; here only the
// first repetition does, so this reports the first iteration alone.
void BM_ScrambleIcrsFirstCall(benchmark::State& state) {
  constexpr std::size_t kEvents = 100000;
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> gps(kEvents), u(kEvents, 0.1), v(kEvents, 0.2), ra(kEvents);
  // A span of its own (2030 to 2034), so that no other benchmark has filled its nodes.
  for (double& g : gps) g = std::floor(1577000000 + 126230400 * unit(rng));
  TScrambleEvents events;
  events.count = kEvents;
  events.gps = gps.data();
  events.u = u.data();
  events.v = v.data();
  for (auto _ : state)
    scramble(events, 1, 1, {ra.data(), nullptr, nullptr, nullptr}, kQZCExposure::IcrsRoad());
}
BENCHMARK(BM_ScrambleIcrsFirstCall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rayleigh analysis of a million right ascensions, with weights.
void BM_Rayleigh(benchmark::State& state) {
  std::vector<double> ra(1000000), w(ra.size());
  for (std::size_t i = 0; i < ra.size(); ++i) {
    ra[i] = std::fmod(i * 0.7548776662466927 * 360, 360);
    w[i] = 1 + 0.1 * std::cos(i * 0.001);
  }
  for (auto _ : state) benchmark::DoNotOptimize(rayleigh(ra.data(), ra.size(), w.data()));
  state.counters["elements_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * ra.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rayleigh)->Unit(benchmark::kMillisecond);

}  // namespace
