// qzc: the command-line front of libQZCoordinates.
//
//   qzc time GPS_SECOND...          qzc time --utc "YYYY-MM-DD hh:mm:ss"...
//   qzc utm LAT LON                 qzc latlon NORTHING EASTING ZONE
//   qzc site X Y                    qzc site --utm NORTHING EASTING
//   qzc showers FILE|-
//   qzc local GPS RA_DEG DEC_DEG    qzc local FILE|-
#include <cstdio>
#include <string_view>

#include "QZCVersion.h"
#include "cli.h"
#include "commands.h"

namespace {

constexpr const char* kHelp =
    "usage: qzc COMMAND [ARGUMENTS]\n"
    "\n"
    "Coordinate and time conversions of libQZCoordinates for a cosmic-ray air-shower array.\n"
    "\n"
    "Commands:\n"
    "  time      GPS seconds to UTC, Unix second, Julian dates and leap seconds (--utc: back)\n"
    "  utm       latitude and longitude to UTM northing, easting and zone\n"
    "  latlon    UTM northing, easting and zone to latitude and longitude\n"
    "  site      site-plane x, y to UTM and latitude, longitude (--utm: back)\n"
    "  showers   zenith, azimuth, equatorial, galactic and supergalactic directions and\n"
    "            uncertainties of a CSV of reconstructed showers (ICRS, or --frame of-date)\n"
    "  local     the way back: sky directions at GPS seconds to zenith, site-plane azimuth\n"
    "            and direction cosines\n"
    "\n"
    "'qzc COMMAND --help' describes one command; 'qzc --version' prints the version.\n"
    "Results are CSV on standard output, a header row first. Angles are in degrees,\n"
    "lengths in metres.\n";

struct Command {
  std::string_view name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {
    {"time", qzc::TimeCommand}, {"utm", qzc::UtmCommand},         {"latlon", qzc::LatLonCommand},
    {"site", qzc::SiteCommand}, {"showers", qzc::ShowersCommand}, {"local", qzc::LocalCommand},
};

}  // namespace

int qzc::Main(int argc, char** argv) {
  if (argc < 2) return qzc::Usage("", "expected a command");
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::fputs(kHelp, stdout);
    return qzc::kExitOk;
  }
  if (first == "--version") {
    // The tool's own version, and that of the library it runs with.
    std::printf("qzc %s (libQZCoordinates %s)\n", QZC_VERSION_STRING, kQZC::Version());
    return qzc::kExitOk;
  }
  for (const Command& command : kCommands)
    if (first == command.name) return command.run(argc - 1, argv + 1);
  return qzc::Usage("", "unknown command " + qzc::Quoted(first));
}
