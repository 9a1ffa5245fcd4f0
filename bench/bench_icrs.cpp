// The ICRS road beside today's sky chain, in one run: TShowerParams::Ra (quarn2radec at the
// site-plane origin: the date's equator, no precession) and quarn2icrs (the full IAU
// 2006/2000A chain) on the same showers, at distinct instants as showers come. At the end the
// program prints the ratios of their times (ICRS road / Ra chain); BM_IcrsOverRa times the two
// alternately in blocks of 64 showers, the steadiest ratio on a busy machine.
//
// The showers: 4096 GPS seconds uniform over 2019-2022, zenith angles below 60 deg. The ICRS
// road keeps the slowly varying context at nodes (every half day and every day of TT) for the
// whole process; the benchmarks marked "warm" have met every node of their instants before the
// timing (as a long run of showers does after its first days), "stream" takes instants in time
// order, a shower every 30 s on average, paying the nodes as it reaches them, and "new node"
// pays one and a half nodes at every call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "QZCBatch.h"
#include "QZCEarthOrientation.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "TShowerParams.h"

namespace {

constexpr std::size_t kCount = 4096;
constexpr std::size_t kBlock = 64;  // showers per block of the batch and alternating benchmarks

struct Showers {
  std::vector<std::uint32_t> gps;
  std::vector<double> u, v, x, y, ra, dec;
};

const Showers& Data() {
  static const Showers s = [] {
    Showers d;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t i = 0; i < kCount; ++i) {
      d.gps.push_back(1230422418u + static_cast<std::uint32_t>(126230400 * unit(rng)));
      const double sinZenith = 0.866 * std::sqrt(unit(rng)), phi = 6.283185307179586 * unit(rng);
      d.u.push_back(sinZenith * std::cos(phi));
      d.v.push_back(sinZenith * std::sin(phi));
      d.x.push_back(20000 * unit(rng) - 10000);
      d.y.push_back(20000 * unit(rng) - 10000);
      d.ra.push_back(360 * unit(rng));
      d.dec.push_back(std::asin(2 * unit(rng) - 1) * 57.29577951308232);
    }
    return d;
  }();
  return s;
}

// Every node of the showers' instants computed on this thread before the timing.
void Warm() {
  const Showers& d = Data();
  double ra = 0, dec = 0;
  for (std::size_t i = 0; i < kCount; ++i) quarn2icrs(0, 0, d.gps[i], d.u[i], d.v[i], &ra, &dec);
}

void BM_ShowerRa(benchmark::State& state) {
  const Showers& d = Data();
  TShowerParams p;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    p.fGPSSecond = d.gps[k];
    p.fU = d.u[k];
    p.fV = d.v[k];
    benchmark::DoNotOptimize(p.Ra());
  }
}
BENCHMARK(BM_ShowerRa);

// The same chain once for both coordinates, as the batch of the tool calls it.
void BM_quarn2radec(benchmark::State& state) {
  const Showers& d = Data();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    const double s = std::sqrt(d.u[k] * d.u[k] + d.v[k] * d.v[k]);
    quarn2radec(0, 0, d.gps[k], std::asin(s), std::atan2(d.v[k], d.u[k]), &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_quarn2radec);

void BM_quarn2icrs_warm(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    quarn2icrs(0, 0, d.gps[k], d.u[k], d.v[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_quarn2icrs_warm);

// Each shower at its own core: the frame from the field fitted over the plane per call.
void BM_quarn2icrs_cores_warm(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    quarn2icrs(d.x[k], d.y[k], d.gps[k], d.u[k], d.v[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_quarn2icrs_cores_warm);

// The cores moved 150 km east, beyond the field fitted over the plane (|x|, |y| <= 100 km):
// the frame built exactly at each core, as every core had it before the field.
const std::vector<double>& FarX() {
  static const std::vector<double> x = [] {
    std::vector<double> far = Data().x;
    for (double& v : far) v += 150000;
    return far;
  }();
  return x;
}

void BM_quarn2icrs_cores_exact_warm(benchmark::State& state) {
  const Showers& d = Data();
  const std::vector<double>& x = FarX();
  Warm();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    quarn2icrs(x[k], d.y[k], d.gps[k], d.u[k], d.v[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_quarn2icrs_cores_exact_warm);

// Fractional GPS seconds and Earth orientation given: the same work.
void BM_quarn2icrs_eop_warm(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  TEarthOrientation eop;
  eop.fDUT1 = -0.123;
  eop.fXp = 0.15;
  eop.fYp = 0.35;
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    quarn2icrs(0, 0, d.gps[k] + 0.25, d.u[k], d.v[k], &ra, &dec, &eop);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_quarn2icrs_eop_warm);

// Showers in time order, 0 to 60 s apart: the nodes are computed as the stream reaches them.
// The nodes stay for the life of the process, so the stream goes on where the last run of the
// benchmark left it (from 1990 on, away from the instants of the other benchmarks).
void BM_quarn2icrs_stream(benchmark::State& state) {
  const Showers& d = Data();
  static std::mt19937 rng(3);
  std::uniform_real_distribution<double> gap(0, 60);
  static double gps = 315964800;
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    gps += gap(rng);
    quarn2icrs(0, 0, gps, d.u[k], d.v[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_quarn2icrs_stream);

// Every call half a day after the one before: a new node of the precession-nutation matrix
// at every call and one of the Earth's ephemeris at every other, their cost. Goes on where the
// last run left it, backwards from 1980 (the nodes of no other benchmark).
void BM_quarn2icrs_new_node(benchmark::State& state) {
  const Showers& d = Data();
  static double gps = 0;
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    gps -= 43200;
    quarn2icrs(0, 0, gps, d.u[k], d.v[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
  }
}
BENCHMARK(BM_quarn2icrs_new_node)->Unit(benchmark::kMicrosecond);

// The two side by side: blocks of 64 showers through TShowerParams::Ra, then the same showers
// through quarn2icrs, timed apart and alternating, so that a change of the machine's load or
// clock during the run touches both alike. Counters: ns per call of each, and their ratio.
void BM_IcrsOverRa(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  using Clock = std::chrono::steady_clock;
  TShowerParams p;
  std::size_t i = 0;
  double ra = 0, dec = 0;
  Clock::duration raTime{}, icrsTime{};
  std::int64_t calls = 0;
  for (auto _ : state) {
    const std::size_t first = i;
    const auto t0 = Clock::now();
    for (int k = 0; k < 64; ++k, ++i) {
      p.fGPSSecond = d.gps[i % kCount];
      p.fU = d.u[i % kCount];
      p.fV = d.v[i % kCount];
      benchmark::DoNotOptimize(p.Ra());
    }
    const auto t1 = Clock::now();
    for (std::size_t j = first; j < i; ++j) {
      quarn2icrs(0, 0, d.gps[j % kCount], d.u[j % kCount], d.v[j % kCount], &ra, &dec);
      benchmark::DoNotOptimize(ra);
      benchmark::DoNotOptimize(dec);
    }
    const auto t2 = Clock::now();
    raTime += t1 - t0;
    icrsTime += t2 - t1;
    calls += 64;
  }
  const double raNs =
      std::chrono::duration<double, std::nano>(raTime).count() / static_cast<double>(calls);
  const double icrsNs =
      std::chrono::duration<double, std::nano>(icrsTime).count() / static_cast<double>(calls);
  state.counters["Ra_ns"] = raNs;
  state.counters["quarn2icrs_ns"] = icrsNs;
  state.counters["ratio"] = icrsNs / raNs;
}
BENCHMARK(BM_IcrsOverRa);

void BM_azel2icrs_warm(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    azel2icrs(-35.25, -69.25, 1400, d.ra[k], 30 + d.dec[k] / 3, d.gps[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
}
BENCHMARK(BM_azel2icrs_warm);

void BM_icrs2quarn_warm(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double u = 0, v = 0, zenith = 0, azimuth = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    icrs2quarn(0, 0, d.gps[k], d.ra[k], d.dec[k], &u, &v, &zenith, &azimuth);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(azimuth);
  }
}
BENCHMARK(BM_icrs2quarn_warm);

void BM_icrs2azel_warm(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double az = 0, el = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    icrs2azel(-35.25, -69.25, 1400, d.ra[k], d.dec[k], d.gps[k], &az, &el);
    benchmark::DoNotOptimize(az);
    benchmark::DoNotOptimize(el);
  }
}
BENCHMARK(BM_icrs2azel_warm);

void BM_icrs2gal(benchmark::State& state) {
  const Showers& d = Data();
  std::size_t i = 0;
  double l = 0, b = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    icrs2gal(d.ra[k], d.dec[k], &l, &b);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_icrs2gal);

void BM_icrs2supergal(benchmark::State& state) {
  const Showers& d = Data();
  std::size_t i = 0;
  double l = 0, b = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    icrs2supergal(d.ra[k], d.dec[k], &l, &b);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_icrs2supergal);

// --- The Earth orientation table --------------------------------------------------------------
// What the table costs the ICRS road: its lookup at every shower's instant and, as the pole
// moves from instant to instant, the observer's polar-motion frame made afresh. The series is
// astropy's bundled EOP 14 C04 file (the one qzc and the Python module load by default), read
// into memory once; each benchmark below loads it into use, or takes it out of use, before its
// timing and leaves no table behind, so the benchmarks above run as before.
const std::string& SeriesText() {
  static const std::string text = [] {
    std::string t;
    if (std::FILE* f = std::fopen(QZC_ASTROPY_EOPC04, "rb")) {
      char buffer[1 << 16];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) t.append(buffer, n);
      std::fclose(f);
    }
    return t;
  }();
  return text;
}

// Puts the series in use (true) or none (false); false when the series is not there.
bool UseTable(benchmark::State& state, bool table) {
  if (!table) {
    kEOP::Unload();
    return true;
  }
  if (SeriesText().empty() || !kEOP::LoadText(SeriesText(), "eopc04_IAU2000.62-now").fOK) {
    state.SkipWithError("astropy's eopc04_IAU2000.62-now is not installed");
    return false;
  }
  return true;
}

void Quarn2IcrsDefault(benchmark::State& state, bool table, bool cores) {
  if (!UseTable(state, table)) return;
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    quarn2icrs(cores ? d.x[k] : 0, cores ? d.y[k] : 0, d.gps[k], d.u[k], d.v[k], &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
  kEOP::Unload();
}
void BM_quarn2icrs_no_table(benchmark::State& state) { Quarn2IcrsDefault(state, false, false); }
BENCHMARK(BM_quarn2icrs_no_table);
void BM_quarn2icrs_table(benchmark::State& state) { Quarn2IcrsDefault(state, true, false); }
BENCHMARK(BM_quarn2icrs_table);
void BM_quarn2icrs_cores_no_table(benchmark::State& state) {
  Quarn2IcrsDefault(state, false, true);
}
BENCHMARK(BM_quarn2icrs_cores_no_table);
void BM_quarn2icrs_cores_table(benchmark::State& state) { Quarn2IcrsDefault(state, true, true); }
BENCHMARK(BM_quarn2icrs_cores_table);

// A run of directions at one instant (a map of the sky): the instant's work is kept, so the
// lookup is a larger share of what is left.
void Azel2IcrsOneInstant(benchmark::State& state, bool table) {
  if (!UseTable(state, table)) return;
  const Showers& d = Data();
  Warm();
  std::size_t i = 0;
  double ra = 0, dec = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kCount;
    azel2icrs(-35.25, -69.25, 1400, d.ra[k], d.dec[k] * 0.5 + 45, 1300000000, &ra, &dec);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
  }
  kEOP::Unload();
}
void BM_azel2icrs_one_instant_no_table(benchmark::State& state) {
  Azel2IcrsOneInstant(state, false);
}
BENCHMARK(BM_azel2icrs_one_instant_no_table);
void BM_azel2icrs_one_instant_table(benchmark::State& state) { Azel2IcrsOneInstant(state, true); }
BENCHMARK(BM_azel2icrs_one_instant_table);

// The two side by side in one benchmark, as BM_IcrsOverRa: blocks of 64 showers with the table
// (the default Earth orientation) and then the same showers with the Earth orientation given as
// 0 (what a call without a table does, less its lookup), timed apart and alternating, so that a
// change of the machine's load touches both alike. Counters: ns per shower of each and their
// ratio. The argument: 0 quarn2icrs at the site-plane origin (the cheapest road, where the
// table's share is largest), 1 quarn2icrs at each shower's core, 2 showers2sky at the cores with
// every output (the road of qzc showers and the Python showers()), 3 showers2sky at the origin.
void BM_TableOverNone(benchmark::State& state) {
  if (!UseTable(state, true)) return;
  const Showers& d = Data();
  Warm();
  const int mode = static_cast<int>(state.range(0));
  using Clock = std::chrono::steady_clock;
  const TEarthOrientation zero;
  const double zeroColumn = 0;
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  const double cov[3] = {1e-4, 1e-4, 1e-5};
  const TShowerSkyColumns sky{out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                              out[4].data(), out[5].data(), out[6].data(), out[7].data(),
                              out[8].data(), out[9].data()};
  // One block from shower `first` on, with the table (eop nullptr) or with zeros given.
  double ra = 0, dec = 0;
  const auto block = [&](std::size_t first, bool table) {
    if (mode >= 2) {
      TShowerColumns in;
      in.count = kBlock;
      in.gps = {&d.gps[first], 1};
      in.u = {&d.u[first], 1};
      in.v = {&d.v[first], 1};
      if (mode == 2) {
        in.x = {&d.x[first], 1};
        in.y = {&d.y[first], 1};
      }
      in.covUU = {&cov[0], 0};
      in.covVV = {&cov[1], 0};
      in.covUV = {&cov[2], 0};
      if (!table) in.dut1 = in.xp = in.yp = {&zeroColumn, 0};
      showers2sky(in, sky);
      benchmark::DoNotOptimize(out[2].data());
      return;
    }
    for (std::size_t k = first; k < first + kBlock; ++k) {
      quarn2icrs(mode == 1 ? d.x[k] : 0, mode == 1 ? d.y[k] : 0, d.gps[k], d.u[k], d.v[k], &ra,
                 &dec, table ? nullptr : &zero);
      benchmark::DoNotOptimize(ra);
    }
  };
  std::size_t first = 0;
  Clock::duration noneTime{}, tableTime{};
  std::int64_t calls = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    block(first, false);
    const auto t1 = Clock::now();
    block(first, true);
    const auto t2 = Clock::now();
    noneTime += t1 - t0;
    tableTime += t2 - t1;
    calls += kBlock;
    first = (first + kBlock) % kCount;
  }
  const double noneNs =
      std::chrono::duration<double, std::nano>(noneTime).count() / static_cast<double>(calls);
  const double tableNs =
      std::chrono::duration<double, std::nano>(tableTime).count() / static_cast<double>(calls);
  state.counters["none_ns"] = noneNs;
  state.counters["table_ns"] = tableNs;
  state.counters["table_ratio"] = tableNs / noneNs;
  state.SetLabel(mode == 0   ? "quarn2icrs at the origin"
                 : mode == 1 ? "quarn2icrs at the cores"
                 : mode == 2 ? "showers2sky at the cores"
                             : "showers2sky at the origin");
  kEOP::Unload();
}
BENCHMARK(BM_TableOverNone)->DenseRange(0, 3);

// The batch call on blocks of 64 showers (the counter `showers`: the ratios below are per
// shower), with every output: on the of-date road (TShowerParams' values), on the ICRS road at
// the site-plane origin and at each shower's own core, and the way back (sky2local).

// table: -1 as the process has it (none), 0 none, 1 the series (UseTable).
// far: the cores beyond the fitted field (FarX), their frames built exactly.
void BatchSky(benchmark::State& state, TSkyFrame frame, bool cores, int table = -1,
              bool far = false) {
  if (table >= 0 && !UseTable(state, table == 1)) return;
  const Showers& d = Data();
  Warm();
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  const double cov[3] = {1e-4, 1e-4, 1e-5};
  TShowerSkyColumns sky{out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(),
                        out[5].data(), out[6].data(), out[7].data(), out[8].data(), out[9].data()};
  TBatchOptions options;
  options.frame = frame;
  std::size_t first = 0;
  for (auto _ : state) {
    TShowerColumns in;
    in.count = kBlock;
    in.gps = {&d.gps[first], 1};
    in.u = {&d.u[first], 1};
    in.v = {&d.v[first], 1};
    if (cores) {
      in.x = {far ? &FarX()[first] : &d.x[first], 1};
      in.y = {&d.y[first], 1};
    }
    in.covUU = {&cov[0], 0};
    in.covVV = {&cov[1], 0};
    in.covUV = {&cov[2], 0};
    showers2sky(in, sky, options);
    benchmark::DoNotOptimize(out[2].data());
    first = (first + kBlock) % kCount;
  }
  state.counters["showers"] = kBlock;
  if (table >= 0) kEOP::Unload();
}
void BM_showers2sky_of_date(benchmark::State& state) { BatchSky(state, TSkyFrame::kOfDate, false); }
BENCHMARK(BM_showers2sky_of_date);
void BM_showers2sky_icrs(benchmark::State& state) { BatchSky(state, TSkyFrame::kICRS, false); }
BENCHMARK(BM_showers2sky_icrs);
void BM_showers2sky_icrs_cores(benchmark::State& state) { BatchSky(state, TSkyFrame::kICRS, true); }
BENCHMARK(BM_showers2sky_icrs_cores);
void BM_showers2sky_icrs_cores_exact(benchmark::State& state) {
  BatchSky(state, TSkyFrame::kICRS, true, -1, true);
}
BENCHMARK(BM_showers2sky_icrs_cores_exact);
void BM_showers2sky_icrs_no_table(benchmark::State& state) {
  BatchSky(state, TSkyFrame::kICRS, true, 0);
}
BENCHMARK(BM_showers2sky_icrs_no_table);
void BM_showers2sky_icrs_table(benchmark::State& state) {
  BatchSky(state, TSkyFrame::kICRS, true, 1);
}
BENCHMARK(BM_showers2sky_icrs_table);

void BM_sky2local_icrs(benchmark::State& state) {
  const Showers& d = Data();
  Warm();
  std::vector<double> gps(d.gps.begin(), d.gps.end()), out[4];
  for (auto& o : out) o.resize(kBlock);
  std::size_t first = 0;
  for (auto _ : state) {
    TSkyColumns in;
    in.count = kBlock;
    in.gps = {&gps[first], 1};
    in.ra = {&d.ra[first], 1};
    in.dec = {&d.dec[first], 1};
    sky2local(in, {out[0].data(), out[1].data(), out[2].data(), out[3].data()});
    benchmark::DoNotOptimize(out[2].data());
    first = (first + kBlock) % kCount;
  }
  state.counters["showers"] = kBlock;
}
BENCHMARK(BM_sky2local_icrs);

// Console output as usual, then each ICRS benchmark's time over BM_ShowerRa's of this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // With --benchmark_repetitions the median of the repetitions stands for each benchmark.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto ratio = r.counters.find("ratio");
      if (ratio != r.counters.end()) {
        if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
          alternating_ = ratio->second.value;
        continue;
      }
      const auto tableRatio = r.counters.find("table_ratio");
      if (tableRatio != r.counters.end()) {
        if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
          table_[r.report_label] = tableRatio->second.value;
        continue;
      }
      const auto showers = r.counters.find("showers");
      const double perCall = showers != r.counters.end() ? showers->second.value : 1;
      const double ns = r.GetAdjustedCPUTime() * TimeFactor(r.time_unit) / perCall;
      if (r.run_type == Run::RT_Iteration && r.iterations > 0 &&
          !median_.count(r.run_name.function_name)) {
        ns_[r.run_name.function_name] = ns;
      } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ns_[r.run_name.function_name] = ns;
        median_.insert(r.run_name.function_name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto base = ns_.find("BM_ShowerRa");
    if (base == ns_.end() || base->second <= 0) return;
    std::printf(
        "\nCPU time per call (per shower for the batch calls) over BM_ShowerRa (%.1f ns) in "
        "this run:\n",
        base->second);
    for (const auto& [name, ns] : ns_) {
      if (name != base->first)
        std::printf("  %-28s %10.1f ns  %8.2fx\n", name.c_str(), ns, ns / base->second);
    }
    if (alternating_ > 0) {
      std::printf("quarn2icrs over TShowerParams::Ra timed alternately (BM_IcrsOverRa): %.2fx\n",
                  alternating_);
    }
    if (!table_.empty())
      std::printf("The IERS table over none, timed alternately (BM_TableOverNone):\n");
    for (const auto& [label, value] : table_) std::printf("  %-28s %8.3fx\n", label.c_str(), value);
  }

 private:
  static double TimeFactor(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
  std::map<std::string, double> ns_;
  std::set<std::string> median_;
  double alternating_ = 0;
  std::map<std::string, double> table_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
