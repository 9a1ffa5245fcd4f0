// A reference reader of RFC 4180 for the tests of qzc's streaming CSV reader (tools/qzc/
// csv_reader.h): the whole input at once, one byte at a time, as plainly as it can be written.
// Slow, obviously right, and shared by the fuzz target fuzz_csv_reader and test_csv_reader.
//
// ReadRfc4180 reads records as RFC 4180 describes them (quoted fields with "" for a quote,
// commas, CR and LF inside quotes), with CRLF, LF and lone CR as line ends. Where the input
// breaks the RFC it goes on as a lenient reader (Python's csv module) does, and notes what it saw.
// ExpectedRows then applies, in one place, the rules by which qzc's reader departs from such a
// reading; the fuzz target and the tests compare its rows with the reader's, field by field.
#ifndef QZC_FUZZ_CSV_REFERENCE_H
#define QZC_FUZZ_CSV_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_reader.h"

namespace qzcref {

struct Field {
  std::string value;
  bool quoted = false;
  bool operator==(const Field& o) const { return value == o.value && quoted == o.quoted; }
};

// One record of an RFC 4180 reading: bytes [begin, end) of the input, its terminator after.
struct Record {
  std::size_t begin = 0, end = 0, next = 0;  // next: where the following record starts
  std::vector<Field> fields;
  bool textAfterQuote =
      false;               // a byte other than a blank, comma or line end after a closing quote
  bool openAtEnd = false;  // a quoted field still open at the end of the input
};

// Line ends: a LF, and a CR not followed by a LF. lines[p] is the line of byte p (1 for the first).
inline std::vector<std::uint64_t> LinesOf(std::string_view in) {
  std::vector<std::uint64_t> lines(in.size() + 1);
  std::uint64_t line = 1;
  for (std::size_t p = 0; p < in.size(); ++p) {
    lines[p] = line;
    const bool lineEnd =
        in[p] == '\n' || (in[p] == '\r' && (p + 1 == in.size() || in[p + 1] != '\n'));
    if (lineEnd) ++line;
  }
  lines[in.size()] = line;
  return lines;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The record that starts at byte `begin`.
inline Record ReadRecord(std::string_view in, std::size_t begin) {
  Record r;
  r.begin = begin;
  std::size_t p = begin;
  Field field;
  bool fieldStart = true, inQuotes = false, afterQuote = false;
  for (;;) {
    if (p == in.size()) {
      r.openAtEnd = inQuotes;
      r.fields.push_back(field);
      r.end = r.next = p;
      return r;
    }
    const char c = in[p];
    if (inQuotes) {
      if (c == '"' && p + 1 < in.size() && in[p + 1] == '"') {
        field.value += '"';
        p += 2;
      } else if (c == '"') {
        inQuotes = false;
        afterQuote = true;
        ++p;
      } else {
        field.value += c;
        ++p;
      }
      continue;
    }
    if (c == ',') {
      r.fields.push_back(field);
      field = Field();
      fieldStart = true;
      afterQuote = false;
      ++p;
    } else if (c == '\n' || c == '\r') {
      r.fields.push_back(field);
      r.end = p;
      r.next = p + (c == '\r' && p + 1 < in.size() && in[p + 1] == '\n' ? 2 : 1);
      return r;
    } else if (fieldStart && c == '"') {
      inQuotes = true;
      field.quoted = true;
      fieldStart = false;
      ++p;
    } else {
      if (afterQuote && !IsBlank(c)) r.textAfterQuote = true;
      if (!afterQuote || r.textAfterQuote) field.value += c;  // blanks after the quote: kept apart
      fieldStart = false;
      ++p;
    }
  }
}

// What qzc's reader yields.
struct Row {
  std::uint64_t line = 0, lastLine = 0;
  std::string text;
  std::vector<Field> fields;
  qzc::CsvBad bad = qzc::CsvBad::kNone;
};

// The rules by which qzc's reader departs from a plain RFC 4180 reading, all of them:
//   1. A UTF-8 byte-order mark at the very start of the input is not part of the first record.
//   2. A record longer than maxRow bytes (from its first byte to its line end) is a bad row
//      kTooLong; its bytes are dropped up to the first CR or LF at or after its first byte plus
//      maxRow, quotes or not, and reading resumes after that line end (CRLF as one).
//   3. An empty record, or one unquoted field of blanks only, is skipped.
//   4. A record with text after a closing quote is a bad row kTextAfterQuote; one whose quoted
//      field is open at the end of the input (a lenient reader yields it) is kUnclosedQuote.
//      Blanks between a closing quote and its comma or line end are dropped (a lenient reader
//      keeps them in the field).
//   5. A row is numbered by the line of its first byte, and its last line is that of its last.
// Bad rows carry no fields; a kTooLong row no text either, and its last line is its first.
inline std::vector<Row> ExpectedRows(std::string_view in, std::size_t maxRow) {
  const std::vector<std::uint64_t> lines = LinesOf(in);
  std::vector<Row> rows;
  std::size_t p = in.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // rule 1
  while (p < in.size()) {
    const Record r = ReadRecord(in, p);
    Row row;
    row.line = lines[r.begin];
    if (r.end - r.begin > maxRow) {  // rule 2
      row.lastLine = row.line;
      row.bad = qzc::CsvBad::kTooLong;
      rows.push_back(row);
      std::size_t cut = r.begin + maxRow;
      while (cut < in.size() && in[cut] != '\n' && in[cut] != '\r') ++cut;
      p = cut + (cut + 1 < in.size() && in[cut] == '\r' && in[cut + 1] == '\n' ? 2 : 1);
      continue;
    }
    p = r.next;
    bool blank = r.fields.size() == 1 && !r.fields[0].quoted;  // rule 3
    for (const char c : r.fields[0].value) blank = blank && IsBlank(c);
    if (blank) continue;
    row.lastLine = r.end > r.begin ? lines[r.end - 1] : row.line;
    row.text = std::string(in.substr(r.begin, r.end - r.begin));
    if (r.textAfterQuote) {
      row.bad = qzc::CsvBad::kTextAfterQuote;
    } else if (r.openAtEnd) {
      row.bad = qzc::CsvBad::kUnclosedQuote;
    } else {
      row.fields = r.fields;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace qzcref

#endif
