// The CSV reader of qzc showers: a streaming reader that is fed the input in chunks of any size
// and yields its rows as fields with their line numbers, or a bad row with its line number and
// reason. Its buffer stays within the limit on a row's length (16 MiB by default) plus one chunk
// when the rows are taken (Next until false) before more input is put in.
//
// What it reads: RFC 4180, with the line ends and blanks found in practice.
//   - Fields are separated by commas. A field that starts with a quote is quoted: it ends at the
//     next quote not doubled, "" inside it reads as one quote, and it may hold commas, CR and LF.
//     Blanks (space, tab) between a closing quote and the comma or line end are dropped. A quote
//     inside an unquoted field is an ordinary byte, and so is every other byte (NUL included).
//   - A row ends at LF, CRLF or a lone CR outside quotes, or at the end of the input.
//   - A UTF-8 byte-order mark (EF BB BF) at the very start of the input is dropped.
//   - A row that is empty or holds only blanks is skipped: it yields nothing.
// Bad rows, reported with their line number; reading goes on with the next row:
//   - kTextAfterQuote: text other than blanks between a closing quote and its comma;
//   - kUnclosedQuote: a quoted field still open at the end of the input (it took the rest of it);
//   - kTooLong: a row longer than the limit (its bytes from its start to the line end that ends
//     it, all its lines counted). Its bytes are dropped up to the first CR or LF at or after the
//     limit, quotes or not, and reading resumes after that line end: so a stray quote costs at
//     most the limit's worth of input, not the rest of it.
// Line numbers: line k begins after the (k-1)th line end of the input (LF, CRLF or lone CR, inside
// quotes or not: the lines an editor shows). A row is numbered by the line it starts on.
//
// Use: put bytes in with Space/Commit (no copy) or Feed, take rows with Next until it returns
// false, put in more; at the end of the input call Finish and take the last rows. The texts of
// the rows taken between two fills stay valid together until the next Space or Feed (a caller
// may gather them into a block); field values only until the next Next (a doubled quote is
// undone in a buffer of the reader's). Not thread-safe; independent readers may be used from
// different threads.
// Pieces of one input may be read by several readers: Borrow reads bytes in place from a row
// start, and Restart puts a reader at a row start found so, the rows before read elsewhere.
#ifndef QZC_TOOLS_CSV_READER_H
#define QZC_TOOLS_CSV_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qzc {

/// Why a row is bad (kNone: it is good).
enum class CsvBad : std::uint8_t { kNone, kTextAfterQuote, kUnclosedQuote, kTooLong };

/// The reason of a bad row as a message: "text follows a quoted field before its comma", "a quoted
/// field has no closing quote", "the line is longer than 16 MiB" (the limit in MiB or in bytes).
/// @param[in] bad the verdict, not kNone
/// @param[in] maxRow the reader's limit, bytes
/// @return the message, without a line number
std::string CsvBadReason(CsvBad bad, std::size_t maxRow);

/// One field of a row.
struct CsvField {
  std::string_view value;  ///< quotes removed, "" read as one quote
  bool quoted = false;     ///< the field was in quotes
};

/// One row yielded by CsvReader::Next.
struct CsvRow {
  std::uint64_t line = 0;        ///< the line the row starts on, 1 for the first
  std::uint64_t lastLine = 0;    ///< the line of its last byte (> line when a quoted field spans
                                 ///< lines; equal to line for a kTooLong row)
  std::string_view text;         ///< its bytes as they came, without the line end that ends it (for
                                 ///< a bad row too); empty for a kTooLong row
  std::vector<CsvField> fields;  ///< its fields, at least one; empty for a bad row
  CsvBad bad = CsvBad::kNone;
};

/// Streaming CSV reader; see the top of this header for what it reads.
class CsvReader {
 public:
  static constexpr std::size_t kDefaultMaxRow = std::size_t{16} << 20;

  /// @param[in] maxRow the longest row taken, bytes (at least 1)
  explicit CsvReader(std::size_t maxRow = kDefaultMaxRow);

  /// Room for the next `bytes` bytes of the input, to be filled and then passed to Commit. Moves
  /// the bytes not yet read: the rows taken before become invalid.
  /// @param[in] bytes size of the room wanted
  /// @return the start of the room
  char* Space(std::size_t bytes);
  /// Adds the first `bytes` bytes written at Space() to the input (0 is allowed).
  /// @param[in] bytes at most what was asked of Space
  void Commit(std::size_t bytes);
  /// Space, a copy of the bytes, Commit.
  /// @param[in] data the next bytes of the input
  /// @param[in] size their number
  void Feed(const char* data, std::size_t size);
  /// The input has ended: the last row may end without a line end, an open quote is a bad row.
  void Finish();

  /// Reads `size` bytes at `data`, not copied, as a stretch of an input that begins at a row
  /// start, line 1 (no byte-order mark looked for), and does not end there: Next takes the rows
  /// that end within it, then RowStart() and Line() tell where the first row not taken begins.
  /// The bytes must stay put until the last Next; Space, Commit and Feed are not to be called.
  /// @param[in] data the bytes
  /// @param[in] size their number, at most the limit (so that no row is too long within them)
  void Borrow(const char* data, std::size_t size);
  /// Drops the bytes put in and not read, and goes on at a row start: input offset `offset`, line
  /// `line` (no byte-order mark looked for), the rows before it read elsewhere.
  /// @param[in] offset input offset of the row start
  /// @param[in] line its line
  void Restart(std::uint64_t offset, std::uint64_t line);

  /// The next row, good or bad.
  /// @param[out] row filled on success. Its text stays valid until the next Space or Feed (so a
  ///             caller may keep the rows of one fill), its field values until the next Next.
  /// @return true with a row; false when the reader needs more input (or, after Finish, at the end)
  bool Next(CsvRow* row);

  /// @return true after Finish once every row has been taken
  bool Done() const { return finished_ && !skipping_ && begin_ == end_; }
  /// @return bytes of the input read so far (rows taken, lines skipped, bytes dropped)
  std::uint64_t Consumed() const { return offset_ + begin_; }
  /// @return the limit, bytes
  std::size_t MaxRow() const { return maxRow_; }
  /// @return input offset of the next row not taken: a row start when not Skipping() and once
  ///         three bytes are in (where a byte-order mark is looked for)
  std::uint64_t RowStart() const { return offset_ + begin_; }
  /// @return the line of RowStart()
  std::uint64_t Line() const { return line_; }
  /// @return true while the bytes of a row over the limit are being dropped
  bool Skipping() const { return skipping_; }

 private:
  enum class Step : std::uint8_t { kRow, kBlank, kMore, kTooLong };
  // The first occurrence of a byte at or after a position, remembered so that the search for the
  // next line end reads each byte of the input once, whatever the rows' lengths.
  struct Memo {
    std::size_t from = 0, at = 0;  // [from, at): no such byte; `at` holds one when `hit`
    bool hit = false;
  };

  std::size_t Find(char c, Memo* memo, std::size_t from);
  std::size_t LineEnd(std::size_t from);
  bool DropBom();
  Step Parse(CsvRow* row);
  Step More(std::size_t recordEndAtLeast) const;
  bool Skip();
  void Unescape(CsvRow* row);

  const char* Data() const { return borrowed_ != nullptr ? borrowed_ : buffer_.data(); }

  std::size_t maxRow_;
  std::vector<char> buffer_;
  const char* borrowed_ = nullptr;  // the bytes read in place, after Borrow
  std::size_t begin_ = 0;           // the next unread byte (the start of the next row)
  std::size_t end_ = 0;             // the end of the bytes put in
  std::uint64_t offset_ = 0;        // bytes of the input before buffer_[0]
  std::uint64_t line_ = 1;          // the line of buffer_[begin_]
  bool finished_ = false;
  bool bomChecked_ = false;
  Memo lf_, cr_;
  // Dropping a row that is too long: up to the first line end at or after the input offset
  // skipTo_; lines counted on the way (a CR already counted when a LF follows it).
  bool skipping_ = false;
  bool skipAfterCR_ = false;
  std::uint64_t skipTo_ = 0;
  std::vector<std::uint32_t> doubled_;  // fields of the row that hold a doubled quote
  std::string unescaped_;               // their values
};

}  // namespace qzc

#endif
