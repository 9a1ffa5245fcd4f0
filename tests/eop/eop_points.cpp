// eop_points FILE: loads an IERS file with kEOP::Load and, for each line "mjd X" or "gps X" of
// standard input, prints "UT1-UTC x y status" of kEOP::AtMJD or kEOP::AtGPS with 17 digits,
// which read back to the same doubles. The first line out describes the table:
// "kind first_mjd last_mjd last_observed_mjd rows". A refused file: the message on standard
// error, exit status 1. Driven by test_eop_astropy.py.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "QZCEarthOrientation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: eop_points FILE < points\n", stderr);
    return 2;
  }
  const kEOP::TLoadResult loaded = kEOP::Load(argv[1]);
  if (!loaded.fOK) {
    std::fprintf(stderr, "eop_points: %s\n", loaded.fMessage.c_str());
    return 1;
  }
  const kEOP::TTableInfo info = kEOP::Info();
  std::printf("%s %d %d %d %d\n", info.fKind == kEOP::Kind::C04 ? "C04" : "finals2000A",
              info.fFirstMJD, info.fLastMJD, info.fLastObservedMJD, info.fRows);
  std::string scale, number;
  while (std::cin >> scale >> number) {
    const double t = std::strtod(number.c_str(), nullptr);
    const kEOP::TValues v = scale == "gps" ? kEOP::AtGPS(t) : kEOP::AtMJD(t);
    std::printf("%.17g %.17g %.17g %s\n", v.fDUT1, v.fXp, v.fYp,
                v.fStatus == kEOP::Status::NoTable    ? "no-table"
                : v.fStatus == kEOP::Status::NotATime ? "not-a-time"
                                                      : kEOP::StatusName(v.fStatus));
  }
  return 0;
}
