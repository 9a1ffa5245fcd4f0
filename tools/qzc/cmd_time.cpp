// qzc time: the time scales of GPS seconds, and the GPS second of a UTC date.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "LeapSeconds.h"
#include "QZClibrary.h"
#include "TVornUtil.h"
#include "cli.h"
#include "commands.h"

namespace qzc {
namespace {

constexpr const char* kHelp =
    "usage: qzc time [--] GPS_SECOND...\n"
    "       qzc time (-u | --utc) [--] \"YYYY-MM-DD hh:mm:ss\"...\n"
    "\n"
    "Time scales of GPS seconds. For each argument one CSV row, after a header row:\n"
    "  gps    GPS second: seconds since 1980-01-06 00:00:00 UTC, leap seconds included,\n"
    "         a whole number from 0 to 2147483647 (2048-01-24)\n"
    "  utc    UTC date and time, YYYY-MM-DD hh:mm:ss (hh:mm:60 during a leap second)\n"
    "  unix   Unix second (a leap second shares the Unix second of the second after it)\n"
    "  jd     Julian Date of the UTC instant, leap seconds removed\n"
    "  mjd    Modified Julian Date, JD - 2400000.5\n"
    "  leap   leap seconds between the GPS scale and UTC\n"
    "\n"
    "With --utc every argument is a UTC date and time, from 1980-01-06 00:00:00 to\n"
    "2048-01-24 03:13:49 ('T' may stand for the blank; second 60 only in a leap second),\n"
    "and its row is that of its GPS second.\n"
    "\n"
    "Numbers are printed with the fewest digits that read back to the same double, in fixed\n"
    "notation where that needs at most 17 digits. Exit status 0, or 2 for wrong usage (then\n"
    "nothing is written) or a failed write. Leap seconds come from the table in use ('qzc leap\n"
    "--help'; --leap-seconds FILE gives one): an instant past its expiry gets one warning\n"
    "line on standard error.\n";

constexpr int kMaxGPS = INT_MAX;  // kVornUtil takes GPS seconds as int

void AppendRow(std::string* out, int gps) {
  const int leap = kVornUtil::Leap(gps);
  const std::int64_t unixSecond = kVornUtil::UNIXsecond(gps);
  double jd = 0, jdBase = 0, jdDays = 0;
  gps2jd(static_cast<std::uint32_t>(gps), &jd);
  gps2jd(static_cast<std::uint32_t>(gps), &jdBase, &jdDays);
  // MJD from the split date: the base's offset 44244 is exact, so the day count keeps its digits.
  const double mjd = (jdBase - 2400000.5) + jdDays;

  char number[kDoubleChars];
  *out += std::string(number, AppendInteger(number, gps));
  *out += ',';
  *out += kVornUtil::GPS2ISO(gps);  // a leap second reads as 23:59:60 of the day it ends
  *out += ',';
  *out += std::string(number, AppendInteger(number, unixSecond));
  *out += ',';
  *out += DoubleText(jd);
  *out += ',';
  *out += DoubleText(mjd);
  *out += ',';
  *out += std::string(number, AppendInteger(number, leap));
  *out += '\n';
}

// The GPS second of a UTC date text, or an error message.
bool GPSOfUTC(std::string_view text, int* gps, std::string* error) {
  const std::string fields(text);
  std::int64_t count = 0;
  std::string reason;
  if (!kVornUtil::ISO2GPS(fields, &count, &reason)) {
    // Second 60 past the last GPS second reads as out of range, whether or not a leap second
    // falls there.
    std::int64_t before = 0;
    if (fields.size() == 19 && fields.compare(17, 2, "60") == 0 &&
        kVornUtil::ISO2GPS(fields.substr(0, 17) + "59", &before, nullptr) && before >= kMaxGPS) {
      count = static_cast<std::int64_t>(kMaxGPS) + 1;
    } else {
      *error = "UTC date " + Quoted(text) + " " + reason;
      return false;
    }
  }
  if (count > kMaxGPS) {
    *error = "UTC date " + Quoted(text) + " is after GPS second 2147483647 (2048-01-24 03:13:49)";
    return false;
  }
  *gps = static_cast<int>(count);
  return true;
}

}  // namespace

int TimeCommand(int argc, char** argv) {
  bool fromUTC = false;
  std::vector<std::string_view> values;
  if (const int status =
          ReadArguments("time", argc, argv, kHelp, "--utc", &fromUTC, &values, nullptr, "-u");
      status != kArgsRead)
    return status;
  if (values.empty())
    return Usage("time", fromUTC ? "expected UTC dates after --utc" : "expected GPS seconds");

  std::vector<int> seconds;
  for (const std::string_view value : values) {
    int gps = 0;
    std::string error;
    if (fromUTC) {
      if (!GPSOfUTC(value, &gps, &error)) return Usage("time", error);
    } else if (!ParseInt(value, &gps) || gps < 0) {
      return Usage("time",
                   "GPS second " + Quoted(value) + " is not a whole number from 0 to 2147483647");
    }
    seconds.push_back(gps);
  }

  std::string out = "gps,utc,unix,jd,mjd,leap\n";
  for (const int gps : seconds) {
    NoteInstant(gps);
    AppendRow(&out, gps);
  }
  return WriteOut("time", out) ? kExitOk : kExitUsage;
}

}  // namespace qzc
