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

// qzc showers reads its input in chunks and its workers find the rows in them; the tests' build
// takes tiny chunks (QZC_CHUNK_BYTES), whose ends then fall inside every part of a row: the
// byte-order mark, the header, a CRLF, a quoted field holding line ends, a row longer than a
// chunk. Each run writes what one thread writes with the ordinary chunks, whose reports are
// those worked out by hand.
TEST(QzcPipeline, ShowersInTinyChunksWriteTheBytesOfOneThread) {
  const std::string rows =
      "\xEF\xBB\xBFgps,u,v,note\r\n"
      "1000000000,0.1,0.2,plain\r\n"                    // line 2
      "1000000037,0.1,0.2,\"two\r\nlines, a comma\"\n"  // lines 3 and 4
      "\r\n"                                            // line 5, blank
      "1000000074,0.1,0.2,\"x\"y\r"                     // line 6, text after the quote
      "1000000111,0.1,0.2,\"\"\"doubled\"\"\"\r"        // line 7
      "1000000148,0.1,0.2," +
      std::string(700, 'L') +
      "\n"                                            // line 8, longer than a chunk
      "1000000185,0.9,0.5,far\n"                      // line 9, u^2 + v^2 above 1
      "1000000222,0.1,0.2,\"spans\nthree\rlines\"\n"  // lines 10 to 12
      "1000000259,0.1\n";                             // line 13, two fields
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> reports;  // after "qzc showers: FILE:"
    std::size_t good;
  };
  const std::vector<std::string> common = {"6: text follows a quoted field before its comma",
                                           "9: u^2 + v^2 = 1.06 is above 1",
                                           "13: 2 fields where the header has 4"};
  std::vector<std::string> open = common;
  open.push_back(
      "15: a quoted field has no closing quote (it runs to the end of the input, line 16)");
  // Forty rows of two fields, lines 14 to 53: a chunk that begins with them all wrong is left
  // by its worker to the main thread.
  std::string twoFields;
  std::vector<std::string> many = common;
  for (int line = 14; line <= 53; ++line) {
    twoFields += "1000000300,0.1\n";
    many.push_back(std::to_string(line) + ": 2 fields where the header has 4");
  }
  const std::vector<Case> cases = {
      {"ends_in_a_row.csv", rows + "1000000296,0.1,0.2,last", common, 6},
      {"many_bad_rows.csv", rows + twoFields + "1000000296,0.1,0.2,last", many, 6},
      {"ends_in_a_quote.csv",
       rows + "1000000296,0.1,0.2,last\r\n1000000333,0.1,0.2,\"open\nto the end", open, 6},
  };
  for (const Case& c : cases) {
    const std::string path = TempPath(c.name);
    std::ofstream(path, std::ios::binary) << c.input;
    for (const char* frame : {"of-date", "icrs"}) {
      const Outcome one = Spawn({QZC_TOOL, "showers", "--frame", frame, "--threads", "1", path});
      std::string err;
      for (const std::string& report : c.reports)
        err += "qzc showers: " + path + ":" + report + "\n";
      const std::size_t bad = c.reports.size();
      err += "qzc showers: " + std::to_string(bad) + " of " + std::to_string(bad + c.good) +
             " rows were bad and not written; " + std::to_string(c.good) + " written\n";
      EXPECT_EQ(one.status, 1) << c.name;
      EXPECT_EQ(one.err, err) << c.name;
      // The header and the good rows, their texts as they came (line ends inside quotes too).
      EXPECT_EQ(one.out.rfind("gps,u,v,note,zenith_deg,", 0), 0u) << c.name;
      for (const char* text :
           {"\n1000000000,0.1,0.2,plain,", "\n1000000037,0.1,0.2,\"two\r\nlines, a comma\",",
            "\n1000000111,0.1,0.2,\"\"\"doubled\"\"\",",
            "\n1000000222,0.1,0.2,\"spans\nthree\rlines\",", "\n1000000296,0.1,0.2,last,"})
        EXPECT_NE(one.out.find(text), std::string::npos) << c.name << ": " << text;
      for (const char* chunk : {"1", "2", "3", "4", "5", "7", "16", "97", "300", "4096"}) {
        for (const char* threads : {"1", "3", "8"}) {
          const Outcome r =
              Spawn({QZC_DELAYED, "showers", "--frame", frame, "--threads", threads, path},
                    {std::string("QZC_CHUNK_BYTES=") + chunk});
          const std::string what = std::string(c.name) + " " + frame + ", chunks of " + chunk +
                                   " bytes, " + threads + " threads";
          EXPECT_EQ(r.status, one.status) << what;
          EXPECT_TRUE(r.out == one.out) << what << ": the output differs";
          EXPECT_EQ(r.err, one.err) << what;
        }
      }
    }
    std::remove(path.c_str());
  }
}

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
