/*
 * Reads leap-second lists, checks them against the compiled-in entries and publishes the table
 * that the GPS and UTC conversions look up. A list passes from ReadFile to ParseLeapSecondsList,
 * which turns accepted entries into steps counted from the GPS epoch. Install then keeps only the
 * steps beyond LeapVal in a LoadedTable, and PutInUse points gLeapTableInUse at it. Publishing
 * comes after the whole list has passed, so a refused list is never in use. gLoadMutex orders the
 * loads, and published tables are never freed, so a reference to one outlives any later load.
 */
#include "LeapTable.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "LeapSeconds.h"
#include "RegularFile.h"
#include "TVornUtil.h"
#include "TimeScale.h"

namespace kVornUtil {
namespace detail {
namespace {

constexpr std::int64_t kNTPToUnix = 2208988800;      // 1900-01-01 to 1970-01-01
constexpr std::int64_t kNTPToGPSEpoch = 2524953600;  // 1900-01-01 to 1980-01-06
constexpr int kTAIMinusUTCAtGPSEpoch = 19;           // so GPS - UTC = TAI - UTC - 19
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kMaxListBytes = 1 << 20;  // the IERS list is about 5 kB
// Bounds of a list's dates and length: leap seconds are announced months ahead, and two a year
// for two centuries would be some 400 entries. Beyond them a list is a mistake, not a table.
constexpr std::int64_t kNTPLimit = 9467107200;  // 2200-01-01 00:00:00 UTC
constexpr std::size_t kMaxEntries = 1000;

// The entries of the IERS list up to 2017-01-01, which the compiled-in table (LeapVal, from
// 1981 on) agrees with: NTP second of the 00:00:00 UTC of the change, TAI - UTC from then on.
struct KnownEntry {
  std::int64_t ntp;
  int taiMinusUTC;
};
// Order matters: the parser compares entry k of a list with kKnown[k], so these must stay
// ascending and without gaps.
constexpr KnownEntry kKnown[] = {
    {2272060800, 10},  // 1972-01-01
    {2287785600, 11},  // 1972-07-01
    {2303683200, 12},  // 1973-01-01
    {2335219200, 13},  // 1974-01-01
    {2366755200, 14},  // 1975-01-01
    {2398291200, 15},  // 1976-01-01
    {2429913600, 16},  // 1977-01-01
    {2461449600, 17},  // 1978-01-01
    {2492985600, 18},  // 1979-01-01
    {2524521600, 19},  // 1980-01-01, before the GPS epoch: no GPS leap second
    {2571782400, 20},  // 1981-07-01, LeapVal[0]
    {2603318400, 21},  // 1982-07-01
    {2634854400, 22},  // 1983-07-01
    {2698012800, 23},  // 1985-07-01
    {2776982400, 24},  // 1988-01-01
    {2840140800, 25},  // 1990-01-01
    {2871676800, 26},  // 1991-01-01
    {2918937600, 27},  // 1992-07-01
    {2950473600, 28},  // 1993-07-01
    {2982009600, 29},  // 1994-07-01
    {3029443200, 30},  // 1996-01-01
    {3076704000, 31},  // 1997-07-01
    {3124137600, 32},  // 1999-01-01
    {3345062400, 33},  // 2006-01-01
    {3439756800, 34},  // 2009-01-01
    {3550089600, 35},  // 2012-07-01
    {3644697600, 36},  // 2015-07-01
    {3692217600, 37},  // 2017-01-01, LeapVal[17]
};
constexpr int kKnownCount = static_cast<int>(sizeof kKnown / sizeof kKnown[0]);
// The ten entries up to 1980-01-01 precede the GPS epoch and have no place in LeapVal: 28 - 10 =
// 18. An entry added to one table alone stops the build here.
static_assert(kKnownCount - 10 == LeapValCount,
              "LeapVal holds the known entries after the GPS epoch");

// The list the compiled-in table agrees with: IERS, updated 2025-07-07, expiring 2026-06-28
// (tzdata 2025b's leap-seconds.list). The expiry's GPS second adds the 18 leap seconds.
constexpr std::int64_t kCompiledExpiryNTP = 3991593600;
constexpr std::int64_t kCompiledUpdatedNTP = 3960835200;
// INT64_MAX as the start of the extra steps means that no instant reaches them, so LeapVal alone
// decides. The expiry on the GPS scale is 3991593600 - 2524953600 + 18 = 1466640018.
constexpr InUseTable kCompiledTable = {INT64_MAX,
                                       INT64_MAX,
                                       nullptr,
                                       0,
                                       kCompiledExpiryNTP,
                                       kCompiledExpiryNTP - kNTPToGPSEpoch + LeapValCount,
                                       kCompiledUpdatedNTP,
                                       "compiled-in",
                                       false};

// A loaded table with the storage its pointers name. Every one ever built stays reachable
// from gLoaded (so a leak checker sees none) and is never freed.
struct LoadedTable {
  // Its pointers name the data of `extra` and `source` in this same object, so a LoadedTable must
  // not be copied, nor its two members changed, once `table` is filled.
  InUseTable table;
  std::vector<LeapStep> extra;
  std::string source;
  const LoadedTable* older;
};
std::mutex gLoadMutex;                 // serialises loads, not the lookups
const LoadedTable* gLoaded = nullptr;  // guarded by gLoadMutex

// --- Texts --------------------------------------------------------------------------------------
// Messages are joined with Cat and numbers written with Decimal: the std::string operators and
// std::to_string that take a literal on the left instantiate std templates of default
// visibility, which the library would then export.

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  // Appends by length, as a view need not end in a NUL. Temporaries such as Decimal(...) live
  // until the full expression of the call ends, so their views hold while this runs.
  for (const std::string_view part : parts) out.append(part.data(), part.size());
  return out;
}

std::string Decimal(std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, plus the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

// "YYYY-MM-DD" and "YYYY-MM-DD hh:mm:ss" of an NTP second (at most 12 digits).
std::string NTPText(std::int64_t ntp, bool withTime) {
  std::tm tm{};
  // Example: 3692217600 - 2208988800 = 1483228800, which breaks down to 2017-01-01 00:00:00. A
  // failed breakdown gives "?", so a message can still be built.
  if (!kQZC::detail::BreakDownUTC(static_cast<long>(ntp - kNTPToUnix), tm)) return "?";
  char text[64];
  if (withTime) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
  }
  return text;
}

// A line as it may be shown in a message: at most 40 characters, control characters as '?',
// bytes beyond ASCII as \xHH (so that a stray byte-order mark shows).
std::string Shown(std::string_view line) {
  std::string out = "'";
  // The limit counts bytes of the input; an escaped byte takes four characters of the output, so
  // the text shown can be longer than 40.
  for (std::size_t k = 0; k < line.size() && k < 40; ++k) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // for control characters.
    const unsigned char c = static_cast<unsigned char>(line[k]);
    if (c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
  }
  if (line.size() > 40) out += "...";
  return out + "'";
}

// --- Parsing ------------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The next blank-separated word of `rest`, which loses it and the blanks before it.
std::string_view NextWord(std::string_view* rest) {
  // At the end of the line both scans stop at once and the word is empty, which is how callers
  // learn that a field is absent.
  std::size_t k = 0;
  while (k < rest->size() && IsBlank((*rest)[k])) ++k;
  std::size_t end = k;
  while (end < rest->size() && !IsBlank((*rest)[end])) ++end;
  const std::string_view word = rest->substr(k, end - k);
  // Only the view moves on; the word returned still points into the caller's text and is valid as
  // long as that text is.
  rest->remove_prefix(end);
  return word;
}

// True for an empty string too. As '\r' counts as a blank, lists with CRLF line ends parse like
// the others.
bool OnlyBlanks(std::string_view s) {
  for (const char c : s) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// An NTP second count: 1 to 12 decimal digits.
bool ReadNTP(std::string_view word, std::int64_t* value) {
  // Twelve digits stay far below the 64-bit limit, so the loop needs no overflow check. The value
  // is written only on success.
  if (word.empty() || word.size() > 12) return false;
  std::int64_t v = 0;
  for (const char c : word) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// TAI - UTC in seconds: an optional sign and 1 to 6 digits.
bool ReadSeconds(std::string_view word, int* value) {
  const bool negative = !word.empty() && word[0] == '-';
  // At most one sign is removed, so "+37" gives 37, while a sign alone leaves an empty word and is
  // refused below. Six digits cannot overflow an int.
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
  if (word.empty() || word.size() > 6) return false;
  int v = 0;
  for (const char c : word) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  *value = negative ? -v : v;
  return true;
}

// The words of a #h line: five words of 1 to 8 hexadecimal digits (some lists drop leading
// zeros), as 40 lowercase digits.
bool ReadHash(std::string_view rest, std::string* hex) {
  hex->clear();
  for (int w = 0; w < 5; ++w) {
    const std::string_view word = NextWord(&rest);
    if (word.empty() || word.size() > 8) return false;
    // Restores dropped leading zeros, so that "1a2b" becomes "00001a2b" and the result can be
    // compared as text with the output of Sha1Hex.
    std::string digits(8 - word.size(), '0');
    for (const char c : word) {
      if (IsDigit(c) || (c >= 'a' && c <= 'f')) {
        digits += c;
      } else if (c >= 'A' && c <= 'F') {
        digits += static_cast<char>(c - 'A' + 'a');
      } else {
        return false;
      }
    }
    *hex += digits;
  }
  // A sixth word makes the line invalid.
  return OnlyBlanks(rest);
}

// An entry as read, with its line number kept so that later messages can point back to it.
struct Entry {
  std::int64_t ntp;
  int taiMinusUTC;
  int line;
};

// GPS - UTC at UTC count `utc` for steps ascending: that of the newest step at or before it.
int LeapOfSteps(const std::vector<LeapStep>& steps, std::int64_t utc) {
  int leap = 0;
  for (const LeapStep& s : steps) {
    // The scan does not stop early: with ascending steps the last match is the newest. Before the
    // first step the count stays 0.
    if (s.utc <= utc) leap = s.leap;
  }
  return leap;
}

// Moves an expiry from the NTP scale to GPS seconds. The parser refuses an expiry before the last
// entry, so for its lists the count added is that of the last step.
std::int64_t ExpiryGPS(const std::vector<LeapStep>& steps, std::int64_t expiryNTP) {
  const std::int64_t utc = expiryNTP - kNTPToGPSEpoch;
  return utc + LeapOfSteps(steps, utc);
}

}  // namespace

// The compiled-in table is in use from the start, so lookups need no load beforehand.
std::atomic<const InUseTable*> gLeapTableInUse{&kCompiledTable};
std::atomic<std::int64_t> gFirstLoadedGPS{INT64_MAX};
std::atomic<std::int64_t> gFirstLoadedUTC{INT64_MAX};

// Reads and checks a whole list; `name` only prefixes the messages. The steps are filled at the
// very end, but the dates are stored as they are met, so after a false return `list` may be partly
// filled and must not be used.
bool ParseLeapSecondsList(std::string_view text, std::string_view name, ParsedList* list,
                          std::string* error) {
  *list = ParsedList();
  const std::string prefix(name);
  auto fail = [&](int line, const std::string& reason) {
    *error =
        line > 0 ? Cat({prefix, ":", Decimal(line), ": ", reason}) : Cat({prefix, ": ", reason});
    return false;
  };
  std::vector<Entry> entries;
  std::string expiryText, updatedText, hashHex, hashed;
  int expiryLine = 0, updatedLine = 0, hashLine = 0;
  int lineNumber = 0;
  // A UTF-8 byte-order mark, as some editors write, is no part of the first line (as in the
  // Earth orientation reader).
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline gives npos; taking the whole text then ends the loop, where
    // end + 1 would wrap to 0 and never advance.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (OnlyBlanks(line)) continue;
    // Only a '#' in the first column opens a comment line. An indented one is taken for a data
    // line and refused there.
    if (line[0] == '#') {
      // A lone "#" has no second character; it gets a blank as its kind and an empty rest, and so
      // passes as a plain comment.
      const char kind = line.size() > 1 ? line[1] : ' ';
      std::string_view rest = line.substr(line.size() > 1 ? 2 : 1);
      if (kind == '@' || kind == '$') {
        const bool expiry = kind == '@';
        // One branch serves both kinds of date; the reference picks the line number to test and
        // set, where 0 means not seen yet.
        int& seen = expiry ? expiryLine : updatedLine;
        const char* what = expiry ? "expiry line (#@)" : "update line (#$)";
        if (seen != 0)
          return fail(lineNumber, Cat({"a second ", what, "; the first is line ", Decimal(seen)}));
        const std::string_view word = NextWord(&rest);
        std::int64_t ntp = 0;
        if (!ReadNTP(word, &ntp) || !OnlyBlanks(rest))
          return fail(lineNumber, Cat({"the ", what,
                                       " does not hold one count of NTP seconds: ", Shown(line)}));
        if (ntp >= kNTPLimit)
          return fail(lineNumber,
                      Cat({"the ", what, " ", NTPText(ntp, true), " is not before 2200-01-01"}));
        // Besides the number, the word is kept as written, because the hash covers the characters:
        // a leading zero would change the digest though not the value.
        seen = lineNumber;
        (expiry ? list->expiryNTP : list->updatedNTP) = ntp;
        (expiry ? expiryText : updatedText) = std::string(word);
      } else if (kind == 'h') {
        if (hashLine != 0)
          return fail(lineNumber,
                      Cat({"a second hash line (#h); the first is line ", Decimal(hashLine)}));
        if (!ReadHash(rest, &hashHex))
          return fail(
              lineNumber,
              Cat({"the hash line (#h) is not five words of hexadecimal digits: ", Shown(line)}));
        // The hash can be compared only after the loop, since dates and entries may follow this
        // line.
        hashLine = lineNumber;
      }
      continue;  // any other '#' line is a comment
    }
    // A data line: NTP seconds, TAI - UTC, then nothing or a comment.
    std::string_view rest = line;
    const std::string_view ntpWord = NextWord(&rest);
    const std::string_view taiWord = NextWord(&rest);
    const std::string_view after = NextWord(&rest);
    Entry e{0, 0, lineNumber};
    // A third word is accepted only if it starts with '#', as in "3692217600 37 # 1 Jan 2017". A
    // '#' joined to the 37 would make that word unreadable as a number.
    if (!ReadNTP(ntpWord, &e.ntp) || !ReadSeconds(taiWord, &e.taiMinusUTC) ||
        (!after.empty() && after[0] != '#')) {
      return fail(lineNumber,
                  Cat({"not an entry \"NTP-seconds TAI-UTC\" nor a comment: ", Shown(line)}));
    }
    // Joins the two words without blanks and exactly as written, the form the digest is taken
    // over. Comments and spacing are left out, so editing them does not upset the hash.
    hashed.append(ntpWord).append(taiWord);
    const std::string date = NTPText(e.ntp, false);
    if (e.ntp >= kNTPLimit)
      return fail(lineNumber, Cat({"entry ", date, " is not before 2200-01-01"}));
    // Tested before the entry is added, so a list of exactly 1000 entries passes and the next one
    // is refused.
    if (entries.size() == kMaxEntries)
      return fail(lineNumber,
                  Cat({"more than ", Decimal(static_cast<std::int64_t>(kMaxEntries)), " entries"}));
    // NTP seconds here count 86400 a day from a midnight, so each midnight is a multiple:
    // 2272060800 is 26297 days.
    if (e.ntp % kSecondsPerDay != 0)
      return fail(lineNumber, Cat({"NTP second ", Decimal(e.ntp),
                                   " is not at 00:00:00 UTC (not a whole number of days)"}));
    const std::size_t k = entries.size();
    if (k > 0) {
      const Entry& before = entries.back();
      // Strictly later, so a repeated date is refused as well. LeapOfSteps relies on this order.
      if (e.ntp <= before.ntp)
        return fail(lineNumber,
                    Cat({"entry ", date, " is not later than that of line ", Decimal(before.line),
                         ", ", NTPText(before.ntp, false), ": the entries must increase"}));
      const int step = e.taiMinusUTC - before.taiMinusUTC;
      // A step of -1 is allowed, so the count may fall; code that uses the loaded steps cannot
      // take it as always growing.
      if (step != 1 && step != -1)
        return fail(lineNumber, Cat({"TAI-UTC steps from ", Decimal(before.taiMinusUTC), " to ",
                                     Decimal(e.taiMinusUTC), " s: each step must be +1 or -1 s"}));
    }
    // The first 28 entries must equal the known ones in both fields. This lets Install drop them
    // and rely on LeapVal. Later entries only have to meet the checks above.
    if (k < static_cast<std::size_t>(kKnownCount) &&
        (e.ntp != kKnown[k].ntp || e.taiMinusUTC != kKnown[k].taiMinusUTC)) {
      return fail(
          lineNumber,
          Cat({"entry ", date, ", TAI-UTC ", Decimal(e.taiMinusUTC), " s, differs from entry ",
               Decimal(static_cast<std::int64_t>(k) + 1), " of the compiled-in table, ",
               NTPText(kKnown[k].ntp, false), ", TAI-UTC ", Decimal(kKnown[k].taiMinusUTC), " s"}));
    }
    entries.push_back(e);
  }
  // The entries present matched kKnown from the start, so their number is the index of the first
  // one missing. The 28 in the message is a literal and does not follow kKnownCount.
  if (entries.size() < static_cast<std::size_t>(kKnownCount)) {
    const KnownEntry& missing = kKnown[entries.size()];
    return fail(0, Cat({"the list stops before the compiled-in entry ", NTPText(missing.ntp, false),
                        ", TAI-UTC ", Decimal(missing.taiMinusUTC), " s (",
                        Decimal(static_cast<std::int64_t>(entries.size())),
                        " entries, 28 up to 2017-01-01 expected)"}));
  }
  if (expiryLine == 0) return fail(0, "no expiry date (a line \"#@ NTP-seconds\")");
  // The length check above ensures that there is a last entry. An expiry equal to it is accepted.
  if (list->expiryNTP < entries.back().ntp)
    return fail(expiryLine, Cat({"the expiry ", NTPText(list->expiryNTP, true),
                                 " precedes the last entry, ", NTPText(entries.back().ntp, false),
                                 " (line ", Decimal(entries.back().line), ")"}));
  if (hashLine != 0) {
    // The digest depends on the order: update date, expiry date, then the entries, wherever their
    // lines stood in the list. Without an update line its part is empty.
    const std::string actual = Sha1Hex(Cat({updatedText, expiryText, hashed}));
    if (actual != hashHex)
      return fail(hashLine, Cat({"the SHA-1 of the data is ", actual,
                                 ", not this hash: the file was changed or damaged"}));
  }
  // False means that the list had no hash line; a hash that did not match has already ended the
  // parse.
  list->hashVerified = hashLine != 0;
  list->steps.clear();
  for (const Entry& e : entries) {
    // Drops the ten entries up to 1980-01-01, which leaves 18 or more steps, the first 18 being
    // those of LeapVal.
    if (e.ntp <= kNTPToGPSEpoch) continue;  // before the GPS epoch
    const std::int64_t utc = e.ntp - kNTPToGPSEpoch;
    const int leap = e.taiMinusUTC - kTAIMinusUTCAtGPSEpoch;
    // Example for 2017-01-01: utc = 3692217600 - 2524953600 = 1167264000, leap = 37 - 19 = 18, gps
    // = 1167264018.
    list->steps.push_back({utc, utc + leap, leap});
  }
  return true;
}

// --- SHA-1 (FIPS 180-4), for the #h line --------------------------------------------------------

std::string Sha1Hex(std::string_view data) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  auto rotl = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  // The message, a 0x80 byte, zeros to 56 mod 64, and the length in bits (big-endian).
  std::string message(data);
  // Taken from the data before padding, as the length field must not count the bytes added below.
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56) message += '\0';
  // These eight bytes complete the last block. A 3-byte message fits in one block; one of 56 bytes
  // has no room left for the length and is padded to 120, giving two blocks.
  for (int k = 7; k >= 0; --k) message += static_cast<char>((bits >> (8 * k)) & 0xff);
  for (std::size_t block = 0; block < message.size(); block += 64) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
      w[t] = 0;
      // The cast keeps a byte from 0x80 up from being sign-extended, which would set the higher
      // bits of the word.
      for (int b = 0; b < 4; ++b)
        w[t] = (w[t] << 8) | static_cast<unsigned char>(message[block + 4 * t + b]);
    }
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f = 0, k = 0;
      if (t < 20) {
        f = (b & c) | (~b & d), k = 0x5A827999u;
      } else if (t < 40) {
        f = b ^ c ^ d, k = 0x6ED9EBA1u;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
      } else {
        f = b ^ c ^ d, k = 0xCA62C1D6u;
      }
      const std::uint32_t next = rotl(a, 5) + f + e + k + w[t];
      // The order matters: each variable takes its neighbour's old value before that one is
      // overwritten, and `next` was computed from all five beforehand.
      e = d, d = c, c = rotl(b, 30), b = a, a = next;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  char hex[41];
  // Each call writes eight digits and a NUL, which the next call overwrites; the last NUL lands in
  // hex[40], hence the 41 characters.
  for (int k = 0; k < 5; ++k) std::snprintf(hex + 8 * k, 9, "%08x", static_cast<unsigned>(h[k]));
  return std::string(hex, 40);
}

namespace {

bool ReadFile(const std::string& path, std::string* text, std::string* error) {
  // The system would read the path only up to a NUL, a file other than the one named.
  if (path.find('\0') != std::string::npos) {
    *error = Cat({path.substr(0, path.find('\0')), "...: the path holds a NUL character"});
    return false;
  }
  using kQZC::detail::FileFault;
  int code = 0;
  const FileFault fault = kQZC::detail::ReadRegularFile(path, kMaxListBytes, text, &code);
  // Built for every outcome but used only where opening or reading failed; the other cases have
  // fixed texts.
  const std::string reason = std::error_code(code, std::generic_category()).message();
  switch (fault) {
    case FileFault::None:
      return true;
    case FileFault::CannotOpen:
      *error = Cat({path, ": cannot open: ", reason});
      return false;
    case FileFault::Directory:
      *error = Cat({path, ": cannot read: a directory, not a file"});
      return false;
    case FileFault::NotRegular:
      *error = Cat({path, ": not a regular file (a FIFO, socket or device): not read"});
      return false;
    case FileFault::TooLarge:
      *error = Cat({path, ": larger than 1 MiB: not a leap-seconds.list"});
      return false;
    // Leaves the switch for the message at the end.
    case FileFault::CannotRead:
      break;
  }
  *error = Cat({path, ": cannot read: ", reason});
  return false;
}

bool ReadList(const std::string& path, ParsedList* list, std::string* error) {
  std::string text;
  // Parsing runs only if the read succeeded, so `error` holds the message of the stage that
  // failed. The path doubles as the name in front of parse messages.
  return ReadFile(path, &text, error) && ParseLeapSecondsList(text, path, list, error);
}

// Describes a parsed list that need not be in use: its steps already include those of LeapVal, so
// they are copied as they are, unlike in PublicOf.
TLeapTable PublicTable(const ParsedList& list, const std::string& source) {
  TLeapTable t;
  t.fSource = source;
  for (const LeapStep& s : list.steps) t.fSteps.push_back({s.utc, s.gps, s.leap});
  t.fExpiryNTP = list.expiryNTP;
  t.fExpiryGPS = ExpiryGPS(list.steps, list.expiryNTP);
  t.fExpiryText = NTPText(list.expiryNTP, true);
  t.fUpdatedNTP = list.updatedNTP;
  t.fHashVerified = list.hashVerified;
  return t;
}

// Called with gLoadMutex held.
void PutInUse(const InUseTable* table) {
  // The release order makes a table's contents, filled in beforehand, visible to a thread that
  // loads this pointer with acquire. The mutex keeps two loads from interleaving their three
  // stores.
  gLeapTableInUse.store(table, std::memory_order_release);
  gFirstLoadedGPS.store(table->extraFromGPS, std::memory_order_relaxed);
  gFirstLoadedUTC.store(table->extraFromUTC, std::memory_order_relaxed);
}

bool SameTable(const InUseTable& t, const std::vector<LeapStep>& extra, const ParsedList& list,
               const std::string& source) {
  // The extra count is compared here, before the loop indexes both sequences with it. The source
  // counts as well: equal lists from two paths are kept as two tables.
  if (source != t.source || t.expiryNTP != list.expiryNTP || t.updatedNTP != list.updatedNTP ||
      t.hashVerified != list.hashVerified || t.extraCount != static_cast<int>(extra.size())) {
    return false;
  }
  for (int k = 0; k < t.extraCount; ++k) {
    // The gps field needs no comparison, being utc + leap in each step the parser makes.
    if (t.extra[k].utc != extra[k].utc || t.extra[k].leap != extra[k].leap) return false;
  }
  return true;
}

// Puts a valid list in use. A table loaded before from the same source with the same contents
// is used again, so memory grows only with the number of distinct lists loaded.
void Install(const ParsedList& list, const std::string& source) {
  // Needs at least LeapValCount steps, which the parser guarantees; with fewer the iterator would
  // pass the end. A list ending at 2017-01-01 leaves this empty, one with a further leap second
  // leaves one step.
  std::vector<LeapStep> extra(list.steps.begin() + LeapValCount, list.steps.end());
  std::lock_guard<std::mutex> lock(gLoadMutex);
  for (const LoadedTable* t = gLoaded; t != nullptr; t = t->older) {
    if (SameTable(t->table, extra, list, source)) {
      PutInUse(&t->table);
      return;
    }
  }
  const std::int64_t expiryGPS = ExpiryGPS(list.steps, list.expiryNTP);
  // The table is filled in only after this, because its pointers must name the vector and string
  // in their final place on the heap.
  auto* loaded = new LoadedTable{InUseTable{}, std::move(extra), source, gLoaded};
  const bool any = !loaded->extra.empty();
  // With no extra step the start is INT64_MAX, as in the compiled-in table, so lookups stay with
  // LeapVal and only expiry, source and the like differ.
  loaded->table = {any ? loaded->extra.front().gps : INT64_MAX,
                   any ? loaded->extra.front().utc : INT64_MAX,
                   loaded->extra.data(),
                   static_cast<int>(loaded->extra.size()),
                   list.expiryNTP,
                   expiryGPS,
                   list.updatedNTP,
                   loaded->source.c_str(),
                   list.hashVerified};
  // Linked into the chain while the lock is held, so that the next load of the same list finds it.
  gLoaded = loaded;
  PutInUse(&loaded->table);
}

}  // namespace
}  // namespace detail

// --- The public functions -----------------------------------------------------------------------

std::int64_t LeapExpiryGPS() { return detail::TableInUse().expiryGPS; }

std::string LeapExpiryText() { return detail::NTPText(detail::TableInUse().expiryNTP, true); }

// The expiry second itself is not past it, the same limit as in LeapExpiryWarning.
bool PastLeapExpiry(std::int64_t gps) { return gps > detail::TableInUse().expiryGPS; }

std::string LeapSource() { return detail::TableInUse().source; }

std::string LeapExpiryWarning(std::int64_t gps) {
  // One reference serves the whole message, so a load by another thread cannot pair the expiry of
  // one table with the source of another.
  const detail::InUseTable& table = detail::TableInUse();
  if (gps <= table.expiryGPS) return std::string();
  // If no UTC text can be given for the second, the parentheses are left out with it.
  const std::string when = detail::ISOTextOf(table, gps);
  return detail::Cat({"GPS second ", detail::Decimal(gps), when.empty() ? "" : " (", when,
                      when.empty() ? "" : " UTC)", " is past ",
                      detail::NTPText(table.expiryNTP, true),
                      " UTC, the expiry of the leap-second table in use (", table.source,
                      "): a leap second announced since then would be missing, and times and sky "
                      "positions off by a second"});
}

namespace {

TLeapTable PublicOf(const detail::InUseTable& table) {
  TLeapTable t;
  t.fSource = table.source;
  for (int k = 0; k < LeapValCount; ++k) {
    const std::int64_t utc = LeapVal[k];
    // LeapVal holds only UTC counts; each of its steps adds one second, so the index gives the
    // count. For k = 0: utc 46828800, gps 46828801, leap 1.
    t.fSteps.push_back({utc, utc + k + 1, k + 1});
  }
  for (int k = 0; k < table.extraCount; ++k) {
    const detail::LeapStep& s = table.extra[k];
    t.fSteps.push_back({s.utc, s.gps, s.leap});
  }
  t.fExpiryNTP = table.expiryNTP;
  t.fExpiryGPS = table.expiryGPS;
  t.fExpiryText = detail::NTPText(table.expiryNTP, true);
  t.fUpdatedNTP = table.updatedNTP;
  t.fHashVerified = table.hashVerified;
  return t;
}

}  // namespace

TLeapTable LeapTableInUse() { return PublicOf(detail::TableInUse()); }

TLeapTable CompiledLeapTable() { return PublicOf(detail::kCompiledTable); }

// Checks and describes a list without putting it in use. `table` is written only on success and
// must not be null; `error` may be.
bool ReadLeapSecondsList(const std::string& path, TLeapTable* table, std::string* error) {
  detail::ParsedList list;
  std::string reason;
  if (!detail::ReadList(path, &list, &reason)) {
    if (error != nullptr) *error = reason;
    return false;
  }
  *table = detail::PublicTable(list, path);
  return true;
}

// The lock is taken only inside Install, so a slow read does not hold up other loads. On failure
// the table in use stays as it was.
bool LoadLeapSecondsList(const std::string& path, std::string* error) {
  detail::ParsedList list;
  std::string reason;
  if (!detail::ReadList(path, &list, &reason)) {
    if (error != nullptr) *error = reason;
    return false;
  }
  detail::Install(list, path);
  return true;
}

bool LoadFreshestLeapSecondsList(const std::vector<std::string>& candidates,
                                 const std::string& explicitPath, std::string* error,
                                 std::string* notes) {
  using detail::Cat;
  auto note = [notes](std::initializer_list<std::string_view> parts) {
    // Each note ends in a newline and is appended, so text already in `notes` is kept.
    if (notes != nullptr) notes->append(Cat(parts)).append(1, '\n');
  };
  // A path named explicitly rules out the candidates: if it is refused, the call fails and neither
  // they nor the compiled-in table are put in use instead.
  if (!explicitPath.empty()) {
    std::string reason;
    if (!LoadLeapSecondsList(explicitPath, &reason)) {
      note({"refused: ", reason});
      if (error != nullptr) *error = reason;
      return false;
    }
    note({explicitPath, ": named explicitly, expires ", LeapExpiryText()});
    note({"in use: ", explicitPath});
    return true;
  }
  note({"compiled-in: expires ", detail::NTPText(detail::kCompiledExpiryNTP, true)});
  detail::ParsedList best, list;
  std::string bestPath;
  // The compiled-in expiry is the mark to beat, so a list no fresher than 3991593600 is never
  // installed.
  std::int64_t bestExpiry = detail::kCompiledExpiryNTP;
  for (const std::string& path : candidates) {
    std::string reason;
    if (!detail::ReadList(path, &list, &reason)) {
      // A bad candidate is only noted; `error` is left alone and the search goes on.
      note({"skipped: ", reason});
      continue;
    }
    note({path, ": expires ", detail::NTPText(list.expiryNTP, true)});
    // With equal expiries the earlier candidate wins, so the order of the paths matters only for
    // ties.
    if (list.expiryNTP > bestExpiry) {
      bestExpiry = list.expiryNTP;
      // A copy is needed, as `list` is reset and filled again for the next candidate.
      best = list;
      bestPath = path;
    }
  }
  if (bestPath.empty()) {
    // This also replaces a list loaded by an earlier call, even one that expires later than the
    // candidates.
    UseCompiledLeapSeconds();
    note({"in use: compiled-in"});
  } else {
    detail::Install(best, bestPath);
    note({"in use: ", bestPath});
  }
  return true;
}

void UseCompiledLeapSeconds() {
  // The mutex is not recursive, so this must not be called with it held. Loaded tables stay in the
  // chain, and loading one of them again reuses it.
  std::lock_guard<std::mutex> lock(detail::gLoadMutex);
  detail::PutInUse(&detail::kCompiledTable);
}

}  // namespace kVornUtil
