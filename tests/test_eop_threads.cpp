// Loads of Earth orientation tables racing queries: one thread swaps between the two excerpts
// and no table while seven query; every answer must be, bit for bit, the answer of one of the
// three states (never a mixture of two tables, never a freed one), and Info() must describe
// one whole table. Likewise leap-second tables swapped while seven threads query a table that
// passes only one of them (the table checked again on every change), and the default chosen
// again meanwhile. Under ThreadSanitizer (preset tsan) a data race fails the test as well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LeapLists.h"
#include "LeapSeconds.h"
#include "QZCEarthOrientation.h"

namespace {

const std::string kFixtures = QZC_EOP_FIXTURES;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint64_t Bits(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// One query's answer as comparable bits.
struct Answer {
  std::uint64_t fDUT1, fX, fY;
  int fStatus;
  bool operator==(const Answer& o) const {
    return fDUT1 == o.fDUT1 && fX == o.fX && fY == o.fY && fStatus == o.fStatus;
  }
};
Answer Of(const kEOP::TValues& v) {
  return {Bits(v.fDUT1), Bits(v.fXp), Bits(v.fYp), static_cast<int>(v.fStatus)};
}

// The instants: inside both excerpts, at their edges and outside; GPS seconds around the leap
// second at the end of 2016.
const std::vector<double> kMJDs = {57736.5, 57738.25, 57745.0, 57750.5, 57753.999, 57754.0,
                                   57763.5, 57768.0,  57772.3, 57780.0, -1e300,    1e300};
const std::vector<double> kGPS = {1166400017.5, 1167264016.5, 1167264017.0, 1167264018.0,
                                  1168000000.0};

std::vector<Answer> All() {
  std::vector<Answer> answers;
  for (double m : kMJDs) answers.push_back(Of(kEOP::AtMJD(m)));
  for (double g : kGPS) answers.push_back(Of(kEOP::AtGPS(g)));
  return answers;
}

TEST(EarthOrientationThreads, LoadsRacingQueries) {
  const std::string c04 = ReadFile(kFixtures + "/eopc04_excerpt.txt");
  const std::string finals = ReadFile(kFixtures + "/finals2000A_excerpt.txt");
  // The answers of each state, single-threaded: 0 C04, 1 finals2000A, 2 no table.
  std::vector<std::vector<Answer>> states;
  ASSERT_TRUE(kEOP::LoadText(c04, "c04").fOK);
  states.push_back(All());
  ASSERT_TRUE(kEOP::LoadText(finals, "finals").fOK);
  states.push_back(All());
  kEOP::Unload();
  states.push_back(All());
  ASSERT_NE(states[0][3].fDUT1, states[1][3].fDUT1);  // the states are told apart

  std::atomic<bool> settled{false};
  std::atomic<int> stale{0};
  std::atomic<int> mismatches{0};
  std::atomic<long> queries{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 7; ++t) {
    threads.emplace_back([&, t] {
      long n = 0;
      for (;;) {
        // Once the last load has returned, this thread's next queries must see its table. Each
        // thread queries at least once before it looks, whenever the scheduler runs it.
        if (n > 0 && settled.load()) {
          if (!(All() == states[0])) ++stale;
          break;
        }
        for (std::size_t i = 0; i < kMJDs.size() + kGPS.size(); ++i) {
          const std::size_t k = (i + static_cast<std::size_t>(t)) % (kMJDs.size() + kGPS.size());
          const Answer a = k < kMJDs.size() ? Of(kEOP::AtMJD(kMJDs[k]))
                                            : Of(kEOP::AtGPS(kGPS[k - kMJDs.size()]));
          if (!(a == states[0][k] || a == states[1][k] || a == states[2][k])) ++mismatches;
          ++n;
        }
        const kEOP::TTableInfo info = kEOP::Info();
        const bool whole =
            (info.fName == "c04" && info.fRows == 32 && info.fKind == kEOP::Kind::C04) ||
            (info.fName == "finals" && info.fRows == 35 && info.fKind == kEOP::Kind::Finals2000A) ||
            (info.fName.empty() && info.fRows == 0 && info.fKind == kEOP::Kind::None);
        if (!whole) ++mismatches;
      }
      queries += n;
    });
  }
  for (int round = 0; round < 150; ++round) {
    EXPECT_TRUE(kEOP::LoadText(c04, "c04").fOK);
    EXPECT_TRUE(kEOP::LoadText(finals, "finals").fOK);
    EXPECT_FALSE(kEOP::LoadText(c04.substr(0, c04.size() / 2) + "garbage\n", "bad").fOK);
    kEOP::Unload();
  }
  EXPECT_TRUE(kEOP::LoadText(c04, "c04").fOK);  // no ASSERT here: the threads wait for `settled`
  settled = true;
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(stale.load(), 0);
  EXPECT_GT(queries.load(), 0);
  EXPECT_TRUE(All() == states[0]);
}

TEST(EarthOrientationThreads, LeapTablesAndTheDefaultRacingQueries) {
  // Six days of 2027 whose UT1 - UTC shows the leap second at the end of 2027-06-30: in use
  // with the leap-second list that has it, out of use (no table) with the compiled-in one.
  std::string c04;
  for (int k = 0; k < 6; ++k) {
    const int day = 28 + k, month = day > 30 ? 7 : 6;
    char line[256];
    std::snprintf(line, sizeof line,
                  "2027%4d%4d%7d   0.100000   0.300000%12.7f   0.0010000   0.000000   0.000000"
                  "   0.000000   0.000000  0.0000000  0.0000000    0.000000    0.000000\n",
                  month, month == 7 ? day - 30 : day, 61584 + k, -0.3 - 0.001 * k + (k >= 3));
    c04 += line;
  }
  const std::string dir = testing::TempDir() + "eop_threads_" + std::to_string(getpid());
  const std::string list = dir + "_future.list", table = dir + "_2027.txt";
  std::ofstream(list, std::ios::binary) << qzctest::kFutureList;
  std::ofstream(table, std::ios::binary) << c04;
  setenv("QZC_EOP", table.c_str(), 1);
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(list, nullptr));
  ASSERT_TRUE(kEOP::UseDefault().fOK);
  const std::vector<double> mjds = {61584.5, 61586.75, 61587.5, 61589.0};
  std::vector<Answer> inUse, none;
  for (double m : mjds) inUse.push_back(Of(kEOP::AtMJD(m)));
  kVornUtil::UseCompiledLeapSeconds();
  for (double m : mjds) none.push_back(Of(kEOP::AtMJD(m)));
  ASSERT_EQ(none[2].fStatus, static_cast<int>(kEOP::Status::NoTable));
  ASSERT_EQ(inUse[2].fStatus, static_cast<int>(kEOP::Status::Inside));

  std::atomic<bool> settled{false};
  std::atomic<int> mismatches{0}, stale{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 7; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        if (settled.load()) {
          for (std::size_t k = 0; k < mjds.size(); ++k)
            if (!(Of(kEOP::AtMJD(mjds[k])) == inUse[k])) ++stale;
          break;
        }
        for (std::size_t k = 0; k < mjds.size(); ++k) {
          const Answer a = Of(kEOP::AtMJD(mjds[k]));
          if (!(a == inUse[k] || a == none[k])) ++mismatches;
        }
        const kEOP::TTableInfo info = kEOP::Info();
        const bool whole =
            info.fName == table && (info.fKind == kEOP::Kind::C04) == (info.fRows == 6);
        if (!whole) ++mismatches;
      }
    });
  }
  for (int round = 0; round < 150; ++round) {
    EXPECT_TRUE(kVornUtil::LoadLeapSecondsList(list, nullptr));
    kVornUtil::UseCompiledLeapSeconds();
    if (round % 30 == 0) kEOP::UseDefault();  // read afresh, refused or not
  }
  EXPECT_TRUE(kVornUtil::LoadLeapSecondsList(list, nullptr));
  EXPECT_TRUE(kEOP::UseDefault().fOK);
  settled = true;
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(stale.load(), 0);
  kVornUtil::UseCompiledLeapSeconds();
  setenv("QZC_EOP", "none", 1);
  kEOP::Unload();
  std::remove(list.c_str());
  std::remove(table.c_str());
}

}  // namespace
