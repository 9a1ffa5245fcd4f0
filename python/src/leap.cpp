// qzcoordinates._core, the leap-second table: which table is in use (the freshest at import, a
// list loaded by the program), what it holds, and the one warning past its expiry.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "LeapSeconds.h"
#include "bindings.h"
#include "leap_expiry.h"

namespace qzpy {
namespace {

std::atomic<bool> gWarned{false};
PyObject* gCategory = nullptr;  // qzcoordinates.LeapExpiryWarning, kept for the process
std::string gNotes;             // what the last choice of the freshest table considered (GIL held)

constexpr const char* kHowToUpdate =
    "; to update, give a newer leap-seconds.list (IERS, NIST, or tzdata's "
    "/usr/share/zoneinfo/leap-seconds.list) to qzcoordinates.load_leap_seconds(FILE), or name it "
    "in QZC_LEAP_SECONDS before the import";

// The freshest of the compiled-in table, the system's list and `explicitPath` (which wins when
// given): the start-up choice (LoadFreshestLeapSecondsList).
void UseFreshest(const std::string& explicitPath) {
  std::string error, notes;
  bool ok = false;
  {
    py::gil_scoped_release release;
    ok = kVornUtil::LoadFreshestLeapSecondsList({kVornUtil::SystemLeapSecondsList}, explicitPath,
                                                &error, &notes);
  }
  if (!ok) throw py::value_error(error);
  gNotes = notes;
  RearmLeapExpiryWarning();
}

void Load(const std::string& path) {
  std::string error;
  bool ok = false;
  {
    py::gil_scoped_release release;
    ok = kVornUtil::LoadLeapSecondsList(path, &error);
  }
  if (!ok) throw py::value_error(error);
  gNotes = path + ": loaded by load_leap_seconds, expires " + kVornUtil::LeapExpiryText() +
           "\nin use: " + path + "\n";
  RearmLeapExpiryWarning();
}

// An NTP second (since 1900-01-01 00:00:00 UTC) as "YYYY-MM-DD hh:mm:ss" (a list's update
// instant, a midnight: no leap second to place).
std::string UTCTextOfNTP(std::int64_t ntp) {
  const std::time_t unixSecond = static_cast<std::time_t>(ntp - 2208988800);
  std::tm tm{};
  if (gmtime_r(&unixSecond, &tm) == nullptr) return std::string();
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

py::dict Info() {
  const kVornUtil::TLeapTable table = kVornUtil::LeapTableInUse();
  py::list steps;
  for (const kVornUtil::TLeapStep& s : table.fSteps)
    steps.append(py::make_tuple(kVornUtil::GPS2ISO(s.fGPS), s.fGPS, s.fLeap));
  py::list considered;
  for (std::size_t at = 0; at < gNotes.size();) {
    const std::size_t end = gNotes.find('\n', at);
    considered.append(gNotes.substr(at, end - at));
    at = end == std::string::npos ? gNotes.size() : end + 1;
  }
  py::dict info;
  info["source"] = table.fSource;
  info["expiry"] = table.fExpiryText;
  info["expiry_gps"] = table.fExpiryGPS;
  info["updated"] =
      table.fUpdatedNTP < 0 ? py::object(py::none()) : py::str(UTCTextOfNTP(table.fUpdatedNTP));
  info["hash_verified"] = table.fHashVerified;
  info["steps"] = steps;
  info["considered"] = considered;
  return info;
}

}  // namespace

// The stack level of a warning: the caller's line, past the frames of the package's own
// Python wrappers (qzcoordinates/_tables.py and the like, in the directory of _core).
int CallerStackLevel() {
  int level = 1;
  try {
    const std::string core =
        py::module_::import("qzcoordinates._core").attr("__file__").cast<std::string>();
    const std::string package = core.substr(0, core.find_last_of('/') + 1);
    py::object frame = py::module_::import("sys").attr("_getframe")();
    while (!frame.is_none()) {
      const std::string file = frame.attr("f_code").attr("co_filename").cast<std::string>();
      if (file.compare(0, package.size(), package) != 0) break;
      ++level;
      frame = frame.attr("f_back");
    }
  } catch (const py::error_already_set&) {
    return 1;
  }
  return level;
}

void NoteLatestInstant(std::int64_t latest) {
  if (gWarned.load(std::memory_order_relaxed) || !kVornUtil::PastLeapExpiry(latest)) return;
  if (gWarned.exchange(true)) return;
  const std::string message = kVornUtil::LeapExpiryWarning(latest) + kHowToUpdate;
  if (PyErr_WarnEx(gCategory != nullptr ? gCategory : PyExc_UserWarning, message.c_str(),
                   CallerStackLevel()) < 0)
    throw py::error_already_set();
}

void RearmLeapExpiryWarning() { gWarned.store(false); }

PyObject* LeapExpiryWarningCategory() { return gCategory; }

void DefineLeapSeconds(py::module_& m) {
  gCategory = PyErr_NewExceptionWithDoc(
      "qzcoordinates.LeapExpiryWarning",
      "An instant lies past the expiry of the leap-second table in use: a leap second announced "
      "since may be missing, and the instant's UTC, Julian date and sky position off by a second.",
      PyExc_UserWarning, nullptr);
  if (gCategory == nullptr) throw py::error_already_set();
  m.attr("LeapExpiryWarning") = py::handle(gCategory);  // a new reference, kept for the process
  m.def("_use_freshest_leap_seconds", &UseFreshest, py::arg("explicit_path"),
        R"(_use_freshest_leap_seconds(explicit_path) -> None

The start-up choice of the leap-second table (see load_leap_seconds); ValueError when
explicit_path is given and refused.)");
  m.def("_load_leap_seconds", &Load, py::arg("path"),
        R"(_load_leap_seconds(path) -> None

Puts the leap-seconds.list at path in use; ValueError with the reason when it is refused.)");
  m.def("leap_seconds_info", &Info,
        R"(leap_seconds_info() -> dict

The leap-second table in use: every conversion between GPS seconds and UTC reads it. Safe
while other threads convert.

Returns
-------
dict
    - ``source``: "compiled-in", or the path of the leap-seconds.list loaded.
    - ``expiry``: the last instant it is known to cover, UTC text "YYYY-MM-DD hh:mm:ss".
    - ``expiry_gps``: the same instant as a GPS second (int).
    - ``updated``: the list's last update (its #$ line), UTC text, or None.
    - ``hash_verified``: True when the list's SHA-1 line (#h) was present and matched.
    - ``steps``: [(utc, gps, gps_minus_utc), ...], each change of GPS - UTC since the GPS
      epoch: the 00:00:00 UTC it takes effect (text), its GPS second and the new GPS - UTC in
      seconds (TAI - UTC is 19 s more).
    - ``considered``: lines telling which lists the last choice read, their expiry or why
      they were passed over, and the one put in use.

Examples
--------
>>> info = qz.leap_seconds_info()
>>> info["steps"][-1]
('2017-01-01 00:00:00', 1167264018, 18)
>>> sorted(info)
['considered', 'expiry', 'expiry_gps', 'hash_verified', 'source', 'steps', 'updated']
)");
}

}  // namespace qzpy
