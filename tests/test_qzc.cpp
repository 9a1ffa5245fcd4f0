// The qzc tool, run as a process: each subcommand's output against the library's own values,
// usage errors, the bad-row report and exit status of qzc showers, and a long run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCBatch.h"
#include "QZCIcrs.h"
#include "QZCVersion.h"
#include "QZClibrary.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

extern char** environ;

namespace {

// --- Running a program ---------------------------------------------------------------------
struct Result {
  int status = -1;  // exit status; 128 + signal number when killed
  std::string out, err;
};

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

// Runs `program args...` with `input` on standard input; standard output goes to `outPath`
// (a fresh file when empty).
Result RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& input = "", std::string outPath = "") {
  const std::string inPath = TempPath("stdin"), errPath = TempPath("stderr");
  const bool ownOut = outPath.empty();
  if (ownOut) outPath = TempPath("stdout");
  WriteFile(inPath, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Result r;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (ownOut) {
    r.out = ReadFile(outPath);
    std::remove(outPath.c_str());
  }
  r.err = ReadFile(errPath);
  std::remove(inPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

Result Qzc(const std::vector<std::string>& args, const std::string& input = "") {
  return RunProgram(QZC_TOOL, args, input);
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
                                                       {"local", "--help"},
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
      {{"utm", "91", "0"}, "LAT '91' is not a number from -90 to 90"},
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
      {{"site", "1"}, "expected X Y"},
      {{"site", "--utm", "1", "nan"}, "EASTING 'nan' is not a number"},
      {{"showers"}, "expected one FILE, or - for standard input"},
      {{"showers", "a.csv", "b.csv"}, "expected one FILE"},
      {{"showers", "--fast", "-"}, "unknown option '--fast'"},
      {{"showers", "--suffix"}, "--suffix needs a text"},
      {{"showers", "--suffix", "a,b", "-"}, "suffix 'a,b' holds a comma, a quote or a line end"},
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
  EXPECT_EQ(r.err, "");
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
  // WGS-84 is the default; outside UTM's latitudes a warning comes with the 'Z' band.
  EXPECT_EQ(Qzc({"utm", "-35.25", "-69.25"}).out,
            Qzc({"utm", "-35.25", "-69.25", "--ellipsoid=23"}).out);
  const Result polar = Qzc({"utm", "85", "10"});
  EXPECT_EQ(polar.status, 0);
  EXPECT_NE(polar.out.find("Z\n"), std::string::npos);
  EXPECT_NE(polar.err.find("warning"), std::string::npos);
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
const std::vector<std::string> kAdded = {"zenith_deg",  "azimuth_deg", "ra_deg",  "dec_deg",
                                         "gal_l_deg",   "gal_b_deg",   "sgl_deg", "sgb_deg",
                                         "dzenith_deg", "dazimuth_deg"};
const std::vector<std::string> kAddedOfDate = {"zenith_deg",  "azimuth_deg", "ra_deg",
                                               "dec_deg",     "gal_l_deg",   "gal_b_deg",
                                               "dzenith_deg", "dazimuth_deg"};

// Checks every row of `out` against the library, the shower read from the row's own input
// fields (found by the header's names): on the of-date road against the record's methods, on
// the ICRS road against quarn2icrs at the core, icrs2gal and icrs2supergal with the Earth
// orientation `eop`, and the record's local quantities. Returns the number of rows checked.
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
    s.fGPSSecond = static_cast<std::uint32_t>(std::stoul(row[static_cast<std::size_t>(gps)]));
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
    ExpectSame(added[0], s.Theta("deg"), "zenith");
    ExpectSame(added[1], s.Phi("deg"), "azimuth");
    if (icrs) {
      double ra = 0, dec = 0, l = 0, b = 0, sgl = 0, sgb = 0;
      quarn2icrs(s.fX, s.fY, s.fGPSSecond, s.fU, s.fV, &ra, &dec, eop);
      icrs2gal(ra, dec, &l, &b);
      icrs2supergal(ra, dec, &sgl, &sgb);
      ExpectSame(added[2], ra, "ra");
      ExpectSame(added[3], dec, "dec");
      ExpectSame(added[4], l, "l");
      ExpectSame(added[5], b, "b");
      ExpectSame(added[6], sgl, "sgl");
      ExpectSame(added[7], sgb, "sgb");
      added += 2;
    } else {
      ExpectSame(added[2], s.Ra(), "ra");
      ExpectSame(added[3], s.Dec(), "dec");
      ExpectSame(added[4], s.L(), "l");
      ExpectSame(added[5], s.B(), "b");
    }
    if (hasCov) {
      ExpectSame(added[6], s.dTheta("deg"), "dzenith");
      ExpectSame(added[7], s.dPhi("deg"), "dazimuth");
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
  // Vertical (dazimuth infinite), horizontal (u^2 + v^2 = 1 exactly), both ends of the GPS
  // range, and a 3-4-5 direction; on the of-date road what the tool wrote before the ICRS road.
  const std::string input =
      "gps,u,v,cov_uu,cov_vv,cov_uv\n"
      "0,0,0,1e-4,1e-4,0\n"
      "1000000000,1,0,1e-4,1e-4,0\n"
      "4294967295,-0.6,0.8,1e-4,2e-4,-5e-5\n"
      "1167264017,0.3,-0.4,0,0,0\n";
  const Result r = Qzc({"showers", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, true), 4u);
  EXPECT_NE(r.out.find(",inf\n"), std::string::npos);  // the vertical shower's dazimuth
  const Result ofDate = Qzc({"showers", "--frame", "of-date", "-"}, input);
  ASSERT_EQ(ofDate.status, 0) << ofDate.err;
  EXPECT_EQ(ExpectRowsAreTheRecordsValues(ofDate.out, true), 4u);
  EXPECT_EQ(ofDate.out,
            "gps,u,v,cov_uu,cov_vv,cov_uv,zenith_deg,azimuth_deg,ra_deg,dec_deg,gal_l_deg,"
            "gal_b_deg,dzenith_deg,dazimuth_deg\n"
            "0,0,0,1e-4,1e-4,0,0,0,35.492028946056614,-35.2500060828694,-118.6633541956576,"
            "-69.06724795663767,0.5729577951308232,inf\n"
            "1000000000,1,0,1e-4,1e-4,0,90,0,40.051642661548996,-2.865067981868148e-15,"
            "171.34135629728277,-52.33768842237462,9357110891560550,0.5729577951308232\n"
            "4294967295,-0.6,0.8,1e-4,2e-4,-5e-5,90,126.86989764584402,116.85541264876763,"
            "40.791870886565036,178.80097713743675,27.44265165859103,13624159107348884,"
            "0.5374820543990595\n"
            "1167264017,0.3,-0.4,0,0,0,30.000000000000004,-53.13010235415599,63.788905694862144,"
            "-55.73873393780555,-94.36692746821944,-43.840369483395854,0,0\n");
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
            "sgl_deg,sgb_deg,dzenith_deg,dazimuth_deg");
  EXPECT_EQ(lines[1].rfind("0.1,\"a,b\",1000000000,7,0.2,", 0), 0u);
  EXPECT_EQ(lines[2].rfind(" -0.25 ,\"say \"\"hi\"\"\", 1230470096 ,8,+0.5,", 0), 0u);
  // Without any cov_* column the uncertainties are left empty.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 2), ",,");
  TShowerParams s;
  s.fU = 0.2;
  s.fV = 0.1;
  s.fGPSSecond = 1000000000;
  const std::string tail = lines[1].substr(std::string("0.1,\"a,b\",1000000000,7,0.2,").size());
  const auto added = Split(tail, ',');
  ASSERT_EQ(added.size(), 10u);
  double ra = 0, dec = 0, l = 0, b = 0;
  quarn2icrs(0, 0, 1000000000, 0.2, 0.1, &ra, &dec);
  icrs2gal(ra, dec, &l, &b);
  ExpectSame(added[0], s.Theta("deg"), "zenith");
  ExpectSame(added[2], ra, "ra");
  ExpectSame(added[4], l, "l");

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
      "1.5,0.1,0.1,5\n"              // 5
      "4294967296,0.1,0.1,5\n"       // 6
      "1e9,0.1,0.1,5\n"              // 7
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
      "qzc showers: <stdin>:4: gps '-1' is not an unsigned 32-bit integer (0 to 4294967295)",
      "qzc showers: <stdin>:5: gps '1.5' is not an unsigned 32-bit integer (0 to 4294967295)",
      "qzc showers: <stdin>:6: gps '4294967296' is not an unsigned 32-bit integer (0 to "
      "4294967295)",
      "qzc showers: <stdin>:7: gps '1e9' is not an unsigned 32-bit integer (0 to 4294967295)",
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
      "qzc showers: 16 of 19 rows were bad and not written",
  };
  EXPECT_EQ(Split(r.err, '\n'), expected);
  const auto out = Split(r.out, '\n');
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].rfind("1000000000,0.1,0.2,5,", 0), 0u);
  EXPECT_EQ(out[2].rfind("4294967295,-0.3,0.4,-7,", 0), 0u);
  EXPECT_EQ(out[3].rfind("1000000000,0.2,0.2,1,", 0), 0u);
  EXPECT_EQ(ExpectRowsAreTheIcrsValues(r.out, false), 3u);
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
            "qzc showers: 1 of 3 rows were bad and not written\n");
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
  EXPECT_EQ(Split(r.err, '\n'),
            (std::vector<std::string>{"qzc showers: <stdin>:3: the line is longer than 16 MiB",
                                      "qzc showers: 1 of 3 rows were bad and not written"}));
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
  const Result r =
      RunProgram(QZC_TOOL, {"showers", std::string(QZC_SOURCE_DIR) + "/examples/showers.csv"}, "",
                 "/dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << r.err;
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
    EXPECT_EQ(t.header, (std::vector<std::string>{"zenith_deg", "azimuth_deg", "u", "v"}));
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
    double want[4];
    TBatchOptions options;
    options.frame = c.frame;
    sky2local(in, {&want[0], &want[1], &want[2], &want[3]}, options);
    for (int k = 0; k < 4; ++k)
      ExpectSame(t.rows[0][static_cast<std::size_t>(k)], want[k],
                 t.header[static_cast<std::size_t>(k)]);
    if (c.frame == TSkyFrame::kICRS) {
      double u = 0, v = 0, zenith = 0, azimuth = 0;
      icrs2quarn(c.x, c.y, c.gps, c.ra, c.dec, &u, &v, &zenith, &azimuth, c.eop ? &eop : nullptr);
      EXPECT_EQ(want[0], zenith);
      EXPECT_EQ(want[2], u);
    }
  }
  // The first case is the ICRS sky of qzc showers' (u, v) = (0.5, 0) at that second.
  const Table t =
      ReadTable(Qzc({"local", "1000000000", "345.1455787007564", "-30.054827723097127"}).out);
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
    const std::size_t n = t.header.size();
    EXPECT_EQ(
        std::vector<std::string>(t.header.end() - 4, t.header.end()),
        (std::vector<std::string>{"zenith_deg_back", "azimuth_deg_back", "u_back", "v_back"}));
    for (const auto& row : t.rows) {
      ASSERT_EQ(row.size(), n);
      EXPECT_NEAR(Number(row[n - 2]), Number(row[4]), 1e-11) << frame;
      EXPECT_NEAR(Number(row[n - 1]), Number(row[5]), 1e-11) << frame;
      EXPECT_NEAR(Number(row[n - 4]), Number(row[9]), 1e-8) << frame;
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
                "qzc local: 5 of 8 rows were bad and not written"}));
  const auto lines = Split(r.out, '\n');
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "ra_deg,note,dec_deg,gps,x,zenith_deg,azimuth_deg,u,v");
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

TEST(ExampleShowers, AreTheGeneratorsOutput) {
  // examples/showers.csv is `make_showers 3000 1`, kept in the repository for the README.
  const Result r = RunProgram(QZC_MAKE_SHOWERS, {"3000", "1"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == ReadFile(std::string(QZC_SOURCE_DIR) + "/examples/showers.csv"))
      << "regenerate with: make_showers 3000 1 > examples/showers.csv";
}

}  // namespace
