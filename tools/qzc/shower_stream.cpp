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
#include "csv_reader.h"

namespace qzc {

namespace {

constexpr const char* kHelpHead =
    "usage: qzc showers [--frame icrs|of-date] [--dut1 SECONDS] [--xp ARCSEC] [--yp ARCSEC]\n"
    "                   [-s TEXT | --suffix TEXT] [--] FILE\n"
    "       qzc showers [OPTIONS] -            (read standard input)\n"
    "\n"
    "Reads a CSV of reconstructed showers and writes it to standard output with ten\n"
    "columns added (eight with --frame of-date). The first row is a header naming at least\n"
    "the columns\n"
    "  gps     GPS second of the event, a whole number from 0 to 4294967295\n"
    "  u, v    direction cosines of the arrival direction along the site plane's x and y\n"
    "and optionally\n"
    "  x, y    the core in the site plane, metres (read 0 when absent or empty): the ICRS\n"
    "          road takes the sky at the core, the of-date road at the site-plane origin\n"
    "  cov_uu, cov_vv, cov_uv   the covariance of (u, v)\n"
    "in any order among any other columns, which are passed through as they are.\n"
    "\n";
static_assert(kQZC::ShowerSkyQuantityCount == 10, "the help counts ten added columns");

constexpr const char* kHelpSuffix =
    "  -s, --suffix TEXT      appended to the name of every added column (zenith_deg_2 for\n"
    "                         _2). An input that already has a column of the added names\n"
    "                         (say qzc showers' own output) is refused without it, as two\n"
    "                         columns of one name would be.\n"
    "\n";

constexpr const char* kHelpTail =
    "A bad row (a field too many or too few, gps not such a whole number, u, v or cov_*\n"
    "empty, u, v, x, y or cov_* not a finite number, u^2 + v^2 above 1, a covariance that is\n"
    "not positive semi-definite (cov_uu or cov_vv below 0, or cov_uv^2 above cov_uu * cov_vv\n"
    "by more than 1e-14 of it), a quoting fault, a row over 16 MiB) is reported on standard\n"
    "error with its line number and the reason, and not written; every good row is. An\n"
    "uncertainty is left empty where it is undefined (dazimuth_deg of a vertical shower,\n"
    "u = v = 0; dzenith_deg of a horizontal one, u^2 + v^2 = 1) or not finite.\n"
    "\n"
    "Fields may be quoted (\"a,b\", \"\" for a quote) and then span lines; lines end in \\n,\n"
    "\\r\\n or \\r; empty and blank lines are skipped; a row is numbered by the line it starts\n"
    "on. The input is streamed.\n"
    "On a terminal a progress line is drawn on standard error during long runs. The first\n"
    "gps past the expiry of the leap-second table in use gets one warning line there\n"
    "('qzc leap --help'; --leap-seconds FILE gives a newer table).\n"
    "\n"
    "Exit status 0 when every row was good, 1 when some row was bad, 2 for wrong usage, a\n"
    "header without gps, u or v or with a column of the added names, or a failure to read\n"
    "or write.\n";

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

constexpr std::size_t kChunk = std::size_t{1} << 20;     // bytes read at a time
constexpr std::size_t kOutFlush = std::size_t{1} << 20;  // output written in pieces this big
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

// Empty when (cov_uu, cov_vv, cov_uv) is a covariance, positive semi-definite: both variances
// at least 0 and cov_uv^2 at most cov_uu * cov_vv, to within kCovTolerance of that product (the
// rounding of the two products and of a singular matrix written with 17 digits; no more, so a
// correlation rounded past 1 in fewer digits is refused). Else the reason.
constexpr double kCovTolerance = 1e-14;

std::string CovarianceFault(double uu, double vv, double uv) {
  if (uu >= 0 && vv >= 0 && uv * uv <= uu * vv * (1 + kCovTolerance)) return "";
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
  if (q.output == &TShowerSkyColumns::dzenith) return u * u + v * v != 1;
  return true;
}

class Streamer {
 public:
  Streamer(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options)
      : in_(in), out_(out), options_(options), output_(kOutFlush + kChunk) {
    for (auto& v : values_) v.resize(kShowerBlock);
    for (auto& v : sky_) v.resize(kShowerBlock);
  }

  ShowerStreamResult Run() {
    ReadRows();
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
        if (std::ferror(in_))
          return Fail(std::string("cannot read the input: ") + std::strerror(errno));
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
      return Bad(std::to_string(count) + (count == 1 ? " field" : " fields") +
                 " where the header has " + std::to_string(roles_.size()));
    }
    for (std::size_t k = 0; k < count; ++k) spans[roles_[k]] = Span(row.fields[k].value);

    const Span gpsText = Trim(spans[kGPS]);
    std::uint32_t gps = 0;
    if (gpsText.begin == gpsText.end) return Bad("gps is empty");
    if (!ParseUInt32(gpsText.View(), &gps))
      return Bad("gps " + Quoted(gpsText.View()) +
                 " is not an unsigned 32-bit integer (0 to 4294967295)");
    double value[kRoles] = {};
    for (int r = kU; r < kRoles; ++r) {
      if (!present_[r]) continue;
      const Span text = Trim(spans[r]);
      // An empty x or y reads 0, as an absent one does, on both roads: the core, which the
      // of-date road does not read (its sky is taken at the site-plane origin).
      if (text.begin == text.end && (r == kX || r == kY)) continue;
      if (text.begin == text.end) return Bad(std::string(kRoleNames[r]) + " is empty");
      if (!ParseDouble(text.View(), &value[r]) || !std::isfinite(value[r]))
        return Bad(std::string(kRoleNames[r]) + " " + Quoted(text.View()) +
                   " is not a finite number");
    }
    // The same sum as the record's zenith angle, so a row passes exactly when its angle is defined.
    const double s = value[kU] * value[kU] + value[kV] * value[kV];
    if (s > 1) return Bad("u^2 + v^2 = " + DoubleText(s) + " is above 1");
    if (hasCov_) {
      if (const std::string fault = CovarianceFault(value[kCovUU], value[kCovVV], value[kCovUV]);
          !fault.empty())
        return Bad(fault);
    }

    // Into the block; the sky of the whole block comes in one call. The row's text is copied,
    // as the reader's buffer moves on. A block ends at kShowerBlock rows, or before its texts
    // would pass 1 MiB; a longer row is a block of its own, its text written from the reader's
    // buffer, so that the block's buffer never holds more than 1 MiB (and memory stays flat
    // whatever the lengths of the long rows).
    const bool inPlace = row.text.size() > kOutFlush;
    if (pending_ > 0 && (inPlace || rowText_.size() + row.text.size() > kOutFlush)) Block();
    const std::size_t n = pending_;
    gps_[n] = gps;
    for (int r = kU; r < kRoles; ++r) values_[r][n] = value[r];
    ++result_.goodRows;
    if (inPlace) {
      pending_ = 1;
      return Block(row.text);
    }
    rowText_.insert(rowText_.end(), row.text.begin(), row.text.end());
    rowEnds_[n] = rowText_.size();
    if (++pending_ == kShowerBlock) Block();
  }

  // --- The sky of a block of good rows, and their output ------------------------------------------
  // `inPlace`, when given, is the text of the block's one row (not copied into rowText_).
  void Block(std::string_view inPlace = {}) {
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
      sky.*q.output = (q.uncertainty && !hasCov_) || !kQZC::OnRoad(q, road.frame)
                          ? nullptr
                          : sky_[static_cast<std::size_t>(k)].data();
    }
    // One look at the expiry of the leap-second table per block: its latest instant.
    const std::uint32_t latest = *std::max_element(gps_.begin(), gps_.begin() + pending_);
    if (LeapWarningPending(latest)) {
      ClearProgress();
      NoteInstant(latest, options_.diagnostics);
    }
    TBatchOptions batch;
    batch.frame = road.frame;
    showers2sky(in, sky, batch);

    std::size_t begin = 0;
    for (std::size_t i = 0; i < pending_; ++i) {
      const std::size_t end = inPlace.empty() ? rowEnds_[i] : 0;
      const std::string_view text =
          inPlace.empty() ? std::string_view(rowText_.data() + begin, end - begin) : inPlace;
      char* out = Reserve(text.size() + kQZC::ShowerSkyQuantityCount * (kDoubleChars + 1) + 1);
      out = std::copy(text.begin(), text.end(), out);
      for (int k = 0; k < kQZC::ShowerSkyQuantityCount; ++k) {
        const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
        if (!kQZC::OnRoad(q, road.frame)) continue;
        *out++ = ',';
        const double value = sky_[static_cast<std::size_t>(k)][i];
        if (!q.uncertainty ||
            (hasCov_ && UncertaintyDefined(q, values_[kU][i], values_[kV][i], value)))
          out = AppendDouble(out, value);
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
  void Bad(const std::string& reason) {
    ++result_.badRows;
    Diagnose("%s:%llu: %s", options_.name.c_str(), static_cast<unsigned long long>(line_),
             reason.c_str());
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
    if (now - start_ < std::chrono::seconds(1) || now - lastDraw_ < std::chrono::milliseconds(250))
      return;
    lastDraw_ = now;
    const unsigned long long rows = result_.goodRows + result_.badRows;
    if (options_.inputBytes > 0) {
      const double percent =
          100.0 * static_cast<double>(std::min(reader_.Consumed(), options_.inputBytes)) /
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
  std::size_t used_ = 0;    // bytes of output_ waiting to be written
  std::uint64_t line_ = 0;  // the line the current row starts on, 1 for the first
  bool header_ = false;
  std::vector<Role> roles_;  // role of each field, by position
  bool present_[kRoles] = {};
  bool hasCov_ = false;
  // The block: good rows parsed and waiting for their sky.
  std::size_t pending_ = 0;
  std::vector<char> rowText_;  // their texts, one after another
  std::vector<std::size_t> rowEnds_ = std::vector<std::size_t>(kShowerBlock);  // end of each text
  std::vector<std::uint32_t> gps_ = std::vector<std::uint32_t>(kShowerBlock);
  std::vector<double> values_[kRoles];                     // by role, kU on
  std::vector<double> sky_[kQZC::ShowerSkyQuantityCount];  // by quantity
  ShowerStreamResult result_;
  int status_ = kExitOk;
  bool started_ = false, drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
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
    if (!q.ofDate) absent += std::string(absent.empty() ? "" : " and ") + q.column;
    if (q.ofDate) add(&records, q.record);
    add(q.ofDate && std::string_view(q.icrs) == q.record ? &local : &functions, q.icrs);
  }
  help += "Added columns, in degrees, with --frame icrs (the default):\n" + icrs +
          "With --frame of-date, the columns of TShowerParams (without " + absent + "):\n" + ofDate;
  help += Wrapped("Values come on the ICRS road from libQZCoordinates' " + functions +
                  " (QZCIcrs.h) and TShowerParams' " + local +
                  ", on the of-date road from TShowerParams alone (" + records +
                  "), printed with the fewest digits that read back to the same double, in fixed "
                  "notation where that "
                  "needs at most 17 digits.");
  return help + "\nOptions:\n" + kSkyOptionsHelp + kHelpSuffix + kHelpTail;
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
