#include "shower_stream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "QZCBatch.h"
#include "QZCRanges.h"
#include "QZCThreads.h"
#include "cli.h"
#include "csv_reader.h"
#include "ordered_map.h"

namespace qzc {

namespace {

constexpr const char* kHelpHead =
    "usage: qzc showers [--frame icrs|of-date] [--dut1 SECONDS] [--xp ARCSEC] [--yp ARCSEC]\n"
    "                   [-s TEXT | --suffix TEXT] [--threads N] [--max-errors N] [--] FILE\n"
    "       qzc showers [OPTIONS] -            (read standard input)\n"
    "\n"
    "Reads a CSV of reconstructed showers and writes it to standard output with eleven\n"
    "columns added (eight with --frame of-date). The first row is a header naming at least\n"
    "the columns\n"
    "  gps     GPS second of the event, from 0 to 4294967295: with --frame icrs any number\n"
    "          (1230470096.5), with --frame of-date a whole one (the record's fGPSSecond)\n"
    "  u, v    direction cosines of the arrival direction along the site plane's x and y;\n"
    "          u^2 + v^2 up to 1 + 7.1e-15 (32 ulps: sin(90 deg) cos(phi), sin(90 deg)\n"
    "          sin(phi) in doubles, or qzc local's u, v on the horizon) is a horizontal\n"
    "          shower, its zenith angle 90\n"
    "and optionally\n"
    "  x, y    the core in the site plane, metres (read 0 when absent or empty): the ICRS\n"
    "          road takes the sky at the core, the of-date road at the site-plane origin\n"
    "  cov_uu, cov_vv, cov_uv   the covariance of (u, v)\n"
    "in any order among any other columns, which are passed through as they are.\n"
    "\n";
static_assert(kQZC::ShowerSkyQuantityCount == 11, "the help counts eleven added columns");

constexpr const char* kHelpSuffix =
    "  -s, --suffix TEXT      appended to the name of every added column (zenith_deg_2 for\n"
    "                         _2). An input that already has a column of the added names\n"
    "                         (say qzc showers' own output) is refused without it, as two\n"
    "                         columns of one name would be.\n";

constexpr const char* kHelpTail =
    "A bad row (a field too many or too few, gps not such a number, u, v or cov_* empty,\n"
    "u, v, x, y or cov_* not a finite number, x or y beyond 100000 m (100 km) of the site\n"
    "plane's origin, u^2 + v^2 above 1 + 7.1e-15, a covariance that is not positive\n"
    "semi-definite (cov_uu or cov_vv below 0, or cov_uv^2 above cov_uu * cov_vv by more than\n"
    "1e-14 of it), a quoting fault, a row over 16 MiB) is reported on standard error with its\n"
    "line number and the reason (the first --max-errors), and not written; every good row\n"
    "is. The last line then counts the rows read, the bad and the written. An uncertainty is\n"
    "left empty where it is undefined (dazimuth_deg of a vertical shower, u = v = 0;\n"
    "dzenith_deg of a horizontal one, u^2 + v^2 at least 1) or not finite.\n"
    "\n"
    "Fields may be quoted (\"a,b\", \"\" for a quote) and then span lines; lines end in \\n,\n"
    "\\r\\n or \\r; empty and blank lines are skipped; a row is numbered by the line it starts\n"
    "on. The input is streamed.\n"
    "On a terminal (without --quiet) a progress line with the rate and the time left is drawn\n"
    "on standard error during long runs, and one summary line ends the run. The first\n"
    "gps past the expiry of the leap-second table in use gets one warning line there\n"
    "('qzc leap --help'; --leap-seconds FILE gives a newer table).\n"
    "\n"
    "Exit status 0 when every row was good, 1 when some row was bad, 2 for wrong usage, a\n"
    "header without gps, u or v or with a column of the added names, a failure to read or\n"
    "write, or memory running out (what was written so far stays).\n";

// Lines of at most kHelpWidth characters, broken at blanks.
constexpr std::size_t kHelpWidth = 88;

std::string Wrapped(const std::string& text) {
  std::string out, line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t blank = text.find(' ', start);
    if (blank == std::string::npos) blank = text.size();
    const std::string word = text.substr(start, blank - start);
    if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = blank + 1;
  }
  return out + line + "\n";
}

enum Role : std::uint8_t { kOther, kGPS, kU, kV, kX, kY, kCovUU, kCovVV, kCovUV, kRoles };
constexpr const char* kRoleNames[kRoles] = {"",  "gps",    "u",      "v",     "x",
                                            "y", "cov_uu", "cov_vv", "cov_uv"};

constexpr std::size_t kChunk = std::size_t{1} << 20;  // bytes read at a time

struct Span {
  Span() = default;
  explicit Span(std::string_view text) : begin(text.data()), end(text.data() + text.size()) {}
  Span(const char* b, const char* e) : begin(b), end(e) {}
  const char* begin = nullptr;
  const char* end = nullptr;
  std::string_view View() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

bool Blank(char c) { return c == ' ' || c == '\t'; }

Span Trim(Span s) {
  while (s.begin < s.end && Blank(*s.begin)) ++s.begin;
  while (s.end > s.begin && Blank(s.end[-1])) --s.end;
  return s;
}

// Empty when (cov_uu, cov_vv, cov_uv) is a covariance, positive semi-definite (kQZC::IsCovariance),
// else the reason.
constexpr double kCovTolerance = kQZC::kCovarianceTolerance;

std::string CovarianceFault(double uu, double vv, double uv) {
  if (kQZC::IsCovariance(uu, vv, uv)) return "";
  if (uu < 0) return "cov_uu = " + DoubleText(uu) + " is negative (a variance)";
  if (vv < 0) return "cov_vv = " + DoubleText(vv) + " is negative (a variance)";
  if (uv * uv > uu * vv * (1 + kCovTolerance))
    return "the covariance is not positive semi-definite: cov_uv^2 = " + DoubleText(uv * uv) +
           " is above cov_uu * cov_vv = " + DoubleText(uu * vv);
  return "";
}

// Whether an uncertainty field of the shower (u, v) is written: where it is defined, the
// azimuth's not for a vertical shower (u = v = 0) and the zenith angle's not for a horizontal
// one (u^2 + v^2 = 1, where d(zenith)/d(u, v) is infinite and the record's value only the
// rounding of cos(pi/2)), and where the value is finite.
bool UncertaintyDefined(const TShowerSkyQuantity& q, double u, double v, double value) {
  if (!std::isfinite(value)) return false;
  if (q.output == &TShowerSkyColumns::dazimuth) return !(u == 0 && v == 0);
  if (q.output == &TShowerSkyColumns::dzenith) return u * u + v * v < 1;
  return true;
}

// A row as the reader gave it, what the parse of its block needs: its texts are copied into
// the block (a long row's stay in the reader's buffer, see Streamer::LongRow). A bad row of
// the reader and a row of the wrong field count keep no text.
struct RawRow {
  std::uint64_t line = 0, lastLine = 0;
  CsvBad bad = CsvBad::kNone;
  std::size_t fieldCount = 0;
  std::string_view text;
  std::string_view field[kRoles];  // the value of each role's field; kOther unused
};

// A bad row's report, "NAME:LINE: REASON", and its reason without the row's values, under which
// the reports past --max-errors are counted.
struct BadRow {
  std::string message, kind;
};

// Rows of one block: at most kShowerBlock, their texts and unescaped values in `chars`, which
// is reserved once at kBlockChars and never grows past it (so the views into it stay valid).
constexpr std::size_t kBlockChars = std::size_t{2} << 20;
// A good row longer than this is a block of its own, its text written from the reader's
// buffer: so a block never holds more than kBlockChars whatever the rows' lengths.
constexpr std::size_t kLongRow = std::size_t{1} << 20;

// Room for a block's output: its texts and the added columns of each row.
constexpr std::size_t kBlockOut =
    kBlockChars + kShowerBlock * (kQZC::ShowerSkyQuantityCount * (kDoubleChars + 1) + 1);

// A block's buffers are taken once, at their largest, and reused: so the memory of a run is
// that of its blocks in flight from the first batches on, and stays so.
struct Block {
  Block() {
    chars.reserve(kBlockChars);
    rows.reserve(kShowerBlock);
    goodRow.reserve(kShowerBlock);
    gps.resize(kShowerBlock);
    for (int r = kGPS; r < kRoles; ++r) values[r].resize(kShowerBlock);
    for (auto& column : sky) column.resize(kShowerBlock);
  }

  std::vector<char> chars;
  std::vector<RawRow> rows;
  bool inPlace = false;  // one long row: `out` holds its added columns and line end alone
  // What the parse made of it, written in input order by the reading thread.
  std::vector<BadRow> messages;                      // the bad rows' reports, in order
  std::unique_ptr<char[]> out{new char[kBlockOut]};  // the good rows' output lines
  std::size_t outSize = 0;
  std::uint64_t good = 0, bad = 0;
  std::uint32_t latest = 0;  // the largest gps among the good rows
  // The good rows outside the IERS table (ICRS road, its Earth orientation from the table):
  // how many before and after it, and the first of them.
  std::uint64_t eopBefore = 0, eopAfter = 0;
  double eopFirst = 0;
  // Scratch of the parse, per block so that blocks are parsed at once.
  std::vector<std::size_t> goodRow;  // the row of each good shower
  std::vector<std::uint32_t> gps;
  std::vector<double> values[kRoles];                     // by role, kGPS on
  std::vector<double> sky[kQZC::ShowerSkyQuantityCount];  // by quantity

  void Reset() {
    chars.clear();
    rows.clear();
    inPlace = false;
  }
};

class Streamer {
 public:
  Streamer(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options)
      : in_(in), out_(out), options_(options),
        map_(
            std::min(1024, options.threads > 0 ? options.threads : kQZC::Threads()),
            [] { return std::make_unique<Block>(); }, [this](Block& b) { Parse(&b); },
            [this](Block& b) { Write(b); }) {}

  ShowerStreamResult Run() {
    try {
      ReadRows();
      Drain();
    } catch (const std::bad_alloc&) {
      // What was written stays written; the rest of the run cannot go on.
      Fail("out of memory after " + std::to_string(rowsIn_) + " rows read");
    } catch (const std::system_error& error) {
      Fail(std::string("cannot start the threads: ") + error.what());
    }
    if (status_ != kExitUsage && !header_) Fail("no header row");
    if (status_ != kExitUsage && std::fflush(out_) != 0) WriteFailed();
    ClearProgress();
    if (status_ != kExitUsage && rowsIn_ != result_.goodRows + result_.badRows)
      Fail("internal error: " + std::to_string(rowsIn_) + " rows read, " +
           std::to_string(result_.goodRows) + " written and " + std::to_string(result_.badRows) +
           " reported bad");
    ReportEarthOrientation(options_.diagnostics);
    if (status_ != kExitUsage && result_.badRows > 0) {
      status_ = kExitBadRows;
      reports_.Close();
      Diagnose("%llu of %llu rows were bad and not written; %llu written",
               static_cast<unsigned long long>(result_.badRows),
               static_cast<unsigned long long>(rowsIn_),
               static_cast<unsigned long long>(result_.goodRows));
    }
    if (status_ != kExitUsage) progress_.Summary(rowsIn_, result_.goodRows, result_.badRows);
    result_.status = status_;
    return result_;
  }

 private:
  // --- Reading: rows out of the CSV reader, refilled in big chunks ------------------------------
  void ReadRows() {
    CsvRow row;
    while (status_ != kExitUsage) {
      while (reader_.Next(&row)) {
        Take(row);
        if (status_ == kExitUsage) return;
      }
      if (reader_.Done()) return;
      // The reader's buffer moves on at Space: the rows taken so far are copied into blocks.
      const std::size_t got = std::fread(reader_.Space(kChunk), 1, kChunk, in_);
      reader_.Commit(got);
      if (got == 0) {
        if (std::ferror(in_)) {
          const std::string reason = std::strerror(errno);
          Drain();
          return Fail("cannot read the input: " + reason);
        }
        reader_.Finish();
      }
    }
  }

  void Take(const CsvRow& row) {
    if (!header_) {
      if (row.bad == CsvBad::kTooLong) return Fail("the header row is longer than 16 MiB");
      if (row.bad != CsvBad::kNone)
        return Fail("header row: " + CsvBadReason(row.bad, reader_.MaxRow()));
      return Header(row);
    }
    ++rowsIn_;
    const bool keep = row.bad == CsvBad::kNone && row.fields.size() == roles_.size();
    const std::size_t size = keep ? row.text.size() : 0;
    if (size > kLongRow) return LongRow(row);
    Block* block = Open();
    // Its texts and values take at most twice its length (unescaped values are shorter than
    // their fields' texts).
    if (!block->rows.empty() && block->chars.size() + 2 * size > kBlockChars) {
      Close();
      block = Open();
    }
    RawRow& raw = block->rows.emplace_back();
    Describe(row, &raw);
    if (keep) {
      char* base = block->chars.data() + block->chars.size();
      block->chars.insert(block->chars.end(), row.text.begin(), row.text.end());
      raw.text = {base, size};
      for (std::size_t k = 0; k < row.fields.size(); ++k) {
        const Role role = roles_[k];
        if (role == kOther) continue;
        const std::string_view value = row.fields[k].value;
        // std::less_equal: a total order even between pointers into different buffers.
        const std::less_equal<const char*> within;
        if (within(row.text.data(), value.data()) &&
            within(value.data() + value.size(), row.text.data() + size)) {
          raw.field[role] = {base + (value.data() - row.text.data()), value.size()};
        } else {  // undone doubled quotes, in the reader's own buffer
          char* at = block->chars.data() + block->chars.size();
          block->chars.insert(block->chars.end(), value.begin(), value.end());
          raw.field[role] = {at, value.size()};
        }
      }
    }
    if (block->rows.size() == kShowerBlock) Close();
  }

  static void Describe(const CsvRow& row, RawRow* raw) {
    raw->line = row.line;
    raw->lastLine = row.lastLine;
    raw->bad = row.bad;
    raw->fieldCount = row.fields.size();
  }

  // A good row longer than kLongRow: the blocks before it are parsed and written, then it is
  // a block of its own, parsed and written from the reader's buffer, which holds it until the
  // next Space: that is after the block is written.
  void LongRow(const CsvRow& row) {
    Drain();
    if (status_ == kExitUsage) return;
    Block* block = Open();
    block->inPlace = true;
    RawRow& raw = block->rows.emplace_back();
    Describe(row, &raw);
    raw.text = row.text;
    for (std::size_t k = 0; k < row.fields.size(); ++k)
      if (roles_[k] != kOther) raw.field[roles_[k]] = row.fields[k].value;
    Drain();
  }

  // --- The header ------------------------------------------------------------------------------
  void Header(const CsvRow& row) {
    std::string duplicate, added;
    std::vector<std::string> addedNames;
    for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities) {
      if (!kQZC::OnRoad(q, options_.sky.frame)) continue;
      addedNames.push_back(q.column + options_.suffix);
      added += (added.empty() ? "" : ",") + addedNames.back();
    }
    std::string clash;
    for (const CsvField& field : row.fields) {
      std::string name(Trim(Span(field.value)).View());
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      Role role = kOther;
      for (int r = 1; r < kRoles; ++r)
        if (name == kRoleNames[r]) role = static_cast<Role>(r);
      if (role != kOther && present_[role] && duplicate.empty()) duplicate = name;
      present_[role] = true;
      roles_.push_back(role);
      for (const std::string& a : addedNames)
        if (clash.empty() && name == a) clash = a;
    }
    if (!duplicate.empty()) return Fail("the header names column '" + duplicate + "' twice");
    std::string lacking;
    for (const Role r : {kGPS, kU, kV})
      if (!present_[r]) lacking += std::string(lacking.empty() ? "" : ", ") + kRoleNames[r];
    if (!lacking.empty())
      return Fail("the header lacks the column(s) " + lacking + " (it needs gps, u, v)");
    // Two columns of one name would make the output ambiguous to whatever reads it next.
    if (!clash.empty()) {
      return Fail("the input already has a column '" + clash +
                  "' of those qzc showers adds (is it qzc showers' "
                  "own output?): name the added ones otherwise with --suffix, e.g. --suffix _2 for "
                  "zenith_deg_2");
    }
    hasCov_ = present_[kCovUU] || present_[kCovVV] || present_[kCovUV];
    header_ = true;
    std::string text(row.text);
    text += "," + added + "\n";
    WriteBytes(text.data(), text.size());
  }

  // A bad row's reason, and the kind of reason it is (its text without the row's values).
  struct Reason {
    std::string text, kind;
  };
  static bool Refuse(Reason* reason, std::string text, std::string kind = {}) {
    reason->kind = kind.empty() ? text : std::move(kind);
    reason->text = std::move(text);
    return false;
  }

  // The GPS second of a row, *seconds as given and *whole its whole second (for the warnings):
  // the ICRS road takes fractions, the of-date road's record holds a whole second.
  bool GpsSecond(std::string_view text, std::uint32_t* whole, double* seconds,
                 Reason* reason) const {
    if (ParseUInt32(text, whole)) {
      *seconds = *whole;
      return true;
    }
    double t = 0;
    const bool number = ParseDouble(text, &t) && t >= 0 && t <= 4294967295.0;
    if (number && options_.sky.frame == TSkyFrame::kICRS) {
      *seconds = t;
      *whole = static_cast<std::uint32_t>(std::floor(t));
      return true;
    }
    if (number && t != std::floor(t)) {
      const std::string what =
          " has a fraction: --frame of-date takes the record's whole GPS second (--frame icrs "
          "takes fractions)";
      return Refuse(reason, "gps " + Quoted(text) + what, "gps" + what);
    }
    const std::string what = std::string(" is not ") + (options_.sky.frame == TSkyFrame::kICRS
                                                            ? "a number from 0 to 4294967295"
                                                            : "an unsigned 32-bit integer (0 to "
                                                              "4294967295)");
    return Refuse(reason, "gps " + Quoted(text) + what, "gps" + what);
  }

  // --- One shower (on any thread: reads only the header's roles and the options) ------------
  // True for a good row, with its values; else false with the reason.
  bool Shower(const RawRow& row, std::uint32_t* gps, double value[kRoles], Reason* reason) const {
    if (row.bad != CsvBad::kNone) {
      const std::string text = CsvBadReason(row.bad, CsvReader::kDefaultMaxRow);
      if (row.bad == CsvBad::kUnclosedQuote && row.lastLine > row.line)
        return Refuse(
            reason,
            text + " (it runs to the end of the input, line " + std::to_string(row.lastLine) + ")",
            text);
      return Refuse(reason, text);
    }
    const std::size_t count = row.fieldCount;
    if (count != roles_.size())
      return Refuse(reason,
                    std::to_string(count) + (count == 1 ? " field" : " fields") +
                        " where the header has " + std::to_string(roles_.size()),
                    "a field count other than the header's");
    const Span gpsText = Trim(Span(row.field[kGPS]));
    if (gpsText.begin == gpsText.end) return Refuse(reason, "gps is empty");
    if (!GpsSecond(gpsText.View(), gps, &value[kGPS], reason)) return false;
    for (int r = kU; r < kRoles; ++r) {
      value[r] = 0;
      if (!present_[r]) continue;
      const Span text = Trim(Span(row.field[r]));
      const char* const name = kRoleNames[r];
      // An empty x or y reads 0, as an absent one does, on both roads: the core, which the
      // of-date road does not read (its sky is taken at the site-plane origin).
      if (text.begin == text.end && (r == kX || r == kY)) continue;
      if (text.begin == text.end) return Refuse(reason, std::string(name) + " is empty");
      if (!ParseDouble(text.View(), &value[r]) || !std::isfinite(value[r]))
        return Refuse(reason, name + (" " + Quoted(text.View())) + " is not a finite number",
                      std::string(name) + " is not a finite number");
      if ((r == kX || r == kY) && !WithinSitePlane(value[r]))
        return Refuse(reason, name + (" " + Quoted(text.View())) + kOutsideSitePlane,
                      name + std::string(kOutsideSitePlane));
    }
    // The same sum as the record's zenith angle, so a row passes exactly when its angle is defined.
    const double s = value[kU] * value[kU] + value[kV] * value[kV];
    if (s > 1 + kQZC::kUnitCircleTolerance)
      return Refuse(reason, "u^2 + v^2 = " + DoubleText(s) + " is above 1", "u^2 + v^2 is above 1");
    if (hasCov_) {
      const std::string fault = CovarianceFault(value[kCovUU], value[kCovVV], value[kCovUV]);
      if (fault.empty()) return true;
      const std::size_t colon = fault.find(':');
      return Refuse(reason, fault,
                    colon != std::string::npos
                        ? fault.substr(0, colon)
                        : fault.substr(0, fault.find(' ')) + " is negative (a variance)");
    }
    return true;
  }

  // --- The parse of a block, its sky in one call, its output (on any thread) -----------------
  void Parse(Block* b) const {
    b->messages.clear();
    b->goodRow.clear();
    b->good = b->bad = 0;
    b->latest = 0;
    b->eopBefore = b->eopAfter = 0;
    const bool table = options_.sky.frame == TSkyFrame::kICRS && !options_.sky.earthGiven;
    const std::size_t rows = b->rows.size();
    Reason reason;
    for (std::size_t i = 0; i < rows; ++i) {
      const RawRow& row = b->rows[i];
      const std::size_t n = b->goodRow.size();
      double value[kRoles];
      if (!Shower(row, &b->gps[n], value, &reason)) {
        ++b->bad;
        b->messages.push_back(
            {options_.name + ":" + std::to_string(row.line) + ": " + reason.text, reason.kind});
        continue;
      }
      for (int r = kGPS; r < kRoles; ++r) b->values[r][n] = value[r];
      b->latest = std::max(b->latest, b->gps[n]);
      if (const int side = table ? EarthOrientationSide(value[kGPS]) : 0; side != 0) {
        if (b->eopBefore + b->eopAfter == 0) b->eopFirst = value[kGPS];
        ++(side < 0 ? b->eopBefore : b->eopAfter);
      }
      b->goodRow.push_back(i);
    }
    const std::size_t n = b->goodRow.size();
    b->good = n;
    b->outSize = 0;
    if (n == 0) return;

    TShowerColumns in;
    in.count = n;
    in.gps = {b->gps.data(), 1};
    if (options_.sky.frame == TSkyFrame::kICRS) in.gpsSeconds = {b->values[kGPS].data(), 1};
    // Absent columns stay nullptr: x, y and, among present cov_* columns, an absent one read 0;
    // without any cov_* column the uncertainties are neither computed nor written.
    const auto column = [&](Role r, bool wanted) {
      return TColumn<double>{wanted && present_[r] ? b->values[r].data() : nullptr, 1};
    };
    in.u = column(kU, true);
    in.v = column(kV, true);
    in.x = column(kX, true);
    in.y = column(kY, true);
    in.covUU = column(kCovUU, hasCov_);
    in.covVV = column(kCovVV, hasCov_);
    in.covUV = column(kCovUV, hasCov_);
    // The Earth orientation of the options, one value for every row.
    const SkyOptions& road = options_.sky;
    if (road.earthGiven) {
      in.dut1 = {&road.earth.fDUT1, 0};
      in.xp = {&road.earth.fXp, 0};
      in.yp = {&road.earth.fYp, 0};
    }
    TShowerSkyColumns sky;
    for (int k = 0; k < kQZC::ShowerSkyQuantityCount; ++k) {
      const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
      std::vector<double>& values = b->sky[static_cast<std::size_t>(k)];
      values.resize(rows);
      sky.*q.output =
          (q.uncertainty && !hasCov_) || !kQZC::OnRoad(q, road.frame) ? nullptr : values.data();
    }
    TBatchOptions batch;
    batch.frame = road.frame;
    batch.threads = 1;  // the blocks are what is spread over the threads
    showers2sky(in, sky, batch);

    char* out = b->out.get();
    for (std::size_t j = 0; j < n; ++j) {
      if (!b->inPlace) {
        const std::string_view text = b->rows[b->goodRow[j]].text;
        out = std::copy(text.begin(), text.end(), out);
      }
      for (int k = 0; k < kQZC::ShowerSkyQuantityCount; ++k) {
        const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
        if (!kQZC::OnRoad(q, road.frame)) continue;
        *out++ = ',';
        const double value = b->sky[static_cast<std::size_t>(k)][j];
        if (!q.uncertainty ||
            (hasCov_ && UncertaintyDefined(q, b->values[kU][j], b->values[kV][j], value)))
          out = AppendDouble(out, value);
      }
      *out++ = '\n';
    }
    b->outSize = static_cast<std::size_t>(out - b->out.get());
  }

  // --- The blocks in flight -----------------------------------------------------------------
  // Blocks are filled here in input order, parsed by the map's workers and written here in
  // input order (ordered_map.h): on one thread as on many.
  Block* Open() { return filler_.Open(); }
  // Ends the block being filled and hands it to the parse.
  void Close() { filler_.Close(); }
  // Every row taken so far parsed and written.
  void Drain() { filler_.Drain(); }

  // --- Output, in input order ------------------------------------------------------------------
  void Write(const Block& b) {
    if (status_ == kExitUsage) return;
    for (const BadRow& row : b.messages) {
      ClearProgress();
      reports_.Report("qzc showers: " + row.message, row.kind);
    }
    result_.badRows += b.bad;
    if (b.good > 0) {
      // One look at the expiry of the leap-second table per block: its latest instant.
      if (LeapWarningPending(b.latest)) {
        ClearProgress();
        NoteInstant(b.latest, options_.diagnostics);
      }
      // And the rows outside the IERS table, reported once after the last.
      NoteEarthOrientationRows(b.eopBefore, b.eopAfter, b.eopFirst);
      if (b.inPlace) WriteBytes(b.rows[0].text.data(), b.rows[0].text.size());
      WriteBytes(b.out.get(), b.outSize);
      result_.goodRows += b.good;
    }
    if (options_.progress) Progress();
  }
  void WriteBytes(const char* data, std::size_t size) {
    if (status_ == kExitUsage || size == 0) return;
    if (std::fwrite(data, 1, size, out_) != size) WriteFailed();
  }
  // The output's failure is not the input's: its message does not name the input.
  void WriteFailed() {
    if (status_ == kExitUsage) return;
    const std::string reason = std::strerror(errno);
    Diagnose("cannot write the output: %s", reason.c_str());
    status_ = kExitUsage;
  }

  // --- Messages ------------------------------------------------------------------------------
  template <typename... Args>
  void Diagnose(const char* format, Args... args) {
    if (options_.diagnostics == nullptr) return;
    ClearProgress();
    std::fputs("qzc showers: ", options_.diagnostics);
    std::fprintf(options_.diagnostics, format, args...);
    std::fputc('\n', options_.diagnostics);
  }
  void Fail(const std::string& reason) {
    if (status_ == kExitUsage) return;
    Diagnose("%s: %s", options_.name.c_str(), reason.c_str());
    status_ = kExitUsage;
  }

  void Progress() {
    const double done =
        options_.inputBytes > 0
            ? static_cast<double>(std::min(reader_.Consumed(), options_.inputBytes)) /
                  static_cast<double>(options_.inputBytes)
            : -1;
    progress_.Update(result_.goodRows + result_.badRows, done);
  }
  void ClearProgress() { progress_.Clear(); }

  std::FILE* in_;
  std::FILE* out_;
  const ShowerStreamOptions& options_;
  CsvReader reader_;
  bool header_ = false;
  std::vector<Role> roles_;  // role of each field, by position
  bool present_[kRoles] = {};
  bool hasCov_ = false;
  // Written by the reading thread at every row, so on a cache line of their own, away from the
  // header's roles and the options that the workers read at every row.
  alignas(64) std::uint64_t rowsIn_ = 0;  // rows after the header: written or reported bad, each
  alignas(64) BadRowReports reports_{"showers", options_.diagnostics, options_.maxErrors};
  OrderedMap<Block> map_;
  BlockFiller<Block> filler_{&map_};  // the block being filled
  ShowerStreamResult result_;
  int status_ = kExitOk;
  RunProgress progress_{"showers", options_.diagnostics, options_.progress};
};

}  // namespace

std::string ShowersHelp() {
  std::string help = kHelpHead;
  // The added columns of each road, from the library's table: every line on the ICRS road,
  // then the lines that differ on the of-date road.
  const auto line = [](const TShowerSkyQuantity& q, const char* text) {
    std::string column = q.column;
    column.resize(std::max<std::size_t>(column.size() + 1, 15), ' ');
    return "  " + column + text + "\n";
  };
  // The sources of the values: the record's methods, and the ICRS road's own functions.
  std::string icrs, ofDate, records, functions, local, absent;
  const auto add = [](std::string* list, const char* name) {
    const std::string plain(std::string_view(name).substr(0, std::string_view(name).find('(')));
    if (list->find(plain) == std::string::npos) *list += (list->empty() ? "" : ", ") + plain;
  };
  for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities) {
    icrs += line(q, q.help);
    if (q.helpOfDate != nullptr) ofDate += line(q, q.helpOfDate);
    if (!q.ofDate) absent += std::string(absent.empty() ? "" : ", ") + q.column;
    if (q.ofDate) add(&records, q.record);
    add(q.ofDate && std::string_view(q.icrs) == q.record ? &local : &functions, q.icrs);
  }
  help += "Added columns, in degrees, with --frame icrs (the default):\n" + icrs +
          "With --frame of-date, TShowerParams' columns (no " + absent + "):\n" + ofDate;
  help += Wrapped("Values come on the ICRS road from libQZCoordinates' " + functions +
                  " (QZCIcrs.h) and TShowerParams' " + local +
                  ", on the of-date road from TShowerParams alone (" + records +
                  "), printed with the fewest digits that read back to the same double, in fixed "
                  "notation where that "
                  "needs at most 17 digits.");
  return help + "\nOptions:\n" + kSkyOptionsHelp + kHelpSuffix + kStreamOptionsHelp + "\n" +
         kHelpTail;
}

std::string ShowerOutputColumns(TSkyFrame frame) {
  std::string text;
  for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities)
    if (kQZC::OnRoad(q, frame)) text += (text.empty() ? "" : ",") + std::string(q.column);
  return text;
}

ShowerStreamResult StreamShowers(std::FILE* in, std::FILE* out,
                                 const ShowerStreamOptions& options) {
  ShowerStreamOptions checked = options;
  if (checked.diagnostics == nullptr) checked.progress = false;
  return Streamer(in, out, checked).Run();
}

}  // namespace qzc
