// The Earth orientation arguments (dut1, xp, yp) of the ICRS road's functions in
// qzcoordinates: None for all three is "not given" (the library's default, the C++ nullptr);
// once one is given the others read 0, as in the batch calls' columns (QZCBatch.h).
#ifndef QZC_PYTHON_EARTH_ORIENTATION_H
#define QZC_PYTHON_EARTH_ORIENTATION_H

#include <pybind11/pybind11.h>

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
#define QZPY_EOP_PARAMS                                                                 \
  "dut1 : float or array_like, optional\n"                                              \
  "    UT1 - UTC, seconds.\n"                                                           \
  "xp, yp : float or array_like, optional\n"                                            \
  "    Polar motion, arcseconds. All three None (the default): the library's default\n" \
  "    (today 0, which costs up to 13.5 arcsec of right ascension for DUT1 and a few\n" \
  "    tenths for the pole); once one is given the others read 0.\n"

// The former plain paragraph, kept for bindings written before the numpy-style docstrings;
// new docstrings put QZPY_EOP_PARAMS in their Parameters section.
#define QZPY_EOP_DOC                                                                            \
  "dut1, xp, yp: Earth orientation, UT1 - UTC in seconds and polar motion in arcseconds\n"      \
  "(arrays or scalars). All None, the default: not given, the library's default (today 0,\n"    \
  "which costs up to 13.5 arcsec of right ascension for DUT1 and a few tenths for the pole);\n" \
  "once one is given the others read 0."

}  // namespace qzpy

#endif
