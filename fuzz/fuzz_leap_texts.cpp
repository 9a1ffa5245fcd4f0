// Fuzz target: the two readers of leap-second texts, kVornUtil::ReadLeapSecondsList (the input
// as a leap-seconds.list, through a file) and kVornUtil::ISO2GPS (the input as a UTC text).
//
// Properties, besides no crash, no sanitizer report and no hang:
//   - a refused list gives a message that starts with the file's path and leaves the table
//     untouched; an accepted one starts with the 18 entries of LeapVal, ascends, steps GPS -
//     UTC by +-1 from one entry to the next, has an expiry not before its last entry, and,
//     once loaded, moves Leap by that step at each of its entries after 2017; loading it
//     changes no answer before 2017-01-02, and UseCompiledLeapSeconds restores the table;
//   - ISO2GPS accepts a text only when it is 19 characters, and then GPS2ISO of its GPS second
//     gives the text back (with ' ' for a 'T'); a refusal leaves the GPS second untouched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzCheck.h"
#include "LeapSeconds.h"
#include "TVornUtil.h"

namespace {

using qzcfuzz::Check;

// The scratch file of this process, removed at exit.
struct ScratchFile {
  std::string path = "/tmp/fuzz_leap_texts_" + std::to_string(getpid()) + ".list";
  ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& ListPath() {
  static const ScratchFile file;
  return file.path;
}

void CheckList(const std::string& text) {
  {
    std::FILE* file = std::fopen(ListPath().c_str(), "wb");
    Check(file != nullptr, "the scratch file can be written");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  kVornUtil::TLeapTable table;
  table.fSource = "untouched";
  std::string error;
  if (!kVornUtil::ReadLeapSecondsList(ListPath(), &table, &error)) {
    Check(error.rfind(ListPath() + ":", 0) == 0, "a message starts with the path");
    Check(table.fSource == "untouched", "a refused list leaves the table untouched");
    return;
  }
  Check(table.fSteps.size() >= static_cast<std::size_t>(kVornUtil::LeapValCount),
        "18 entries at least");
  for (std::size_t k = 0; k < table.fSteps.size(); ++k) {
    const kVornUtil::TLeapStep& s = table.fSteps[k];
    Check(s.fGPS == s.fUTC + s.fLeap, "the GPS second of each midnight");
    if (k < static_cast<std::size_t>(kVornUtil::LeapValCount)) {
      Check(s.fUTC == kVornUtil::LeapVal[k] && s.fLeap == static_cast<int>(k) + 1,
            "LeapVal's entries first");
    } else {
      const kVornUtil::TLeapStep& before = table.fSteps[k - 1];
      Check(s.fUTC > before.fUTC && s.fUTC % 86400 == 0, "later midnights");
      Check(s.fLeap - before.fLeap == 1 || s.fLeap - before.fLeap == -1, "steps of one second");
    }
  }
  Check(table.fExpiryNTP - 2524953600 >= table.fSteps.back().fUTC,
        "the expiry after the last entry");

  const int probe[] = {0, 46828800, 1000000000, 1167264017, 1167264018, 1167350416};
  int before[6];
  for (int k = 0; k < 6; ++k) before[k] = kVornUtil::Leap(probe[k]);
  Check(kVornUtil::LoadLeapSecondsList(ListPath(), &error), "a list read is loaded");
  for (int k = 0; k < 6; ++k)
    Check(kVornUtil::Leap(probe[k]) == before[k], "no change before 2017-01-02");
  for (std::size_t k = kVornUtil::LeapValCount; k < table.fSteps.size(); ++k) {
    const kVornUtil::TLeapStep& s = table.fSteps[k];
    if (s.fGPS > INT32_MAX) break;
    const int g = static_cast<int>(s.fGPS);
    Check(kVornUtil::Leap(g) == s.fLeap && kVornUtil::Leap(g - 1) == table.fSteps[k - 1].fLeap,
          "Leap steps at each loaded entry");
  }
  kVornUtil::UseCompiledLeapSeconds();
  Check(kVornUtil::LeapSource() == "compiled-in", "the compiled-in table restored");
}

void CheckISO(const std::string& text) {
  std::int64_t gps = -7;
  std::string error;
  if (!kVornUtil::ISO2GPS(text, &gps, &error)) {
    Check(gps == -7 && !error.empty(), "a refusal writes a reason and no second");
    return;
  }
  Check(text.size() == 19, "19 characters");
  std::string expected = text;
  if (expected[10] == 'T') expected[10] = ' ';
  Check(kVornUtil::GPS2ISO(gps) == expected, "GPS2ISO gives the text back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckList(text);
  CheckISO(text);
  return 0;
}
