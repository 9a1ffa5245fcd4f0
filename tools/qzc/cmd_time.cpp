// qzc time: the time scales of GPS seconds, and the GPS second of a UTC date.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QZClibrary.h"
#include "TVornUtil.h"
#include "cli.h"
#include "commands.h"

namespace qzc {
namespace {

constexpr const char* kHelp =
    "usage: qzc time GPS_SECOND...\n"
    "       qzc time --utc \"YYYY-MM-DD hh:mm:ss\"...\n"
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
    "Numbers are printed with the fewest digits that read back to the same double.\n"
    "Exit status 0, or 2 for wrong usage (then nothing is written).\n";

constexpr int kMaxGPS = INT_MAX;  // kVornUtil takes GPS seconds as int

// GPS second `gps` is a leap second (23:59:60 UTC) when the next one counts one more.
bool IsLeapSecond(int gps) { return gps < kMaxGPS && kVornUtil::Leap(gps + 1) > kVornUtil::Leap(gps); }

void TwoDigits(std::string* out, int value) {
  *out += static_cast<char>('0' + value / 10);
  *out += static_cast<char>('0' + value % 10);
}

void AppendRow(std::string* out, int gps) {
  const int leap = kVornUtil::Leap(gps);
  const std::int64_t unixSecond = kVornUtil::UNIXsecond(gps);
  // The leap second reads as 23:59:60 of the day it ends; its Unix second is the next day's.
  const bool leapSecond = IsLeapSecond(gps);
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  kVornUtil::UTC2Date(static_cast<long>(unixSecond - (leapSecond ? 1 : 0)), day, month, year, hour,
                      minute, second);
  if (leapSecond) second = 60;
  double jd = 0, jdBase = 0, jdDays = 0;
  gps2jd(static_cast<std::uint32_t>(gps), &jd);
  gps2jd(static_cast<std::uint32_t>(gps), &jdBase, &jdDays);
  // MJD from the split date: the base's offset 44244 is exact, so the day count keeps its digits.
  const double mjd = (jdBase - 2400000.5) + jdDays;

  char number[kDoubleChars];
  *out += std::string(number, AppendInteger(number, gps));
  *out += ',';
  *out += std::to_string(year);
  *out += '-';
  TwoDigits(out, month);
  *out += '-';
  TwoDigits(out, day);
  *out += ' ';
  TwoDigits(out, hour);
  *out += ':';
  TwoDigits(out, minute);
  *out += ':';
  TwoDigits(out, second);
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

bool Digits(std::string_view text, std::size_t at, std::size_t count, int* value) {
  *value = 0;
  for (std::size_t k = at; k < at + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    *value = *value * 10 + (text[k] - '0');
  }
  return true;
}

// The GPS second of a UTC date text, or an error message.
bool GPSOfUTC(std::string_view text, int* gps, std::string* error) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const bool shape = text.size() == 19 && text[4] == '-' && text[7] == '-' &&
                     (text[10] == ' ' || text[10] == 'T') && text[13] == ':' && text[16] == ':' &&
                     Digits(text, 0, 4, &year) && Digits(text, 5, 2, &month) &&
                     Digits(text, 8, 2, &day) && Digits(text, 11, 2, &hour) &&
                     Digits(text, 14, 2, &minute) && Digits(text, 17, 2, &second);
  if (!shape) {
    *error = "UTC date " + Quoted(text) + " is not of the form YYYY-MM-DD hh:mm:ss";
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool dateOk = month >= 1 && month <= 12 && day >= 1 &&
                      day <= kDays[month - 1] + (month == 2 ? leapyear(year) : 0);
  if (!dateOk || hour > 23 || minute > 59 || second > 60) {
    *error = "UTC date " + Quoted(text) + " is not a valid date and time";
    return false;
  }
  if (year < 1980 || (year == 1980 && month == 1 && day < 6)) {
    *error = "UTC date " + Quoted(text) + " is before the GPS epoch, 1980-01-06 00:00:00";
    return false;
  }
  // Second 60 is read as second 59 plus one, then must be a leap second.
  std::string fields(text);
  if (second == 60) fields.replace(17, 2, "59");
  std::uint64_t count = 0;
  try {
    kVornUtil::StringDate2GPS(fields, count);
  } catch (const std::exception&) {
    count = UINT64_MAX;  // unreachable after the checks above; reported as out of range
  }
  if (second == 60) ++count;
  if (count > static_cast<std::uint64_t>(kMaxGPS)) {
    *error = "UTC date " + Quoted(text) + " is after GPS second 2147483647 (2048-01-24 03:13:49)";
    return false;
  }
  *gps = static_cast<int>(count);
  if (second == 60 && !IsLeapSecond(*gps)) {
    *error = "UTC date " + Quoted(text) + " has second 60 but no leap second was inserted there";
    return false;
  }
  return true;
}

}  // namespace

int TimeCommand(int argc, char** argv) {
  bool fromUTC = false;
  std::vector<std::string_view> values;
  if (const int status = ReadArguments("time", argc, argv, kHelp, "--utc", &fromUTC, &values);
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
      return Usage("time", "GPS second " + Quoted(value) +
                               " is not a whole number from 0 to 2147483647");
    }
    seconds.push_back(gps);
  }

  std::string out = "gps,utc,unix,jd,mjd,leap\n";
  for (const int gps : seconds) AppendRow(&out, gps);
  return WriteOut("time", out) ? kExitOk : kExitUsage;
}

}  // namespace qzc
