#include "csv_reader.h"

#include <algorithm>
#include <cstring>

namespace qzc {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool AllBlank(std::string_view text) {
  for (const char c : text)
    if (!Blank(c)) return false;
  return true;
}

// Line ends in the bytes of a quoted field: each CR, and each LF that does not follow a CR (the
// byte before the first is the opening quote).
std::uint64_t CountLineEnds(const char* p, const char* end) {
  std::uint64_t n = 0;
  for (char before = '"'; p < end; before = *p++) n += *p == '\r' || (*p == '\n' && before != '\r');
  return n;
}

}  // namespace

std::string CsvBadReason(CsvBad bad, std::size_t maxRow) {
  switch (bad) {
    case CsvBad::kTextAfterQuote:
      return "text follows a quoted field before its comma";
    case CsvBad::kUnclosedQuote:
      return "a quoted field has no closing quote";
    case CsvBad::kTooLong: {
      constexpr std::size_t kMiB = std::size_t{1} << 20;
      return "the line is longer than " + (maxRow % kMiB == 0
                                               ? std::to_string(maxRow / kMiB) + " MiB"
                                               : std::to_string(maxRow) + " bytes");
    }
    case CsvBad::kNone:
      break;
  }
  return "the row is good";
}

CsvReader::CsvReader(std::size_t maxRow) : maxRow_(std::max<std::size_t>(maxRow, 1)) {}

char* CsvReader::Space(std::size_t bytes) {
  if (buffer_.size() - end_ < bytes) {
    if (begin_ > 0) {
      // Keep only the unread bytes, at the front.
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      for (Memo* m : {&lf_, &cr_}) {
        if (m->at < begin_) {
          *m = Memo();
        } else {
          m->from = m->from > begin_ ? m->from - begin_ : 0;
          m->at -= begin_;
        }
      }
      offset_ += begin_;
      end_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < bytes) {
      // Doubling, up to what the longest row, its lookahead byte and one more room need: a
      // caller that takes the rows before asking for room never makes it larger than that.
      const std::size_t want = end_ + bytes;
      const std::size_t cap = maxRow_ + 1 + bytes;
      buffer_.resize(std::max(want, std::min(2 * buffer_.size(), cap)));
    }
  }
  return buffer_.data() + end_;
}

void CsvReader::Commit(std::size_t bytes) { end_ += std::min(bytes, buffer_.size() - end_); }

void CsvReader::Feed(const char* data, std::size_t size) {
  if (size == 0) return;
  std::memcpy(Space(size), data, size);
  Commit(size);
}

void CsvReader::Finish() { finished_ = true; }

void CsvReader::Borrow(const char* data, std::size_t size) {
  Restart(0, 1);
  borrowed_ = data;
  end_ = size;
}

void CsvReader::Restart(std::uint64_t offset, std::uint64_t line) {
  borrowed_ = nullptr;
  begin_ = end_ = 0;
  offset_ = offset;
  line_ = line;
  finished_ = false;
  bomChecked_ = true;
  lf_ = cr_ = Memo();
  skipping_ = skipAfterCR_ = false;
  skipTo_ = 0;
}

std::size_t CsvReader::Find(char c, Memo* m, std::size_t from) {
  std::size_t start = from;
  if (m->from <= from && from <= m->at) {
    if (m->hit) return m->at;  // the first at or after m->from, so the first at or after `from`
    start = m->at;             // none in [m->from, m->at)
  } else {
    m->from = from;
  }
  const void* p = start < end_ ? std::memchr(Data() + start, c, end_ - start) : nullptr;
  m->hit = p != nullptr;
  m->at = m->hit ? static_cast<std::size_t>(static_cast<const char*>(p) - Data()) : end_;
  return m->at;
}

std::size_t CsvReader::LineEnd(std::size_t from) {
  return std::min(Find('\n', &lf_, from), Find('\r', &cr_, from));
}

bool CsvReader::DropBom() {
  static constexpr char kBom[] = "\xEF\xBB\xBF";
  const std::size_t have = std::min<std::size_t>(end_ - begin_, 3);
  if (have == 0 || std::memcmp(Data() + begin_, kBom, have) == 0) {
    if (have < 3 && !finished_) return false;  // it may still be one
    if (have == 3) begin_ += 3;
  }
  bomChecked_ = true;
  return true;
}

CsvReader::Step CsvReader::More(std::size_t recordEndAtLeast) const {
  return recordEndAtLeast - begin_ > maxRow_ ? Step::kTooLong : Step::kMore;
}

CsvReader::Step CsvReader::Parse(CsvRow* row) {
  const char* const b = Data();
  const std::size_t s = begin_;
  std::size_t lineEnd = LineEnd(s);
  // A row ends only at a line end or at the end of the input.
  if (lineEnd == end_ && !finished_) return More(end_);

  std::vector<CsvField>& fields = row->fields;
  fields.clear();
  doubled_.clear();
  CsvBad bad = CsvBad::kNone;
  std::uint64_t breaks = 0;  // line ends inside quoted fields
  for (std::size_t pos = s;;) {
    std::size_t next = 0;  // the comma or the line end after the field
    if (pos < lineEnd && b[pos] == '"') {
      std::size_t q = pos + 1;
      bool doubled = false, open = false;
      for (;;) {
        const void* quote = std::memchr(b + q, '"', end_ - q);
        if (quote == nullptr) {
          if (!finished_) return More(end_);
          open = true;  // the rest of the input is the field
          q = end_;
          break;
        }
        q = static_cast<std::size_t>(static_cast<const char*>(quote) - b);
        if (q + 1 == end_ && !finished_) return More(end_);  // is it doubled?
        if (q + 1 < end_ && b[q + 1] == '"') {
          doubled = true;
          q += 2;
          continue;
        }
        break;
      }
      if (q > lineEnd) {
        breaks += CountLineEnds(b + pos + 1, b + q);
        lineEnd = open ? end_ : LineEnd(q + 1);
        if (lineEnd == end_ && !finished_) return More(end_);
      }
      if (doubled) doubled_.push_back(static_cast<std::uint32_t>(fields.size()));
      fields.push_back({{b + pos + 1, q - pos - 1}, true});
      if (open) {
        if (bad == CsvBad::kNone) bad = CsvBad::kUnclosedQuote;
        break;
      }
      next = q + 1;
      while (next < lineEnd && Blank(b[next])) ++next;
      if (next < lineEnd && b[next] != ',') {
        if (bad == CsvBad::kNone) bad = CsvBad::kTextAfterQuote;
        // As a lenient reader does: the rest up to the comma is part of the field.
        const void* comma = std::memchr(b + next, ',', lineEnd - next);
        next = comma != nullptr ? static_cast<std::size_t>(static_cast<const char*>(comma) - b)
                                : lineEnd;
      }
    } else {
      const void* comma = std::memchr(b + pos, ',', lineEnd - pos);
      next = comma != nullptr ? static_cast<std::size_t>(static_cast<const char*>(comma) - b)
                              : lineEnd;
      fields.push_back({{b + pos, next - pos}, false});
    }
    if (next == lineEnd) break;
    pos = next + 1;
  }

  const std::size_t e = lineEnd;  // the row's bytes are [s, e)
  std::size_t terminator = 0;
  if (e < end_) {
    if (b[e] == '\r') {
      if (e + 1 == end_ && !finished_) return More(e);  // CRLF or a lone CR?
      terminator = e + 1 < end_ && b[e + 1] == '\n' ? 2 : 1;
    } else {
      terminator = 1;
    }
  }
  if (e - s > maxRow_) return Step::kTooLong;

  const std::uint64_t line = line_;
  begin_ = e + terminator;
  line_ += breaks + (terminator > 0 ? 1 : 0);
  if (bad == CsvBad::kNone && fields.size() == 1 && !fields[0].quoted && AllBlank(fields[0].value))
    return Step::kBlank;
  row->line = line;
  // The last byte is a line end only in a quoted field open to the end of the input.
  row->lastLine = line + breaks - (e > s && (b[e - 1] == '\n' || b[e - 1] == '\r') ? 1 : 0);
  row->text = {b + s, e - s};
  row->bad = bad;
  if (bad != CsvBad::kNone) {
    fields.clear();
  } else if (!doubled_.empty()) {
    Unescape(row);
  }
  return Step::kRow;
}

void CsvReader::Unescape(CsvRow* row) {
  std::size_t size = 0;
  for (const std::uint32_t k : doubled_) size += row->fields[k].value.size();
  unescaped_.resize(size);
  char* out = unescaped_.data();
  for (const std::uint32_t k : doubled_) {
    const std::string_view raw = row->fields[k].value;
    char* const start = out;
    // Inside a quoted field every quote is the first of a pair.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      *out++ = raw[i];
      if (raw[i] == '"') ++i;
    }
    row->fields[k].value = {start, static_cast<std::size_t>(out - start)};
  }
}

bool CsvReader::Skip() {
  const char* const b = Data();
  std::size_t p = begin_;
  // Up to the limit: every byte is dropped, its line ends counted.
  if (offset_ + p < skipTo_) {
    const std::size_t stop =
        static_cast<std::size_t>(std::min<std::uint64_t>(end_, skipTo_ - offset_));
    for (; p < stop; ++p) {
      line_ += b[p] == '\r' || (b[p] == '\n' && !skipAfterCR_);
      skipAfterCR_ = b[p] == '\r';
    }
    begin_ = p;
    if (offset_ + p < skipTo_) {
      if (!finished_) return false;
      skipping_ = false;  // the input ended inside the row
      return true;
    }
  }
  // Then up to the first line end, quotes or not, and through it.
  const std::size_t q = LineEnd(p);
  if (q == end_) {
    if (q > p) skipAfterCR_ = false;
    begin_ = end_;
    if (!finished_) return false;
    skipping_ = false;
    return true;
  }
  if (b[q] == '\n') {
    line_ += !(q == p && skipAfterCR_);  // the LF of a CRLF whose CR was counted
    begin_ = q + 1;
  } else {
    if (q + 1 == end_ && !finished_) {
      begin_ = q;  // wait for the byte after the CR
      if (q > p) skipAfterCR_ = false;
      return false;
    }
    ++line_;
    begin_ = q + 1 + (q + 1 < end_ && b[q + 1] == '\n' ? 1 : 0);
  }
  skipping_ = false;
  return true;
}

bool CsvReader::Next(CsvRow* row) {
  for (;;) {
    if (skipping_ && !Skip()) return false;
    if (!bomChecked_ && !DropBom()) return false;
    if (begin_ == end_) return false;
    switch (Parse(row)) {
      case Step::kRow:
        return true;
      case Step::kBlank:
        continue;
      case Step::kMore:
        return false;
      case Step::kTooLong:
        row->line = row->lastLine = line_;
        row->text = {};
        row->fields.clear();
        row->bad = CsvBad::kTooLong;
        skipping_ = true;
        skipAfterCR_ = false;
        skipTo_ = offset_ + begin_ + maxRow_;
        return true;
    }
  }
}

}  // namespace qzc
