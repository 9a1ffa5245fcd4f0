// qzc exposure: the array's exposure on the sky, as a declination table or on a HEALPix map.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QZCExposure.h"
#include "QZCThreads.h"
#include "cli.h"
#include "commands.h"
#include "csv_reader.h"
#include "ordered_map.h"

namespace qzc {
namespace {

// Up to 50 million pixels held at once for a FITS file.
constexpr std::int64_t kMaxFitsNside = 2048;

// The ranges and defaults quoted in this text are typed by hand and repeat the checks in
// ReadOptions, ReadUptime, ReadAcceptance and ReadArray, so a limit changed in one place has to be
// changed in the other.
constexpr const char* kExposureHelp =
    "usage: qzc exposure --zenith-max DEG [--uptime FILE | --epoch YEAR[,YEAR]] [--nside N]\n"
    "                    [--frame icrs|of-date] [--lat DEG] [--lon DEG] [--area KM2]\n"
    "                    [--acceptance FILE] [--array FILE] [--merge-overlaps] [--relative]\n"
    "                    [--fits FILE]\n"
    "\n"
    "The array's exposure on the sky for showers taken up to the zenith angle DEG (0 to 90)\n"
    "with an acceptance proportional to cos(zenith), as CSV on standard output after a\n"
    "header row. Angles in degrees, right ascension too.\n"
    "\n"
    "Without --uptime: uptime uniform in sidereal time, Sommers' (2001) relative exposure\n"
    "omega(dec), the mean over a sidereal day of cos(zenith) while the direction is within\n"
    "the cut: 0 where never seen, at most 1, pi sin^2(DEG) integrated over the sky (sr),\n"
    "of the declination on the equator the Earth turns about. On the ICRS that equator\n"
    "moves with the epoch: a map (--nside) on the ICRS without --uptime needs --epoch YEAR\n"
    "(a Julian year, 2000 for J2000.0) or --epoch FIRST,LAST (the mean over that span),\n"
    "1800 to 2200, and is then a map in right ascension too.\n"
    "With --uptime FILE (- for standard input): the exposure of that uptime, relative (the\n"
    "mean over the uptime of efficiency * cos(zenith)) or, with --area KM2 (the array's\n"
    "horizontal area), absolute in km^2 yr / sr (Julian years).\n"
    "\n"
    "Output:\n"
    "  without --nside   dec_deg,exposure for dec = -90, -89, ..., 90 (181 rows); with\n"
    "                    --uptime or --epoch the mean over the 360 right ascensions 0.5,\n"
    "                    1.5, ... 359.5\n"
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
    "                    qzc showers puts the showers (of date without --uptime the exposure\n"
    "                    depends on the declination alone)\n"
    "  --lat, --lon DEG  the observer, north and east; default with --uptime the site plane's\n"
    "                    origin (-35.2500060828694, -69.25000732259448), without it Sommers'\n"
    "                    latitude -35.25 (--lon is then not used)\n"
    "  --acceptance FILE a zenith efficiency: a CSV with columns zenith_deg (0 to 90, not\n"
    "                    decreasing; two equal rows make a step) and efficiency (0 to 1e6),\n"
    "                    linear in zenith between rows, the end value beyond them, applied\n"
    "                    with cos(zenith) within the cut (needs --uptime)\n"
    "  --array FILE      the array's footprint, period by period as it grows (needs --uptime;\n"
    "                    not with --area or an area_km2 column): the exposure is summed over\n"
    "                    the stations' cells, absolute in km^2 yr / sr (format below)\n"
    "  --merge-overlaps  count the common time of overlapping uptime rows once (taking the\n"
    "                    first row's efficiency and area) instead of refusing them\n"
    "  --relative        with an area_km2 column or --array: divide by the total area * time\n"
    "  --quiet           no progress line and no summary line on a terminal\n"
    "\n"
    "The uptime file is a CSV (read as qzc showers reads its input) whose header row names\n"
    "the columns start_gps and end_gps, and optionally efficiency and area_km2, in any order\n"
    "among others; each row is an interval [start_gps, end_gps) of GPS seconds, 0 <= start <\n"
    "end <= 4294967296, with its efficiency (0 to 1e6, default 1) and the array's area during\n"
    "it (km^2, 0 to 1e9: a growing array; the exposure is then absolute). Empty, reversed\n"
    "and overlapping rows are refused with their lines; a file without rows too.\n"
    "\n"
    "The array file is text, one item a line, '#' to the end of a line a comment:\n"
    "  period START_GPS END_GPS        a period [START, END); the stations and polygons after\n"
    "                                  it are the array then (without any period line: one\n"
    "                                  array for all time)\n"
    "  station X Y AREA_KM2            a station in the site plane (metres) and its cell area\n"
    "  polygon CELL_M X1 Y1 X2 Y2 ...  a polygon's interior as square cells of CELL_M metres\n"
    "Periods may not overlap, and every uptime row must lie within periods.\n"
    "\n"
    "Numbers are printed with the fewest digits that read back to the same double.\n"
    "On a terminal (without --quiet) a progress line with the rate and the time left is drawn\n"
    "on standard error during long runs, and one summary line (the uptime rows in, the rows\n"
    "out) ends the run.\n"
    "Exit status 0, or 2 for wrong usage or an unusable uptime file (a bad row is reported\n"
    "with its line, and nothing is written).\n";

// Handed to the shared helpers (Usage, ReadArguments, WriteOut, RunProgress) to name the command;
// the messages printed directly in this file spell out "qzc exposure" themselves.
constexpr const char* kCommand = "exposure";

// Pixels of a HEALPix map put on the sky and written per block: memory stays flat for any N.
constexpr std::int64_t kPixelBlock = 65536;
// 2^29 = 536870912. The map then has 12 * 2^58, about 3.5e18 pixels, still below the 9.2e18 a
// signed 64-bit integer holds, so pixel numbers and the block arithmetic in ExposureCommand cannot
// overflow.
constexpr std::int64_t kMaxNside = std::int64_t{1} << 29;

// The has... flags tell an option that was given from its default, which matters where the default
// is left to the library or where options exclude each other. The string views do not own their
// text, which has to outlive this struct because the files are opened only later.
struct Options {
  // NaN stands for "not given", since 0 is a valid cut; ReadOptions refuses to go on while it is
  // still NaN.
  double zenithMax = std::nan("");
  std::string_view uptime;
  bool hasUptime = false;
  // 0 selects the declination table, 1 or more the HEALPix map.
  std::int64_t nside = 0;
  bool icrs = true;
  double lat = std::nan(""), lon = std::nan("");
  bool hasLat = false, hasLon = false;
  // 0 means no area: ReadOptions accepts only values above 0, so ExposureCommand can test area > 0
  // as well as hasArea.
  double area = 0;
  bool hasArea = false;
  // A single year is stored in both, so a span of zero length stands for one epoch.
  double firstEpoch = std::nan(""), lastEpoch = std::nan("");
  bool hasEpoch = false;
  std::string_view acceptance, array;
  bool hasAcceptance = false, hasArray = false;
  bool merge = false, relative = false;
  std::string_view fits;
  bool hasFits = false;
  bool quiet = false;
};

// True for a number in [low, high], both ends included. When it returns false *value may already
// hold the rejected number, so callers must leave with an error and not use it.
bool Number(std::string_view text, double low, double high, double* value) {
  return ParseDouble(text, value) && *value >= low && *value <= high;  // NaN fails both
}

// Parses the options through the lambda below, which answers for one argument at a time, then
// checks the combinations once everything is known, so the order on the command line does not
// matter. Returns kArgsRead when the command should run; any other value is the exit status to
// leave with.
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
      // An int is wide enough here: the largest N allowed, 2^29, fits in 32 bits, and the value is
      // widened only when it is stored.
      int n = 0;
      const bool ok = !missing && ParseInt(value, &n) && n >= 1;
      if (!ok || n > kMaxNside)
        return Usage(kCommand, "--nside needs a whole number from 1 to 536870912" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      o->nside = n;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "frame", &value, &missing)) {
      // The default is already icrs, so the option is needed only for of-date; an unknown word
      // leaves the setting untouched and ends in a usage error.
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
    if (OptionValue(argc, argv, i, "epoch", &value, &missing)) {
      // Without a comma, substr(0, npos) yields the whole text and last takes the same text:
      // "2015" gives 2015 to 2015, "2000,2020" gives 2000 to 2020. A reversed span such as
      // "2020,2000" is refused by the comparison at the end of the condition.
      const std::size_t comma = missing ? std::string_view::npos : value.find(',');
      const std::string_view first = value.substr(0, comma);
      const std::string_view last =
          comma == std::string_view::npos ? value : value.substr(comma + 1);
      if (missing || !Number(first, 1800, 2200, &o->firstEpoch) ||
          !Number(last, 1800, 2200, &o->lastEpoch) || o->lastEpoch < o->firstEpoch)
        return Usage(kCommand,
                     "--epoch needs a Julian year, or FIRST,LAST with FIRST <= LAST, from 1800 "
                     "to 2200" +
                         (missing ? std::string() : ", not " + Quoted(value)));
      o->hasEpoch = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "area", &value, &missing)) {
      // Number includes its lower bound, so the extra test is what refuses an area of exactly 0.
      if (missing || !Number(value, 0, 1e12, &o->area) || !(o->area > 0))
        return Usage(kCommand, "--area needs an area above 0 (km^2)" +
                                   (missing ? std::string() : ", not " + Quoted(value)));
      o->hasArea = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "acceptance", &value, &missing)) {
      if (missing || value.empty()) return Usage(kCommand, "--acceptance needs a FILE");
      o->acceptance = value;
      o->hasAcceptance = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "fits", &value, &missing)) {
      if (missing || value.empty()) return Usage(kCommand, "--fits needs a FILE");
      o->fits = value;
      o->hasFits = true;
      return kArgTaken;
    }
    if (OptionValue(argc, argv, i, "array", &value, &missing)) {
      if (missing || value.empty()) return Usage(kCommand, "--array needs a FILE");
      o->array = value;
      o->hasArray = true;
      return kArgTaken;
    }
    // These two flags take no value and are compared whole; whatever else arrives here is handed
    // back to ReadArguments as not one of this command's options.
    const std::string_view arg = argv[*i];
    if (arg == "--merge-overlaps" || arg == "--relative") {
      (arg == "--relative" ? o->relative : o->merge) = true;
      return kArgTaken;
    }
    return kArgNotMine;
  };
  std::vector<std::string_view> positional;
  const int status =
      ReadArguments(kCommand, argc, argv, kExposureHelp, "--quiet", &o->quiet, &positional, option);
  // Anything but kArgsRead already is the final status, so the checks below must not run on
  // options read only in part.
  if (status != kArgsRead) return status;
  if (!positional.empty()) return Usage(kCommand, "unexpected argument " + Quoted(positional[0]));
  // The only option that is always required.
  if (std::isnan(o->zenithMax)) return Usage(kCommand, "expected --zenith-max DEG");
  if (o->hasArea && !o->hasUptime) return Usage(kCommand, "--area needs --uptime");
  if (o->hasEpoch && o->hasUptime)
    return Usage(kCommand,
                 "--epoch is for uniform coverage: the instants of --uptime are its epochs");
  if (o->hasEpoch && !o->icrs)
    return Usage(kCommand, "--epoch is for the ICRS: of date the exposure has no epoch");
  // Only a map is refused. The table passes without an epoch, because it then goes to
  // dec2exposure, which takes no right ascension at all.
  if (o->nside > 0 && o->icrs && !o->hasUptime && !o->hasEpoch)
    return Usage(kCommand,
                 "a map on the ICRS without --uptime needs --epoch YEAR[,YEAR] (or --frame "
                 "of-date)");
  // Also refuses --fits without --nside, as nside is then 0. At the limit of 2048 the map has 12 *
  // 2048^2 = 50331648 pixels, and the three arrays of doubles made for it in ExposureCommand take
  // about 1.2 GB.
  if (o->hasFits && !(o->nside >= 1 && o->nside <= kMaxFitsNside))
    return Usage(kCommand, "--fits needs --nside N, N from 1 to 2048");
  if (o->hasAcceptance && !o->hasUptime) return Usage(kCommand, "--acceptance needs --uptime");
  if (o->hasArray && !o->hasUptime) return Usage(kCommand, "--array needs --uptime");
  if (o->hasArray && o->hasArea) return Usage(kCommand, "--array and --area exclude each other");
  if (o->relative && o->hasArea) return Usage(kCommand, "--relative and --area exclude each other");
  // The IERS table is read only where the road may take it: the ICRS road of an uptime.
  if (o->hasUptime && o->icrs) return SetUpEarthOrientation(kCommand);
  return kArgsRead;
}

// --- The uptime file ----------------------------------------------------------------------------

struct Uptime {
  // Parallel columns with one entry per row. They must keep equal lengths, since TUptime receives
  // bare pointers and a single count for them.
  std::vector<double> start, end, efficiency, area;
  // The line each row came from, kept so that an overlap found after reading can still be reported
  // by line.
  std::vector<std::uint64_t> line;
  // Whether the header has an area_km2 column, not whether an area is above 0; without the column
  // the area entries are just the fallback 0.
  bool hasArea = false;
};

// Returns a view into the same text, so the result lives no longer than its argument.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The name of a file in messages, on one line.
std::string Printable(std::string_view path) {
  std::string name;
  for (const char c : path) {
    // The cast matters where plain char is signed: bytes from 0x80 up would be negative, count as
    // below 0x20 and turn to '?', spoiling UTF-8 names. As it is only control characters are
    // replaced, so a newline in a path cannot split a message.
    const unsigned char byte = static_cast<unsigned char>(c);
    name += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return name;
}

// An input file, standard input for "-", closed on leaving; a message and nullptr when it
// cannot be opened.
struct Input {
  std::string name;
  std::FILE* file = nullptr;
  // Opening does not throw on a missing file: it prints the reason and leaves file null, so each
  // reader tests file before its first read.
  explicit Input(std::string_view path) : name(path == "-" ? "<stdin>" : Printable(path)) {
    // The copy into a std::string supplies the terminating zero that fopen needs and a string_view
    // does not promise.
    file = path == "-" ? stdin : std::fopen(std::string(path).c_str(), "rb");
    if (file == nullptr)
      std::fprintf(stderr, "qzc exposure: cannot open %s: %s\n", name.c_str(),
                   std::strerror(errno));
  }
  ~Input() {
    // Standard input belongs to the process and stays open; only a file opened by the constructor
    // is closed.
    if (file != nullptr && file != stdin) std::fclose(file);
  }
  // A copy would hold the same FILE pointer and close it a second time.
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // One message naming the file and a line (0: none); false.
  bool Fail(std::uint64_t line, const std::string& message) const {
    if (line > 0)
      std::fprintf(stderr, "qzc exposure: %s:%llu: %s\n", name.c_str(),
                   static_cast<unsigned long long>(line), message.c_str());
    else
      std::fprintf(stderr, "qzc exposure: %s: %s\n", name.c_str(), message.c_str());
    // The constant false lets a reader report and give up in one statement, return in.Fail(...).
    return false;
  }
};

// A CSV of numbered columns found by their names in the header (in any order among others):
// calls row(line, values) for each row, the values of absent optional columns their defaults;
// false after one message on standard error.
struct Column {
  // Has to be written in lower case, because ReadColumns lowers the header's text before comparing
  // it with this name.
  const char* name;
  bool required;
  // Used only when the whole column is absent from the header; a field of a column that is present
  // must hold a number.
  double fallback;
};
bool ReadColumns(const Input& in, const std::vector<Column>& columns, std::vector<bool>* present,
                 const std::function<bool(std::uint64_t, const std::vector<double>&)>& row) {
  // The reader is fed by hand: the loop takes out every row it can give, then hands it the next
  // chunk of the file, until it reports that it is done. A file is thus never held whole here.
  CsvReader reader;
  CsvRow csv;
  bool header = false;
  std::size_t fields = 0;
  // For each wanted column its position in the header, -1 while it has not been found.
  std::vector<int> column(columns.size(), -1);
  // One buffer reused for every row, in the order of columns rather than of the file, so a
  // callback has to copy what it wants to keep.
  std::vector<double> values(columns.size());
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    // Ends when the bytes handed over so far hold no further complete row, or when the input is
    // finished; Done below tells the two apart.
    while (reader.Next(&csv)) {
      if (csv.bad != CsvBad::kNone)
        return in.Fail(csv.line, CsvBadReason(csv.bad, reader.MaxRow()));
      if (!header) {
        for (std::size_t k = 0; k < csv.fields.size(); ++k) {
          std::string text(Trim(csv.fields[k].value));
          // Lowers ASCII letters only, whatever the locale, so "Start_GPS" matches start_gps.
          for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
          for (std::size_t r = 0; r < columns.size(); ++r) {
            if (text != columns[r].name) continue;
            // A repeated name is an error only for a wanted column, where the choice would be
            // ambiguous; other columns may share names.
            if (column[r] >= 0)
              return in.Fail(csv.line, "the header names column '" + text + "' twice");
            column[r] = static_cast<int>(k);
          }
        }
        // Runs after the whole header row has been matched, because the columns may come in any
        // order.
        for (std::size_t r = 0; r < columns.size(); ++r) {
          if (!columns[r].required) continue;
          if (column[r] < 0) {
            std::string names;
            for (const Column& c : columns)
              if (c.required) names += (names.empty() ? "" : " or ") + std::string(c.name);
            return in.Fail(csv.line, "the header lacks " + names);
          }
        }
        // Filled at the header, so it is valid by the time the first row is passed on and stays
        // valid when no row follows.
        present->assign(columns.size(), false);
        for (std::size_t r = 0; r < columns.size(); ++r) (*present)[r] = column[r] >= 0;
        fields = csv.fields.size();
        header = true;
        continue;
      }
      // Besides catching damaged rows, this guarantees that every position stored in column exists
      // in the row indexed below.
      if (csv.fields.size() != fields)
        return in.Fail(csv.line, std::to_string(csv.fields.size()) +
                                     " fields where the header has " + std::to_string(fields));
      for (std::size_t r = 0; r < columns.size(); ++r) {
        values[r] = columns[r].fallback;
        if (column[r] < 0) continue;
        const std::string_view text = Trim(csv.fields[static_cast<std::size_t>(column[r])].value);
        // The explicit finite test keeps infinities and NaN away from the callbacks, whatever
        // spellings ParseDouble accepts.
        if (!ParseDouble(text, &values[r]) || !std::isfinite(values[r]))
          return in.Fail(csv.line, std::string(columns[r].name) + " " + Quoted(text) +
                                       " is not a finite number");
      }
      // The callback has already printed its own message, so nothing is added here.
      if (!row(csv.line, values)) return false;
    }
    // Tested before reading again: after Finish the loop goes round once more, so a last row
    // without a line end is still delivered before the loop is left.
    if (reader.Done()) break;
    const std::size_t got = std::fread(reader.Space(kChunk), 1, kChunk, in.file);
    reader.Commit(got);
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart; a read error must not pass for a complete file.
    if (got == 0) {
      if (std::ferror(in.file))
        return in.Fail(0, std::string("cannot read it: ") + std::strerror(errno));
      reader.Finish();
    }
  }
  // Reached when the input ended without any row, such as an empty file.
  if (!header) {
    std::string names;
    for (const Column& c : columns)
      if (c.required) names += (names.empty() ? "" : ", ") + std::string(c.name);
    return in.Fail(0, "no header row (it needs " + names + ")");
  }
  return true;
}

// Reads the uptime CSV; false after one message on standard error.
bool ReadUptime(std::string_view path, bool merge, Uptime* uptime) {
  const Input in(path);
  if (in.file == nullptr) return false;
  std::vector<bool> present;
  const bool read = ReadColumns(in,
                                {{"start_gps", true, 0},
                                 {"end_gps", true, 0},
                                 {"efficiency", false, 1},
                                 {"area_km2", false, 0}},
                                &present,
                                [&](std::uint64_t line, const std::vector<double>& value) {
    // The values come in the order of the column list above: start, end, efficiency, area. Only
    // the lower end of start and the upper end of end are tested here; with the two tests after it
    // (end above start) that puts both between 0 and 2^32.
    if (!(value[0] >= 0 && value[1] <= 4294967296.0))
      return in.Fail(line, "the interval [" + DoubleText(value[0]) + ", " + DoubleText(value[1]) +
                               ") is outside 0 to 4294967296");
    if (value[1] < value[0])
      return in.Fail(
          line, "end_gps " + DoubleText(value[1]) + " is before start_gps " + DoubleText(value[0]));
    if (value[1] == value[0])
      return in.Fail(line, "the interval [" + DoubleText(value[0]) + ", " + DoubleText(value[1]) +
                               ") is empty");
    if (value[2] < 0) return in.Fail(line, "efficiency " + DoubleText(value[2]) + " is negative");
    if (value[2] > 1e6)
      return in.Fail(line, "efficiency " + DoubleText(value[2]) + " is above 1e6");
    if (!(value[3] >= 0 && value[3] <= 1e9))
      return in.Fail(line, "area_km2 " + DoubleText(value[3]) + " is not from 0 to 1e9");
    // Rows are stored in file order and only after every check has passed, so the five columns
    // grow together.
    uptime->start.push_back(value[0]);
    uptime->end.push_back(value[1]);
    uptime->efficiency.push_back(value[2]);
    uptime->area.push_back(value[3]);
    uptime->line.push_back(line);
    return true;
  });
  if (!read) return false;
  // Index 3 is area_km2 in the column list passed above.
  uptime->hasArea = present[3];
  if (uptime->start.empty()) return in.Fail(0, "no uptime rows (an exposure needs uptime)");
  // With merging, overlaps are allowed and are left to TExposure, which gets the same flag in its
  // options.
  if (merge) return true;
  // Overlapping rows, named by their lines (TExposure would name them by their index).
  std::vector<std::size_t> order(uptime->start.size());
  // Indices are sorted instead of the rows, which leaves the rows in file order: TExposure
  // receives them that way, and merging takes its efficiency from the first row.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // The index breaks ties between equal starts, so the same file always leads to the same
    // message.
    return uptime->start[a] < uptime->start[b] || (uptime->start[a] == uptime->start[b] && a < b);
  });
  // The row that ends latest among those visited so far; a row starting before that end overlaps
  // it. The comparison is strict because intervals are half open: [0, 10) and [10, 20) pass, [0,
  // 10) and [9, 20) do not.
  std::size_t reach = order[0];
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t j = order[k];
    if (uptime->start[j] < uptime->end[reach]) {
      const std::uint64_t first = std::min(uptime->line[reach], uptime->line[j]);
      const std::uint64_t second = std::max(uptime->line[reach], uptime->line[j]);
      return in.Fail(second, "the interval overlaps that of line " + std::to_string(first) +
                                 " (--merge-overlaps counts the common time once)");
    }
    if (uptime->end[j] > uptime->end[reach]) reach = j;
  }
  return true;
}

// Reads the acceptance CSV (zenith_deg, efficiency); false after one message.
bool ReadAcceptance(std::string_view path, std::vector<double>* zenith,
                    std::vector<double>* efficiency) {
  const Input in(path);
  if (in.file == nullptr) return false;
  std::vector<bool> present;
  const bool read = ReadColumns(in, {{"zenith_deg", true, 0}, {"efficiency", true, 0}}, &present,
                                [&](std::uint64_t line, const std::vector<double>& value) {
    if (!(value[0] >= 0 && value[0] <= 90))
      return in.Fail(line, "zenith_deg " + DoubleText(value[0]) + " is not from 0 to 90");
    // The order is required, not produced by sorting, since for two rows at the same angle the
    // file's order decides which side of the step each one is.
    if (!zenith->empty() && value[0] < zenith->back())
      return in.Fail(line, "zenith_deg " + DoubleText(value[0]) + " is below the row before");
    // As the rows never decrease, looking two rows back is enough to find a third equal one. 60,1
    // followed by 60,0 is a step from 1 to 0 at 60 degrees; another row at 60 would have no
    // meaning.
    if (zenith->size() >= 2 && value[0] == (*zenith)[zenith->size() - 2])
      return in.Fail(line, "a third row at zenith_deg " + DoubleText(value[0]));
    if (!(value[1] >= 0 && value[1] <= 1e6))
      return in.Fail(line, "efficiency " + DoubleText(value[1]) + " is not from 0 to 1e6");
    zenith->push_back(value[0]);
    efficiency->push_back(value[1]);
    return true;
  });
  if (!read) return false;
  // A file with only a header would otherwise reach TExposure with a count of 0, the same as no
  // acceptance file at all.
  if (zenith->empty()) return in.Fail(0, "no acceptance rows");
  return true;
}

// The footprint of an array file: periods with their stations.
struct Footprint {
  struct Period {
    // The defaults span the whole range allowed for uptime, so a file without period lines
    // describes one array valid for every row.
    double start = 0, end = 4294967296.0;
    // Parallel, one entry per station or polygon cell. ExposureCommand passes pointers into these
    // vectors on, so they must not change once it has done so.
    std::vector<double> x, y, area;
  };
  std::vector<Period> periods;
};

// Reads the array file; false after one message.
bool ReadArray(std::string_view path, Footprint* footprint) {
  const Input in(path);
  if (in.file == nullptr) return false;
  std::string text;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.file)) > 0;) {
    text.append(buffer, got);
    // Checked after each chunk, so that an endless standard input is stopped near 256 MiB instead
    // of filling the memory.
    if (text.size() > (std::size_t{1} << 28)) return in.Fail(0, "larger than 256 MiB");
  }
  if (std::ferror(in.file))
    return in.Fail(0, std::string("cannot read it: ") + std::strerror(errno));
  // True once a period line has been read; it separates a period opened by such a line from the
  // implicit one that a leading station or polygon opens.
  bool periods = false;
  std::uint64_t lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t stop = text.find('\n', at);
    // A last line without a newline is read like the others; at then moves beyond the text and
    // ends the loop.
    if (stop == std::string::npos) stop = text.size();
    std::string_view line(text.data() + at, stop - at);
    at = stop + 1;
    ++lineNumber;
    // The comment is cut off before the line is split, so its words are not parsed as numbers.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    std::vector<std::string_view> words;
    // Splits on runs of spaces, tabs, carriage returns and commas, so files with CRLF line ends
    // work and "station 0,1500,1.95" reads the same as with spaces. The words are views into text,
    // which is not changed any more.
    for (std::size_t k = 0; k < line.size();) {
      while (k < line.size() &&
             (line[k] == ' ' || line[k] == '\t' || line[k] == '\r' || line[k] == ','))
        ++k;
      const std::size_t begin = k;
      while (k < line.size() &&
             !(line[k] == ' ' || line[k] == '\t' || line[k] == '\r' || line[k] == ','))
        ++k;
      if (k > begin) words.push_back(line.substr(begin, k - begin));
    }
    // Blank and comment lines are skipped but have been counted, which keeps the line numbers in
    // messages true.
    if (words.empty()) continue;
    // Everything after the first word must be a number for all kinds of item, so the numbers are
    // parsed before the kind is looked at.
    std::vector<double> numbers(words.size() - 1);
    for (std::size_t k = 1; k < words.size(); ++k)
      if (!ParseDouble(words[k], &numbers[k - 1]) || !std::isfinite(numbers[k - 1]))
        return in.Fail(lineNumber, Quoted(words[k]) + " is not a finite number");
    const std::string_view kind = words[0];
    if (kind == "period") {
      if (numbers.size() != 2) return in.Fail(lineNumber, "period needs START_GPS END_GPS");
      if (!(numbers[0] >= 0 && numbers[0] < numbers[1] && numbers[1] <= 4294967296.0))
        return in.Fail(lineNumber, "a period needs 0 <= START_GPS < END_GPS <= 4294967296");
      // Stations read earlier went into the implicit period for all time, which an explicit period
      // would contradict; the two styles cannot be mixed.
      if (!periods && !footprint->periods.empty())
        return in.Fail(lineNumber, "stations before the first period line");
      periods = true;
      footprint->periods.emplace_back();
      footprint->periods.back().start = numbers[0];
      footprint->periods.back().end = numbers[1];
      continue;
    }
    if (kind != "station" && kind != "polygon")
      return in.Fail(lineNumber, "unknown item " + Quoted(kind) + " (period, station or polygon)");
    // Opens the implicit period for all time when no period line came first. The reference is
    // taken afresh for each line because adding a period can move the vector's elements.
    if (footprint->periods.empty()) footprint->periods.emplace_back();
    Footprint::Period& period = footprint->periods.back();
    if (kind == "station") {
      if (numbers.size() != 3) return in.Fail(lineNumber, "station needs X Y AREA_KM2");
      if (!(std::fabs(numbers[0]) <= 1e5 && std::fabs(numbers[1]) <= 1e5))
        return in.Fail(lineNumber, "a station must lie within 100 km of the plane's origin");
      if (!(numbers[2] >= 0 && numbers[2] <= 1e9))
        return in.Fail(lineNumber, "a station's area must be from 0 to 1e9 km^2");
      period.x.push_back(numbers[0]);
      period.y.push_back(numbers[1]);
      period.area.push_back(numbers[2]);
      continue;
    }
    // The count must be odd: one cell size plus X Y pairs. A triangle gives 1 + 6 = 7, the least
    // allowed; 8 numbers would leave an X without its Y.
    if (numbers.size() < 7 || numbers.size() % 2 == 0)
      return in.Fail(lineNumber, "polygon needs CELL_M and at least three vertices X Y");
    std::vector<double> vx, vy;
    // Starts at 1 to step over the cell size in numbers[0].
    for (std::size_t k = 1; k + 1 < numbers.size(); k += 2) {
      vx.push_back(numbers[k]);
      vy.push_back(numbers[k + 1]);
    }
    try {
      // Two passes over the same polygon: this call has no output arrays and returns the number of
      // cells, the second one below fills the space made for them.
      const std::size_t cells =
          polygoncells(vx.data(), vy.data(), vx.size(), numbers[0], nullptr, nullptr, nullptr, 0);
      // The cells go after what the period already holds, so stations and several polygons in one
      // period add up.
      const std::size_t first = period.x.size();
      period.x.resize(first + cells);
      period.y.resize(first + cells);
      period.area.resize(first + cells);
      polygoncells(vx.data(), vy.data(), vx.size(), numbers[0], period.x.data() + first,
                   period.y.data() + first, period.area.data() + first, cells);
    } catch (const std::exception& error) {
      // An exception from polygoncells or from growing the vectors becomes an ordinary message
      // that names the polygon's line.
      return in.Fail(lineNumber, error.what());
    }
  }
  if (footprint->periods.empty()) return in.Fail(0, "no stations");
  // A period line with nothing after it, or only polygons that gave no cells, is refused instead
  // of counting as an array of no area.
  for (const Footprint::Period& period : footprint->periods)
    if (period.x.empty()) return in.Fail(0, "a period without stations");
  return true;
}

// --- The output ---------------------------------------------------------------------------------

// A block of the output: a declination of the table (first) or the pixels [first, last) of the
// map, its text, and the scratch of its evaluation.
struct ExposureBlock {
  // last is exclusive in both cases, so a table block at declination -90 has first -90 and last
  // -89 and counts as one row.
  std::int64_t first = 0, last = 0;
  std::string text;
  // Scratch owned by the block, so workers filling different blocks do not share any of it.
  std::vector<double> ra, dec, values;
};

void AddRow(std::string* text, std::initializer_list<double> values) {
  bool first = true;
  for (const double v : values) {
    if (!first) *text += ',';
    first = false;
    char buffer[kDoubleChars];
    text->append(buffer, AppendDouble(buffer, v));
  }
  *text += '\n';
}

// The pixel number is written as an integer because it can exceed 2^53, beyond which a double no
// longer holds every whole number; that is why AddRow is not used here.
void AddPixel(std::string* text, std::int64_t pixel, double ra, double dec, double exposure) {
  char buffer[kDoubleChars];
  text->append(buffer, AppendInteger(buffer, pixel));
  for (const double v : {ra, dec, exposure}) {
    *text += ',';
    text->append(buffer, AppendDouble(buffer, v));
  }
  *text += '\n';
}

}  // namespace

// Runs in three stages: options and input files are read and checked first, then evaluate is set
// up for one of three kinds of exposure, then the result goes to a FITS file or as CSV to standard
// output. Input errors leave before the header row is written, so a refused file produces no
// partial output.
int ExposureCommand(int argc, char** argv) {
  Options o;
  if (const int status = ReadOptions(argc, argv, &o); status != kArgsRead) return status;

  // Stays null without --uptime; byRa and evaluate use that to tell the cases apart.
  std::unique_ptr<TExposure> exposure;
  std::uint64_t rowsIn = 0;  // the uptime's
  bool absolute = false;     // km^2 yr / sr, else relative
  if (o.hasUptime) {
    Uptime uptime;
    if (!ReadUptime(o.uptime, o.merge, &uptime)) return kExitUsage;
    rowsIn = uptime.start.size();
    // These combinations depend on the header of the uptime file, so ReadOptions could not check
    // them.
    if (uptime.hasArea && (o.hasArea || o.hasArray))
      return Usage(kCommand, "an area_km2 column excludes --area and --array");
    if (o.relative && !uptime.hasArea && !o.hasArray)
      return Usage(kCommand, "--relative needs an area_km2 column or --array");
    std::vector<double> zenith, efficiency;
    if (o.hasAcceptance && !ReadAcceptance(o.acceptance, &zenith, &efficiency)) return kExitUsage;
    Footprint footprint;
    if (o.hasArray && !ReadArray(o.array, &footprint)) return kExitUsage;
    // Each entry only points into footprint, which must stay alive and unchanged while TExposure
    // is built.
    std::vector<TArrayPeriod> periods(footprint.periods.size());
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const Footprint::Period& from = footprint.periods[p];
      periods[p] = {from.start,    from.end,         from.x.data(),
                    from.y.data(), from.area.data(), from.x.size()};
    }
    TExposureOptions options;
    options.frame = o.icrs ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
    options.threads = 1;  // the blocks of the output are what is spread over the threads
    options.areaKm2 = o.area;
    // Set only when given, so that otherwise the defaults inside TExposureOptions remain in force.
    if (o.hasLat) options.latitudeDeg = o.lat;
    if (o.hasLon) options.longitudeDeg = o.lon;
    options.acceptanceZenithDeg = zenith.data();
    options.acceptanceEfficiency = efficiency.data();
    // 0 without --acceptance; the two pointers above then point at no elements.
    options.acceptanceCount = zenith.size();
    options.mergeOverlaps = o.merge;
    options.relative = o.relative;
    // Any of the three sources of area makes the result absolute unless --relative divides it out
    // again. The flag only picks the unit named in the FITS header.
    absolute = (o.area > 0 || uptime.hasArea || o.hasArray) && !o.relative;
    TUptime rows;
    rows.startGps = uptime.start.data();
    rows.endGps = uptime.end.data();
    rows.count = uptime.start.size();
    rows.efficiency = uptime.efficiency.data();
    // Null says that there is no area column; passing the vector would hand over its fallback
    // zeros as real areas.
    rows.areaKm2 = uptime.hasArea ? uptime.area.data() : nullptr;
    rows.periods = periods.data();
    rows.periodCount = periods.size();
    try {
      exposure = std::make_unique<TExposure>(rows, options);
    } catch (const std::exception& error) {  // what the rows' checks above let through
      std::fprintf(stderr, "qzc exposure: %s\n", error.what());
      return kExitUsage;
    }
    // The run's warnings, as every command of instants gives them: past the leap-second
    // table's expiry, and on the ICRS outside the IERS table whose UT1 the coverage takes.
    if (!uptime.start.empty()) {
      // The rows need not be in time order, so the earliest start and the latest end have to be
      // searched for.
      const double first = *std::min_element(uptime.start.begin(), uptime.start.end());
      const double last = *std::max_element(uptime.end.begin(), uptime.end.end());
      NoteInstant(static_cast<std::int64_t>(std::floor(last)));
      if (o.icrs) {  // one instant: the uptime's first outside the table, of its two ends
        NoteEarthOrientation(EarthOrientationSide(first) != 0 ? first : last);
        ReportEarthOrientation();
      }
    }
  }
  // The latitude for the two cases without uptime; with --uptime the latitude was settled in the
  // TExposureOptions above.
  const double sommersLat = o.hasLat ? o.lat : kQZCExposure::SiteLatitudeDeg;
  // The exposure of `count` directions (ra is not used without uptime or epoch).
  const bool byRa = exposure != nullptr || o.hasEpoch;
  // Called by several workers at once, so it only reads what it captures and writes only to the
  // caller's out. The order of the tests is safe to rely on because ReadOptions refuses --epoch
  // together with --uptime.
  const auto evaluate = [&](const double* ra, const double* dec, std::size_t count, double* out) {
    if (exposure)
      exposure->Evaluate(ra, dec, count, o.zenithMax, out);
    else if (o.hasEpoch)
      icrs2exposure(ra, dec, count, o.zenithMax, o.firstEpoch, o.lastEpoch, out, sommersLat);
    else
      dec2exposure(dec, count, o.zenithMax, out, sommersLat);
  };

  if (o.hasFits) {  // the whole map, written by the Python module
    // At most 50331648, since ReadOptions limits N for --fits. This branch evaluates the whole map
    // in one call and returns, so no CSV and no progress line come from it.
    const std::int64_t npix = 12 * o.nside * o.nside;
    std::vector<double> ra(static_cast<std::size_t>(npix)), dec(ra.size()), values(ra.size());
    for (std::int64_t p = 0; p < npix; ++p)
      healpix2lonlat(o.nside, p, &ra[static_cast<std::size_t>(p)],
                     &dec[static_cast<std::size_t>(p)]);
    evaluate(ra.data(), dec.data(), ra.size(), values.data());
    return WriteHealpixFits("exposure", values, absolute ? "km2 yr sr-1" : "relative", o.zenithMax,
                            o.fits);
  }

  // The rows are made in blocks on the workers of an ordered map and written in order: a
  // declination of the table, or kPixelBlock pixels of the map, a block.
  constexpr int kRa = 360;
  // Fills one block completely from its first and last. It runs on the workers, so it may change
  // nothing but the block it is given.
  const auto work = [&](ExposureBlock& b) {
    b.text.clear();
    if (o.nside == 0) {
      // Where the exposure depends on right ascension, 360 directions are averaged for one
      // declination; otherwise a single value is enough.
      const std::size_t count = byRa ? kRa : 1;
      b.ra.resize(count);
      // For the table the block's number is the declination itself in whole degrees.
      b.dec.assign(count, static_cast<double>(b.first));
      b.values.resize(count);
      // Centres of one-degree bins, 0.5 to 359.5. With a count of 1 the value 0.5 is only a filler
      // that dec2exposure never receives.
      for (std::size_t k = 0; k < count; ++k) b.ra[k] = static_cast<double>(k) + 0.5;
      evaluate(b.ra.data(), b.dec.data(), count, b.values.data());
      double mean = 0;
      for (std::size_t k = 0; k < count; ++k) mean += b.values[k];
      // A plain mean is right because the 360 directions are equally spaced on one circle of
      // declination.
      AddRow(&b.text, {static_cast<double>(b.first), byRa ? mean / kRa : b.values[0]});
      return;
    }
    const auto count = static_cast<std::size_t>(b.last - b.first);
    b.ra.resize(count);
    b.dec.resize(count);
    b.values.resize(count);
    for (std::size_t k = 0; k < count; ++k)
      healpix2lonlat(o.nside, b.first + static_cast<std::int64_t>(k), &b.ra[k], &b.dec[k]);
    evaluate(b.ra.data(), b.dec.data(), count, b.values.data());
    for (std::size_t k = 0; k < count; ++k)
      AddPixel(&b.text, b.first + static_cast<std::int64_t>(k), b.ra[k], b.dec[k], b.values[k]);
  };
  // The header goes out before any block. If that fails, written is false and the loop below makes
  // no blocks.
  bool written =
      WriteOut(kCommand, o.nside == 0 ? "dec_deg,exposure\n" : "pixel,ra_deg,dec_deg,exposure\n");
  const std::int64_t first = o.nside == 0 ? -90 : 0;
  // Exclusive: -90 up to but not including 91 gives the 181 rows of the table.
  const std::int64_t end = o.nside == 0 ? 91 : 12 * o.nside * o.nside;
  // For N = 100 the map has 120000 pixels, which makes one block of 65536 and a last one of 54464.
  const std::int64_t step = o.nside == 0 ? 1 : kPixelBlock;
  RunProgress progress(kCommand, stderr, ProgressWanted(o.quiet));
  std::uint64_t rowsOut = 0;
  const auto emit = [&](ExposureBlock& b) {
    // After a failed write the blocks still under way are dropped, so the output never continues
    // after a gap.
    if (!written) return;
    rowsOut += static_cast<std::uint64_t>(b.last - b.first);
    written = WriteOut(kCommand, b.text);
    // Blocks arrive in order, so the end of this one measures the share done: after the first
    // declination (-89 + 90) / (91 + 90) = 1/181.
    progress.Update(rowsOut,
                    static_cast<double>(b.last - first) / static_cast<double>(end - first));
  };
  // written and rowsOut are plain variables that emit changes and the loop below also relies on,
  // so emit must not run at the same time as that loop.
  OrderedMap<ExposureBlock> map(
      kQZC::Threads(), [] { return std::make_unique<ExposureBlock>(); }, work, emit);
  try {
    // Testing written here stops a long map soon after the output has failed, for instance when
    // the reader of a pipe has gone.
    for (std::int64_t at = first; at < end && written; at += step) {
      ExposureBlock& b = map.Open();
      // Both ends are set on every block, as work derives everything else from them; the minimum
      // keeps the last block from running past the map.
      b.first = at;
      b.last = std::min(end, at + step);
      map.Submit();
    }
    // Waits for the blocks still under way; only after it are written and rowsOut final.
    map.Drain();
  } catch (const std::bad_alloc&) {
    // Removes the progress line first, so that the message does not land in the middle of it.
    progress.Clear();
    std::fprintf(stderr, "qzc exposure: out of memory\n");
    return kExitUsage;
  }
  if (!written) return kExitUsage;
  // rowsIn is 0 in a run without --uptime.
  progress.Summary(rowsIn, rowsOut, 0);
  return kExitOk;
}

}  // namespace qzc
