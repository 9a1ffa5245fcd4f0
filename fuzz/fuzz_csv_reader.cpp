// Fuzz target: qzc's streaming CSV reader (tools/qzc/csv_reader.h, the one qzc showers uses)
// against the reference reader of csv_reference.h, on any bytes cut into chunks anywhere.
//
// Input: byte 0 the reader's limit (0: the default 16 MiB, else that many bytes), bytes 1 to 3
// the sizes of the chunks fed in turn (0: all the rest at once), then the CSV itself. Properties,
// besides no crash, no sanitizer report and no hang:
//   - the reader yields the reference's rows (ExpectedRows): the same line numbers, the same
//     bad-row verdicts, and for good rows the same text and fields, quoted or not;
//   - it asks for no more input once finished, and has then read every byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "csv_reader.h"
#include "csv_reference.h"

namespace {

using qzcfuzz::Check;

void Take(qzc::CsvReader& reader, qzc::CsvRow& row, std::vector<qzcref::Row>* rows) {
  while (reader.Next(&row)) {
    qzcref::Row r;
    r.line = row.line;
    r.lastLine = row.lastLine;
    r.text = std::string(row.text);
    r.bad = row.bad;
    for (const qzc::CsvField& f : row.fields) r.fields.push_back({std::string(f.value), f.quoted});
    rows->push_back(std::move(r));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t maxRow = data[0] == 0 ? qzc::CsvReader::kDefaultMaxRow : data[0];
  const std::size_t chunks[3] = {data[1], data[2], data[3]};
  const std::string_view csv(reinterpret_cast<const char*>(data) + 4, size - 4);

  qzc::CsvReader reader(maxRow);
  qzc::CsvRow row;
  std::vector<qzcref::Row> got;
  for (std::size_t at = 0, k = 0; at < csv.size(); ++k) {
    const std::size_t chunk =
        chunks[k % 3] == 0 ? csv.size() - at : std::min(chunks[k % 3], csv.size() - at);
    reader.Feed(csv.data() + at, chunk);
    at += chunk;
    Take(reader, row, &got);
  }
  reader.Finish();
  Take(reader, row, &got);
  Check(reader.Done() && reader.Consumed() == csv.size(), "every byte read once finished");

  const std::vector<qzcref::Row> expected = qzcref::ExpectedRows(csv, maxRow);
  Check(got.size() == expected.size(), "as many rows as the reference");
  for (std::size_t i = 0; i < got.size(); ++i) {
    const qzcref::Row &g = got[i], &e = expected[i];
    Check(g.line == e.line, "the line a row starts on");
    Check(g.lastLine == e.lastLine, "the line a row ends on");
    Check(g.bad == e.bad, "the bad-row verdict");
    Check(g.text == e.text, "the row's text");
    Check(g.fields == e.fields, "the row's fields");
  }
  return 0;
}
