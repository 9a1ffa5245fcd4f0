/*
 * Reads the tool's command line, sets up its leap-second list and IERS table, and writes its
 * warnings, bad-row reports and progress line. BeginRun starts a fresh RunState; ReadArguments
 * stores the options in it and ends by loading the leap-second list, while SetUpEarthOrientation
 * is a separate call that must come after it. As rows pass, NoteInstant warns at once about an
 * expired list, whereas NoteEarthOrientationRows only counts and ReportEarthOrientation later
 * makes one line of the counts. The number parsers accept a text only as a whole.
 */
#include "cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LeapSeconds.h"
#include "QZCEarthOrientation.h"
#include "QZClibrary.h"
#include "ordered_map.h"

namespace qzc {

// Writes no terminating '\0' and returns the end of the digits. The caller must provide
// kDoubleChars bytes at out, since that is the bound given to to_chars.
char* AppendInteger(char* out, std::int64_t value) {
  return std::to_chars(out, out + kDoubleChars, value).ptr;
}

std::string DoubleText(double value) {
  char text[kDoubleChars];
  return std::string(text, AppendDouble(text, value));
}

namespace {

// Powers of ten that are exact doubles.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Clinger's fast path (Clinger 1990, "How to read floating point numbers accurately"): a
// decimal w * 10^q with w <= 2^53 and |q| <= 22 is one correctly rounded multiplication or
// division of two exact doubles. Returns false, leaving the text to from_chars, for anything
// else: other syntax, more digits, larger exponents.
bool FastDecimal(const char* p, const char* end, double* value) {
  // The sign is kept apart and applied last, so "-0" comes out as -0.0. "-35.25" gives w = 3525
  // and scale = -2, then 3525 / 100 = 35.25, then -35.25.
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t w = 0;
  int digits = 0, scale = 0;
  bool any = false;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    any = true;
    if (w == 0 && *p == '0') continue;  // leading zeros
    // Nineteen digits are at most 10^19 - 1, below 2^64, so w cannot wrap before the 2^53 test
    // further down.
    if (++digits > 19) return false;
    w = w * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
      any = true;
      --scale;
      // A zero right after the point still lowers scale but is no significant digit: "0.00125"
      // ends with w = 125 and scale = -5.
      if (w == 0 && *p == '0') continue;
      if (++digits > 19) return false;
      w = w * 10 + static_cast<std::uint64_t>(*p - '0');
    }
  }
  if (!any) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool minus = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    // "1e" and "1e+" end here without an exponent digit and are left to from_chars.
    if (p == end) return false;
    int exponent = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
      // Tested before the multiplication, so exponent stays below 10010 and a long run of exponent
      // digits cannot overflow the int.
      if (exponent > 1000) return false;
      exponent = exponent * 10 + (*p - '0');
    }
    scale += minus ? -exponent : exponent;
  }
  // p != end catches trailing characters. Beyond 2^53 not every integer is a double, and beyond
  // 10^22 the powers are not exact, so the single rounding below would no longer be the only one.
  if (p != end || w > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
  const double d = static_cast<double>(w);  // exact
  const double v = scale < 0 ? d / kExactPowers[-scale] : d * kExactPowers[scale];
  *value = negative ? -v : v;
  return true;
}

}  // namespace

// Tries FastDecimal first and gives what it declines to from_chars. Both must use up the text to
// its last character. On false, *value may still have been written, as for "1x", where from_chars
// reads the 1 before the end test fails.
bool ParseDouble(std::string_view text, double* value) {
  // from_chars takes a leading '-' but not '+'; "+-1" stays an error.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  if (FastDecimal(text.data(), end, value)) return true;
  const auto result = std::from_chars(text.data(), end, *value);
  // Out-of-range exponents (1e999) are refused rather than read as infinity.
  return result.ec == std::errc() && result.ptr == end;
}

// The first character after an optional '+' must be a digit, so "-1" and "+-1" are refused. So is
// 4294967296, which from_chars reports as out of range.
bool ParseUInt32(std::string_view text, std::uint32_t* value) {
  if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

// Follows the sign rule of ParseDouble: "+5" is 5, "+-5" is refused. A value outside the range of
// int is refused, not clipped.
bool ParseInt(std::string_view text, int* value) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

// Tells options from negative numbers, so that "-35.25" can stand as a positional argument. "-e14"
// is an option, because ParseDouble finds no digit before the exponent. "-" and "--" alone are not
// options.
bool IsOption(std::string_view arg) {
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') return true;
  const bool letter = arg.size() >= 2 && arg[0] == '-' &&
                      ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'));
  double number = 0;
  return letter && !ParseDouble(arg, &number);  // "-inf" and "-nan" are numbers
}

// Handles the short form, "-e14" or "-e 14", and passes everything else to the long form. True
// means the option was recognised, even with its value missing, so the caller must look at
// *missing before using *value. When the value is the next argument, *i moves onto it and the
// caller's loop then steps past it.
bool OptionValue(int argc, char** argv, int* i, std::string_view name, char shortName,
                 std::string_view* value, bool* missing) {
  const std::string_view arg = argv[*i];
  if (shortName != '\0' && arg.size() >= 2 && arg[0] == '-' && arg[1] == shortName) {
    if (arg.size() > 2) {  // "-e14"
      *value = arg.substr(2);
      *missing = false;
      return true;
    }
    *missing = *i + 1 >= argc;
    if (!*missing) *value = argv[++*i];
    return true;
  }
  return OptionValue(argc, argv, i, name, value, missing);
}

// Takes "--name VALUE" and "--name=VALUE". The next argument is taken whatever it looks like, even
// with a leading '-'. "--name=" gives an empty value that does not count as missing, so callers
// that need text test for that too. On false, *i, *value and *missing are unchanged.
bool OptionValue(int argc, char** argv, int* i, std::string_view name, std::string_view* value,
                 bool* missing) {
  const std::string_view arg = argv[*i];
  if (arg.size() < 2 + name.size() || arg.substr(0, 2) != "--" ||
      arg.substr(2, name.size()) != name)
    return false;
  const std::string_view rest = arg.substr(2 + name.size());
  if (rest.empty()) {
    *missing = *i + 1 >= argc;
    if (!*missing) *value = argv[++*i];
    return true;
  }
  // A longer option that merely begins with this name, such as "--threadsX" for "threads", is not
  // a match.
  if (rest[0] != '=') return false;
  *value = rest.substr(1);
  *missing = false;
  return true;
}

namespace {

// What one run of the tool keeps between its parts (BeginRun starts it afresh).
struct RunState {
  std::string leapOption;    // the last --leap-seconds given
  std::string explicitPath;  // the list named by it or by QZC_LEAP_SECONDS
  const char* origin = "";   // which of them named it
  std::string command;       // the subcommand, for the warning line
  bool warned = false;       // the expiry warning was given
  std::string eopOption;     // the last --eop given
  bool eopWarned = false;    // the warning of an instant outside the table was given
  // The rows outside the IERS table so far, in input order: how many on each side, the first.
  std::uint64_t eopBefore = 0, eopAfter = 0;
  double eopFirst = 0;
};

// One object for the whole process. The references handed out by EOPOption and its neighbours
// point into it, so their text changes with the next BeginRun or setup call.
RunState& Run() {
  static RunState run;
  return run;
}

// A message on one line: control bytes (a line end in a path, say) shown as '?'.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Compared as unsigned: where char is signed, the bytes of UTF-8 text from 0x80 up would be
    // negative and would all turn into '?'.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

std::string ToolName(std::string_view command) {
  return command.empty() ? "qzc" : "qzc " + std::string(command);
}

}  // namespace

// Must come before ReadArguments, as it drops all that was stored, the warning flags and row
// counts included. The options given here hold until ReadArguments meets the same option and
// replaces it.
void BeginRun(std::string_view leapSecondsOption, std::string_view eopOption) {
  Run() = RunState();
  Run().leapOption = std::string(leapSecondsOption);
  Run().eopOption = std::string(eopOption);
}

// The option wins over the environment variable, and a variable set to the empty string counts as
// unset. The path and origin are cleared first, so a second call keeps nothing of the first.
// Returns kArgsRead to go on, or kExitUsage after printing which source named the refused list.
int SetUpLeapSeconds(std::string_view command) {
  RunState& run = Run();
  run.command = std::string(command);
  run.explicitPath.clear();
  run.origin = "";
  const char* variable = std::getenv(kLeapSecondsVariable);
  if (!run.leapOption.empty()) {
    run.explicitPath = run.leapOption;
    run.origin = "--leap-seconds";
  } else if (variable != nullptr && *variable != '\0') {
    run.explicitPath = variable;
    run.origin = kLeapSecondsVariable;
  }
  std::string error;
  if (!kVornUtil::LoadFreshestLeapSecondsList({kVornUtil::SystemLeapSecondsList}, run.explicitPath,
                                              &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", ToolName(command).c_str(), run.origin,
                 OneLine(error).c_str());
    return kExitUsage;
  }
  return kArgsRead;
}

// ReadArguments only stores the --eop text; this call acts on it. "none" unloads the table and
// succeeds, another text is loaded as a file, and no option at all means the library's default
// choice.
int SetUpEarthOrientation(std::string_view command) {
  RunState& run = Run();
  if (run.eopOption == "none") {
    kEOP::Unload();
    return kArgsRead;
  }
  const bool given = !run.eopOption.empty();
  const kEOP::TLoadResult loaded = given ? kEOP::Load(run.eopOption) : kEOP::UseDefault();
  // A file named by --eop or QZC_EOP that is refused stops the run; the configured default that
  // is refused leaves no table, as a missing one does ('qzc eop' tells).
  if (loaded.fOK || (!given && kEOP::Info().fOrigin != kEOP::Origin::Environment)) return kArgsRead;
  std::fprintf(stderr, "%s: %s: %s\n", ToolName(command).c_str(),
               given ? "--eop" : kEOP::EnvironmentVariable, OneLine(loaded.fMessage).c_str());
  return kExitUsage;
}

bool EOPNoneAsked() { return Run().eopOption == "none"; }

const std::string& LeapSecondsExplicitPath() { return Run().explicitPath; }
const std::string& LeapSecondsOption() { return Run().leapOption; }
const std::string& EOPOption() { return Run().eopOption; }
const char* LeapSecondsExplicitOrigin() { return Run().origin; }

// Changes nothing, so it can be asked freely. Once NoteInstant has set the flag it stays false
// until the next BeginRun.
bool LeapWarningPending(std::int64_t gps) {
  return !Run().warned && kVornUtil::PastLeapExpiry(gps);
}

// Returns true only when a line was written. The tool name in it comes from the command that
// SetUpLeapSeconds stored, so that call has to come first.
bool NoteInstant(std::int64_t gps, std::FILE* diagnostics) {
  if (!LeapWarningPending(gps)) return false;
  // Set before the null test: with no stream the warning counts as given and does not appear later
  // on another stream.
  Run().warned = true;
  if (diagnostics == nullptr) return false;
  std::fprintf(diagnostics, "%s: warning: %s; %s\n", ToolName(Run().command).c_str(),
               OneLine(kVornUtil::LeapExpiryWarning(gps)).c_str(), kLeapSecondsHowToUpdate);
  return true;
}

// The civil date of an MJD, YYYY-MM-DD, from the library's jd2date (Gregorian for every MJD a
// table may hold, 0 to 200000).
std::string MJDText(int mjd) {
  int year = 0, month = 0;
  double day = 0;
  // A Julian date is the MJD plus 2400000.5, so a whole MJD is a midnight and the day has no
  // fraction to show: 51544 becomes 2451544.5, printed as 2000-01-01.
  jd2date(mjd + 2400000.5, &year, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, static_cast<int>(day));
  return text;
}

// Doubles each quote while copying and decides on the outer quotes at the end, once the whole text
// has been seen: a,"b becomes "a,""b". Line ends turn into '?', so a field cannot break its row.
std::string CsvFieldText(std::string_view text) {
  std::string out;
  bool quote = false;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == ',' || c == '"') quote = true;
    if (c == '"') out += '"';
    out += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return quote ? '"' + out + '"' : out;
}

// Gives -1 before the table, 1 after it and 0 for every other status.
int EarthOrientationSide(double gps) {
  const kEOP::Status status = kEOP::AtGPS(gps).fStatus;
  return status == kEOP::Status::Before ? -1 : status == kEOP::Status::After ? 1 : 0;
}

// Adds a whole batch of rows at once. Batches must arrive in input order, because first is kept
// only from the first batch that has a row outside the table; with both counts 0 it is ignored.
void NoteEarthOrientationRows(std::uint64_t before, std::uint64_t after, double first) {
  RunState& run = Run();
  // Has to run before the additions below, since a sum of zero is what marks the first such row.
  if (run.eopBefore + run.eopAfter == 0 && before + after > 0) run.eopFirst = first;
  run.eopBefore += before;
  run.eopAfter += after;
}

void NoteEarthOrientation(double gps) {
  const int side = EarthOrientationSide(gps);
  // Side -1 becomes the counts (1, 0), side 1 becomes (0, 1), and side 0 becomes (0, 0), which
  // changes nothing.
  NoteEarthOrientationRows(side<0, side> 0, gps);
}

// Writes at most one line a run, from the counts gathered so far. With no rows counted it leaves
// the flag clear, so a later call can still report.
bool ReportEarthOrientation(std::FILE* diagnostics) {
  RunState& run = Run();
  const std::uint64_t rows = run.eopBefore + run.eopAfter;
  if (run.eopWarned || rows == 0) return false;
  run.eopWarned = true;
  if (diagnostics == nullptr) return false;
  const kEOP::TTableInfo info = kEOP::Info();
  // The side of the first row is looked up again, not stored, so the table in use must still be
  // the one the rows were noted against.
  const bool before = EarthOrientationSide(run.eopFirst) < 0;
  const char* held = run.eopBefore == 0  ? "its last row's"
                     : run.eopAfter == 0 ? "its first row's"
                                         : "its first row's (before) and last row's (after)";
  // One instant: "GPS second G, after it"; more: "N rows, the first GPS second G, after it (B
  // before, A after)".
  std::string what =
      "GPS second " + DoubleText(run.eopFirst) + ", " + (before ? "before" : "after") + " it";
  // With 2 rows before and 3 after, the first of them before, this reads "5 rows, the first GPS
  // second G, before it (2 before, 3 after)".
  if (rows > 1)
    what = std::to_string(rows) + " rows, the first " + what + " (" +
           std::to_string(run.eopBefore) + " before, " + std::to_string(run.eopAfter) + " after)";
  // The Earth turns about 15 arcsec in a second of time, hence 0.9 s * 15 = 13.5 arcsec.
  std::fprintf(diagnostics,
               "%s: warning: the IERS table in use (%s, %s to %s) does not cover %s: %s UT1 - "
               "UTC and polar motion are held (UT1 - UTC drifts by up to 0.9 s, 13.5 arcsec of "
               "right ascension); --eop FILE or QZC_EOP names a newer table, 'qzc eop' shows the "
               "one in use\n",
               ToolName(run.command).c_str(), OneLine(info.fName).c_str(),
               MJDText(info.fFirstMJD).c_str(), MJDText(info.fLastMJD).c_str(), what.c_str(), held);
  return true;
}

// Returns kArgsRead when the command may go on, otherwise the exit code to leave with. The tests
// run in a fixed order: "--", help, the shared options, the flag, the command's own options, and
// last the unknown ones. Positional arguments are views into argv, not copies, and argv[0] is
// skipped.
int ReadArguments(std::string_view command, int argc, char** argv, const std::string& help,
                  std::string_view flag, bool* flagSet, std::vector<std::string_view>* positional,
                  const std::function<int(int* i)>& option, std::string_view shortFlag) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {  // the end of the options: "qzc utm -- -35 -69"
      for (++i; i < argc; ++i) positional->push_back(argv[i]);
      break;
    }
    // Help ends the reading at once: later arguments are not checked and no leap-second list is
    // loaded.
    if (arg == "--help" || arg == "-h") return WriteOut(command, help) ? kExitOk : kExitUsage;
    std::string_view leapSeconds;
    bool missing = false;
    if (OptionValue(argc, argv, &i, "leap-seconds", &leapSeconds, &missing)) {
      if (missing || leapSeconds.empty()) return Usage(command, "--leap-seconds needs a FILE");
      Run().leapOption = std::string(leapSeconds);
      continue;
    }
    std::string_view eop;
    if (OptionValue(argc, argv, &i, "eop", &eop, &missing)) {
      if (missing || eop.empty()) return Usage(command, "--eop needs a FILE (or none)");
      Run().eopOption = std::string(eop);
      continue;
    }
    if ((!flag.empty() && arg == flag) || (!shortFlag.empty() && arg == shortFlag)) {
      *flagSet = true;
      continue;
    }
    // The command's own options; an empty function means it has none. The callback may move i past
    // a value it took. Any result other than kArgTaken and kArgNotMine is an exit code and is
    // passed up.
    if (option) {
      const int taken = option(&i);
      if (taken == kArgTaken) continue;
      if (taken != kArgNotMine) return taken;
    }
    if (IsOption(arg)) return Usage(command, "unknown option " + Quoted(arg));
    positional->push_back(arg);
  }
  // Loading waits until all arguments are read, so only the last --leap-seconds given is opened.
  return SetUpLeapSeconds(command);
}

const char* const kStreamOptionsHelp =
    "  --threads N            rows parsed and converted on N threads (1 to 1024; 31 at most\n"
    "                         start, as at most 32 blocks of rows are in flight) while the\n"
    "                         main one reads and writes. Default: the environment variable\n"
    "                         QZC_NUM_THREADS, else the machine's cores. The output and the\n"
    "                         messages are the same on any count.\n"
    "  --max-errors N         bad rows reported one by one (default 100); past them, one line\n"
    "                         of their count and one a reason with its count at the end\n"
    "  --quiet                no progress line and no summary line on a terminal\n";

static_assert(kMaxInFlight == 32, "the help of --threads counts 32 blocks in flight");

// Returns kArgTaken, kArgNotMine for the caller to try elsewhere, or the exit code from Usage. The
// count goes through a local, so *threads keeps its value when the text is refused.
int StreamOption(std::string_view command, int argc, char** argv, int* i, int* threads,
                 std::uint64_t* maxErrors) {
  std::string_view value;
  bool missing = false;
  if (OptionValue(argc, argv, i, "threads", &value, &missing)) {
    if (missing) return Usage(command, "--threads needs a count");
    std::uint32_t count = 0;
    if (!ParseUInt32(value, &count) || count < 1 || count > 1024)
      return Usage(command, "threads " + Quoted(value) + " is not a whole number from 1 to 1024");
    *threads = static_cast<int>(count);
    return kArgTaken;
  }
  if (!OptionValue(argc, argv, i, "max-errors", &value, &missing)) return kArgNotMine;
  if (missing) return Usage(command, "--max-errors needs a count");
  const char* end = value.data() + value.size();
  // Read straight into 64 bits, as ParseUInt32 would stop at 4294967295. Unlike the thread count,
  // "+5" is refused here, because from_chars takes no '+'.
  const auto read = std::from_chars(value.data(), end, *maxErrors);
  if (value.empty() || value[0] == '-' || read.ec != std::errc() || read.ptr != end)
    return Usage(command, "max-errors " + Quoted(value) + " is not a whole number from 0");
  return kArgTaken;
}

// Writes the first limit_ messages and only tallies the rest by kind. With a limit of 2, five bad
// rows give two lines now and three in the tallies; a limit of 0 tallies them all. The linear
// search keeps the kinds in order of first appearance.
void BadRowReports::Report(const std::string& message, const std::string& kind) {
  if (written_ < limit_) {
    ++written_;
    if (diagnostics_ != nullptr) std::fprintf(diagnostics_, "%s\n", message.c_str());
    return;
  }
  ++unwritten_;
  for (auto& [name, count] : kinds_) {
    if (name == kind) {
      ++count;
      return;
    }
  }
  kinds_.emplace_back(kind, 1);
}

// Empties the tallies after printing, so a second call prints nothing. written_ is not reset, so
// bad rows that follow do not get a new allowance of single lines.
void BadRowReports::Close() {
  if (unwritten_ == 0 || diagnostics_ == nullptr) return;
  std::fprintf(diagnostics_,
               "qzc %s: %llu more bad rows not reported one by one (--max-errors %llu):\n",
               command_.c_str(), static_cast<unsigned long long>(unwritten_),
               static_cast<unsigned long long>(limit_));
  for (const auto& [name, count] : kinds_)
    std::fprintf(diagnostics_, "qzc %s:   %llu: %s\n", command_.c_str(),
                 static_cast<unsigned long long>(count), name.c_str());
  unwritten_ = 0;
  kinds_.clear();
}

// Hands back the exit code so that a caller can print and leave in one return statement.
int Usage(std::string_view command, const std::string& message) {
  const std::string name = command.empty() ? "qzc" : "qzc " + std::string(command);
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", name.c_str(), message.c_str(), name.c_str());
  return kExitUsage;
}

// Keeps a message to one line of bounded length: a text of 41 bytes shows its first 40 and "...".
// The limit counts bytes, not characters.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out = "'";
  for (std::size_t k = 0; k < text.size() && k < kMax; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (text.size() > kMax) out += "...";
  return out + "'";
}

bool WriteOut(std::string_view command, const std::string& text) {
  // The flush is part of the test: fwrite may only fill the buffer, and an error such as a full
  // disk then shows up first in fflush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  const std::string name = command.empty() ? "qzc" : "qzc " + std::string(command);
  std::fprintf(stderr, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(errno));
  return false;
}

// --- Progress of the long runs -------------------------------------------------------------------
bool ProgressWanted(bool quiet) { return !quiet && isatty(fileno(stderr)) != 0; }

namespace {
// A steady clock does not jump when the system time is set. Only differences between two readings
// have a meaning.
std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "42 s", "3 min 20 s", "5 h 12 min"; whole seconds, at most 10^6 hours.
std::string DurationText(double seconds) {
  const double whole = std::min(std::max(seconds, 0.0), 3.6e9);  // also for NaN: 0
  // Adding 0.5 rounds to the nearest second before the unit is chosen, so 59.6 reads "1 min 0 s",
  // not "60 s". The cap above keeps the cast in range for huge or infinite input, and the NaN test
  // is needed because a NaN has no integer value.
  const auto s = static_cast<long long>(std::isnan(seconds) ? 0.0 : whole + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}
}  // namespace

// Elapsed time counts from here. The delay from the environment is taken only if it parses and
// lies in 0 to 1e6 seconds; otherwise delay_ keeps its initial value.
RunProgress::RunProgress(std::string command, std::FILE* diagnostics, bool draw)
    : command_(std::move(command)), diagnostics_(diagnostics), draw_(draw && diagnostics),
      start_(SteadyNanoseconds()) {
  double delay = 0;
  if (const char* text = std::getenv(kProgressDelayVariable);
      text != nullptr && ParseDouble(text, &delay) && delay >= 0 && delay <= 1e6)
    delay_ = delay;
}

double RunProgress::Elapsed() const {
  return 1e-9 * static_cast<double>(SteadyNanoseconds() - start_);
}

// done is the finished share from 0 to 1; a value outside that range leaves out the percentage and
// the time left. rows_ is stored before the early returns, because Summary takes its rate from it.
void RunProgress::Update(std::uint64_t rows, double done) {
  rows_ = rows;
  if (!draw_) return;
  const std::int64_t now = SteadyNanoseconds();
  const double elapsed = 1e-9 * static_cast<double>(now - start_);
  // Nothing is drawn before the delay has passed, then at most four times a second. everDrawn_
  // stays set through Clear, unlike drawn_, so clearing the line does not lift this limit.
  if (elapsed < delay_ || (everDrawn_ && now - lastDraw_ < 250000000)) return;
  lastDraw_ = now;
  // A rate over no time at all is not one: at least a microsecond.
  const double seconds = std::max(elapsed, 1e-6);
  std::string line = "\rqzc " + command_ + ": " + std::to_string(rows) + " rows";
  if (done >= 0 && done <= 1) {
    char percent[16];
    std::snprintf(percent, sizeof percent, ", %.0f%%", 100 * done);
    line += percent;
  }
  char rate[48];
  std::snprintf(rate, sizeof rate, ", %.0f rows/s", static_cast<double>(rows) / seconds);
  line += rate;
  // Assumes the rest goes at the pace so far: 30 s at a share of 0.25 leaves 30 * 0.75 / 0.25 =
  // 90, "1 min 30 s left". A share of 0 would divide by zero and is left out.
  if (done > 0 && done <= 1) line += ", " + DurationText(seconds * (1 - done) / done) + " left";
  // Erases to the end of the line, since the new text may be shorter than the one it overwrites.
  line += "\033[K";
  std::fputs(line.c_str(), diagnostics_);
  std::fflush(diagnostics_);
  drawn_ = everDrawn_ = true;
}

// Wipes the progress line, which has no line end of its own, so that other text on the terminal
// does not run into it. Without a line on show it does nothing.
void RunProgress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", diagnostics_);
  drawn_ = false;
}

// The rate uses rows_ from the last Update, not in, so Update should have been given the final
// count first. The microsecond floor keeps the division defined for a very short run.
void RunProgress::Summary(std::uint64_t in, std::uint64_t out, std::uint64_t bad) {
  if (!draw_) return;
  Clear();
  const double seconds = std::max(Elapsed(), 1e-6);
  std::fprintf(diagnostics_, "qzc %s: %llu rows in, %llu out, %llu bad, %.1f s, %.0f rows/s\n",
               command_.c_str(), static_cast<unsigned long long>(in),
               static_cast<unsigned long long>(out), static_cast<unsigned long long>(bad), seconds,
               static_cast<double>(rows_) / seconds);
  std::fflush(diagnostics_);
}

}  // namespace qzc
