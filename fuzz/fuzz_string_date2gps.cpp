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
#include <stdexcept>
#include <string>

#include "CivilCalendar.h"
#include "FuzzCheck.h"
#include "LibraryReadings.h"
#include "QZClibrary.h"
#include "StdoutCapture.h"
#include "TVornUtil.h"

namespace {

using qzcfuzz::Check;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qzctest::StdoutCapture quiet;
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

  const auto [y, mo, d, h, mi, s] = qzctest::ReadDateText(text);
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
  Check(gps == count + static_cast<unsigned>(qzctest::LeapsAtUTC(static_cast<std::int64_t>(count))),
        "date2gps's count plus its leap seconds");

  const bool wellFormed = size >= 19 && Digits(text, 0, 4) && Digits(text, 5, 2) &&
                          Digits(text, 8, 2) && Digits(text, 11, 2) && Digits(text, 14, 2) &&
                          Digits(text, 17, 2) && mo >= 1 && mo <= 12 && d >= 1 &&
                          d <= DaysInMonth(y, mo) && h <= 23 && mi <= 59 && s <= 59;
  if (!wellFormed || gps > 2147483647u) return 0;
  const std::int64_t unixSecond = qzctest::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  Check(kVornUtil::UTCDate(static_cast<int>(gps)) == qzctest::AsctimeText(unixSecond),
        "UTCDate gives the well-formed text's date and time back");
  return 0;
}
