#include "shower_stream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "QZCBatch.h"
#include "cli.h"

namespace qzc {

namespace {

constexpr const char* kHelpHead =
    "usage: qzc showers FILE\n"
    "       qzc showers -            (read standard input)\n"
    "\n"
    "Reads a CSV of reconstructed showers and writes it to standard output with eight\n"
    "columns added. The first row is a header naming at least the columns\n"
    "  gps     GPS second of the event, a whole number from 0 to 4294967295\n"
    "  u, v    direction cosines of the arrival direction along the site plane's x and y\n"
    "and optionally\n"
    "  x, y    the core in the site plane, metres (read 0 when absent)\n"
    "  cov_uu, cov_vv, cov_uv   the covariance of (u, v)\n"
    "in any order among any other columns, which are passed through as they are.\n"
    "\n"
    "Added columns, in degrees:\n";
static_assert(kQZC::ShowerSkyQuantityCount == 8, "the help counts eight added columns");

constexpr const char* kHelpTail =
    "A bad row (a field too many or too few, gps not such a whole number, u, v, x, y or cov_*\n"
    "empty or not a finite number, u^2 + v^2 above 1) is reported on standard error with its\n"
    "line number and the reason, and not written; every good row is. Fields may be quoted\n"
    "(\"a,b\"); lines end in \\n or \\r\\n; empty lines are skipped. The input is streamed.\n"
    "On a terminal a progress line is drawn on standard error during long runs.\n"
    "\n"
    "Exit status 0 when every row was good, 1 when some row was bad, 2 for wrong usage, a\n"
    "header without gps, u or v, or a failure to read or write.\n";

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
constexpr const char* kRoleNames[kRoles] = {"", "gps", "u", "v", "x", "y", "cov_uu", "cov_vv", "cov_uv"};

constexpr std::size_t kChunk = std::size_t{1} << 20;      // bytes read at a time
constexpr std::size_t kMaxLine = std::size_t{16} << 20;   // longest line taken
constexpr std::size_t kOutFlush = std::size_t{1} << 20;   // output written in pieces this big
constexpr int kRowsPerClockLook = 1 << 14;

struct Span {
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

class Streamer {
 public:
  Streamer(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options)
      : in_(in), out_(out), options_(options), input_(kChunk), output_(kOutFlush + kChunk) {
    for (auto& v : values_) v.resize(kShowerBlock);
    for (auto& v : sky_) v.resize(kShowerBlock);
  }

  ShowerStreamResult Run() {
    ReadLines();
    Block();
    if (status_ != kExitUsage && !header_) Fail("no header row");
    Flush();
    if (status_ != kExitUsage && std::fflush(out_) != 0) WriteFailed();
    ClearProgress();
    if (status_ != kExitUsage && result_.badRows > 0) {
      status_ = kExitBadRows;
      Diagnose("%llu of %llu rows were bad and not written",
               static_cast<unsigned long long>(result_.badRows),
               static_cast<unsigned long long>(result_.badRows + result_.goodRows));
    }
    result_.status = status_;
    return result_;
  }

 private:
  // --- Reading: whole lines out of a buffer refilled in big chunks -------------------------------
  void ReadLines() {
    std::size_t begin = 0, end = 0;  // unread bytes input_[begin, end)
    bool eof = false, skipping = false;
    while (status_ != kExitUsage) {
      char* data = input_.data();
      char* newline = static_cast<char*>(std::memchr(data + begin, '\n', end - begin));
      if (newline != nullptr) {
        ++line_;
        if (!skipping) Line(data + begin, newline);
        skipping = false;
        begin = static_cast<std::size_t>(newline - data) + 1;
        continue;
      }
      if (eof) {
        if (begin < end && !skipping) {
          ++line_;
          Line(data + begin, data + end);
        }
        return;
      }
      // Keep the partial line; make room for the next chunk.
      std::memmove(data, data + begin, end - begin);
      end -= begin;
      consumed_ += begin;
      begin = 0;
      if (end > kMaxLine) {
        // Report the line once, then drop its bytes up to its end, where it is counted.
        if (!skipping) {
          if (!header_) return Fail("the header row is longer than 16 MiB");
          ++line_;
          Bad("the line is longer than 16 MiB");
          --line_;
          skipping = true;
        }
        consumed_ += end;
        end = 0;
      }
      if (input_.size() - end < kChunk) input_.resize(end + kChunk);
      const std::size_t got = std::fread(input_.data() + end, 1, input_.size() - end, in_);
      end += got;
      if (got == 0) {
        if (std::ferror(in_)) return Fail(std::string("cannot read the input: ") + std::strerror(errno));
        eof = true;
      }
    }
  }

  void Line(const char* begin, const char* end) {
    if (end > begin && end[-1] == '\r') --end;
    if (end == begin) return;  // an empty line
    if (!header_) return Header(begin, end);
    Row(begin, end);
    if (options_.progress && ((result_.goodRows + result_.badRows) % kRowsPerClockLook) == 0)
      Progress();
  }

  // Splits a line into fields; calls take(index, span) for each (quotes removed) and returns the
  // number of fields, or -1 with *error set for a malformed quoted field.
  template <typename Take>
  static long Split(const char* p, const char* end, Take take, const char** error) {
    long index = 0;
    for (;;) {
      Span field;
      const char* next = nullptr;  // the separator after the field, or `end`
      if (p < end && *p == '"') {
        const char* q = p + 1;
        for (;;) {
          q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)));
          if (q == nullptr) {
            *error = "a quoted field has no closing quote";
            return -1;
          }
          if (q + 1 < end && q[1] == '"') {
            q += 2;
            continue;
          }
          break;
        }
        field = {p + 1, q};
        next = q + 1;
        while (next < end && Blank(*next)) ++next;
        if (next < end && *next != ',') {
          *error = "text follows a quoted field before its comma";
          return -1;
        }
      } else {
        next = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
        if (next == nullptr) next = end;
        field = {p, next};
      }
      take(index++, field);
      if (next == end) return index;
      p = next + 1;
    }
  }

  // --- The header ------------------------------------------------------------------------------
  void Header(const char* begin, const char* end) {
    if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
    const char* error = nullptr;
    std::string duplicate;
    const long count = Split(begin, end, [&](long, Span field) {
      std::string name(Trim(field).View());
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      Role role = kOther;
      for (int r = 1; r < kRoles; ++r)
        if (name == kRoleNames[r]) role = static_cast<Role>(r);
      if (role != kOther && present_[role] && duplicate.empty()) duplicate = name;
      present_[role] = true;
      roles_.push_back(role);
    }, &error);
    if (count < 0) return Fail(std::string("header row: ") + error);
    if (!duplicate.empty()) return Fail("the header names column '" + duplicate + "' twice");
    std::string lacking;
    for (const Role r : {kGPS, kU, kV})
      if (!present_[r]) lacking += std::string(lacking.empty() ? "" : ", ") + kRoleNames[r];
    if (!lacking.empty()) return Fail("the header lacks the column(s) " + lacking + " (it needs gps, u, v)");
    hasCov_ = present_[kCovUU] || present_[kCovVV] || present_[kCovUV];
    header_ = true;

    const std::string& added = ShowerOutputColumns();
    const std::size_t length = static_cast<std::size_t>(end - begin);
    char* out = Reserve(length + 1 + added.size() + 1);
    out = std::copy(begin, end, out);
    *out++ = ',';
    out = std::copy(added.begin(), added.end(), out);
    *out++ = '\n';
    Commit(out);
  }

  // --- One shower --------------------------------------------------------------------------------
  void Row(const char* begin, const char* end) {
    Span spans[kRoles];
    const char* error = nullptr;
    const long count = Split(begin, end, [&](long index, Span field) {
      if (static_cast<std::size_t>(index) < roles_.size()) spans[roles_[static_cast<std::size_t>(index)]] = field;
    }, &error);
    if (count < 0) return Bad(error);
    if (static_cast<std::size_t>(count) != roles_.size()) {
      return Bad(std::to_string(count) + (count == 1 ? " field" : " fields") + " where the header has " +
                 std::to_string(roles_.size()));
    }

    const Span gpsText = Trim(spans[kGPS]);
    std::uint32_t gps = 0;
    if (gpsText.begin == gpsText.end) return Bad("gps is empty");
    if (!ParseUInt32(gpsText.View(), &gps))
      return Bad("gps " + Quoted(gpsText.View()) + " is not an unsigned 32-bit integer (0 to 4294967295)");
    double value[kRoles] = {};
    for (int r = kU; r < kRoles; ++r) {
      if (!present_[r]) continue;
      const Span text = Trim(spans[r]);
      if (text.begin == text.end) return Bad(std::string(kRoleNames[r]) + " is empty");
      if (!ParseDouble(text.View(), &value[r]) || !std::isfinite(value[r]))
        return Bad(std::string(kRoleNames[r]) + " " + Quoted(text.View()) + " is not a finite number");
    }
    // The same sum as the record's zenith angle, so a row passes exactly when its angle is defined.
    const double s = value[kU] * value[kU] + value[kV] * value[kV];
    if (s > 1) return Bad("u^2 + v^2 = " + DoubleText(s) + " is above 1");

    // Into the block; the sky of the whole block comes in one call.
    const std::size_t n = pending_;
    gps_[n] = gps;
    for (int r = kU; r < kRoles; ++r) values_[r][n] = value[r];
    rowText_.insert(rowText_.end(), begin, end);
    rowEnds_[n] = rowText_.size();
    ++result_.goodRows;
    // A block ends at kShowerBlock rows, or earlier when its texts pass 1 MiB (long rows).
    if (++pending_ == kShowerBlock || rowText_.size() >= kOutFlush) Block();
  }

  // --- The sky of a block of good rows, and their output ------------------------------------------
  void Block() {
    if (pending_ == 0 || status_ == kExitUsage) return;
    TShowerColumns in;
    in.count = pending_;
    in.gps = {gps_.data(), 1};
    // Absent columns stay nullptr: x, y and, among present cov_* columns, an absent one read 0;
    // without any cov_* column the uncertainties are neither computed nor written.
    const auto column = [&](Role r, bool wanted) {
      return TColumn<double>{wanted && present_[r] ? values_[r].data() : nullptr, 1};
    };
    in.u = column(kU, true);
    in.v = column(kV, true);
    in.x = column(kX, true);
    in.y = column(kY, true);
    in.covUU = column(kCovUU, hasCov_);
    in.covVV = column(kCovVV, hasCov_);
    in.covUV = column(kCovUV, hasCov_);
    TShowerSkyColumns sky;
    for (int k = 0; k < kQZC::ShowerSkyQuantityCount; ++k) {
      const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
      sky.*q.output = q.uncertainty && !hasCov_ ? nullptr : sky_[static_cast<std::size_t>(k)].data();
    }
    showers2sky(in, sky);

    std::size_t begin = 0;
    for (std::size_t i = 0; i < pending_; ++i) {
      const std::size_t end = rowEnds_[i];
      char* out = Reserve(end - begin + kQZC::ShowerSkyQuantityCount * (kDoubleChars + 1) + 1);
      out = std::copy(rowText_.data() + begin, rowText_.data() + end, out);
      for (int k = 0; k < kQZC::ShowerSkyQuantityCount; ++k) {
        *out++ = ',';
        if (!kQZC::ShowerSkyQuantities[k].uncertainty || hasCov_)
          out = AppendDouble(out, sky_[static_cast<std::size_t>(k)][i]);
      }
      *out++ = '\n';
      Commit(out);
      begin = end;
    }
    rowText_.clear();
    pending_ = 0;
  }

  // --- Output ----------------------------------------------------------------------------------
  char* Reserve(std::size_t bytes) {
    if (output_.size() - used_ < bytes) {
      Flush();
      if (output_.size() < bytes) output_.resize(bytes);
    }
    return output_.data() + used_;
  }
  void Commit(char* end) {
    used_ = static_cast<std::size_t>(end - output_.data());
    if (used_ >= kOutFlush) Flush();
  }
  void Flush() {
    if (used_ == 0 || status_ == kExitUsage) return;
    if (std::fwrite(output_.data(), 1, used_, out_) != used_) WriteFailed();
    used_ = 0;
  }
  void WriteFailed() { Fail(std::string("cannot write the output: ") + std::strerror(errno)); }

  // --- Messages ------------------------------------------------------------------------------
  template <typename... Args>
  void Diagnose(const char* format, Args... args) {
    if (options_.diagnostics == nullptr) return;
    ClearProgress();
    std::fputs("qzc showers: ", options_.diagnostics);
    std::fprintf(options_.diagnostics, format, args...);
    std::fputc('\n', options_.diagnostics);
  }
  void Bad(const std::string& reason) {
    ++result_.badRows;
    Diagnose("%s:%llu: %s", options_.name.c_str(), static_cast<unsigned long long>(line_), reason.c_str());
  }
  void Fail(const std::string& reason) {
    if (status_ == kExitUsage) return;
    Diagnose("%s: %s", options_.name.c_str(), reason.c_str());
    status_ = kExitUsage;
  }

  // The progress line: from one second into the run, redrawn at most four times a second.
  void Progress() {
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
      start_ = lastDraw_ = now;
      started_ = true;
      return;
    }
    if (now - start_ < std::chrono::seconds(1) || now - lastDraw_ < std::chrono::milliseconds(250)) return;
    lastDraw_ = now;
    const unsigned long long rows = result_.goodRows + result_.badRows;
    if (options_.inputBytes > 0) {
      const double percent = 100.0 * static_cast<double>(std::min(consumed_, options_.inputBytes)) /
                             static_cast<double>(options_.inputBytes);
      std::fprintf(options_.diagnostics, "\rqzc showers: %llu rows, %.0f%%", rows, percent);
    } else {
      std::fprintf(options_.diagnostics, "\rqzc showers: %llu rows", rows);
    }
    std::fflush(options_.diagnostics);
    drawn_ = true;
  }
  void ClearProgress() {
    if (!drawn_) return;
    std::fputs("\r\033[K", options_.diagnostics);
    drawn_ = false;
  }

  std::FILE* in_;
  std::FILE* out_;
  const ShowerStreamOptions& options_;
  std::vector<char> input_;
  std::vector<char> output_;
  std::size_t used_ = 0;            // bytes of output_ waiting to be written
  std::uint64_t consumed_ = 0;      // input bytes done with (for the percentage)
  std::uint64_t line_ = 0;          // number of the current line, 1 for the first
  bool header_ = false;
  std::vector<Role> roles_;         // role of each field, by position
  bool present_[kRoles] = {};
  bool hasCov_ = false;
  // The block: good rows parsed and waiting for their sky.
  std::size_t pending_ = 0;
  std::vector<char> rowText_;                                  // their texts, one after another
  std::vector<std::size_t> rowEnds_ = std::vector<std::size_t>(kShowerBlock);  // end of each text
  std::vector<std::uint32_t> gps_ = std::vector<std::uint32_t>(kShowerBlock);
  std::vector<double> values_[kRoles];                          // by role, kU on
  std::vector<double> sky_[kQZC::ShowerSkyQuantityCount];       // by quantity
  ShowerStreamResult result_;
  int status_ = kExitOk;
  bool started_ = false, drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace

std::string ShowersHelp() {
  std::string help = kHelpHead;
  std::string records = "Values come from libQZCoordinates' TShowerParams (";
  for (int k = 0; k < kQZC::ShowerSkyQuantityCount; ++k) {
    const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
    std::string column = q.column;
    column.resize(std::max<std::size_t>(column.size() + 1, 15), ' ');
    help += "  " + column + q.help + "\n";
    const std::string record = q.record;
    records += (k == 0 ? "" : ", ") + record.substr(0, record.find('('));
  }
  records += "), printed with the fewest digits that read back to the same double.";
  return help + Wrapped(records) + "\n" + kHelpTail;
}

const std::string& ShowerOutputColumns() {
  static const std::string columns = [] {
    std::string text;
    for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities)
      text += (text.empty() ? "" : ",") + std::string(q.column);
    return text;
  }();
  return columns;
}

ShowerStreamResult StreamShowers(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options) {
  ShowerStreamOptions checked = options;
  if (checked.diagnostics == nullptr) checked.progress = false;
  return Streamer(in, out, checked).Run();
}

}  // namespace qzc
