/// @file
/// kEOP: Earth orientation from the IERS, UT1 - UTC and polar motion, read from the IERS's own
/// files and interpolated in time as astropy's astropy.utils.iers does it (@ref eop).

/** @addtogroup eop
@details
One table is in use per process. A load reads a whole file, validates it and, only when
every line is good, swaps it in at once for every thread; a file that fails leaves the table
in use as it was and says which line is at fault and why. Two layouts are read, recognised
from the content:
  - the IERS EOP 14 C04 series (file eopc04_IAU2000.62-now: year, month, day, MJD, x, y in
    arcseconds, UT1 - UTC in seconds, then LOD, dX, dY and the six errors, 16 numbers a
    line, after a text header), as astropy's IERS_B reads it;
  - the IERS Bulletin A file finals2000A (.all, .data or .daily: fixed columns, one day a
    line), as astropy's IERS_A reads it: the Bulletin B columns where they are filled, the
    Bulletin A ones elsewhere; a row is kept when it has a Bulletin A UT1 - UTC and a polar
    motion flag (the rows of future dates that hold only a date are dropped), and each kept
    row keeps its flags: I (IERS, observed) or P (prediction).

Validation of every kept row: MJD a whole day from 0 (1858-11-17) to 200000 (2406), the
calendar date of the line equal to that MJD, and each MJD one day after the one before; at
least two rows; |x| < 1 arcsec and |y| < 1 arcsec (the pole has stayed within 0.35 arcsec
of 0 in x and 0.6 in y since 1962, drifting about 4 mas a year: 1 arcsec refuses only
garbage); |UT1 - UTC| < 1 s (UTC is kept within 0.9 s of UT1); UT1 - UTC changes from one
day to the next by the step of UTC at that midnight within 0.01 s (the length of day has
stayed within 4.5 ms of 86400 s since 1962). The steps of UTC are those of the leap-second
table kVornUtil::LeapVal from the GPS epoch (1980-01-06) on, as it is when the file is
loaded, and the fixed UTC history before it (the 0.05 to 0.1 s steps of 1961 to 1968,
0.107758 s on 1972-01-01 and the leap seconds of 1972 to 1980). So a file that shows a leap
second the leap-second table does not know, or lacks one it knows, is refused.

Accuracy: against astropy 5.2 on the same file the same doubles at MJDs; at GPS seconds within
1e-16 s, and 2e-8 s on the day of a leap second, which astropy spreads over 86401 s
(tests/eop/test_eop_astropy.py).

The table in use by default: a program that loads none gets, on the first query or Info() that
needs one, the file that the environment variable QZC_EOP names (a path, or `none` for no
table), else the file fixed when the library was configured (ConfiguredFile(): astropy's bundled
C04 series where CMake found python3-astropy, or `-DQZC_EOP_FILE=`), else no table. Reading a
file by default is new in this release: QZC_EOP=none, or a call of Unload() or Load() before the
first query, keeps a program from reading it. Info() says which table is in use and why
(TTableInfo::fOrigin, fNote); UseDefault() makes the same choice at once, for a tool that
reports a refused file before its work.

The table is checked against the leap-second table in use (kVornUtil, LeapSeconds.h): when that
changes (a list loaded, or the compiled-in table put back; not a write to LeapVal), the next
query or Info() checks it again, so that whether a file is accepted does not depend on which of
the two was loaded first. A table that no longer passes is taken out of use (fNote says why) and
comes back when a leap-second table it passes is in use again; a default file that was refused
is read afresh.

Files are read whole and must be regular files: a FIFO, socket or device is refused before any
byte is read (a FIFO would otherwise wait for a writer).

Thread safety: every function may be called from any number of threads at once, a load
included. A query sees the table in use when it starts, whole, never half of a swap; each
thread holds on to the table it last queried until its next query after a swap (or its
end), so a replaced table is freed once every thread that used it has moved on.
*/
#ifndef QZC_QZCEARTHORIENTATION_H
#define QZC_QZCEARTHORIENTATION_H

#include <iosfwd>
#include <string>

#include "QZCExport.h"

/// Earth orientation from the IERS: the table in use, its loading, and UT1 - UTC and polar
/// motion at an instant (QZCEarthOrientation.h).
namespace kEOP {

/// @addtogroup eop
/// @{

/// The layout a table was read from.
enum class Kind {
  None,         ///< no table is loaded
  C04,          ///< IERS EOP 14 C04 series (eopc04_IAU2000.62-now)
  Finals2000A,  ///< IERS Bulletin A, finals2000A
};

/// Why the table in use is the one it is.
enum class Origin {
  None,         ///< nothing named: QZC_EOP unset and no file configured, so no table
  Environment,  ///< the environment variable QZC_EOP (a file, or `none`)
  Configured,   ///< the file fixed when the library was configured (ConfiguredFile())
  Given,        ///< a call of Load, LoadStream, LoadText or Unload
};

/// The environment variable that names the default table: a path, or `none` for no table.
constexpr const char* EnvironmentVariable = "QZC_EOP";

/// Where the values of a query come from.
enum class Status {
  Inside,     ///< interpolated between two rows, the later not a prediction
  Predicted,  ///< interpolated between two rows, the later a prediction (flag P, in UT1 - UTC or
              ///< polar motion)
  Before,     ///< before the first row's 0h UTC: the first row's values held
  After,      ///< at or after the last row's 0h UTC: the last row's values held
  NoTable,    ///< no table is loaded: 0 for all three
  NotATime,   ///< the instant is NaN: NaN for all three
};

/// Earth orientation at one instant.
struct TValues {
  double fDUT1;    ///< UT1 - UTC, seconds of time
  double fXp;      ///< polar motion x, arcseconds (towards Greenwich)
  double fYp;      ///< polar motion y, arcseconds (towards 90 deg west)
  Status fStatus;  ///< where the values come from
};

/// What a load gave.
struct TLoadResult {
  bool fOK;   ///< true: the new table is in use; false: nothing changed
  int fLine;  ///< line at fault, counted from 1; 0 when the whole input is at fault (unreadable, no
              ///< data line, one row)
  std::string fReason;   ///< why, in a sentence without the name and line; empty when fOK
  std::string fMessage;  ///< `<name>:<line>: <reason>` (or `<name>: <reason>` for line 0),
                         ///< ready for a user; empty when fOK
};

/// What the table in use is, and why.
struct TTableInfo {
  Kind fKind;         ///< Kind::None when no table is loaded (then the span fields are 0)
  std::string fName;  ///< the path given to Load, or the name given to LoadText / LoadStream; with
                      ///< no table, the file that was tried and refused or missing ("" for none)
  int fFirstMJD;      ///< MJD of the first row (0h UTC)
  int fLastMJD;       ///< MJD of the last row
  int fLastObservedMJD;  ///< last row whose UT1 - UTC and polar motion are not predictions
                         ///< (fFirstMJD - 1 when every row is one)
  int fRows;             ///< number of rows, fLastMJD - fFirstMJD + 1
  Origin fOrigin;        ///< who chose it: QZC_EOP, the configured file, a call, or nothing
  std::string fNote;     ///< why no table is in use ("" when one is): "none asked by QZC_EOP",
                         ///< "unloaded", "no file named or configured", "missing", "refused: "
                         ///< and the message of the load, or "refused with the leap-second
                         ///< table in use: " and the message of the check
};

/// Loads an IERS file (EOP 14 C04 or finals2000A, recognised from its content), validates it
/// and swaps it in for every thread; a file that fails changes nothing.
/// @param[in] path a regular file (a FIFO, socket or device is refused before anything is read)
/// @return fOK, or the line (0 for a file that cannot be opened) and the reason
QZC_EXPORT TLoadResult Load(const std::string& path);

/// As Load, from a stream read to its end (lines ended by LF or CR LF, at most 4096
/// characters each).
/// @param[in,out] in the text of an IERS file
/// @param[in] name the name that messages and TTableInfo::fName give
/// @return fOK, or the line and the reason
QZC_EXPORT TLoadResult LoadStream(std::istream& in, const std::string& name);

/// As Load, from the text of an IERS file held in memory.
/// @param[in] text the whole file
/// @param[in] name the name that messages and TTableInfo::fName give
/// @return fOK, or the line and the reason
QZC_EXPORT TLoadResult LoadText(const std::string& text, const std::string& name);

/// Takes the table out of use: queries give Status::NoTable until the next load, and the
/// default table is not read (origin Origin::Given, note "unloaded").
QZC_EXPORT void Unload();

/// Makes the default choice now: the file that QZC_EOP names (`none`: no
/// table), else ConfiguredFile(), else no table. The file is read and checked whole before it
/// replaces the table in use; a refused file changes nothing (except that a program with no
/// table chosen yet then has none, with the reason in TTableInfo::fNote). The first query of a
/// program that has made no choice calls this itself.
/// @return fOK when the chosen table (or none) is in use; else the refusal of the file named, as
///         Load gives it (a missing configured file is not a refusal: no table, note "missing")
QZC_EXPORT TLoadResult UseDefault();

/// The IERS file fixed when the library was configured: astropy's bundled EOP 14 C04 series,
/// found by asking astropy (astropy.utils.iers.IERS_B_FILE) when CMake configured the build,
/// or the file given with `-DQZC_EOP_FILE=PATH`; its path is recorded, the file is not copied.
/// @return the path, or "" when none was configured (static text)
QZC_EXPORT const char* ConfiguredFile();

/// What the table in use is, and why. Makes the default choice first when none is made.
/// Thread-safe.
/// @return a copy, consistent with itself; fKind Kind::None when no table is loaded
QZC_EXPORT TTableInfo Info();

/// Earth orientation at a UTC instant, interpolated as astropy's IERS.ut1_utc and
/// IERS.pm_xy do: with d the day number floor(mjd) and f = mjd - d its fraction, between the
/// rows of days d and d + 1, value(d) + f * (value(d + 1) - value(d)), where for UT1 - UTC
/// the difference first loses its nearest whole number of seconds (the leap second at that
/// midnight). The same rows and arithmetic as astropy give the same doubles: against
/// astropy 5.2 on the C04 series 1962-2022, differences 0 (tests/eop/test_eop_astropy.py).
/// Outside the table the first or last row is held (Status::Before / After, the last row's
/// own day counting as After, as in astropy); with no table 0 (Status::NoTable). O(1): the
/// row is d - first MJD.
/// @param[in] mjdUTC Modified Julian Date in UTC, days of 86400 s from 1858-11-17 0h UTC;
///            NaN gives NaN values (Status::NotATime), -inf and +inf the held first and last rows
/// @return UT1 - UTC (s), x and y (arcsec) and where they come from
QZC_EXPORT TValues AtMJD(double mjdUTC);

/// AtMJD at the UTC instant of a GPS second: UTC from the leap-second count of
/// kVornUtil::Leap, as kVornUtil::UNIXsecond does. A leap second (23:59:60) counts as the end
/// of the UTC day it closes: it gets the values of that day's last instant, and the next
/// second those of the new day's 0h (the jump of UT1 - UTC by the leap second falls between
/// them).
/// @param[in] gps GPS seconds since 1980-01-06 0h UTC, with a fraction; any double (beyond
///            +-1e15 s counts as before or after every table; NaN gives NaN, Status::NotATime)
/// @return UT1 - UTC (s), x and y (arcsec) and where they come from
QZC_EXPORT TValues AtGPS(double gps);

/// The one warning of a process about Earth orientation outside the table: a library does
/// not print, so a tool calls this with the status of each query and prints its warning
/// (say, "UT1 - UTC and polar motion held from the table's end") when it returns true.
/// Process-wide and thread-safe: an atomic flag, never reset.
/// @param[in] status the status of a query
/// @return true for the first call of the process with Status::Before, After or NoTable;
///         false for every later call and for every other status
QZC_EXPORT bool WarnOnce(Status status);

/// A short lower-case name of a status, for messages.
/// @param[in] status the status of a query
/// @return "inside", "predicted", "before", "after", "no table" or "not a time" (static text)
QZC_EXPORT const char* StatusName(Status status);

/// The name of an origin, for messages.
/// @param[in] origin who chose the table in use
/// @return "none", "QZC_EOP", "configured" or "given" (static text)
QZC_EXPORT const char* OriginName(Origin origin);

/// The name of a layout, for messages.
/// @param[in] kind the layout
/// @return "none", "EOP 14 C04" or "finals2000A" (static text)
QZC_EXPORT const char* KindName(Kind kind);

/// @}

}  // namespace kEOP

#endif
