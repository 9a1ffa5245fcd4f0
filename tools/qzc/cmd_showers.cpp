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
  std::vector<std::string_view> inputs;
  if (const int status = ReadArguments("showers", argc, argv, ShowersHelp(), "", nullptr, &inputs);
      status != kArgsRead)
    return status;
  if (inputs.size() != 1) return Usage("showers", "expected one FILE, or - for standard input");
  const std::string_view path = inputs[0];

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
