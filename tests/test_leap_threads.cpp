// Loading a leap-second list while other threads convert: one thread swaps between the
// compiled-in table and two lists (one with an invented leap second at the end of 2027-06-30),
// seven threads convert meanwhile. Every answer must be the answer of one of the three tables
// (the very answer for instants before 2027, where they agree). Under ThreadSanitizer (preset
// tsan) a data race fails the test as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LeapSeconds.h"
#include "QZClibrary.h"
#include "TQZSky.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

namespace {

// The IERS entries 1972-2017 (NTP seconds, TAI - UTC), a list's expiry line and more lines.
std::string List(const std::string& extra) {
  static const char* const kEntries[] = {
      "2272060800 10", "2287785600 11", "2303683200 12", "2335219200 13", "2366755200 14",
      "2398291200 15", "2429913600 16", "2461449600 17", "2492985600 18", "2524521600 19",
      "2571782400 20", "2603318400 21", "2634854400 22", "2698012800 23", "2776982400 24",
      "2840140800 25", "2871676800 26", "2918937600 27", "2950473600 28", "2982009600 29",
      "3029443200 30", "3076704000 31", "3124137600 32", "3345062400 33", "3439756800 34",
      "3550089600 35", "3644697600 36", "3692217600 37"};
  std::string text = "#@ 4054752000\n";  // 2028-06-28
  for (const char* e : kEntries) text += std::string(e) + "\n";
  return text + extra;
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "leap_threads_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One round of conversions, each answer as a text.
std::vector<std::string> Convert() {
  std::vector<std::string> out;
  auto bits = [](double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return std::to_string(b);
  };
  // 1498435218 is the invented leap second; the others lie before 2027 or after it.
  for (const int gps : {1000000000, 1498435217, 1498435218, 1498435219, 1600000000, 2147483647}) {
    out.push_back(std::to_string(kVornUtil::Leap(gps)));
    out.push_back(std::to_string(kVornUtil::UNIXsecond(gps)));
    double jd = 0;
    gps2jd(static_cast<std::uint32_t>(gps), &jd);
    out.push_back(bits(jd));
    out.push_back(kVornUtil::UTCDate(gps));
    out.push_back(kVornUtil::GPS2ISO(gps));
    TShowerParams shower;
    shower.fU = 0.3;
    shower.fV = -0.4;
    shower.fGPSSecond = static_cast<std::uint32_t>(gps);
    TQZSky sky;
    sky.SetPoint(shower);
    out.push_back(bits(sky.fRA));
    out.push_back(bits(shower.Ra()));
    out.push_back(std::to_string(kVornUtil::PastLeapExpiry(gps)));
    out.push_back(kVornUtil::LeapExpiryWarning(gps));
  }
  for (const char* text : {"2011-09-14 01:46:25", "2027-06-30 23:59:60", "2027-07-01 00:00:00"}) {
    std::int64_t gps = -1;
    out.push_back(kVornUtil::ISO2GPS(text, &gps, nullptr) ? std::to_string(gps) : "refused");
    std::uint64_t old = 0;
    kVornUtil::StringDate2GPS(text, old);
    out.push_back(std::to_string(old));
  }
  out.push_back(std::to_string(kVornUtil::LeapExpiryGPS()));
  out.push_back(kVornUtil::LeapExpiryText());
  out.push_back(kVornUtil::LeapSource());
  const kVornUtil::TLeapTable table = kVornUtil::LeapTableInUse();
  out.push_back(std::to_string(table.fSteps.size()) + " " + table.fSource + " " +
                table.fExpiryText);
  return out;
}

TEST(LeapThreads, ConvertingWhileListsAreLoaded) {
  const std::string future = WriteFile("future.list", List("4023388800 38\n"));  // 2027-07-01
  const std::string plain = WriteFile("plain.list", List(""));
  std::string error;
  // The answers under each table, in one thread.
  std::vector<std::vector<std::string>> expected;
  kVornUtil::UseCompiledLeapSeconds();
  expected.push_back(Convert());
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future, &error)) << error;
  expected.push_back(Convert());
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(plain, &error)) << error;
  expected.push_back(Convert());
  kVornUtil::UseCompiledLeapSeconds();
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[0], expected[2]);

  std::atomic<bool> done{false};
  std::atomic<int> wrong{0}, rounds{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 7; ++t) {
    readers.emplace_back([&] {
      for (int round = 0; round < 20 || !done.load(); ++round) {
        const std::vector<std::string> got = Convert();
        for (size_t k = 0; k < got.size(); ++k) {
          bool known = false;
          for (const auto& answers : expected) known = known || got[k] == answers[k];
          if (!known) ++wrong;
        }
        ++rounds;
      }
    });
  }
  std::thread loader([&] {
    std::string reason;
    for (int k = 0; k < 300; ++k) {
      if (!kVornUtil::LoadLeapSecondsList(k % 2 == 0 ? future : plain, &reason)) ++wrong;
      if (k % 3 == 0) kVornUtil::UseCompiledLeapSeconds();
      if (k % 50 == 0) kVornUtil::LoadFreshestLeapSecondsList({plain, future}, "", nullptr);
    }
    done = true;
  });
  loader.join();
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(rounds.load(), 140);
  kVornUtil::UseCompiledLeapSeconds();
  EXPECT_EQ(Convert(), expected[0]);
}

}  // namespace
