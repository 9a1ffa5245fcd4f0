/// @file
/// kVornUtil: the leap-second table in use, its validity, replacing it at run time from an
/// IERS/NIST leap-seconds.list, and ISO 8601 texts of GPS seconds (@ref leap).

/** @addtogroup leap
@details
The table in use is what every conversion between the GPS and UTC scales reads: Leap,
UNIXsecond, UTCsecond, UTCDate, StringDate2GPS, gps2jd, quarn2radec, quarn2gal, the sky of
TShowerParams, TQZSky::SetPoint(shower) and the texts below. It is the 18 entries of
kVornUtil::LeapVal (1981 to 2017), read afresh at every call as always, followed by the
entries after 2017-01-01 of the last list loaded (none in the compiled-in table).
A list holds each change of TAI - UTC at a 00:00:00 UTC as NTP seconds (since 1900-01-01
00:00:00 UTC) and the new TAI - UTC; GPS - UTC is TAI - UTC - 19 s (19 s at the GPS epoch).

Thread safety: every function here may be called from any number of threads at once, also
while another thread loads a list. A load builds a new immutable table and puts it in use
with one atomic store: each conversion reads either the old table or the new one, never a
mixture, so a caller that must see a load completes it before converting. Replaced tables
are never freed (a few hundred bytes per distinct list: loading a list again that was loaded
before from the same path reuses its table). Writes to LeapVal stay unsynchronised, as
TVornUtil.h says. The leap seconds against ERFA's eraDat:
[docs/accuracy.md](@ref accuracy-leap-seconds).
*/
#ifndef QZC_LEAPSECONDS_H
#define QZC_LEAPSECONDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "QZCExport.h"

namespace kVornUtil {

/// @addtogroup leap
/// @{

/// The list of the Debian package tzdata (IERS data): one candidate for
/// LoadFreshestLeapSecondsList.
constexpr const char* SystemLeapSecondsList = "/usr/share/zoneinfo/leap-seconds.list";

/// One change of GPS - UTC after the GPS epoch.
struct TLeapStep {
  std::int64_t fUTC;  ///< the 00:00:00 UTC it takes effect, seconds since the GPS epoch at 86400
                      ///< per day (the scale of LeapVal)
  std::int64_t fGPS;  ///< GPS second of that midnight, fUTC + fLeap
  int fLeap;          ///< GPS - UTC from that midnight on, seconds (TAI - UTC - 19)
};

/// A leap-second table: the one in use (LeapTableInUse) or one read from a file
/// (ReadLeapSecondsList).
struct TLeapTable {
  std::string fSource;  ///< "compiled-in", or the path the list was read from
  std::vector<TLeapStep>
      fSteps;  ///< every change after the GPS epoch, ascending; the first 18 are LeapVal's
  std::int64_t fExpiryNTP = 0;  ///< the list's expiry (its `#@` line), NTP seconds
  std::int64_t fExpiryGPS =
      0;  ///< the same instant as a GPS second: the last instant the table is known to cover
  std::string fExpiryText;  ///< the same instant as UTC, "YYYY-MM-DD hh:mm:ss"
  std::int64_t fUpdatedNTP =
      -1;  ///< the list's last update (its `#$` line), NTP seconds; -1 when absent
  bool fHashVerified = false;  ///< the list's SHA-1 (`#h` line) was present and matched its data
};

/// @name Validity of the table in use
/// The compiled-in table agrees with the IERS list of 7 July 2025 (tzdata 2025b:
/// `#$ 3960835200`), which expires on 2026-06-28 00:00:00 UTC (`#@ 3991593600`), GPS second
/// 1466640018. No leap second may have been announced for the instants the table covers; past
/// its expiry, one may have been, and every UTC, Julian date and sky position would then be off
/// by its second (15 arcseconds of right ascension). Thread-safe.
/// @{

/// Expiry of the table in use: the last instant it is known to cover.
/// @return GPS second of the expiry instant (1466640018 for the compiled-in table)
QZC_EXPORT std::int64_t LeapExpiryGPS();

/// Expiry of the table in use as UTC text.
/// @return "YYYY-MM-DD hh:mm:ss" ("2026-06-28 00:00:00" for the compiled-in table)
QZC_EXPORT std::string LeapExpiryText();

/// Whether an instant lies past the expiry of the table in use.
/// @param[in] gps GPS second, any value (int and unsigned 32-bit seconds convert exactly)
/// @return gps > LeapExpiryGPS(): a leap second unknown to the table may precede it
QZC_EXPORT bool PastLeapExpiry(std::int64_t gps);

/// Where the table in use came from.
/// @return "compiled-in", or the path of the list loaded
QZC_EXPORT std::string LeapSource();

/// One line for a user whose instant lies past the expiry, without a line end.
/// @param[in] gps GPS second converted
/// @return "" when !PastLeapExpiry(gps); else a sentence naming the instant, the expiry and the
///         source of the table in use, which a tool completes with how to give it a newer list
QZC_EXPORT std::string LeapExpiryWarning(std::int64_t gps);

/// A copy of the table in use: LeapVal's entries as they are now, then the loaded ones.
/// @return the table, its source and expiry
QZC_EXPORT TLeapTable LeapTableInUse();

/// The compiled-in table (LeapVal alone), whatever table is in use, which it leaves as it is.
/// @return the table, its source "compiled-in" and its expiry
QZC_EXPORT TLeapTable CompiledLeapTable();

/// @}

/// @name Reading and loading a leap-seconds.list
/// The format of IERS and NIST (and tzdata's copy): a data line is "NTP-seconds TAI-UTC", an
/// optional "# comment" after them; `#@ NTP` is the expiry, `#$ NTP` the last update, `#h`
/// five hexadecimal words of the SHA-1 of the data; other lines starting with `#`, and blank
/// lines, are ignored. A list is valid when
///   - every other line is a data line, of whole numbers (NTP below 10^12); a UTF-8
///     byte-order mark before the first line is passed over;
///   - it has at most 1000 entries, and every date in it (entries, expiry, update) is before
///     2200-01-01 (two leap seconds a year for two centuries would be some 400 entries);
///   - each entry is at 00:00:00 UTC (NTP a multiple of 86400), later than the one before;
///   - TAI - UTC steps by exactly +1 or -1 s from each entry to the next;
///   - its entries up to 2017-01-01 are exactly the IERS ones the compiled-in table agrees with
///     (1972-01-01 10 s to 2017-01-01 37 s; later entries are the new ones);
///   - it has one expiry line, not before its last entry, and at most one update line;
///   - where it has a hash line, the SHA-1 of the update text, the expiry text and the two
///     numbers of each data line, as written and in that order, equals it (a hand-edited list
///     without a `#h` line is accepted unverified; a wrong hash is refused: the file was changed
///     or damaged). At most 1 MiB is read.
///
/// A refused list leaves the table in use as it was. Error messages name the file, the line and
/// the reason: "FILE:LINE: TAI-UTC steps from 35 to 37 s: each step must be +1 or -1 s".
/// Thread-safe, also while other threads convert (see @ref leap).
/// @{

/// Reads and checks a leap-seconds.list without putting it in use.
/// @param[in] path file to read
/// @param[out] table the list's table (its fSteps after the GPS epoch), written only when valid
/// @param[out] error why the list was refused, written only when it is; may be null
/// @return true when the list is valid
QZC_EXPORT bool ReadLeapSecondsList(const std::string& path, TLeapTable* table, std::string* error);

/// Reads a leap-seconds.list and, when it is valid, puts it in use for every conversion.
/// @param[in] path file to read
/// @param[out] error why the list was refused, written only when it is; may be null
/// @return true when the list is valid and in use; false leaves the table in use unchanged
QZC_EXPORT bool LoadLeapSecondsList(const std::string& path, std::string* error);

/// Puts the freshest of several lists in use: the explicit one if given, else the valid one with
/// the latest expiry among the compiled-in table and the candidates (a file replaces the
/// compiled-in table only with a strictly later expiry; among files of equal expiry the first).
/// @param[in] candidates files that may be missing or invalid (skipped), e.g.
///            `{SystemLeapSecondsList}`
/// @param[in] explicitPath a file the user named, or "": when given it is used whatever its
///            expiry, and the candidates are not read
/// @param[out] error when the explicit file is refused: why; may be null
/// @param[out] notes when not null, appended to: one line (ending in `'\n'`) per list
///             considered, with its expiry or why it was skipped, then "in use: SOURCE"
/// @return false only when the explicit file is refused, and then the table in use is unchanged
QZC_EXPORT bool LoadFreshestLeapSecondsList(const std::vector<std::string>& candidates,
                                            const std::string& explicitPath, std::string* error,
                                            std::string* notes = nullptr);

/// Puts the compiled-in table back in use (LeapVal alone, its expiry 2026-06-28).
QZC_EXPORT void UseCompiledLeapSeconds();

/// @}

/// @name ISO 8601 texts of GPS seconds
/// "YYYY-MM-DD hh:mm:ss" in UTC, through the table in use: an inserted leap second reads as
/// hh:mm:60 of the day it ends (1167264017 is "2016-12-31 23:59:60", 1167264018
/// "2017-01-01 00:00:00"); the second a negative leap second removes never appears.
/// Thread-safe: a call holds one table throughout.
/// @{

/// UTC text of a GPS second.
/// @param[in] gps GPS second; before 1981 no leap seconds count
/// @return "YYYY-MM-DD hh:mm:ss", or "" for an instant outside the years 0000 to 9999
QZC_EXPORT std::string GPS2ISO(std::int64_t gps);

/// GPS second of a UTC text, the inverse of GPS2ISO from the GPS epoch on.
/// @param[in] text exactly "YYYY-MM-DD hh:mm:ss" ('T' may stand for the blank); a real
///            Gregorian date, hour 0-23, minute 0-59, second 0-59, or 60 in an inserted leap second
/// @param[out] gps its GPS second, written only on success
/// @param[out] error on failure the reason, a phrase that completes "UTC date 'TEXT' ...":
///             "is not of the form YYYY-MM-DD hh:mm:ss", "is not a valid date and time", "is before
///             the GPS epoch, 1980-01-06 00:00:00", "has second 60 but no leap second was
///             inserted there", "is in a second that a negative leap second removed"; may be null
/// @return true when the text is valid
QZC_EXPORT bool ISO2GPS(const std::string& text, std::int64_t* gps, std::string* error);

/// @}

/// @}

}  // namespace kVornUtil

#endif
