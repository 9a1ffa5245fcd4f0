// The options of the commands that put directions on the sky (qzc showers, qzc local): the
// road (--frame) and the Earth orientation of the ICRS road (--dut1, --xp, --yp).
#ifndef QZC_TOOLS_SKY_OPTIONS_H
#define QZC_TOOLS_SKY_OPTIONS_H

#include <string_view>

#include "QZCBatch.h"
#include "QZCIcrs.h"

namespace qzc {

struct SkyOptions {
  TSkyFrame frame = TSkyFrame::kICRS;
  bool earthGiven = false;  // any of --dut1, --xp, --yp; the others then read 0
  TEarthOrientation earth;
};

// The lines of `--help` that describe these options.
extern const char* const kSkyOptionsHelp;

// Offered argv[*i] by ReadArguments: kArgTaken after taking one of the options (and its value),
// kArgNotMine, or the exit status of wrong usage it has reported.
int SkyOption(std::string_view command, int argc, char** argv, int* i, SkyOptions* sky);

// Once every argument is read: Earth orientation is refused with --frame of-date, which has no
// use for it; the ICRS road given none puts the run's IERS table in use
// (SetUpEarthOrientation). kArgsRead, or the exit status of wrong usage or a refused table.
int CheckSkyOptions(std::string_view command, const SkyOptions& sky);

// The frame's name as --frame takes it.
const char* FrameName(TSkyFrame frame);

}  // namespace qzc

#endif
