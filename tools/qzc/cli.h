// Helpers shared by the subcommands of qzc: exit statuses, number texts both ways, and the
// one-line messages of wrong usage.
#ifndef QZC_TOOLS_CLI_H
#define QZC_TOOLS_CLI_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qzc {

// Exit statuses of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitBadRows = 1;  // qzc showers: some rows were reported and not written
constexpr int kExitUsage = 2;    // wrong usage, unreadable input, failed output

// Room AppendDouble needs: the longest shortest-round-trip text of a double is 24 characters;
// it may write anywhere in the kDoubleChars characters from where it writes (past its end too).
constexpr std::size_t kDoubleChars = 32;

// AppendDouble(out, value): writes the shortest text that reads back as the same double
// (std::to_chars), in fixed notation wherever that needs at most 17 digits (every digit
// written counts, the zeros of "0.000" too), else with an exponent: "0.1", "500000",
// "0.0000001", "10000000000000000", "1e+17", "1.5e-20", "nan", "inf", "-inf". Returns the end.
// The digits come from libfmt's Dragonbox where the build has libfmt (double_text.cpp).
char* AppendDouble(char* out, double value);
// AppendDoubleByToChars(out, value): the same text from std::to_chars alone: AppendDouble in a
// build without libfmt, and its reference in the tests.
char* AppendDoubleByToChars(char* out, double value);
// AppendInteger(out, value): decimal text of an integer. Returns the end.
char* AppendInteger(char* out, std::int64_t value);
std::string DoubleText(double value);

// ParseDouble(text, value): the whole text is one decimal or exponent number (an optional
// leading '+' or '-'; "nan" and "inf" are read too, so callers that need a finite value test
// for it). No white space, locale independent. The same double as std::from_chars, with
// Clinger's fast path for short decimals.
bool ParseDouble(std::string_view text, double* value);
// ParseUInt32 / ParseInt: the whole text is a decimal integer in range (no sign for ParseUInt32,
// an optional '+' is taken; no exponent, no fraction).
bool ParseUInt32(std::string_view text, std::uint32_t* value);
bool ParseInt(std::string_view text, int* value);

// IsOption(arg): "--name", "--name=value", and a short option: '-' and a letter ("-h",
// "-e", "-e14"); a lone "-" (standard input), "--" and numbers such as "-35.25", "-1e5" or
// "-inf" are not options.
bool IsOption(std::string_view arg);
// OptionValue(argc, argv, i, name, value, missing): when argv[*i] is "--name VALUE" or
// "--name=VALUE" (or, given a short name 'n', "-n VALUE" or "-nVALUE"), sets *value, advances
// *i past what it used and returns true; *missing tells that the value was not there.
bool OptionValue(int argc, char** argv, int* i, std::string_view name, std::string_view* value,
                 bool* missing);
bool OptionValue(int argc, char** argv, int* i, std::string_view name, char shortName,
                 std::string_view* value, bool* missing);

// ReadArguments(command, argc, argv, help, flag, flagSet, positional, option, shortFlag): the
// arguments after the subcommand's name (argv[0]), in order. "--help" or "-h" writes `help` to
// standard output (status 0, or 2 when it cannot be written); `flag` (e.g. "--utc"; empty for
// none) and `shortFlag` (e.g. "-u"; empty for none) set *flagSet; `option`, when given, is
// offered every other option at argv[*i] and returns kArgTaken after taking it (advancing *i
// past a value it uses), kArgNotMine, or the exit status of wrong usage it has reported; any
// option left is wrong usage; the rest go to *positional, and so does everything after "--".
// "--leap-seconds FILE" and "--eop FILE" are taken for every subcommand (see below); once all are
// read it puts the run's leap-second table in use (SetUpLeapSeconds); a command that needs Earth
// orientation then calls SetUpEarthOrientation. Returns kArgsRead, or the exit status when the
// help was written or wrong usage reported.
constexpr int kArgsRead = -1;
constexpr int kArgTaken = -1;
constexpr int kArgNotMine = -2;
int ReadArguments(std::string_view command, int argc, char** argv, const std::string& help,
                  std::string_view flag, bool* flagSet, std::vector<std::string_view>* positional,
                  const std::function<int(int* i)>& option = nullptr,
                  std::string_view shortFlag = {});

// --- The leap-second table of a run -------------------------------------------------------------
// Every subcommand takes --leap-seconds FILE, after its name or before it (qzc --leap-seconds
// FILE time ...): an IERS/NIST leap-seconds.list to use whatever its expiry. Without it the
// environment variable QZC_LEAP_SECONDS may name one. A named list that is refused is an error
// (one line, exit status 2). Without either, the freshest valid list among the compiled-in table
// and the system's (kVornUtil::SystemLeapSecondsList, tzdata) is used; a missing or bad system
// list is passed over in silence (qzc leap --info tells).
constexpr const char* kLeapSecondsVariable = "QZC_LEAP_SECONDS";
constexpr const char* kLeapSecondsHowToUpdate =
    "to update, give a newer leap-seconds.list (IERS, NIST, or tzdata's "
    "/usr/share/zoneinfo/leap-seconds.list) with --leap-seconds FILE or QZC_LEAP_SECONDS=FILE";

// BeginRun(leapSecondsOption, eopOption): a fresh run (qzc::Main calls it first, so that
// in-process runs start alike): the --leap-seconds and --eop given before the command ("" for
// none), the expiry warning not yet written.
void BeginRun(std::string_view leapSecondsOption, std::string_view eopOption = {});

// SetUpLeapSeconds(command): puts the run's table in use, as above (ReadArguments calls it).
// Returns kArgsRead, or kExitUsage after the one line on standard error.
int SetUpLeapSeconds(std::string_view command);

// Where the run's table came from: the --leap-seconds or QZC_LEAP_SECONDS path ("" for none),
// and which of them named it ("--leap-seconds", "QZC_LEAP_SECONDS" or "").
const std::string& LeapSecondsExplicitPath();
const char* LeapSecondsExplicitOrigin();
// The --leap-seconds and --eop given before the command, as BeginRun took them ("" for none):
// what qzc map and qzc report hand on to the Python module (QZC_LEAP_SECONDS, QZC_EOP).
const std::string& LeapSecondsOption();
const std::string& EOPOption();

// --- The Earth orientation table of a run ------------------------------------------------------
// Every subcommand takes --eop FILE, after its name or before it: an IERS EOP 14 C04 series or
// finals2000A file (kEOP::Load) whose UT1 - UTC and polar motion the ICRS road takes where
// --dut1, --xp and --yp are not given; "none" asks for no table (DUT1 = 0, no polar motion).
// Without it the library's default (kEOP::UseDefault): the file QZC_EOP names (or none), else
// the one configured with the build, else none. A file named by --eop or QZC_EOP that is
// refused is an error (one line, exit status 2); the configured one missing or refused leaves
// no table, in silence (qzc eop tells). Only the commands that need it read a table: the ICRS
// road of qzc showers and qzc local given no Earth orientation, qzc exposure's ICRS uptime,
// qzc eop; so a FIFO or a huge file named there never stops qzc time, utm, latlon, site, leap.

// SetUpEarthOrientation(command): puts the run's table in use, as above, after the leap-second
// table that validates it. Returns kArgsRead, or kExitUsage after the one line on standard
// error.
int SetUpEarthOrientation(std::string_view command);

// Whether the run asked for no table with --eop none.
bool EOPNoneAsked();

// NoteInstant(gps, diagnostics): every subcommand passes each GPS second it converts (or the
// largest of a block) here. The first that lies past the expiry of the table in use writes one
// line to `diagnostics` (standard error unless given; nullptr drops it), once per run:
// "qzc COMMAND: warning: <kVornUtil::LeapExpiryWarning>; <kLeapSecondsHowToUpdate>". Returns
// true when it wrote that line now. LeapWarningPending(gps): whether NoteInstant(gps) would
// write it (a command that draws a progress line clears it first).
bool NoteInstant(std::int64_t gps, std::FILE* diagnostics = stderr);
bool LeapWarningPending(std::int64_t gps);

// The instants outside the IERS table in use, gathered over a run and reported once. The
// commands of the ICRS road pass the GPS seconds they convert without --dut1, --xp, --yp, in
// input order: NoteEarthOrientation(gps) one at a time, or NoteEarthOrientationRows(before,
// after, first) those of a block, counted by EarthOrientationSide (-1 before the table's first
// row, +1 after its last, where that row is held; 0 inside or without a table; thread-safe, for
// the parse of a block on any thread), `first` the block's first outside. After the last row,
// ReportEarthOrientation(diagnostics) writes one warning line naming the first of them and how
// many there were, once per run (nothing when none); true when it wrote it now.
int EarthOrientationSide(double gps);
void NoteEarthOrientationRows(std::uint64_t before, std::uint64_t after, double first);
void NoteEarthOrientation(double gps);
bool ReportEarthOrientation(std::FILE* diagnostics = stderr);

// MJDText(mjd): the civil date of a Modified Julian Date (0 to 200000), YYYY-MM-DD.
std::string MJDText(int mjd);

// CsvFieldText(text): a field of a CSV row, quoted when it holds a comma or a quote (a quote
// doubled); control bytes as '?', so a line end in a path cannot split the row.
std::string CsvFieldText(std::string_view text);

// --- What the streaming commands share (qzc showers, qzc local) --------------------------------
// The site plane holds the array and what is near it: a core or a point farther than
// kSitePlaneRange metres from its origin along x or y is refused (a row of qzc showers or qzc
// local, or qzc local's --x, --y), as the plane's map to the Earth is not meant that far.
constexpr double kSitePlaneRange = 1e5;
constexpr const char* kOutsideSitePlane = " is outside the site plane (-100000 to 100000 m)";
inline bool WithinSitePlane(double metres) {
  return metres >= -kSitePlaneRange && metres <= kSitePlaneRange;  // NaN is not
}

// StreamOption(command, argc, argv, i, threads, maxErrors): takes "--threads N" (1 to 1024)
// and "--max-errors N" (0 to 2^64 - 1) at argv[*i] as ReadArguments' `option` does: kArgTaken,
// kArgNotMine, or kExitUsage after the message. kStreamOptionsHelp describes them and --quiet.
int StreamOption(std::string_view command, int argc, char** argv, int* i, int* threads,
                 std::uint64_t* maxErrors);
extern const char* const kStreamOptionsHelp;

// The bad-row reports of a run: the first `limit` written to `diagnostics` as they come (one
// line each, `message` as given), the rest counted under their `kind` (the reason without the
// row's values). Close writes, when some were not written, one line of their number and one
// line a kind with its count, in the order the kinds first came.
class BadRowReports {
 public:
  BadRowReports(std::string command, std::FILE* diagnostics, std::uint64_t limit)
      : command_(std::move(command)), diagnostics_(diagnostics), limit_(limit) {}
  void Report(const std::string& message, const std::string& kind);
  void Close();

 private:
  std::string command_;
  std::FILE* diagnostics_;
  std::uint64_t limit_, written_ = 0, unwritten_ = 0;
  std::vector<std::pair<std::string, std::uint64_t>> kinds_;  // of the rows not written
};

// --- Progress of the long runs (qzc showers, qzc local, qzc exposure) --------------------------
// ProgressWanted(quiet): standard error is a terminal and --quiet was not given. Only then does
// a run draw its progress and close with its summary, so what goes to a file or a pipe is the
// same with or without them.
bool ProgressWanted(bool quiet);
// QZC_PROGRESS_DELAY=SECONDS: how long into the run the first progress line waits (default 1;
// 0 draws at the first update, as the tests do).
constexpr const char* kProgressDelayVariable = "QZC_PROGRESS_DELAY";

// The progress of one run on `diagnostics`, when `draw`: Update(rows, done) draws, in place
// ("\r", cleared with "\r\033[K"), the rows so far, the share done where it is known (`done`
// 0 to 1; negative for unknown), their rate and the time left, from the delay on and at most
// four times a second; Clear() takes the line away before another message; Summary(in, out,
// bad) ends the run with one line "qzc COMMAND: IN rows in, OUT out, BAD bad, T s, R rows/s"
// (the rate of the rows last given to Update). Without `draw` it writes nothing.
class RunProgress {
 public:
  RunProgress(std::string command, std::FILE* diagnostics, bool draw);
  bool Drawing() const { return draw_; }
  void Update(std::uint64_t rows, double done);
  void Clear();
  void Summary(std::uint64_t in, std::uint64_t out, std::uint64_t bad);

 private:
  double Elapsed() const;
  std::string command_;
  std::FILE* diagnostics_;
  bool draw_, drawn_ = false, everDrawn_ = false;
  std::uint64_t rows_ = 0;
  double delay_ = 1;
  std::int64_t start_ = 0, lastDraw_ = 0;  // steady clock, nanoseconds
};

// Usage(command, message): writes "qzc COMMAND: MESSAGE (see 'qzc COMMAND --help')" as one
// line to standard error and returns kExitUsage.
int Usage(std::string_view command, const std::string& message);
// Quoted(text): the text in single quotes, cut to 40 characters, control bytes shown as '?',
// for messages about input.
std::string Quoted(std::string_view text);

// Writes all of `text` to standard output and flushes it; false (after a message on standard
// error, "qzc COMMAND: cannot write the output: REASON") when the output cannot take it.
// `command` empty for the tool's own texts (--help, --version).
bool WriteOut(std::string_view command, const std::string& text);

}  // namespace qzc

#endif
