// The out= argument of the batch functions of qzcoordinates (showers, sky2local, scramble):
// arrays the caller allocated once, written in place and returned as the very same objects, so
// that a loop over many calls of one size allocates nothing (and touches no fresh page) per
// call. Every check runs before any element is computed, so a refused out= leaves the arrays as
// they were; the values written are those of a call without out=, bit for bit.
//
// Each array must be a numpy.ndarray (not a masked array, whose mask would be left stale) of
// native float64, of the outputs' shape exactly (the broadcast shape; a 0-d array for scalar
// arguments, which the call then returns, not a numpy scalar), C-contiguous and writeable,
// sharing no byte with an argument or with another array of out=. Any other is refused with
// ValueError naming its key.
#ifndef QZC_PYTHON_OUTPUTS_H
#define QZC_PYTHON_OUTPUTS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

#include "broadcast.h"

namespace qzpy {

class OutArrays {
 public:
  // `keys`: the outputs of the call, in the order it returns them. `out` is None (every output a
  // new array), a mapping of some of the keys to arrays (a previous result dict among them), or,
  // where `sequence` is true (a function returning a tuple), a tuple or list of one array or
  // None per output, in that order, as numpy's ufuncs take out=.
  OutArrays(const Broadcast& bc, const char* function, py::handle out,
            std::vector<std::string> keys, bool sequence = false)
      : OutArrays(bc, function, out, std::move(keys), bc.shape(), "the arguments' broadcast shape",
                  sequence) {}

  // The same for outputs of another `shape` than the broadcast one (scramble's sets of the
  // events), described in the messages as `shapeText`.
  OutArrays(const Broadcast& bc, const char* function, py::handle out,
            std::vector<std::string> keys, std::vector<ssize_t> shape, const char* shapeText,
            bool sequence = false)
      : function_(function), keys_(std::move(keys)), shape_(std::move(shape)),
        shapeText_(shapeText), given_(keys_.size()), caller_(keys_.size()) {
    if (out.is_none()) return;
    if (sequence && (py::isinstance<py::tuple>(out) || py::isinstance<py::list>(out))) {
      const py::sequence items = py::reinterpret_borrow<py::sequence>(out);
      if (items.size() != keys_.size())
        throw py::value_error(Prefix() + "out holds " + std::to_string(items.size()) +
                              " arrays for the " + std::to_string(keys_.size()) + " outputs " +
                              KeyList());
      for (std::size_t k = 0; k < keys_.size(); ++k)
        if (!items[k].is_none()) Put(bc, k, items[k], py::none());
    } else if (PyDict_Check(out.ptr())) {  // a dict, or the dict of a previous result
      for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(out))
        Put(bc, Place(key), value, key);
    } else if (py::hasattr(out, "items") && py::hasattr(out, "keys")) {
      for (const py::handle item : out.attr("items")()) {
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
        const py::handle key = pair[0];
        const std::size_t k = Place(key);
        Put(bc, k, pair[1], key);
      }
    } else {
      throw py::value_error(Prefix() + "out must be a mapping of output names to arrays" +
                            (sequence ? " or a tuple of one array (or None) per output" : "") +
                            ", not " + TypeText(out));
    }
  }

  // The array of output k: the caller's, or a new one of the outputs' shape.
  py::array_t<double> Array(std::size_t k) {
    if (!given_[k]) given_[k] = py::array_t<double>(shape_);
    return py::reinterpret_borrow<py::array_t<double>>(given_[k]);
  }

  // Output k as the call returns it: the caller's array itself (a view on it, masked, when an
  // argument was a masked array), else as Broadcast::Result gives a new one.
  py::object Result(const Broadcast& bc, std::size_t k, const py::array_t<double>& a) const {
    if (caller_[k] && !bc.masked()) return a;
    return bc.Result(a);
  }

 private:
  std::string Prefix() const { return std::string(function_) + ": "; }

  std::string KeyList() const {
    std::string text = "(";
    for (std::size_t k = 0; k < keys_.size(); ++k) text += (k ? ", " : "") + keys_[k];
    return text + ")";
  }

  static std::string TypeText(py::handle value) {
    return py::str(value.get_type().attr("__name__")).cast<std::string>();
  }

  std::size_t Place(py::handle key) const {
    if (py::isinstance<py::str>(key)) {
      const std::string name = key.cast<std::string>();
      for (std::size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k] == name) return k;
    }
    throw py::value_error(Prefix() + "out has the key " + py::repr(key).cast<std::string>() +
                          ", which is not an output of this call " + KeyList());
  }

  // Output k's array of out=, given under `key` (None: at place k of a sequence), checked.
  void Put(const Broadcast& bc, std::size_t k, py::handle value, py::handle key) {
    // Named only in the messages, so made only for them.
    const auto what = [&] {
      return "out[" + (key.is_none() ? std::to_string(k) : py::repr(key).cast<std::string>()) + "]";
    };
    if (!py::isinstance<py::array>(value) ||
        PyObject_IsInstance(value.ptr(), NumPyHandles().maskedArray) != 0)
      throw py::value_error(Prefix() + what() + " must be a numpy.ndarray of float64, not " +
                            TypeText(value));
    const py::array a = py::reinterpret_borrow<py::array>(value);
    if (!a.dtype().equal(py::dtype::of<double>()))  // float64 in another byte order is not
      throw py::value_error(Prefix() + what() + " has dtype " +
                            py::str(a.dtype()).cast<std::string>() +
                            ", not float64 (native byte order)");
    const std::vector<ssize_t> shape(a.shape(), a.shape() + a.ndim());
    if (shape != shape_)
      throw py::value_error(Prefix() + what() + " has the shape " + ShapeText(shape) + ", not " +
                            shapeText_ + " " + ShapeText(shape_));
    if (!(a.flags() & py::array::c_style))
      throw py::value_error(Prefix() + what() +
                            " is not C-contiguous (a view with strides, or "
                            "Fortran order): give numpy.empty(shape)");
    if (!a.writeable()) throw py::value_error(Prefix() + what() + " is not writeable");
    if (const char* input = bc.OverlappingArgument(a))
      throw py::value_error(Prefix() + what() + " shares memory with the argument " + input +
                            ", which the call reads while it writes the outputs");
    const Broadcast::Extent extent = Broadcast::ExtentOf(a);
    for (std::size_t j = 0; j < given_.size(); ++j) {
      if (!given_[j] || !extent.Overlaps(Broadcast::ExtentOf(py::array(given_[j])))) continue;
      throw py::value_error(Prefix() + what() + " shares memory with the array given for " +
                            keys_[j]);
    }
    given_[k] = a;
    caller_[k] = true;
  }

  static std::string ShapeText(const std::vector<ssize_t>& shape) {
    std::string text = "(";
    for (std::size_t k = 0; k < shape.size(); ++k)
      text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + (shape.size() == 1 ? ",)" : ")");
  }

  const char* function_;
  std::vector<std::string> keys_;
  std::vector<ssize_t> shape_;  // of every output
  const char* shapeText_;
  std::vector<py::object> given_;  // the caller's arrays (null: none yet), then the new ones
  std::vector<bool> caller_;       // given_[k] is the caller's
};

}  // namespace qzpy

#endif
