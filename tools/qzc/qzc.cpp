// qzc: the command-line front of libQZCoordinates.
//
//   qzc time GPS_SECOND...          qzc time --utc "YYYY-MM-DD hh:mm:ss"...
//   qzc utm LAT LON                 qzc latlon NORTHING EASTING ZONE
//   qzc site X Y                    qzc site --utm NORTHING EASTING
//   qzc showers FILE|-
//   qzc local GPS RA_DEG DEC_DEG    qzc local FILE|-
//   qzc exposure --zenith-max DEG [--uptime FILE] [--nside N] [--frame icrs|of-date] ...
//   qzc leap [--info]               qzc eop
// Every command also takes --leap-seconds FILE and --eop FILE, after its name or before it.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "QZCVersion.h"
#include "cli.h"
#include "commands.h"

namespace {

constexpr const char* kHelp =
    "usage: qzc [--leap-seconds FILE] [--eop FILE] COMMAND [ARGUMENTS]\n"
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
    "  exposure  the array's exposure on the sky (Sommers, or of an uptime file), as a\n"
    "            declination table or on a HEALPix map\n"
    "  leap      the leap-second table in use, where it came from and its expiry\n"
    "  eop       the Earth orientation table in use (UT1 - UTC, polar motion), its span\n"
    "  map       counts, exposure and significance maps of a showers CSV, FITS and PNG\n"
    "  report    one self-contained HTML page of a run's showers\n"
    "\n"
    "--leap-seconds FILE (before or after the command) gives the leap-second table as an\n"
    "IERS/NIST leap-seconds.list; without it QZC_LEAP_SECONDS may name one, and otherwise the\n"
    "freshest of the compiled-in table and the system's tzdata list is used. An instant past\n"
    "the expiry of the table in use gets one warning on standard error ('qzc leap --help').\n"
    "--eop FILE (before or after the command) gives UT1 - UTC and polar motion as an IERS\n"
    "EOP 14 C04 or finals2000A file (none: no table); without it QZC_EOP may name one, and\n"
    "otherwise the file fixed when the library was built ('qzc eop --help').\n"
    "\n"
    "'qzc COMMAND --help' describes one command; 'qzc --version' prints the version.\n"
    "Results are CSV on standard output, a header row first. Angles are in degrees (right\n"
    "ascension too), lengths in metres; latitudes are north and longitudes east positive;\n"
    "the azimuth of qzc showers counts from the site plane's x (east) towards y (north).\n"
    "A failed write is exit status 2, as wrong usage is.\n";

struct Command {
  std::string_view name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {
    {"time", qzc::TimeCommand},       {"utm", qzc::UtmCommand},
    {"latlon", qzc::LatLonCommand},   {"site", qzc::SiteCommand},
    {"showers", qzc::ShowersCommand}, {"exposure", qzc::ExposureCommand},
    {"leap", qzc::LeapCommand},       {"local", qzc::LocalCommand},
    {"eop", qzc::EOPCommand},         {"map", qzc::MapCommand},
    {"report", qzc::ReportCommand},
};

}  // namespace

int qzc::Main(int argc, char** argv) {
  // Options before the command: --leap-seconds FILE, --eop FILE.
  int at = 1;
  std::string_view leapSeconds, eop;
  for (bool missing = false; at < argc; ++at) {
    if (qzc::OptionValue(argc, argv, &at, "leap-seconds", &leapSeconds, &missing)) {
      if (missing || leapSeconds.empty()) return qzc::Usage("", "--leap-seconds needs a FILE");
    } else if (qzc::OptionValue(argc, argv, &at, "eop", &eop, &missing)) {
      if (missing || eop.empty()) return qzc::Usage("", "--eop needs a FILE (or none)");
    } else {
      break;
    }
  }
  qzc::BeginRun(leapSeconds, eop);
  argc -= at - 1;
  argv += at - 1;
  if (argc < 2) return qzc::Usage("", "expected a command");
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help")
    return qzc::WriteOut("", kHelp) ? qzc::kExitOk : qzc::kExitUsage;
  if (first == "--version") {
    // The tool's own version, and that of the library it runs with.
    const std::string text =
        std::string("qzc ") + QZC_VERSION_STRING + " (libQZCoordinates " + kQZC::Version() + ")\n";
    return qzc::WriteOut("", text) ? qzc::kExitOk : qzc::kExitUsage;
  }
  for (const Command& command : kCommands) {
    if (first != command.name) continue;
    // What the library refuses of the run's setting (a QZC_NUM_THREADS that is not a count),
    // and memory running out where a command does not catch it itself: one line, and what was
    // written stays (standard output is flushed at exit).
    try {
      return command.run(argc - 1, argv + 1);
    } catch (const std::invalid_argument& refused) {
      return qzc::Usage(command.name, refused.what());
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "qzc %s: out of memory\n", std::string(command.name).c_str());
      return qzc::kExitUsage;
    }
  }
  return qzc::Usage("", "unknown command " + qzc::Quoted(first));
}
