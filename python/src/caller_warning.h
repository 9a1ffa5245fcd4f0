// The module's warnings, issued at the caller's line: the stack level past the frames of the
// package's own Python wrappers (qzcoordinates/_tables.py and the like, in the directory of
// _core), so that the warning names the user's file and line, not the wrapper's.
#ifndef QZPY_CALLER_WARNING_H
#define QZPY_CALLER_WARNING_H

#include <pybind11/pybind11.h>

#include <string>

namespace qzpy {

namespace py = pybind11;

// The stack level of the first frame outside the package (1: the innermost Python frame).
inline int CallerStackLevel() {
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

// Issues `message` in `category` (UserWarning when nullptr) at the caller's line. Needs the
// GIL; where warnings are errors, raises (py::error_already_set).
inline void WarnAtCallersLine(PyObject* category, const std::string& message) {
  if (PyErr_WarnEx(category != nullptr ? category : PyExc_UserWarning, message.c_str(),
                   CallerStackLevel()) < 0)
    throw py::error_already_set();
}

}  // namespace qzpy

#endif
