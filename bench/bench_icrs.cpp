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
#include <erfa.h>
#include <erfam.h>

#include <chrono>
#include <cmath>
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
#include "icrs_floor.h"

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

// Showers [first, first + count) of Data() as showers2sky's columns, at their own cores or at
// the site-plane origin, one covariance for all (cov: uu, vv, uv).
TShowerColumns ShowerBlock(std::size_t first, std::size_t count, bool cores, const double* cov) {
  const Showers& d = Data();
  TShowerColumns in;
  in.count = count;
  in.gps = {&d.gps[first], 1};
  in.u = {&d.u[first], 1};
  in.v = {&d.v[first], 1};
  if (cores) {
    in.x = {&d.x[first], 1};
    in.y = {&d.y[first], 1};
  }
  in.covUU = {&cov[0], 0};
  in.covVV = {&cov[1], 0};
  in.covUV = {&cov[2], 0};
  return in;
}

// The ten outputs of the benchmarks (all but the true azimuth) into out[0..9].
TShowerSkyColumns SkyColumns(std::vector<double> (&out)[10]) {
  return {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(),
          out[5].data(), out[6].data(), out[7].data(), out[8].data(), out[9].data()};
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

// Blocks of kBlock showers from 0 on, each through block(first, false) and then through
// block(first, true), timed apart and alternating, so that a change of the machine's load or
// clock touches both alike. Counters: ns per shower of each (named base and other) and the
// ratio other / base.
template <class Block>
void TimeAlternately(benchmark::State& state, Block block, const char* base, const char* other,
                     const char* ratio) {
  using Clock = std::chrono::steady_clock;
  std::size_t first = 0;
  Clock::duration baseTime{}, otherTime{};
  std::int64_t calls = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    block(first, false);
    const auto t1 = Clock::now();
    block(first, true);
    const auto t2 = Clock::now();
    baseTime += t1 - t0;
    otherTime += t2 - t1;
    calls += kBlock;
    first = (first + kBlock) % kCount;
  }
  const auto perShower = [calls](Clock::duration t) {
    return std::chrono::duration<double, std::nano>(t).count() / static_cast<double>(calls);
  };
  state.counters[base] = perShower(baseTime);
  state.counters[other] = perShower(otherTime);
  state.counters[ratio] = perShower(otherTime) / perShower(baseTime);
}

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
  const TEarthOrientation zero;
  const double zeroColumn = 0;
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  const double cov[3] = {1e-4, 1e-4, 1e-5};
  const TShowerSkyColumns sky = SkyColumns(out);
  // One block from shower `first` on, with the table (eop nullptr) or with zeros given.
  double ra = 0, dec = 0;
  const auto block = [&](std::size_t first, bool table) {
    if (mode >= 2) {
      TShowerColumns in = ShowerBlock(first, kBlock, mode == 2, cov);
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
  TimeAlternately(state, block, "none_ns", "table_ns", "table_ratio");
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
  Warm();
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  const double cov[3] = {1e-4, 1e-4, 1e-5};
  const TShowerSkyColumns sky = SkyColumns(out);
  TBatchOptions options;
  options.frame = frame;
  std::size_t first = 0;
  for (auto _ : state) {
    TShowerColumns in = ShowerBlock(first, kBlock, cores, cov);
    if (far) in.x = {&FarX()[first], 1};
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

// --- The floor and ERFA ---------------------------------------------------------------------
// The showers of BatchSky (the same instants and cores, blocks of 64, the ten outputs) through
// the floor (icrs_floor.h: the context of every shower's instant and the frame of every core
// made before the timing) and through ERFA as its users call it, so that showers2sky's ratio
// to each is read in one run.

struct FloorInputs {
  qzcfloor::TCore origin;
  std::vector<qzcfloor::TCore> cores;
  std::vector<qzcfloor::TInstant> at;
};

const FloorInputs& Floor() {
  static const FloorInputs f = [] {
    const Showers& d = Data();
    FloorInputs in;
    in.origin = qzcfloor::MakeCore(0, 0);
    for (std::size_t k = 0; k < kCount; ++k) {
      in.cores.push_back(qzcfloor::MakeCore(d.x[k], d.y[k], &in.origin));
      in.at.push_back(qzcfloor::MakeInstant(d.gps[k], in.origin));
    }
    return in;
  }();
  return f;
}

// The floor's block of showers [first, first + kBlock) into out[0..9] (showers2sky's order).
template <bool Cores>
void FloorBlock(std::size_t first, double (&cov)[3], std::vector<double> (&out)[10]) {
  const Showers& d = Data();
  const FloorInputs& f = Floor();
  benchmark::DoNotOptimize(cov);  // read as showers2sky reads its columns
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::size_t k = first + i;
    const qzcfloor::TSky s = qzcfloor::Sky<Cores>(f.at[k], Cores ? f.cores[k] : f.origin, d.u[k],
                                                  d.v[k], cov[0], cov[1], cov[2]);
    out[0][i] = s.zenith;
    out[1][i] = s.azimuth;
    out[2][i] = s.ra;
    out[3][i] = s.dec;
    out[4][i] = s.l;
    out[5][i] = s.b;
    out[6][i] = s.dzenith;
    out[7][i] = s.dazimuth;
    out[8][i] = s.sgl;
    out[9][i] = s.sgb;
  }
  benchmark::DoNotOptimize(out[2].data());
  benchmark::ClobberMemory();
}

template <bool Cores>
void FloorSky(benchmark::State& state) {
  (void)Floor();
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  double cov[3] = {1e-4, 1e-4, 1e-5};
  std::size_t first = 0;
  for (auto _ : state) {
    FloorBlock<Cores>(first, cov, out);
    first = (first + kBlock) % kCount;
  }
  state.counters["showers"] = kBlock;
}
void BM_floor_icrs_cores(benchmark::State& state) { FloorSky<true>(state); }
BENCHMARK(BM_floor_icrs_cores);
void BM_floor_icrs(benchmark::State& state) { FloorSky<false>(state); }
BENCHMARK(BM_floor_icrs);

// The two side by side, as BM_IcrsOverRa: a block of 64 showers through the floor, then the
// same showers through showers2sky (ICRS, the ten outputs), timed apart and alternating, so
// that a change of the machine's load touches both alike. Counters: ns per shower of each and their
// ratio. The argument: 0 at each shower's core, 1 at the site-plane origin.
void BM_IcrsOverFloor(benchmark::State& state) {
  Warm();
  (void)Floor();
  const bool cores = state.range(0) == 0;
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  double cov[3] = {1e-4, 1e-4, 1e-5};
  const TShowerSkyColumns sky = SkyColumns(out);
  // The floor's block (false), then showers2sky's (true).
  const auto block = [&](std::size_t first, bool library) {
    if (library) {
      showers2sky(ShowerBlock(first, kBlock, cores, cov), sky);
      benchmark::DoNotOptimize(out[2].data());
      benchmark::ClobberMemory();
    } else if (cores) {
      FloorBlock<true>(first, cov, out);
    } else {
      FloorBlock<false>(first, cov, out);
    }
  };
  TimeAlternately(state, block, "floor_ns", "icrs_ns", "floor_ratio");
  state.SetLabel(cores ? "at the cores" : "at the origin");
}
BENCHMARK(BM_IcrsOverFloor)->DenseRange(0, 1);

// ERFA: eraApco13 once a minute at each core (before the timing: the context at the start of
// each shower's UTC minute, with the library's Earth orientation), then per shower eraAper13
// for the Earth rotation angle of its second, eraAtoiq and eraAticq (observed to CIRS to ICRS),
// eraIcrs2g, the supergalactic rotation from l and b (eraS2c, eraRxp, eraC2s), and the local
// angles and uncertainties with sin and cos of the azimuth.
struct PeerInputs {
  std::vector<eraASTROM> astrom;
  std::vector<double> ut1, ut2;
};

PeerInputs& Peer() {
  static PeerInputs p = [] {
    const Showers& d = Data();
    const FloorInputs& f = Floor();
    PeerInputs in;
    for (std::size_t k = 0; k < kCount; ++k) {
      const double gps = d.gps[k];
      const qzcfloor::TOrientation eo = qzcfloor::DefaultOrientation(gps);
      const qzcfloor::TCore& c = f.cores[k];
      const double utc = gps - kVornUtil::Leap(static_cast<int>(d.gps[k]));
      const double minute = std::floor(utc / 60) * 60, day = std::floor(minute / 86400);
      eraASTROM a;
      double eo2 = 0;
      (void)eraApco13(kQZC::GPSEpochJD + day, (minute - day * 86400) / 86400, eo.dut1, c.lon, c.lat,
                      c.height, eo.xp, eo.yp, 0, 0, 0, 0, &a, &eo2);
      in.astrom.push_back(a);
      double tt1 = 0, tt2 = 0, ut1 = 0, ut2 = 0;
      qzcfloor::JulianDates(gps, eo.dut1, &tt1, &tt2, &ut1, &ut2);
      in.ut1.push_back(ut1);
      in.ut2.push_back(ut2);
    }
    return in;
  }();
  return p;
}

// One shower k through ERFA: its ten outputs into o, showers2sky's order.
void PeerShower(std::size_t k, const double cov[3], double (&fromGal)[3][3], double o[10]) {
  const Showers& d = Data();
  const qzcfloor::TCore& c = Floor().cores[k];
  PeerInputs& p = Peer();
  const double u = d.u[k], v = d.v[k];
  const double rho = std::sqrt(u * u + v * v), theta = std::asin(rho);
  const double phi = std::atan2(v, u);
  const double north = c.aN * u + c.aE * v, east = c.aE * u - c.aN * v;
  eraASTROM& a = p.astrom[k];
  eraAper13(p.ut1[k], p.ut2[k], &a);
  double ri = 0, di = 0, rc = 0, dc = 0, l = 0, b = 0, g[3], sg[3], sgl = 0, sgb = 0;
  eraAtoiq("A", std::atan2(east, north), theta, &a, &ri, &di);
  eraAticq(ri, di, &a, &rc, &dc);
  eraIcrs2g(rc, dc, &l, &b);
  eraS2c(l, b, g);
  eraRxp(fromGal, g, sg);
  eraC2s(sg, &sgl, &sgb);
  const double sp = std::sin(phi), cp = std::cos(phi);
  o[0] = theta * ERFA_DR2D;
  o[1] = phi * ERFA_DR2D;
  o[2] = rc * ERFA_DR2D;
  o[3] = dc * ERFA_DR2D;
  o[4] = l * ERFA_DR2D;
  o[5] = b * ERFA_DR2D;
  o[6] = std::sqrt(cp * cp * cov[0] + sp * sp * cov[1] + 2 * sp * cp * cov[2]) / std::cos(theta) *
         ERFA_DR2D;
  o[7] = std::sqrt(cp * cp * cov[1] + sp * sp * cov[0] - 2 * sp * cp * cov[2]) / std::sin(theta) *
         ERFA_DR2D;
  o[8] = eraAnp(sgl) * ERFA_DR2D;
  o[9] = sgb * ERFA_DR2D;
}

void FromGalactic(double (&fromGal)[3][3]) {
  for (int i = 0; i < 9; ++i) fromGal[i / 3][i % 3] = qzcfloor::Frames().fromGal[i / 3][i % 3];
}

void BM_erfa_icrs_cores(benchmark::State& state) {
  (void)Peer();
  double fromGal[3][3];
  FromGalactic(fromGal);
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kBlock);
  double cov[3] = {1e-4, 1e-4, 1e-5};
  std::size_t first = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cov);
    for (std::size_t i = 0; i < kBlock; ++i) {
      double o[10];
      PeerShower(first + i, cov, fromGal, o);
      for (int j = 0; j < 10; ++j) out[j][i] = o[j];
    }
    benchmark::DoNotOptimize(out[2].data());
    benchmark::ClobberMemory();
    first = (first + kBlock) % kCount;
  }
  state.counters["showers"] = kBlock;
}
BENCHMARK(BM_erfa_icrs_cores);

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
      const auto floorRatio = r.counters.find("floor_ratio");
      if (floorRatio != r.counters.end()) {
        if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
          floor_[r.report_label] = floorRatio->second.value;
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
    const auto of = [this](const char* name) {
      const auto it = ns_.find(name);
      return it != ns_.end() ? it->second : 0.0;
    };
    const double cores = of("BM_showers2sky_icrs_cores"), origin = of("BM_showers2sky_icrs");
    const double floorCores = of("BM_floor_icrs_cores"), floorOrigin = of("BM_floor_icrs");
    const double erfa = of("BM_erfa_icrs_cores");
    if (cores > 0 && floorCores > 0) {
      std::printf("\nshowers2sky ICRS over its floor, at the cores: %.1f / %.1f ns = %.2fx\n",
                  cores, floorCores, cores / floorCores);
    }
    if (origin > 0 && floorOrigin > 0) {
      std::printf("showers2sky ICRS over its floor, at the origin: %.1f / %.1f ns = %.2fx\n",
                  origin, floorOrigin, origin / floorOrigin);
    }
    if (cores > 0 && erfa > 0) {
      std::printf(
          "ERFA (eraApco13 a minute, eraAtoiq + eraAticq) over showers2sky at the cores: "
          "%.1f / %.1f ns = %.2fx\n",
          erfa, cores, erfa / cores);
    }
    for (const auto& [label, value] : floor_) {
      std::printf(
          "showers2sky ICRS over its floor timed alternately (BM_IcrsOverFloor), %s: %.2fx\n",
          label.c_str(), value);
    }
    const double ofDate = of("BM_showers2sky_of_date");
    if (cores > 0 && ofDate > 0) {
      std::printf("showers2sky ICRS at the cores over the of-date road: %.1f / %.1f ns = %.2fx\n",
                  cores, ofDate, cores / ofDate);
    }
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
  std::map<std::string, double> floor_;
};

// The floor and the ERFA peer against showers2sky on the benchmarks' showers before any
// timing (a floor that is not the same sky would time nothing worth comparing): the largest
// angle between their ra, dec (and l, b; sgl, sgb) and the largest relative difference of the
// uncertainties. The floor must agree within 0.01 mas and 1e-12; the peer, whose context is up
// to a minute old, is only shown.
bool CheckFloor() {
  const Showers& d = Data();
  const FloorInputs& f = Floor();
  std::vector<double> out[10];
  for (auto& o : out) o.resize(kCount);
  const double cov[3] = {1e-4, 1e-4, 1e-5};
  showers2sky(ShowerBlock(0, kCount, true, cov), SkyColumns(out));
  constexpr double kMas = ERFA_DR2D * 3.6e6;
  const auto separation = [](double a1, double b1, double a2, double b2) {
    return eraSeps(a1 * ERFA_DD2R, b1 * ERFA_DD2R, a2 * ERFA_DD2R, b2 * ERFA_DD2R) * kMas;
  };
  double sky = 0, frames = 0, errors = 0;
  for (std::size_t k = 0; k < kCount; ++k) {
    const qzcfloor::TSky s =
        qzcfloor::Sky(f.at[k], f.cores[k], d.u[k], d.v[k], cov[0], cov[1], cov[2]);
    sky = std::fmax(sky, separation(s.ra, s.dec, out[2][k], out[3][k]));
    frames = std::fmax(frames, separation(s.l, s.b, out[4][k], out[5][k]));
    frames = std::fmax(frames, separation(s.sgl, s.sgb, out[8][k], out[9][k]));
    errors = std::fmax(errors, std::fabs(s.dzenith / out[6][k] - 1));
    errors = std::fmax(errors, std::fabs(s.dazimuth / out[7][k] - 1));
    if (!(std::fabs(s.zenith - out[0][k]) < 1e-12 && std::fabs(s.azimuth - out[1][k]) < 1e-12))
      errors = INFINITY;
  }
  double peer = 0, fromGal[3][3];
  FromGalactic(fromGal);
  for (std::size_t k = 0; k < kCount; ++k) {
    double o[10];
    PeerShower(k, cov, fromGal, o);
    peer = std::fmax(peer, separation(o[2], o[3], out[2][k], out[3][k]));
  }
  std::printf("ERFA with its context a minute old against showers2sky: ra, dec within %.3f mas\n",
              peer);
  std::printf(
      "The floor against showers2sky at the cores, %zu showers: ra, dec within %.2e mas, "
      "l, b and sgl, sgb within %.2e mas, uncertainties within %.1e\n",
      kCount, sky, frames, errors);
  const bool ok = sky < 0.01 && frames < 0.01 && errors < 1e-12;
  if (!ok) std::printf("The floor is not showers2sky's sky: no timing.\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!CheckFloor()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
