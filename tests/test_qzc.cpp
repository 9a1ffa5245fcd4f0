// The qzc tool, run as a process: each subcommand's output against the library's own values,
// usage errors, the bad-row report and exit status of qzc showers, and a long run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FreshFifo.h"
#include "LatLong_UTMConversion.h"
#include "LeapLists.h"
#include "QZCBatch.h"
#include "QZCEarthOrientation.h"
#include "QZCExposure.h"
#include "QZCIcrs.h"
#include "QZCVersion.h"
#include "QZClibrary.h"
#include "SkyTestUtil.h"
#include "SpawnProgram.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

extern char** environ;

namespace {

// The IERS table qzc uses by default, the one configured with the build (the runs have no
// QZC_EOP): the library's values of this process (its ICRS road given no Earth orientation)
// take the same table.
const std::string kConfiguredEOP = kEOP::ConfiguredFile();
bool ConfiguredEOPInstalled() {
  return !kConfiguredEOP.empty() && access(kConfiguredEOP.c_str(), F_OK) == 0;
}

void UseTheToolsDefault() {
  if (ConfiguredEOPInstalled()) {
    ASSERT_TRUE(kEOP::Load(kConfiguredEOP).fOK);
  } else {
    kEOP::Unload();
  }
}

class TheToolsEarthOrientation : public testing::Environment {
 public:
  void SetUp() override { UseTheToolsDefault(); }
};
const testing::Environment* const kTheToolsEarthOrientation =
    testing::AddGlobalTestEnvironment(new TheToolsEarthOrientation);

// --- Running a program ---------------------------------------------------------------------
struct Result {
  int status = -1;  // exit status; 128 + signal number when killed
  std::string out, err;
  int eopWarnings = 0;  // Qzc(): the lines of the IERS table's warning, taken out of err
  long maxRssKiB = 0;   // the peak resident memory of the program and what it waited for
};

// The warning of an instant outside the IERS table in use, which the examples' instants (after
// astropy's table's end in 2022) draw in most runs: Qzc() takes it out of err and counts it,
// and QzcEarthOrientation checks it.
constexpr const char* kEopWarning = ": warning: the IERS table in use (";

std::string TempPath(const std::string& name) {
  static int counter = 0;
  return testing::TempDir() + "qzc_" + std::to_string(getpid()) + "_" + std::to_string(counter++) +
         "_" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The environment of the runs: this process's, without QZC_LEAP_SECONDS and QZC_EOP, and
// `extra` ("NAME=VALUE" each).
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("QZC_LEAP_SECONDS=", 0) != 0 &&
        std::string(*e).rfind("QZC_EOP=", 0) != 0)
      env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Runs `program args...` with `input` on standard input; standard output goes to `outPath`
// (a fresh file when empty).
Result RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& input = "", std::string outPath = "",
                  const std::vector<std::string>& extraEnv = {}) {
  const std::string inPath = TempPath("stdin"), errPath = TempPath("stderr");
  const bool ownOut = outPath.empty();
  if (ownOut) outPath = TempPath("stdout");
  WriteFile(inPath, input);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  const qzctest::Spawned spawned =
      qzctest::SpawnProgram(argv, Environment(extraEnv), inPath, outPath, errPath);
  Result r;
  r.status = spawned.status;
  r.maxRssKiB = spawned.maxRssKiB;
  if (ownOut) {
    r.out = ReadFile(outPath);
    std::remove(outPath.c_str());
  }
  r.err = ReadFile(errPath);
  std::remove(inPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

Result TakeEopWarnings(Result r) {
  std::istringstream in(r.err);
  std::string rest;
  for (std::string line; std::getline(in, line);) {
    if (line.find(kEopWarning) != std::string::npos)
      ++r.eopWarnings;
    else
      rest += line + "\n";
  }
  if (!r.err.empty() && r.err.back() != '\n' && !rest.empty()) rest.pop_back();
  r.err = rest;
  return r;
}

Result Qzc(const std::vector<std::string>& args, const std::string& input = "") {
  return TakeEopWarnings(RunProgram(QZC_TOOL, args, input));
}

// qzc with QZC_LEAP_SECONDS set to `leapSeconds`.
Result QzcWithVariable(const std::string& leapSeconds, const std::vector<std::string>& args,
                       const std::string& input = "") {
  return RunProgram(QZC_TOOL, args, input, "", {"QZC_LEAP_SECONDS=" + leapSeconds});
}

// The expiry warning's lines taken out of a standard error: how many there were, and the first.
struct Warned {
  std::string rest, first;
  int count = 0;
};
Warned TakeLeapWarnings(const std::string& err) {
  Warned w;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.find(": warning: GPS second ") != std::string::npos) {
      if (w.count++ == 0) w.first = line;
    } else {
      w.rest += line + "\n";
    }
  }
  return w;
}

// --- Reading the output ----------------------------------------------------------------------
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator && separator == ',') parts.push_back("");
  return parts;
}

double Number(const std::string& text) {
  double v = std::nan("");
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size())
      << "not a number: " << text;
  return v;
}

// Exactly the library's double: the tool prints round-trip digits. NaN matches NaN.
void ExpectSame(const std::string& text, double expected, const std::string& what) {
  const double got = Number(text);
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << text;
  } else {
    EXPECT_EQ(got, expected) << what << ": " << text;
  }
}

// Header and rows of a CSV output, each row split into fields.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> lines;  // the rows as text
};

Table ReadTable(const std::string& out) {
  Table t;
  const auto lines = Split(out, '\n');
  if (lines.empty()) return t;
  t.header = Split(lines[0], ',');
  for (std::size_t k = 1; k < lines.size(); ++k) {
    t.lines.push_back(lines[k]);
    t.rows.push_back(Split(lines[k], ','));
  }
  return t;
}

// The place of the column `name` in the table's header; the header's size when absent.
std::size_t ColumnOf(const Table& t, const std::string& name) {
  return static_cast<std::size_t>(std::find(t.header.begin(), t.header.end(), name) -
                                  t.header.begin());
}

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// --- Usage ------------------------------------------------------------------------------------
TEST(QzcUsage, HelpForTheToolAndEachCommand) {
  const std::vector<std::vector<std::string>> cases = {{"--help"},
                                                       {"-h"},
                                                       {"time", "--help"},
                                                       {"utm", "--help"},
                                                       {"latlon", "-h"},
                                                       {"site", "--help"},
                                                       {"showers", "--help"},
                                                       {"exposure", "--help"},
                                                       {"local", "--help"},
                                                       {"map", "--help"},
                                                       {"report", "-h"},
                                                       {"utm", "1", "2", "--help"}};
  for (const auto& args : cases) {
    const Result r = Qzc(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("usage: qzc"), std::string::npos) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  EXPECT_EQ(Qzc({"--version"}).out,
            "qzc " QZC_VERSION_STRING " (libQZCoordinates " QZC_VERSION_STRING ")\n");
}

TEST(QzcUsage, TheManPageHoldsEveryCommandsHelp) {
#ifndef QZC_MAN_PAGE
  GTEST_SKIP() << "help2man was not found: no man page is built";
#else
  // Every command of the dispatch (this list) and of `qzc --help` has its section, which holds
  // the command's own help line for line (roff's \- and \e undone, \& dropped).
  const std::string page = ReadFile(QZC_MAN_PAGE);
  EXPECT_EQ(page.rfind(".\\\" DO NOT MODIFY THIS FILE!", 0), 0u) << "help2man's";
  EXPECT_NE(page.find(".TH QZC \"1\""), std::string::npos);
  EXPECT_NE(page.find("qzc " QZC_VERSION_STRING), std::string::npos);
  std::vector<std::string> listed;
  const std::string help = Qzc({"--help"}).out;
  const std::size_t start = help.find("\nCommands:\n");
  ASSERT_NE(start, std::string::npos);
  for (const std::string& line :
       Split(help.substr(start + 11, help.find("\n\n", start) - start - 11), '\n'))
    if (line.size() > 2 && line[2] != ' ') listed.push_back(line.substr(2, line.find(' ', 2) - 2));
  const std::vector<std::string> commands = {"time",    "utm",   "latlon",   "site",
                                             "showers", "local", "exposure", "leap",
                                             "eop",     "map",   "report"};
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
            std::set<std::string>(commands.begin(), commands.end()));
  std::string plain;
  for (std::size_t k = 0; k < page.size(); ++k) {
    if (page.compare(k, 2, "\\e") == 0 || page.compare(k, 2, "\\-") == 0) {
      plain += page[k + 1] == 'e' ? '\\' : '-';
      ++k;
    } else if (page.compare(k, 2, "\\&") == 0) {
      ++k;
    } else {
      plain += page[k];
    }
  }
  for (const std::string& name : commands) {
    SCOPED_TRACE(name);
    const std::size_t at = plain.find(".SS \"qzc " + name + "\"\n.nf\n");
    ASSERT_NE(at, std::string::npos);
    const Result r = Qzc({name, "--help"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(plain.compare(plain.find(".nf\n", at) + 4, r.out.size(), r.out), 0);
  }
#endif
}

TEST(QzcUsage, WrongUsageIsOneLineAndStatus2) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "expected a command"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"time"}, "expected GPS seconds"},
      {{"time", "-1"}, "GPS second '-1' is not a whole number from 0 to 2147483647"},
      {{"time", "2147483648"}, "is not a whole number"},
      {{"time", "1e9"}, "is not a whole number"},
      {{"time", "1000000000", "12x"}, "GPS second '12x'"},  // nothing is written for the good one
      {{"time", "--bogus", "1"}, "unknown option '--bogus'"},
      {{"time", "--utc"}, "expected UTC dates after --utc"},
      {{"time", "--utc", "2011-13-01 00:00:00"}, "is not a valid date and time"},
      {{"time", "--utc", "2011-02-29 00:00:00"}, "is not a valid date and time"},
      {{"time", "--utc", "2011-09-14 24:00:00"}, "is not a valid date and time"},
      {{"time", "--utc", "2011-09-14"}, "is not of the form YYYY-MM-DD hh:mm:ss"},
      {{"time", "--utc", "2011-09-14 1:46:25"}, "is not of the form"},
      {{"time", "--utc", "1980-01-05 23:59:59"}, "before the GPS epoch"},
      {{"time", "--utc", "2048-01-24 03:13:50"}, "after GPS second 2147483647"},
      {{"time", "--utc", "2015-12-31 23:59:60"}, "no leap second was inserted there"},
      {{"utm", "91", "0"}, "LAT '91' is not a number from -80 to 84"},
      // UTM's latitudes end at -80 and 84 (the polar caps are UPS's): no band 'Z' numbers.
      {{"utm", "85", "0"}, "LAT '85' is not a number from -80 to 84"},
      {{"utm", "-80.000001", "0"}, "LAT '-80.000001' is not a number from -80 to 84"},
      {{"utm", "-x", "1", "2"}, "unknown option '-x'"},
      {{"utm", "-e", "24", "1", "2"}, "ellipsoid '24' is not a number from 1 to 23"},
      {{"utm", "1", "2", "-e"}, "--ellipsoid needs a number"},
      {{"utm", "nan", "0"}, "LAT 'nan'"},
      {{"utm", "10", "-181"}, "LON '-181' is not a number from -180 to 360"},
      {{"utm", "10"}, "expected LAT LON"},
      {{"utm", "10", "20", "--ellipsoid", "24"}, "ellipsoid '24' is not a number from 1 to 23"},
      {{"utm", "10", "20", "--ellipsoid=0"}, "ellipsoid '0'"},
      {{"utm", "10", "20", "--ellipsoid"}, "--ellipsoid needs a number"},
      {{"latlon", "6099203", "477256", "19I"}, "ZONE '19I' is not a zone 1 to 60"},
      {{"latlon", "6099203", "477256", "61H"}, "ZONE '61H'"},
      {{"latlon", "6099203", "477256", "H"}, "ZONE 'H'"},
      {{"latlon", "6099203", "477256", "-5H"}, "ZONE '-5H'"},
      {{"latlon", "north", "477256", "19H"}, "NORTHING 'north' is not a number"},
      {{"latlon", "6099203", "inf", "19H"}, "EASTING 'inf'"},
      // Numbers outside the grid, and positions that are not on it: beyond a pole, past 180,
      // or where the series no longer converges (85 degrees, 80 degrees of longitude out).
      {{"latlon", "1e12", "477256", "19H"},
       "northing 1000000000000 is outside UTM's 0 to 10000000"},
      {{"latlon", "-6099203", "477256", "19H"}, "northing -6099203 is outside"},
      {{"latlon", "1e300", "1e300", "19H"}, "northing 1e+300 is outside"},
      {{"latlon", "6099203", "99999", "19H"}, "easting 99999 is outside UTM's 100000 to 900000 m"},
      {{"latlon", "6099203", "900001", "19H"}, "easting 900001 is outside"},
      {{"latlon", "0", "500000", "19M"},
       "the position (lat -90.01822722549683, lon -69) is outside"},
      {{"latlon", "9997966", "500000", "19N"}, "is outside the UTM grid"},
      {{"latlon", "9700000", "100000", "19N"}, "is outside the UTM grid"},
      {{"latlon", "0", "900000", "60N"}, "lon 180.59232720524878) is outside the UTM grid"},
      {{"latlon", "0", "100000", "1N"}, "is outside the UTM grid"},
      {{"latlon", "9329005", "500000", "31X"}, "is outside the UTM grid"},  // lat 84.008
      {{"site", "1"}, "expected X Y"},
      {{"site", "--utm", "1", "nan"}, "EASTING 'nan' is not a number"},
      {{"site", "1e300", "1e300"}, "the point's UTM northing 1.0019079721664249e+300 is outside"},
      {{"site", "1e7", "0"}, "the point's UTM easting"},
      {{"site", "-u", "1e300", "0"}, "northing 1e+300 is outside"},
      {{"site", "--utm", "6099203", "0"}, "easting 0 is outside"},
      {{"showers"}, "expected one FILE, or - for standard input"},
      {{"showers", "a.csv", "b.csv"}, "expected one FILE"},
      {{"showers", "--fast", "-"}, "unknown option '--fast'"},
      {{"showers", "--suffix"}, "--suffix needs a text"},
      {{"showers", "--suffix", "a,b", "-"}, "suffix 'a,b' holds a comma, a quote or a line end"},
      {{"showers", "--threads", "0", "-"}, "threads '0' is not a whole number from 1 to 1024"},
      {{"showers", "--threads=1025", "-"}, "threads '1025' is not a whole number from 1 to 1024"},
      {{"showers", "--threads", "-2", "-"}, "threads '-2' is not a whole number"},
      {{"showers", "--threads"}, "--threads needs a count"},
      {{"exposure"}, "expected --zenith-max DEG"},
      {{"exposure", "--zenith-max", "91"}, "--zenith-max needs a zenith angle from 0 to 90"},
      {{"exposure", "--zenith-max=nan"}, "not 'nan'"},
      {{"exposure", "--zenith-max"}, "--zenith-max needs a zenith angle"},
      {{"exposure", "--zenith-max", "60", "--nside", "0"}, "--nside needs a whole number from 1"},
      {{"exposure", "--zenith-max", "60", "--nside", "536870913"}, "not '536870913'"},
      {{"exposure", "--zenith-max", "60", "--nside", "2.5"}, "not '2.5'"},
      {{"exposure", "--zenith-max", "60", "--frame", "galactic"}, "--frame needs icrs or of-date"},
      {{"exposure", "--zenith-max", "60", "--lat", "-91"}, "--lat needs a latitude from -90"},
      {{"exposure", "--zenith-max", "60", "--lon", "inf"}, "--lon needs a longitude"},
      {{"exposure", "--zenith-max", "60", "--area", "3000"}, "--area needs --uptime"},
      {{"exposure", "--zenith-max", "60", "--uptime", "-", "--area", "0"},
       "--area needs an area above 0"},
      {{"exposure", "--zenith-max", "60", "--uptime"}, "--uptime needs a FILE"},
      {{"exposure", "--zenith-max", "60", "extra"}, "unexpected argument 'extra'"},
      {{"exposure", "--zenith-max", "60", "--bogus"}, "unknown option '--bogus'"},
      {{"exposure", "--zenith-max", "60", "--nside", "3"},
       "a map on the ICRS without --uptime needs --epoch YEAR[,YEAR]"},
      {{"exposure", "--zenith-max", "60", "--epoch", "2020,2010"}, "--epoch needs a Julian year"},
      {{"exposure", "--zenith-max", "60", "--epoch", "1700"}, "not '1700'"},
      {{"exposure", "--zenith-max", "60", "--epoch"}, "--epoch needs a Julian year"},
      {{"exposure", "--zenith-max", "60", "--epoch", "2020", "--frame", "of-date"},
       "--epoch is for the ICRS"},
      {{"exposure", "--zenith-max", "60", "--epoch", "2020", "--uptime", "-"},
       "--epoch is for uniform coverage"},
      {{"showers", "--frame", "fk5", "-"}, "frame 'fk5' is not icrs or of-date"},
      {{"showers", "--frame"}, "--frame needs icrs or of-date"},
      {{"showers", "--dut1", "0.95", "-"}, "dut1 '0.95' is not a number from -0.9 to 0.9"},
      {{"showers", "--dut1=nan", "-"}, "dut1 'nan' is not a number"},
      {{"showers", "--xp", "150", "-"}, "xp '150' is not a number from -1 to 1 (arcseconds)"},
      {{"showers", "--yp"}, "--yp needs a number"},
      {{"showers", "--frame", "of-date", "--dut1", "0.1", "-"},
       "--dut1, --xp and --yp serve --frame icrs only"},
      {{"local"}, "expected GPS RA_DEG DEC_DEG, or one FILE"},
      {{"local", "1000000000", "10"}, "expected GPS RA_DEG DEC_DEG"},
      {{"local", "-1", "10", "10"}, "GPS '-1' is not a number from 0 to 4294967295"},
      {{"local", "1e9", "10", "10", "--frame", "of-date", "--dut1", "0.1"}, "serve --frame icrs"},
      {{"local", "1000000000.5", "10", "10", "--frame=of-date"},
       "GPS '1000000000.5' is not a whole number from 0 to 4294967295"},
      {{"local", "1e9", "400", "10"}, "RA_DEG '400' is not a number from -360 to 360"},
      {{"local", "1e9", "10", "-90.5"}, "DEC_DEG '-90.5' is not a number from -90 to 90"},
      {{"local", "1e9", "10", "10", "--x", "east"}, "x 'east' is not a number (metres)"},
      {{"local", "1e9", "10", "10", "--y"}, "--y needs a number (metres)"},
      {{"local", "--x", "5", "-"}, "--x and --y serve the command line's direction only"},
      {{"local", "--suffix", "_2", "1e9", "10", "10"}, "--suffix serves the CSV form only"},
  };
  for (const Case& c : cases) {
    const Result r = Qzc(c.args);
    const std::string what =
        c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(Lines(r.err), 1) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
  }
}

// The commands the Python module carries out: one line and status 2 for an input that cannot be
// read, in a build with the module (its own message) and without it (that it is missing).
TEST(QzcUsage, ThePythonCommandsFailWithOneLineAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"map", "--showers", "no-such.csv", "--zenith-max", "60", "--out", "x"},
      {"report", "--showers", "no-such.csv", "--zenith-max", "60", "--out", "x.html"},
      {"exposure", "--zenith-max", "60", "--nside", "2", "--uptime", "no-such.csv", "--fits",
       "x.fits"}};
  for (const auto& args : cases) {
    const Result r = Qzc(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err.rfind("qzc " + args[0] + ": ", 0), 0u) << r.err;
    EXPECT_EQ(Split(r.err, '\n').size(), 1u) << r.err;
    EXPECT_EQ(r.out, "") << args[0];
  }
}

TEST(QzcUsage, ShortOptionsAndTheEndOfOptions) {
  // The short options the help shows do what the long ones do; after "--" every argument is
  // an operand, a negative number first or "--help" alike.
  const std::string csv = "gps,u,v\n1000000000,0.5,0\n";
  const std::pair<std::vector<std::string>, std::vector<std::string>> same[] = {
      {{"time", "-u", "2011-09-14 01:46:25"}, {"time", "--utc", "2011-09-14 01:46:25"}},
      {{"time", "--", "1000000000"}, {"time", "1000000000"}},
      {{"site", "-u", "6100000", "478000"}, {"site", "--utm", "6100000", "478000"}},
      {{"site", "--", "-1000", "2000"}, {"site", "-1000", "2000"}},
      {{"showers", "-s", "_2", "-"}, {"showers", "--suffix", "_2", "-"}},
      {{"showers", "-s_2", "--", "-"}, {"showers", "--suffix=_2", "-"}},
  };
  for (const auto& [a, b] : same) {
    const Result ra = Qzc(a, csv), rb = Qzc(b, csv);
    EXPECT_EQ(ra.status, 0) << a[1] << ": " << ra.err;
    EXPECT_EQ(ra.out, rb.out) << a[1];
    EXPECT_NE(ra.out, "") << a[1];
  }
  const Result help = Qzc({"time", "--", "--help"});
  EXPECT_EQ(help.status, 2);
  EXPECT_NE(help.err.find("GPS second '--help' is not a whole number"), std::string::npos)
      << help.err;
}

TEST(QzcUsage, AFailedWriteIsStatus2Everywhere) {
  // Standard output on a full disk (/dev/full): every text the tool writes, its help and
  // version included, fails with one line and status 2.
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"--version"},
      {"help"},
      {"time", "--help"},
      {"time", "1000000000"},
      {"time", "--utc", "2011-09-14 01:46:25"},
      {"utm", "-h"},
      {"utm", "-35.25", "-69.25"},
      {"latlon", "--help"},
      {"latlon", "6099203", "477256", "19H"},
      {"site", "--help"},
      {"site", "0", "0"},
      {"site", "--utm", "6099203", "477256"},
      {"showers", "--help"},
      {"showers", std::string(QZC_SOURCE_DIR) + "/examples/showers.csv"},
  };
  for (const auto& args : cases) {
    const Result r = RunProgram(QZC_TOOL, args, "", "/dev/full");
    const std::string what = args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(Lines(r.err), 1) << what << ": " << r.err;
    const std::string name = args[0][0] == '-' || args[0] == "help" ? "qzc" : "qzc " + args[0];
    EXPECT_EQ(r.err, name + ": cannot write the output: No space left on device\n") << what;
  }
}

// --- qzc time ---------------------------------------------------------------------------------
TEST(QzcTime, RowsAreTheLibrarysValues) {
  // UTC texts from Python's datetime (GPS epoch plus gps - leap seconds), and the leap second
  // at the end of 2016 with the second after it.
  struct Case {
    std::uint32_t gps;
    const char* utc;
  };
  const Case cases[] = {
      {0, "1980-01-06 00:00:00"},          {1000000000, "2011-09-14 01:46:25"},
      {1119744016, "2015-06-30 23:59:60"}, {1119744017, "2015-07-01 00:00:00"},
      {1167264017, "2016-12-31 23:59:60"}, {1167264018, "2017-01-01 00:00:00"},
      {2147483647, "2048-01-24 03:13:49"},
  };
  std::vector<std::string> args = {"time"};
  for (const Case& c : cases) args.push_back(std::to_string(c.gps));
  const Result r = Qzc(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // 2048 is past the expiry of every leap-second table: one warning, naming that instant.
  const Warned warned = TakeLeapWarnings(r.err);
  EXPECT_EQ(warned.rest, "");
  EXPECT_EQ(warned.count, 1);
  EXPECT_EQ(
      warned.first.rfind("qzc time: warning: GPS second 2147483647 (2048-01-24 03:13:49 UTC)", 0),
      0u)
      << warned.first;
  const Table t = ReadTable(r.out);
  EXPECT_EQ(t.header, (std::vector<std::string>{"gps", "utc", "unix", "jd", "mjd", "leap"}));
  ASSERT_EQ(t.rows.size(), std::size(cases));
  for (std::size_t k = 0; k < t.rows.size(); ++k) {
    const auto& row = t.rows[k];
    const std::uint32_t gps = cases[k].gps;
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], std::to_string(gps));
    EXPECT_EQ(row[1], cases[k].utc);
    EXPECT_EQ(row[2], std::to_string(kVornUtil::UNIXsecond(static_cast<int>(gps))));
    double jd = 0, base = 0, days = 0;
    gps2jd(gps, &jd);
    gps2jd(gps, &base, &days);
    ExpectSame(row[3], jd, "jd");
    ExpectSame(row[4], (base - 2400000.5) + days, "mjd");
    EXPECT_EQ(row[5], std::to_string(kVornUtil::Leap(static_cast<int>(gps))));
  }
}

TEST(QzcTime, UtcTextsGiveTheirGPSSecondsBack) {
  struct Case {
    const char* utc;
    std::uint32_t gps;
  };
  const Case cases[] = {
      {"1980-01-06 00:00:00", 0},
      {"2011-09-14 01:46:25", 1000000000},
      {"2011-09-14T01:46:25", 1000000000},
      {"2015-07-01 00:00:00", 1119744017},  // the library header's own example
      {"2016-12-31 23:59:60", 1167264017},
      {"2048-01-24 03:13:49", 2147483647},
  };
  std::vector<std::string> args = {"time", "--utc"};
  for (const Case& c : cases) args.push_back(c.utc);
  const Result r = Qzc(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = ReadTable(r.out);
  ASSERT_EQ(t.rows.size(), std::size(cases));
  for (std::size_t k = 0; k < t.rows.size(); ++k)
    EXPECT_EQ(t.rows[k][0], std::to_string(cases[k].gps));
}

TEST(QzcTime, RoundTripAroundEveryLeapSecond) {
  // The second before each leap second, the leap second itself and the second after it.
  std::vector<std::string> args = {"time"};
  for (int k = 0; k < kVornUtil::LeapValCount; ++k)
    for (int d = -1; d <= 1; ++d) args.push_back(std::to_string(kVornUtil::LeapVal[k] + k + d));
  const Result forward = Qzc(args);
  ASSERT_EQ(forward.status, 0) << forward.err;
  const Table t = ReadTable(forward.out);
  ASSERT_EQ(t.rows.size(), args.size() - 1);
  std::vector<std::string> back = {"time", "--utc"};
  for (std::size_t k = 0; k < t.rows.size(); ++k) {
    EXPECT_EQ(t.rows[k][1].substr(17), k % 3 == 0 ? "59" : k % 3 == 1 ? "60" : "00") << t.lines[k];
    back.push_back(t.rows[k][1]);
  }
  EXPECT_EQ(Qzc(back).out, forward.out);
}

// --- qzc utm, latlon, site --------------------------------------------------------------------
TEST(QzcGeo, UtmIsLLtoUTM) {
  struct Case {
    const char* lat;
    const char* lon;
    int ellipsoid;
  };
  const Case cases[] = {
      {"-35.25", "-69.25", 23}, {"-35.25", "-69.25", 14}, {"0", "0", 23},     {"51.5", "-0.1", 1},
      {"60", "5", 23},          {"-79.9", "179.9", 5},    {"83.9", "20", 23}, {"10", "359", 23},
  };
  for (const Case& c : cases) {
    const Result r = Qzc({"utm", c.lat, c.lon, "--ellipsoid", std::to_string(c.ellipsoid)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Table t = ReadTable(r.out);
    EXPECT_EQ(t.header, (std::vector<std::string>{"northing", "easting", "zone"}));
    ASSERT_EQ(t.rows.size(), 1u);
    double northing = 0, easting = 0;
    std::string zone;
    LLtoUTM(c.ellipsoid, Number(c.lat), Number(c.lon), northing, easting, zone);
    ExpectSame(t.rows[0][0], northing, "northing");
    ExpectSame(t.rows[0][1], easting, "easting");
    EXPECT_EQ(t.rows[0][2], zone);
  }
  // WGS-84 is the default; the short option, "--" and the option after the numbers alike.
  const std::string wgs84 = Qzc({"utm", "-35.25", "-69.25"}).out;
  EXPECT_EQ(wgs84, Qzc({"utm", "-35.25", "-69.25", "--ellipsoid=23"}).out);
  const std::string international = Qzc({"utm", "-35.25", "-69.25", "--ellipsoid", "14"}).out;
  EXPECT_NE(international, wgs84);
  const std::vector<std::vector<std::string>> forms = {{"utm", "-e", "14", "-35.25", "-69.25"},
                                                       {"utm", "-e14", "--", "-35.25", "-69.25"},
                                                       {"utm", "-35.25", "-69.25", "-e", "14"}};
  for (const auto& args : forms) {
    const Result r = Qzc(args);
    EXPECT_EQ(r.status, 0) << args[1] << r.err;
    EXPECT_EQ(r.out, international) << args[1];
  }
  const Result dashes = Qzc({"utm", "--", "-35.25", "-69.25"});
  EXPECT_EQ(dashes.status, 0) << dashes.err;
  EXPECT_EQ(dashes.out, wgs84);
  // A round easting is written in fixed notation (the shortest text would be 5e+05).
  EXPECT_EQ(Qzc({"utm", "0", "-69"}).out, "northing,easting,zone\n0,500000,19N\n");
}

TEST(QzcGeo, EveryPointUtmWritesReadsBack) {
  // Edges of bands and zones, the widened zones (32V, 31X to 37X) at their far edges, 6
  // degrees from their central meridians, and the ends of the grid: what qzc utm writes,
  // qzc latlon takes back (to the position UTMtoLL gives).
  const char* points[][2] = {{"84", "0"},         {"84", "9"},          {"84", "42"},
                             {"72", "8.999999"},  {"83.99", "20.9"},    {"-80", "0"},
                             {"-80", "-180"},     {"-80", "179.9999"},  {"0", "-180"},
                             {"0", "179.999999"}, {"56", "3"},          {"63.9999", "3"},
                             {"56", "11.9999"},   {"-0.000001", "-69"}, {"0", "2.999999"}};
  for (const auto& p : points) {
    const Result utm = Qzc({"utm", p[0], p[1]});
    ASSERT_EQ(utm.status, 0) << p[0] << " " << p[1] << ": " << utm.err;
    const Table t = ReadTable(utm.out);
    const Result back = Qzc({"latlon", t.rows[0][0], t.rows[0][1], t.rows[0][2]});
    EXPECT_EQ(back.status, 0) << p[0] << " " << p[1] << ": " << back.err;
    double lat = 0, lon = 0;
    UTMtoLL(23, Number(t.rows[0][0]), Number(t.rows[0][1]), t.rows[0][2], lat, lon);
    const Table b = ReadTable(back.out);
    ExpectSame(b.rows[0][0], lat, "lat");
    ExpectSame(b.rows[0][1], lon, "lon");
    EXPECT_NEAR(lat, Number(p[0]), 1e-6) << p[0] << " " << p[1];  // the series: cm at 6 deg out
  }
}

TEST(QzcGeo, LatLonIsUTMtoLL) {
  struct Case {
    const char* northing;
    const char* easting;
    const char* zone;
    int ellipsoid;
  };
  const Case cases[] = {
      {"6099203", "477256", "19H", 23},  {"6099203", "477256", "19h", 23},  // case of the band
      {"5705000.5", "699000", "30U", 1}, {"0", "500000", "31N", 23},
      {"9999999", "166000", "60M", 14},
  };
  for (const Case& c : cases) {
    const Result r =
        Qzc({"latlon", c.northing, c.easting, c.zone, "--ellipsoid", std::to_string(c.ellipsoid)});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = ReadTable(r.out);
    EXPECT_EQ(t.header, (std::vector<std::string>{"lat", "lon"}));
    ASSERT_EQ(t.rows.size(), 1u);
    std::string zone = c.zone;
    zone.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(zone.back())));
    double lat = 0, lon = 0;
    UTMtoLL(c.ellipsoid, Number(c.northing), Number(c.easting), zone, lat, lon);
    ExpectSame(t.rows[0][0], lat, "lat");
    ExpectSame(t.rows[0][1], lon, "lon");
  }
}

TEST(QzcGeo, SiteBothWays) {
  const char* points[][2] = {{"0", "0"}, {"1000", "-2000"}, {"-15000.25", "12000.75"}};
  for (const auto& p : points) {
    const Result r = Qzc({"site", p[0], p[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = ReadTable(r.out);
    EXPECT_EQ(t.header, (std::vector<std::string>{"northing", "easting", "zone", "lat", "lon"}));
    double northing = 0, easting = 0, lat = 0, lon = 0;
    xy2ne(Number(p[0]), Number(p[1]), &northing, &easting);
    UTMtoLL(23, northing, easting, "19H", lat, lon);
    ExpectSame(t.rows[0][0], northing, "northing");
    ExpectSame(t.rows[0][1], easting, "easting");
    EXPECT_EQ(t.rows[0][2], "19H");
    ExpectSame(t.rows[0][3], lat, "lat");
    ExpectSame(t.rows[0][4], lon, "lon");

    const Result back = Qzc({"site", "--utm", t.rows[0][0], t.rows[0][1]});
    ASSERT_EQ(back.status, 0) << back.err;
    const Table b = ReadTable(back.out);
    EXPECT_EQ(b.header, (std::vector<std::string>{"x", "y"}));
    double x = 0, y = 0;
    ne2xy(northing, easting, &x, &y);
    ExpectSame(b.rows[0][0], x, "x");
    ExpectSame(b.rows[0][1], y, "y");
  }
  EXPECT_EQ(Qzc({"site", "0", "0"}).out,
            "northing,easting,zone,lat,lon\n6099203,477256,19H,"
            "-35.2500060828694,-69.25000732259448\n");
}

// --- qzc showers --------------------------------------------------------------------------------
// The added columns of the ICRS road, the default, and those of --frame of-date (the first
// release's).
const std::vector<std::string> kAdded = {
    "zenith_deg", "azimuth_deg", "ra_deg",      "dec_deg",      "gal_l_deg",       "gal_b_deg",
    "sgl_deg",    "sgb_deg",     "dzenith_deg", "dazimuth_deg", "true_azimuth_deg"};
const std::vector<std::string> kAddedOfDate = {"zenith_deg",  "azimuth_deg", "ra_deg",
                                               "dec_deg",     "gal_l_deg",   "gal_b_deg",
                                               "dzenith_deg", "dazimuth_deg"};

// Checks every row of `out` against the library, the shower read from the row's own input
// fields (found by the header's names): on the of-date road against the record's methods, on
// the ICRS road against quarn2icrs at the core (at the row's GPS second with its fraction),
// icrs2gal, icrs2supergal with the Earth orientation `eop` and quarn2azel's azimuth turned to
// count from north, and the record's local quantities. Returns the number of rows checked.
std::size_t ExpectRowsAreTheLibrarysValues(const std::string& out, bool hasCov, bool icrs,
                                           const TEarthOrientation* eop = nullptr) {
  const Table t = ReadTable(out);
  const std::vector<std::string>& names = icrs ? kAdded : kAddedOfDate;
  const std::size_t inputs = t.header.size() - names.size();
  EXPECT_EQ(std::vector<std::string>(t.header.begin() + static_cast<long>(inputs), t.header.end()),
            names);
  auto column = [&](const char* name) -> long {
    for (std::size_t k = 0; k < inputs; ++k)
      if (t.header[k] == name) return static_cast<long>(k);
    return -1;
  };
  const long gps = column("gps"), u = column("u"), v = column("v"), x = column("x"),
             y = column("y"), cuu = column("cov_uu"), cvv = column("cov_vv"),
             cuv = column("cov_uv");
  for (const auto& row : t.rows) {
    if (row.size() != t.header.size()) {
      ADD_FAILURE() << "row of " << row.size() << " fields";
      continue;
    }
    TShowerParams s;
    const double seconds = Number(row[static_cast<std::size_t>(gps)]);
    s.fGPSSecond = static_cast<std::uint32_t>(seconds);
    auto field = [&](long k) {
      return k < 0 || row[static_cast<std::size_t>(k)].find_first_not_of(' ') == std::string::npos
                 ? 0.0
                 : Number(row[static_cast<std::size_t>(k)]);
    };
    s.fU = field(u);
    s.fV = field(v);
    s.fX = field(x);
    s.fY = field(y);
    s.fCov[1][1] = field(cuu);
    s.fCov[2][2] = field(cvv);
    s.fCov[1][2] = field(cuv);
    const std::string* added = &row[inputs];
    // Just past the unit circle: on it, the record's angle of u^2 + v^2 = 1.
    const double w2 = s.fU * s.fU + s.fV * s.fV;
    const double scale = w2 > 1 ? std::sqrt(w2) * (1 + 1e-15) : 1;
    const double u1 = s.fU / scale, v1 = s.fV / scale;
    ExpectSame(added[0], w2 > 1 ? 90.0 : s.Theta("deg"), "zenith");
    ExpectSame(added[1], s.Phi("deg"), "azimuth");
    if (icrs) {
      double ra = 0, dec = 0, l = 0, b = 0, sgl = 0, sgb = 0, lat = 0, lon = 0, az = 0, el = 0;
      quarn2icrs(s.fX, s.fY, seconds, u1, v1, &ra, &dec, eop);
      quarn2azel(s.fX, s.fY, u1, v1, &lat, &lon, &az, &el);
      const double north = az >= 180 ? az - 180 : az + 180;  // az in [0, 360)
      if (w2 > 1) {  // on the horizon, (u1, v1) within 5e-8 rad (1e-15 of w2) above it
        EXPECT_NEAR(Number(added[2]), ra, 5e-6);
        EXPECT_NEAR(Number(added[3]), dec, 5e-6);
        EXPECT_NEAR(Number(added[10]), north, 1e-9);
        continue;
      }
      // The true azimuth takes the axis of quarn2icrs' frame at the core, fitted over the
      // plane within 4e-15 rad of quarn2azel's exact one (the same at the origin).
      if (s.fX == 0 && s.fY == 0) {
        ExpectSame(added[10], north, "true azimuth");
      } else {
        EXPECT_NEAR(Number(added[10]), north, 1e-12) << "true azimuth";
      }
      icrs2gal(ra, dec, &l, &b);
      icrs2supergal(ra, dec, &sgl, &sgb);
      ExpectSame(added[2], ra, "ra");
      ExpectSame(added[3], dec, "dec");
      // Galactic and supergalactic from the ICRS vector: within the stated last-bit change.
      EXPECT_TRUE(qzctest::NearLongitude(Number(added[4]), l, b)) << "l: " << added[4];
      EXPECT_TRUE(qzctest::NearLatitude(Number(added[5]), b, qzctest::kGalacticLatUlps))
          << "b: " << added[5];
      EXPECT_TRUE(qzctest::NearLongitude(Number(added[6]), sgl, sgb)) << "sgl: " << added[6];
      EXPECT_TRUE(qzctest::NearLatitude(Number(added[7]), sgb, qzctest::kSupergalacticLatUlps))
          << "sgb: " << added[7];
      added += 2;
    } else {
      ExpectSame(added[2], s.Ra(), "ra");
      ExpectSame(added[3], s.Dec(), "dec");
      ExpectSame(added[4], s.L(), "l");
      ExpectSame(added[5], s.B(), "b");
    }
    if (hasCov) {
      // Empty where undefined (the zenith angle of a horizontal shower, the azimuth of a
      // vertical one) or not finite; else the record's value.
      // On the ICRS road without trigonometry: within the stated last-bit change.
      const double dz = s.dTheta("deg"), da = s.dPhi("deg");
      auto expectError = [&](const std::string& text, double want, bool zenith, const char* what) {
        if (!icrs) return ExpectSame(text, want, what);
        EXPECT_TRUE(qzctest::NearUncertainty(Number(text), want, s.fU, s.fV, s.fCov[1][1],
                                             s.fCov[2][2], s.fCov[1][2], zenith))
            << what << ": " << text << " against " << want;
      };
      if (w2 >= 1 || !std::isfinite(dz))
        EXPECT_EQ(added[6], "");
      else
        expectError(added[6], dz, true, "dzenith");
      if (w2 == 0 || !std::isfinite(da))
        EXPECT_EQ(added[7], "");
      else
        expectError(added[7], da, false, "dazimuth");
    } else {
      EXPECT_EQ(added[6], "");
      EXPECT_EQ(added[7], "");
    }
  }
  return t.rows.size();
}

std::size_t ExpectRowsAreTheRecordsValues(const std::string& out, bool hasCov) {
  return ExpectRowsAreTheLibrarysValues(out, hasCov, false);
}
std::size_t ExpectRowsAreTheIcrsValues(const std::string& out, bool hasCov,
                                       const TEarthOrientation* eop = nullptr) {
  return ExpectRowsAreTheLibrarysValues(out, hasCov, true, eop);
}

TEST(QzcShowers, ExampleRowsAreTheLibrarysValues) {
  const std::string path = std::string(QZC_SOURCE_DIR) + "/examples/showers.csv";
  const std::string input = ReadFile(path);
  const Result r = Qzc({"showers", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, true), 3000u);
  // Each output line is its input line followed by the added columns.
  const auto in = Split(input, '\n'), out = Split(r.out, '\n');
  ASSERT_EQ(in.size(), out.size());
  for (std::size_t k = 0; k < in.size(); ++k) ASSERT_EQ(out[k].rfind(in[k] + ",", 0), 0u) << k;
  // Standard input gives the same, and --frame icrs is the default.
  EXPECT_EQ(Qzc({"showers", "-"}, input).out, r.out);
  EXPECT_EQ(Qzc({"showers", "--frame", "icrs", path}).out, r.out);

  // --frame of-date: the record's values, and byte for byte what qzc showers wrote before the
  // ICRS road (the fixture is the head of its output on this file).
  const Result ofDate = Qzc({"showers", "--frame=of-date", path});
  ASSERT_EQ(ofDate.status, 0) << ofDate.err;
  EXPECT_EQ(ExpectRowsAreTheRecordsValues(ofDate.out, true), 3000u);
  const std::string head =
      ReadFile(std::string(QZC_SOURCE_DIR) + "/tests/fixtures/showers-of-date-head.csv");
  ASSERT_EQ(Lines(head), 41);
  EXPECT_EQ(ofDate.out.substr(0, head.size()), head);
}

TEST(QzcShowers, EdgeDirectionsAreTheLibrarysValues) {
  // Vertical, horizontal (u^2 + v^2 = 1 exactly), both ends of the GPS range, a 3-4-5
  // direction, a singular covariance (|correlation| = 1) and none at all, on both roads.
  const std::string input =
      "gps,u,v,cov_uu,cov_vv,cov_uv\n"
      "0,0,0,1e-4,1e-4,0\n"
      "1000000000,1,0,1e-4,1e-4,0\n"
      "4294967295,-0.6,0.8,1e-4,2e-4,-5e-5\n"
      "1167264017,0.3,-0.4,0,0,0\n"
      "1167264017,0.3,-0.4,1e-4,4e-4,-2e-4\n"
      "1000000000,0,0,0,0,0\n";
  const Result r = Qzc({"showers", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, true), 6u);
  const Result ofDate = Qzc({"showers", "--frame", "of-date", "-"}, input);
  ASSERT_EQ(ofDate.status, 0) << ofDate.err;
  EXPECT_EQ(ExpectRowsAreTheRecordsValues(ofDate.out, true), 6u);
  // Undefined uncertainties are empty, never inf, NaN or the rounding of 1 / cos(pi / 2): the
  // vertical shower's dazimuth (the record gives inf, and NaN without covariance), the
  // horizontal one's dzenith (the record gives 9357110891560550).
  for (const std::string& out : {r.out, ofDate.out}) {
    const Table t = ReadTable(out);
    const auto named = [&](const char* name) { return ColumnOf(t, name); };
    const std::size_t dz = named("dzenith_deg"), da = named("dazimuth_deg");
    ASSERT_LT(da, t.header.size());
    EXPECT_EQ(t.rows[0][dz], "0.5729577951308232");  // sqrt(1e-4) rad in degrees
    EXPECT_EQ(t.rows[0][da], "");
    EXPECT_EQ(t.rows[1][dz], "");
    EXPECT_EQ(t.rows[1][da], "0.5729577951308232");
    EXPECT_EQ(t.rows[5][da], "");
    EXPECT_EQ(out.find("inf"), std::string::npos);
    EXPECT_EQ(out.find("nan"), std::string::npos);
  }
}

TEST(QzcShowers, ACovarianceMustBePositiveSemiDefinite) {
  // A covariance of (u, v) has variances of at least 0 and |cov_uv| at most
  // sqrt(cov_uu * cov_vv); any other row is bad, not written with NaN uncertainties.
  const std::string input =
      "gps,u,v,cov_uu,cov_vv,cov_uv\n"                       // 1
      "1000000000,0.5,0,-1e-4,1e-4,0\n"                      // 2 a negative variance
      "1000000000,0.5,0,1e-4,-0,0\n"                         // 3 -0 is 0: good
      "1000000000,0.5,0,1e-4,-1e-300,0\n"                    // 4
      "1000000000,0.5,0,1e-4,1e-4,1\n"                       // 5 impossible correlation
      "1000000000,0.5,0,1e-4,1e-4,-1.0000001e-4\n"           // 6 just past -1
      "1000000000,0.5,0,1e-4,1e-4,-1e-4\n"                   // 7 exactly -1: good
      "1000000000,0.5,0.2,2e-4,3e-4,2.449489742783178e-4\n"  // 8 sqrt(6e-8), 16 digits: good
      "1000000000,0.5,0,0,0,1e-9\n";                         // 9
  const Result r = Qzc({"showers", "-"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Split(r.err, '\n'),
            (std::vector<std::string>{
                "qzc showers: <stdin>:2: cov_uu = -0.0001 is negative (a variance)",
                "qzc showers: <stdin>:4: cov_vv = -1e-300 is negative (a variance)",
                "qzc showers: <stdin>:5: the covariance is not positive semi-definite: cov_uv^2 "
                "= 1 is above cov_uu * cov_vv = 0.00000001",
                "qzc showers: <stdin>:6: the covariance is not positive semi-definite: cov_uv^2 "
                "= 1.0000002000000102e-08 is above cov_uu * cov_vv = 0.00000001",
                "qzc showers: <stdin>:9: the covariance is not positive semi-definite: cov_uv^2 "
                "= 1e-18 is above cov_uu * cov_vv = 0",
                "qzc showers: 5 of 8 rows were bad and not written; 3 written"}));
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, true), 3u);
  // An absent cov_* column among present ones reads 0: cov_uv alone is no covariance.
  const Result alone = Qzc({"showers", "-"}, "gps,u,v,cov_uv\n1000000000,0.5,0,1e-6\n");
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.err.find("not positive semi-definite"), std::string::npos) << alone.err;
}

TEST(QzcShowers, EarthOrientationOptions) {
  // --dut1, --xp and --yp reach the ICRS road, one value for every row; one given alone leaves
  // the others 0. UT1 - UTC of 0.5 s turns the sky by 7.5 arcsec of right ascension.
  const std::string input = "gps,x,y,u,v\n1000000000,1000,-2000,0.5,0.25\n1230470096,0,0,-0.3,0\n";
  TEarthOrientation eop;
  eop.fDUT1 = 0.5;
  eop.fXp = -0.25;
  eop.fYp = 0.4;
  const Result r = Qzc({"showers", "--dut1", "0.5", "--xp=-0.25", "--yp", "0.4", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, false, &eop), 2u);
  TEarthOrientation dut1Only;
  dut1Only.fDUT1 = -0.2;
  const Result one = Qzc({"showers", "--dut1=-0.2", "-"}, input);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(one.out, false, &dut1Only), 2u);
  const Table plain = ReadTable(Qzc({"showers", "-"}, input).out), turned = ReadTable(r.out);
  EXPECT_NEAR(Number(turned.rows[1][7]) - Number(plain.rows[1][7]), 7.5 / 3600, 3e-4);
}

TEST(QzcShowers, ColumnsInAnyOrderAmongOthers) {
  // Names matched without regard to case and blanks; other columns, quoted fields, CRLF line
  // ends, a byte-order mark and an empty line pass as they are.
  const std::string input =
      "\xEF\xBB\xBF"
      "V, name ,GPS,run,u\r\n"
      "0.1,\"a,b\",1000000000,7,0.2\r\n"
      "\r\n"
      " -0.25 ,\"say \"\"hi\"\"\", 1230470096 ,8,+0.5\n";
  const Result r = Qzc({"showers", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = Split(r.out, '\n');
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "V, name ,GPS,run,u,zenith_deg,azimuth_deg,ra_deg,dec_deg,gal_l_deg,gal_b_deg,"
            "sgl_deg,sgb_deg,dzenith_deg,dazimuth_deg,true_azimuth_deg");
  EXPECT_EQ(lines[1].rfind("0.1,\"a,b\",1000000000,7,0.2,", 0), 0u);
  EXPECT_EQ(lines[2].rfind(" -0.25 ,\"say \"\"hi\"\"\", 1230470096 ,8,+0.5,", 0), 0u);
  TShowerParams s;
  s.fU = 0.2;
  s.fV = 0.1;
  s.fGPSSecond = 1000000000;
  const std::string tail = lines[1].substr(std::string("0.1,\"a,b\",1000000000,7,0.2,").size());
  const auto added = Split(tail, ',');
  ASSERT_EQ(added.size(), 11u);
  // Without any cov_* column the uncertainties are left empty.
  EXPECT_EQ(added[8], "");
  EXPECT_EQ(added[9], "");
  double ra = 0, dec = 0, l = 0, b = 0;
  quarn2icrs(0, 0, 1000000000, 0.2, 0.1, &ra, &dec);
  icrs2gal(ra, dec, &l, &b);
  ExpectSame(added[0], s.Theta("deg"), "zenith");
  ExpectSame(added[2], ra, "ra");
  EXPECT_TRUE(qzctest::NearLongitude(Number(added[4]), l, b)) << added[4];

  // One cov_* column among absent ones: the absent ones read 0.
  const Result partial = Qzc({"showers", "-"}, "u,v,gps,cov_vv\n0.3,0.1,1000000000,4e-4\n");
  ASSERT_EQ(partial.status, 0) << partial.err;
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(partial.out, true), 1u);
}

TEST(QzcShowers, BadRowsAreReportedAndNotWritten) {
  const std::string input =
      "gps,u,v,x\n"                  // line 1
      "1000000000,0.1,0.2,5\n"       // 2 good
      "1000000000,0.9,0.9,5\n"       // 3
      "-1,0.1,0.1,5\n"               // 4
      "1.5,0.1,0.1,5\n"              // 5 good: the ICRS road takes fractions
      "4294967296,0.1,0.1,5\n"       // 6
      "1e9,0.1,0.1,5\n"              // 7 good
      "1000000000,,0.1,5\n"          // 8
      "1000000000,abc,0.1,5\n"       // 9
      "1000000000,0.1,nan,5\n"       // 10
      "1000000000,0.1,0.1,inf\n"     // 11
      "1000000000,0.1,0.1\n"         // 12
      "1000000000,0.1,0.1,5,6\n"     // 13
      "\n"                           // 14 empty: skipped, not bad
      "1000000000,0.1,0.1,\"5\",\n"  // 15
      "4294967295,-0.3,0.4,-7\n"     // 16 good
      ",0.1,0.1,5\n"                 // 17
      "1000000000,0.1,0.1,\"5\"x\n"  // 18
      "1000000000,1e400,0.1,5\n"     // 19
      "1000000000,0.2,0.2,1\n";      // 20 good
  // 21: a quote open to the end of the input, which has no line end.
  const Result r = Qzc({"showers", "-"}, input + "1000000000,0.1,0.1,\"5\n1000000000,0.2,0.2,1");
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> expected = {
      "qzc showers: <stdin>:3: u^2 + v^2 = 1.62 is above 1",
      "qzc showers: <stdin>:4: gps '-1' is not a number from 0 to 4294967295",
      "qzc showers: <stdin>:6: gps '4294967296' is not a number from 0 to 4294967295",
      "qzc showers: <stdin>:8: u is empty",
      "qzc showers: <stdin>:9: u 'abc' is not a finite number",
      "qzc showers: <stdin>:10: v 'nan' is not a finite number",
      "qzc showers: <stdin>:11: x 'inf' is not a finite number",
      "qzc showers: <stdin>:12: 3 fields where the header has 4",
      "qzc showers: <stdin>:13: 5 fields where the header has 4",
      "qzc showers: <stdin>:15: 5 fields where the header has 4",
      "qzc showers: <stdin>:17: gps is empty",
      "qzc showers: <stdin>:18: text follows a quoted field before its comma",
      "qzc showers: <stdin>:19: u '1e400' is not a finite number",
      "qzc showers: <stdin>:21: a quoted field has no closing quote (it runs to the end of the "
      "input, line 22)",
      "qzc showers: 14 of 19 rows were bad and not written; 5 written",
  };
  // Line 16's GPS second, in 2116, is past the expiry of every leap-second table.
  const Warned warned = TakeLeapWarnings(r.err);
  EXPECT_EQ(warned.count, 1);
  EXPECT_EQ(warned.first.rfind("qzc showers: warning: GPS second 4294967295 ", 0), 0u)
      << warned.first;
  EXPECT_EQ(Split(warned.rest, '\n'), expected);
  const auto out = Split(r.out, '\n');
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[1].rfind("1000000000,0.1,0.2,5,", 0), 0u);
  EXPECT_EQ(out[2].rfind("1.5,0.1,0.1,5,", 0), 0u);
  EXPECT_EQ(out[3].rfind("1e9,0.1,0.1,5,", 0), 0u);
  EXPECT_EQ(out[4].rfind("4294967295,-0.3,0.4,-7,", 0), 0u);
  EXPECT_EQ(out[5].rfind("1000000000,0.2,0.2,1,", 0), 0u);
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, false), 5u);
}

// A double as text that reads back to it.
std::string Digits17(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

TEST(QzcShowers, HorizontalShowersFromAnglesAreOnTheUnitCircle) {
  // u = sin(90 deg) cos(phi), v = sin(90 deg) sin(phi) lands an ulp past the unit circle for
  // some azimuths: those rows are horizontal showers (zenith 90, no dzenith) on both roads.
  const double halfPi = std::acos(-1.0) / 2;
  std::string input = "gps,u,v,cov_uu,cov_vv,cov_uv\n";
  int past = 0;
  for (int deg = 0; deg < 360; ++deg) {
    const double phi = deg * halfPi / 90;
    const double u = std::sin(halfPi) * std::cos(phi), v = std::sin(halfPi) * std::sin(phi);
    past += u * u + v * v > 1;
    input += "1000000000," + Digits17(u) + "," + Digits17(v) + ",1e-4,1e-4,0\n";
  }
  ASSERT_GT(past, 10);  // the case the rows are for
  for (const char* frame : {"icrs", "of-date"}) {
    SCOPED_TRACE(frame);
    const Result r = Qzc({"showers", "--frame", frame, "-"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = ReadTable(r.out);
    const auto named = [&](const char* name) { return ColumnOf(t, name); };
    ASSERT_EQ(t.rows.size(), 360u);
    for (const auto& row : t.rows) {
      const double u = Number(row[1]), v = Number(row[2]);
      if (u * u + v * v > 1) {
        EXPECT_EQ(row[named("zenith_deg")], "90") << row[1] << "," << row[2];
        EXPECT_EQ(row[named("dzenith_deg")], "");
      }
      EXPECT_TRUE(std::isfinite(Number(row[named("dec_deg")]))) << row[1] << "," << row[2];
    }
    if (std::string(frame) == "icrs") {
      EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, true), 360u);
    }
  }
  // Clearly outside the circle: still a bad row.
  const Result r = Qzc({"showers", "-"}, "gps,u,v\n1000000000,1.000000000001,0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "qzc showers: <stdin>:2: u^2 + v^2 = 1.0000000000020002 is above 1\n"
            "qzc showers: 1 of 1 rows were bad and not written; 0 written\n");
}

TEST(QzcShowers, FractionalGpsSecondsOnTheIcrsRoad) {
  // Half a second later the sky has turned by half a sidereal second: 0.5 * 360 / 86164.0905
  // deg of right ascension for a direction near the equator.
  const std::string input =
      "gps,u,v,x,y\n"
      "1230470096.5,0.3,-0.2,-7513.7,2744.4\n"
      "1230470096,0.3,-0.2,-7513.7,2744.4\n";
  const Result r = Qzc({"showers", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, false), 2u);
  const Table t = ReadTable(r.out);
  const std::size_t ra = 5 + 2;  // the input's five columns, zenith_deg, azimuth_deg
  ASSERT_EQ(t.header[ra], "ra_deg");
  EXPECT_NEAR(Number(t.rows[0][ra]) - Number(t.rows[1][ra]), 0.5 * 360 / 86164.0905, 2e-6);
  // The of-date road's record holds a whole second: the row is refused, saying so.
  const Result ofDate = Qzc({"showers", "--frame", "of-date", "-"}, input);
  EXPECT_EQ(ofDate.status, 1);
  EXPECT_EQ(ofDate.err,
            "qzc showers: <stdin>:2: gps '1230470096.5' has a fraction: --frame of-date takes the "
            "record's whole GPS second (--frame icrs takes fractions)\n"
            "qzc showers: 1 of 2 rows were bad and not written; 1 written\n");
  EXPECT_EQ(ExpectRowsAreTheRecordsValues(ofDate.out, false), 1u);
}

TEST(QzcShowers, QuotedLineEndsLoneCRAndBlankLines) {
  // A quoted field may hold a line end (RFC 4180): one row, written as it came, numbered by the
  // line it starts on; the lines after it keep their own numbers.
  const std::string quoted =
      "gps,note,u,v\n"
      "1000000000,\"two\nlines\",0.5,0\n"  // lines 2 and 3
      "1000000000,x,0.9,0.9\n"             // 4: bad
      "1000000001,\"a\r\nb\",0,-0.5\n";    // 5 and 6
  const Result r = Qzc({"showers", "-"}, quoted);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "qzc showers: <stdin>:4: u^2 + v^2 = 1.62 is above 1\n"
            "qzc showers: 1 of 3 rows were bad and not written; 2 written\n");
  EXPECT_EQ(r.out.rfind("gps,note,u,v,zenith_deg,", 0), 0u);
  EXPECT_NE(r.out.find("\n1000000000,\"two\nlines\",0.5,0,30.000000000000004,0,"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n1000000001,\"a\r\nb\",0,-0.5,30.000000000000004,-90,"), std::string::npos)
      << r.out;

  // The same rows with LF, CRLF and lone-CR line ends, blank lines among them: the same output.
  const Result lf = Qzc({"showers", "-"}, "gps,u,v\n1000000000,0.5,0\n1000000001,0,-0.5\n");
  ASSERT_EQ(lf.status, 0) << lf.err;
  for (const std::string input :
       {"gps,u,v\r\n1000000000,0.5,0\r\n1000000001,0,-0.5\r\n",
        "gps,u,v\r1000000000,0.5,0\r1000000001,0,-0.5",
        "gps,u,v\n  \n1000000000,0.5,0\n\t\n\r\n1000000001,0,-0.5\n \n"}) {
    const Result other = Qzc({"showers", "-"}, input);
    EXPECT_EQ(other.status, 0) << testing::PrintToString(input) << other.err;
    EXPECT_EQ(other.err, "") << testing::PrintToString(input);
    EXPECT_EQ(other.out, lf.out) << testing::PrintToString(input);
  }
}

TEST(QzcShowers, EmptyCoreFieldsReadZero) {
  // An empty x or y reads 0, as an absent one does, not as a bad row. The ICRS road takes the
  // sky at the core; the of-date road at the site-plane origin, so the core changes nothing.
  const std::string input = "gps,x,y,u,v\n1000000000,,,0.5,0.25\n1000000000,-7513.7, ,0.5,0.25\n";
  const Result empty = Qzc({"showers", "-"}, input);
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(empty.out, false), 2u);
  const Result none = Qzc({"showers", "-"}, "gps,u,v\n1000000000,0.5,0.25\n");
  const std::string added = none.out.substr(none.out.rfind("0.5,0.25,") + 9);
  const auto lines = Split(empty.out, '\n');
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "1000000000,,,0.5,0.25," + added.substr(0, added.size() - 1));
  EXPECT_NE(lines[2], "1000000000,-7513.7, ,0.5,0.25," + added.substr(0, added.size() - 1));
  EXPECT_EQ(Qzc({"showers", "--frame", "of-date", "-"}, input).out,
            "gps,x,y,u,v,zenith_deg,azimuth_deg,ra_deg,dec_deg,gal_l_deg,gal_b_deg,dzenith_deg,"
            "dazimuth_deg\n"
            "1000000000,,,0.5,0.25,33.98784358147892,26.56505117707799,341.3809209346204,"
            "-15.925260866045987,47.42064452424984,-58.75942898225922,,\n"
            "1000000000,-7513.7, ,0.5,0.25,33.98784358147892,26.56505117707799,341.3809209346204,"
            "-15.925260866045987,47.42064452424984,-58.75942898225922,,\n");
  // An x that is there but not a number is still a bad row.
  EXPECT_EQ(Qzc({"showers", "-"}, "gps,x,u,v\n1000000000,east,0.5,0\n").status, 1);
}

TEST(QzcShowers, AnAddedColumnIsNeverWrittenTwice) {
  // An input column of an added name (case and blanks aside) is refused; --suffix renames the
  // added columns, so that qzc showers may read its own output.
  for (const std::string header :
       {"gps,u,v,zenith_deg", "gps,u,v, Gal_B_Deg ", "gps,u,v,sgl_deg"}) {
    const Result r = Qzc({"showers", "-"}, header + "\n1000000000,0.5,0,1\n");
    EXPECT_EQ(r.status, 2) << header;
    EXPECT_EQ(r.out, "") << header;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("the input already has a column '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--suffix"), std::string::npos) << r.err;
  }
  // The of-date road adds no sgl_deg: an input column of that name passes there.
  EXPECT_EQ(
      Qzc({"showers", "--frame", "of-date", "-"}, "gps,u,v,sgl_deg\n1000000000,0.5,0,1\n").status,
      0);
  const std::string once =
      Qzc({"showers", std::string(QZC_SOURCE_DIR) + "/examples/showers.csv"}).out;
  const std::string path = TempPath("own.csv");
  WriteFile(path, once);
  EXPECT_EQ(Qzc({"showers", path}).status, 2);
  const Result twice = Qzc({"showers", "--suffix", "_2", path});
  ASSERT_EQ(twice.status, 0) << twice.err;
  const Table t = ReadTable(twice.out), first = ReadTable(once);
  ASSERT_EQ(t.header.size(), first.header.size() + kAdded.size());
  std::vector<std::string> names = t.header;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
      << "two columns of one name";
  for (std::size_t k = 0; k < kAdded.size(); ++k)
    EXPECT_EQ(t.header[first.header.size() + k], kAdded[k] + "_2");
  // The same rows, and the same values again in the new columns.
  ASSERT_EQ(t.rows.size(), first.rows.size());
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const auto& a = first.rows[i];
    ASSERT_EQ(std::vector<std::string>(t.rows[i].begin(),
                                       t.rows[i].begin() + static_cast<long>(a.size())),
              a);
    EXPECT_EQ(
        std::vector<std::string>(t.rows[i].begin() + static_cast<long>(a.size()), t.rows[i].end()),
        std::vector<std::string>(a.end() - static_cast<long>(kAdded.size()), a.end()));
  }
  // Twice with the same suffix clashes again.
  WriteFile(path, twice.out);
  EXPECT_EQ(Qzc({"showers", "--suffix=_2", path}).status, 2);
  EXPECT_EQ(Qzc({"showers", "--suffix=_3", path}).status, 0);
  std::remove(path.c_str());
}

TEST(QzcShowers, AnOverlongLineIsABadRow) {
  const std::string input = "gps,u,v,note\n1000000000,0.1,0.2,a\n1000000000,0.1,0.2," +
                            std::string(17u << 20, 'x') + "\n1000000000,0.3,0.2,c\n";
  const Result r = Qzc({"showers", "-"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      Split(r.err, '\n'),
      (std::vector<std::string>{"qzc showers: <stdin>:3: the line is longer than 16 MiB",
                                "qzc showers: 1 of 3 rows were bad and not written; 2 written"}));
  EXPECT_EQ(Lines(r.out), 3);
  EXPECT_NE(r.out.find("\n1000000000,0.3,0.2,c,"), std::string::npos);
}

TEST(QzcShowers, UnusableInputStopsWithStatus2) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {"", "qzc showers: <stdin>: no header row\n"},
      {"\n\n", "qzc showers: <stdin>: no header row\n"},
      {"gps,u\n1,0.1\n",
       "qzc showers: <stdin>: the header lacks the column(s) v (it needs gps, u, v)\n"},
      {"event,x\n",
       "qzc showers: <stdin>: the header lacks the column(s) gps, u, v (it needs gps, u, v)\n"},
      {"gps,u,v,U\n", "qzc showers: <stdin>: the header names column 'u' twice\n"},
      {"\"gps,u,v\n", "qzc showers: <stdin>: header row: a quoted field has no closing quote\n"},
  };
  for (const Case& c : cases) {
    const Result r = Qzc({"showers", "-"}, c.input);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_EQ(r.out, "") << c.input;
    EXPECT_EQ(r.err, c.message);
  }
  const Result missing = Qzc({"showers", "/nonexistent/showers.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "qzc showers: cannot open /nonexistent/showers.csv: No such file or directory\n");
  // A name with a line end in it still gives one line (found by the fuzz target fuzz_qzc_argv).
  const Result odd = Qzc({"showers", "/nonexistent/a\nb\r.csv"});
  EXPECT_EQ(odd.status, 2);
  EXPECT_EQ(odd.err, "qzc showers: cannot open /nonexistent/a?b?.csv: No such file or directory\n");
}

TEST(QzcShowers, AFullOutputIsAnError) {
  // The output's failure is not the input's: the message does not name the input file.
  for (const std::string input : {"gps,u,v\n1000000000,0.5,0\n", ""}) {
    const Result r = RunProgram(QZC_TOOL, {"showers", "-"}, input, "/dev/full");
    EXPECT_EQ(r.status, 2);
    if (input.empty()) {
      EXPECT_EQ(r.err, "qzc showers: <stdin>: no header row\n");
    } else {
      EXPECT_EQ(r.err, "qzc showers: cannot write the output: No space left on device\n");
    }
  }
}

TEST(QzcShowers, AHundredThousandRowsComeBack) {
  const std::string path = TempPath("showers.csv");
  const Result made = RunProgram(QZC_MAKE_SHOWERS, {"100000", "3"}, "", path);
  ASSERT_EQ(made.status, 0) << made.err;
  const Result r = Qzc({"showers", path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out), 100001);
  // Row by row, each line is its input line with the added columns.
  const auto in = Split(ReadFile(path), '\n'), out = Split(r.out, '\n');
  ASSERT_EQ(in.size(), out.size());
  std::size_t mismatches = 0;
  for (std::size_t k = 0; k < in.size(); ++k) mismatches += out[k].rfind(in[k] + ",", 0) != 0;
  EXPECT_EQ(mismatches, 0u);
  std::remove(path.c_str());
}

// Blocks of rows are parsed on several threads and written in input order: every thread count
// writes the same bytes on both streams and exits alike. The input mixes bad rows among good
// ones, a good row of 3 MiB (a block of its own) and one of 17 MiB (refused), many batches of
// blocks, and at the end a row past the leap table's expiry (the warning) among bad rows.
TEST(QzcShowers, EveryThreadCountWritesTheSameBytes) {
  const std::string path = TempPath("mixed.csv");
  const Result made = RunProgram(QZC_MAKE_SHOWERS, {"--mixed", "60000", "5"}, "", path);
  ASSERT_EQ(made.status, 0) << made.err;
  {
    std::ofstream tail(path, std::ios::binary | std::ios::app);
    tail << "1,1000000000,0,0,0.1,u\n2,4294967295,0,0,0.1,0.2,1e-4,1e-4,0,late\n"
            "3,4294967295,0,0,0.9,0.9,1e-4,1e-4,0,bad\n4,1000000000,0,0,0.2,0.1,1e-4,1e-4,0,end\n";
  }
  // Standard error as written, the IERS table's warning in its place among the reports.
  const Result one = RunProgram(QZC_TOOL, {"showers", "--threads", "1", path});
  EXPECT_EQ(one.status, 1);
  const Warned warned = TakeLeapWarnings(TakeEopWarnings(one).err);
  EXPECT_EQ(warned.count, 1);
  // make_showers' counts, and the three bad rows of the tail.
  const std::string counts = made.err.substr(made.err.find("good="));
  const long good = std::stol(counts.substr(5)),
             bad = std::stol(counts.substr(counts.find("bad=") + 4));
  EXPECT_EQ(Split(warned.rest, '\n').back(),
            "qzc showers: " + std::to_string(bad + 2) + " of " + std::to_string(good + bad + 4) +
                " rows were bad and not written; " + std::to_string(good + 2) + " written");
  EXPECT_GT(one.out.size(), std::size_t{3} << 20);
  struct Case {
    std::vector<std::string> args, env;
  };
  const Case cases[] = {{{"--threads", "2"}, {}},
                        {{"--threads=7"}, {}},
                        {{}, {"QZC_NUM_THREADS=3"}},
                        {{"--threads", "5"}, {"QZC_NUM_THREADS=1"}}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"showers"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(path);
    const Result r = RunProgram(QZC_TOOL, args, "", "", c.env);
    const std::string what = testing::PrintToString(args) + testing::PrintToString(c.env);
    EXPECT_EQ(r.status, one.status) << what;
    EXPECT_TRUE(r.out == one.out) << what << ": the output differs";
    EXPECT_EQ(r.err, one.err) << what;
  }
  std::remove(path.c_str());
}

// Under `ulimit -v` the tool either runs to its end or stops with one line and status 2, what it
// wrote so far kept (a prefix of the full output, and of its reports of bad rows: the rows are
// read on, so memory may run out after some); it never dies of an uncaught exception. With
// its blocks in flight bounded, a gigabyte of address space is enough for the mixed file on the
// default thread count and on 64 threads. The sanitizers reserve more address space than any
// such limit.
TEST(QzcShowers, AMemoryLimitIsOneLineAndStatus2) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory exceeds any address-space limit";
#else
  const std::string path = TempPath("mixed.csv");
  ASSERT_EQ(RunProgram(QZC_MAKE_SHOWERS, {"--mixed", "20000", "3"}, "", path).status, 0);
  const Result full = RunProgram(QZC_TOOL, {"showers", "--threads", "1", path});
  ASSERT_EQ(full.status, 1);
  for (const char* limit : {"1000000", "120000", "60000"}) {
    for (const char* threads : {"", "--threads=64"}) {
      const std::string command = std::string("ulimit -v ") + limit + "; exec " + QZC_TOOL +
                                  " showers " + threads + " " + path;
      const Result r = RunProgram("/bin/sh", {"-c", command});
      if (std::string(limit) == "1000000") {
        EXPECT_EQ(r.status, 1) << command << ": " << r.err;
        EXPECT_TRUE(r.out == full.out) << command;
        continue;
      }
      ASSERT_TRUE(r.status == 1 || r.status == 2) << command << ": " << r.err;
      if (r.status == 1) continue;  // the limit was enough on this machine
      ASSERT_FALSE(r.err.empty());
      const std::size_t cut = r.err.rfind('\n', r.err.size() - 2);
      const std::string reports = cut == std::string::npos ? "" : r.err.substr(0, cut + 1);
      const std::string last = r.err.substr(reports.size());
      EXPECT_EQ(full.err.compare(0, reports.size(), reports), 0)
          << "not a prefix of the reports: " << r.err;
      EXPECT_EQ(Lines(last), 1) << r.err;
      EXPECT_EQ(last.rfind("qzc showers: ", 0), 0u) << r.err;
      EXPECT_TRUE(last.find(": out of memory") != std::string::npos ||
                  last.find(": cannot start the threads: ") != std::string::npos)
          << r.err;
      EXPECT_EQ(full.out.compare(0, r.out.size(), r.out), 0) << "not a prefix of the output";
    }
  }
  std::remove(path.c_str());
#endif
}

// The memory of a run is that of a fixed number of blocks in flight, whatever the thread count:
// 100 000 rows of 1.5 kB (about 70 blocks) peak at about the same on 64 threads as on 2 (the
// old ring held four blocks a thread, 900 MB at 64). The rows are made by awk in a pipe.
TEST(QzcShowers, MemoryStaysBoundedOnAnyThreadCount) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own memory grows with the threads";
#else
  long peak[2] = {};
  for (const int k : {0, 1}) {
    const std::string command =
        "awk 'BEGIN { note = sprintf(\"%1500s\", \"\"); print \"gps,u,v,note\"; for (k = 0; k < "
        "100000; ++k) print 1000000000 + k \",0.1,0.2,\" note }' | " +
        std::string(QZC_TOOL) + " showers --frame of-date --threads " + (k == 0 ? "2" : "64") +
        " - > /dev/null";
    const Result r = RunProgram("/bin/sh", {"-c", command});
    ASSERT_EQ(r.status, 0) << r.err;
    peak[k] = r.maxRssKiB;
  }
  EXPECT_LT(peak[1], 160 * 1024) << "KiB on 64 threads";
  EXPECT_LT(peak[1], peak[0] + 100 * 1024) << "KiB on 64 threads, " << peak[0] << " on 2";
#endif
}

// Short rows grow most when written: a 6-byte row takes some 330 bytes of room. Chunks of the
// input's usual size would hold 16 MiB of output each, the chunks in flight half a gigabyte
// (290 MB measured on 31 threads); chunks sized by the rows seen keep it near the long rows'.
TEST(QzcShowers, MemoryStaysBoundedOnShortRows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own memory grows with the threads";
#else
  const std::string command =
      "awk 'BEGIN { print \"gps,u,v\"; for (k = 0; k < 2000000; ++k) print \"0,0,0\" }' | " +
      std::string(QZC_TOOL) + " showers --threads 64 - | tail -n 1";
  const Result r = RunProgram("/bin/sh", {"-c", command});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("0,0,0,", 0), 0u) << r.out;
  EXPECT_LT(r.maxRssKiB, 160 * 1024) << "KiB on 64 threads";
#endif
}

// Bad-row reports: the first --max-errors one by one, then one count a reason (the reason
// without the row's values), then the closing line of all three counts. 200 rows with gps
// written as pandas writes a float column, 3 of other faults among them.
TEST(QzcShowers, BadRowReportsAreCappedAndCountedByReason) {
  std::string input = "gps,u,v,x\n";
  for (int k = 0; k < 200; ++k) input += std::to_string(1230470096 + k) + ".0,0.1,0.1,0\n";
  input += "1230470096,0.1,0.1,1e20\n1230470096,0.9,0.9,0\n1230470096,0.1,0.1,-100001\n";
  input += "1230470096,0.1,0.1,100000\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> tail;  // the lines after the reports written one by one
    int written;                    // reports written one by one
  };
  const std::string gps = "gps is not an unsigned 32-bit integer (0 to 4294967295)";
  const Case cases[] = {
      {{},
       {"qzc showers: 103 more bad rows not reported one by one (--max-errors 100):",
        "qzc showers:   100: " + gps,
        "qzc showers:   2: x is outside the site plane (-100000 to 100000 m)",
        "qzc showers:   1: u^2 + v^2 is above 1",
        "qzc showers: 203 of 204 rows were bad and not written; 1 written"},
       100},
      {{"--max-errors", "0"},
       {"qzc showers: 203 more bad rows not reported one by one (--max-errors 0):",
        "qzc showers:   200: " + gps,
        "qzc showers:   2: x is outside the site plane (-100000 to 100000 m)",
        "qzc showers:   1: u^2 + v^2 is above 1",
        "qzc showers: 203 of 204 rows were bad and not written; 1 written"},
       0},
      {{"--max-errors=203"},
       {"qzc showers: 203 of 204 rows were bad and not written; 1 written"},
       203},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"showers", "--frame", "of-date"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-");
    const Result r = RunProgram(QZC_TOOL, args, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out), 2);
    const std::vector<std::string> lines = Split(r.err, '\n');
    ASSERT_EQ(lines.size(), c.written + c.tail.size()) << r.err;
    if (c.written > 0) {
      EXPECT_EQ(lines[0],
                "qzc showers: <stdin>:2: gps '1230470096.0' is not an unsigned 32-bit "
                "integer (0 to 4294967295)");
    }
    EXPECT_EQ(std::vector<std::string>(lines.begin() + c.written, lines.end()), c.tail);
  }
  for (const char* bad : {"-1", "x", "", "18446744073709551616"}) {
    const Result r = RunProgram(QZC_TOOL, {"showers", "--max-errors", bad, "-"}, input);
    EXPECT_EQ(r.status, 2) << bad;
  }
}

// --- qzc local ----------------------------------------------------------------------------------
TEST(QzcLocal, TheCommandLineGivesTheLibrarysValues) {
  // ICRS (the default, with a fraction of a second, a point and Earth orientation) and of the
  // date: the row is sky2local's, and the ICRS one icrs2quarn's.
  struct Case {
    std::vector<std::string> args;
    TSkyFrame frame;
    double gps, ra, dec, x, y;
    bool eop;
  };
  const Case cases[] = {
      {{"1000000000", "345.1455787007564", "-30.054827723097127"},
       TSkyFrame::kICRS,
       1e9,
       345.1455787007564,
       -30.054827723097127,
       0,
       0,
       false},
      {{"1230470096.25", "83.63", "22.01", "--x", "-7513.7", "--y=2744.4", "--dut1", "-0.3"},
       TSkyFrame::kICRS,
       1230470096.25,
       83.63,
       22.01,
       -7513.7,
       2744.4,
       true},
      {{"1230470096", "-10", "-89.5", "--frame", "of-date", "--x", "100"},
       TSkyFrame::kOfDate,
       1230470096,
       -10,
       -89.5,
       100,
       0,
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"local"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Qzc(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Table t = ReadTable(r.out);
    std::vector<std::string> header = {"zenith_deg", "azimuth_deg", "u", "v"};
    if (c.frame == TSkyFrame::kICRS) header.push_back("true_azimuth_deg");  // that road only
    EXPECT_EQ(t.header, header);
    ASSERT_EQ(t.rows.size(), 1u);
    TEarthOrientation eop;
    eop.fDUT1 = -0.3;
    TSkyColumns in;
    in.count = 1;
    in.gps = {&c.gps, 0};
    in.ra = {&c.ra, 0};
    in.dec = {&c.dec, 0};
    in.x = {&c.x, 0};
    in.y = {&c.y, 0};
    if (c.eop) in.dut1 = {&eop.fDUT1, 0};
    double want[5];
    TBatchOptions options;
    options.frame = c.frame;
    sky2local(in, {&want[0], &want[1], &want[2], &want[3], &want[4]}, options);
    for (std::size_t k = 0; k < header.size(); ++k) ExpectSame(t.rows[0][k], want[k], header[k]);
    if (c.frame == TSkyFrame::kICRS) {
      double u = 0, v = 0, zenith = 0, azimuth = 0;
      icrs2quarn(c.x, c.y, c.gps, c.ra, c.dec, &u, &v, &zenith, &azimuth, c.eop ? &eop : nullptr);
      EXPECT_EQ(want[0], zenith);
      EXPECT_EQ(want[2], u);
    }
  }
  // The first case is the ICRS sky of qzc showers' (u, v) = (0.5, 0) at that second, with no
  // Earth orientation.
  const Table t = ReadTable(
      Qzc({"local", "1000000000", "345.1455787007564", "-30.054827723097127", "--eop", "none"})
          .out);
  EXPECT_NEAR(Number(t.rows[0][2]), 0.5, 1e-12);
  EXPECT_NEAR(Number(t.rows[0][3]), 0, 1e-12);
}

TEST(QzcLocal, TheWayBackOfQzcShowers) {
  // qzc showers' output, read back on each road: the direction cosines come back; other
  // columns pass through; the added names need --suffix, as u and v are there already.
  const std::string path = std::string(QZC_SOURCE_DIR) + "/examples/showers.csv";
  for (const char* frame : {"icrs", "of-date"}) {
    const std::string sky = Qzc({"showers", std::string("--frame=") + frame, path}).out;
    const Result refused = Qzc({"local", "-"}, sky);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("the input already has a column 'u' of those qzc local adds"),
              std::string::npos)
        << refused.err;
    std::string csv = sky;
    if (std::string(frame) == "of-date") {
      // That road takes the sky at the plane's origin: a zero core, for the way back too.
      const Table t = ReadTable(sky);
      csv = Split(sky, '\n')[0] + "\n";
      for (auto row : t.rows) {
        row[2] = row[3] = "0";
        std::string line;
        for (const auto& f : row) line += (line.empty() ? "" : ",") + f;
        csv += line + "\n";
      }
    }
    const Result r = Qzc({"local", "--frame", frame, "--suffix", "_back", "-"}, csv);
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = ReadTable(r.out);
    ASSERT_EQ(t.rows.size(), 3000u);
    const bool icrs = std::string(frame) == "icrs";
    std::vector<std::string> back = {"zenith_deg_back", "azimuth_deg_back", "u_back", "v_back"};
    if (icrs) back.push_back("true_azimuth_deg_back");
    const std::size_t n = t.header.size(), at = n - back.size();
    EXPECT_EQ(std::vector<std::string>(t.header.begin() + static_cast<long>(at), t.header.end()),
              back);
    const std::size_t north = ColumnOf(t, "true_azimuth_deg");
    for (const auto& row : t.rows) {
      ASSERT_EQ(row.size(), n);
      EXPECT_NEAR(Number(row[at + 2]), Number(row[4]), 1e-11) << frame;
      EXPECT_NEAR(Number(row[at + 3]), Number(row[5]), 1e-11) << frame;
      EXPECT_NEAR(Number(row[at]), Number(row[9]), 1e-8) << frame;
      if (icrs) {
        EXPECT_NEAR(Number(row[at + 4]), Number(row[north]), 1e-8);
      }
    }
  }
}

TEST(QzcLocal, BadRowsAndUnusableInput) {
  const std::string input =
      "ra_deg,note,dec_deg,gps,x\n"
      "10,a,-20,1000000000,\n"           // 2 good (x empty: 0)
      "10,b,-20,1000000000.5,5\n"        // 3 good on the ICRS road
      ",c,-20,1000000000,5\n"            // 4 ra_deg empty
      "10,d,95,1000000000,5\n"           // 5 dec out of range
      "10,e,-20,-3,5\n"                  // 6 gps negative
      "10,f,-20,1000000000,inf\n"        // 7 x infinite
      "10,g,-20,1000000000\n"            // 8 a field short
      "10,\"h,i\",-20,1000000000,-5\n";  // 9 good, quoted
  const Result r = Qzc({"local", "-"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Split(r.err, '\n'),
            (std::vector<std::string>{
                "qzc local: <stdin>:4: ra_deg is empty",
                "qzc local: <stdin>:5: dec_deg '95' is not a number from -90 to 90",
                "qzc local: <stdin>:6: gps '-3' is not a number from 0 to 4294967295",
                "qzc local: <stdin>:7: x 'inf' is not a finite number",
                "qzc local: <stdin>:8: 4 fields where the header has 5",
                "qzc local: 5 of 8 rows were bad and not written; 3 written"}));
  const auto lines = Split(r.out, '\n');
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "ra_deg,note,dec_deg,gps,x,zenith_deg,azimuth_deg,u,v,true_azimuth_deg");
  EXPECT_EQ(lines[3].rfind("10,\"h,i\",-20,1000000000,-5,", 0), 0u);
  // The of-date road takes whole seconds only.
  const Result ofDate = Qzc({"local", "--frame", "of-date", "-"}, input);
  EXPECT_NE(ofDate.err.find("<stdin>:3: gps '1000000000.5' is not a whole number"),
            std::string::npos)
      << ofDate.err;

  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"", "qzc local: <stdin>: no header row\n"},
           {"gps,ra_deg\n",
            "qzc local: <stdin>: the header lacks the column(s) dec_deg (it needs "
            "gps, ra_deg, dec_deg)\n"},
           {"gps,ra_deg,dec_deg,GPS\n",
            "qzc local: <stdin>: the header names column 'gps' twice\n"}}) {
    const Result bad = Qzc({"local", "-"}, text);
    EXPECT_EQ(bad.status, 2) << text;
    EXPECT_EQ(bad.out, "") << text;
    EXPECT_EQ(bad.err, message);
  }
  const Result missing = Qzc({"local", "/nonexistent/sky.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "qzc local: cannot open /nonexistent/sky.csv: No such file or directory\n");
}

// Points beyond 100 km of the site plane's origin: refused on the command line (status 2) and as
// bad rows; the edges themselves are taken. --threads and --max-errors serve the CSV form.
TEST(QzcLocal, PointsOutsideTheSitePlaneAreRefused) {
  for (const std::string x : {"1e20", "-100000.5", "1e5000"}) {
    for (const char* axis : {"--x", "--y"}) {
      const Result r = Qzc({"local", "1000000000", "10", "20", axis, x});
      EXPECT_EQ(r.status, 2) << axis << " " << x;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(Qzc({"local", "1000000000", "10", "20", "--x", "-100000", "--y", "1e5"}).status, 0);
  EXPECT_EQ(Qzc({"local", "--threads", "2", "1000000000", "10", "20"}).status, 2);
  const Result r = Qzc({"local", "--threads", "3", "--max-errors", "1", "-"},
                       "gps,ra_deg,dec_deg,x,y\n1000000000,10,20,1e20,0\n1000000000,10,20,0,"
                       "-2e5\n1000000000,10,20,100000,-100000\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out), 2);
  EXPECT_EQ(Split(r.err, '\n'),
            (std::vector<std::string>{
                "qzc local: <stdin>:2: x '1e20' is outside the site plane (-100000 to 100000 m)",
                "qzc local: 1 more bad rows not reported one by one (--max-errors 1):",
                "qzc local:   1: y is outside the site plane (-100000 to 100000 m)",
                "qzc local: 2 of 3 rows were bad and not written; 1 written"}));
}

// --- qzc exposure -------------------------------------------------------------------------------

// The table's rows as numbers.
std::vector<std::vector<double>> Numbers(const Table& t) {
  std::vector<std::vector<double>> rows;
  for (const auto& row : t.rows) {
    rows.emplace_back();
    for (const std::string& field : row) rows.back().push_back(Number(field));
  }
  return rows;
}

TEST(QzcExposure, DeclinationTableIsSommers) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, {"--lat", "40", "--frame", "of-date"}}) {
    std::vector<std::string> args{"exposure", "--zenith-max", "55"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Result r = Qzc(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Table t = ReadTable(r.out);
    EXPECT_EQ(t.header, (std::vector<std::string>{"dec_deg", "exposure"}));
    ASSERT_EQ(t.rows.size(), 181u);
    const double lat = extra.empty() ? kQZCExposure::SiteLatitudeDeg : 40;
    for (std::size_t k = 0; k < t.rows.size(); ++k) {
      const double dec = -90.0 + static_cast<double>(k);
      double omega = 0;
      dec2exposure(&dec, 1, 55, &omega, lat);
      ExpectSame(t.rows[k][0], dec, "dec");
      ExpectSame(t.rows[k][1], omega, "omega at " + t.rows[k][0]);
    }
  }
}

TEST(QzcExposure, HealpixMapAtThePixelCentres) {
  const Result r = Qzc({"exposure", "--zenith-max", "60", "--nside", "3", "--frame", "of-date"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = ReadTable(r.out);
  EXPECT_EQ(t.header, (std::vector<std::string>{"pixel", "ra_deg", "dec_deg", "exposure"}));
  ASSERT_EQ(t.rows.size(), 108u);
  for (std::size_t k = 0; k < t.rows.size(); ++k) {
    double ra = 0, dec = 0, omega = 0;
    healpix2lonlat(3, static_cast<std::int64_t>(k), &ra, &dec);
    dec2exposure(&dec, 1, 60, &omega);
    EXPECT_EQ(t.rows[k][0], std::to_string(k));
    ExpectSame(t.rows[k][1], ra, "ra");
    ExpectSame(t.rows[k][2], dec, "dec");
    ExpectSame(t.rows[k][3], omega, "omega");
  }
  // On the ICRS: icrs2exposure of the epoch or the span at the same centres; the declination
  // table then the mean over the 360 right ascensions, as with an uptime.
  for (const char* epoch : {"2019.5", "2010,2030"}) {
    const double first = std::strcmp(epoch, "2019.5") == 0 ? 2019.5 : 2010;
    const double last = first == 2019.5 ? 2019.5 : 2030;
    const Result icrs = Qzc({"exposure", "--zenith-max", "60", "--nside", "3", "--epoch", epoch});
    ASSERT_EQ(icrs.status, 0) << icrs.err;
    const Table m = ReadTable(icrs.out);
    ASSERT_EQ(m.rows.size(), 108u);
    for (std::size_t k = 0; k < m.rows.size(); ++k) {
      double ra = 0, dec = 0, omega = 0;
      healpix2lonlat(3, static_cast<std::int64_t>(k), &ra, &dec);
      icrs2exposure(&ra, &dec, 1, 60, first, last, &omega);
      ExpectSame(m.rows[k][3], omega, "omega on the ICRS");
    }
    const Result table = Qzc({"exposure", "--zenith-max", "60", "--epoch", epoch});
    ASSERT_EQ(table.status, 0) << table.err;
    const Table d = ReadTable(table.out);
    ASSERT_EQ(d.rows.size(), 181u);
    std::vector<double> ra(360), dec(360, 30.0), omega(360);
    for (int j = 0; j < 360; ++j) ra[static_cast<std::size_t>(j)] = j + 0.5;
    icrs2exposure(ra.data(), dec.data(), 360, 60, first, last, omega.data());
    double mean = 0;
    for (double w : omega) mean += w;
    ExpectSame(d.rows[120][1], mean / 360, "mean omega at dec 30");
  }
  // A map of more than one block of pixels is written whole.
  const Result big = Qzc({"exposure", "--zenith-max", "60", "--nside", "80", "--frame", "of-date"});
  ASSERT_EQ(big.status, 0) << big.err;
  EXPECT_EQ(Lines(big.out), 1 + 12 * 80 * 80);
  EXPECT_EQ(Split(big.out, '\n').back().rfind("76799,", 0), 0u);
}

// Two nights, one at reduced efficiency, in a file with other columns (the header in any order);
// the same from standard input. The output is TExposure's for the same uptime, both frames,
// relative and absolute.
TEST(QzcExposure, UptimeFileIsTExposure) {
  const std::string path = TempPath("uptime.csv");
  WriteFile(path,
            "run, End_GPS ,efficiency,start_gps\n"
            "a,1230451218,1,1230422418\n"
            "\n"
            "b,1230537618,0.5,1230508818\r\n");
  const std::vector<double> start{1230422418, 1230508818}, end{1230451218, 1230537618}, eta{1, 0.5};
  for (const bool icrs : {true, false}) {
    for (const bool absolute : {false, true}) {
      std::vector<std::string> args{"exposure", "--zenith-max", "60", "--uptime",
                                    path,       "--nside",      "4",  "--frame"};
      args.push_back(icrs ? "icrs" : "of-date");
      TExposureOptions o;
      o.frame = icrs ? TExposureFrame::kICRS : TExposureFrame::kOfDate;
      if (absolute) {
        args.insert(args.end(), {"--area", "3000", "--lat", "-35.1", "--lon", "-69.4"});
        o.areaKm2 = 3000;
        o.latitudeDeg = -35.1;
        o.longitudeDeg = -69.4;
      }
      const Result r = Qzc(args);
      ASSERT_EQ(r.status, 0) << r.err;
      const auto rows = Numbers(ReadTable(r.out));
      ASSERT_EQ(rows.size(), 192u);
      const TExposure exposure(start.data(), end.data(), 2, eta.data(), o);
      double nonzero = 0;
      for (const auto& row : rows) {
        double e = 0;
        exposure.Evaluate(&row[1], &row[2], 1, 60, &e);
        ASSERT_EQ(row[3], e) << row[0];
        nonzero += e > 0;
      }
      EXPECT_GT(nonzero, 50);
    }
  }
  // The declination table: the mean over 360 right ascensions.
  const Result table = Qzc({"exposure", "--zenith-max", "60", "--uptime", "-"}, ReadFile(path));
  ASSERT_EQ(table.status, 0) << table.err;
  const auto rows = Numbers(ReadTable(table.out));
  ASSERT_EQ(rows.size(), 181u);
  TExposureOptions o;
  o.frame = TExposureFrame::kICRS;
  const TExposure exposure(start.data(), end.data(), 2, eta.data(), o);
  std::vector<double> ra(360), dec(360), e(360);
  for (int k = 0; k < 360; ++k) ra[static_cast<std::size_t>(k)] = k + 0.5;
  for (const auto& row : rows) {
    std::fill(dec.begin(), dec.end(), row[0]);
    exposure.Evaluate(ra.data(), dec.data(), 360, 60, e.data());
    double mean = 0;
    for (double v : e) mean += v;
    ASSERT_EQ(row[1], mean / 360) << row[0];
  }
  std::remove(path.c_str());
}

// --acceptance, --array (periods, stations, a polygon), an area_km2 column, --relative and
// --merge-overlaps: the library's TExposure of the same inputs, value for value.
TEST(QzcExposure, AcceptanceArrayAndGrowthAreTExposure) {
  const std::string uptime = TempPath("growth_uptime.csv"), acceptance = TempPath("acc.csv"),
                    array = TempPath("array.txt");
  WriteFile(uptime,
            "start_gps,end_gps,area_km2\n1230422418,1230451218,100\n1230508818,1230537618,300\n");
  WriteFile(acceptance, "efficiency,zenith_deg\n1,0\n0.8,30\n0.4,30\n0.2,60\n");
  WriteFile(array,
            "# two periods\n"
            "period 1230000000 1230500000\n"
            "station 0 0 2.25   # the centre\n"
            "station 1500,0,2.25\n"
            "period 1230500000 1231000000\n"
            "polygon 1000 -3000 -2000 3000 -2000 3000 2000 -3000 2000\n");
  const std::vector<double> start{1230422418, 1230508818}, end{1230451218, 1230537618};
  const std::vector<double> areas{100, 300}, zenith{0, 30, 30, 60}, eps{1, 0.8, 0.4, 0.2};
  const std::vector<double> px{0, 1500}, py{0, 0}, pa{2.25, 2.25};
  std::vector<double> cx, cy, ca;
  for (double x = -2500; x < 3000; x += 1000)
    for (double y = -1500; y < 2000; y += 1000) {
      cx.push_back(x);
      cy.push_back(y);
      ca.push_back(1);
    }
  TArrayPeriod periods[2];
  periods[0] = {1230000000, 1230500000, px.data(), py.data(), pa.data(), 2};
  periods[1] = {1230500000, 1231000000, cx.data(), cy.data(), ca.data(), cx.size()};
  struct Case {
    std::vector<std::string> extra;
    bool area, footprint, relative;
  };
  const Case cases[] = {{{"--acceptance", acceptance}, true, false, false},
                        {{"--relative"}, true, false, true},
                        {{"--array", array, "--acceptance", acceptance}, false, true, false},
                        {{"--array", array, "--relative"}, false, true, true}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"exposure", "--zenith-max", "60", "--nside", "4", "--uptime"};
    if (c.area) {
      args.push_back(uptime);
    } else {
      args.push_back("-");
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r =
        c.area ? Qzc(args)
               : Qzc(args, "start_gps,end_gps\n1230422418,1230451218\n1230508818,1230537618\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Numbers(ReadTable(r.out));
    ASSERT_EQ(rows.size(), 192u);
    TUptime u;
    u.startGps = start.data();
    u.endGps = end.data();
    u.count = 2;
    if (c.area) u.areaKm2 = areas.data();
    if (c.footprint) {
      u.periods = periods;
      u.periodCount = 2;
    }
    TExposureOptions o;
    o.frame = TExposureFrame::kICRS;  // qzc's default
    o.relative = c.relative;
    if (std::find(c.extra.begin(), c.extra.end(), acceptance) != c.extra.end()) {
      o.acceptanceZenithDeg = zenith.data();
      o.acceptanceEfficiency = eps.data();
      o.acceptanceCount = zenith.size();
    }
    const TExposure exposure(u, o);
    double nonzero = 0;
    for (const auto& row : rows) {
      double e = 0;
      exposure.Evaluate(&row[1], &row[2], 1, 60, &e);
      ASSERT_EQ(row[3], e) << row[0] << " " << c.extra[0];
      nonzero += e > 0;
    }
    EXPECT_GT(nonzero, 50);
  }
  // Overlapping rows merged: the common time once.
  const std::string overlap = "start_gps,end_gps\n1230422418,1230451218\n1230430000,1230451218\n";
  const Result merged =
      Qzc({"exposure", "--zenith-max", "60", "--uptime", "-", "--area", "10", "--merge-overlaps"},
          overlap);
  const Result once = Qzc({"exposure", "--zenith-max", "60", "--uptime", "-", "--area", "10"},
                          "start_gps,end_gps\n1230422418,1230451218\n");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, once.out);
  // What the new inputs refuse, with their line.
  const std::string bad = TempPath("bad_array.txt");
  struct Refused {
    std::vector<std::string> args;
    std::string file, input, message;
  };
  const std::string rows = "start_gps,end_gps\n1230422418,1230451218\n";
  const Refused refused[] = {
      {{"--array", bad}, "station 0 0\n", rows, ":1: station needs X Y AREA_KM2"},
      {{"--array", bad}, "station 0 0 1\nperiod 1 2\n", rows, ":2: stations before the first"},
      {{"--array", bad}, "tower 0 0 1\n", rows, ":1: unknown item 'tower'"},
      {{"--array", bad}, "station 2e5 0 1\n", rows, ":1: a station must lie within 100 km"},
      {{"--array", bad}, "polygon 100 0 0 1000 0\n", rows, ":1: polygon needs CELL_M and"},
      {{"--array", bad},
       "period 1230422418 1230430000\nstation 0 0 1\n",
       rows,
       "TExposure: uptime interval 0 is not within the periods"},
      {{"--acceptance", bad},
       "zenith_deg,efficiency\n10,1\n5,1\n",
       rows,
       ":3: zenith_deg 5 is below the row before"},
      {{"--acceptance", bad},
       "zenith_deg\n10\n",
       rows,
       ":1: the header lacks zenith_deg or efficiency"},
      {{"--relative"}, "", rows, "--relative needs an area_km2 column or --array"},
      {{"--area", "5"},
       "",
       "start_gps,end_gps,area_km2\n1230422418,1230451218,3\n",
       "an area_km2 column excludes --area and --array"},
  };
  for (const Refused& c : refused) {
    WriteFile(bad, c.file);
    std::vector<std::string> args{"exposure", "--zenith-max", "60", "--uptime", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Qzc(args, c.input);
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  for (const std::string& path : {uptime, acceptance, array, bad}) std::remove(path.c_str());
}

TEST(QzcExposure, BadUptimeFilesStopWithTheirLine) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {"", "<stdin>: no header row"},
      {"start,end\n1,2\n", "<stdin>:1: the header lacks start_gps or end_gps"},
      {"start_gps,end_gps,START_GPS\n", "<stdin>:1: the header names column 'start_gps' twice"},
      {"start_gps,end_gps\n1,2\n3\n", "<stdin>:3: 1 fields where the header has 2"},
      {"start_gps,end_gps\n1,x\n", "<stdin>:2: end_gps 'x' is not a finite number"},
      {"start_gps,end_gps\n1,inf\n", "<stdin>:2: end_gps 'inf' is not a finite number"},
      {"start_gps,end_gps\n10,5\n", "<stdin>:2: end_gps 5 is before start_gps 10"},
      {"start_gps,end_gps\n-1,5\n", "<stdin>:2: the interval [-1, 5) is outside 0 to"},
      {"start_gps,end_gps\n1,4294967297\n", "<stdin>:2: the interval"},
      {"start_gps,end_gps,efficiency\n1,2,-0.5\n", "<stdin>:2: efficiency -0.5 is negative"},
      {"start_gps,end_gps\n\"1,2\n", "<stdin>:2: a quoted field has no closing quote"},
  };
  for (const Case& c : cases) {
    const Result r = Qzc({"exposure", "--zenith-max", "60", "--uptime", "-"}, c.input);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_EQ(r.out, "") << c.input;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind(std::string("qzc exposure: ") + c.message, 0), 0u) << r.err;
  }
  const Result missing = Qzc({"exposure", "--zenith-max", "60", "--uptime", "/nonexistent/u.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "qzc exposure: cannot open /nonexistent/u.csv: No such file or directory\n");
  // No rows at all, an empty row, overlapping rows or an absurd efficiency: refused with status
  // 2, not 181 rows of NaN or an exposure of 0.
  const Case refused[] = {
      {"start_gps,end_gps\n", "<stdin>: no uptime rows"},
      {"start_gps,end_gps\n1e9,1e9\n", "<stdin>:2: the interval [1000000000, 1000000000) is empty"},
      {"start_gps,end_gps\n1e9,1.0001e9\n2e9,2.1e9\n1.00005e9,1.0002e9\n",
       "<stdin>:4: the interval overlaps that of line 2"},
      {"start_gps,end_gps,efficiency\n1e9,1.0001e9,1e300\n",
       "<stdin>:2: efficiency 1e+300 is above"},
      {"start_gps,end_gps,area_km2\n1e9,1.0001e9,-3\n", "<stdin>:2: area_km2 -3 is not from 0"},
  };
  for (const Case& c : refused) {
    const Result r = Qzc({"exposure", "--zenith-max", "60", "--uptime", "-"}, c.input);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_EQ(r.out, "") << c.input;
    EXPECT_EQ(r.err.rfind(std::string("qzc exposure: ") + c.message, 0), 0u) << r.err;
  }
  const Result full = RunProgram(
      QZC_TOOL, {"exposure", "--zenith-max", "60", "--nside", "64", "--frame", "of-date"}, "",
      "/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_NE(full.err.find("cannot write the output"), std::string::npos) << full.err;
}

// --- The leap-second table: qzc leap, --leap-seconds, QZC_LEAP_SECONDS, the expiry warning ------

// A list written for one test: the name holds the test's name (the tests run in parallel).
std::string LeapListFile(const std::string& name, const std::string& text) {
  const std::string path = TempPath(
      std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
  WriteFile(path, text);
  return path;
}

TEST(QzcLeap, TheTableIsTheIERSOne) {
  const Result r = Qzc({"leap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Table t = ReadTable(r.out);
  EXPECT_EQ(t.header, (std::vector<std::string>{"utc", "gps", "gps_utc", "tai_utc"}));
  // The dates of Bulletin C from 1981 on (leap-seconds.list); later rows only from a newer list.
  const char* const dates[] = {"1981-07-01", "1982-07-01", "1983-07-01", "1985-07-01", "1988-01-01",
                               "1990-01-01", "1991-01-01", "1992-07-01", "1993-07-01", "1994-07-01",
                               "1996-01-01", "1997-07-01", "1999-01-01", "2006-01-01", "2009-01-01",
                               "2012-07-01", "2015-07-01", "2017-01-01"};
  ASSERT_GE(t.rows.size(), std::size(dates));
  for (std::size_t k = 0; k < std::size(dates); ++k) {
    const int n = static_cast<int>(k) + 1;
    EXPECT_EQ(t.lines[k], std::string(dates[k]) + " 00:00:00," +
                              std::to_string(kVornUtil::LeapVal[k] + n) + "," + std::to_string(n) +
                              "," + std::to_string(n + 19));
  }
  EXPECT_EQ(Qzc({"leap", "--help"}).out.rfind("usage: qzc leap", 0), 0u);
  EXPECT_EQ(Qzc({"leap", "now"}).status, 2);
}

TEST(QzcLeap, AnInventedLeapSecondMovesEveryConversionAfterItAndNotBefore) {
  using qzctest::kFutureLeapSecond;  // 2027-06-30 23:59:60, GPS second 1498435218
  const std::string list = LeapListFile("future.list", qzctest::kFutureList);
  // Before the step (and its leap second), after it by a second and by a day.
  const std::vector<std::string> seconds = {"1498435000", "1498435217", "1498435218", "1498435219",
                                            "1498521619"};
  std::vector<std::string> args = {"time"};
  args.insert(args.end(), seconds.begin(), seconds.end());
  const Result plain = Qzc(args);
  std::vector<std::string> named = {"--leap-seconds", list};
  named.insert(named.end(), args.begin(), args.end());
  const Result before = Qzc(named);  // the option before the command
  args.push_back("--leap-seconds=" + list);
  const Result after = Qzc(args);  // ... and after it
  const Result variable = QzcWithVariable(list, {args.begin(), args.end() - 1});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.err, "") << "the list expires in 2028: no warning";
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(variable.out, before.out);
  EXPECT_EQ(variable.err, "");
  const Table old = ReadTable(plain.out), now = ReadTable(before.out);
  ASSERT_EQ(now.rows.size(), seconds.size());
  EXPECT_EQ(now.rows[0], old.rows[0]);
  EXPECT_EQ(now.rows[1], old.rows[1]);
  EXPECT_EQ(now.rows[1][1], "2027-06-30 23:59:59");
  EXPECT_EQ(old.rows[2][1], "2027-07-01 00:00:00");
  EXPECT_EQ(now.rows[2][1], "2027-06-30 23:59:60");
  EXPECT_EQ(now.rows[2][5], "18");
  // After the step: UTC, the Unix second and the Julian dates one second earlier, one more leap.
  for (std::size_t k = 3; k < seconds.size(); ++k) {
    const std::int64_t gps = std::stoll(seconds[k]);
    EXPECT_EQ(now.rows[k][2], std::to_string(gps + 315964800 - 19)) << seconds[k];
    EXPECT_EQ(std::stoll(now.rows[k][2]), std::stoll(old.rows[k][2]) - 1) << seconds[k];
    EXPECT_NEAR(Number(now.rows[k][3]), Number(old.rows[k][3]) - 1.0 / 86400, 1e-9) << seconds[k];
    EXPECT_EQ(now.rows[k][5], "19");
  }
  EXPECT_EQ(now.rows[3][1], "2027-07-01 00:00:00");
  EXPECT_EQ(now.rows[4][1], "2027-07-02 00:00:00");

  // The way back: second 60 exists with the list, and not without.
  const Result leapSecond =
      Qzc({"time", "--leap-seconds", list, "--utc", "2027-06-30 23:59:60", "2027-07-01 00:00:00"});
  ASSERT_EQ(leapSecond.status, 0) << leapSecond.err;
  EXPECT_EQ(ReadTable(leapSecond.out).rows[0][0], std::to_string(kFutureLeapSecond));
  EXPECT_EQ(ReadTable(leapSecond.out).rows[1][0], std::to_string(kFutureLeapSecond + 1));
  EXPECT_EQ(Qzc({"time", "--utc", "2027-06-30 23:59:60"}).status, 2);

  // The sky of a shower: the same before the step, and after it that of one second earlier (on
  // the of-date road, which reads UTC alone; the ICRS road's TT does not step: test_icrs).
  const std::string showers = "gps,u,v\n1498435000,0.5,0\n1498521619,0.5,0\n1498521618,0.5,0\n";
  const Table skyOld = ReadTable(Qzc({"showers", "--frame", "of-date", "-"}, showers).out);
  const Result skyRun =
      Qzc({"showers", "--frame", "of-date", "--leap-seconds", list, "-"}, showers);
  EXPECT_EQ(skyRun.err, "");
  const Table skyNew = ReadTable(skyRun.out);
  ASSERT_EQ(skyNew.rows.size(), 3u);
  EXPECT_EQ(skyNew.lines[0], skyOld.lines[0]);
  EXPECT_NE(skyNew.rows[1][5], skyOld.rows[1][5]) << "right ascension";
  const auto sky = [](const std::vector<std::string>& row) {
    return std::vector<std::string>(row.begin() + 3, row.end());
  };
  EXPECT_EQ(sky(skyNew.rows[1]), sky(skyOld.rows[2])) << "one second earlier";

  // qzc leap shows the list's step and the list as the table in use.
  const Result table = Qzc({"leap", "--leap-seconds", list});
  EXPECT_EQ(ReadTable(table.out).lines.back(), "2027-07-01 00:00:00,1498435219,19,38");
  const Table info = ReadTable(Qzc({"--leap-seconds", list, "leap", "--info"}).out);
  EXPECT_EQ(info.header, (std::vector<std::string>{"list", "origin", "in_use", "expiry_utc",
                                                   "expiry_gps", "updated_utc", "sha1", "note"}));
  ASSERT_EQ(info.rows.size(), 2u);
  EXPECT_EQ(info.lines[0],
            "compiled-in,compiled,no,2026-06-28 00:00:00,1466640018,2025-07-07 00:00:00,,a list "
            "was named by --leap-seconds");
  // 2028-06-28 00:00:00 UTC: 1529798400 s after the GPS epoch (Python's datetime), 19 leap seconds.
  EXPECT_EQ(info.lines[1], list +
                               ",--leap-seconds,yes,2028-06-28 00:00:00,1529798419,2025-07-07 "
                               "00:00:00,absent,");
}

TEST(QzcLeap, TheFreshestOfTheCompiledInAndTheSystemListWithoutOne) {
  const Table info = ReadTable(Qzc({"leap", "--info"}).out);
  ASSERT_EQ(info.rows.size(), 2u);
  EXPECT_EQ(info.rows[0][0], "compiled-in");
  EXPECT_EQ(info.rows[1][0], "/usr/share/zoneinfo/leap-seconds.list");
  EXPECT_EQ(info.rows[1][1], "system");
  // Exactly one in use: the system list only when it expires later.
  EXPECT_NE(info.rows[0][2], info.rows[1][2]);
  if (info.rows[1][2] == "yes") {
    EXPECT_GT(std::stoll(info.rows[1][4]), 1466640018);
  }
}

TEST(QzcLeap, ANamedListThatIsRefusedIsStatus2) {
  using qzctest::List;
  const std::string future = qzctest::kFutureList;
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;  // written to a file; "" for no file at all
    const char* reason;
  };
  const Case cases[] = {
      {"missing", "", "cannot open: No such file or directory"},
      {"not a list", "gps,u,v\n1000000000,0.5,0\n", ":1: not an entry"},
      {"step of 2 s", List(std::string(qzctest::kNTP2027July1) + "\t39\n", qzctest::kNTP2028June28),
       ":36: TAI-UTC steps from 37 to 39 s"},
      {"not midnight", List("4023388801\t38\n", qzctest::kNTP2028June28), "is not at 00:00:00 UTC"},
      {"an IERS entry moved", replaced(future, "3550089600\t35", "3534364800\t35"),
       "differs from entry 26 of the compiled-in table"},
      {"no expiry", replaced(future, std::string("#@\t") + qzctest::kNTP2028June28 + "\n", ""),
       "no expiry date"},
      {"wrong hash", future + "#h\t01234567 89abcdef 01234567 89abcdef 01234567\n", "hash"},
  };
  for (const Case& c : cases) {
    const std::string path = c.text.empty() ? TempPath("no_such.list")
                                            : LeapListFile(std::string(c.name) + ".list", c.text);
    const Result flag = Qzc({"time", "--leap-seconds", path, "1000000000"});
    EXPECT_EQ(flag.status, 2) << c.name;
    EXPECT_EQ(flag.out, "") << c.name;
    EXPECT_EQ(Lines(flag.err), 1) << c.name << ": " << flag.err;
    EXPECT_EQ(flag.err.rfind("qzc time: --leap-seconds: " + path + ":", 0), 0u) << flag.err;
    EXPECT_NE(flag.err.find(c.reason), std::string::npos) << c.name << ": " << flag.err;
    const Result variable = QzcWithVariable(path, {"showers", "-"}, "gps,u,v\n1000000000,0,0\n");
    EXPECT_EQ(variable.status, 2) << c.name;
    EXPECT_EQ(variable.out, "") << c.name;
    EXPECT_EQ(variable.err.rfind("qzc showers: QZC_LEAP_SECONDS: " + path + ":", 0), 0u)
        << variable.err;
    EXPECT_EQ(Lines(variable.err), 1) << c.name << ": " << variable.err;
  }
  // The option wins over the variable; an empty variable names nothing.
  const std::string good = LeapListFile("good.list", future);
  EXPECT_EQ(QzcWithVariable(TempPath("no_such.list"), {"time", "--leap-seconds", good, "0"}).status,
            0);
  EXPECT_EQ(QzcWithVariable("", {"time", "0"}).status, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--leap-seconds"},
                                               {"time", "0", "--leap-seconds"},
                                               {"time", "--leap-seconds=", "0"},
                                               {"--leap-seconds="}}) {
    const Result r = Qzc(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--leap-seconds needs a FILE"), std::string::npos) << r.err;
  }
}

TEST(QzcLeap, PastTheExpiryOneWarningForManyRows) {
  // From 2030 on, past the compiled-in table's expiry and any tzdata list's of today.
  std::vector<std::string> args = {"time"};
  for (int k = 0; k < 200; ++k) args.push_back(std::to_string(1577836800 + k * 1600000));
  const Result r = Qzc(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out), 201);
  const Warned warned = TakeLeapWarnings(r.err);
  EXPECT_EQ(warned.count, 1);
  EXPECT_EQ(warned.rest, "");
  for (const char* part : {"qzc time: warning: GPS second 1577836800 (2030-01-04 23:59:42 UTC)",
                           " is past ", "the expiry of the leap-second table in use (",
                           "--leap-seconds FILE or QZC_LEAP_SECONDS=FILE"})
    EXPECT_NE(warned.first.find(part), std::string::npos) << part << " in: " << warned.first;

  // qzc showers over blocks of rows: one warning, at the first block past the expiry.
  std::string csv = "gps,u,v\n";
  for (int k = 0; k < 5000; ++k) csv += std::to_string(1400000000 + k * 100000) + ",0.1,0.2\n";
  const Result showers = Qzc({"showers", "-"}, csv);
  EXPECT_EQ(showers.status, 0);
  EXPECT_EQ(Lines(showers.out), 5001);
  const Warned once = TakeLeapWarnings(showers.err);
  EXPECT_EQ(once.count, 1);
  EXPECT_EQ(once.rest, "");

  // Before the expiry, none; with a list that expires later, none either.
  EXPECT_EQ(Qzc({"time", "1466640018"}).err, "");
  const std::string list = LeapListFile("future.list", qzctest::kFutureList);
  EXPECT_EQ(Qzc({"time", "--leap-seconds", list, "1529798419"}).err, "");
  const Result late = Qzc({"time", "--leap-seconds", list, "1529798420"});
  EXPECT_EQ(TakeLeapWarnings(late.err).count, 1);
  EXPECT_NE(late.err.find("(" + list + ")"), std::string::npos) << late.err;
}

TEST(ExampleShowers, AreTheGeneratorsOutput) {
  // examples/showers.csv is `make_showers 3000 1`, kept in the repository for the README.
  const Result r = RunProgram(QZC_MAKE_SHOWERS, {"3000", "1"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == ReadFile(std::string(QZC_SOURCE_DIR) + "/examples/showers.csv"))
      << "regenerate with: make_showers 3000 1 > examples/showers.csv";
}

// --- The Earth orientation table: qzc eop, --eop, QZC_EOP, the ICRS road's default ---------

const std::string kEOPFixtures = std::string(QZC_SOURCE_DIR) + "/tests/eop";

TEST(QzcEop, WhatIsInUseAndWhereItCameFrom) {
  // The spans are those of the files' own first and last rows (year, month, day and MJD on
  // each line); the finals2000A excerpt's Bulletin A predictions start after 2017-01-10.
  const std::string c04 = kEOPFixtures + "/eopc04_excerpt.txt";
  const std::string finals = kEOPFixtures + "/finals2000A_excerpt.txt";
  const std::string c04Row =
      c04 + ",--eop,EOP 14 C04,57737,57768,2016-12-15,2017-01-15,2017-01-15,no,32,";
  const std::string finalsSpan = "finals2000A,57740,57774,2016-12-18,2017-01-21,2017-01-10,yes,35,";
  struct Case {
    std::vector<std::string> args;
    std::string variable;  // QZC_EOP, "" for unset
    std::string row;
  };
  const Case cases[] = {
      {{"eop", "--eop", c04}, "", c04Row},
      {{"--eop", c04, "eop"}, "", c04Row},
      {{"eop", "--eop=" + c04}, finals, c04Row},  // the option wins over the variable
      {{"eop"}, finals, finals + ",QZC_EOP," + finalsSpan},
      {{"eop", "--eop", "none"}, finals, ",--eop,none,,,,,,,0,none asked by --eop"},
      {{"eop"}, "none", ",QZC_EOP,none,,,,,,,0,none asked by QZC_EOP"},
  };
  const std::string header =
      "file,origin,kind,first_mjd,last_mjd,first_utc,last_utc,last_observed_utc,predictions,rows,"
      "note\n";
  for (const Case& c : cases) {
    const std::vector<std::string> env = c.variable.empty()
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{"QZC_EOP=" + c.variable};
    const Result r = RunProgram(QZC_TOOL, c.args, "", "", env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, header + c.row + "\n") << c.args.back();
  }
  // By default the file configured with the build (astropy's bundled series, 1962-01-01 to its
  // last row, on a machine with python3-astropy), else no table, in silence.
  const Result byDefault = Qzc({"eop"});
  ASSERT_EQ(byDefault.status, 0) << byDefault.err;
  EXPECT_EQ(byDefault.err, "");
  const Table t = ReadTable(byDefault.out);
  ASSERT_EQ(t.rows.size(), 1u);
  if (ConfiguredEOPInstalled()) {
    EXPECT_EQ(t.lines[0].rfind(kConfiguredEOP + ",configured,", 0), 0u) << t.lines[0];
    EXPECT_EQ(t.rows[0][10], "");
  } else if (!kConfiguredEOP.empty()) {
    EXPECT_EQ(t.lines[0], kConfiguredEOP + ",configured,none,,,,,,,0,missing");
  } else {
    EXPECT_EQ(t.lines[0], ",none,none,,,,,,,0,no file named or configured");
  }
  EXPECT_EQ(Qzc({"eop", "--help"}).out.rfind("usage: qzc eop", 0), 0u);
  EXPECT_EQ(Qzc({"eop", "now"}).status, 2);
  EXPECT_EQ(Qzc({"eop", "--eop"}).status, 2);
  EXPECT_EQ(Qzc({"--eop="}).status, 2);
}

TEST(QzcEop, ANamedFileThatIsRefusedIsStatus2) {
  // Missing, not an IERS file, or not a regular file (a FIFO, which would block a reader
  // forever): one line naming the option or variable, the file and (for a refused file) the
  // line at fault; nothing on standard output, whichever command reads the table.
  const std::string notIERS = std::string(QZC_SOURCE_DIR) + "/examples/showers.csv";
  const std::string missing = TempPath("no-such-eop.txt");
  const std::string fifo = TempPath("eop.fifo");
  ASSERT_TRUE(qzctest::MakeFreshFifo(fifo));
  for (const std::string& path : {missing, notIERS, fifo}) {
    for (const char* command : {"eop", "showers", "local"}) {
      SCOPED_TRACE(path + " " + command);
      std::vector<std::string> args = {command, "--eop", path};
      if (std::string(command) == "showers") args.push_back(notIERS);
      if (std::string(command) == "local")
        args.insert(args.end(), {"1230520000", "83.633", "22.0145"});
      const Result option = Qzc(args);
      EXPECT_EQ(option.status, 2);
      EXPECT_EQ(option.out, "");
      EXPECT_EQ(Lines(option.err), 1) << option.err;
      EXPECT_EQ(option.err.rfind("qzc " + std::string(command) + ": --eop: " + path, 0), 0u)
          << option.err;
      args.erase(args.begin() + 1, args.begin() + 3);
      const Result variable = RunProgram(QZC_TOOL, args, "", "", {"QZC_EOP=" + path});
      EXPECT_EQ(variable.status, 2);
      EXPECT_EQ(variable.out, "");
      EXPECT_EQ(variable.err.rfind("qzc " + std::string(command) + ": QZC_EOP: " + path, 0), 0u)
          << variable.err;
    }
  }
  EXPECT_NE(Qzc({"eop", "--eop", notIERS}).err.find(notIERS + ":2: "), std::string::npos);
}

TEST(QzcEop, CommandsWithoutEarthOrientationNeverReadTheTable) {
  // A FIFO without a writer blocks whoever opens it for reading: a command that needs no Earth
  // orientation does not touch what --eop or QZC_EOP names, and writes what it writes without
  // it; one that reads a leap-second list refuses a FIFO with one line and status 2.
  const std::string fifo = TempPath("unread.fifo");
  ASSERT_TRUE(qzctest::MakeFreshFifo(fifo));
  const std::string showers = std::string(QZC_SOURCE_DIR) + "/examples/showers.csv";
  const std::vector<std::vector<std::string>> commands = {
      {"time", "1000000000"},
      {"time", "--utc", "2011-09-14 01:46:25"},
      {"utm", "-35.25", "-69.25"},
      {"latlon", "6100000", "478000", "19H"},
      {"site", "100", "-200"},
      {"leap"},
      {"showers", "--frame", "of-date", showers},
      {"local", "--frame", "of-date", "1230520000", "83.633", "22.0145"},
      {"showers", "--dut1", "0.1", showers}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + " " + command.back());
    const Result plain = RunProgram(QZC_TOOL, command, "", "", {"QZC_EOP=none"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::string> option = {"--eop", fifo};
    option.insert(option.end(), command.begin(), command.end());
    const Result named = RunProgram(QZC_TOOL, option, "", "", {});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, plain.out);
    const Result variable = RunProgram(QZC_TOOL, command, "", "", {"QZC_EOP=" + fifo});
    EXPECT_EQ(variable.status, 0) << variable.err;
    EXPECT_EQ(variable.out, plain.out);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--leap-seconds", fifo, "time", "1"},
        std::vector<std::string>{"time", "1", "--leap-seconds", fifo}}) {
    const Result r = Qzc(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qzc time: --leap-seconds: " + fifo +
                         ": not a regular file (a FIFO, socket or device): not read\n");
  }
  const Result variable = RunProgram(QZC_TOOL, {"time", "1"}, "", "", {"QZC_LEAP_SECONDS=" + fifo});
  EXPECT_EQ(variable.status, 2);
  EXPECT_EQ(variable.err, "qzc time: QZC_LEAP_SECONDS: " + fifo +
                              ": not a regular file (a FIFO, socket or device): not read\n");
}

TEST(QzcEop, ShowersAndLocalTakeTheTableAndGivenValuesWin) {
  // At instants of the excerpt (2016-12-20 and, after the leap second, 2017-01-10): the ICRS
  // columns are the library's with the table's values at each record's second; --dut1 and
  // --eop none give the library's values of what they say, bit for bit.
  const std::string c04 = kEOPFixtures + "/eopc04_excerpt.txt";
  const std::string input =
      "gps,u,v,x,y\n1166270000,0.3,-0.4,-3000,2000\n1168049000,-0.1,0.5,1200,-800\n";
  const std::vector<std::uint32_t> seconds = {1166270000, 1168049000};
  const double u[] = {0.3, -0.1}, v[] = {-0.4, 0.5}, x[] = {-3000, 1200}, y[] = {2000, -800};
  std::vector<TEarthOrientation> table(2);
  ASSERT_TRUE(kEOP::Load(c04).fOK);
  for (std::size_t k = 0; k < 2; ++k) {
    const kEOP::TValues e = kEOP::AtGPS(seconds[k]);
    ASSERT_EQ(e.fStatus, kEOP::Status::Inside);
    table[k].fDUT1 = e.fDUT1;
    table[k].fXp = e.fXp;
    table[k].fYp = e.fYp;
  }
  // This process's table back as the tool's default has it (the other tests' library values).
  UseTheToolsDefault();
  TEarthOrientation dut1;
  dut1.fDUT1 = 0.25;
  const TEarthOrientation zero;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool fromTable;  // the table's values (within 1e-12 deg), else `given` bit for bit
    const TEarthOrientation* given;
  };
  const Case cases[] = {
      {{"showers", "--eop", c04, "-"}, {}, true, nullptr},
      {{"showers", "-"}, {"QZC_EOP=" + c04}, true, nullptr},
      {{"showers", "--frame", "icrs", "--eop", c04, "--dut1", "0.25", "-"}, {}, false, &dut1},
      {{"--eop", "none", "showers", "-"}, {}, false, &zero},
  };
  for (const Case& c : cases) {
    const Result r = RunProgram(QZC_TOOL, c.args, input, "", c.env);
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = ReadTable(r.out);
    ASSERT_EQ(t.rows.size(), 2u);
    ASSERT_EQ(t.header[7], "ra_deg");
    for (std::size_t k = 0; k < 2; ++k) {
      double ra = 0, dec = 0;
      quarn2icrs(x[k], y[k], seconds[k], u[k], v[k], &ra, &dec, c.fromTable ? &table[k] : c.given);
      if (c.fromTable) {
        EXPECT_NEAR(Number(t.rows[k][7]), ra, 1e-12) << r.out;
        EXPECT_NEAR(Number(t.rows[k][8]), dec, 1e-12) << r.out;
      } else {
        ExpectSame(t.rows[k][7], ra, "ra");
        ExpectSame(t.rows[k][8], dec, "dec");
      }
    }
  }
  // qzc local, the way back, with the table: the direction cosines of the first record.
  const Result back = Qzc({"local", "--eop", c04, "1166270000", "230.33679034168213",
                           "-55.67701861304164", "--x", "-3000", "--y", "2000"});
  ASSERT_EQ(back.status, 0) << back.err;
  const Table t = ReadTable(back.out);
  double uu = 0, vv = 0, zenith = 0, azimuth = 0;
  icrs2quarn(-3000, 2000, 1166270000, 230.33679034168213, -55.67701861304164, &uu, &vv, &zenith,
             &azimuth, &table[0]);
  EXPECT_NEAR(Number(t.rows[0][2]), uu, 1e-12);
  EXPECT_NEAR(Number(t.rows[0][3]), vv, 1e-12);
  EXPECT_NEAR(uu, 0.3, 1e-6);  // near the record's own (the ra, dec above rounded to 17 digits)
}

TEST(QzcEop, OneWarningPerRunForInstantsOutsideTheTable) {
  // The excerpt covers 2016-12-15 to 2017-01-15. Rows of 2011 (before), inside and of 2020
  // (after) in many blocks: one line per run, whatever the thread count, naming the side of the
  // first instant met outside and how many there were; none when the road does not read the
  // table.
  const std::string c04 = kEOPFixtures + "/eopc04_excerpt.txt";
  std::string inside = "gps,u,v\n", after = "gps,u,v\n";
  for (int k = 0; k < 5000; ++k) {
    inside += std::to_string(1166270000 + k * 100) + ",0.1,0.2\n";
    after += std::to_string(1166270000 + k * 1000) + ",0.1,0.2\n";  // past 2017-01-15 at k 1560
  }
  const std::string before = "gps,u,v\n1000000000,0.1,0.2\n1166270000,0.1,0.2\n";
  struct Case {
    std::vector<std::string> args;
    const std::string* input;
    int warnings;
    const char* side;
  };
  const Case cases[] = {
      {{"showers", "--eop", c04, "-"}, &after, 1, "(0 before, 2796 after): its last row's"},
      {{"showers", "--eop", c04, "--threads", "7", "-"},
       &after,
       1,
       "(0 before, 2796 after): its last row's"},
      {{"showers", "--eop", c04, "-"}, &before, 1, "before it: its first row's"},
      {{"showers", "--eop", c04, "-"}, &inside, 0, ""},
      {{"showers", "--eop", c04, "--dut1", "0", "-"}, &after, 0, ""},  // given: the table unread
      {{"showers", "--eop", c04, "--frame", "of-date", "-"}, &after, 0, ""},
      {{"showers", "--eop", "none", "-"}, &after, 0, ""},  // no table: 0, as asked
      {{"local", "--eop", c04, "1300000000", "10", "-30"}, nullptr, 1, "after it"},
      {{"local", "--eop", c04, "1166270000", "10", "-30"}, nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    const Result r = RunProgram(QZC_TOOL, c.args, c.input ? *c.input : "");
    ASSERT_EQ(r.status, 0) << r.err;
    const Result taken = TakeEopWarnings(r);
    EXPECT_EQ(taken.eopWarnings, c.warnings) << r.err;
    EXPECT_EQ(taken.err, "") << r.err;
    if (c.warnings == 0) continue;
    const std::string command = c.args[0];
    EXPECT_EQ(r.err.rfind("qzc " + command + ": warning: the IERS table in use (" + c04 +
                              ", 2016-12-15 to 2017-01-15) does not cover ",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find(c.side), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--eop FILE or QZC_EOP"), std::string::npos) << r.err;
  }
  // The same rows through qzc showers and qzc local (a CSV that serves both): the one warning,
  // after the last row, names the first row outside in input order and counts them, the same
  // words on both and on any thread count.
  std::string mixed = "gps,u,v,ra_deg,dec_deg\n";
  const char* gps[] = {"1166270000", "1300000000.5", "1166270001", "1000000000", "1400000000"};
  for (int k = 0; k < 3000; ++k) mixed += std::string(gps[k % 5]) + ",0.1,0.2,10,-30\n";
  std::string words;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"showers", "--eop", c04, "--suffix", "_2", "-"},
           {"showers", "--eop", c04, "-s", "_2", "--threads", "3", "-"},
           {"local", "--eop", c04, "--suffix", "_2", "-"}}) {
    SCOPED_TRACE(args[0]);
    const Result r = RunProgram(QZC_TOOL, args, mixed);
    ASSERT_EQ(r.status, 0) << r.err;
    const Result taken = TakeEopWarnings(r);
    EXPECT_EQ(taken.eopWarnings, 1) << r.err;
    const std::string line = Split(r.err, '\n').back();  // after every row
    const std::string after = line.substr(line.find(": warning: "));
    EXPECT_NE(after.find("does not cover 1800 rows, the first GPS second 1300000000.5, after it "
                         "(600 before, 1200 after): its first row's (before) and last row's "
                         "(after) UT1 - UTC"),
              std::string::npos)
        << after;
    if (words.empty()) words = after;
    EXPECT_EQ(after, words);
  }
  // qzc local gives the leap-second table's expiry warning too, as every command of instants.
  EXPECT_EQ(TakeLeapWarnings(Qzc({"local", "--eop", "none", "1600000000", "10", "-30"}).err).count,
            1);
}

// qzc exposure --uptime warns as qzc showers does: an uptime outside the IERS table on the ICRS
// (whose coverage takes UT1 from it), an uptime past the leap-second table's expiry on either
// road; nothing without uptime, nothing of the IERS table on the of-date road.
TEST(QzcEop, ExposureOfUptimeWarnsAsTheOtherCommandsDo) {
  const std::string c04 = kEOPFixtures + "/eopc04_excerpt.txt";
  const std::string inside = "start_gps,end_gps\n1166270000,1166280000\n";
  const std::string after = "start_gps,end_gps\n1166270000,1166280000\n1300000000,1300003600\n";
  const std::string expired = "start_gps,end_gps\n1600000000,1600003600\n";
  struct Case {
    std::vector<std::string> args;
    const std::string* input;
    int eopWarnings, leapWarnings;
  };
  const std::vector<std::string> uptime = {"exposure", "--zenith-max", "60", "--uptime", "-"};
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), uptime.begin(), uptime.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {with({"--eop", c04}, {}), &after, 1, 0},
      {with({"--eop", c04}, {"--frame", "icrs"}), &after, 1, 0},
      {with({"--eop", c04}, {}), &inside, 0, 0},
      {with({"--eop", c04}, {"--frame", "of-date"}), &after, 0, 0},
      {with({"--eop", "none"}, {}), &after, 0, 0},
      {with({"--eop", "none"}, {}), &expired, 0, 1},
      {with({"--eop", "none"}, {"--frame", "of-date"}), &expired, 0, 1},
      {{"--eop", c04, "exposure", "--zenith-max", "60"}, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    const Result r = RunProgram(QZC_TOOL, c.args, c.input ? *c.input : "");
    ASSERT_EQ(r.status, 0) << r.err;
    const Result taken = TakeEopWarnings(r);
    EXPECT_EQ(taken.eopWarnings, c.eopWarnings) << r.err;
    const auto leap = TakeLeapWarnings(taken.err);
    EXPECT_EQ(leap.count, c.leapWarnings) << r.err;
    EXPECT_EQ(leap.rest, "") << r.err;
    if (c.eopWarnings > 0) {
      EXPECT_EQ(r.err.rfind("qzc exposure: warning: the IERS table in use (" + c04, 0), 0u)
          << r.err;
    }
    if (c.leapWarnings > 0) {
      EXPECT_EQ(leap.first.rfind("qzc exposure: warning: GPS second 1600003600 ", 0), 0u)
          << leap.first;
    }
  }
}

// --- The thread count from the environment --------------------------------------------------
// A QZC_NUM_THREADS that is not a count from 1 to 1024 is refused as --threads is (it used to be
// passed over for the hardware's count), before anything is written; --threads overrides it.
TEST(QzcThreads, WrongQzcNumThreadsIsRefusedAsTheOptionIs) {
  std::string input = ReadFile(std::string(QZC_SOURCE_DIR) + "/examples/showers.csv");
  input.resize(input.find('\n', 2000) + 1);  // the header and a few rows
  for (const char* value : {"0", "-2", "abc", "1025", "4x"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"showers", "-"}, {"showers", "--frame", "of-date", "-"}}) {
      const Result r =
          RunProgram(QZC_TOOL, args, input, "", {std::string("QZC_NUM_THREADS=") + value});
      EXPECT_EQ(r.status, 2) << value;
      EXPECT_EQ(r.out, "") << value;
      EXPECT_EQ(r.err, "qzc showers: QZC_NUM_THREADS '" + std::string(value) +
                           "' is not a whole number from 1 to 1024 (see 'qzc showers --help')\n")
          << value;
    }
  }
  const Result given = TakeEopWarnings(
      RunProgram(QZC_TOOL, {"showers", "--threads", "2", "-"}, input, "", {"QZC_NUM_THREADS=abc"}));
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "");
  EXPECT_EQ(std::count(given.out.begin(), given.out.end(), '\n'),
            std::count(input.begin(), input.end(), '\n'));
}

}  // namespace
