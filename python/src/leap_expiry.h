// The module's one warning that an instant lies past the expiry of the leap-second table in use
// (LeapSeconds.h): every function that converts GPS seconds passes them here before its loop,
// and the first call that meets such an instant issues qzcoordinates.LeapExpiryWarning (a
// UserWarning), once per process until a list is loaded again. Checked cheaply: the latest
// second of the column only.
#ifndef QZC_PYTHON_LEAP_EXPIRY_H
#define QZC_PYTHON_LEAP_EXPIRY_H

#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "broadcast.h"

namespace qzpy {

// Issues the warning when `latest` is past the expiry and it was not issued yet. Needs the GIL;
// where warnings are errors, raises (py::error_already_set).
void NoteLatestInstant(std::int64_t latest);

// The warning may be issued again (load_leap_seconds calls it: a new table, a new expiry).
void RearmLeapExpiryWarning();

// The warning's category, made by DefineLeapSeconds.
PyObject* LeapExpiryWarningCategory();

// The stack level of the module's warnings: the caller's line, past the frames of the package's
// own Python wrappers (in the directory of _core).
int CallerStackLevel();

// The latest GPS second of a column of the broadcast (integers or seconds as doubles; NaN passed
// over), then NoteLatestInstant.
template <typename T>
void NoteInstants(const Broadcast& bc, const Column<T>& gps) {
  const ssize_t n = gps.step == 0 ? (bc.size() > 0 ? 1 : 0) : bc.size();
  if (n == 0) return;
  if constexpr (std::is_floating_point<T>::value) {
    double latest = -INFINITY;
    for (ssize_t i = 0; i < n; ++i)
      if (gps.data[i] > latest) latest = gps.data[i];  // NaN compares false
    if (!(latest > -9.0e18)) return;                   // none, or all NaN or -inf
    NoteLatestInstant(latest >= 9.0e18 ? INT64_MAX : static_cast<std::int64_t>(std::floor(latest)));
  } else {
    T latest = gps.data[0];
    for (ssize_t i = 1; i < n; ++i)
      if (gps.data[i] > latest) latest = gps.data[i];
    NoteLatestInstant(static_cast<std::int64_t>(latest));
  }
}

}  // namespace qzpy

#endif
