// The C++ side of the Python module's figures: the library's functions in a plain loop over
// arrays of a million elements, as qzcoordinates loops over numpy arrays, with inputs of the
// same distributions as python/bench/bench_python.py. The ns_per_element counter compares
// with that script's figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "QZCBatch.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "TShowerParams.h"

namespace {

constexpr std::size_t kN = 1000000;

struct Inputs {
  std::vector<double> ra, dec;     // radec2gal: ra hours, dec uniform on the sphere
  std::vector<double> az, el, jd;  // azel2radec: a year of distinct instants from 2019
  std::vector<std::uint32_t> gps;  // showers: 2019-2022
  std::vector<double> u, v;        // zenith below 60 degrees
};

const Inputs& Data() {
  static const Inputs in = [] {
    Inputs d;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t i = 0; i < kN; ++i) {
      d.ra.push_back(24 * unit(rng));
      d.dec.push_back(std::asin(2 * unit(rng) - 1) * 57.29577951308232);
      d.az.push_back(360 * unit(rng));
      d.el.push_back(30 + 60 * unit(rng));
      d.jd.push_back(2458484.5 + 365 * unit(rng));
      d.gps.push_back(1230422418u + static_cast<std::uint32_t>(126230400 * unit(rng)));
      const double sinZenith = 0.866 * std::sqrt(unit(rng)), phi = 6.283185307179586 * unit(rng);
      d.u.push_back(sinZenith * std::cos(phi));
      d.v.push_back(sinZenith * std::sin(phi));
    }
    return d;
  }();
  return in;
}

void PerElement(benchmark::State& state) {
  state.counters["ns_per_element"] =
      benchmark::Counter(static_cast<double>(kN), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_radec2gal_array(benchmark::State& state) {
  const Inputs& d = Data();
  std::vector<double> l(kN), b(kN);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kN; ++i) radec2gal(d.ra[i], d.dec[i], &l[i], &b[i], 2000);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(b.data());
  }
  PerElement(state);
}
BENCHMARK(BM_radec2gal_array)->Unit(benchmark::kMillisecond);

void BM_azel2radec_array(benchmark::State& state) {
  const Inputs& d = Data();
  std::vector<double> ra(kN), dec(kN);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kN; ++i)
      azel2radec(-35.25, -69.25, d.az[i], d.el[i], d.jd[i], &ra[i], &dec[i], 0);
    benchmark::DoNotOptimize(ra.data());
    benchmark::DoNotOptimize(dec.data());
  }
  PerElement(state);
}
BENCHMARK(BM_azel2radec_array)->Unit(benchmark::kMillisecond);

// Scaling of showers2sky over the library's pool: 10^7 showers of the distributions above, a
// covariance for each, every output of the road, wall-clock time on 1 to 8 threads (target: 6x
// on 8). Argument 0: road (0 of date, 1 ICRS at the showers' cores within 10 km); argument 1:
// threads. The ICRS road's table of nodes over the showers' span is filled before the timing.
void BM_showers2sky_threads(benchmark::State& state) {
  constexpr std::size_t kCount = 10000000;
  struct Big {
    std::vector<std::uint32_t> gps;
    std::vector<double> u, v, x, y, cov;
  };
  static const Big big = [] {
    Big d;
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t i = 0; i < kCount; ++i) {
      d.gps.push_back(1230422418u + static_cast<std::uint32_t>(126230400 * unit(rng)));
      const double sinZenith = 0.866 * std::sqrt(unit(rng)), phi = 6.283185307179586 * unit(rng);
      d.u.push_back(sinZenith * std::cos(phi));
      d.v.push_back(sinZenith * std::sin(phi));
      d.x.push_back(20000 * unit(rng) - 10000);
      d.y.push_back(20000 * unit(rng) - 10000);
      d.cov.push_back(1e-4 * (1 + unit(rng)));
    }
    return d;
  }();
  const bool icrs = state.range(0) == 1;
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kCount);
  const double covUV = 1e-5;
  TShowerColumns in;
  in.count = kCount;
  in.gps = {big.gps.data(), 1};
  in.u = {big.u.data(), 1};
  in.v = {big.v.data(), 1};
  in.x = {big.x.data(), 1};
  in.y = {big.y.data(), 1};
  in.covUU = {big.cov.data(), 1};
  in.covVV = {big.cov.data(), 1};
  in.covUV = {&covUV, 0};
  TShowerSkyColumns sky{out[0].data(),
                        out[1].data(),
                        out[2].data(),
                        out[3].data(),
                        out[4].data(),
                        out[5].data(),
                        out[6].data(),
                        out[7].data(),
                        icrs ? out[8].data() : nullptr,
                        icrs ? out[9].data() : nullptr};
  TBatchOptions options;
  options.frame = icrs ? TSkyFrame::kICRS : TSkyFrame::kOfDate;
  options.threads = static_cast<int>(state.range(1));
  if (icrs) {
    const std::vector<double> instants(big.gps.begin(), big.gps.end());
    kQZC::PrepareIcrs(instants.data(), kCount);
  }
  for (auto _ : state) {
    showers2sky(in, sky, options);
    for (auto& o : out) benchmark::DoNotOptimize(o.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_showers2sky_threads)
    ->ArgNames({"road", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One shower per call, as a scalar Python call or a streaming reader makes them: the automatic
// thread count (argument 0) against one thread (argument 1). Target: automatic within 1.5x of
// one thread, the count costing no system call (it is read once) and one element never
// reaching the pool.
void BM_showers2sky_one(benchmark::State& state) {
  const Inputs& d = Data();
  const double cov = 1e-4, covUV = 1e-5;
  double out[10];
  TShowerColumns in;
  in.count = 1;
  in.covUU = {&cov, 0};
  in.covVV = {&cov, 0};
  in.covUV = {&covUV, 0};
  TShowerSkyColumns sky{out,     out + 1, out + 2, out + 3, out + 4,
                        out + 5, out + 6, out + 7, nullptr, nullptr};
  TBatchOptions options;
  options.frame = TSkyFrame::kOfDate;
  options.threads = static_cast<int>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    in.gps = {&d.gps[i], 1};
    in.u = {&d.u[i], 1};
    in.v = {&d.v[i], 1};
    showers2sky(in, sky, options);
    benchmark::DoNotOptimize(out);
    if (++i == kN) i = 0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_showers2sky_one)->ArgName("threads")->Arg(0)->Arg(1);

// What qzcoordinates.showers runs: showers2sky over the arrays, the covariance a broadcast
// scalar (step 0), on the road `frame` with every output of that road (BM_showers_array:
// frame="of-date"; BM_showers_icrs_array: the default, ICRS at the site-plane origin, as the
// script calls it).
void Showers(benchmark::State& state, TSkyFrame frame) {
  const Inputs& d = Data();
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kN);
  const double covUU = 1e-4, covVV = 1e-4, covUV = 1e-5;
  TShowerColumns in;
  in.count = kN;
  in.gps = {d.gps.data(), 1};
  in.u = {d.u.data(), 1};
  in.v = {d.v.data(), 1};
  in.covUU = {&covUU, 0};
  in.covVV = {&covVV, 0};
  in.covUV = {&covUV, 0};
  const bool icrs = frame == TSkyFrame::kICRS;
  const TShowerSkyColumns sky{out[0].data(),
                              out[1].data(),
                              out[2].data(),
                              out[3].data(),
                              out[4].data(),
                              out[5].data(),
                              out[6].data(),
                              out[7].data(),
                              icrs ? out[8].data() : nullptr,
                              icrs ? out[9].data() : nullptr};
  TBatchOptions options;
  options.frame = frame;
  for (auto _ : state) {
    showers2sky(in, sky, options);
    for (auto& o : out) benchmark::DoNotOptimize(o.data());
  }
  PerElement(state);
}
void BM_showers_array(benchmark::State& state) { Showers(state, TSkyFrame::kOfDate); }
BENCHMARK(BM_showers_array)->Unit(benchmark::kMillisecond);
void BM_showers_icrs_array(benchmark::State& state) { Showers(state, TSkyFrame::kICRS); }
BENCHMARK(BM_showers_icrs_array)->Unit(benchmark::kMillisecond);

// The ICRS road's horizontal conversion at the showers' instants (distinct, 2019-2022), as
// qzcoordinates.azel2icrs loops over them.
void BM_azel2icrs_array(benchmark::State& state) {
  const Inputs& d = Data();
  std::vector<double> ra(kN), dec(kN);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kN; ++i)
      azel2icrs(-35.25, -69.25, 1400, d.az[i], d.el[i], d.gps[i], &ra[i], &dec[i]);
    benchmark::DoNotOptimize(ra.data());
    benchmark::DoNotOptimize(dec.data());
  }
  PerElement(state);
}
BENCHMARK(BM_azel2icrs_array)->Unit(benchmark::kMillisecond);

// The way back, sky2local over ICRS directions uniform on the sphere at those instants.
void BM_sky2local_array(benchmark::State& state) {
  const Inputs& d = Data();
  std::vector<double> gps(d.gps.begin(), d.gps.end()), ra(kN), out[4];
  for (std::size_t i = 0; i < kN; ++i) ra[i] = 15 * d.ra[i];
  for (auto& o : out) o.resize(kN);
  TSkyColumns in;
  in.count = kN;
  in.gps = {gps.data(), 1};
  in.ra = {ra.data(), 1};
  in.dec = {d.dec.data(), 1};
  for (auto _ : state) {
    sky2local(in, {out[0].data(), out[1].data(), out[2].data(), out[3].data()});
    for (auto& o : out) benchmark::DoNotOptimize(o.data());
  }
  PerElement(state);
}
BENCHMARK(BM_sky2local_array)->Unit(benchmark::kMillisecond);

// The same eight quantities from the record's own methods, one record per element: Ra, Dec, L
// and B each run the sky chain.
void BM_showers_records(benchmark::State& state) {
  const Inputs& d = Data();
  std::vector<double> out[8];
  for (auto& o : out) o.resize(kN);
  for (auto _ : state) {
    TShowerParams s;
    for (std::size_t i = 0; i < kN; ++i) {
      s.fU = d.u[i];
      s.fV = d.v[i];
      s.fCov[1][1] = s.fCov[2][2] = 1e-4;
      s.fCov[1][2] = 1e-5;
      s.fGPSSecond = d.gps[i];
      out[0][i] = s.Theta("deg");
      out[1][i] = s.Phi("deg");
      out[2][i] = s.Ra();
      out[3][i] = s.Dec();
      out[4][i] = s.L();
      out[5][i] = s.B();
      out[6][i] = s.dTheta("deg");
      out[7][i] = s.dPhi("deg");
    }
    for (auto& o : out) benchmark::DoNotOptimize(o.data());
  }
  PerElement(state);
}
BENCHMARK(BM_showers_records)->Unit(benchmark::kMillisecond);

}  // namespace
