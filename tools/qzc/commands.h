// The subcommands of qzc. Each takes the arguments after its own name (argv[0] is the
// subcommand's name) and returns the process's exit status (see cli.h); none calls exit(), so
// they may be called in-process (they read stdin and write stdout and stderr, the variables).
#ifndef QZC_TOOLS_COMMANDS_H
#define QZC_TOOLS_COMMANDS_H

#include <string_view>
#include <vector>

namespace qzc {

int TimeCommand(int argc, char** argv);      // cmd_time.cpp
int UtmCommand(int argc, char** argv);       // cmd_geo.cpp
int LatLonCommand(int argc, char** argv);    // cmd_geo.cpp
int SiteCommand(int argc, char** argv);      // cmd_geo.cpp
int ShowersCommand(int argc, char** argv);   // cmd_showers.cpp
int ExposureCommand(int argc, char** argv);  // cmd_exposure.cpp
int LeapCommand(int argc, char** argv);      // cmd_leap.cpp
int LocalCommand(int argc, char** argv);     // cmd_local.cpp
int EOPCommand(int argc, char** argv);       // cmd_eop.cpp
int MapCommand(int argc, char** argv);       // cmd_python.cpp
int ReportCommand(int argc, char** argv);    // cmd_python.cpp

// A HEALPix map (RING) as a FITS file through the Python module (cmd_python.cpp): the values go
// to it in a temporary file; the exit status, with one line on standard error for a failure.
int WriteHealpixFits(const char* command, const std::vector<double>& values, const char* unit,
                     double zenithMaxDeg, std::string_view path);

// The whole tool: argv[0] is the program, argv[1] the command (qzc.cpp).
int Main(int argc, char** argv);

}  // namespace qzc

#endif
