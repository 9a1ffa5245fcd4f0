// The element loop of the vectorised functions of qzcoordinates, once: the outputs are made, then
// every element of the broadcast shape is computed with the GIL released, through a callable that
// takes element i of each input column and a pointer to element i of each output (the library's
// out-parameter convention), so that each element is bit for bit what the C++ call gives.
#ifndef QZC_PYTHON_ELEMENTWISE_H
#define QZC_PYTHON_ELEMENTWISE_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <tuple>
#include <utility>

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

// New arrays of the broadcast shape, of element types Out...; f(in[i]..., &out[i]...) writes
// element i of each.
template <typename... Out, typename F, typename... In>
std::tuple<py::array_t<Out>...> Map(const Broadcast& bc, F&& f, const In&... in) {
  std::tuple<py::array_t<Out>...> out(bc.New<Out>()...);
  std::apply(
      [&](py::array_t<Out>&... arrays) {
    const std::tuple<Out*...> begin(arrays.mutable_data()...);
    ForEachElement(
        bc, [&](ssize_t i) { std::apply([&](Out*... p) { f(in[i]..., p + i...); }, begin); });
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
