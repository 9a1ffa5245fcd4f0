// qzc eop: the Earth orientation table in use (UT1 - UTC and polar motion of the IERS), where it
// came from and what it spans.
#include <string>
#include <string_view>
#include <vector>

#include "QZCEarthOrientation.h"
#include "cli.h"
#include "commands.h"

namespace qzc {
namespace {

// Prints one CSV row under a header for the Earth orientation table that a run would use. The
// command first reads its arguments, which also puts the leap-second table in use, then sets up
// the orientation table, and only then builds the row from the library's shared table state. The
// text is built whole before it is written, and having no table is a normal result with its own
// row shape, not an error.
constexpr const char* kHelp =
    "usage: qzc eop [--eop FILE]\n"
    "\n"
    "The Earth orientation table that the ICRS road of this run uses (qzc showers and qzc\n"
    "local with --frame icrs, where --dut1, --xp and --yp are not given): UT1 - UTC and polar\n"
    "motion, interpolated between its daily rows as astropy does. One CSV row after a header:\n"
    "  file               the IERS file in use, or the one tried (empty for none)\n"
    "  origin             why this table: --eop, QZC_EOP, configured (the file fixed when the\n"
    "                     library was built), or none (nothing named or configured)\n"
    "  kind               EOP 14 C04, finals2000A, or none (no table: DUT1 = 0, no polar\n"
    "                     motion)\n"
    "  first_mjd          MJD of the first row (its 0h UTC)\n"
    "  last_mjd           MJD of the last row; outside the rows the first or last is held\n"
    "  first_utc          the first row's date, YYYY-MM-DD\n"
    "  last_utc           the last row's date\n"
    "  last_observed_utc  the last row whose values are not predictions (empty when none is)\n"
    "  predictions        yes when rows after it are predictions (finals2000A), else no\n"
    "  rows               number of daily rows\n"
    "  note               why no table is in use: none asked, no file named or configured,\n"
    "                     missing, or refused (and why)\n"
    "\n"
    "Which table: --eop FILE (before or after the command) names an IERS EOP 14 C04 series\n"
    "(eopc04_IAU2000.62-now) or a finals2000A file (.all, .data or .daily); without it QZC_EOP\n"
    "may name one; 'none' for either asks for no table; a named file that is refused, or that\n"
    "is not a regular file (a FIFO, say), is an error. Otherwise the file fixed when the\n"
    "library was built is used (astropy's bundled C04 series where python3-astropy was\n"
    "installed, or the file given to CMake as QZC_EOP_FILE), no table without one. For\n"
    "instants past the table's end, fetch a newer file from the IERS (datacenter.iers.org:\n"
    "EOP 14 C04, or finals2000A.all of Bulletin A).\n"
    "\n"
    "Exit status 0, or 2 for wrong usage or a named file that is refused.\n";

// The origin as this tool names it: a table given is one of --eop.
std::string OriginText(kEOP::Origin origin) {
  // Only Given is renamed, so that the column shows the option the user typed; other origins keep
  // the library's name.
  return origin == kEOP::Origin::Given ? "--eop" : kEOP::OriginName(origin);
}

std::string Row() {
  const kEOP::TTableInfo info = kEOP::Info();
  std::string out =
      "file,origin,kind,first_mjd,last_mjd,first_utc,last_utc,last_observed_utc,predictions,"
      "rows,note\n";
  // This row must keep the header's 11 columns: after "none" come six empty fields (first_mjd to
  // predictions), then 0 rows and the note.
  if (info.fKind == kEOP::Kind::None) {
    // EOPNoneAsked covers only --eop none, so a "none" from QZC_EOP is explained by the library's
    // own note.
    const std::string note = EOPNoneAsked() ? "none asked by --eop" : info.fNote;
    out += CsvFieldText(info.fName) + ',' + OriginText(info.fOrigin) + ",none,,,,,,,0," +
           CsvFieldText(note) + '\n';
    return out;
  }
  // A last observed day before the first row means that no row is observed. With rows 60000 to
  // 60010, a value of 60004 prints 2023-03-01 and "yes" for predictions; 59999 leaves the date
  // empty, still with "yes".
  const bool observed = info.fLastObservedMJD >= info.fFirstMJD;
  out += CsvFieldText(info.fName) + ',' + OriginText(info.fOrigin) + ',' +
         kEOP::KindName(info.fKind) + ',';
  out += std::to_string(info.fFirstMJD) + ',' + std::to_string(info.fLastMJD) + ',';
  out += MJDText(info.fFirstMJD) + ',' + MJDText(info.fLastMJD) + ',';
  out += (observed ? MJDText(info.fLastObservedMJD) : std::string()) + ',';
  out += info.fLastObservedMJD < info.fLastMJD ? "yes," : "no,";
  // The trailing comma leaves the note empty, since a table is in use.
  out += std::to_string(info.fRows) + ",\n";
  return out;
}

}  // namespace

int EOPCommand(int argc, char** argv) {
  std::vector<std::string_view> values;
  // The command has no flag of its own, hence the null flagSet. kArgsRead is -1, distinct from the
  // exit statuses, so the 0 of a written --help also returns here.
  if (const int status = ReadArguments("eop", argc, argv, kHelp, {}, nullptr, &values);
      status != kArgsRead)
    return status;
  if (!values.empty()) return Usage("eop", "unexpected argument " + Quoted(values[0]));
  // Must come after ReadArguments, whose leap-second table validates this one, and before Row,
  // which reports what it set up.
  if (const int status = SetUpEarthOrientation("eop"); status != kArgsRead) return status;
  return WriteOut("eop", Row()) ? kExitOk : kExitUsage;
}

}  // namespace qzc
