// The subcommands of qzc. Each takes the arguments after its own name (argv[0] is the
// subcommand's name) and returns the process's exit status (see cli.h).
#ifndef QZC_TOOLS_COMMANDS_H
#define QZC_TOOLS_COMMANDS_H

namespace qzc {

int TimeCommand(int argc, char** argv);     // cmd_time.cpp
int UtmCommand(int argc, char** argv);      // cmd_geo.cpp
int LatLonCommand(int argc, char** argv);   // cmd_geo.cpp
int SiteCommand(int argc, char** argv);     // cmd_geo.cpp
int ShowersCommand(int argc, char** argv);  // cmd_showers.cpp

}  // namespace qzc

#endif
