// qzc local: sky directions at GPS seconds to the site plane's zenith angle, azimuth and
// direction cosines, from the command line or a CSV (sky2local, the way back of qzc showers).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QZCBatch.h"
#include "QZCRanges.h"
#include "cli.h"
#include "commands.h"
#include "csv_reader.h"
#include "sky_options.h"

namespace qzc {
namespace {

constexpr const char* kHelpHead =
    "usage: qzc local GPS RA_DEG DEC_DEG [--x X] [--y Y] [--frame icrs|of-date]\n"
    "                 [--dut1 SECONDS] [--xp ARCSEC] [--yp ARCSEC]\n"
    "       qzc local [--frame ...] [--dut1 ...] [--xp ...] [--yp ...] [--suffix TEXT] FILE|-\n"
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
    "number and not written.\n"
    "\n"
    "Values: gps from 0 to 4294967295, a whole number with --frame of-date; ra_deg from -360\n"
    "to 360; dec_deg from -90 to 90; x, y finite. --frame icrs (the default) gives\n"
    "libQZCoordinates' icrs2quarn (the exact local frame at the point, IAU 2006/2000A, the\n"
    "inverse of quarn2icrs); --frame of-date the inverse of quarn2radec (radec2azel, the\n"
    "plane's axes taken as east and north). Numbers are printed with the fewest digits that\n"
    "read back to the same double.\n"
    "\n"
    "Options:\n";

constexpr const char* kHelpTail =
    "  --x X, --y Y           the command line's point of the site plane, metres\n"
    "  --suffix TEXT          appended to the name of every added column, so that an input\n"
    "                         that has a column of those names (qzc showers' output) is read\n"
    "\n"
    "Exit status 0 when every row was good, 1 when some row was bad, 2 for wrong usage, a\n"
    "header without gps, ra_deg or dec_deg or with a column of the added names, or a failure\n"
    "to read or write.\n";

// The added columns; the last on the ICRS road only (the of-date road's are the first four).
constexpr const char* kAdded[] = {"zenith_deg", "azimuth_deg", "u", "v", "true_azimuth_deg"};
constexpr int kAddedCount = 5;
int Added(TSkyFrame frame) { return frame == TSkyFrame::kICRS ? kAddedCount : kAddedCount - 1; }
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kOutFlush = std::size_t{1} << 20;

std::string Help() { return std::string(kHelpHead) + kSkyOptionsHelp + kHelpTail; }

// One direction of the input, checked; an empty text for a good one, else the reason.
struct Direction {
  double gps = 0, ra = 0, dec = 0, x = 0, y = 0;
};

std::string CheckGps(std::string_view text, TSkyFrame frame, double* gps) {
  const bool whole = frame == TSkyFrame::kOfDate;
  if (!ParseDouble(text, gps) || !(*gps >= 0 && *gps <= 4294967295.0) ||
      (whole && *gps != std::floor(*gps)))
    return "gps " + Quoted(text) + " is not a " + (whole ? "whole " : "") +
           "number from 0 to 4294967295";
  return "";
}

std::string CheckNumber(std::string_view name, std::string_view text, double low, double high,
                        double* value) {
  if (!ParseDouble(text, value) || !(*value >= low && *value <= high))
    return std::string(name) + " " + Quoted(text) + " is not a number from " + DoubleText(low) +
           " to " + DoubleText(high);
  return "";
}

// The outputs of one direction, through the library's batch call.
void Local(const Direction& d, const SkyOptions& sky, double out[kAddedCount]) {
  TSkyColumns in;
  in.count = 1;
  in.gps = {&d.gps, 0};
  in.ra = {&d.ra, 0};
  in.dec = {&d.dec, 0};
  in.x = {&d.x, 0};
  in.y = {&d.y, 0};
  if (sky.earthGiven) {
    in.dut1 = {&sky.earth.fDUT1, 0};
    in.xp = {&sky.earth.fXp, 0};
    in.yp = {&sky.earth.fYp, 0};
  }
  TBatchOptions options;
  options.frame = sky.frame;
  // The run's warnings: past the leap-second table's expiry, outside the IERS table.
  NoteInstant(static_cast<std::int64_t>(std::floor(d.gps)));
  if (sky.frame == TSkyFrame::kICRS && !sky.earthGiven) NoteEarthOrientation(d.gps);
  sky2local(in, {&out[0], &out[1], &out[2], &out[3], &out[4]}, options);
}

char* AppendOutputs(char* out, const double values[kAddedCount], TSkyFrame frame) {
  for (int k = 0; k < Added(frame); ++k) {
    *out++ = ',';
    out = AppendDouble(out, values[k]);
  }
  return out;
}

// --- The CSV form ----------------------------------------------------------------------------

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

class LocalStream {
 public:
  LocalStream(std::FILE* in, std::string name, const SkyOptions& sky, std::string suffix)
      : in_(in), name_(std::move(name)), sky_(sky), suffix_(std::move(suffix)) {}

  int Run() {
    CsvRow row;
    while (!failed_) {
      while (!failed_ && reader_.Next(&row)) Take(row);
      if (failed_ || reader_.Done()) break;
      const std::size_t got = std::fread(reader_.Space(kChunk), 1, kChunk, in_);
      reader_.Commit(got);
      if (got == 0) {
        if (std::ferror(in_)) {
          Fail(std::string("cannot read the input: ") + std::strerror(errno));
          break;
        }
        reader_.Finish();
      }
    }
    if (!failed_ && !header_) Fail("no header row");
    Flush();
    ReportEarthOrientation();
    if (!failed_ && std::fflush(stdout) != 0) WriteFailed();
    if (failed_) return kExitUsage;
    if (bad_ == 0) return kExitOk;
    std::fprintf(stderr, "qzc local: %llu of %llu rows were bad and not written\n",
                 static_cast<unsigned long long>(bad_),
                 static_cast<unsigned long long>(bad_ + good_));
    return kExitBadRows;
  }

 private:
  enum Role { kOther, kGPS, kRa, kDec, kX, kY, kRoles };

  void Take(const CsvRow& row) {
    line_ = row.line;
    if (!header_) {
      if (row.bad != CsvBad::kNone)
        return Fail("header row: " + CsvBadReason(row.bad, reader_.MaxRow()));
      return Header(row);
    }
    if (row.bad != CsvBad::kNone) return Bad(CsvBadReason(row.bad, reader_.MaxRow()));
    Row(row);
  }

  void Header(const CsvRow& row) {
    static constexpr const char* kNames[kRoles] = {"", "gps", "ra_deg", "dec_deg", "x", "y"};
    std::string added;
    for (int k = 0; k < Added(sky_.frame); ++k) added += "," + std::string(kAdded[k]) + suffix_;
    for (const CsvField& field : row.fields) {
      std::string name(Trim(field.value));
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      int role = kOther;
      for (int r = 1; r < kRoles; ++r)
        if (name == kNames[r]) role = r;
      if (role != kOther && present_[role])
        return Fail("the header names column '" + name + "' twice");
      for (int k = 0; k < Added(sky_.frame); ++k) {
        if (name == kAdded[k] + suffix_)
          return Fail("the input already has a column '" + name +
                      "' of those qzc local adds: name the added ones otherwise with --suffix, "
                      "e.g. --suffix _back");
      }
      present_[role] = true;
      roles_.push_back(role);
    }
    std::string lacking;
    for (int r : {kGPS, kRa, kDec})
      if (!present_[r]) lacking += std::string(lacking.empty() ? "" : ", ") + kNames[r];
    if (!lacking.empty())
      return Fail("the header lacks the column(s) " + lacking + " (it needs gps, ra_deg, dec_deg)");
    header_ = true;
    Write(std::string(row.text) + added + "\n");
  }

  void Row(const CsvRow& row) {
    if (row.fields.size() != roles_.size()) {
      const std::size_t n = row.fields.size();
      return Bad(std::to_string(n) + (n == 1 ? " field" : " fields") + " where the header has " +
                 std::to_string(roles_.size()));
    }
    std::string_view text[kRoles];
    for (std::size_t k = 0; k < roles_.size(); ++k) text[roles_[k]] = Trim(row.fields[k].value);
    static constexpr const char* kNames[kRoles] = {"", "gps", "ra_deg", "dec_deg", "x", "y"};
    for (int r : {kGPS, kRa, kDec})
      if (text[r].empty()) return Bad(std::string(kNames[r]) + " is empty");
    Direction d;
    std::string reason = CheckGps(text[kGPS], sky_.frame, &d.gps);
    if (reason.empty())
      reason = CheckNumber("ra_deg", text[kRa], kQZC::kRightAscensionDegreesRange.low,
                           kQZC::kRightAscensionDegreesRange.high, &d.ra);
    if (reason.empty())
      reason = CheckNumber("dec_deg", text[kDec], kQZC::kDeclinationRange.low,
                           kQZC::kDeclinationRange.high, &d.dec);
    for (int r : {kX, kY}) {
      double* value = r == kX ? &d.x : &d.y;
      if (!reason.empty() || text[r].empty()) continue;
      if (!ParseDouble(text[r], value) || !std::isfinite(*value))
        reason = std::string(kNames[r]) + " " + Quoted(text[r]) + " is not a finite number";
    }
    if (!reason.empty()) return Bad(reason);
    double values[kAddedCount];
    Local(d, sky_, values);
    char added[kAddedCount * (kDoubleChars + 1) + 1];
    char* end = AppendOutputs(added, values, sky_.frame);
    *end++ = '\n';
    Write(row.text);
    Write(std::string_view(added, static_cast<std::size_t>(end - added)));
    ++good_;
  }

  void Write(std::string_view text) {
    if (output_.size() + text.size() > kOutFlush) Flush();
    output_ += text;
  }
  void Flush() {
    if (failed_ || output_.empty()) return;
    if (std::fwrite(output_.data(), 1, output_.size(), stdout) != output_.size()) WriteFailed();
    output_.clear();
  }
  void WriteFailed() { Fail(std::string("cannot write the output: ") + std::strerror(errno)); }

  void Bad(const std::string& reason) {
    ++bad_;
    std::fprintf(stderr, "qzc local: %s:%llu: %s\n", name_.c_str(),
                 static_cast<unsigned long long>(line_), reason.c_str());
  }
  void Fail(const std::string& reason) {
    if (failed_) return;
    std::fprintf(stderr, "qzc local: %s: %s\n", name_.c_str(), reason.c_str());
    failed_ = true;
  }

  std::FILE* in_;
  std::string name_;
  SkyOptions sky_;
  std::string suffix_;
  CsvReader reader_;
  bool header_ = false, failed_ = false;
  bool present_[kRoles] = {};
  std::vector<int> roles_;
  std::uint64_t line_ = 0, good_ = 0, bad_ = 0;
  std::string output_;
};

}  // namespace

int LocalCommand(int argc, char** argv) {
  SkyOptions sky;
  std::string_view suffix, xText, yText;
  bool pointGiven = false;
  const auto option = [&](int* i) {
    if (const int taken = SkyOption("local", argc, argv, i, &sky); taken != kArgNotMine)
      return taken;
    std::string_view value;
    bool missing = false;
    for (const char* name : {"x", "y"}) {
      if (!OptionValue(argc, argv, i, name, &value, &missing)) continue;
      if (missing) return Usage("local", std::string("--") + name + " needs a number (metres)");
      (name[0] == 'x' ? xText : yText) = value;
      pointGiven = true;
      return kArgTaken;
    }
    if (!OptionValue(argc, argv, i, "suffix", &value, &missing)) return kArgNotMine;
    if (missing) return Usage("local", "--suffix needs a text");
    if (value.find_first_of(",\"\r\n") != std::string_view::npos)
      return Usage("local", "suffix " + Quoted(value) + " holds a comma, a quote or a line end");
    suffix = value;
    return kArgTaken;
  };
  std::vector<std::string_view> args;
  if (const int status = ReadArguments("local", argc, argv, Help(), "", nullptr, &args, option);
      status != kArgsRead)
    return status;
  if (const int status = CheckSkyOptions("local", sky); status != kArgsRead) return status;

  if (args.size() == 1) {
    if (pointGiven) return Usage("local", "--x and --y serve the command line's direction only");
    std::FILE* in = stdin;
    std::string name = "<stdin>";
    if (args[0] != "-") {
      name.clear();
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
    const int status = LocalStream(in, name, sky, std::string(suffix)).Run();
    if (in != stdin) std::fclose(in);
    return status;
  }
  if (!suffix.empty()) return Usage("local", "--suffix serves the CSV form only");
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
    if (!text.empty() && (!ParseDouble(text, value) || !std::isfinite(*value)))
      reason = std::string(k == 0 ? "x " : "y ") + Quoted(text) + " is not a number (metres)";
  }
  if (!reason.empty()) {
    if (reason.rfind("gps", 0) == 0) reason = "GPS" + reason.substr(3);
    return Usage("local", reason);
  }
  double values[kAddedCount];
  Local(d, sky, values);
  ReportEarthOrientation();
  char line[kAddedCount * (kDoubleChars + 1) + 1];
  char* end = AppendOutputs(line, values, sky.frame);
  *end = '\n';
  const std::string row(line + 1, static_cast<std::size_t>(end - line));
  std::string header;
  for (int k = 0; k < Added(sky.frame); ++k) header += (k == 0 ? "" : ",") + std::string(kAdded[k]);
  return WriteOut("local", header + "\n" + row) ? kExitOk : kExitUsage;
}

}  // namespace qzc
