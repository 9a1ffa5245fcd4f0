// Fuzz target: kVornUtil::StringDate2GPS reads any byte string as a date text.
//
// Properties, besides no crash, no sanitizer report and no hang:
//   - the text is left unchanged;
//   - a text shorter than 17 characters throws std::out_of_range; any other text either gives
//     a GPS second or throws std::out_of_range (a year before 1980, with the console line, or
//     an instant before the epoch), and a throw leaves the result untouched;
//   - the result is date2gps of the fields read with strtol, plus the leap seconds of that
//     UTC count;
//   - a well-formed text, "YYYY-MM-DD hh:mm:ss" with digits in every field (any separators)
//     and a valid UTC date and time from the epoch on, whose GPS second fits an int,
//     round-trips: kVornUtil::UTCDate of the result shows the same date and time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "FuzzCheck.h"
#include "QZClibrary.h"
#include "TVornUtil.h"

namespace {

using qzcfuzz::Check;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long DaysFromCivil(long long y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

bool Digits(const std::string& text, std::size_t pos, std::size_t n) {
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int Field(const std::string& text, std::size_t pos, std::size_t n) {
  return static_cast<int>(std::strtol(text.substr(pos, n).c_str(), nullptr, 10));
}

int LeapsAtUTC(std::int64_t utc) {
  int n = 0;
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) n += kVornUtil::LeapVal[k] <= utc ? 1 : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qzcfuzz::QuietStdout quiet;
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::string text = original;
  constexpr std::uint64_t kUntouched = 0xfeedfacecafebeefull;
  std::uint64_t gps = kUntouched;
  bool threw = false;
  quiet.Take();
  try {
    kVornUtil::StringDate2GPS(text, gps);
  } catch (const std::out_of_range&) {
    threw = true;
  }
  const std::string out = quiet.Take();
  Check(text == original, "the text is left unchanged");
  Check(!threw || gps == kUntouched, "a throw leaves the result untouched");
  if (size < 17) {
    Check(threw && out.empty(), "a text under 17 characters throws std::out_of_range, silently");
    return 0;
  }

  const int y = Field(text, 0, 4), mo = Field(text, 5, 2), d = Field(text, 8, 2);
  const int h = Field(text, 11, 2), mi = Field(text, 14, 2), s = Field(text, 17, 2);
  if (y < 1980) {
    Check(threw && out == "This year is previous to 1980 when GPS starts!!!\n",
          "a year before 1980 throws with the console line");
    return 0;
  }
  Check(out.empty(), "no console line from 1980 on");
  std::uint64_t count = 0;
  bool beforeEpoch = false;
  try {
    date2gps(y, mo, d, h, mi, s, count);
  } catch (const std::out_of_range&) {
    beforeEpoch = true;
  }
  Check(threw == beforeEpoch, "throws exactly where date2gps does");
  if (threw) return 0;
  Check(gps == count + static_cast<unsigned>(LeapsAtUTC(static_cast<std::int64_t>(count))),
        "date2gps's count plus its leap seconds");

  const bool wellFormed = size >= 19 && Digits(text, 0, 4) && Digits(text, 5, 2) && Digits(text, 8, 2) &&
                          Digits(text, 11, 2) && Digits(text, 14, 2) && Digits(text, 17, 2) &&
                          mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h <= 23 &&
                          mi <= 59 && s <= 59;
  if (!wellFormed || gps > 2147483647u) return 0;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long long days = DaysFromCivil(y, mo, d);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%s %s %2d %02d:%02d:%02d %d",
                kDays[((days % 7) + 11) % 7], kMonths[mo - 1], d, h, mi, s, y);
  Check(kVornUtil::UTCDate(static_cast<int>(gps)) == expected,
        "UTCDate gives the well-formed text's date and time back");
  return 0;
}
