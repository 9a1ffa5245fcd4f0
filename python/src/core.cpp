// qzcoordinates._core: the library's conversions over numpy arrays, its two classes and its
// date texts. The vectorised functions check and broadcast their arguments (broadcast.h), then
// call the library's scalar function once per element with the GIL released (elementwise.h), so
// each element is bit for bit what the C++ call gives. One file per topic defines its part.
#include <pybind11/pybind11.h>

#include "QZCVersion.h"
#include "bindings.h"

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
  }
  qzpy::DefineClasses(m);
  // The version of the library the module runs with (kQZC::Version(), "1.0.0").
  m.attr("__version__") = kQZC::Version();
}
