// make_showers: writes a CSV of synthetic reconstructed showers to standard output.
//
//   make_showers [ROWS [SEED]]      defaults 3000 and 1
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
  unsigned long long rows = 3000, seed = 1;
  if (argc > 3 || (argc > 1 && !ParseCount(argv[1], &rows)) || (argc > 2 && !ParseCount(argv[2], &seed))) {
    std::fprintf(stderr, "usage: make_showers [ROWS [SEED]]   (whole numbers; defaults 3000 1)\n");
    return 2;
  }
  if (!qzc::WriteShowers(stdout, rows, seed)) {
    std::fprintf(stderr, "make_showers: cannot write the output\n");
    return 1;
  }
  return 0;
}
