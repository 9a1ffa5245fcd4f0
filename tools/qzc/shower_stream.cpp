#include "shower_stream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "QZClibrary.h"
#include "TShowerParams.h"
#include "cli.h"
#include "shower_sky.h"

namespace qzc {

namespace {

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
      : in_(in), out_(out), options_(options), input_(kChunk), output_(kOutFlush + kChunk) {}

  ShowerStreamResult Run() {
    ReadLines();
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

    const std::size_t length = static_cast<std::size_t>(end - begin);
    char* out = Reserve(length + 1 + std::strlen(kShowerOutputColumns) + 1);
    out = std::copy(begin, end, out);
    *out++ = ',';
    out = std::copy(kShowerOutputColumns, kShowerOutputColumns + std::strlen(kShowerOutputColumns), out);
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

    FillShower(shower_, gps, value[kU], value[kV], value[kX], value[kY], value[kCovUU],
               value[kCovVV], value[kCovUV]);
    const ShowerSky sky = ComputeShowerSky(shower_);

    const std::size_t length = static_cast<std::size_t>(end - begin);
    char* out = Reserve(length + 8 * (kDoubleChars + 1) + 1);
    out = std::copy(begin, end, out);
    for (const double v : {sky.zenith, sky.azimuth, sky.ra, sky.dec, sky.l, sky.b}) {
      *out++ = ',';
      out = AppendDouble(out, v);
    }
    *out++ = ',';
    if (hasCov_) out = AppendDouble(out, sky.dzenith);
    *out++ = ',';
    if (hasCov_) out = AppendDouble(out, sky.dazimuth);
    *out++ = '\n';
    Commit(out);
    ++result_.goodRows;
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
  TShowerParams shower_;
  ShowerStreamResult result_;
  int status_ = kExitOk;
  bool started_ = false, drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace

ShowerStreamResult StreamShowers(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options) {
  ShowerStreamOptions checked = options;
  if (checked.diagnostics == nullptr) checked.progress = false;
  return Streamer(in, out, checked).Run();
}

}  // namespace qzc
