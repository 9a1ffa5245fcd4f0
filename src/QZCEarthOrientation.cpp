#include "QZCEarthOrientation.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "LeapTable.h"
#include "Numeric.h"
#include "QZCConfiguredEOP.h"
#include "RegularFile.h"
#include "SiteConstants.h"
#include "TimeScale.h"

namespace kEOP {
namespace {

// --- The table ----------------------------------------------------------------------------------

// One day of the table: the values at 0h UTC and their change to the next day, the leap
// second taken out of UT1 - UTC, so that a query is one multiply-add per value on one row.
struct Row {
  double fValue[3];     // UT1 - UTC (s), x, y (arcsec)
  double fChange[3];    // to the next row (0 on the last row)
  bool fNextPredicted;  // the next row is a prediction: astropy's status is the later row's
  int fLine;            // the line it was read from, for the messages of a later check
};

// Immutable once published; shared by the threads that query it, freed by the last release.
struct Table {
  mutable std::atomic<long> fReferences{1};
  Kind fKind = Kind::None;
  std::string fName;
  int fFirstMJD = 0;
  int fLastMJD = 0;
  int fLastObservedMJD = 0;
  std::vector<Row> fRows;
};

// The table in use and the count of the tables published, changed together under the mutex.
// A reference count of its own rather than std::shared_ptr: the control block of shared_ptr is
// a polymorphic type of namespace std, whose type information every unit that uses it exports
// from the shared library. The mutex is taken by loads, by Info and by a thread's first query
// after a change (a load, or a new leap-second table); every other query reads the generation
// and the leap-second table in use (two atomic loads) and its own thread's counted pointer.
const Table* gTable = nullptr;
std::uint64_t gPublished = 0;
std::atomic<std::uint64_t> gGeneration{0};  // = gPublished, readable without the mutex
std::mutex gMutex;

// The leap-second table in use: its identity tells whether the table was checked against it
// (a list loaded again from the same path with the same contents keeps its identity).
inline const void* LeapInUse() { return &kVornUtil::detail::TableInUse(); }

// How the table came to be chosen; under gMutex. The held table is the one chosen, whether or
// not it passes the leap-second table in use: gTable is the held table when it passes, else
// nullptr, so that it comes back when a leap-second table it passes is in use again.
struct Choice {
  bool fMade = false;  // false until the default is chosen or a call chooses
  Origin fOrigin = Origin::None;
  const Table* fHeld = nullptr;        // one counted reference, or nullptr
  const void* fCheckedLeap = nullptr;  // the leap-second table of the last check
  std::string fTried;                  // with no table: the file refused or missing
  std::string fNote;                   // with no table: why
};
Choice gChoice;

void Release(const Table* t) {
  if (t != nullptr && t->fReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

// Puts `table` (or nullptr) in use, with a reference of its own; the caller holds gMutex.
void PublishLocked(const Table* table) {
  if (table != nullptr) table->fReferences.fetch_add(1, std::memory_order_relaxed);
  const Table* old = gTable;
  gTable = table;
  gGeneration.store(++gPublished, std::memory_order_release);
  Release(old);
}

// Makes `table` (its one reference handed over, or nullptr) the choice and puts it in use;
// the caller holds gMutex.
void ChooseLocked(Origin origin, const Table* table, const void* leap, std::string tried,
                  std::string note) {
  Release(gChoice.fHeld);
  gChoice.fMade = true;
  gChoice.fOrigin = origin;
  gChoice.fHeld = table;
  gChoice.fCheckedLeap = leap;
  gChoice.fTried = std::move(tried);
  gChoice.fNote = std::move(note);
  PublishLocked(table);
}

void SettleLocked();

// A counted reference to the table in use (nullptr for none), its generation and the
// leap-second table it was checked against, the choice settled first.
const Table* Acquire(std::uint64_t& generation, const void*& leap) {
  const std::lock_guard<std::mutex> lock(gMutex);
  SettleLocked();
  if (gTable != nullptr) gTable->fReferences.fetch_add(1, std::memory_order_relaxed);
  generation = gPublished;
  leap = gChoice.fCheckedLeap;
  return gTable;
}

// The table in use for this thread's query. A thread that has seen the last change uses its
// own counted pointer; the fast path reads only a trivially destructible thread-local (no
// guard), and the owner, whose end releases the reference, is touched after a change only.
struct ThreadView {
  const Table* fTable;
  std::uint64_t fGeneration;
  const void* fLeap;  // nullptr: this thread has not asked yet
};
thread_local ThreadView tView{nullptr, 0, nullptr};

struct ThreadOwner {
  const Table* fTable = nullptr;
  ~ThreadOwner() { Release(fTable); }
};

[[gnu::noinline, gnu::cold]] const Table* Refresh() {
  thread_local ThreadOwner owner;
  std::uint64_t generation = 0;
  const void* leap = nullptr;
  const Table* table = Acquire(generation, leap);
  Release(owner.fTable);
  owner.fTable = table;
  tView = {table, generation, leap};
  return table;
}

inline const Table* Current() {
  const std::uint64_t generation = gGeneration.load(std::memory_order_acquire);
  const ThreadView view = tView;
  return view.fGeneration == generation && view.fLeap == LeapInUse() ? view.fTable : Refresh();
}

// --- Steps of UTC -------------------------------------------------------------------------------

constexpr int kGPSEpochMJD = 44244;   // 1980-01-06
constexpr int kUnixEpochMJD = 40587;  // 1970-01-01

// Steps of UTC against TAI before the GPS epoch, at 0h of the day given: the history of
// TAI - UTC (IERS, Bulletin C; USNO tai-utc.dat). Between steps UTC ran at an offset rate until
// 1972, which shows in UT1 - UTC as part of its daily change; the rate changes of 1962-01-01,
// 1964-01-01 and 1966-01-01 kept UTC continuous.
struct UTCStep {
  int fMJD;
  double fStep;  // s: UT1 - UTC grows by this much at that 0h
};
constexpr UTCStep kStepsBeforeGPS[] = {
    {37512, -0.05},     // 1961-08-01
    {38334, 0.1},       // 1963-11-01
    {38486, 0.1},       // 1964-04-01
    {38639, 0.1},       // 1964-09-01
    {38761, 0.1},       // 1965-01-01
    {38820, 0.1},       // 1965-03-01
    {38942, 0.1},       // 1965-07-01
    {39004, 0.1},       // 1965-09-01
    {39887, -0.1},      // 1968-02-01
    {41317, 0.107758},  // 1972-01-01: TAI - UTC to exactly 10 s
    {41499, 1},         // 1972-07-01, the first leap second
    {41683, 1},         // 1973-01-01
    {42048, 1},         // 1974-01-01
    {42413, 1},         // 1975-01-01
    {42778, 1},         // 1976-01-01
    {43144, 1},         // 1977-01-01
    {43509, 1},         // 1978-01-01
    {43874, 1},         // 1979-01-01
    {44239, 1},         // 1980-01-01
};

// The step of UTC at 0h of day `mjd`: from the fixed history before the GPS epoch, from the
// leap-second table in use after it.
double UTCStepAt(int mjd) {
  if (mjd < kGPSEpochMJD) {
    for (const UTCStep& s : kStepsBeforeGPS) {
      if (s.fMJD == mjd) return s.fStep;
    }
    return 0;
  }
  const std::int64_t utc = static_cast<std::int64_t>(mjd - kGPSEpochMJD) * 86400;
  return kQZC::detail::LeapAtUTC(utc) - kQZC::detail::LeapAtUTC(utc - 1);
}

// --- Calendar -----------------------------------------------------------------------------------

struct Date {
  int fYear, fMonth, fDay;
};

// Proleptic Gregorian date of an MJD (days from 1970-01-01 by the civil-from-days algorithm
// of H. Hinnant, "chrono-compatible low-level date algorithms").
Date DateOfMJD(int mjd) {
  const int z = mjd - kUnixEpochMJD + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int day = doy - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string DateText(const Date& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.fYear, d.fMonth, d.fDay);
  return buffer;
}

// --- Fields -------------------------------------------------------------------------------------

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ParseDouble(std::string_view s, double& value) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool ParseInt(std::string_view s, int& value) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The blank-separated fields of a line: the first kMaxTokens kept, all counted.
constexpr int kMaxTokens = 16;
struct Tokens {
  std::string_view fField[kMaxTokens];
  int fCount = 0;
  explicit Tokens(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i == start) break;
      if (fCount < kMaxTokens) fField[fCount] = line.substr(start, i - start);
      ++fCount;
    }
  }
};

// Decimal text of an int (std::to_string would export a table of digits of namespace std).
std::string Int(long n) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%ld", n);
  return buffer;
}

// Columns `first` to `last` (counted from 1, as the IERS ReadMe files count bytes), blanks
// trimmed; empty where the line is shorter.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return Trim(line.substr(first - 1, last - first + 1));
}

char Column(std::string_view line, std::size_t at) {
  return line.size() >= at ? line[at - 1] : ' ';
}

// --- Reading ------------------------------------------------------------------------------------

// One day as read, before validation.
struct Day {
  int fLine;
  int fMJD;
  double fDUT1, fX, fY;
  bool fPredicted;
};

// A refusal: the line and the reason.
struct Fault {
  int fLine = 0;
  std::string fReason;
};

std::string Number(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.7g", x);
  return buffer;
}

// The MJD of a line, and that its calendar date is that day. `twoDigitYear`: finals2000A
// writes the year modulo 100.
bool CheckMJD(double mjdValue, int year, int month, int day, bool twoDigitYear, int& mjd,
              std::string& reason) {
  if (!(mjdValue >= 0 && mjdValue <= 200000) || mjdValue != std::floor(mjdValue)) {
    reason = "MJD " + Number(mjdValue) + " is not a whole day from 0 to 200000";
    return false;
  }
  mjd = static_cast<int>(mjdValue);
  const Date d = DateOfMJD(mjd);
  const bool same = (twoDigitYear ? d.fYear % 100 == year : d.fYear == year) && d.fMonth == month &&
                    d.fDay == day;
  if (!same) {
    reason = "the date of the line is not that of MJD " + Int(mjd) + ", " + DateText(d);
    return false;
  }
  return true;
}

// A data line of the EOP 14 C04 series: 16 numbers, FORMAT(3(I4),I7,2(F11.6),2(F12.7),
// 2(F11.6),2(F11.6),2(F11.7),2(F12.6)); the blanks that the format puts between them are
// where the line is split.
bool LooksLikeC04(std::string_view line) {
  const Tokens tokens(line);
  if (tokens.fCount != 16) return false;
  int n = 0;
  double x = 0;
  for (int k = 0; k < 4; ++k) {
    if (!ParseInt(tokens.fField[k], n)) return false;
  }
  for (int k = 4; k < 16; ++k) {
    if (!ParseDouble(tokens.fField[k], x)) return false;
  }
  return true;
}

bool ReadC04(std::string_view line, int lineNumber, Day& out, std::string& reason) {
  static const char* const kNames[16] = {
      "year",          "month",     "day",      "MJD",     "x",       "y",
      "UT1-UTC",       "LOD",       "dX",       "dY",      "x error", "y error",
      "UT1-UTC error", "LOD error", "dX error", "dY error"};
  const Tokens tokens(line);
  if (tokens.fCount != 16) {
    reason =
        "expected the 16 numbers of an EOP 14 C04 line, found " + Int(tokens.fCount) + " fields";
    return false;
  }
  int date[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (!ParseInt(tokens.fField[k], date[k])) {
      reason = std::string("the ") + kNames[k] + " '" + std::string(tokens.fField[k]) +
               "' is not a whole number";
      return false;
    }
  }
  double numbers[16] = {};
  for (int k = 3; k < 16; ++k) {
    if (!ParseDouble(tokens.fField[k], numbers[k])) {
      reason = std::string("the ") + kNames[k] + " '" + std::string(tokens.fField[k]) +
               "' is not a finite number";
      return false;
    }
  }
  out.fLine = lineNumber;
  out.fX = numbers[4];
  out.fY = numbers[5];
  out.fDUT1 = numbers[6];
  out.fPredicted = false;
  return CheckMJD(numbers[3], date[0], date[1], date[2], false, out.fMJD, reason);
}

// finals2000A, columns as in its ReadMe: date 1-6 (I2 year, month, day), MJD 8-15, polar
// motion flag 17, x 19-27, y 38-46, UT1 - UTC flag 58, UT1 - UTC 59-68; Bulletin B x 135-144,
// y 145-154, UT1 - UTC 155-165.
bool IsFlag(char c) { return c == 'I' || c == 'P'; }

bool LooksLikeFinals(std::string_view line) {
  double mjd = 0;
  return ParseDouble(Columns(line, 8, 15), mjd) && Column(line, 13) == '.' &&
         IsFlag(Column(line, 17)) && IsFlag(Column(line, 58));
}

// 1: a kept row; 0: a row astropy drops (no Bulletin A UT1 - UTC or no polar-motion flag);
// -1: a fault.
int ReadFinals(std::string_view line, int lineNumber, Day& out, std::string& reason) {
  int date[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (!ParseInt(Columns(line, 1 + 2 * k, 2 + 2 * k), date[k])) {
      reason = "columns 1-6 are not a date YYMMDD";
      return -1;
    }
  }
  double mjdValue = 0;
  if (!ParseDouble(Columns(line, 8, 15), mjdValue)) {
    reason = "columns 8-15 are not an MJD";
    return -1;
  }
  if (!CheckMJD(mjdValue, date[0], date[1], date[2], true, out.fMJD, reason)) return -1;

  const char pmFlag = Column(line, 17);
  const char utFlag = Column(line, 58);
  const std::string_view utA = Columns(line, 59, 68);
  if (pmFlag == ' ' || utA.empty()) return 0;
  if (!IsFlag(pmFlag) || !IsFlag(utFlag)) {
    reason = std::string("the flags in columns 17 and 58 are '") + pmFlag + "' and '" + utFlag +
             "', not I or P";
    return -1;
  }
  struct Field {
    const char* fName;
    std::size_t fFirst, fLast;
    double* fValue;
  };
  double xA = 0, yA = 0, dut1A = 0;
  const Field fieldsA[] = {{"Bulletin A x", 19, 27, &xA},
                           {"Bulletin A y", 38, 46, &yA},
                           {"Bulletin A UT1-UTC", 59, 68, &dut1A}};
  for (const Field& f : fieldsA) {
    if (!ParseDouble(Columns(line, f.fFirst, f.fLast), *f.fValue)) {
      reason = std::string("the ") + f.fName + " in columns " + Int(f.fFirst) + "-" + Int(f.fLast) +
               " is not a finite number";
      return -1;
    }
  }
  // Bulletin B where it is filled: x and y together, UT1 - UTC alone (as astropy combines them).
  double xB = 0, yB = 0, dut1B = 0;
  const Field fieldsB[] = {{"Bulletin B x", 135, 144, &xB},
                           {"Bulletin B y", 145, 154, &yB},
                           {"Bulletin B UT1-UTC", 155, 165, &dut1B}};
  bool haveB[3] = {false, false, false};
  for (int k = 0; k < 3; ++k) {
    const Field& f = fieldsB[k];
    const std::string_view text = Columns(line, f.fFirst, f.fLast);
    if (text.empty()) continue;
    if (!ParseDouble(text, *f.fValue)) {
      reason = std::string("the ") + f.fName + " in columns " + Int(f.fFirst) + "-" + Int(f.fLast) +
               " is not a finite number";
      return -1;
    }
    haveB[k] = true;
  }
  const bool pmB = haveB[0] && haveB[1];
  out.fLine = lineNumber;
  out.fX = pmB ? xB : xA;
  out.fY = pmB ? yB : yA;
  out.fDUT1 = haveB[2] ? dut1B : dut1A;
  out.fPredicted = (!pmB && pmFlag == 'P') || (!haveB[2] && utFlag == 'P');
  return 1;
}

// The values of one day in their ranges, and its UT1 - UTC against the day before.
bool CheckDay(const Day& day, const Day* before, std::string& reason) {
  if (before != nullptr && day.fMJD != before->fMJD + 1) {
    reason = "MJD " + Int(day.fMJD) + " does not follow MJD " + Int(before->fMJD) + " (line " +
             Int(before->fLine) + ") by one day";
    return false;
  }
  const struct {
    const char* fName;
    double fValue;
    const char* fUnit;
  } values[] = {{"x", day.fX, "arcsec"}, {"y", day.fY, "arcsec"}, {"UT1-UTC", day.fDUT1, "s"}};
  for (const auto& v : values) {
    if (!(std::fabs(v.fValue) < 1)) {
      reason = std::string(v.fName) + " = " + Number(v.fValue) + " " + v.fUnit +
               " is not within +-1 " + v.fUnit;
      return false;
    }
  }
  if (before != nullptr) {
    const double change = day.fDUT1 - before->fDUT1;
    const double step = UTCStepAt(day.fMJD);
    if (!(std::fabs(change - step) <= 0.01)) {
      const std::string on =
          " at MJD " + Int(day.fMJD) + " (" + DateText(DateOfMJD(day.fMJD)) + ")";
      if (step == 0) {
        reason = "UT1-UTC jumps by " + Number(change) + " s" + on +
                 ", where UTC has no step (is the leap-second table out of date?)";
      } else {
        reason = "UT1-UTC changes by " + Number(change) + " s" + on + ", where UTC steps by " +
                 Number(step) + " s";
      }
      return false;
    }
  }
  return true;
}

// Reads a line of at most kMaxLine characters into `line` (its end, LF or CR LF, taken off):
// 1 a line, 0 the end of the input, -1 a line too long. Straight from the stream buffer: the
// stream's own get() checks its state for every character, most of the time of a load.
constexpr std::size_t kMaxLine = 4096;

int NextLine(std::streambuf& buffer, std::string& line) {
  using Traits = std::char_traits<char>;
  line.clear();
  for (;;) {
    const Traits::int_type c = buffer.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return line.empty() ? 0 : 1;
    if (c == '\n') break;
    if (line.size() == kMaxLine) return -1;
    line.push_back(Traits::to_char_type(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 1;
}

bool Blank(std::string_view line) { return Trim(line).empty(); }

// The whole input into a table, or the fault.
bool Build(std::istream& in, const std::string& name, Table& table, Fault& fault) {
  std::string line;
  int lineNumber = 0;
  Day previous{};
  bool havePrevious = false;
  table.fName = name;
  table.fLastObservedMJD = 0;
  bool anyPredicted = false;
  int firstPredictedMJD = 0;
  std::streambuf* buffer = in.good() ? in.rdbuf() : nullptr;
  if (buffer == nullptr) {
    fault = {0, "the stream cannot be read"};
    return false;
  }
  for (;;) {
    const int got = NextLine(*buffer, line);
    if (got == 0) break;
    ++lineNumber;
    if (got < 0) {
      fault = {lineNumber, "the line is longer than " + Int(kMaxLine) + " characters"};
      return false;
    }
    // A UTF-8 byte-order mark, as some editors write, is no part of the first line (as in the
    // leap-second list reader): left there it made a first data line look like a header.
    if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (Blank(line)) continue;
    if (table.fKind == Kind::None) {
      // Until the first data line: a header line, which does not start with a digit or a sign.
      const char first = Trim(line).front();
      const bool number =
          (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
      if (LooksLikeFinals(line)) {
        table.fKind = Kind::Finals2000A;
      } else if (LooksLikeC04(line)) {
        table.fKind = Kind::C04;
      } else if (!number) {
        continue;
      } else {
        fault = {lineNumber, "neither an EOP 14 C04 line nor a finals2000A line"};
        return false;
      }
    }
    Day day{};
    std::string reason;
    if (table.fKind == Kind::C04) {
      if (!ReadC04(line, lineNumber, day, reason)) {
        fault = {lineNumber, reason};
        return false;
      }
    } else {
      const int kept = ReadFinals(line, lineNumber, day, reason);
      if (kept < 0) {
        fault = {lineNumber, reason};
        return false;
      }
      if (kept == 0) continue;
    }
    if (!CheckDay(day, havePrevious ? &previous : nullptr, reason)) {
      fault = {lineNumber, reason};
      return false;
    }
    if (!havePrevious) table.fFirstMJD = day.fMJD;
    if (day.fPredicted && !anyPredicted) {
      anyPredicted = true;
      firstPredictedMJD = day.fMJD;
    }
    Row row{};
    row.fValue[0] = day.fDUT1;
    row.fValue[1] = day.fX;
    row.fValue[2] = day.fY;
    if (havePrevious) {
      Row& last = table.fRows.back();
      // astropy's _interpolate: d_val = val_1 - val_0, and for UT1-UTC d_val -= d_val.round()
      // (numpy rounds halves to even, as nearbyint does in the default rounding mode).
      for (int k = 0; k < 3; ++k) last.fChange[k] = row.fValue[k] - last.fValue[k];
      last.fChange[0] -= std::nearbyint(last.fChange[0]);
      last.fNextPredicted = day.fPredicted;
    }
    row.fLine = lineNumber;
    table.fRows.push_back(row);
    previous = day;
    havePrevious = true;
  }
  in.setstate(std::ios::eofbit);  // read to its end, as a stream's own reads would leave it
  if (table.fKind == Kind::None) {
    fault = {0, "no data line: neither an IERS EOP 14 C04 series nor a finals2000A file"};
    return false;
  }
  if (table.fRows.size() < 2) {
    fault = {0, "one day only: a table needs two at least"};
    return false;
  }
  // Predictions come after the observed values; the last observed day is the one before the
  // first prediction (a file that mixes them keeps each row's own flag for the queries).
  table.fLastMJD = table.fFirstMJD + static_cast<int>(table.fRows.size()) - 1;
  table.fLastObservedMJD = anyPredicted ? firstPredictedMJD - 1 : table.fLastMJD;
  return true;
}

TLoadResult Refusal(const std::string& name, const Fault& fault) {
  TLoadResult r{false, fault.fLine, fault.fReason, name};
  if (fault.fLine > 0) r.fMessage += ":" + Int(fault.fLine);
  r.fMessage += ": " + fault.fReason;
  return r;
}

// --- Queries ------------------------------------------------------------------------------------

TValues Held(const Row& row, Status status) {
  return {row.fValue[0], row.fValue[1], row.fValue[2], status};
}

// The values at fraction `f` (0 to 1) of day `day`.
TValues AtDay(const Table* t, std::int64_t day, double f) {
  if (t == nullptr) return {0, 0, 0, Status::NoTable};
  if (day < t->fFirstMJD) return Held(t->fRows.front(), Status::Before);
  if (day >= t->fLastMJD) return Held(t->fRows.back(), Status::After);
  const std::int64_t index = day - t->fFirstMJD;
  const Row& r = t->fRows[static_cast<std::size_t>(index)];
  return {r.fValue[0] + f * r.fChange[0], r.fValue[1] + f * r.fChange[1],
          r.fValue[2] + f * r.fChange[2], r.fNextPredicted ? Status::Predicted : Status::Inside};
}

// --- Files and the default choice -------------------------------------------------------------

// An IERS file is a few MB (finals2000A.all about 3.5 MB, the C04 series 3.6 MB).
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// The text of an errno ("Permission denied", "Too many levels of symbolic links").
std::string Why(int error) { return std::error_code(error, std::generic_category()).message(); }

// Reads and builds the regular file at `path`: the table with one reference, or nullptr and
// the refusal in `result` (`missing` when there is no such file).
Table* BuildFile(const std::string& path, TLoadResult& result, bool& missing) {
  using kQZC::detail::FileFault;
  missing = false;
  // The system would read the path only up to a NUL, a file other than the one named.
  if (path.find('\0') != std::string::npos) {
    result =
        Refusal(path.substr(0, path.find('\0')) + "...", {0, "the path holds a NUL character"});
    return nullptr;
  }
  std::string text;
  int error = 0;
  const FileFault fault = kQZC::detail::ReadRegularFile(path, kMaxFileBytes, &text, &error);
  missing = fault == FileFault::CannotOpen && error == ENOENT;
  result = {true, 0, {}, {}};
  std::string reason;
  switch (fault) {
    case FileFault::None:
      break;
    case FileFault::CannotOpen:
      reason = missing ? "no such file" : "the file cannot be opened for reading: " + Why(error);
      break;
    case FileFault::Directory:
      reason = "a directory, not a file";
      break;
    case FileFault::NotRegular:
      reason = "not a regular file (a FIFO, socket or device): not read";
      break;
    case FileFault::TooLarge:
      reason = "larger than 64 MiB: not an IERS file";
      break;
    case FileFault::CannotRead:
      reason = "the file cannot be read: " + Why(error);
      break;
  }
  if (!reason.empty()) {
    result = Refusal(path, {0, reason});
    return nullptr;
  }
  std::istringstream in(text);
  std::unique_ptr<Table> table(new Table);
  Fault buildFault;
  if (!Build(in, path, *table, buildFault)) {
    result = Refusal(path, buildFault);
    return nullptr;
  }
  return table.release();
}

// The default choice: QZC_EOP, else the configured file, else none. With `keepOnRefusal` a
// refused file leaves the choice as it was; the caller holds gMutex.
TLoadResult ChooseDefaultLocked(bool keepOnRefusal) {
  const void* leap = LeapInUse();
  const char* variable = std::getenv(EnvironmentVariable);
  Origin origin = Origin::None;
  std::string path;
  if (variable != nullptr && *variable != '\0') {
    origin = Origin::Environment;
    path = variable;
    if (path == "none") {
      ChooseLocked(origin, nullptr, leap, {}, std::string("none asked by ") + EnvironmentVariable);
      return {true, 0, {}, {}};
    }
  } else if (*QZC_CONFIGURED_EOP_FILE != '\0') {
    origin = Origin::Configured;
    path = QZC_CONFIGURED_EOP_FILE;
  } else {
    ChooseLocked(origin, nullptr, leap, {}, "no file named or configured");
    return {true, 0, {}, {}};
  }
  bool missing = false;
  TLoadResult result;
  Table* table = BuildFile(path, result, missing);
  if (table != nullptr) {
    ChooseLocked(origin, table, leap, {}, {});
  } else if (missing && origin == Origin::Configured) {
    ChooseLocked(origin, nullptr, leap, path, "missing");
    return {true, 0, {}, {}};
  } else if (!keepOnRefusal) {
    ChooseLocked(origin, nullptr, leap, path, std::string("refused: ") + result.fMessage);
  }
  return result;
}

// Whether the held table's UT1 - UTC still steps only where UTC does, in the leap-second table
// in use now; its refusal when not.
bool PassesLeapTable(const Table& t, TLoadResult& refusal) {
  Day before{};
  for (std::size_t k = 0; k < t.fRows.size(); ++k) {
    const Row& r = t.fRows[k];
    const Day day{r.fLine, t.fFirstMJD + static_cast<int>(k), r.fValue[0], r.fValue[1], r.fValue[2],
                  false};
    std::string reason;
    if (!CheckDay(day, k > 0 ? &before : nullptr, reason)) {
      refusal = Refusal(t.fName, {day.fLine, reason});
      return false;
    }
    before = day;
  }
  return true;
}

// Before a query or Info: the default chosen when no choice is made, and the table checked
// again when the leap-second table has changed since; the caller holds gMutex.
void SettleLocked() {
  if (!gChoice.fMade) {
    ChooseDefaultLocked(false);
    return;
  }
  const void* leap = LeapInUse();
  if (gChoice.fCheckedLeap == leap) return;
  gChoice.fCheckedLeap = leap;
  if (gChoice.fHeld != nullptr) {
    TLoadResult refusal;
    const bool passes = PassesLeapTable(*gChoice.fHeld, refusal);
    gChoice.fNote =
        passes ? std::string()
               : std::string("refused with the leap-second table in use: ") + refusal.fMessage;
    if (passes != (gTable != nullptr)) PublishLocked(passes ? gChoice.fHeld : nullptr);
  } else if (gChoice.fOrigin != Origin::Given && gChoice.fNote.rfind("refused", 0) == 0) {
    ChooseDefaultLocked(false);  // a default file refused before: read afresh
  }
}

using kQZC::detail::kNaN;

}  // namespace

TLoadResult LoadStream(std::istream& in, const std::string& name) {
  const void* leap = LeapInUse();  // before the build: a change meanwhile is checked again
  std::unique_ptr<Table> table(new Table);
  Fault fault;
  if (!Build(in, name, *table, fault)) return Refusal(name, fault);
  const std::lock_guard<std::mutex> lock(gMutex);
  ChooseLocked(Origin::Given, table.release(), leap, {}, {});
  return {true, 0, {}, {}};
}

TLoadResult LoadText(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  return LoadStream(in, name);
}

TLoadResult Load(const std::string& path) {
  const void* leap = LeapInUse();
  bool missing = false;
  TLoadResult result;
  Table* table = BuildFile(path, result, missing);
  if (table == nullptr) return result;
  const std::lock_guard<std::mutex> lock(gMutex);
  ChooseLocked(Origin::Given, table, leap, {}, {});
  return result;
}

void Unload() {
  const std::lock_guard<std::mutex> lock(gMutex);
  ChooseLocked(Origin::Given, nullptr, LeapInUse(), {}, "unloaded");
}

TLoadResult UseDefault() {
  const std::lock_guard<std::mutex> lock(gMutex);
  return ChooseDefaultLocked(gChoice.fMade);
}

const char* ConfiguredFile() { return QZC_CONFIGURED_EOP_FILE; }

TTableInfo Info() {
  TTableInfo info{Kind::None, {}, 0, 0, 0, 0, Origin::None, {}};
  const std::lock_guard<std::mutex> lock(gMutex);
  SettleLocked();
  info.fOrigin = gChoice.fOrigin;
  const Table* t = gTable;
  if (t == nullptr) {
    info.fName = gChoice.fHeld != nullptr ? gChoice.fHeld->fName : gChoice.fTried;
    info.fNote = gChoice.fNote;
    return info;
  }
  info.fKind = t->fKind;
  info.fName = t->fName;
  info.fFirstMJD = t->fFirstMJD;
  info.fLastMJD = t->fLastMJD;
  info.fLastObservedMJD = t->fLastObservedMJD;
  info.fRows = t->fLastMJD - t->fFirstMJD + 1;
  return info;
}

TValues AtMJD(double mjdUTC) {
  if (std::isnan(mjdUTC)) return {kNaN, kNaN, kNaN, Status::NotATime};
  const Table* t = Current();
  if (t == nullptr) return {0, 0, 0, Status::NoTable};
  // Out of the table's days before any conversion to an integer (inf and 1e300 included).
  if (mjdUTC < t->fFirstMJD) return Held(t->fRows.front(), Status::Before);
  if (mjdUTC >= t->fLastMJD) return Held(t->fRows.back(), Status::After);
  // Truncation is the floor here (mjdUTC >= first MJD >= 0), without a call into libm.
  const auto day = static_cast<std::int64_t>(mjdUTC);
  return AtDay(t, day, mjdUTC - static_cast<double>(day));
}

TValues AtGPS(double gps) {
  if (std::isnan(gps)) return {kNaN, kNaN, kNaN, Status::NotATime};
  const Table* t = Current();
  if (t == nullptr) return {0, 0, 0, Status::NoTable};
  constexpr double kFar = 1e15;  // s, some 3e7 years: beyond every table, and exact as an integer
  if (gps < -kFar) return Held(t->fRows.front(), Status::Before);
  if (gps > kFar) return Held(t->fRows.back(), Status::After);
  auto second = static_cast<std::int64_t>(gps);  // the floor, without a call into libm
  if (static_cast<double>(second) > gps) --second;
  const double fraction = gps - static_cast<double>(second);
  const int leap = kQZC::detail::LeapAtGPS(second);
  const std::int64_t unix = second + kQZC::GPSEpochUnix - leap;
  // Floor division: Unix seconds before 1970 are negative.
  std::int64_t day = unix / 86400;
  std::int64_t inDay = unix % 86400;
  if (inDay < 0) {
    inDay += 86400;
    --day;
  }
  day += kUnixEpochMJD;
  if (inDay == 0 && kQZC::detail::LeapAtGPS(second + 1) > leap) {
    // The leap second itself: its Unix second is the next day's first, but it closes the day
    // before.
    return AtDay(t, day - 1, 1.0);
  }
  return AtDay(t, day, (static_cast<double>(inDay) + fraction) / kQZC::SecondsPerDay);
}

bool WarnOnce(Status status) {
  static std::atomic<bool> warned{false};
  if (status != Status::Before && status != Status::After && status != Status::NoTable)
    return false;
  if (warned.load(std::memory_order_relaxed)) return false;
  return !warned.exchange(true, std::memory_order_relaxed);
}

const char* StatusName(Status status) {
  switch (status) {
    case Status::Inside:
      return "inside";
    case Status::Predicted:
      return "predicted";
    case Status::Before:
      return "before";
    case Status::After:
      return "after";
    case Status::NoTable:
      return "no table";
    case Status::NotATime:
      return "not a time";
  }
  return "unknown";
}

const char* OriginName(Origin origin) {
  switch (origin) {
    case Origin::None:
      return "none";
    case Origin::Environment:
      return EnvironmentVariable;
    case Origin::Configured:
      return "configured";
    case Origin::Given:
      return "given";
  }
  return "unknown";
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::None:
      return "none";
    case Kind::C04:
      return "EOP 14 C04";
    case Kind::Finals2000A:
      return "finals2000A";
  }
  return "unknown";
}

}  // namespace kEOP
