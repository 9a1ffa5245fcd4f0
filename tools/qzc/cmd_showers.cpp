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
int ShowersCommand(int argc, char** argv) {
  std::string_view path;
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(ShowersHelp().c_str(), stdout);
      return kExitOk;
    }
    if (IsOption(arg)) return Usage("showers", "unknown option " + Quoted(arg));
    path = arg;
    ++inputs;
  }
  if (inputs != 1) return Usage("showers", "expected one FILE, or - for standard input");

  ShowerStreamOptions options;
  std::FILE* in = stdin;
  if (path == "-") {
    options.name = "<stdin>";
  } else {
    options.name = std::string(path);
    in = std::fopen(options.name.c_str(), "rb");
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
