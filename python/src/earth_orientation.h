// The Earth orientation arguments (dut1, xp, yp) of the ICRS road's functions in
// qzcoordinates: None for all three is "not given" (the library's default, the C++ nullptr);
// once one is given the others read 0, as in the batch calls' columns (QZCBatch.h). The IERS
// table in use (load_eop, eop_info, EarthOrientationWarning) is in eop.cpp.
#ifndef QZC_PYTHON_EARTH_ORIENTATION_H
#define QZC_PYTHON_EARTH_ORIENTATION_H

#include <pybind11/pybind11.h>

#include <cmath>
#include <cstddef>

#include "broadcast.h"

namespace qzpy {

// Adds the three to the call's arguments (a None one as 0).
struct EarthOrientationArgs {
  EarthOrientationArgs(Broadcast& bc, py::handle dut1, py::handle xp, py::handle yp)
      : given(!dut1.is_none() || !xp.is_none() || !yp.is_none()) {
    const py::float_ zeroValue(0.0);
    const py::handle zero = zeroValue;
    slot[0] = bc.Real(dut1.is_none() ? zero : dut1, "dut1", kSeconds);
    slot[1] = bc.Real(xp.is_none() ? zero : xp, "xp", kArcseconds);
    slot[2] = bc.Real(yp.is_none() ? zero : yp, "yp", kArcseconds);
  }
  bool given;
  std::size_t slot[3];  // Broadcast slots of dut1, xp, yp
};

// The docstrings' entries on them, in a numpy-style Parameters section.
#define QZPY_EOP_PARAMS                                                                    \
  "dut1 : float or array_like, optional\n"                                                 \
  "    UT1 - UTC, seconds.\n"                                                              \
  "xp, yp : float or array_like, optional\n"                                               \
  "    Polar motion, arcseconds. All three None (the default): the values of the IERS\n"   \
  "    table in use at each instant (load_eop, eop_info; 0 without a table, which costs\n" \
  "    up to 13.5 arcsec of right ascension for DUT1 and a few tenths for the pole);\n"    \
  "    once one is given the others read 0.\n"

// The former plain paragraph, kept for bindings written before the numpy-style docstrings;
// new docstrings put QZPY_EOP_PARAMS in their Parameters section.
#define QZPY_EOP_DOC                                                                         \
  "dut1, xp, yp: Earth orientation, UT1 - UTC in seconds and polar motion in arcseconds\n"   \
  "(arrays or scalars). All None, the default: not given, the values of the IERS table in\n" \
  "use at each instant (load_eop, eop_info; 0 without a table, which costs up to 13.5\n"     \
  "arcsec of right ascension for DUT1 and a few tenths for the pole); once one is given\n"   \
  "the others read 0."

// Issues qzcoordinates.EarthOrientationWarning (a UserWarning) when an IERS table is in use and
// the instant `earliest` lies before its first row or `latest` at or after its last row's day,
// where its values are held: once per process until load_eop or unload_eop. Needs the GIL;
// where warnings are errors, raises (py::error_already_set).
void NoteEarthOrientation(double earliest, double latest);

// The earliest and latest GPS second of a column (NaN passed over), then NoteEarthOrientation;
// nothing when the call gives its own Earth orientation.
template <typename T>
void NoteEarthOrientationInstants(const Broadcast& bc, const Column<T>& gps,
                                  const EarthOrientationArgs& eo) {
  if (eo.given) return;
  const ssize_t n = gps.step == 0 ? (bc.size() > 0 ? 1 : 0) : bc.size();
  double earliest = INFINITY, latest = -INFINITY;
  for (ssize_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(gps.data[i]);
    if (t < earliest) earliest = t;  // NaN compares false
    if (t > latest) latest = t;
  }
  if (earliest <= latest) NoteEarthOrientation(earliest, latest);
}

}  // namespace qzpy

#endif
