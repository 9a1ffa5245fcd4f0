// qzc showers: sky directions and uncertainties of a CSV of reconstructed showers.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli.h"
#include "commands.h"
#include "shower_stream.h"
#include "sky_options.h"

namespace qzc {
// Turns the command line into one ShowerStreamOptions and one open input, then leaves the reading
// and writing of rows to StreamShowers, whose status becomes the exit status. ReadArguments
// gathers the inputs and is given a local handler for the options particular to this command.
// Usage faults found here return before the input is opened, so they leave standard input unread.
int ShowersCommand(int argc, char** argv) {
  std::vector<std::string_view> inputs;
  std::string_view suffix;
  SkyOptions sky;
  int threads = 0;
  std::uint64_t maxErrors = 100;
  bool quiet = false;
  const auto option = [&](int* i) {
    // The parsers are tried in turn: kArgNotMine alone passes the argument on to the next, while
    // any other value, taken or an error, ends the search.
    if (const int taken = SkyOption("showers", argc, argv, i, &sky); taken != kArgNotMine)
      return taken;
    if (const int taken = StreamOption("showers", argc, argv, i, &threads, &maxErrors);
        taken != kArgNotMine)
      return taken;
    std::string_view value;
    bool missing = false;
    if (!OptionValue(argc, argv, i, "suffix", 's', &value, &missing)) return kArgNotMine;
    if (missing) return Usage("showers", "--suffix needs a text");
    // Any of these characters would need quoting inside a CSV field. An empty suffix passes.
    if (value.find_first_of(",\"\r\n") != std::string_view::npos)
      return Usage("showers", "suffix " + Quoted(value) + " holds a comma, a quote or a line end");
    suffix = value;
    return kArgTaken;
  };
  if (const int status =
          ReadArguments("showers", argc, argv, ShowersHelp(), "--quiet", &quiet, &inputs, option);
      status != kArgsRead)
    return status;
  if (const int status = CheckSkyOptions("showers", sky); status != kArgsRead) return status;
  if (inputs.size() != 1) return Usage("showers", "expected one FILE, or - for standard input");
  const std::string_view path = inputs[0];

  ShowerStreamOptions options;
  options.suffix = std::string(suffix);
  options.sky = sky;
  options.threads = threads;
  options.maxErrors = maxErrors;
#ifdef QZC_PIPELINE_DELAYS
  // The tests' build reads in chunks of QZC_CHUNK_BYTES bytes when that is set: a few bytes put
  // the chunks' ends inside every part of a row.
  if (const char* bytes = std::getenv("QZC_CHUNK_BYTES"); bytes != nullptr)
    options.chunkBytes = static_cast<std::size_t>(std::strtoull(bytes, nullptr, 10));
#endif
  std::FILE* in = stdin;
  if (path == "-") {
    options.name = "<stdin>";
  } else {
    // Messages name the file on one line: its control bytes are shown as '?'.
    options.name.clear();
    for (const char c : path) {
      // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
      // unsigned, it is kept, while a tab (0x09) becomes '?'.
      const unsigned char byte = static_cast<unsigned char>(c);
      options.name += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    in = std::fopen(std::string(path).c_str(), "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "qzc showers: cannot open %s: %s\n", options.name.c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
  }
  struct stat info {};
  // Standard input redirected from a file gets a size too; a pipe, a terminal or an empty file
  // leaves inputBytes at its default.
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    options.inputBytes = static_cast<std::uint64_t>(info.st_size);
  options.progress = ProgressWanted(quiet);

  const ShowerStreamResult result = StreamShowers(in, stdout, options);
  // Only a stream opened here is closed, since an in-process caller may still need stdin.
  if (in != stdin) std::fclose(in);
  return result.status;
}

}  // namespace qzc
