// Throughput of `qzc showers`: the tool's streaming core in-process over a generated file of a
// million rows (target: 500 000 rows per second on one core, 3 000 000 on 8 threads), its CSV
// reader alone, and the cost of each stage of one row, to show where the time goes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QZCBatch.h"
#include "cli.h"
#include "csv_reader.h"
#include "shower_generator.h"
#include "shower_stream.h"

#if QZC_HAVE_FMT
#define FMT_USE_FULL_CACHE_DRAGONBOX 1  // as in double_text.cpp: one definition in the program
#include <fmt/format.h>
#endif

namespace {

constexpr std::uint64_t kRows = 1000000;

// The generated input, written once per process into the temporary directory under a name of
// its own (runs at the same time must not rewrite each other's input), removed at exit.
const std::string& ShowerFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/qzc_bench_showers_XXXXXX";
    const int fd = mkstemp(p.data());
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (f == nullptr || !qzc::WriteShowers(f, kRows, 7) || std::fclose(f) != 0) std::abort();
    return p;
  }();
  static const int removed = std::atexit([] { std::remove(path.c_str()); });
  (void)removed;
  return path;
}

// The whole of `qzc showers FILE > /dev/null`: read, parse, the sky chain, format, write; on
// the ICRS road (the default: the frame at each row's core, ten columns) and with
// --frame of-date (eight columns, the sky at the site-plane origin). On one thread (one worker
// parses while the calling thread reads and writes), wall-clock time.
void ShowersFile(benchmark::State& state, TSkyFrame frame, int threads = 1) {
  const std::string& path = ShowerFile();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  qzc::ShowerStreamOptions options;
  options.diagnostics = nullptr;
  options.sky.frame = frame;
  options.threads = threads;
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    const qzc::ShowerStreamResult result = qzc::StreamShowers(in, sink, options);
    std::fclose(in);
    if (result.goodRows != kRows) state.SkipWithError("rows lost");
  }
  std::fclose(sink);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
void BM_ShowersFile(benchmark::State& state) { ShowersFile(state, TSkyFrame::kICRS); }
BENCHMARK(BM_ShowersFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
void BM_ShowersFileOfDate(benchmark::State& state) { ShowersFile(state, TSkyFrame::kOfDate); }
BENCHMARK(BM_ShowersFileOfDate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// `qzc showers --threads N FILE > /dev/null` (the file in the page cache after the first pass),
// wall-clock time: chunks of the input split into rows, parsed, converted and formatted on N
// threads while one reads them and writes them in order. Targets: 3 000 000 rows per second on
// 8 threads; on 14, at least 8 times one thread's rate on both roads and 8 000 000 rows per
// second of date. Argument 0: road (0 ICRS, 1 of date); argument 1: threads.
void BM_ShowersFileThreads(benchmark::State& state) {
  ShowersFile(state, state.range(0) == 0 ? TSkyFrame::kICRS : TSkyFrame::kOfDate,
              static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ShowersFileThreads)
    ->ArgNames({"road", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8, 14}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// The CSV reader alone over the same file: rows and fields out of 1 MiB reads, as qzc showers
// takes them.
void BM_CsvReader(benchmark::State& state) {
  const std::string& path = ShowerFile();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    qzc::CsvReader reader;
    qzc::CsvRow row;
    std::uint64_t rows = 0;
    for (;;) {
      while (reader.Next(&row)) rows += row.fields.size() == 9;
      if (reader.Done()) break;
      const std::size_t got = std::fread(reader.Space(1 << 20), 1, 1 << 20, in);
      reader.Commit(got);
      if (got == 0) reader.Finish();
    }
    std::fclose(in);
    bytes = reader.Consumed();
    if (rows != kRows + 1) state.SkipWithError("rows lost");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CsvReader)->Unit(benchmark::kMillisecond);

// A block of showers of the generated kind, as columns, for the per-stage figures.
struct Block {
  std::vector<std::uint32_t> gps = std::vector<std::uint32_t>(qzc::kShowerBlock);
  std::vector<double> u = std::vector<double>(qzc::kShowerBlock), v = u;
  double covUU = 1e-4, covVV = 1e-4, covUV = 1e-5;
  std::vector<double> sky[10];

  Block() {
    std::uint64_t x = 88172645463325252ull;
    auto uniform = [&x] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return static_cast<double>(x >> 11) * 0x1.0p-53;
    };
    for (std::size_t i = 0; i < qzc::kShowerBlock; ++i) {
      const double sinZenith = 0.866 * uniform(), phi = 6.283185307179586 * uniform();
      u[i] = sinZenith * std::cos(phi);
      v[i] = sinZenith * std::sin(phi);
      gps[i] = 1230422418u + static_cast<std::uint32_t>(x % 126230400u);
    }
    for (auto& column : sky) column.resize(qzc::kShowerBlock);
  }

  // The road of the tool's default (ICRS) or --frame of-date.
  void Sky(TSkyFrame frame = TSkyFrame::kICRS) {
    TShowerColumns in;
    in.count = qzc::kShowerBlock;
    in.gps = {gps.data(), 1};
    in.u = {u.data(), 1};
    in.v = {v.data(), 1};
    in.covUU = {&covUU, 0};
    in.covVV = {&covVV, 0};
    in.covUV = {&covUV, 0};
    TBatchOptions options;
    options.frame = frame;
    const bool icrs = frame == TSkyFrame::kICRS;
    showers2sky(in,
                {sky[0].data(), sky[1].data(), sky[2].data(), sky[3].data(), sky[4].data(),
                 sky[5].data(), sky[6].data(), sky[7].data(), icrs ? sky[8].data() : nullptr,
                 icrs ? sky[9].data() : nullptr},
                options);
  }
};

// The library's part of the rows: one showers2sky call per block of rows, as the tool makes it
// (zenith, azimuth, the sky once, the two uncertainties; the ICRS road at the site-plane
// origin, as this block has no cores); items are rows.
void RowSky(benchmark::State& state, TSkyFrame frame) {
  Block block;
  for (auto _ : state) {
    block.Sky(frame);
    benchmark::DoNotOptimize(block.sky[0].data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * qzc::kShowerBlock));
}
void BM_RowSky(benchmark::State& state) { RowSky(state, TSkyFrame::kICRS); }
BENCHMARK(BM_RowSky);
void BM_RowSkyOfDate(benchmark::State& state) { RowSky(state, TSkyFrame::kOfDate); }
BENCHMARK(BM_RowSkyOfDate);

// The ten output numbers of one row (ICRS), shortest round-trip text.
void BM_RowFormat(benchmark::State& state) {
  Block block;
  block.Sky();
  char text[10 * qzc::kDoubleChars];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t row = i++ % qzc::kShowerBlock;
    char* p = text;
    for (const auto& column : block.sky) p = qzc::AppendDouble(p, column[row]);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RowFormat);

// The text of one number: qzc's writer (Dragonbox where the build has libfmt), the two calls of
// std::to_chars it replaces (libstdc++'s Ryu), and, where libfmt is there, its own formatting
// ("{}": other bytes, so not a candidate as it is; for scale). Over the numbers of the output
// columns of a block (argument 0) and over random bit patterns of every exponent (1).
const std::vector<double>& NumberSet(std::int64_t which) {
  static const std::vector<double> columns = [] {
    Block block;
    block.Sky();
    std::vector<double> all;
    for (std::size_t row = 0; row < qzc::kShowerBlock; ++row)
      for (const auto& column : block.sky) all.push_back(column[row]);
    return all;
  }();
  static const std::vector<double> random = [] {
    std::vector<double> all;
    std::uint64_t x = 88172645463325252ull;
    while (all.size() < 10 * qzc::kShowerBlock) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      double value = 0;
      std::memcpy(&value, &x, sizeof value);
      if (std::isfinite(value)) all.push_back(value);
    }
    return all;
  }();
  return which == 0 ? columns : random;
}

template <char* (*kWrite)(char*, double)>
void DoubleText(benchmark::State& state) {
  const std::vector<double>& values = NumberSet(state.range(0));
  char text[qzc::kDoubleChars];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = kWrite(text, values[i]);
    i = i + 1 == values.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_DoubleText(benchmark::State& state) { DoubleText<qzc::AppendDouble>(state); }
BENCHMARK(BM_DoubleText)->Arg(0)->Arg(1);
void BM_DoubleTextByToChars(benchmark::State& state) {
  DoubleText<qzc::AppendDoubleByToChars>(state);
}
BENCHMARK(BM_DoubleTextByToChars)->Arg(0)->Arg(1);
#if QZC_HAVE_FMT
char* FmtText(char* out, double value) { return fmt::format_to(out, "{}", value); }
void BM_DoubleTextFmtFormat(benchmark::State& state) { DoubleText<FmtText>(state); }
BENCHMARK(BM_DoubleTextFmtFormat)->Arg(0)->Arg(1);
#endif

// The seven input numbers of one generated row.
void BM_RowParse(benchmark::State& state) {
  const char* fields[] = {"-7513.7",    "2744.4",     "-0.766039",  "0.141134",
                          "1.0290e-03", "7.9122e-04", "-1.1612e-04"};
  for (auto _ : state) {
    double sum = 0;
    for (const char* f : fields) {
      double v = 0;
      qzc::ParseDouble(f, &v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RowParse);

}  // namespace
