// Whole-number arguments checked here rather than by pybind11's int casters, which answer a
// negative or too large value with "incompatible function arguments" (or "Unable to cast")
// naming no argument: a ValueError that names the argument and its range instead.
#ifndef QZC_PYTHON_ARGUMENTS_H
#define QZC_PYTHON_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace qzpy {

namespace py = pybind11;

// `value` (a Python int or anything with __index__, numpy's integers among them) as an integer
// in [lo, hi]; ValueError "function: name must be a whole number from lo to hi, not ..." else.
inline std::uint64_t WholeArgument(py::handle value, const char* function, const char* name,
                                   std::uint64_t lo, std::uint64_t hi) {
  const std::string range = std::string(function) + ": " + name + " must be a whole number from " +
                            std::to_string(lo) + " to " + std::to_string(hi) + ", not ";
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::value_error(range + py::repr(value).cast<std::string>());
  }
  const py::object number = py::reinterpret_steal<py::object>(index);
  int overflow = 0;
  const long long small = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  std::uint64_t n = 0;
  bool fits = overflow == 0 && small >= 0;
  if (fits) {
    n = static_cast<std::uint64_t>(small);
  } else if (overflow > 0) {
    n = PyLong_AsUnsignedLongLong(number.ptr());
    fits = !(n == static_cast<std::uint64_t>(-1) && PyErr_Occurred());
    if (!fits) PyErr_Clear();
  }
  if (!fits || n < lo || n > hi)
    throw py::value_error(range + py::repr(number).cast<std::string>());
  return n;
}

// A call's `threads` argument: None for the automatic count (0), else a whole number from 0 to
// 1024 (the pool's limit), named in the ValueError otherwise.
inline int ThreadsArgument(py::handle threads, const char* function) {
  if (threads.is_none()) return 0;
  return static_cast<int>(WholeArgument(threads, function, "threads", 0, 1024));
}

}  // namespace qzpy

#endif
