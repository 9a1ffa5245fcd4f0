#include "shower_stream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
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

// A row as a reader gave it, what the parse of its batch needs: its text stays where it was read
// (a chunk's bytes, or the emitting thread's reader until its next fill); a value with a doubled
// quote undone is copied beside the batch. A bad row of the reader and a row of the wrong field
// count keep no text.
struct RawRow {
  std::uint64_t line = 0, lastLine = 0;
  CsvBad bad = CsvBad::kNone;
  std::size_t fieldCount = 0;
  std::string_view text;
  std::string_view field[kRoles];  // the value of each role's field; kOther unused
};

// A bad row's report: its line (counted from the start of the stretch of input its reader read,
// line 1), the reason, and the reason without the row's values, under which the reports past
// --max-errors are counted.
struct BadRow {
  std::uint64_t line = 0;
  std::string reason, kind;
};

// What the leap-second warning's grouping takes of each row (Streamer::Group).
struct RowNote {
  std::uint32_t size = 0;   // its text, when the reader found it good with the header's fields
  std::uint32_t extra = 0;  // the bytes of its values with a doubled quote undone
  std::uint32_t gps = 0;    // its whole GPS second, when good
  bool good = false;
};

// Room for text of a size known only as it is written: grows, never shrinks, is reused.
class Bytes {
 public:
  // Room for `more` bytes at the end. It grows to powers of two, so that the needs of rows of
  // about one size, met once, are met for good.
  char* Room(std::size_t more) {
    if (capacity_ - size_ < more) {
      std::size_t capacity = std::max<std::size_t>(capacity_, 4096);
      while (capacity < size_ + more) capacity *= 2;
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  // The bytes up to `end`, within the room given, are written.
  void Written(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void Clear() { size_ = 0; }
  const char* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// What a stretch of rows gave, to be written in input order: the good rows' output lines, the
// bad rows' reports, a note of every row.
struct Output {
  Bytes out;
  std::vector<BadRow> bad;
  std::vector<RowNote> notes;
  std::uint64_t good = 0;
  // The good rows outside the IERS table (ICRS road, its Earth orientation from the table):
  // how many before and after it, and the first of them.
  std::uint64_t eopBefore = 0, eopAfter = 0;
  double eopFirst = 0;

  void Clear() {
    out.Clear();
    bad.clear();
    notes.clear();
    good = eopBefore = eopAfter = 0;
  }
};

// Up to kShowerBlock rows put on the sky by one call of showers2sky, and its scratch: taken once,
// at its largest, and reused.
struct Batch {
  explicit Batch(std::size_t undoneRoom) {
    rows.reserve(kShowerBlock);
    undone.reserve(undoneRoom);
    goodRow.reserve(kShowerBlock);
    gps.resize(kShowerBlock);
    for (int r = kGPS; r < kRoles; ++r) values[r].resize(kShowerBlock);
    for (auto& column : sky) column.resize(kShowerBlock);
  }
  std::vector<RawRow> rows;
  std::vector<char> undone;          // the values with a doubled quote undone; never grows past its
                                     // room while rows point into it
  std::vector<std::size_t> goodRow;  // the row of each good shower
  std::vector<std::uint32_t> gps;
  std::vector<double> values[kRoles];                     // by role, kGPS on
  std::vector<double> sky[kQZC::ShowerSkyQuantityCount];  // by quantity
};

// The bytes read at a time, unless the options say otherwise (the tests' tiny chunks); at most
// kMaxChunk, well under the reader's limit on a row, so that a worker never meets a row too long.
constexpr std::size_t kChunk = std::size_t{256} << 10;
constexpr std::size_t kMaxChunk = std::size_t{8} << 20;
static_assert(kMaxChunk < CsvReader::kDefaultMaxRow, "a chunk holds no row over the limit");
// A chunk's output is held until its turn, at a row's worst-case room each: a chunk of short
// rows (a 6-byte row takes some 330 bytes of room) would hold 16 MiB, and the chunks in flight
// half a gigabyte. So a chunk is read at the size that holds some kRowsPerChunk rows of the
// lengths seen so far (its rows taken by its worker), never below kSmallChunk, and before any
// row is seen at kSmallChunk.
constexpr std::size_t kRowsPerChunk = 4096;
constexpr std::size_t kSmallChunk = std::size_t{16} << 10;
// The header is read in pieces of at most this, and what follows it in the last piece is read
// on the emitting thread: small, so that the workers have the rest.
constexpr std::size_t kHeaderPiece = std::size_t{16} << 10;
// The rows a worker looks at before it leaves a chunk whose rows all look wrong to the emitting
// thread (Work).
constexpr std::size_t kFirstRows = 16;
// Room for the values with a doubled quote undone of a batch; a batch is put on the sky
// early when its rows need more.
constexpr std::size_t kUndoneRoom = std::size_t{64} << 10;

// One chunk of the input, an item of the ordered map: its bytes, read straight into it by the
// reading thread, then the rows that begin in it as its worker found them.
struct Chunk {
  // Its buffers are taken here, on the calling thread, at the sizes of rows of some 32 bytes
  // and more: a worker then seldom allocates, and so seldom gets a malloc arena of its own (64
  // MiB of address space each).
  explicit Chunk(std::size_t room)
      : bytes(new char[room]), room(room), batch(std::min(room, kUndoneRoom)) {
    output.out.Room(4 * room);
    output.notes.reserve(room / 32 + 16);
    row.fields.reserve(64);
  }
  std::unique_ptr<char[]> bytes;
  std::size_t room, size = 0;
  std::uint64_t start = 0;  // input offset of bytes[0]
  char before = '\n';       // the byte before it
  // The worker's: where it took the first row to start, the start of the row it left
  // unfinished at the chunk's end (size if none), the line ends between the two, and what the
  // rows between gave (their lines counted from 1 at `guess`).
  std::size_t guess = 0, tail = 0;
  std::uint64_t lines = 0;
  Output output;
  Batch batch;
  CsvReader reader;
  CsvRow row;
};

// The rows of a run were once put on the sky in blocks: up to kShowerBlock rows, a block closed
// before a row whose text would take the block's texts and undone values past kBlockChars (at
// twice its length), and a row longer than kLongRow a block of its own; the leap-second
// warning names the latest instant of the first such block with an instant past the table's
// expiry. The grouping is kept, counted at the emission, so that the warning stays the same
// whatever the chunking and the thread count.
constexpr std::size_t kBlockChars = std::size_t{2} << 20;
constexpr std::size_t kLongRow = std::size_t{1} << 20;

// Room for the columns a row's output adds to its text, and its line end.
constexpr std::size_t kOutputLine = kQZC::ShowerSkyQuantityCount * (kDoubleChars + 1) + 1;

class Streamer {
 public:
  Streamer(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options)
      : in_(in), out_(out), options_(options),
        chunkBytes_(options.chunkBytes > 0 ? std::min(options.chunkBytes, kMaxChunk) : kChunk),
        map_(
            std::min(1024, options.threads > 0 ? options.threads : kQZC::Threads()),
            [this] { return std::make_unique<Chunk>(chunkBytes_); }, [this](Chunk& c) { Work(&c); },
            [this](Chunk& c) { Emit(&c); }) {}

  ShowerStreamResult Run() {
    try {
      if (ReadHeader()) {
        ReadChunks();
        map_.Drain();
        // The input has ended: its last rows, an open quote among them.
        serial_.Finish();
        Serial(nullptr, 0);
      }
      if (status_ != kExitUsage) CloseGroup();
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
  // --- Reading: the calling thread reads, and only reads, once past the header ----------------
  // The header, in small pieces on this thread by the emitting thread's reader: true when it was
  // taken and the rows may follow.
  bool ReadHeader() {
    CsvRow row;
    const std::size_t piece = std::min(chunkBytes_, kHeaderPiece);
    for (;;) {
      if (serial_.Next(&row)) {
        if (row.bad == CsvBad::kTooLong)
          Fail("the header row is longer than 16 MiB");
        else if (row.bad != CsvBad::kNone)
          Fail("header row: " + CsvBadReason(row.bad, serial_.MaxRow()));
        else
          Header(row);
        return status_ != kExitUsage;
      }
      if (serial_.Done()) return false;
      char* const room = serial_.Space(piece);
      const std::size_t got = std::fread(room, 1, piece, in_);
      serial_.Commit(got);
      if (got > 0) {
        read_ += got;
        before_ = room[got - 1];
      } else if (std::ferror(in_)) {
        const std::string reason = std::strerror(errno);
        Fail("cannot read the input: " + reason);
        return false;
      } else {
        serial_.Finish();
      }
    }
  }

  // The rest in chunks read straight into the map's items, whose workers find the rows in them.
  void ReadChunks() {
    for (;;) {
      Chunk& c = map_.Open();
      if (status_ == kExitUsage) return;
      c.start = read_;
      c.before = before_;
      c.size = std::fread(c.bytes.get(), 1, ChunkSize(), in_);
      if (c.size == 0) {
        if (std::ferror(in_)) {
          const std::string reason = std::strerror(errno);
          map_.Drain();
          Fail("cannot read the input: " + reason);
        }
        return;
      }
      read_ += c.size;
      before_ = c.bytes[c.size - 1];
      map_.Submit();
    }
  }

  // The bytes of the next chunk: see kRowsPerChunk.
  std::size_t ChunkSize() const {
    if (takenBytes_ == 0) return std::min(chunkBytes_, kSmallChunk);
    if (takenLines_ == 0) return chunkBytes_;
    const std::uint64_t perRow = takenBytes_ / takenLines_ + 1;
    const std::uint64_t want = std::max<std::uint64_t>(perRow * kRowsPerChunk, kSmallChunk);
    return static_cast<std::size_t>(std::min<std::uint64_t>(want, chunkBytes_));
  }

  // --- The rows of a chunk (on any thread) ------------------------------------------------------
  // Where the chunk's first row is taken to start: at its start after a line end (a CR then
  // not followed by LF), else after its first line end; the chunk's end when it holds none, or
  // ends in a CR that may be one of a CRLF. Wrong only where a line end lies inside a quoted
  // field or a row is longer than the chunk, which the emission finds out (Emit).
  static std::size_t Guess(const Chunk& c) {
    const char* const b = c.bytes.get();
    if (c.before == '\n') return 0;
    if (c.before == '\r') return b[0] == '\n' ? 1 : 0;
    for (std::size_t i = 0; i < c.size; ++i) {
      if (b[i] == '\n') return i + 1;
      if (b[i] != '\r') continue;
      if (i + 1 == c.size) return c.size;
      return b[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return c.size;
  }

  // The rows that begin at the guess and end within the chunk, parsed, put on the sky and
  // formatted; the row that runs past its end is left to the emission.
  void Work(Chunk* c) const {
    c->output.Clear();
    c->guess = Guess(*c);
    c->reader.Borrow(c->bytes.get() + c->guess, c->size - c->guess);
    std::size_t taken = 0;
    while (c->reader.Next(&c->row)) {
      Add(c->row, &c->batch, &c->output);
      // Its first rows all of another field count than the header's, or quoting faults: most
      // likely the lines of a quoted field that spans the chunk's start. The emitting thread
      // reads the chunk, rather than the rows' reports being made here for nothing.
      if (++taken == kFirstRows &&
          std::all_of(c->output.notes.begin(), c->output.notes.end(),
                      [](const RowNote& note) { return note.size == 0; })) {
        c->batch.rows.clear();
        c->batch.undone.clear();
        c->output.Clear();
        c->tail = c->guess;
        c->lines = 0;
        return;
      }
    }
    Flush(&c->batch, &c->output);
    c->tail = c->guess + static_cast<std::size_t>(c->reader.RowStart());
    c->lines = c->reader.Line() - 1;
  }

  // A row into a batch, the batch put on the sky when full.
  void Add(const CsvRow& row, Batch* batch, Output* output) const {
    const bool keep = row.bad == CsvBad::kNone && row.fields.size() == roles_.size();
    RowNote note;
    if (keep) {
      // The values outside the row's text, with a doubled quote undone, are copied.
      const std::less_equal<const char*> within;  // a total order between any pointers
      const char* const begin = row.text.data();
      const char* const end = begin + row.text.size();
      std::size_t extra = 0;
      for (std::size_t k = 0; k < row.fields.size(); ++k) {
        const std::string_view value = row.fields[k].value;
        if (roles_[k] != kOther &&
            !(within(begin, value.data()) && within(value.data() + value.size(), end)))
          extra += value.size();
      }
      if (batch->undone.size() + extra > batch->undone.capacity()) {
        Flush(batch, output);
        if (extra > batch->undone.capacity()) batch->undone.reserve(extra);
      }
      note.size = static_cast<std::uint32_t>(row.text.size());
      note.extra = static_cast<std::uint32_t>(extra);
    }
    output->notes.push_back(note);
    RawRow& raw = batch->rows.emplace_back();
    raw.line = row.line;
    raw.lastLine = row.lastLine;
    raw.bad = row.bad;
    raw.fieldCount = row.fields.size();
    if (keep) {
      raw.text = row.text;
      const std::less_equal<const char*> within;
      const char* const begin = row.text.data();
      const char* const end = begin + row.text.size();
      for (std::size_t k = 0; k < row.fields.size(); ++k) {
        const Role role = roles_[k];
        if (role == kOther) continue;
        const std::string_view value = row.fields[k].value;
        if (within(begin, value.data()) && within(value.data() + value.size(), end)) {
          raw.field[role] = value;
        } else {  // in the reader's own buffer until its next row
          const std::size_t at = batch->undone.size();
          batch->undone.insert(batch->undone.end(), value.begin(), value.end());
          raw.field[role] = {batch->undone.data() + at, value.size()};
        }
      }
    }
    if (batch->rows.size() == kShowerBlock) Flush(batch, output);
  }

  // The batch's rows put on the sky and into the output; the batch emptied.
  void Flush(Batch* batch, Output* output) const {
    if (!batch->rows.empty()) Convert(batch, output);
    batch->rows.clear();
    batch->undone.clear();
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

  // --- The parse of a batch, its sky in one call, its output (on any thread) -----------------
  void Convert(Batch* b, Output* o) const {
    b->goodRow.clear();
    const bool table = options_.sky.frame == TSkyFrame::kICRS && !options_.sky.earthGiven;
    const std::size_t rows = b->rows.size();
    RowNote* const notes = o->notes.data() + (o->notes.size() - rows);
    Reason reason;
    for (std::size_t i = 0; i < rows; ++i) {
      const RawRow& row = b->rows[i];
      const std::size_t n = b->goodRow.size();
      double value[kRoles];
      if (!Shower(row, &b->gps[n], value, &reason)) {
        o->bad.push_back({row.line, reason.text, reason.kind});
        continue;
      }
      for (int r = kGPS; r < kRoles; ++r) b->values[r][n] = value[r];
      notes[i].good = true;
      notes[i].gps = b->gps[n];
      if (const int side = table ? EarthOrientationSide(value[kGPS]) : 0; side != 0) {
        if (o->eopBefore + o->eopAfter == 0) o->eopFirst = value[kGPS];
        ++(side < 0 ? o->eopBefore : o->eopAfter);
      }
      b->goodRow.push_back(i);
    }
    const std::size_t n = b->goodRow.size();
    o->good += n;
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
      sky.*q.output =
          (q.uncertainty && !hasCov_) || !kQZC::OnRoad(q, road.frame) ? nullptr : values.data();
    }
    TBatchOptions batch;
    batch.frame = road.frame;
    batch.threads = 1;  // the chunks are what is spread over the threads
    showers2sky(in, sky, batch);

    std::size_t texts = 0;
    for (std::size_t j = 0; j < n; ++j) texts += b->rows[b->goodRow[j]].text.size();
    char* out = o->out.Room(texts + n * kOutputLine);
    for (std::size_t j = 0; j < n; ++j) {
      const std::string_view text = b->rows[b->goodRow[j]].text;
      out = std::copy(text.begin(), text.end(), out);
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
    o->out.Written(out);
  }

  // --- The emission, in input order (on the calling thread) -----------------------------------
  // A chunk's rows: those that begin before its worker's guess (a row from the chunks before,
  // and any that follow it) are read here, by the reader that has the bytes not taken by a
  // worker; when that reader then stands at the guess, the worker's rows are the input's and
  // are written, else the chunk's bytes are all read here. Either way the row left unfinished at
  // its end is this reader's, to be finished with the next chunk.
  void Emit(Chunk* c) {
    if (status_ == kExitUsage) return;
    const char* const b = c->bytes.get();
    std::size_t fed = 0;
    if (c->guess < c->size) {
      // Up to the guess, and one byte more after a CR: it tells a lone CR from a CRLF.
      const char last = c->guess > 0 ? b[c->guess - 1] : c->before;
      fed = c->guess + (last == '\r' ? 1 : 0);
      Serial(b, fed);
      if (!serial_.Skipping() && serial_.RowStart() == c->start + c->guess) {
        const std::uint64_t line = serial_.Line();
        position_ = c->start + c->tail;
        Write(c->output, line - 1);
        serial_.Restart(c->start + c->tail, line + c->lines);
        takenBytes_ += c->tail - c->guess;
        takenLines_ += c->lines;
        fed = c->tail;
      }
    }
    Serial(b + fed, c->size - fed);
    position_ = c->start + c->size;
  }

  // The next `size` bytes of the input through the emitting thread's reader, and the rows it
  // finishes written.
  void Serial(const char* data, std::size_t size) {
    if (status_ == kExitUsage) return;
    // Room for a whole chunk, whatever is put in: the reader's buffer then grows as it did at the
    // first longest row, and never again.
    if (size > 0) {
      std::memcpy(serial_.Space(chunkBytes_), data, size);
      serial_.Commit(size);
    }
    CsvRow row;
    while (serial_.Next(&row)) Add(row, &serialBatch_, &serialOutput_);
    Flush(&serialBatch_, &serialOutput_);
    position_ = std::max(position_, serial_.RowStart());
    Write(serialOutput_, 0);
    serialOutput_.Clear();
  }

  // --- The leap-second warning's grouping (see kBlockChars) -----------------------------------
  struct Group {
    std::uint64_t rows = 0, chars = 0, good = 0;
    std::uint32_t latest = 0;
  };
  void CloseGroup() {
    if (group_.good > 0 && LeapWarningPending(group_.latest)) {
      ClearProgress();
      NoteInstant(group_.latest, options_.diagnostics);
    }
    group_ = Group();
  }
  void GroupBefore(const RowNote& note) {
    if (note.size > kLongRow ||
        (group_.rows > 0 && group_.chars + 2 * std::uint64_t{note.size} > kBlockChars))
      CloseGroup();
  }
  void GroupAfter(const RowNote& note) {
    ++group_.rows;
    group_.chars += std::uint64_t{note.size} + note.extra;
    if (note.good) {
      ++group_.good;
      group_.latest = std::max(group_.latest, note.gps);
    }
    if (note.size > kLongRow || group_.rows == kShowerBlock) CloseGroup();
  }

  // --- Output, in input order ------------------------------------------------------------------
  // What a stretch of rows gave; its bad rows' lines are `lineBase` on from its reader's.
  void Write(const Output& o, std::uint64_t lineBase) {
    if (status_ == kExitUsage || o.notes.empty()) return;
    // Once the warning is written, or where no instant can be past the table's expiry, the
    // grouping has nothing more to tell.
    const bool grouped = LeapWarningPending(std::numeric_limits<std::uint32_t>::max());
    std::size_t bad = 0;
    for (const RowNote& note : o.notes) {
      if (grouped) GroupBefore(note);
      if (!note.good) {
        const BadRow& row = o.bad[bad++];
        ClearProgress();
        reports_.Report("qzc showers: " + options_.name + ":" +
                            std::to_string(lineBase + row.line) + ": " + row.reason,
                        row.kind);
      }
      if (grouped) GroupAfter(note);
    }
    rowsIn_ += o.notes.size();
    result_.badRows += o.bad.size();
    // The rows outside the IERS table, reported once after the last.
    NoteEarthOrientationRows(o.eopBefore, o.eopAfter, o.eopFirst);
    WriteBytes(o.out.Data(), o.out.Size());
    result_.goodRows += o.good;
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
    const double done = options_.inputBytes > 0
                            ? static_cast<double>(std::min(position_, options_.inputBytes)) /
                                  static_cast<double>(options_.inputBytes)
                            : -1;
    progress_.Update(result_.goodRows + result_.badRows, done);
  }
  void ClearProgress() { progress_.Clear(); }

  std::FILE* in_;
  std::FILE* out_;
  const ShowerStreamOptions& options_;
  const std::size_t chunkBytes_;
  bool header_ = false;
  std::vector<Role> roles_;  // role of each field, by position
  bool present_[kRoles] = {};
  bool hasCov_ = false;
  // The calling thread's, written as it reads and emits, so on cache lines of their own, away
  // from the header's roles and the options that the workers read at every row.
  alignas(64) std::uint64_t rowsIn_ = 0;  // rows after the header: written or reported bad, each
  std::uint64_t read_ = 0;                // bytes read
  std::uint64_t position_ = 0;            // bytes of the rows emitted
  std::uint64_t takenBytes_ = 0;          // bytes of the rows workers took (ChunkSize)
  std::uint64_t takenLines_ = 0;          // and their line ends
  char before_ = '\n';                    // the last byte read
  CsvReader serial_;                      // the rows not taken from a worker: see Emit
  Batch serialBatch_{kUndoneRoom};
  Output serialOutput_;
  Group group_;
  alignas(64) BadRowReports reports_{"showers", options_.diagnostics, options_.maxErrors};
  OrderedMap<Chunk> map_;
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
