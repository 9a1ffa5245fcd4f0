// Fuzz target: kEOP::LoadText reads any byte string as an IERS Earth orientation file.
//
// Properties, besides no crash, no sanitizer report and no hang:
//   - a refusal names a line from 0 to the number of lines of the text, gives a reason, and
//     leaves the table in use as it was (the seed table, loaded once);
//   - an accepted text gives a table of at least two rows, rows = last - first + 1, and its
//     values everywhere (rows, between them, outside) within the ranges the validation
//     demands, |x|, |y| < 1 arcsec and |UT1 - UTC| < 1 s, with the statuses of their places
//     (between the rows around a leap second UT1 - UTC may pass 1 s by the 0.01 s that a day's
//     change may differ from the step).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "QZCEarthOrientation.h"

namespace {

using qzcfuzz::Check;

// A small table of two days that every refused input must leave in use.
const char kSeed[] =
    "2016  12  15  57737   0.113006   0.267433  -0.3902622   0.0012599  -0.000112  -0.000290"
    "   0.000059   0.000045  0.0000143  0.0000132    0.000037    0.000033\n"
    "2016  12  16  57738   0.111724   0.267275  -0.3914918   0.0012507  -0.000106  -0.000286"
    "   0.000059   0.000045  0.0000132  0.0000132    0.000037    0.000033\n";

void CheckValues(const kEOP::TValues& v) {
  Check(std::fabs(v.fDUT1) < 1.0100001 && std::fabs(v.fXp) < 1 && std::fabs(v.fYp) < 1,
        "values out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool seeded = kEOP::LoadText(kSeed, "seed").fOK;
  Check(seeded, "the seed table loads");
  const std::string text(reinterpret_cast<const char*>(data), size);
  long lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;

  const kEOP::TLoadResult r = kEOP::LoadText(text, "fuzz");
  const kEOP::TTableInfo info = kEOP::Info();
  if (!r.fOK) {
    Check(r.fLine >= 0 && r.fLine <= lines, "the line of a refusal is in the text");
    Check(!r.fReason.empty() && !r.fMessage.empty(), "a refusal says why");
    Check(info.fName == "seed" && info.fFirstMJD == 57737 && info.fRows == 2,
          "a refusal changes nothing");
    return 0;
  }
  Check(info.fName == "fuzz" && info.fRows >= 2 && info.fRows == info.fLastMJD - info.fFirstMJD + 1,
        "an accepted table describes itself");
  Check(info.fLastObservedMJD >= info.fFirstMJD - 1 && info.fLastObservedMJD <= info.fLastMJD,
        "the last observed day lies in the table");
  for (double f : {0.0, 0.25, 0.999999}) {
    for (int k = 0; k + 1 < info.fRows && k < 64; ++k) {
      const kEOP::TValues v = kEOP::AtMJD(info.fFirstMJD + k + f);
      CheckValues(v);
      Check(v.fStatus == kEOP::Status::Inside || v.fStatus == kEOP::Status::Predicted,
            "inside the table");
    }
  }
  const kEOP::TValues before = kEOP::AtMJD(info.fFirstMJD - 0.5),
                      after = kEOP::AtMJD(info.fLastMJD);
  CheckValues(before);
  CheckValues(after);
  Check(before.fStatus == kEOP::Status::Before && after.fStatus == kEOP::Status::After,
        "outside the table");
  Check(kEOP::LoadText(kSeed, "seed").fOK, "the seed table loads again");
  return 0;
}
