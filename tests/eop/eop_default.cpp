// eop_default MJD [LEAP_LIST]: the library's default IERS table as a program meets it. With
// nothing loaded, one query at MJD (kEOP::AtMJD) and a line "status,origin,kind,name,note"
// after it; given LEAP_LIST, loads that leap-second list and prints the line of the same
// query again (the table is checked afresh against the new leap-second table).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LeapSeconds.h"
#include "QZCEarthOrientation.h"

namespace {

void Line(double mjd) {
  const kEOP::TValues v = kEOP::AtMJD(mjd);
  const kEOP::TTableInfo info = kEOP::Info();
  std::printf("%s,%s,%s,%s,%s\n", kEOP::StatusName(v.fStatus), kEOP::OriginName(info.fOrigin),
              kEOP::KindName(info.fKind), info.fName.c_str(), info.fNote.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const double mjd = std::atof(argv[1]);
  Line(mjd);
  if (argc > 2) {
    std::string error;
    if (!kVornUtil::LoadLeapSecondsList(argv[2], &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    Line(mjd);
  }
  return 0;
}
