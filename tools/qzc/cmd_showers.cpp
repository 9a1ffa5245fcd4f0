// qzc showers: sky directions and uncertainties of a CSV of reconstructed showers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli.h"
#include "commands.h"
#include "shower_stream.h"

namespace qzc {
namespace {

constexpr const char* kHelp =
    "usage: qzc showers [--suffix TEXT] FILE\n"
    "       qzc showers [--suffix TEXT] -            (read standard input)\n"
    "\n"
    "Reads a CSV of reconstructed showers and writes it to standard output with eight\n"
    "columns added. The first row is a header naming at least the columns\n"
    "  gps     GPS second of the event, a whole number from 0 to 4294967295\n"
    "  u, v    direction cosines of the arrival direction along the site plane's x and y\n"
    "and optionally\n"
    "  x, y    the core in the site plane, metres (read 0 when absent or empty: the sky is\n"
    "          taken at the site-plane origin, so they change no output today)\n"
    "  cov_uu, cov_vv, cov_uv   the covariance of (u, v)\n"
    "in any order among any other columns, which are passed through as they are.\n"
    "\n"
    "Added columns, in degrees:\n"
    "  zenith_deg     zenith angle, asin(sqrt(u^2 + v^2))\n"
    "  azimuth_deg    site-plane azimuth atan2(v, u): from x (east) towards y (north)\n"
    "  ra_deg         right ascension (0 to 360) and\n"
    "  dec_deg        declination, of the date, at the site-plane origin\n"
    "  gal_l_deg      galactic longitude (-180 to 180) and\n"
    "  gal_b_deg      galactic latitude\n"
    "  dzenith_deg    first-order uncertainties of the zenith angle and the azimuth; empty\n"
    "  dazimuth_deg   when the input has no cov_* column (an absent one among others reads 0)\n"
    "Values come from libQZCoordinates' TShowerParams (Theta, Phi, Ra, Dec, L, B, dTheta,\n"
    "dPhi), printed with the fewest digits that read back to the same double.\n"
    "\n"
    "--suffix TEXT is appended to the name of every added column (zenith_deg_2 for _2). An\n"
    "input that already has a column of the added names (say qzc showers' own output) is\n"
    "refused without it, as two columns of one name would be.\n"
    "\n"
    "A bad row (a field too many or too few, gps not such a whole number, u, v or cov_*\n"
    "empty, u, v, x, y or cov_* not a finite number, u^2 + v^2 above 1, a quoting fault, a\n"
    "row over 16 MiB) is reported on standard error with its line number and the reason, and\n"
    "not written; every good row is. Fields may be quoted (\"a,b\", \"\" for a quote) and then\n"
    "span lines; lines end in \\n, \\r\\n or \\r; empty and blank lines are skipped; a row is\n"
    "numbered by the line it starts on. The input is streamed.\n"
    "On a terminal a progress line is drawn on standard error during long runs.\n"
    "\n"
    "Exit status 0 when every row was good, 1 when some row was bad, 2 for wrong usage, a\n"
    "header without gps, u or v or with a column of the added names, or a failure to read\n"
    "or write.\n";

}  // namespace

int ShowersCommand(int argc, char** argv) {
  std::string_view path, suffix;
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return kExitOk;
    }
    std::string_view value;
    bool missing = false;
    if (OptionValue(argc, argv, &i, "suffix", &value, &missing)) {
      if (missing) return Usage("showers", "--suffix needs a text");
      if (value.find_first_of(",\"\r\n") != std::string_view::npos)
        return Usage("showers", "suffix " + Quoted(value) + " holds a comma, a quote or a line end");
      suffix = value;
      continue;
    }
    if (IsOption(arg)) return Usage("showers", "unknown option " + Quoted(arg));
    path = arg;
    ++inputs;
  }
  if (inputs != 1) return Usage("showers", "expected one FILE, or - for standard input");

  ShowerStreamOptions options;
  options.suffix = std::string(suffix);
  std::FILE* in = stdin;
  if (path == "-") {
    options.name = "<stdin>";
  } else {
    // Messages name the file on one line: its control bytes are shown as '?'.
    options.name.clear();
    for (const char c : path) {
      const unsigned char byte = static_cast<unsigned char>(c);
      options.name += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    in = std::fopen(std::string(path).c_str(), "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "qzc showers: cannot open %s: %s\n", options.name.c_str(), std::strerror(errno));
      return kExitUsage;
    }
  }
  struct stat info {};
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    options.inputBytes = static_cast<std::uint64_t>(info.st_size);
  options.progress = isatty(fileno(stderr)) != 0;

  const ShowerStreamResult result = StreamShowers(in, stdout, options);
  if (in != stdin) std::fclose(in);
  return result.status;
}

}  // namespace qzc
