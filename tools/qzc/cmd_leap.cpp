// qzc leap: the leap-second table in use, and with --info where it came from and its expiry.
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "LeapSeconds.h"
#include "cli.h"
#include "commands.h"

namespace qzc {
namespace {

// Writes the run's leap-second table as CSV, or with --info one row for each list that was a
// candidate for it. LeapCommand reads the arguments, has Table or Info build the whole text in
// memory, and passes that text to WriteOut. Both builders start from LeapTableInUse. Info collects
// the compiled-in table and one further list, either the one named for the run or the system's,
// and AppendInfoRow marks as in use the valid row whose source matches that of the table in use.
constexpr const char* kHelp =
    "usage: qzc leap [--info] [--leap-seconds FILE]\n"
    "\n"
    "The leap-second table that every conversion of this run uses. One CSV row per change of\n"
    "GPS - UTC since the GPS epoch (1980-01-06 00:00:00 UTC, when GPS - UTC was 0 s and\n"
    "TAI - UTC 19 s), after a header row:\n"
    "  utc       the 00:00:00 UTC from which the new value holds, YYYY-MM-DD hh:mm:ss\n"
    "  gps       the GPS second of that midnight (the leap second before it is gps - 1)\n"
    "  gps_utc   GPS - UTC from then on, seconds\n"
    "  tai_utc   TAI - UTC from then on, seconds (gps_utc + 19)\n"
    "\n"
    "With --info, one row per list considered for the table in use, in place of those:\n"
    "  list         compiled-in, or the path of a leap-seconds.list\n"
    "  origin       compiled, system (tzdata), --leap-seconds or QZC_LEAP_SECONDS\n"
    "  in_use       yes for the table in use, else no\n"
    "  expiry_utc   the last instant the list is known to cover, UTC (empty when refused)\n"
    "  expiry_gps   the same instant as a GPS second\n"
    "  updated_utc  the list's last update (its #$ line; empty when it has none)\n"
    "  sha1         verified (its #h line matched its data), absent (none), or empty\n"
    "  note         why a list is not in use: missing, refused (and why), or expiring no\n"
    "               later than the table in use\n"
    "\n"
    "Which table: --leap-seconds FILE (before or after the command) names a leap-seconds.list\n"
    "of the IERS or NIST to use whatever its expiry; without it QZC_LEAP_SECONDS may name one;\n"
    "a named list that is refused is an error. Otherwise the valid list with the latest expiry\n"
    "among the compiled-in table and /usr/share/zoneinfo/leap-seconds.list (Debian's tzdata)\n"
    "is used, the compiled-in table when they expire together. A list is refused unless its\n"
    "entries fall on midnights, increase, step TAI - UTC by 1 s, agree with the IERS up to\n"
    "2017-01-01 and it has an expiry line (#@); a SHA-1 line (#h), where present, must match.\n"
    "\n"
    "Past the expiry a leap second may have been announced that the table lacks: every\n"
    "subcommand then writes one warning line on standard error, the first time it converts an\n"
    "instant past it, and goes on. To update, fetch a current leap-seconds.list (IERS, NIST, or\n"
    "a newer tzdata) and give it with --leap-seconds FILE or QZC_LEAP_SECONDS=FILE.\n"
    "\n"
    "Exit status 0, or 2 for wrong usage or a named list that is refused.\n";

// An NTP second (since 1900-01-01) as UTC text, "" for none (-1).
std::string NTPText(std::int64_t ntp) {
  // Seconds from 1900-01-01 to 1970-01-01: 25567 days of 86400 s. The NTP second 3692217600
  // becomes Unix 1483228800, which prints as 2017-01-01 00:00:00.
  constexpr std::int64_t kNTPToUnix = 2208988800;
  if (ntp < 0) return std::string();
  const std::time_t unixSecond = static_cast<std::time_t>(ntp - kNTPToUnix);
  std::tm tm{};
  // gmtime_r fails when the year does not fit std::tm; the field is then left empty, as for a list
  // without an update line.
  if (gmtime_r(&unixSecond, &tm) == nullptr) return std::string();
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

struct Considered {
  std::string list, origin;
  bool valid = false;
  // Filled in when valid is true; AppendInfoRow reads the table's fields in that case alone.
  kVornUtil::TLeapTable table;
  std::string note;  // why it is not in use, when it is not
};

// Appends the eight fields of one candidate. A refused list still gets its commas, leaving
// expiry_utc, expiry_gps, updated_utc and sha1 empty, so that note stays in the last column.
void AppendInfoRow(std::string* out, const Considered& c, const std::string& inUse) {
  // The source identifies the table. Validity is tested first, so that a refused list is not
  // matched by whatever its table holds.
  const bool used = c.valid && c.table.fSource == inUse;
  char number[kDoubleChars];
  *out += CsvFieldText(c.list) + ',' + c.origin + ',' + (used ? "yes" : "no") + ',';
  if (c.valid) {
    *out += c.table.fExpiryText + ',';
    *out += std::string(number, AppendInteger(number, c.table.fExpiryGPS)) + ',';
    *out += NTPText(c.table.fUpdatedNTP) + ',';
    *out += c.origin == std::string("compiled") ? ""
            : c.table.fHashVerified             ? "verified"
                                                : "absent";
  } else {
    *out += ",,,";
  }
  *out += ',' + CsvFieldText(used ? std::string() : c.note) + '\n';
}

// Builds the candidate rows first and formats them afterwards, compiled-in row first. The notes
// are set as if no list were in use; AppendInfoRow drops the note of the one that is.
std::string Info() {
  const kVornUtil::TLeapTable inUse = kVornUtil::LeapTableInUse();
  std::vector<Considered> rows;
  Considered compiled;
  compiled.list = "compiled-in";
  compiled.origin = "compiled";
  compiled.valid = true;
  compiled.table = kVornUtil::CompiledLeapTable();
  // Empty when no list was named for this run, which decides both the compiled-in row's note and
  // which second list is looked at.
  const std::string named = LeapSecondsExplicitPath();
  compiled.note = named.empty() ? "expires no later than the table in use"
                                : std::string("a list was named by ") + LeapSecondsExplicitOrigin();
  rows.push_back(compiled);
  const auto consider = [&](const std::string& path, const char* origin) {
    Considered c;
    c.list = path;
    c.origin = origin;
    std::string error;
    // The list in use was read at the start of the run: read once (a pipe reads only once).
    if (path == inUse.fSource) {
      // This list has already been accepted as the table in use, so it is valid without a second
      // reading.
      c.valid = true;
      c.table = inUse;
    } else {
      c.valid = kVornUtil::ReadLeapSecondsList(path, &c.table, &error);
    }
    if (c.valid) {
      c.note = "expires no later than the table in use";
    } else if (access(path.c_str(), F_OK) != 0) {
      // Looked up after the reading has failed, to tell a path that does not exist from a file
      // that was read and refused.
      c.note = "missing";
    } else {
      c.note = "refused: " + error;
    }
    rows.push_back(c);
  };
  // A named list takes the system list's place, so the system list gets no row then.
  if (named.empty()) {
    consider(kVornUtil::SystemLeapSecondsList, "system");
  } else {
    consider(named, LeapSecondsExplicitOrigin());
  }

  std::string out = "list,origin,in_use,expiry_utc,expiry_gps,updated_utc,sha1,note\n";
  for (const Considered& c : rows) AppendInfoRow(&out, c, inUse.fSource);
  return out;
}

std::string Table() {
  const kVornUtil::TLeapTable table = kVornUtil::LeapTableInUse();
  std::string out = "utc,gps,gps_utc,tai_utc\n";
  char number[kDoubleChars];
  // One row per step, in the table's own order.
  for (const kVornUtil::TLeapStep& step : table.fSteps) {
    out += kVornUtil::GPS2ISO(step.fGPS) + ',';
    out += std::string(number, AppendInteger(number, step.fGPS)) + ',';
    out += std::string(number, AppendInteger(number, step.fLeap)) + ',';
    // TAI - GPS is a constant 19 s, so a step to GPS - UTC = 18 is written with tai_utc 37.
    out += std::string(number, AppendInteger(number, step.fLeap + 19)) + '\n';
  }
  return out;
}

}  // namespace

int LeapCommand(int argc, char** argv) {
  bool info = false;
  std::vector<std::string_view> values;
  if (const int status = ReadArguments("leap", argc, argv, kHelp, "--info", &info, &values);
      status != kArgsRead)
    return status;
  // The command has no positional arguments; the first one found is quoted in the error.
  if (!values.empty()) return Usage("leap", "unexpected argument " + Quoted(values[0]));
  return WriteOut("leap", info ? Info() : Table()) ? kExitOk : kExitUsage;
}

}  // namespace qzc
