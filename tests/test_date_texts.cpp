// kVornUtil::UTCDate and StringDate2GPS against the way they were first written (gmtime_r and
// snprintf; six std::string::substr copies read by strtol): the same text, the same GPS second,
// the same exception with the same message and the same console line, byte for byte, over
// every leap second, the whole int range and hostile texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "QZClibrary.h"
#include "SplitMix64.h"
#include "StdoutCapture.h"
#include "TVornUtil.h"

namespace {

// --- The first implementations ---------------------------------------------------------------

std::string FormerUTCDate(int gps) {
  static const char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(kVornUtil::UNIXsecond(gps));
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return std::string();
  char text[96];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kWeekdays[tm.tm_wday],
                kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  return text;
}

int FormerField(const std::string& field) {
  return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

// The leap seconds of a UTC count: the entries of LeapVal at or before it (no list is loaded
// in this test).
int LeapsAtUTC(std::int64_t utc) {
  int n = 0;
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) n += kVornUtil::LeapVal[k] <= utc ? 1 : 0;
  return n;
}

void FormerStringDate2GPS(const std::string& text, std::uint64_t& gps) {
  const std::string year = text.substr(0, 4);
  const std::string month = text.substr(5, 2);
  const std::string day = text.substr(8, 2);
  const std::string hour = text.substr(11, 2);
  const std::string minute = text.substr(14, 2);
  const std::string second = text.substr(17, 2);
  std::uint64_t utc = 0;
  date2gps(FormerField(year), FormerField(month), FormerField(day), FormerField(hour),
           FormerField(minute), FormerField(second), utc);
  gps = utc + static_cast<std::uint64_t>(LeapsAtUTC(static_cast<std::int64_t>(utc)));
}

// --- What a call gives -----------------------------------------------------------------------

struct Outcome {
  std::uint64_t gps = 0;
  bool threw = false;
  std::string what;     // the exception's message
  std::string console;  // what the call wrote to standard output
};

template <typename F>
Outcome Call(F f, const std::string& text) {
  qzctest::StdoutCapture capture;
  Outcome o;
  o.gps = 0xfeedfacecafebeefull;
  try {
    f(text, o.gps);
  } catch (const std::out_of_range& e) {
    o.threw = true;
    o.what = e.what();
  }
  o.console = capture.Take();
  return o;
}

std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    out += b >= 0x20 && b < 0x7f ? std::string(1, c) : std::string(hex);
  }
  return '"' + out + '"';
}

// Compares the two on one text; false (after one failure message) when they differ.
bool SameOnText(const std::string& text) {
  const Outcome now = Call(kVornUtil::StringDate2GPS, text);
  const Outcome before = Call(FormerStringDate2GPS, text);
  const bool same = now.threw == before.threw && now.gps == before.gps && now.what == before.what &&
                    now.console == before.console;
  EXPECT_TRUE(same) << Shown(text) << ": gps " << now.gps << " / " << before.gps << ", threw "
                    << now.threw << " / " << before.threw << " '" << now.what << "' / '"
                    << before.what << "', console '" << now.console << "' / '" << before.console
                    << "'";
  return same;
}

// --- UTCDate ---------------------------------------------------------------------------------

TEST(UTCDateAsBefore, EveryLeapSecondTheEndsAndASweepOfTheIntRange) {
  std::vector<int> seconds = {INT_MIN, INT_MIN + 1, -315964801,  -315964800, -1,
                              0,       1,           INT_MAX - 1, INT_MAX};
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    for (int offset = -90; offset <= 90; ++offset)
      seconds.push_back(kVornUtil::LeapVal[k] + k + offset);
  }
  // Every day boundary near the epoch of Unix time and of February 29ths: a stride of an hour
  // and one of a prime number of seconds through the whole range, and random seconds.
  for (std::int64_t g = INT_MIN; g <= INT_MAX; g += 3600) seconds.push_back(static_cast<int>(g));
  for (std::int64_t g = INT_MIN; g <= INT_MAX; g += 999983) seconds.push_back(static_cast<int>(g));
  qzc::SplitMix64 rng(5);
  for (int n = 0; n < 200000; ++n) seconds.push_back(static_cast<int>(rng.Next()));
  int differ = 0;
  for (const int gps : seconds) {
    const std::string now = kVornUtil::UTCDate(gps), before = FormerUTCDate(gps);
    if (now != before && ++differ <= 10) ADD_FAILURE() << gps << ": " << now << " / " << before;
  }
  EXPECT_EQ(differ, 0) << "of " << seconds.size();
}

// --- StringDate2GPS --------------------------------------------------------------------------

TEST(StringDate2GPSAsBefore, ChosenTexts) {
  const std::string nul(1, '\0');
  const std::vector<std::string> texts = {
      "",
      "2",
      "2011",
      "2011-",
      "2011-0",
      "2011-09-1",
      "2011-09-14 0",
      "2011-09-14 01:4",
      "2011-09-14 01:46",  // 16 characters
      "2011-09-14 01:46:",
      "2011-09-14 01:46:2",  // 17, 18
      "2011-09-14 01:46:25",
      "2011-09-14 01:46:25 and more",
      "1979-12-31 23:59:59",
      "1980-01-05 23:59:59",
      "1980-01-06 00:00:00",
      "0000-00-00 00:00:00",
      "    -  -     :  :  ",
      " 2011-9 -1 T 1: 6: 5",
      "+2011+09+14+01+46+25",
      "-2011-09-14 01:46:25",
      "2011--9--4 -1:-6:-5",
      "2011-+9-+4T+1:+6:+5",
      "2011- 9- 4  1: 6: 5",
      "2011-\t9-\n4 \v1:\f6:\r5",
      "2011-0x-1y 0z:4w:2v",
      "201 -09-14 01:46:25",
      "20 1-09-14 01:46:25",
      "2 11-09-14 01:46:25",
      "  11-09-14 01:46:25",
      "2011-99-99 99:99:99",
      "9999-99-99 99:99:99",
      "2011-13-45 99:99:99",
      "2011-00-00 00:00:00",
      "2011- -- -- -: -: -",
      "2011-+-+-+-+-+-+-+-",
      "1980-01-06 00:00:-1",
      "1980-01-06 00:-1:00",
      "1980-01-06 -1:00:00",
      "1980-01-05 24:00:00",
      "1980-01-06 -0:-0:-0",
      "2011" + nul + "09-14 01:46:25",
      "2011-0" + nul + "-14 01:46:25",
      "2011-09-14 01:46:" + nul + "5",
      " " + nul + "11-09-14 01:46:25",
      "2011-09-14 01:46:25" + nul,
      "\xa0"
      "2011-09-14 01:46:25",
      "2011-\xa0"
      "9-14 01:46:25",
      "\x85"
      "011-09-14 01:46:25",
      "2011-09-14 01:46:\xff"
      "5",
  };
  for (const std::string& text : texts) SameOnText(text);
}

// Every leap second's midnight and the seconds around it, as texts.
TEST(StringDate2GPSAsBefore, AroundEveryLeapSecond) {
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    for (int offset = -40; offset <= 40; ++offset) {
      const std::time_t t = static_cast<std::time_t>(kVornUtil::LeapVal[k]) + 315964800 + offset;
      std::tm tm{};
      ASSERT_NE(gmtime_r(&t, &tm), nullptr);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
      SameOnText(text);
    }
  }
}

// Random texts: well-formed dates with characters replaced by hostile ones (white space of every
// kind, signs, NUL, bytes above 0x7f, letters), and texts of random bytes of every length from 0
// to 22.
TEST(StringDate2GPSAsBefore, HostileTexts) {
  static const char kHostile[] = {' ', '\t', '\n', '\v', '\f',   '\r',   '+',    '-', '\0', 'x',
                                  '0', '9',  '5',  ':',  '\xa0', '\x85', '\xff', '.', 'e'};
  qzc::SplitMix64 rng(17);
  int differ = 0;
  for (int n = 0; n < 300000 && differ < 10; ++n) {
    std::string text;
    if (n % 3 != 0) {
      // A well-formed text of a date from 1975 to 2110, then up to five characters replaced.
      const std::time_t t = static_cast<std::time_t>(157766400 + rng.Next() % 4260000000ull);
      std::tm tm{};
      gmtime_r(&t, &tm);
      char buffer[32];
      std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
      text = buffer;
      const int replaced = static_cast<int>(rng.Next() % 6);
      for (int r = 0; r < replaced; ++r)
        text[rng.Next() % text.size()] = kHostile[rng.Next() % sizeof kHostile];
      text.resize(16 + rng.Next() % 6);  // 16 to 21 characters
    } else {
      text.resize(rng.Next() % 23);
      for (char& c : text) c = kHostile[rng.Next() % sizeof kHostile];
      if (text.size() >= 4 && rng.Next() % 2 == 0)
        text.replace(0, 4, "20" + std::to_string(10 + rng.Next() % 90));
    }
    if (!SameOnText(text)) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
