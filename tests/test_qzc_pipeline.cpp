// The ordered parallel map of qzc's streaming commands under stress: the tests' build of the tool
// (qzc_delayed) sleeps a random few microseconds at every hand-off between its threads, and on
// every thread count, on all cores and pinned to one and two, it writes the bytes of the tool's
// one-thread run on both streams. What is checked is what the pipeline guarantees (the bytes,
// the counts, the status), never how long anything took.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SpawnProgram.h"

extern char** environ;

namespace {

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "qzc_pipeline_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// `args` run with standard input from /dev/null, the environment of this process and `env`.
Outcome Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  const std::string outPath = TempPath("out"), errPath = TempPath("err");
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("QZC_NUM_THREADS=", 0) != 0) envText.emplace_back(*e);
  envText.insert(envText.end(), env.begin(), env.end());
  Outcome r;
  r.status = qzctest::SpawnProgram(args, envText, "/dev/null", outPath, errPath).status;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

// A CSV of `header` and rows made by row(k) for k < rows, with a row of over 1 MiB (its last
// column) at the start, in the middle and at the end, and every 97th row bad.
template <typename Row>
std::string WriteInput(const std::string& name, const std::string& header, int rows, Row row,
                       std::size_t* bad) {
  const std::string path = TempPath(name);
  std::ofstream out(path, std::ios::binary);
  out << header << "\n";
  const std::string longNote((std::size_t{1} << 20) + 4321, 'n');
  *bad = 0;
  for (int k = 0; k < rows; ++k) {
    const bool isLong = k == 0 || k == rows / 2 || k == rows - 1;
    const bool isBad = k % 97 == 13;
    *bad += isBad;
    out << row(k, isBad) << "," << (isLong ? longNote : "note" + std::to_string(k)) << "\n";
  }
  return path;
}

// Every thread count 1 to 16 and 40, on all cores; and pinned to one core and to two, more
// threads than cores.
struct Pinning {
  std::vector<std::string> prefix;
  std::vector<int> threads;
};
std::vector<Pinning> Pinnings() {
  std::vector<int> all;
  for (int t = 1; t <= 16; ++t) all.push_back(t);
  all.push_back(40);
  return {
      {{}, all}, {{"taskset", "-c", "0"}, {1, 2, 3, 16}}, {{"taskset", "-c", "0,1"}, {2, 5, 16}}};
}

// The counts of the closing line, "N of M rows were bad and not written; G written".
void ExpectCounts(const std::string& err, const std::string& command, std::size_t rows,
                  std::size_t bad) {
  const std::string last = "qzc " + command + ": " + std::to_string(bad) + " of " +
                           std::to_string(rows) + " rows were bad and not written; " +
                           std::to_string(rows - bad) + " written\n";
  ASSERT_GE(err.size(), last.size());
  EXPECT_EQ(err.substr(err.size() - last.size()), last);
}

// The delayed build's runs of `command` (arguments before --threads, then FILE) on every
// pinning and thread count that `take` keeps: each writes the bytes of `one` on both streams
// and exits alike.
template <typename Take>
void ExpectTheBytesOf(const Outcome& one, const std::vector<std::string>& command,
                      const std::string& path, Take take) {
  for (const Pinning& p : Pinnings()) {
    for (const int t : p.threads) {
      if (!take(p, t)) continue;
      std::vector<std::string> args = p.prefix;
      args.push_back(QZC_DELAYED);
      args.insert(args.end(), command.begin(), command.end());
      args.insert(args.end(), {"--threads", std::to_string(t), path});
      const Outcome r = Spawn(args);
      const std::string what = testing::PrintToString(args);
      EXPECT_EQ(r.status, one.status) << what;
      EXPECT_TRUE(r.out == one.out) << what << ": the output differs";
      EXPECT_EQ(r.err, one.err) << what;
    }
  }
}

// Both roads, each a test of its own so that the two run at once.
class QzcPipelineShowers : public testing::TestWithParam<const char*> {};

TEST_P(QzcPipelineShowers, WriteTheBytesOfOneThreadUnderDelaysAtEveryHandOff) {
  const std::string frame = GetParam();
  constexpr int kRows = 9000;
  std::size_t bad = 0;
  const std::string path = WriteInput(
      "showers.csv", "gps,u,v,x,y,note", kRows,
      [](int k, bool isBad) {
    return std::to_string(1000000000 + 37 * k) + "," + (isBad ? "0.9" : "0.1") + ",0.5," +
           std::to_string(k % 1000) + ",-20";
      },
      &bad);
  ASSERT_GT(bad, 90u);
  const Outcome one = Spawn({QZC_TOOL, "showers", "--frame", frame, "--threads", "1", path});
  ASSERT_EQ(one.status, 1) << one.err;
  ExpectCounts(one.err, "showers", kRows, bad);
  EXPECT_GT(one.out.size(), std::size_t{3} << 20);
  // The ICRS road, slower, on all cores only.
  ExpectTheBytesOf(one, {"showers", "--frame", frame}, path,
                   [&](const Pinning& p, int) { return frame != "icrs" || p.prefix.empty(); });
  std::remove(path.c_str());
}
INSTANTIATE_TEST_SUITE_P(Roads, QzcPipelineShowers, testing::Values("of-date", "icrs"),
                         [](const testing::TestParamInfo<const char*>& info) {
  return std::string(info.param) == "icrs" ? "ICRS" : "OfDate";
});

TEST(QzcPipeline, LocalWritesTheBytesOfOneThreadUnderDelaysAtEveryHandOff) {
  constexpr int kRows = 6000;
  std::size_t bad = 0;
  const std::string path = WriteInput(
      "local.csv", "gps,ra_deg,dec_deg,x,note", kRows,
      [](int k, bool isBad) {
    return std::to_string(1000000000 + 37 * k) + "," + std::to_string(k % 360) + "," +
           (isBad ? "91" : "-35") + "," + std::to_string(k % 500);
      },
      &bad);
  const Outcome one = Spawn({QZC_TOOL, "local", "--frame", "of-date", "--threads", "1", path});
  ASSERT_EQ(one.status, 1) << one.err;
  ExpectCounts(one.err, "local", kRows, bad);
  // On all cores, 1 to 4 threads and every fourth count.
  ExpectTheBytesOf(one, {"local", "--frame", "of-date"}, path, [](const Pinning& p, int t) {
    return !p.prefix.empty() || t <= 4 || t % 4 == 0;
  });
  std::remove(path.c_str());
}

TEST(QzcPipeline, ExposureMapsWriteTheBytesOfOneThreadUnderDelays) {
  // 196608 pixels: three blocks of the map, the last short.
  const std::vector<std::string> args{"exposure", "--zenith-max", "60",     "--nside",
                                      "128",      "--frame",      "of-date"};
  std::vector<std::string> plain{QZC_TOOL};
  plain.insert(plain.end(), args.begin(), args.end());
  const Outcome one = Spawn(plain, {"QZC_NUM_THREADS=1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 196609);
  for (const char* threads : {"1", "2", "3", "16"}) {
    std::vector<std::string> delayed{"taskset", "-c", "0,1", QZC_DELAYED};
    delayed.insert(delayed.end(), args.begin(), args.end());
    const Outcome r = Spawn(delayed, {std::string("QZC_NUM_THREADS=") + threads});
    EXPECT_EQ(r.status, 0) << threads << ": " << r.err;
    EXPECT_TRUE(r.out == one.out) << threads << " threads: the output differs";
  }
}

}  // namespace
