// The element loop of the vectorised functions of qzcoordinates, once: the outputs are made, then
// every element of the broadcast shape is computed with the GIL released, through a callable that
// takes element i of each input column and a pointer to element i of each output (the library's
// out-parameter convention), so that each element is bit for bit what the C++ call gives. Above
// kElementGrain elements the numeric loops are split in contiguous blocks over the library's
// pool of threads (QZCThreads.h; qzcoordinates.set_num_threads): each element is the same call
// on whichever thread, so the results do not depend on the thread count.
#ifndef QZC_PYTHON_ELEMENTWISE_H
#define QZC_PYTHON_ELEMENTWISE_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "QZCThreads.h"
#include "broadcast.h"

namespace qzpy {

// body(i) for every element i of the broadcast shape (C order), with the GIL released: body must
// not touch Python objects.
template <typename Body>
void ForEachElement(const Broadcast& bc, Body&& body) {
  const ssize_t n = bc.size();
  py::gil_scoped_release release;
  for (ssize_t i = 0; i < n; ++i) body(i);
}

// Elements of one block of the pool: below two blocks a loop stays on the caller's thread. A
// block of the cheapest functions (gps2jd, Leap: some 10 ns an element) is then about 0.1 ms,
// well above what handing it to another thread costs (a few microseconds); the crossover of
// the dearer ones (radec2gal, the ICRS road) lies lower still (docs/performance.md).
constexpr std::size_t kElementGrain = 8192;

// body(i) for every element i of the broadcast shape, the GIL released, in contiguous blocks on
// the library's pool: body must not touch Python objects, and must be safe to call from several
// threads at once on distinct elements (no state shared between elements).
template <typename Body>
void ParallelElements(const Broadcast& bc, Body&& body) {
  const auto n = static_cast<std::size_t>(bc.size());
  py::gil_scoped_release release;
  kQZC::ParallelFor(n, 0, kElementGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) body(static_cast<ssize_t>(i));
  });
}

// --- Plain numbers ----------------------------------------------------------------------------
// A call whose arguments are all plain Python floats or ints (exactly float or int: not a bool,
// a numpy scalar, a Quantity or a subclass) takes the fast path: the library's function on the
// values, no array made and no Quantity or mask looked for, the outputs numpy.float64 as the
// array road gives them. Its values are those numpy.asarray gives (an int converted to double
// as int64 is), so each output is the array road's bit for bit; anything else, and a value that
// the array road refuses (outside its range, QZCRanges.h), goes the array road.

// The value of a plain float, or of a plain int within int64; false for anything else.
inline bool PlainNumber(py::handle value, double* out) {
  PyObject* o = value.ptr();
  if (PyFloat_CheckExact(o)) {
    *out = PyFloat_AS_DOUBLE(o);
    return true;
  }
  if (!PyLong_CheckExact(o)) return false;
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
  if (overflow != 0 || (v == -1 && PyErr_Occurred())) {
    PyErr_Clear();
    return false;
  }
  *out = static_cast<double>(v);
  return true;
}

// Whether the plain value of the argument `name` lies within the range the array road checks
// it against (Broadcast::Real and kNamedRanges; RA in hours by its unit); NaN does.
inline bool PlainInRange(const char* name, const Unit& unit, double x) {
  if (x != x) return true;
  if (&unit == &kHourAngle && !kQZC::Within(kQZC::kRightAscensionHoursRange, x)) return false;
  for (const NamedRange& r : kNamedRanges)
    if (std::strcmp(name, r.name) == 0 && !kQZC::Within(*r.range, x)) return false;
  return true;
}

// numpy.float64(x): the type of the array road's 0-d outputs.
inline py::object Float64(double x) {
  // Looked up once and kept for the process (never released: no destructor at exit).
  static PyObject* const type =
      py::object(py::module_::import("numpy").attr("float64")).release().ptr();
  PyObject* out = PyObject_CallFunction(type, "d", x);
  if (out == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(out);
}

class TextElements;

// New arrays of the broadcast shape, of element types Out...; f(in[i]..., &out[i]...) writes
// element i of each, on the pool unless an input is a text column (its buffer is shared).
template <typename... Out, typename F, typename... In>
std::tuple<py::array_t<Out>...> Map(const Broadcast& bc, F&& f, const In&... in) {
  std::tuple<py::array_t<Out>...> out(bc.New<Out>()...);
  std::apply(
      [&](py::array_t<Out>&... arrays) {
    const std::tuple<Out*...> begin(arrays.mutable_data()...);
    const auto element = [&](ssize_t i) {
      std::apply([&](Out*... p) { f(in[i]..., p + i...); }, begin);
    };
    if constexpr ((std::is_same_v<In, TextElements> || ...)) {
      ForEachElement(bc, element);
    } else {
      ParallelElements(bc, element);
    }
      },
      out);
  return out;
}

// The outputs as the caller gets them: one alone, several as a tuple, each a numpy scalar when
// the broadcast shape is ().
template <typename... Out>
py::object Returned(const Broadcast& bc, const std::tuple<py::array_t<Out>...>& out) {
  if constexpr (sizeof...(Out) == 1) {
    return bc.Result(std::get<0>(out));
  } else {
    return std::apply(
        [&](const auto&... a) -> py::object { return py::make_tuple(bc.Result(a)...); }, out);
  }
}

// Map, then Returned: a vectorised function whose outputs are all numbers.
template <typename... Out, typename F, typename... In>
py::object Elementwise(const Broadcast& bc, F&& f, const In&... in) {
  return Returned(bc, Map<Out...>(bc, std::forward<F>(f), in...));
}

// A text column as a column of std::string, read into one buffer: one loop at a time may use it.
class TextElements {
 public:
  explicit TextElements(const TextColumn& column) : column_(column) {}
  const std::string& operator[](ssize_t i) const {
    column_.Read(i, text_);
    return text_;
  }

 private:
  TextColumn column_;
  mutable std::string text_;
};

}  // namespace qzpy

#endif
