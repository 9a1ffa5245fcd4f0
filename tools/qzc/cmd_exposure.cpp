// qzc exposure: the array's exposure on the sky, as a declination table or on a HEALPix map.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QZCExposure.h"
#include "cli.h"
#include "commands.h"
#include "csv_reader.h"

namespace qzc {
namespace {

constexpr const char* kExposureHelp =
    "usage: qzc exposure --zenith-max DEG [--uptime FILE] [--nside N]\n"
    "                    [--frame icrs|of-date] [--lat DEG] [--lon DEG] [--area KM2]\n"
    "                    [--fits FILE]\n"
    "\n"
    "The array's exposure on the sky for showers taken up to the zenith angle DEG (0 to 90)\n"
    "with an acceptance proportional to cos(zenith), as CSV on standard output after a\n"
    "header row. Angles in degrees, right ascension too.\n"
    "\n"
    "Without --uptime: uptime uniform in sidereal time, Sommers' (2001) relative exposure\n"
    "omega(dec), the mean over a sidereal day of cos(zenith) while the direction is within\n"
    "the cut: 0 where never seen, at most 1, pi sin^2(DEG) integrated over the sky (sr).\n"
    "With --uptime FILE (- for standard input): the exposure of that uptime, relative (the\n"
    "mean over the uptime of efficiency * cos(zenith)) or, with --area KM2 (the array's\n"
    "horizontal area), absolute in km^2 yr / sr (Julian years).\n"
    "\n"
    "Output:\n"
    "  without --nside   dec_deg,exposure for dec = -90, -89, ..., 90 (181 rows); with\n"
    "                    --uptime the mean over the 360 right ascensions 0.5, 1.5, ... 359.5\n"
    "  --nside N         pixel,ra_deg,dec_deg,exposure for the 12 N^2 pixels of a HEALPix\n"
    "                    map in RING ordering (N 1 to 536870912, any whole number), at the\n"
    "                    pixel centres (Gorski et al. 2005: healpy.pix2ang(N, pixel,\n"
    "                    lonlat=True))\n"
    "\n"
    "Options:\n"
    "  --fits FILE       with --nside: the map as a HEALPix FITS file (RING, COORDSYS C, the\n"
    "                    unit in the header), written by the Python module (healpy) as\n"
    "                    qzc map writes its maps; status 2 where it is not available\n"
    "  --frame F         icrs (default) or of-date: the frame of ra_deg and dec_deg with\n"
    "                    --uptime, the ICRS or the mean equator and equinox of the date where\n"
    "                    qzc showers puts the showers (without --uptime the exposure depends\n"
    "                    on the declination alone)\n"
    "  --lat, --lon DEG  the observer, north and east; default with --uptime the site plane's\n"
    "                    origin (-35.2500060828694, -69.25000732259448), without it Sommers'\n"
    "                    latitude -35.25 (--lon is then not used)\n"
    "\n"
    "The uptime file is a CSV (read as qzc showers reads its input) whose header row names\n"
    "the columns start_gps and end_gps, and optionally efficiency, in any order among\n"
    "others; each row is an interval [start_gps, end_gps) of GPS seconds, 0 <= start <= end\n"
    "<= 4294967296, with its efficiency (>= 0, default 1). Overlapping intervals add.\n"
    "\n"
    "Numbers are printed with the fewest digits that read back to the same double.\n"
    "Exit status 0, or 2 for wrong usage or an unusable uptime file (a bad row is reported\n"
    "with its line, and nothing is written).\n";

constexpr const char* kCommand = "exposure";

// Pixels of a HEALPix map put on the sky and written per block: memory stays flat for any N.
constexpr std::int64_t kPixelBlock = 65536;
constexpr std::int64_t kMaxNside = std::int64_t{1} << 29;

struct Options {
  double zenithMax = std::nan("");
  std::string_view uptime;
  bool hasUptime = false;
  std::int64_t nside = 0;
  bool icrs = true;
  double lat = std::nan(""), lon = std::nan("");
  bool hasLat = false, hasLon = false;
  double area = 0;
  bool hasArea = false;
};

bool Number(std::string_view text, double low, double high, double* value) {
  return ParseDouble(text, value) && *value >= low && *value <= high;  // NaN fails both
}

int ReadOptions(int argc, char** argv, Options* o) {
  const auto option = [&](int* i) {
    std::string_view value;
    bool missing = false;
    if (OptionValue(argc, argv, i, "zenith-max", &value, &missing)) {
      if (missing || !Number(value, 0, 90, &o->zenithMax))
        return Usage(kCommand, "--zenith-max needs a zenith angle from 0 to 90 (degrees)" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "uptime", &value, &missing)) {
      if (missing || value.empty())
        return Usage(kCommand, "--uptime needs a FILE, or - for standard input");
      o->uptime = value;
      o->hasUptime = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "nside", &value, &missing)) {
      int n = 0;
      const bool ok = !missing && ParseInt(value, &n) && n >= 1;
      if (!ok || n > kMaxNside)
        return Usage(kCommand, "--nside needs a whole number from 1 to 536870912" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      o->nside = n;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "frame", &value, &missing)) {
      if (!missing && (value == "icrs" || value == "of-date")) {
        o->icrs = value == "icrs";
        return kArgTaken;
      }
      return Usage(kCommand, "--frame needs icrs or of-date" +
                                 (missing ? std::string() : ", not " + Quoted(value)));
    }
    if (OptionValue(argc, argv, i, "lat", &value, &missing)) {
      if (missing || !Number(value, -90, 90, &o->lat))
        return Usage(kCommand, "--lat needs a latitude from -90 to 90 (degrees)" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      o->hasLat = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "lon", &value, &missing)) {
      if (missing || !Number(value, -360, 360, &o->lon))
        return Usage(kCommand, "--lon needs a longitude from -360 to 360 (degrees)" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      o->hasLon = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "area", &value, &missing)) {
      if (missing || !Number(value, 0, 1e12, &o->area) || !(o->area > 0))
        return Usage(kCommand, "--area needs an area above 0 (km^2)" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      o->hasArea = true;
      return kArgTaken;
    }
    return kArgNotMine;
  };
  std::vector<std::string_view> positional;
  const int status =
      ReadArguments(kCommand, argc, argv, kExposureHelp, "", nullptr, &positional, option);
  if (status != kArgsRead) return status;
  if (!positional.empty()) return Usage(kCommand, "unexpected argument " + Quoted(positional[0]));
  if (std::isnan(o->zenithMax)) return Usage(kCommand, "expected --zenith-max DEG");
  if (o->hasArea && !o->hasUptime) return Usage(kCommand, "--area needs --uptime");
  return kArgsRead;
}

// --- The uptime file ----------------------------------------------------------------------------

struct Uptime {
  std::vector<double> start, end, efficiency;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The name of a file in messages, on one line.
std::string Printable(std::string_view path) {
  std::string name;
  for (const char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    name += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return name;
}

// Reads the uptime CSV; false after one message on standard error.
bool ReadUptime(std::string_view path, Uptime* uptime) {
  const std::string name = path == "-" ? "<stdin>" : Printable(path);
  std::FILE* in = stdin;
  if (path != "-") {
    in = std::fopen(std::string(path).c_str(), "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "qzc exposure: cannot open %s: %s\n", name.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  struct Closer {
    std::FILE* file;
    ~Closer() {
      if (file != stdin) std::fclose(file);
    }
  } closer{in};
  const auto fail = [&](std::uint64_t line, const std::string& message) {
    if (line > 0)
      std::fprintf(stderr, "qzc exposure: %s:%llu: %s\n", name.c_str(),
                   static_cast<unsigned long long>(line), message.c_str());
    else
      std::fprintf(stderr, "qzc exposure: %s: %s\n", name.c_str(), message.c_str());
    return false;
  };

  CsvReader reader;
  CsvRow row;
  bool header = false;
  std::size_t fields = 0;
  int column[3] = {-1, -1, -1};  // start_gps, end_gps, efficiency
  const char* const kNames[3] = {"start_gps", "end_gps", "efficiency"};
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    while (reader.Next(&row)) {
      if (row.bad != CsvBad::kNone) return fail(row.line, CsvBadReason(row.bad, reader.MaxRow()));
      if (!header) {
        for (std::size_t k = 0; k < row.fields.size(); ++k) {
          std::string text(Trim(row.fields[k].value));
          for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
          for (int r = 0; r < 3; ++r) {
            if (text != kNames[r]) continue;
            if (column[r] >= 0)
              return fail(row.line, "the header names column '" + text + "' twice");
            column[r] = static_cast<int>(k);
          }
        }
        if (column[0] < 0 || column[1] < 0)
          return fail(row.line, "the header lacks start_gps or end_gps");
        fields = row.fields.size();
        header = true;
        continue;
      }
      if (row.fields.size() != fields)
        return fail(row.line, std::to_string(row.fields.size()) + " fields where the header has " +
                                  std::to_string(fields));
      double value[3] = {0, 0, 1};
      for (int r = 0; r < 3; ++r) {
        if (column[r] < 0) continue;
        const std::string_view text = Trim(row.fields[static_cast<std::size_t>(column[r])].value);
        if (!ParseDouble(text, &value[r]) || !std::isfinite(value[r]))
          return fail(row.line,
                      std::string(kNames[r]) + " " + Quoted(text) + " is not a finite number");
      }
      if (!(value[0] >= 0 && value[1] <= 4294967296.0))
        return fail(row.line, "the interval [" + DoubleText(value[0]) + ", " +
                                  DoubleText(value[1]) + ") is outside 0 to 4294967296");
      if (value[1] < value[0])
        return fail(row.line, "end_gps " + DoubleText(value[1]) + " is before start_gps " +
                                  DoubleText(value[0]));
      if (value[2] < 0)
        return fail(row.line, "efficiency " + DoubleText(value[2]) + " is negative");
      uptime->start.push_back(value[0]);
      uptime->end.push_back(value[1]);
      uptime->efficiency.push_back(value[2]);
    }
    if (reader.Done()) break;
    const std::size_t got = std::fread(reader.Space(kChunk), 1, kChunk, in);
    reader.Commit(got);
    if (got == 0) {
      if (std::ferror(in)) return fail(0, std::string("cannot read it: ") + std::strerror(errno));
      reader.Finish();
    }
  }
  if (!header) return fail(0, "no header row (it needs start_gps, end_gps)");
  return true;
}

// --- The output ---------------------------------------------------------------------------------

// Rows gathered and written in pieces; false once writing failed (after the message).
class Output {
 public:
  void Add(std::initializer_list<double> values) {
    bool first = true;
    for (const double v : values) {
      if (!first) text_ += ',';
      first = false;
      char buffer[kDoubleChars];
      text_.append(buffer, AppendDouble(buffer, v));
    }
    text_ += '\n';
  }
  void AddPixel(std::int64_t pixel, double ra, double dec, double exposure) {
    char buffer[kDoubleChars];
    text_.append(buffer, AppendInteger(buffer, pixel));
    text_ += ',';
    text_.append(buffer, AppendDouble(buffer, ra));
    text_ += ',';
    text_.append(buffer, AppendDouble(buffer, dec));
    text_ += ',';
    text_.append(buffer, AppendDouble(buffer, exposure));
    text_ += '\n';
  }
  void Header(const char* header) { text_ += header; }
  bool Flush() {
    const bool ok = WriteOut(kCommand, text_);
    text_.clear();
    return ok;
  }

 private:
  std::string text_;
};

}  // namespace

int ExposureCommand(int argc, char** argv) {
  // A FITS file is written by the Python module (healpy).
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--fits" || std::string_view(argv[i]).rfind("--fits=", 0) == 0)
      return RunPythonCli("exposure", argc, argv);
  Options o;
  if (const int status = ReadOptions(argc, argv, &o); status != kArgsRead) return status;

  std::unique_ptr<TExposure> exposure;
  if (o.hasUptime) {
    Uptime uptime;
    if (!ReadUptime(o.uptime, &uptime)) return kExitUsage;
    TExposureOptions options;
    options.frame = o.icrs ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
    options.areaKm2 = o.area;
    if (o.hasLat) options.latitudeDeg = o.lat;
    if (o.hasLon) options.longitudeDeg = o.lon;
    try {
      exposure =
          std::make_unique<TExposure>(uptime.start.data(), uptime.end.data(), uptime.start.size(),
                                      uptime.efficiency.data(), options);
    } catch (const std::exception& error) {  // what the rows' checks above let through
      std::fprintf(stderr, "qzc exposure: %s\n", error.what());
      return kExitUsage;
    }
  }
  const double sommersLat = o.hasLat ? o.lat : kQZCExposure::SiteLatitudeDeg;
  // The exposure of `count` directions (ra is not used without uptime).
  const auto evaluate = [&](const double* ra, const double* dec, std::size_t count, double* out) {
    if (exposure)
      exposure->Evaluate(ra, dec, count, o.zenithMax, out);
    else
      dec2exposure(dec, count, o.zenithMax, out, sommersLat);
  };

  Output out;
  if (o.nside == 0) {
    out.Header("dec_deg,exposure\n");
    constexpr int kRa = 360;
    std::vector<double> ra(kRa), dec(kRa), values(kRa);
    for (int k = 0; k < kRa; ++k) ra[static_cast<std::size_t>(k)] = k + 0.5;
    for (int d = -90; d <= 90; ++d) {
      std::fill(dec.begin(), dec.end(), static_cast<double>(d));
      const std::size_t count = exposure ? kRa : 1;
      evaluate(ra.data(), dec.data(), count, values.data());
      double mean = 0;
      for (std::size_t k = 0; k < count; ++k) mean += values[k];
      out.Add({static_cast<double>(d), exposure ? mean / kRa : values[0]});
    }
    return out.Flush() ? kExitOk : kExitUsage;
  }

  out.Header("pixel,ra_deg,dec_deg,exposure\n");
  const std::int64_t npix = 12 * o.nside * o.nside;
  std::vector<double> ra, dec, values;
  for (std::int64_t first = 0; first < npix; first += kPixelBlock) {
    const std::int64_t last = std::min(npix, first + kPixelBlock);
    const auto count = static_cast<std::size_t>(last - first);
    ra.resize(count);
    dec.resize(count);
    values.resize(count);
    for (std::size_t k = 0; k < count; ++k)
      healpix2lonlat(o.nside, first + static_cast<std::int64_t>(k), &ra[k], &dec[k]);
    evaluate(ra.data(), dec.data(), count, values.data());
    for (std::size_t k = 0; k < count; ++k)
      out.AddPixel(first + static_cast<std::int64_t>(k), ra[k], dec[k], values[k]);
    if (!out.Flush()) return kExitUsage;
  }
  return kExitOk;
}

}  // namespace qzc
