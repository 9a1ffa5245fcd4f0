// qzcoordinates._core, the Earth orientation table (QZCEarthOrientation.h): the IERS file in
// use, whose UT1 - UTC and polar motion the ICRS road takes where a call gives none, and the one
// warning for instants outside it.
#include <pybind11/pybind11.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "QZCEarthOrientation.h"
#include "QZClibrary.h"
#include "bindings.h"
#include "earth_orientation.h"
#include "leap_expiry.h"

namespace qzpy {
namespace {

// One flag for the whole process, shared by the calls that change the table and the one that
// warns. NoteEarthOrientation sets it just before it issues the warning; Load, Unload and
// UseDefault clear it after a successful change, so instants outside the new table can warn once
// more.
std::atomic<bool> gWarned{false};
PyObject* gCategory = nullptr;  // qzcoordinates.EarthOrientationWarning, kept for the process

constexpr const char* kHowToUpdate =
    "; to update, give a newer IERS file (EOP 14 C04 or finals2000A.all of Bulletin A) to "
    "qzcoordinates.load_eop(FILE), or name it in QZC_EOP before the import";

// The civil date of an MJD, YYYY-MM-DD, from the library's jd2date (Gregorian for every MJD a
// table may hold, 0 to 200000).
std::string DateOfMJD(int mjd) {
  int year = 0, month = 0;
  double day = 0;
  // MJD 0 is JD 2400000.5, so a whole MJD falls on midnight and the returned day has no fraction
  // for the cast below to drop. MJD 51544 becomes JD 2451544.5 and prints as 2000-01-01.
  jd2date(mjd + 2400000.5, &year, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, static_cast<int>(day));
  return text;
}

void Load(const std::string& path) {
  kEOP::TLoadResult result;
  {
    // The path is already a C++ string, so reading the file needs no GIL and other Python threads
    // run meanwhile. The inner block ends before the result is examined, so the GIL is held again
    // when an error leaves for Python.
    py::gil_scoped_release release;
    result = kEOP::Load(path);
  }
  if (!result.fOK) throw py::value_error(result.fMessage);
  // Reached on success alone: a refused file throws above and leaves the flag as it was.
  gWarned.store(false);
}

void Unload() {
  kEOP::Unload();
  gWarned.store(false);
}

// The library's default choice (QZC_EOP, else the configured file, else none), built whole
// before it replaces the table in use.
void UseDefault() {
  kEOP::TLoadResult result;
  {
    py::gil_scoped_release release;
    result = kEOP::UseDefault();
  }
  if (!result.fOK) throw py::value_error(result.fMessage);
  gWarned.store(false);
}

// The origin as the module names it: a table given is one of load_eop (or unload_eop).
const char* OriginText(kEOP::Origin origin) {
  return origin == kEOP::Origin::Given ? "load_eop" : kEOP::OriginName(origin);
}

py::dict Info() {
  const kEOP::TTableInfo info = kEOP::Info();
  py::dict d;
  const bool loaded = info.fKind != kEOP::Kind::None;
  // A table that holds predictions alone has its last observed day before its first row;
  // last_observed_utc is then None while predictions is True. With rows 60000 to 60400 observed up
  // to 60100, the date is that of 60100 and predictions is True.
  const bool observed = loaded && info.fLastObservedMJD >= info.fFirstMJD;
  const py::object none = py::none();
  d["source"] = loaded ? py::object(py::str(info.fName)) : none;
  d["kind"] = loaded ? py::object(py::str(kEOP::KindName(info.fKind))) : none;
  d["first_mjd"] = loaded ? py::object(py::int_(info.fFirstMJD)) : none;
  d["last_mjd"] = loaded ? py::object(py::int_(info.fLastMJD)) : none;
  d["first_utc"] = loaded ? py::object(py::str(DateOfMJD(info.fFirstMJD))) : none;
  d["last_utc"] = loaded ? py::object(py::str(DateOfMJD(info.fLastMJD))) : none;
  d["last_observed_utc"] = observed ? py::object(py::str(DateOfMJD(info.fLastObservedMJD))) : none;
  d["predictions"] = loaded && info.fLastObservedMJD < info.fLastMJD;
  d["rows"] = loaded ? info.fRows : 0;
  d["origin"] = OriginText(info.fOrigin);
  d["note"] = loaded ? none : py::object(py::str(info.fNote));
  // fName has two meanings: with a table in use it is the source above, without one it is the file
  // that was tried. The two keys are therefore not both set.
  d["tried"] = !loaded && !info.fName.empty() ? py::object(py::str(info.fName)) : none;
  const std::string configured = kEOP::ConfiguredFile();
  d["configured"] = configured.empty() ? none : py::object(py::str(configured));
  return d;
}

}  // namespace

void NoteEarthOrientation(double earliest, double latest) {
  // A cheap way out once the warning has been given, before any table lookup. The exchange further
  // down is what decides, so a relaxed read is enough here.
  if (gWarned.load(std::memory_order_relaxed)) return;
  const kEOP::Status first = kEOP::AtGPS(earliest).fStatus, last = kEOP::AtGPS(latest).fStatus;
  const bool before = first == kEOP::Status::Before, after = last == kEOP::Status::After;
  if (!before && !after) return;
  // Claimed after the range test, so that calls inside the table do not use up the one warning. Of
  // two threads arriving together, one gets false from the exchange and goes on.
  if (gWarned.exchange(true)) return;
  const kEOP::TTableInfo info = kEOP::Info();
  char instant[64];
  // Seventeen digits identify a double exactly, fraction included. When both ends lie outside the
  // table, the message speaks of the later one.
  std::snprintf(instant, sizeof instant, "%.17g", after ? latest : earliest);
  const std::string message =
      std::string("GPS second ") + instant + " lies " +
      (after ? "after the last row (" + DateOfMJD(info.fLastMJD)
             : "before the first row (" + DateOfMJD(info.fFirstMJD)) +
      ") of the IERS table in use, " + info.fName + ": its UT1 - UTC and polar motion are held " +
      "there, which may put the ICRS directions off by some arcseconds" + kHowToUpdate;
  // A negative return means a warnings filter turned the warning into an exception, which is
  // passed on as it stands. The flag is already set by then, so the next call goes through
  // quietly.
  if (PyErr_WarnEx(gCategory != nullptr ? gCategory : PyExc_UserWarning, message.c_str(),
                   CallerStackLevel()) < 0)
    throw py::error_already_set();
}

void DefineEarthOrientation(py::module_& m) {
  // Deriving from UserWarning lets filters written for that class apply here too. The new
  // reference stays in gCategory, which NoteEarthOrientation reads.
  gCategory = PyErr_NewExceptionWithDoc(
      "qzcoordinates.EarthOrientationWarning",
      "An instant lies outside the IERS table in use: its first or last row's UT1 - UTC and "
      "polar motion are held there, and the ICRS directions of a call that gives none may be "
      "off by arcseconds (UT1 - UTC drifts by up to 0.9 s between leap seconds).",
      PyExc_UserWarning, nullptr);
  if (gCategory == nullptr) throw py::error_already_set();
  m.attr("EarthOrientationWarning") = py::handle(gCategory);  // a reference kept for the process
  m.def("_load_eop", &Load, py::arg("path"),
        R"(_load_eop(path) -> None

Puts the IERS file at path in use; ValueError with the file, line and reason when it is refused.)");
  m.def("unload_eop", &Unload,
        R"(unload_eop() -> None

Take the IERS table out of use: the ICRS road given no Earth orientation then takes DUT1 = 0
seconds and no polar motion (up to 13.5 arcsec of right ascension and a few tenths on the sky), until
the next load_eop. The EarthOrientationWarning may be issued once more after a later load.

Returns
-------
None

Examples
--------
>>> qz.unload_eop()
>>> qz.eop_info()["kind"] is None
True
>>> qz.load_eop()  # the choice made at import again
)");
  m.def("_use_default_eop", &UseDefault,
        R"(_use_default_eop() -> None

Puts the library's default table in use (QZC_EOP, else the configured file, else none);
ValueError when the file named is refused.)");
  m.def("_eop_info", &Info,
        R"(_eop_info() -> dict

The IERS table in use (see eop_info).)");
}

}  // namespace qzpy
