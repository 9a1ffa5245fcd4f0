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
#include "csv_reader.h"
#include "shower_sky.h"

namespace qzc {

namespace {

enum Role : std::uint8_t { kOther, kGPS, kU, kV, kX, kY, kCovUU, kCovVV, kCovUV, kRoles };
constexpr const char* kRoleNames[kRoles] = {"", "gps", "u", "v", "x", "y", "cov_uu", "cov_vv", "cov_uv"};

constexpr std::size_t kChunk = std::size_t{1} << 20;      // bytes read at a time
constexpr std::size_t kOutFlush = std::size_t{1} << 20;   // output written in pieces this big
constexpr int kRowsPerClockLook = 1 << 14;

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

class Streamer {
 public:
  Streamer(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options)
      : in_(in), out_(out), options_(options), output_(kOutFlush + kChunk) {}

  ShowerStreamResult Run() {
    ReadRows();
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
  // --- Reading: rows out of the CSV reader, refilled in big chunks ------------------------------
  void ReadRows() {
    CsvRow row;
    while (status_ != kExitUsage) {
      while (reader_.Next(&row)) {
        line_ = row.line;
        Take(row);
        if (status_ == kExitUsage) return;
      }
      if (reader_.Done()) return;
      const std::size_t got = std::fread(reader_.Space(kChunk), 1, kChunk, in_);
      reader_.Commit(got);
      if (got == 0) {
        if (std::ferror(in_)) return Fail(std::string("cannot read the input: ") + std::strerror(errno));
        reader_.Finish();
      }
    }
  }

  void Take(const CsvRow& row) {
    if (!header_) {
      if (row.bad == CsvBad::kTooLong) return Fail("the header row is longer than 16 MiB");
      if (row.bad != CsvBad::kNone) return Fail("header row: " + CsvBadReason(row.bad, reader_.MaxRow()));
      return Header(row);
    }
    if (row.bad != CsvBad::kNone) {
      std::string reason = CsvBadReason(row.bad, reader_.MaxRow());
      if (row.bad == CsvBad::kUnclosedQuote && row.lastLine > row.line)
        reason += " (it runs to the end of the input, line " + std::to_string(row.lastLine) + ")";
      Bad(reason);
    } else {
      Row(row);
    }
    if (options_.progress && ((result_.goodRows + result_.badRows) % kRowsPerClockLook) == 0)
      Progress();
  }

  // --- The header ------------------------------------------------------------------------------
  void Header(const CsvRow& row) {
    std::string duplicate, added;
    std::vector<std::string> addedNames;
    for (const char* name = kShowerOutputColumns; *name != '\0';) {
      const char* comma = std::strchr(name, ',');
      const std::size_t length = comma != nullptr ? static_cast<std::size_t>(comma - name) : std::strlen(name);
      addedNames.push_back(std::string(name, length) + options_.suffix);
      added += (added.empty() ? "" : ",") + addedNames.back();
      name += length + (comma != nullptr ? 1 : 0);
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
    if (!lacking.empty()) return Fail("the header lacks the column(s) " + lacking + " (it needs gps, u, v)");
    // Two columns of one name would make the output ambiguous to whatever reads it next.
    if (!clash.empty()) {
      return Fail("the input already has a column '" + clash + "' of those qzc showers adds (is it qzc showers' "
                  "own output?): name the added ones otherwise with --suffix, e.g. --suffix _2 for zenith_deg_2");
    }
    hasCov_ = present_[kCovUU] || present_[kCovVV] || present_[kCovUV];
    header_ = true;

    char* out = Reserve(row.text.size() + 1 + added.size() + 1);
    out = std::copy(row.text.begin(), row.text.end(), out);
    *out++ = ',';
    out = std::copy(added.begin(), added.end(), out);
    *out++ = '\n';
    Commit(out);
  }

  // --- One shower --------------------------------------------------------------------------------
  void Row(const CsvRow& row) {
    Span spans[kRoles];
    const std::size_t count = row.fields.size();
    if (count != roles_.size()) {
      return Bad(std::to_string(count) + (count == 1 ? " field" : " fields") + " where the header has " +
                 std::to_string(roles_.size()));
    }
    for (std::size_t k = 0; k < count; ++k) spans[roles_[k]] = Span(row.fields[k].value);

    const Span gpsText = Trim(spans[kGPS]);
    std::uint32_t gps = 0;
    if (gpsText.begin == gpsText.end) return Bad("gps is empty");
    if (!ParseUInt32(gpsText.View(), &gps))
      return Bad("gps " + Quoted(gpsText.View()) + " is not an unsigned 32-bit integer (0 to 4294967295)");
    double value[kRoles] = {};
    for (int r = kU; r < kRoles; ++r) {
      if (!present_[r]) continue;
      const Span text = Trim(spans[r]);
      // x and y do not change the sky of the of-date road (it is taken at the site-plane
      // origin): an empty one reads 0, as an absent one does, here and on any later road.
      if (text.begin == text.end && (r == kX || r == kY)) continue;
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

    char* out = Reserve(row.text.size() + 8 * (kDoubleChars + 1) + 1);
    out = std::copy(row.text.begin(), row.text.end(), out);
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
      const double percent = 100.0 * static_cast<double>(std::min(reader_.Consumed(), options_.inputBytes)) /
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
  CsvReader reader_;
  std::vector<char> output_;
  std::size_t used_ = 0;            // bytes of output_ waiting to be written
  std::uint64_t line_ = 0;          // the line the current row starts on, 1 for the first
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
