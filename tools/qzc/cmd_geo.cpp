// qzc utm, qzc latlon, qzc site: positions on an ellipsoid, in UTM and in the site plane.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCRanges.h"
#include "SiteConstants.h"
#include "cli.h"
#include "commands.h"

namespace qzc {
namespace {

// The zone number of kQZC::QuarnUTMZone, "19H".
constexpr int kSiteZone = 19;

// Rows 1 to kLastEllipsoid of the table can be chosen; row 0 is the placeholder.
using kQZC::kLastEllipsoid;

// The list of `qzc utm --help`, from the library's table: three columns, read down.
std::string EllipsoidList() {
  constexpr int kColumns = 3;
  constexpr int kRows = (kLastEllipsoid + kColumns - 1) / kColumns;
  std::string text = "Ellipsoids (--ellipsoid N, default " + std::to_string(kQZC::WGS84) + "):\n";
  for (int r = 0; r < kRows; ++r) {
    std::string line;
    for (int c = 0; c < kColumns && 1 + c * kRows + r <= kLastEllipsoid; ++c) {
      const int index = 1 + c * kRows + r;
      std::string name = kQZC::EllipsoidRow(index)->name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      char cell[64];
      std::snprintf(cell, sizeof cell, "%4d %-23s", index, name.c_str());
      line += cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

// "a number from 1 to 23"
std::string EllipsoidRange() { return "a number from 1 to " + std::to_string(kLastEllipsoid); }

// What the UTM grid represents, and where the library's UTMtoLL is measured
// (LatLong_UTMConversion.h, docs/accuracy.md: latitudes -80 to 84, 6 degrees either side of a
// zone's central meridian at most). Northings of either hemisphere lie from 0 to 10000000 m
// (the south's with its false northing); eastings within 400 km of the central meridian hold
// every point of every zone, the widened ones (32V, 31X to 37X) included. A position from
// UTMtoLL outside those latitudes and longitudes (beyond a pole, or where the series no
// longer converges), or NaN, is refused; kSpare leaves room for the series' own error, so
// that every point qzc utm writes reads back.
constexpr double kMinNorthing = kQZC::kUtmNorthingRange.low;
constexpr double kMaxNorthing = kQZC::kUtmNorthingRange.high;
constexpr double kMinEasting = kQZC::kUtmEastingRange.low;
constexpr double kMaxEasting = kQZC::kUtmEastingRange.high;
constexpr double kMinLat = kQZC::kUtmLatitudeRange.low, kMaxLat = kQZC::kUtmLatitudeRange.high;
constexpr double kMaxOffset = 6;  // degrees of longitude from the central meridian
constexpr double kSpare = 1e-5;   // degrees, about a metre

constexpr const char* kUtmHelp =
    "usage: qzc utm [-e N | --ellipsoid N] [--] LAT LON\n"
    "\n"
    "UTM coordinates of a geodetic latitude and longitude in degrees (north and east\n"
    "positive; LAT from -80 to 84, the latitudes of the UTM grid (beyond them the polar\n"
    "caps are UPS's); LON from -180 to 360). One CSV row after a header row:\n"
    "  northing, easting   metres (false northing 10000000 m south of the equator, false\n"
    "                      easting 500000 m on the zone's central meridian)\n"
    "  zone                zone number and band letter, e.g. 19H\n"
    "'--' ends the options, so that a negative LAT may come first: qzc utm -- -35 -69.\n";

constexpr const char* kLatLonHelp =
    "usage: qzc latlon [-e N | --ellipsoid N] [--] NORTHING EASTING ZONE\n"
    "\n"
    "Geodetic latitude and longitude in degrees (north and east positive) of a UTM position:\n"
    "NORTHING from 0 to 10000000 and EASTING from 100000 to 900000 metres, ZONE a zone number\n"
    "1 to 60 and a band letter C to X (no I, O; lower case is read as upper case), e.g. 19H;\n"
    "bands C to M are south of the equator, with the false northing 10000000 m. One CSV row\n"
    "after a header row: lat,lon. A position outside the UTM grid (latitudes -80 to 84,\n"
    "longitudes -180 to 180 within 6 degrees of the zone's central meridian 6 * ZONE - 183)\n"
    "is refused: beyond a pole, or where the projection's series no longer holds.\n";

constexpr const char* kSiteHelp =
    "usage: qzc site [--] X Y\n"
    "       qzc site (-u | --utm) [--] NORTHING EASTING\n"
    "\n"
    "The site plane: the array's frame in metres, x nearly east, y nearly north, origin at\n"
    "UTM 6099203 N, 477256 E of zone 19H. 'qzc site X Y' writes the point's UTM northing,\n"
    "easting and zone and its WGS-84 latitude and longitude (degrees, north and east\n"
    "positive), as one CSV row after a header row: northing,easting,zone,lat,lon. With --utm,\n"
    "the way back: the site-plane x,y of a UTM northing and easting of zone 19H. A point whose\n"
    "UTM lies outside what qzc latlon reads (NORTHING 0 to 10000000, EASTING 100000 to 900000\n"
    "metres), or whose latitude and longitude lie outside the UTM grid, is refused.\n";

constexpr const char* kFooter =
    "\nNumbers are printed with the fewest digits that read back to the same double, in fixed\n"
    "notation where that needs at most 17 digits. Exit status 0, or 2 for wrong usage, input\n"
    "outside what the command can represent (then nothing is written) or a failed write.\n";

// The whole help of a command: its own text, the ellipsoid list for utm and latlon, the footer.
std::string Help(const char* help, bool ellipsoids) {
  return help + (ellipsoids ? "\n" + EllipsoidList() : std::string()) + kFooter;
}

// Arguments of utm and latlon: `count` positionals (else `expected` is reported) and
// --ellipsoid. Returns kArgsRead, or the exit status when the help was printed or wrong usage
// reported.
int ReadArgs(std::string_view command, const char* help, std::size_t count, const char* expected,
             int argc, char** argv, std::vector<std::string_view>* positional, int* ellipsoid) {
  const auto option = [&](int* i) {
    std::string_view value;
    bool missing = false;
    if (!OptionValue(argc, argv, i, "ellipsoid", 'e', &value, &missing)) return kArgNotMine;
    if (missing) return Usage(command, "--ellipsoid needs " + EllipsoidRange());
    if (!ParseInt(value, ellipsoid) || *ellipsoid < kQZC::kFirstEllipsoid ||
        *ellipsoid > kLastEllipsoid)
      return Usage(command, "ellipsoid " + Quoted(value) + " is not " + EllipsoidRange());
    return kArgTaken;
  };
  *ellipsoid = kQZC::WGS84;
  const int status =
      ReadArguments(command, argc, argv, Help(help, true), "", nullptr, positional, option);
  if (status != kArgsRead) return status;
  return positional->size() == count ? kArgsRead : Usage(command, expected);
}

bool Number(std::string_view text, double low, double high, double* value) {
  return ParseDouble(text, value) && *value >= low && *value <= high;  // NaN fails both
}

// Empty when (northing, easting) lies within the grid's numbers, else the reason.
std::string OutsideGrid(double northing, double easting) {
  if (!(northing >= kMinNorthing && northing <= kMaxNorthing))
    return "northing " + DoubleText(northing) + " is outside UTM's 0 to 10000000 m";
  if (!(easting >= kMinEasting && easting <= kMaxEasting))
    return "easting " + DoubleText(easting) + " is outside UTM's 100000 to 900000 m";
  return "";
}

// Empty when (lat, lon) of a position of zone `zone` lies on the grid, else the reason.
std::string OffTheGrid(double lat, double lon, int zone) {
  const double centralMeridian = 6.0 * zone - 183;
  if (lat >= kMinLat - kSpare && lat <= kMaxLat + kSpare && lon >= -180 - kSpare &&
      lon <= 180 + kSpare && std::fabs(lon - centralMeridian) <= kMaxOffset + kSpare)
    return "";
  return "the position (lat " + DoubleText(lat) + ", lon " + DoubleText(lon) +
         ") is outside the UTM grid: latitudes -80 to 84, longitudes -180 to 180 within 6 "
         "degrees of the zone's central meridian " +
         DoubleText(centralMeridian);
}

std::string Row(std::initializer_list<std::string> fields) {
  std::string out;
  for (const std::string& field : fields) {
    if (!out.empty()) out += ',';
    out += field;
  }
  return out + '\n';
}

int Finish(std::string_view command, const std::string& text) {
  return WriteOut(command, text) ? kExitOk : kExitUsage;
}

}  // namespace

int UtmCommand(int argc, char** argv) {
  std::vector<std::string_view> args;
  int ellipsoid = 0;
  if (const int status =
          ReadArgs("utm", kUtmHelp, 2, "expected LAT LON", argc, argv, &args, &ellipsoid);
      status != kArgsRead)
    return status;
  double lat = 0, lon = 0;
  if (!Number(args[0], kMinLat, kMaxLat, &lat))
    return Usage("utm",
                 "LAT " + Quoted(args[0]) +
                     " is not a number from -80 to 84 (UTM's latitudes; the poles are UPS's)");
  if (!Number(args[1], -180, 360, &lon))
    return Usage("utm", "LON " + Quoted(args[1]) + " is not a number from -180 to 360");

  double northing = 0, easting = 0;
  std::string zone;
  LLtoUTM(ellipsoid, lat, lon, northing, easting, zone);
  return Finish("utm",
                "northing,easting,zone\n" + Row({DoubleText(northing), DoubleText(easting), zone}));
}

int LatLonCommand(int argc, char** argv) {
  std::vector<std::string_view> args;
  int ellipsoid = 0;
  if (const int status = ReadArgs("latlon", kLatLonHelp, 3, "expected NORTHING EASTING ZONE", argc,
                                  argv, &args, &ellipsoid);
      status != kArgsRead)
    return status;
  double northing = 0, easting = 0;
  if (!ParseDouble(args[0], &northing) || !std::isfinite(northing))
    return Usage("latlon", "NORTHING " + Quoted(args[0]) + " is not a number (metres)");
  if (!ParseDouble(args[1], &easting) || !std::isfinite(easting))
    return Usage("latlon", "EASTING " + Quoted(args[1]) + " is not a number (metres)");
  // Zone 1 to 60 and an upper-case band letter (the library reads lower case as northern).
  std::string zone(args[2]);
  int number = 0;
  const bool zoneOk = zone.size() >= 2 && zone.size() <= 3 &&
                      ParseInt(std::string_view(zone).substr(0, zone.size() - 1), &number) &&
                      zone[0] != '+' && zone[0] != '-' && number >= 1 && number <= 60;
  char band = zone.empty() ? '\0' : zone.back();
  if (band >= 'a' && band <= 'z') band = static_cast<char>(band - 'a' + 'A');
  if (!zoneOk || band < 'C' || band > 'X' || band == 'I' || band == 'O')
    return Usage("latlon", "ZONE " + Quoted(args[2]) +
                               " is not a zone 1 to 60 followed by a band letter C to X, e.g. 19H");
  zone.back() = band;
  if (const std::string outside = OutsideGrid(northing, easting); !outside.empty())
    return Usage("latlon", outside);

  double lat = 0, lon = 0;
  UTMtoLL(ellipsoid, northing, easting, zone, lat, lon);
  if (const std::string off = OffTheGrid(lat, lon, number); !off.empty())
    return Usage("latlon", off);
  return Finish("latlon", "lat,lon\n" + Row({DoubleText(lat), DoubleText(lon)}));
}

int SiteCommand(int argc, char** argv) {
  bool fromUTM = false;
  std::vector<std::string_view> args;
  if (const int status = ReadArguments("site", argc, argv, Help(kSiteHelp, false), "--utm",
                                       &fromUTM, &args, nullptr, "-u");
      status != kArgsRead)
    return status;
  const char* names[2] = {fromUTM ? "NORTHING" : "X", fromUTM ? "EASTING" : "Y"};
  if (args.size() != 2)
    return Usage("site", fromUTM ? "expected --utm NORTHING EASTING" : "expected X Y");
  double a = 0, b = 0;
  for (int k = 0; k < 2; ++k) {
    double* value = k == 0 ? &a : &b;
    if (!ParseDouble(args[k], value) || !std::isfinite(*value))
      return Usage("site",
                   std::string(names[k]) + " " + Quoted(args[k]) + " is not a number (metres)");
  }

  if (fromUTM) {
    if (const std::string outside = OutsideGrid(a, b); !outside.empty())
      return Usage("site", outside);
    double x = 0, y = 0;
    ne2xy(a, b, &x, &y);
    return Finish("site", "x,y\n" + Row({DoubleText(x), DoubleText(y)}));
  }
  double northing = 0, easting = 0, lat = 0, lon = 0;
  xy2ne(a, b, &northing, &easting);
  if (const std::string outside = OutsideGrid(northing, easting); !outside.empty())
    return Usage("site", "the point's UTM " + outside);
  UTMtoLL(kQZC::WGS84, northing, easting, kQZC::QuarnUTMZone, lat, lon);
  if (const std::string off = OffTheGrid(lat, lon, kSiteZone); !off.empty())
    return Usage("site", "the point's " + off);
  return Finish("site", "northing,easting,zone,lat,lon\n" +
                            Row({DoubleText(northing), DoubleText(easting), kQZC::QuarnUTMZone,
                                 DoubleText(lat), DoubleText(lon)}));
}

}  // namespace qzc
