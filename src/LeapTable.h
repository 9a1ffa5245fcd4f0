// Internal to the library (not installed, not exported): the leap-second table in use, as the
// lookups of TimeScale.h read it, and the reader of leap-seconds.list behind LeapSeconds.h.
//
// The table in use is kVornUtil::LeapVal (read afresh by each lookup) followed by the steps of
// a loaded list after 2017-01-01, held in an immutable InUseTable that an atomic pointer
// names. A lookup loads the pointer once (acquire) and reads that table only; a load builds
// a new table and stores the pointer (release). Tables are never freed, so a reader that still
// holds an old one reads valid memory. The loaded steps count for instants after LeapVal's
// last entry (from their own dates on): before it, LeapVal alone answers.
#ifndef QZC_LEAP_TABLE_H
#define QZC_LEAP_TABLE_H

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kVornUtil::detail {

// One change of GPS - UTC: from the midnight `utc` (UTC count since the GPS epoch, 86400 s a
// day) on, GPS - UTC is `leap`; `gps` = utc + leap is the GPS second of that midnight.
struct LeapStep {
  std::int64_t utc;
  std::int64_t gps;
  int leap;
};

struct InUseTable {
  // The first step after LeapVal's: its GPS second and UTC count, INT64_MAX when there is none,
  // so that the lookups of instants before it (all of them without a loaded list) go on to
  // LeapVal at the cost of one comparison.
  std::int64_t extraFromGPS;
  std::int64_t extraFromUTC;
  const LeapStep* extra;  // extraCount steps, ascending
  int extraCount;
  std::int64_t expiryNTP;
  std::int64_t expiryGPS;
  std::int64_t updatedNTP;  // -1 when the list has no #$ line
  const char* source;       // "compiled-in" or the path of the list
  bool hashVerified;
};

// Defined in LeapTable.cpp; constant-initialised to the compiled-in table.
extern std::atomic<const InUseTable*> gLeapTableInUse;

inline const InUseTable& TableInUse() { return *gLeapTableInUse.load(std::memory_order_acquire); }

// extraFromGPS and extraFromUTC of the table in use, kept beside it so that a lookup after
// LeapVal's last entry tells with one load whether a loaded list can apply (INT64_MAX: no).
// Read without ordering: a reader that pairs one of them with the other table re-checks the
// table's own field, so its answer is always that of the old table or of the new one.
extern std::atomic<std::int64_t> gFirstLoadedGPS;
extern std::atomic<std::int64_t> gFirstLoadedUTC;

inline std::int64_t FirstLoadedGPS() { return gFirstLoadedGPS.load(std::memory_order_relaxed); }
inline std::int64_t FirstLoadedUTC() { return gFirstLoadedUTC.load(std::memory_order_relaxed); }

// GPS - UTC at GPS second `gps` >= table.extraFromGPS: the newest extra step at or before it.
inline int ExtraLeapAtGPS(const InUseTable& table, std::int64_t gps) {
  int k = table.extraCount - 1;
  while (k > 0 && gps < table.extra[k].gps) --k;
  return table.extra[k].leap;
}

// GPS - UTC at UTC count `utc` >= table.extraFromUTC: the newest extra step at or before it.
inline int ExtraLeapAtUTC(const InUseTable& table, std::int64_t utc) {
  int k = table.extraCount - 1;
  while (k > 0 && utc < table.extra[k].utc) --k;
  return table.extra[k].leap;
}

// kVornUtil::GPS2ISO in the given table.
std::string ISOTextOf(const InUseTable& table, std::int64_t gps);

// A leap-seconds.list as read: every step after the GPS epoch (the 18 compiled-in ones first),
// the expiry, the update (-1 when absent), whether a hash was present (and so matched).
struct ParsedList {
  std::vector<LeapStep> steps;
  std::int64_t expiryNTP = 0;
  std::int64_t updatedNTP = -1;
  bool hashVerified = false;
};

// Parses and checks the text of a leap-seconds.list; `name` opens the error messages.
// On failure `*error` is "NAME:LINE: reason" (or "NAME: reason") and `*list` is unspecified.
bool ParseLeapSecondsList(std::string_view text, std::string_view name, ParsedList* list,
                          std::string* error);

// SHA-1 (FIPS 180-4) of `data`, as 40 lowercase hexadecimal digits.
std::string Sha1Hex(std::string_view data);

}  // namespace kVornUtil::detail

#endif
