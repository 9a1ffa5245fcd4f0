// make_showers: writes a CSV of synthetic reconstructed showers to standard output.
//
//   make_showers [ROWS [SEED]]            defaults 3000 and 1
//   make_showers --mixed ROWS [SEED]      with a note column, bad rows, blank lines, CR and CRLF
//                                         line ends and long rows mixed in (WriteMixedShowers);
//                                         the counts go to standard error as
//                                         "make_showers: rows=R good=G bad=B output_lf=L"
//
// examples/showers.csv is `make_showers 3000 1`; a test keeps the two equal.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "shower_generator.h"

namespace {

bool ParseCount(std::string_view text, unsigned long long* value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  const bool mixed = argc > 1 && std::strcmp(argv[1], "--mixed") == 0;
  if (mixed) {
    --argc;
    ++argv;
  }
  unsigned long long rows = 3000, seed = 1;
  if (argc > 3 || (argc > 1 && !ParseCount(argv[1], &rows)) ||
      (argc > 2 && !ParseCount(argv[2], &seed)) || (mixed && argc < 2)) {
    std::fprintf(
        stderr, "usage: make_showers [--mixed] [ROWS [SEED]]   (whole numbers; defaults 3000 1)\n");
    return 2;
  }
  qzc::MixedShowerCounts counts;
  if (!(mixed ? qzc::WriteMixedShowers(stdout, rows, seed, &counts)
              : qzc::WriteShowers(stdout, rows, seed))) {
    std::fprintf(stderr, "make_showers: cannot write the output\n");
    return 1;
  }
  if (mixed) {
    std::fprintf(stderr, "make_showers: rows=%llu good=%llu bad=%llu output_lf=%llu\n", rows,
                 static_cast<unsigned long long>(counts.good),
                 static_cast<unsigned long long>(counts.bad),
                 static_cast<unsigned long long>(counts.outputLF));
  }
  return 0;
}
