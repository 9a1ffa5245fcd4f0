// The streaming CSV reader of qzc showers (tools/qzc/csv_reader.h): the rows of worked inputs,
// whatever the chunks they arrive in, and random inputs against the reference reader that the
// fuzz target uses (fuzz/csv_reference.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "csv_reference.h"

namespace {

using qzc::CsvBad;
using qzcref::Row;

// The rows a reader takes until it needs more, their lines `shift` on from its own.
void TakeRows(qzc::CsvReader* reader, std::uint64_t shift, std::vector<Row>* rows) {
  qzc::CsvRow row;
  while (reader->Next(&row)) {
    Row r{row.line + shift, row.lastLine + shift, std::string(row.text), {}, row.bad};
    for (const auto& f : row.fields) r.fields.push_back({std::string(f.value), f.quoted});
    rows->push_back(r);
  }
}

// `got` are the rows the reference reader takes of `input` under the limit `maxRow`.
void ExpectTheReferenceRows(const std::vector<Row>& got, const std::string& input,
                            std::size_t maxRow, const std::string& how) {
  const auto expected = qzcref::ExpectedRows(input, maxRow);
  const std::string what = testing::PrintToString(input) + " limit " + std::to_string(maxRow) + how;
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Row &g = got[i], &e = expected[i];
    ASSERT_TRUE(g.line == e.line && g.lastLine == e.lastLine && g.bad == e.bad &&
                g.text == e.text && g.fields == e.fields)
        << what << ", row " << i;
  }
}

// Every row of `input`, fed in chunks of `chunk` bytes (0: at once).
std::vector<Row> ReadAll(const std::string& input, std::size_t chunk = 0,
                         std::size_t maxRow = qzc::CsvReader::kDefaultMaxRow) {
  qzc::CsvReader reader(maxRow);
  std::vector<Row> rows;
  auto take = [&] { TakeRows(&reader, 0, &rows); };
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t n = chunk == 0 ? input.size() : std::min(chunk, input.size() - at);
    reader.Feed(input.data() + at, n);
    at += n;
    take();
  }
  reader.Finish();
  take();
  EXPECT_TRUE(reader.Done());
  EXPECT_EQ(reader.Consumed(), input.size());
  return rows;
}

// A row written as its line and fields; a quoted field is written in quotes, "!reason" a bad row.
struct Expected {
  std::uint64_t line;
  std::vector<std::string> fields;
};

std::vector<Expected> Brief(const std::vector<Row>& rows) {
  std::vector<Expected> out;
  for (const Row& r : rows) {
    Expected e{r.line, {}};
    if (r.bad != CsvBad::kNone) e.fields.push_back("!" + qzc::CsvBadReason(r.bad, 4));
    for (const auto& f : r.fields) e.fields.push_back(f.quoted ? "\"" + f.value + "\"" : f.value);
    out.push_back(e);
  }
  return out;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.line == b.line && a.fields == b.fields;
}

std::ostream& operator<<(std::ostream& os, const Expected& e) {
  os << e.line << ":";
  for (const auto& f : e.fields) os << " [" << f << "]";
  return os;
}

TEST(CsvReader, WorkedInputsInAnyChunks) {
  const std::string kTextAfter = "!text follows a quoted field before its comma";
  const std::string kOpen = "!a quoted field has no closing quote";
  struct Case {
    const char* what;
    std::string input;
    std::vector<Expected> rows;
  };
  const Case cases[] = {
      {"plain rows, LF and no end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"CRLF and lone CR line ends",
       "a\r\nb\rc\r\rd\n",
       {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}, {5, {"d"}}}},
      {"empty fields", ",a,\n,\n", {{1, {"", "a", ""}}, {2, {"", ""}}}},
      {"quoted fields with commas and doubled quotes",
       "\"a,b\",\"say \"\"hi\"\"\",\"\"\n",
       {{1, {"\"a,b\"", "\"say \"hi\"\"", "\"\""}}}},
      {"a quoted LF: one row, numbered by its first line",
       "1,\"x\ny\",2\n3\n",
       {{1, {"1", "\"x\ny\"", "2"}}, {3, {"3"}}}},
      {"quoted CRLF and lone CR", "\"a\r\nb\rc\"\r\nd", {{1, {"\"a\r\nb\rc\""}}, {4, {"d"}}}},
      {"empty and blank lines are skipped",
       "\n \t \r\na\n\r\n  \n\"  \"\n",
       {{3, {"a"}}, {6, {"\"  \""}}}},
      {"a byte-order mark at the start only",
       "\xEF\xBB\xBFh\n\xEF\xBB\xBFx\n",
       {{1, {"h"}}, {2, {"\xEF\xBB\xBFx"}}}},
      {"blanks around fields: kept, but dropped after a closing quote",
       " a , \"b\"  ,c \n",
       {{1, {" a ", " \"b\"  ", "c "}}}},
      {"blanks after the last quoted field", "\"b\" \t\nc", {{1, {"\"b\""}}, {2, {"c"}}}},
      {"a quote inside an unquoted field is a byte", "ab\"c,d\"\n", {{1, {"ab\"c", "d\""}}}},
      {"text after a closing quote: a bad row, then on",
       "1,\"a\"b,2\n3\n",
       {{1, {kTextAfter}}, {2, {"3"}}}},
      {"text after a quote that spans lines", "\"a\nb\"x\n3\n", {{1, {kTextAfter}}, {3, {"3"}}}},
      {"a quote open to the end of the input", "1\n2,\"a\nb\n", {{1, {"1"}}, {2, {kOpen}}}},
      {"a doubled quote at the very end is still open", "\"a\"\"", {{1, {kOpen}}}},
      {"NUL and high bytes are data",
       std::string("a\0b,\xff\n", 6),
       {{1, {std::string("a\0b", 3), "\xff"}}}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk = 0; chunk <= c.input.size(); ++chunk)
      ASSERT_EQ(Brief(ReadAll(c.input, chunk)), c.rows) << c.what << ", chunks of " << chunk;
  }
}

TEST(CsvReader, LastLineOfARow) {
  const auto rows = ReadAll("a\n\"b\r\nc\nd\",e\nf\n\"g\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].lastLine, 1u);
  EXPECT_EQ(rows[1].line, 2u);
  EXPECT_EQ(rows[1].lastLine, 4u);
  EXPECT_EQ(rows[1].text, "\"b\r\nc\nd\",e");
  EXPECT_EQ(rows[2].line, 5u);
  // The open quote's last byte is the LF that ends line 6: the row does not reach line 7.
  EXPECT_EQ(rows[3].line, 6u);
  EXPECT_EQ(rows[3].lastLine, 6u);
  EXPECT_EQ(rows[3].bad, CsvBad::kUnclosedQuote);
}

TEST(CsvReader, ARowOverTheLimitIsDroppedToTheFirstLineEndPastIt) {
  // Limit 4 bytes. A long unquoted row ends where it ends; a quote open past the limit is cut at
  // the first line end past the limit, quotes or not, so that a stray quote costs little.
  const std::string kLong = "!the line is longer than 4 bytes";
  struct Case {
    std::string input;
    std::vector<Expected> rows;
  };
  const Case cases[] = {
      {"abcd\nabcde\nx\n", {{1, {"abcd"}}, {2, {kLong}}, {3, {"x"}}}},
      {"abcdefgh\r\nx", {{1, {kLong}}, {2, {"x"}}}},
      {"\"a\nbcdef\nx\n", {{1, {kLong}}, {3, {"x"}}}},    // cut at the LF after "bcdef"
      {"\"a\r\nb\r\nx\r\n", {{1, {kLong}}, {3, {"x"}}}},  // cut at the CR of line 2
      {"\"ab\"\ny", {{1, {"\"ab\""}}, {2, {"y"}}}},       // 4 bytes: taken
      {"\"abc\"\ny", {{1, {kLong}}, {2, {"y"}}}},         // 5 bytes
      {"      \nx", {{1, {kLong}}, {2, {"x"}}}},          // the limit comes before the blank test
      {"abcdefgh", {{1, {kLong}}}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk = 0; chunk <= c.input.size(); ++chunk)
      ASSERT_EQ(Brief(ReadAll(c.input, chunk, 4)), c.rows) << c.input << ", chunks of " << chunk;
  }
}

// Random inputs of the bytes that matter to CSV, random limits and chunks, against the reference.
// Random inputs of the bytes that matter to CSV (xorshift64), up to `longest` bytes.
struct RandomInputs {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::string Input(std::size_t longest) {
    static const char kBytes[] = {'a',  'b',  ',', ',',  '"',    '"',    '\r',
                                  '\n', '\n', ' ', '\t', '\xEF', '\xBB', '\xBF'};
    std::string input;
    const std::size_t length = Next() % longest;
    if (Next() % 8 == 0) input = "\xEF\xBB\xBF";
    while (input.size() < length) input += kBytes[Next() % sizeof kBytes];
    return input;
  }
};

TEST(CsvReader, RandomInputsAreReadAsTheReferenceReads) {
  RandomInputs random{0x2545F4914F6CDD1Dull};
  const auto next = [&random] { return random.Next(); };
  for (int k = 0; k < 20000; ++k) {
    const std::string input = random.Input(48);
    const std::size_t maxRow = next() % 3 == 0 ? 1 + next() % 12 : qzc::CsvReader::kDefaultMaxRow;
    const std::size_t chunk = next() % 6;
    ExpectTheReferenceRows(ReadAll(input, chunk, maxRow), input, maxRow,
                           " chunks " + std::to_string(chunk));
    if (HasFatalFailure()) return;
  }
}

// An input read by three readers, as qzc showers reads its chunks: the first from the start up
// to a cut, a second in place (Borrow) from the row start where the first stopped, a third from
// the row start where the second stopped (Restart) to the end. Together they take the rows the
// reference takes, with its line numbers.
TEST(CsvReader, ThreeReadersOverPiecesReadAsOne) {
  RandomInputs random{0x9E3779B97F4A7C15ull};
  const auto next = [&random] { return random.Next(); };
  int borrowed = 0;
  for (int k = 0; k < 20000; ++k) {
    const std::string input = random.Input(40);
    const std::size_t maxRow = next() % 4 == 0 ? 1 + next() % 12 : qzc::CsvReader::kDefaultMaxRow;
    const std::size_t cut = next() % (input.size() + 1);
    std::vector<Row> got;
    qzc::CsvReader first(maxRow);
    first.Feed(input.data(), cut);
    TakeRows(&first, 0, &got);
    std::uint64_t start = first.RowStart(), line = first.Line();
    // Past the first three bytes, where a byte-order mark is looked for.
    if (!first.Skipping() && cut >= 3 && start < input.size()) {
      // A stretch of the input after the row start, as a chunk is read in place: no longer than
      // the limit, as a chunk is not.
      const std::size_t stretch = next() % (std::min(input.size() - start, maxRow) + 1);
      qzc::CsvReader second(maxRow);
      second.Borrow(input.data() + start, stretch);
      TakeRows(&second, line - 1, &got);
      EXPECT_FALSE(second.Skipping());
      borrowed += got.size() > 0;
      line += second.Line() - 1;
      start += second.RowStart();
    } else {
      first.Feed(input.data() + cut, input.size() - cut);
      first.Finish();
      TakeRows(&first, 0, &got);
      start = input.size();
    }
    qzc::CsvReader third(maxRow);
    third.Restart(start, line);
    third.Feed(input.data() + start, input.size() - start);
    third.Finish();
    TakeRows(&third, 0, &got);
    EXPECT_TRUE(third.Done());
    EXPECT_EQ(third.Consumed(), input.size());
    ExpectTheReferenceRows(got, input, maxRow, " cut " + std::to_string(cut));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(borrowed, 1000);  // the in-place reader took rows, not only the other two
}

}  // namespace
