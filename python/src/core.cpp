// qzcoordinates._core: the library's conversions over numpy arrays, its two classes and its
// date texts. The vectorised functions check and broadcast their arguments (broadcast.h), then
// call the library's scalar function once per element with the GIL released (elementwise.h), so
// each element is bit for bit what the C++ call gives. One file per topic defines its part.
#include <pybind11/pybind11.h>

#include <string>

#include "QZCThreads.h"
#include "QZCVersion.h"
#include "arguments.h"
#include "bindings.h"
#include "broadcast.h"

PYBIND11_MODULE(_core, m) {
  namespace py = pybind11;
  m.doc() = "Compiled core of qzcoordinates; see the package's docstring.";
  {
    // The functions' docstrings open with their call; pybind11's own would show py::handle types.
    py::options options;
    options.disable_function_signatures();
    qzpy::DefineGeodesy(m);
    qzpy::DefineTime(m);
    qzpy::DefineSidereal(m);
    qzpy::DefineFrames(m);
    qzpy::DefineSiteFrame(m);
    qzpy::DefineShowers(m);
    qzpy::DefineIcrs(m);
    qzpy::DefineTexts(m);
    qzpy::DefineLeapSeconds(m);
    qzpy::DefineEarthOrientation(m);
    qzpy::DefineExposure(m);
    qzpy::DefineAnisotropy(m);
  }
  qzpy::DefineClasses(m);
  m.def(
      "set_num_threads",
      [](const py::object& threads) {
    kQZC::SetThreads(
        static_cast<int>(qzpy::WholeArgument(threads, "set_num_threads", "n", 0, 1024)));
      },
      py::arg("n"),
      R"(set_num_threads(n) -> None

The number of threads (a count, no unit) the vectorised functions, showers, sky2local, exposure_at and
scramble split large arrays over, for the whole process (C++ kQZC::SetThreads): 1 runs on the
caller's thread alone, 0 goes back to the automatic count (the environment variable
QZC_NUM_THREADS, else the machine's cores, read again at this call). The automatic count is
read once, not at every call. Arrays below a few thousand elements stay on the caller's thread,
where threads cost more than they save. Results are the same bit for bit whatever the count.

Parameters
----------
n : int
    Threads, a count: 0 for the automatic count, 1 for the caller's thread alone.

Returns
-------
None

Raises
------
ValueError
    An n that is not a whole number from 0 to 1024.

Examples
--------
>>> qz.set_num_threads(2)
>>> qz.get_num_threads()
2
>>> qz.set_num_threads(0)  # the automatic count again
)");
  m.def(
      "get_num_threads", [] { return kQZC::Threads(); },
      R"(get_num_threads() -> int

The number of threads (a count, no unit) large arrays are split over now: set_num_threads' count, else
QZC_NUM_THREADS, else the machine's cores (C++ kQZC::Threads()).

Returns
-------
int
    The count, at least 1.

Raises
------
ValueError
    QZC_NUM_THREADS, needed because no count is set, holds something other than a whole number
    from 1 to 1024 (the vectorised functions raise the same then).

Examples
--------
>>> qz.get_num_threads() >= 1
True
)");
  // The library's table of input ranges (QZCRanges.h) by argument name, for the checks made in
  // Python: (low, high, unit).
  py::dict ranges;
  for (const qzpy::NamedRange& r : qzpy::kNamedRanges)
    ranges[r.name] = py::make_tuple(r.range->low, r.range->high, r.range->unit);
  m.attr("_input_ranges") = ranges;
  // The version of the library the module runs with (kQZC::Version(), "1.0.0").
  m.attr("__version__") = kQZC::Version();
}
