// qzc local: sky directions at GPS seconds to the site plane's zenith angle, azimuth and
// direction cosines, from the command line or a CSV (sky2local, the way back of qzc showers).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "QZCBatch.h"
#include "QZCRanges.h"
#include "QZCThreads.h"
#include "cli.h"
#include "commands.h"
#include "csv_reader.h"
#include "ordered_map.h"
#include "sky_options.h"

namespace qzc {
namespace {

// Turns sky directions at GPS seconds into zenith angle, azimuth and direction cosines, for one
// direction of the command line or for a stream of CSV rows. LocalCommand chooses by the number of
// positionals: three are checked and go through Local, one names the input of a LocalStream. In
// the stream the reading thread copies rows into blocks, Parse checks and converts a block on a
// worker thread, and Write puts out the finished blocks in input order. The header has to be taken
// before the first block, because its column roles are what the workers read. Both forms compute
// in SkyToLocal and format in AppendOutputs.
constexpr const char* kHelpHead =
    "usage: qzc local GPS RA_DEG DEC_DEG [--x X] [--y Y] [--frame icrs|of-date]\n"
    "                 [--dut1 SECONDS] [--xp ARCSEC] [--yp ARCSEC]\n"
    "       qzc local [--frame ...] [--dut1 ...] [--xp ...] [--yp ...] [--suffix TEXT]\n"
    "                 [--threads N] [--max-errors N] [--quiet] FILE|-\n"
    "\n"
    "The way back of qzc showers: where a sky direction stands at a GPS second, seen from a\n"
    "point of the site plane, for source tracking and exposure. Writes CSV:\n"
    "  zenith_deg    zenith angle from the local vertical, 0 to 180; above 90 the direction\n"
    "                is below the horizon\n"
    "  azimuth_deg   site-plane azimuth atan2(v, u): from x (east) towards y (north), -180\n"
    "                to 180\n"
    "  u, v          direction cosines along the site plane's x and y; below the horizon\n"
    "                they are those of the mirror image above it, so the zenith angle tells\n"
    "                the two apart\n"
    "  true_azimuth_deg  --frame icrs only: the azimuth at the point's true horizon, from\n"
    "                north towards east, 0 to 360 (astropy's AltAz az)\n"
    "\n"
    "From the command line: GPS the GPS second (fractions allowed with --frame icrs), RA_DEG\n"
    "and DEC_DEG the direction in degrees (ICRS, or of the date with --frame of-date), --x and\n"
    "--y the point in metres (0 by default); one row after a header row.\n"
    "\n"
    "From a CSV (a file, or - for standard input): a header naming at least the columns gps,\n"
    "ra_deg and dec_deg, and optionally x and y (read 0 when absent or empty), in any order\n"
    "among others, which are passed through; each good row is written with the columns\n"
    "added. qzc showers' output has them all (its x, y the core), so qzc local --suffix _back\n"
    "gives its showers' directions back. A bad row (a field too many or too few, a value that\n"
    "is empty or out of range, a quoting fault) is reported on standard error with its line\n"
    "number (the first --max-errors) and not written; the last line then counts the rows\n"
    "read, the bad and the written. The input is streamed. On a terminal (without --quiet) a\n"
    "progress line with the rate and the time left is drawn on standard error during long\n"
    "runs, and one summary line ends the run.\n"
    "\n"
    "Values: gps from 0 to 4294967295, a whole number with --frame of-date; ra_deg from -360\n"
    "to 360; dec_deg from -90 to 90; x, y from -100000 to 100000 (100 km of the site plane's\n"
    "origin). --frame icrs (the default) gives libQZCoordinates' icrs2quarn (the exact local\n"
    "frame at the point, IAU 2006/2000A, the inverse of quarn2icrs); --frame of-date the\n"
    "inverse of quarn2radec (radec2azel, the plane's axes taken as east and north). Numbers\n"
    "are printed with the fewest digits that read back to the same double.\n"
    "\n"
    "Options:\n";

constexpr const char* kHelpTail =
    "  --x X, --y Y           the command line's point of the site plane, metres\n"
    "  --suffix TEXT          appended to the name of every added column, so that an input\n"
    "                         that has a column of those names (qzc showers' output) is read\n";
constexpr const char* kExitHelp =
    "Exit status 0 when every row was good, 1 when some row was bad, 2 for wrong usage, a\n"
    "header without gps, ra_deg or dec_deg or with a column of the added names, or a failure\n"
    "to read or write, or memory running out (what was written so far stays).\n";

// The added columns; the last on the ICRS road only (the of-date road's are the first four).
constexpr const char* kAdded[] = {"zenith_deg", "azimuth_deg", "u", "v", "true_azimuth_deg"};
constexpr int kAddedCount = 5;
// The of-date road drops the last entry, so true_azimuth_deg has to stay at the end of kAdded.
int Added(TSkyFrame frame) { return frame == TSkyFrame::kICRS ? kAddedCount : kAddedCount - 1; }
// Bytes asked of one fread, 1048576.
constexpr std::size_t kChunk = std::size_t{1} << 20;

std::string Help() {
  return std::string(kHelpHead) + kSkyOptionsHelp + kHelpTail + kStreamOptionsHelp + "\n" +
         kExitHelp;
}

// One direction of the input, checked; an empty text for a good one, else the reason.
struct Direction {
  // Degrees for ra and dec, metres for x and y. The zeros of x and y are what a row without a
  // point is computed with.
  double gps = 0, ra = 0, dec = 0, x = 0, y = 0;
};

// Fractions pass for ICRS and are refused for the date's frame: 1000000000.5 is good in the first
// and bad in the second. The value in *gps counts only when the returned text is empty.
std::string CheckGps(std::string_view text, TSkyFrame frame, double* gps) {
  const bool whole = frame == TSkyFrame::kOfDate;
  // The range test is negated as a whole so that NaN, for which both comparisons are false, is
  // refused.
  if (!ParseDouble(text, gps) || !(*gps >= 0 && *gps <= 4294967295.0) ||
      (whole && *gps != std::floor(*gps)))
    return "gps " + Quoted(text) + " is not a " + (whole ? "whole " : "") +
           "number from 0 to 4294967295";
  return "";
}

// Both bounds are included: a declination of 90 passes and 90.5 does not. The bounds in the
// message come from the arguments, so the text follows the range that was tested.
std::string CheckNumber(std::string_view name, std::string_view text, double low, double high,
                        double* value) {
  if (!ParseDouble(text, value) || !(*value >= low && *value <= high))
    return std::string(name) + " " + Quoted(text) + " is not a number from " + DoubleText(low) +
           " to " + DoubleText(high);
  return "";
}

// A coordinate of the site plane, metres: finite and within kSitePlaneRange of the origin.
std::string CheckPoint(std::string_view name, std::string_view text, double* value) {
  // Tested apart from the distance, so that infinity and NaN are called not finite while a finite
  // but distant point gets the site plane's own message.
  if (!ParseDouble(text, value) || !std::isfinite(*value))
    return std::string(name) + " " + Quoted(text) + " is not a finite number";
  if (!WithinSitePlane(*value)) return std::string(name) + " " + Quoted(text) + kOutsideSitePlane;
  return "";
}

// sky2local of `in` on the calling thread, with the run's road and Earth orientation.
void SkyToLocal(TSkyColumns in, const SkyOptions& sky, const TLocalColumns& out) {
  // `in` is a copy, so the Earth orientation columns can be set here without touching the
  // caller's. A step of 0 makes the one value serve all rows; the pointers lead into `sky`, which
  // has to outlive the call.
  if (sky.earthGiven) {
    in.dut1 = {&sky.earth.fDUT1, 0};
    in.xp = {&sky.earth.fXp, 0};
    in.yp = {&sky.earth.fYp, 0};
  }
  TBatchOptions options;
  options.frame = sky.frame;
  options.threads = 1;  // one direction, or a block of the blocks spread over the threads
  sky2local(in, out, options);
}

// The outputs of one direction.
void Local(const Direction& d, const SkyOptions& sky, double out[kAddedCount]) {
  // A batch of one: with a count of 1 the step of 0 never moves past the single value.
  TSkyColumns in;
  in.count = 1;
  in.gps = {&d.gps, 0};
  in.ra = {&d.ra, 0};
  in.dec = {&d.dec, 0};
  in.x = {&d.x, 0};
  in.y = {&d.y, 0};
  // The run's warnings: past the leap-second table's expiry, outside the IERS table.
  NoteInstant(static_cast<std::int64_t>(std::floor(d.gps)));
  // The table matters just for ICRS without orientation values from the options, so the other
  // cases are not noted.
  if (sky.frame == TSkyFrame::kICRS && !sky.earthGiven) NoteEarthOrientation(d.gps);
  SkyToLocal(in, sky, {&out[0], &out[1], &out[2], &out[3], &out[4]});
}

// Puts a comma before each value, so that the result can follow a row's text directly; the
// command-line form skips the first comma. The buffer needs kDoubleChars + 1 characters per value.
// Returns the new end, and adds no terminator.
char* AppendOutputs(char* out, const double values[kAddedCount], TSkyFrame frame) {
  for (int k = 0; k < Added(frame); ++k) {
    *out++ = ',';
    out = AppendDouble(out, values[k]);
  }
  return out;
}

// --- The CSV form ----------------------------------------------------------------------------

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the same characters, valid as long as they are. Text of nothing but blanks
// becomes empty and so counts as a missing value.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// A bad row's report and its reason without the row's values (counted past --max-errors).
struct BadRow {
  std::string message, kind;
};

// The index into kNames and into the arrays sized kRoles, so the two orders must agree. kOther is
// 0, the default for passed-through columns; loops over the named ones start at kGPS.
enum Role { kOther, kGPS, kRa, kDec, kX, kY, kRoles };
constexpr const char* kNames[kRoles] = {"", "gps", "ra_deg", "dec_deg", "x", "y"};

// A row as read: its text and its fields' values kept in the block as offsets into `chars`.
struct LocalRow {
  std::uint64_t line = 0;
  CsvBad bad = CsvBad::kNone;
  std::size_t fieldCount = 0;
  // Offsets stay right when `chars` grows and moves its storage; views taken while the block is
  // being filled would not.
  std::size_t text = 0, textSize = 0;
  // A column the header lacks keeps size 0 and so reads as empty text, which for x and y means 0.
  std::size_t field[kRoles] = {}, fieldSize[kRoles] = {};
};

// Rows read into one block, put on the sky in one call of sky2local.
constexpr std::size_t kLocalBlock = 1024;
// The size at which a block is closed, not a hard limit: a single longer row still goes into one
// block.
constexpr std::size_t kLocalBlockChars = std::size_t{1} << 20;

// The unit of work passed between threads, and used again after it is written. The reading thread
// fills chars and rows, a worker's Parse fills the results, and Write reads those. Reset empties
// the input part; Parse clears its own results at its start.
struct LocalBlock {
  std::vector<char> chars;
  std::vector<LocalRow> rows;
  // What the parse made of it, written in input order by the reading thread.
  std::vector<BadRow> bad;
  std::string out;
  std::uint64_t good = 0;
  // Set by Parse when the block has a good row. With none it may hold an earlier block's value,
  // and Write does not look at it.
  double latest = 0;  // the largest gps of the good rows
  // The good rows outside the IERS table (ICRS road, its Earth orientation from the table):
  // how many before and after it, and the first of them.
  std::uint64_t eopBefore = 0, eopAfter = 0;
  double eopFirst = 0;
  // Scratch of the parse.
  std::vector<double> value[kRoles], result[kAddedCount];

  // The view holds until `chars` is next changed, so it is taken after the filling is over.
  std::string_view View(std::size_t at, std::size_t size) const {
    return {chars.data() + at, size};
  }
  // Swapping with an empty vector frees the memory, whereas clear() keeps the capacity for the
  // next rows.
  void Reset() {
    // A long row's room is given back once it is written: a block keeps at most its usual size.
    if (chars.capacity() > 2 * kLocalBlockChars) std::vector<char>().swap(chars);
    chars.clear();
    rows.clear();
  }
};

// One run over one CSV input. The counts, the reports, the progress line and standard output
// belong to the reading thread; the workers enter through Parse, which is const and changes just
// the block it was given.
class LocalStream {
 public:
  // A thread count of 0 or less takes kQZC::Threads(), and 1024 is the ceiling for either. The
  // callbacks given to the map hold `this`, so the object must stay where it was built.
  LocalStream(std::FILE* in, std::string name, const SkyOptions& sky, std::string suffix,
              int threads, std::uint64_t maxErrors, std::uint64_t inputBytes, bool progress)
      : in_(in), name_(std::move(name)), sky_(sky), suffix_(std::move(suffix)),
        inputBytes_(inputBytes), progress_("local", stderr, progress),
        reports_("local", stderr, maxErrors),
        map_(
            std::min(1024, threads > 0 ? threads : kQZC::Threads()),
            [] { return std::make_unique<LocalBlock>(); }, [this](LocalBlock& b) { Parse(&b); },
            [this](LocalBlock& b) { Write(b); }) {}

  // Reads to the end, drains the blocks and then settles the exit status. The counts are complete
  // once the drain is over, which is why the checks and the summary follow it.
  int Run() {
    try {
      ReadRows();
      filler_.Drain();
    } catch (const std::bad_alloc&) {
      Fail("out of memory after " + std::to_string(rowsIn_) + " rows read");
    } catch (const std::system_error& error) {
      Fail(std::string("cannot start the threads: ") + error.what());
    }
    // An input without a single row fails nowhere earlier, so it is caught here.
    if (!failed_ && !header_) Fail("no header row");
    // Part of the output may still be in stdio's buffer, and a full disk may show itself first at
    // this flush.
    if (!failed_ && std::fflush(stdout) != 0) WriteFailed();
    progress_.Clear();
    ReportEarthOrientation();
    // A row read must end up either written or reported: 1000 read need, for example, 990 good and
    // 10 bad.
    if (!failed_ && rowsIn_ != good_ + bad_)
      Fail("internal error: " + std::to_string(rowsIn_) + " rows read, " + std::to_string(good_) +
           " written and " + std::to_string(bad_) + " reported bad");
    // A failure outranks bad rows: the status is 2 even when some rows were also reported.
    if (failed_) return kExitUsage;
    if (bad_ > 0) {
      // Ends the reports of single rows before the total is printed below them.
      reports_.Close();
      std::fprintf(stderr, "qzc local: %llu of %llu rows were bad and not written; %llu written\n",
                   static_cast<unsigned long long>(bad_), static_cast<unsigned long long>(rowsIn_),
                   static_cast<unsigned long long>(good_));
    }
    progress_.Summary(rowsIn_, good_, bad_);
    return bad_ > 0 ? kExitBadRows : kExitOk;
  }

 private:
  // Takes the rows the reader can already deliver, and asks for more bytes when it has no complete
  // one left.
  void ReadRows() {
    CsvRow row;
    while (!failed_) {
      while (!failed_ && reader_.Next(&row)) Take(row);
      if (failed_ || reader_.Done()) return;
      // A short count is normal for pipes and terminals; a count of 0 alone means the end or an
      // error.
      const std::size_t got = std::fread(reader_.Space(kChunk), 1, kChunk, in_);
      reader_.Commit(got);
      if (got == 0) {
        if (std::ferror(in_)) {
          // The text is taken first, because the drain writes output and may change errno.
          const std::string reason = std::strerror(errno);
          // The rows read before the error are written first. After Fail, Write would drop them.
          filler_.Drain();
          return Fail("cannot read the input: " + reason);
        }
        // No return here: the loop goes round once more, so that the reader can still hand over
        // what it held back at the end of the input.
        reader_.Finish();
      }
    }
  }

  // The first row goes to Header and is not counted. Later rows are copied into the open block,
  // because the reader's views do not belong to the block.
  void Take(const CsvRow& row) {
    if (!header_) {
      if (row.bad != CsvBad::kNone)
        return Fail("header row: " + CsvBadReason(row.bad, reader_.MaxRow()));
      return Header(row);
    }
    ++rowsIn_;
    // A bad row, or one with the wrong number of fields, keeps its line, fault and field count but
    // no text, which is all its report needs.
    const bool keep = row.bad == CsvBad::kNone && row.fields.size() == roles_.size();
    const std::size_t size = keep ? row.text.size() : 0;
    LocalBlock* block = Open();
    // A row takes its text and at most as much again for the values. At 1000000 characters a row
    // of 30000 could bring the block to 1060000, over 1048576, so the block is closed first. An
    // empty block takes a row of any length.
    if (!block->rows.empty() && block->chars.size() + 2 * size > kLocalBlockChars) {
      Close();
      // The closed block is no longer this thread's to fill, so the pointer has to be fetched
      // again.
      block = Open();
    }
    // The reference stays good through the copying below, which grows `chars` and not `rows`.
    LocalRow& local = block->rows.emplace_back();
    local.line = row.line;
    local.bad = row.bad;
    local.fieldCount = row.fields.size();
    if (keep) {
      local.text = Append(block, row.text);
      local.textSize = size;
      for (std::size_t k = 0; k < row.fields.size(); ++k) {
        if (roles_[k] == kOther) continue;
        // The field's value is stored beside the row's text because the two can differ, as with a
        // quoted field.
        local.field[roles_[k]] = Append(block, row.fields[k].value);
        local.fieldSize[roles_[k]] = row.fields[k].value.size();
      }
    }
    // A long row is a block of its own.
    if (block->rows.size() == kLocalBlock || block->chars.size() >= kLocalBlockChars) Close();
  }
  static std::size_t Append(LocalBlock* block, std::string_view text) {
    const std::size_t at = block->chars.size();
    block->chars.insert(block->chars.end(), text.begin(), text.end());
    return at;
  }

  // --- The blocks in flight (ordered_map.h) ----------------------------------------------------
  LocalBlock* Open() { return filler_.Open(); }
  void Close() { filler_.Close(); }

  // Gives each column a role, in column order, and writes the header with the added names behind
  // the original text. With the suffix _back the first added name is zenith_deg_back.
  void Header(const CsvRow& row) {
    std::string added;
    for (int k = 0; k < Added(sky_.frame); ++k) added += "," + std::string(kAdded[k]) + suffix_;
    for (const CsvField& field : row.fields) {
      std::string name(Trim(field.value));
      // Names are matched trimmed and without regard to ASCII case, so " GPS " is the gps column.
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      int role = kOther;
      for (int r = 1; r < kRoles; ++r)
        if (name == kNames[r]) role = r;
      // Two columns with the same role would leave it open which value to use. Repeated names
      // among the other columns do no harm and pass.
      if (role != kOther && present_[role])
        return Fail("the header names column '" + name + "' twice");
      for (int k = 0; k < Added(sky_.frame); ++k) {
        if (name == kAdded[k] + suffix_)
          return Fail("the input already has a column '" + name +
                      "' of those qzc local adds: name the added ones otherwise with --suffix, "
                      "e.g. --suffix _back");
      }
      // Also set for kOther, where nothing reads it.
      present_[role] = true;
      roles_.push_back(role);
    }
    // Gathers the missing names, so that one message lists them together.
    std::string lacking;
    for (int r : {kGPS, kRa, kDec})
      if (!present_[r]) lacking += std::string(lacking.empty() ? "" : ", ") + kNames[r];
    if (!lacking.empty())
      return Fail("the header lacks the column(s) " + lacking + " (it needs gps, ra_deg, dec_deg)");
    header_ = true;
    // Written at once, before any block exists, so it precedes the rows without going through the
    // map.
    WriteText(std::string(row.text) + added + "\n");
  }

  // --- One row and the parse of a block (on any thread: reads only the header and options) ---
  // Empty for a good row, with its values; else the reason and its kind.
  std::string Check(const LocalBlock& b, const LocalRow& row, double value[kRoles],
                    std::string* kind) const {
    // The limit is the reader's constant and not reader_.MaxRow(), since the reading thread is
    // using reader_ meanwhile.
    if (row.bad != CsvBad::kNone) return *kind = CsvBadReason(row.bad, CsvReader::kDefaultMaxRow);
    // Has to come before the values are looked at: for such a row Take stored none.
    if (row.fieldCount != roles_.size()) {
      *kind = "a field count other than the header's";
      const std::size_t n = row.fieldCount;
      return std::to_string(n) + (n == 1 ? " field" : " fields") + " where the header has " +
             std::to_string(roles_.size());
    }
    std::string_view text[kRoles];
    for (int r = kGPS; r < kRoles; ++r) text[r] = Trim(b.View(row.field[r], row.fieldSize[r]));
    for (int r : {kGPS, kRa, kDec})
      if (text[r].empty()) return *kind = std::string(kNames[r]) + " is empty";
    Direction d;
    // The checks stop at the first fault, in the order gps, ra_deg, dec_deg, x, y, so a row is
    // reported once.
    std::string reason = CheckGps(text[kGPS], sky_.frame, &d.gps);
    if (reason.empty())
      reason = CheckNumber("ra_deg", text[kRa], kQZC::kRightAscensionDegreesRange.low,
                           kQZC::kRightAscensionDegreesRange.high, &d.ra);
    if (reason.empty())
      reason = CheckNumber("dec_deg", text[kDec], kQZC::kDeclinationRange.low,
                           kQZC::kDeclinationRange.high, &d.dec);
    for (int r : {kX, kY}) {
      double* v = r == kX ? &d.x : &d.y;
      // An empty x or y is not a fault and leaves the 0 that Direction starts with.
      if (!reason.empty() || text[r].empty()) continue;
      reason = CheckPoint(kNames[r], text[r], v);
    }
    // The kind: the reason up to the value it quotes, and what follows it.
    const std::size_t open = reason.find('\''), close = reason.rfind('\'');
    *kind = open == std::string::npos || close == open
                ? reason
                : reason.substr(0, open) + reason.substr(close + 2);
    // Copied for a bad row too; Parse drops the values when a reason is returned.
    value[kGPS] = d.gps;
    value[kRa] = d.ra;
    value[kDec] = d.dec;
    value[kX] = d.x;
    value[kY] = d.y;
    return reason;
  }

  // Checks the rows one by one, converts the good ones in a single call, and builds their output
  // text. Several threads may run it at once on different blocks.
  void Parse(LocalBlock* b) const {
    b->bad.clear();
    b->out.clear();
    b->good = 0;
    const std::size_t rows = b->rows.size();
    // Room for the case that all rows are good; just the first n entries are used afterwards.
    for (int r = kGPS; r < kRoles; ++r) b->value[r].resize(rows);
    std::vector<std::size_t> good;
    good.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const LocalRow& row = b->rows[i];
      double value[kRoles] = {};
      std::string kind;
      const std::string reason = Check(*b, row, value, &kind);
      if (!reason.empty()) {
        b->bad.push_back({name_ + ":" + std::to_string(row.line) + ": " + reason, kind});
        continue;
      }
      // Good values are packed without gaps. If row 1 of rows 0, 1 and 2 is bad, row 2 goes to
      // place 1 and `good` holds 0 and 2, which leads from a result back to its row.
      for (int r = kGPS; r < kRoles; ++r) b->value[r][good.size()] = value[r];
      good.push_back(i);
    }
    const std::size_t n = good.size();
    b->good = n;
    if (n == 0) return;
    // Ends at n and not at the column's end, where places left over by bad rows hold no value of
    // this block.
    b->latest = *std::max_element(b->value[kGPS].begin(), b->value[kGPS].begin() + n);
    b->eopBefore = b->eopAfter = 0;
    if (sky_.frame == TSkyFrame::kICRS && !sky_.earthGiven) {
      for (std::size_t j = 0; j < n; ++j) {
        const double gps = b->value[kGPS][j];
        if (const int side = EarthOrientationSide(gps); side != 0) {
          // Tested before the count goes up, so it is true just for the first row outside the
          // table.
          if (b->eopBefore + b->eopAfter == 0) b->eopFirst = gps;
          ++(side < 0 ? b->eopBefore : b->eopAfter);
        }
      }
    }
    for (auto& column : b->result) column.resize(n);
    TSkyColumns in;
    in.count = n;
    in.gps = {b->value[kGPS].data(), 1};
    in.ra = {b->value[kRa].data(), 1};
    in.dec = {b->value[kDec].data(), 1};
    in.x = {b->value[kX].data(), 1};
    in.y = {b->value[kY].data(), 1};
    SkyToLocal(in, sky_,
               {b->result[0].data(), b->result[1].data(), b->result[2].data(), b->result[3].data(),
                b->result[4].data()});
    for (std::size_t j = 0; j < n; ++j) {
      const LocalRow& row = b->rows[good[j]];
      // The row's own text goes out as it was read, so the passed-through columns keep their
      // quoting and number format.
      b->out.append(b->View(row.text, row.textSize));
      double values[kAddedCount];
      for (int k = 0; k < kAddedCount; ++k) values[k] = b->result[k][j];
      // Room for five values, each with its comma, and for the line end.
      char added[kAddedCount * (kDoubleChars + 1) + 1];
      char* end = AppendOutputs(added, values, sky_.frame);
      *end++ = '\n';
      b->out.append(added, end);
    }
  }

  // --- Output, in input order ------------------------------------------------------------------
  void Write(const LocalBlock& b) {
    // After a failure the blocks still in flight come through here and are dropped, so no rows
    // follow the error message.
    if (failed_) return;
    // The reports share standard error with the progress line, which is taken away first.
    if (!b.bad.empty()) progress_.Clear();
    for (const BadRow& row : b.bad) reports_.Report("qzc local: " + row.message, row.kind);
    bad_ += b.bad.size();
    if (b.good > 0) {
      // The run's warnings: past the leap-second table's expiry, outside the IERS table.
      const auto latest = static_cast<std::int64_t>(std::floor(b.latest));
      // The block's latest instant is enough: if it is not past the expiry, no good row of the
      // block is.
      if (LeapWarningPending(latest)) progress_.Clear();
      NoteInstant(latest);
      NoteEarthOrientationRows(b.eopBefore, b.eopAfter, b.eopFirst);
      WriteText(b.out);
      // Raised even if the write has just failed; Run then returns on failed_ before the count is
      // used.
      good_ += b.good;
    }
    if (progress_.Drawing()) {
      // The reader may be ahead of the rows written, so this is the share read. The minimum keeps
      // it at 1 or below if the file grows, and -1 stands for an unknown size.
      const double done = inputBytes_ > 0
                              ? static_cast<double>(std::min(reader_.Consumed(), inputBytes_)) /
                                    static_cast<double>(inputBytes_)
                              : -1;
      progress_.Update(good_ + bad_, done);
    }
  }
  void WriteText(std::string_view text) {
    if (failed_ || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) WriteFailed();
  }
  void WriteFailed() { Fail(std::string("cannot write the output: ") + std::strerror(errno)); }

  // The first failure is the one reported; later calls return at once. Setting failed_ ends the
  // reading loop and stops further output.
  void Fail(const std::string& reason) {
    if (failed_) return;
    progress_.Clear();
    std::fprintf(stderr, "qzc local: %s: %s\n", name_.c_str(), reason.c_str());
    failed_ = true;
  }

  std::FILE* in_;
  std::string name_;
  SkyOptions sky_;
  std::string suffix_;
  std::uint64_t inputBytes_;  // the input's size for the share done; 0 if unknown
  RunProgress progress_;
  CsvReader reader_;
  bool header_ = false, failed_ = false;
  bool present_[kRoles] = {};
  // One role per input column. Header completes it before the first block is opened and nothing
  // changes it afterwards, so the workers read it without a lock.
  std::vector<int> roles_;
  // Written by the reading thread at every row, so on a cache line of their own, away from the
  // header's roles and the options that the workers read at every row.
  alignas(64) std::uint64_t rowsIn_ = 0, good_ = 0, bad_ = 0;
  alignas(64) BadRowReports reports_;
  // Declared after what its callbacks use, since members are destroyed in reverse order: the
  // filler and the map go while the roles, options and reports still exist.
  OrderedMap<LocalBlock> map_;
  BlockFiller<LocalBlock> filler_{&map_};  // the block being filled
};

}  // namespace

// Reads the options for both forms, then refuses those that do not belong to the form chosen, so
// that an option without effect is not silently ignored.
int LocalCommand(int argc, char** argv) {
  SkyOptions sky;
  std::string_view suffix, xText, yText;
  bool pointGiven = false, streamGiven = false;
  int threads = 0;
  std::uint64_t maxErrors = 100;
  bool quiet = false;
  // Tries the option groups in turn. kArgNotMine passes the argument on to the next group; another
  // status, taken or an error, is returned as it is.
  const auto option = [&](int* i) {
    if (const int taken = SkyOption("local", argc, argv, i, &sky); taken != kArgNotMine)
      return taken;
    std::string_view value;
    bool missing = false;
    for (const char* name : {"x", "y"}) {
      if (!OptionValue(argc, argv, i, name, &value, &missing)) continue;
      if (missing) return Usage("local", std::string("--") + name + " needs a number (metres)");
      (name[0] == 'x' ? xText : yText) = value;
      // Whether --x or --y was given is known here but the form is not, so the flag is kept for
      // the check after the arguments are read.
      pointGiven = true;
      return kArgTaken;
    }
    if (const int taken = StreamOption("local", argc, argv, i, &threads, &maxErrors);
        taken != kArgNotMine) {
      streamGiven = true;
      return taken;
    }
    if (!OptionValue(argc, argv, i, "suffix", &value, &missing)) return kArgNotMine;
    if (missing) return Usage("local", "--suffix needs a text");
    // The suffix goes into the header without quoting, where one of these characters would split
    // or break the column names.
    if (value.find_first_of(",\"\r\n") != std::string_view::npos)
      return Usage("local", "suffix " + Quoted(value) + " holds a comma, a quote or a line end");
    suffix = value;
    return kArgTaken;
  };
  std::vector<std::string_view> args;
  if (const int status =
          ReadArguments("local", argc, argv, Help(), "--quiet", &quiet, &args, option);
      status != kArgsRead)
    return status;
  if (const int status = CheckSkyOptions("local", sky); status != kArgsRead) return status;

  if (args.size() == 1) {
    if (pointGiven) return Usage("local", "--x and --y serve the command line's direction only");
    std::FILE* in = stdin;
    std::string name = "<stdin>";
    if (args[0] != "-") {
      name.clear();
      // The name is meant for messages, so control bytes become '?': a name with a line end in it
      // still gives a one-line report. The file is opened under its real name.
      for (const char c : args[0]) {
        const unsigned char byte = static_cast<unsigned char>(c);
        name += byte < 0x20 || byte == 0x7f ? '?' : c;
      }
      in = std::fopen(std::string(args[0]).c_str(), "rb");
      if (in == nullptr) {
        std::fprintf(stderr, "qzc local: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return kExitUsage;
      }
    }
    struct stat info {};
    // Stays 0 for a pipe or a terminal, and the progress line then has no share to show. Standard
    // input redirected from a regular file does have a size.
    std::uint64_t inputBytes = 0;
    if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
      inputBytes = static_cast<std::uint64_t>(info.st_size);
    // The stream is a temporary, destroyed at the end of this statement and so before the input is
    // closed.
    const int status = LocalStream(in, name, sky, std::string(suffix), threads, maxErrors,
                                   inputBytes, ProgressWanted(quiet))
                           .Run();
    if (in != stdin) std::fclose(in);
    return status;
  }
  if (!suffix.empty()) return Usage("local", "--suffix serves the CSV form only");
  if (streamGiven) return Usage("local", "--threads and --max-errors serve the CSV form only");
  if (quiet) return Usage("local", "--quiet serves the CSV form only");
  if (args.size() != 3)
    return Usage("local", "expected GPS RA_DEG DEC_DEG, or one FILE (- for standard input)");
  Direction d;
  std::string reason = CheckGps(args[0], sky.frame, &d.gps);
  if (reason.empty())
    reason = CheckNumber("RA_DEG", args[1], kQZC::kRightAscensionDegreesRange.low,
                         kQZC::kRightAscensionDegreesRange.high, &d.ra);
  if (reason.empty())
    reason = CheckNumber("DEC_DEG", args[2], kQZC::kDeclinationRange.low,
                         kQZC::kDeclinationRange.high, &d.dec);
  for (int k = 0; k < 2 && reason.empty(); ++k) {
    const std::string_view text = k == 0 ? xText : yText;
    double* value = k == 0 ? &d.x : &d.y;
    // Without the option the coordinate keeps its 0.
    if (text.empty()) continue;
    if (!ParseDouble(text, value) || !std::isfinite(*value))
      reason = std::string(k == 0 ? "x " : "y ") + Quoted(text) + " is not a number (metres)";
    else if (!WithinSitePlane(*value))
      reason = std::string(k == 0 ? "x " : "y ") + Quoted(text) + kOutsideSitePlane;
  }
  if (!reason.empty()) {
    // CheckGps names the field as the CSV column does; here the name becomes that of the usage
    // line.
    if (reason.rfind("gps", 0) == 0) reason = "GPS" + reason.substr(3);
    return Usage("local", reason);
  }
  double values[kAddedCount];
  Local(d, sky, values);
  ReportEarthOrientation();
  char line[kAddedCount * (kDoubleChars + 1) + 1];
  char* end = AppendOutputs(line, values, sky.frame);
  *end = '\n';
  // Leaves out the leading comma. For ",1,2,3,4" and its line end, end - line is 8, and the 8
  // characters from line + 1 are "1,2,3,4" with the line end.
  const std::string row(line + 1, static_cast<std::size_t>(end - line));
  std::string header;
  for (int k = 0; k < Added(sky.frame); ++k) header += (k == 0 ? "" : ",") + std::string(kAdded[k]);
  return WriteOut("local", header + "\n" + row) ? kExitOk : kExitUsage;
}

}  // namespace qzc
