/*
 * Turns the sky options of a command line into a SkyOptions and checks them as a whole. SkyOption
 * is offered one argument at a time and judges each value alone, while CheckSkyOptions runs after
 * the last one, since the options may come in any order. The two are linked by earthGiven, which
 * records that an orientation value was given, whatever its size.
 */
#include "sky_options.h"

#include <cmath>
#include <string>

#include "QZCRanges.h"
#include "cli.h"

namespace qzc {

// The limits here are typed by hand, whereas SkyOption takes its own from QZCRanges.h, so a
// changed range must be changed here too.
const char* const kSkyOptionsHelp =
    "  --frame icrs|of-date   the road of the sky coordinates: icrs (the default), the\n"
    "                         standard frame of QZCIcrs.h (IAU 2006/2000A with ERFA); of-date,\n"
    "                         the mean equator and equinox of the date of TShowerParams (no\n"
    "                         precession, nutation or aberration), as before the ICRS road\n"
    "  --dut1 SECONDS         icrs only: UT1 - UTC, -0.9 to 0.9 s (IERS Bulletin A)\n"
    "  --xp ARCSEC, --yp ARCSEC   icrs only: polar motion, -1 to 1 arcsec (IERS). Not given,\n"
    "                         all three come from the IERS table in use (--eop FILE, qzc eop),\n"
    "                         0 without one, which costs up to 13.5 arcsec of right ascension\n"
    "                         for DUT1 and a few tenths for the pole; one given, the others\n"
    "                         read 0. Instants outside that table get one warning after the\n"
    "                         last row, naming the first of them and their count\n";

// Every value but kICRS reads as of-date, so a third road would need its own case here and in
// SkyOption.
const char* FrameName(TSkyFrame frame) { return frame == TSkyFrame::kICRS ? "icrs" : "of-date"; }

int SkyOption(std::string_view command, int argc, char** argv, int* i, SkyOptions* sky) {
  std::string_view value;
  bool missing = false;
  if (OptionValue(argc, argv, i, "frame", &value, &missing)) {
    if (missing) return Usage(command, "--frame needs icrs or of-date");
    if (value == "icrs") {
      sky->frame = TSkyFrame::kICRS;
    } else if (value == "of-date") {
      sky->frame = TSkyFrame::kOfDate;
    } else {
      return Usage(command, "frame " + Quoted(value) + " is not icrs or of-date");
    }
    return kArgTaken;
  }
  // Pairs each option with the member it sets, so that one loop serves all three. Only the range's
  // high end is kept, which presumes ranges symmetric about zero.
  struct Number {
    const char* name;
    double limit;
    const char* unit;
    double TEarthOrientation::*field;
  };
  // DUT1 stays within 0.9 s by the definition of UTC; the pole has stayed within 0.6 arcsec of
  // its origin since 1962, so a value beyond 1 is taken for a mistake of units (mas).
  const Number numbers[] = {
      {"dut1", kQZC::kDUT1Range.high, kQZC::kDUT1Range.unit, &TEarthOrientation::fDUT1},
      {"xp", kQZC::kPolarMotionRange.high, kQZC::kPolarMotionRange.unit, &TEarthOrientation::fXp},
      {"yp", kQZC::kPolarMotionRange.high, kQZC::kPolarMotionRange.unit, &TEarthOrientation::fYp}};
  for (const Number& n : numbers) {
    if (!OptionValue(argc, argv, i, n.name, &value, &missing)) continue;
    const std::string limits = std::string(" from -") + DoubleText(n.limit) + " to " +
                               DoubleText(n.limit) + " (" + n.unit + ")";
    if (missing) return Usage(command, std::string("--") + n.name + " needs a number" + limits);
    double x = 0;
    // The comparison is negated so that a NaN, which fails every comparison, is refused too. The
    // limits themselves pass: with a limit of 0.9, -0.9 is taken and 0.95 refused.
    if (!ParseDouble(value, &x) || !(std::fabs(x) <= n.limit))
      return Usage(command,
                   std::string(n.name) + " " + Quoted(value) + " is not a number" + limits);
    sky->earth.*n.field = x;
    // Set even for a value of 0, so `--dut1 0` keeps CheckSkyOptions from turning to the IERS
    // table.
    sky->earthGiven = true;
    return kArgTaken;
  }
  return kArgNotMine;
}

int CheckSkyOptions(std::string_view command, const SkyOptions& sky) {
  if (sky.earthGiven && sky.frame != TSkyFrame::kICRS)
    return Usage(command, "--dut1, --xp and --yp serve --frame icrs only");
  // The IERS table is read only where the road takes it.
  if (sky.frame == TSkyFrame::kICRS && !sky.earthGiven) return SetUpEarthOrientation(command);
  return kArgsRead;
}

}  // namespace qzc
