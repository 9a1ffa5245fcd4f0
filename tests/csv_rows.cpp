// csv_rows: prints the rows that qzc's CSV reader (tools/qzc/csv_reader.h) yields, one JSON
// object a line, for tests/csv_python_check.py to compare with Python's csv module.
//
//   csv_rows [--chunk N] [--skip N] FILE...
//
// Each file is fed to a new reader in chunks of N bytes (default: the whole file); --skip N
// drops the first N bytes of each file (the fuzz seeds' control bytes). For each file a line
// {"file": NAME}, then one line per row:
//   {"line": L, "last": M, "text": T, "fields": [[VALUE, QUOTED], ...]}   a good row
//   {"line": L, "last": M, "text": T, "bad": REASON}                       a bad row
// Strings hold one character per byte (U+0000 to U+00FF: the bytes read as Latin-1).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "csv_reader.h"

namespace {

void PutJson(std::string_view bytes) {
  std::putchar('"');
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      std::printf("\\%c", b);
    } else if (b < 0x20 || b >= 0x7f) {
      std::printf("\\u%04x", b);
    } else {
      std::putchar(b);
    }
  }
  std::putchar('"');
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t chunk = 0, skip = 0;
  int first = 1;
  for (; first + 1 < argc; first += 2) {
    const std::string option = argv[first];
    if (option == "--chunk") {
      chunk = std::strtoul(argv[first + 1], nullptr, 10);
    } else if (option == "--skip") {
      skip = std::strtoul(argv[first + 1], nullptr, 10);
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: csv_rows [--chunk N] [--skip N] FILE...\n");
    return 2;
  }
  for (int k = first; k < argc; ++k) {
    std::ifstream file(argv[k], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "csv_rows: cannot open %s\n", argv[k]);
      return 2;
    }
    std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    input.erase(0, skip);
    std::printf("{\"file\": ");
    PutJson(argv[k]);
    std::printf("}\n");
    qzc::CsvReader reader;
    qzc::CsvRow row;
    auto take = [&] {
      while (reader.Next(&row)) {
        std::printf("{\"line\": %llu, \"last\": %llu, \"text\": ",
                    static_cast<unsigned long long>(row.line),
                    static_cast<unsigned long long>(row.lastLine));
        PutJson(row.text);
        if (row.bad != qzc::CsvBad::kNone) {
          std::printf(", \"bad\": ");
          PutJson(qzc::CsvBadReason(row.bad, reader.MaxRow()));
        } else {
          std::printf(", \"fields\": [");
          for (std::size_t f = 0; f < row.fields.size(); ++f) {
            std::printf(f == 0 ? "[" : ", [");
            PutJson(row.fields[f].value);
            std::printf(", %s]", row.fields[f].quoted ? "true" : "false");
          }
          std::printf("]");
        }
        std::printf("}\n");
      }
    };
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t n = chunk == 0 ? input.size() : std::min(chunk, input.size() - at);
      reader.Feed(input.data() + at, n);
      at += n;
      take();
    }
    reader.Finish();
    take();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
