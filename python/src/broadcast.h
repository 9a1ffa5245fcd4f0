// Arguments of the vectorised functions of qzcoordinates: numpy arrays or scalars, checked,
// converted to the C++ type of the library's parameter and broadcast to one shape, so that the
// bindings loop over plain memory with the GIL released.
//
// Rules (the module's docstring states them for users):
//   - a real argument takes bool, integer or floating values and becomes float64;
//   - an integer argument takes bool or integer values (not floats: TypeError) and every value
//     must fit the library's type (int32, uint32), else OverflowError; an object array of
//     Python ints is converted when every element is an integer in range (else TypeError or
//     OverflowError naming the first that is not);
//   - a text argument takes str or bytes (numpy 'U' or 'S', or objects that are all str);
//   - a Quantity (astropy's, or anything with .unit and .to_value) is converted to the unit the
//     argument takes (Unit below), or refused with TypeError naming that unit; astropy itself
//     is never imported here, the Quantity converts itself;
//   - a masked array (numpy.ma) is computed on its data, and the outputs are masked arrays
//     with the mask of every masked argument, broadcast and combined (or: masked if any);
//   - shapes broadcast as numpy's do; shapes that do not give ValueError naming both arguments;
//   - outputs are new C-ordered arrays of the broadcast shape, or numpy scalars when that
//     shape is () (every argument a scalar or a 0-d array), as numpy's ufuncs give them.
#ifndef QZC_PYTHON_BROADCAST_H
#define QZC_PYTHON_BROADCAST_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // py::cast of the shape (a std::vector)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "QZCRanges.h"

namespace qzpy {

namespace py = pybind11;
using py::ssize_t;

// One converted argument: `step` 1 when it holds a value per element of the broadcast shape
// (in C order), 0 when its single value serves every element.
template <typename T>
struct Column {
  const T* data;
  ssize_t step;
  T operator[](ssize_t i) const { return data[i * step]; }
};

// A text argument: elements of `width` bytes, UCS-4 code points ('U') or bytes ('S'), padded
// with NULs as numpy pads them.
struct TextColumn {
  const char* data;
  ssize_t width;
  bool unicode;
  ssize_t step;

  // Element i as the library reads a text: UTF-8 bytes up to the first NUL. No Python calls,
  // so it may run with the GIL released.
  void Read(ssize_t i, std::string& out) const {
    out.clear();
    const char* p = data + i * step * width;
    if (!unicode) {
      for (ssize_t k = 0; k < width && p[k] != '\0'; ++k) out.push_back(p[k]);
      return;
    }
    const auto* cp = reinterpret_cast<const std::uint32_t*>(p);
    for (ssize_t k = 0; k < width / 4 && cp[k] != 0; ++k) {
      const std::uint32_t c = cp[k];
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
  }
};

// The unit an argument takes: the text Quantity.to_value reads (nullptr: plain numbers only,
// a Quantity is refused) and the unit in words for the messages.
struct Unit {
  const char* quantity;
  const char* words;
};
inline constexpr Unit kNumber{nullptr, "plain numbers"};
inline constexpr Unit kDimensionless{"", "dimensionless numbers"};
inline constexpr Unit kDegrees{"deg", "degrees"};
inline constexpr Unit kHourAngle{"hourangle", "hours of right ascension"};
inline constexpr Unit kRadians{"rad", "radians"};
inline constexpr Unit kMetres{"m", "metres"};
inline constexpr Unit kDays{"day", "days"};
inline constexpr Unit kHours{"h", "hours"};
inline constexpr Unit kSeconds{"s", "seconds"};
inline constexpr Unit kArcseconds{"arcsec", "arcseconds"};

// The arguments checked against the library's table of input ranges (QZCRanges.h) wherever a
// function takes them, by name, as qzc checks its columns and options: NaN passes.
struct NamedRange {
  const char* name;
  const kQZC::TInputRange* range;
  const char* what;
};
inline constexpr NamedRange kNamedRanges[] = {
    {"dec_deg", &kQZC::kDeclinationRange, "a declination"},
    {"northing_m", &kQZC::kUtmNorthingRange, "a UTM northing"},
    {"easting_m", &kQZC::kUtmEastingRange, "a UTM easting, within 400 km of the central meridian"},
    {"dut1", &kQZC::kDUT1Range, "UT1 - UTC, within 0.9 s by the definition of UTC"},
    {"xp", &kQZC::kPolarMotionRange, "polar motion; 1 arcsec is 1000 mas"},
    {"yp", &kQZC::kPolarMotionRange, "polar motion; 1 arcsec is 1000 mas"},
};

// numpy's objects that every call uses, looked up once and kept for the process (never released:
// no destructor runs at exit). First used with the GIL held, from a call.
struct NumPyObjects {
  PyObject* asarray;      // numpy.asarray
  PyObject* maskedArray;  // numpy.ma.MaskedArray
  PyObject* ndarray;      // numpy.ndarray
};
inline const NumPyObjects& NumPyHandles() {
  static const NumPyObjects objects = [] {
    const py::module_ numpy = py::module_::import("numpy");
    return NumPyObjects{py::object(numpy.attr("asarray")).release().ptr(),
                        py::object(numpy.attr("ma").attr("MaskedArray")).release().ptr(),
                        py::object(numpy.attr("ndarray")).release().ptr()};
  }();
  return objects;
}

// An argument that is exactly a numpy.ndarray, a float or an int: no unit, no mask, nothing to
// look up (the usual call; subclasses such as Quantity and MaskedArray take the full road).
inline bool PlainObject(py::handle value) {
  PyObject* o = value.ptr();
  return PyFloat_CheckExact(o) || PyLong_CheckExact(o) ||
         Py_TYPE(o) == reinterpret_cast<PyTypeObject*>(NumPyHandles().ndarray);
}

template <typename T>
constexpr const char* TypeName();
template <>
constexpr const char* TypeName<std::int32_t>() {
  return "int32";
}
template <>
constexpr const char* TypeName<std::uint32_t>() {
  return "uint32";
}
template <>
constexpr const char* TypeName<std::int64_t>() {
  return "int64";
}

// The arguments of one call. Add every argument, then Finish(), then take the columns and make
// the outputs.
class Broadcast {
 public:
  explicit Broadcast(const char* function) : function_(function) {}

  std::size_t Real(py::handle value, const char* name, const Unit& unit = kNumber) {
    py::array a = Given(Plain(value, name, unit));
    const char kind = a.dtype().kind();
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f')
      throw py::type_error(Prefix() + name +
                           " must be real numbers (bool, integer or float), not " + DTypeText(a));
    const std::size_t slot =
        Keep(py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a), name);
    for (const NamedRange& r : kNamedRanges)
      if (names_[slot] == r.name) RequireWithin(slot, *r.range, r.what);
    if (&unit == &kHourAngle)
      RequireWithin(slot, kQZC::kRightAscensionHoursRange,
                    "right ascension in HOURS here: degrees / 15");
    return slot;
  }

  // Whether an argument holds floating-point numbers, for a call that reads whole numbers or
  // fractions by the argument's type (then Integer or Real adds it).
  bool Floating(py::handle value, const char* name, const Unit& unit = kNumber) {
    return AsArray(Plain(value, name, unit)).dtype().kind() == 'f';
  }

  template <typename T>
  std::size_t Integer(py::handle value, const char* name, const Unit& unit = kNumber) {
    py::array a = Given(Plain(value, name, unit));
    char kind = a.dtype().kind();
    // Objects: Python ints beyond int64 (numpy keeps them so), or an array made with
    // dtype=object. Each is checked as the Python integer it is, then converted.
    if (kind == 'O') {
      a = ObjectIntegers<T>(a, name);
      kind = a.dtype().kind();
    }
    if (kind != 'b' && kind != 'i' && kind != 'u')
      throw py::type_error(Prefix() + name + " must be integers (" + TypeName<T>() + "), not " +
                           DTypeText(a) + "; convert with astype() after checking the values");
    // Values of the library's own type fit it: no widened copy to check them in.
    const bool own = a.dtype().equal(py::dtype::of<T>());
    if (kind == 'i' && !own) CheckRange<std::int64_t, T>(a, name);
    if (kind == 'u' && !own) CheckRange<std::uint64_t, T>(a, name);
    return Keep(py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(a), name);
  }

  std::size_t Text(py::handle value, const char* name) {
    py::array a = Given(Plain(value, name, kNumber));
    char kind = a.dtype().kind();
    if (kind == 'O' && AllOf<py::str>(a)) {
      a = a.attr("astype")(py::str("U"));
      kind = 'U';
    }
    if (kind != 'U' && kind != 'S')
      throw py::type_error(Prefix() + name + " must be strings (str or bytes), not " +
                           DTypeText(a));
    // Native byte order and C order, so that TextColumn reads plain memory.
    py::dtype native = a.dtype().attr("newbyteorder")("=");
    a = a.attr("astype")(native, py::arg("order") = "C", py::arg("copy") = false);
    return Keep(a, name);
  }

  // The broadcast shape of every argument added; materialises those that broadcast along an
  // axis of more than one element (a (3, 1) against a (1, 4) argument), so that each is either
  // one value or one value per element.
  void Finish() {
    std::size_t ndim = 0;
    for (const auto& a : arrays_) ndim = std::max(ndim, static_cast<std::size_t>(a.ndim()));
    shape_.assign(ndim, 1);
    std::vector<std::size_t> setBy(ndim, 0);  // the argument that fixed each axis
    for (std::size_t k = 0; k < arrays_.size(); ++k) {
      const auto& a = arrays_[k];
      const std::size_t offset = ndim - static_cast<std::size_t>(a.ndim());
      for (std::size_t axis = 0; axis < static_cast<std::size_t>(a.ndim()); ++axis) {
        const ssize_t d = a.shape(static_cast<ssize_t>(axis));
        ssize_t& out = shape_[offset + axis];
        if (d == 1 || d == out) continue;
        if (out != 1)
          throw py::value_error(Prefix() + "the shapes of " + names_[setBy[offset + axis]] + " " +
                                ShapeText(arrays_[setBy[offset + axis]]) + " and " + names_[k] +
                                " " + ShapeText(a) + " do not broadcast together");
        out = d;
        setBy[offset + axis] = k;
      }
    }
    size_ = 1;
    for (const ssize_t d : shape_) size_ *= d;
    const py::tuple shape = py::cast(shape_);
    for (auto& a : arrays_) {
      if (a.size() == 1 || a.size() == size_) continue;  // equal sizes: the same C-order sequence
      a = NumPy("ascontiguousarray")(NumPy("broadcast_to")(a, shape));
    }
    // The mask of the outputs: that of every masked argument, broadcast, combined.
    for (const py::object& m : masks_) {
      if (m.is_none()) continue;
      const py::object wide = NumPy("broadcast_to")(m, shape);
      mask_ = mask_.is_none() ? wide : NumPy("logical_or")(mask_, wide);
    }
    if (!mask_.is_none())
      mask_ = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(
          NumPy("array")(mask_, py::arg("dtype") = "bool", py::arg("order") = "C"));
  }

  // Whether any argument was a masked array, and the combined mask (size() flags, C order),
  // or nullptr.
  bool masked() const { return !mask_.is_none(); }
  const bool* MaskData() const {
    return mask_.is_none() ? nullptr : static_cast<const bool*>(py::array(mask_).data());
  }

  ssize_t size() const { return size_; }
  const std::vector<ssize_t>& shape() const { return shape_; }

  template <typename T>
  Column<T> Get(std::size_t slot) const {
    const py::array& a = arrays_[slot];
    return {static_cast<const T*>(a.data()), a.size() == size_ ? 1 : 0};
  }

  TextColumn GetText(std::size_t slot) const {
    const py::array& a = arrays_[slot];
    return {static_cast<const char*>(a.data()), a.itemsize(), a.dtype().kind() == 'U',
            a.size() == size_ ? 1 : 0};
  }

  template <typename T>
  py::array_t<T> New() const {
    return py::array_t<T>(shape_);
  }

  // A new text array of the broadcast shape, `chars` characters per element.
  py::array NewText(ssize_t chars) const {
    return NumPy("empty")(py::tuple(py::cast(shape_)), py::str("U" + std::to_string(chars)));
  }

  // The output as the caller gets it: a numpy scalar for a 0-d result; with masked arguments a
  // masked array (its own copy of the mask), or numpy.ma.masked for a masked 0-d result, as
  // numpy's ufuncs give them.
  py::object Result(const py::array& out) const {
    if (!mask_.is_none()) {
      const py::object ma = NumPy("ma");
      if (shape_.empty() && py::array(mask_).size() == 1 && MaskData()[0]) return ma.attr("masked");
      return ma.attr("masked_array")(out, py::arg("mask") = NumPy("copy")(mask_));
    }
    if (shape_.empty()) return out[py::tuple()];
    return out;
  }

  // Raises ValueError naming the argument, the element and the range when a value of the real
  // argument in `slot` (added, Finish() not yet run) lies outside `range`; NaN passes (NaN in,
  // NaN out). `what` names the quantity in the message ("a declination").
  void RequireWithin(std::size_t slot, const kQZC::TInputRange& range, const char* what) const {
    const py::array& a = arrays_[slot];
    const auto* p = static_cast<const double*>(a.data());
    for (ssize_t i = 0; i < a.size(); ++i) {
      if (p[i] != p[i] || kQZC::Within(range, p[i])) continue;
      throw py::value_error(Prefix() + Element(slot, i) + " = " +
                            py::repr(py::float_(p[i])).cast<std::string>() + " is outside " +
                            Bound(range.low) + " to " + Bound(range.high) + " " + range.unit +
                            " (" + what + ")");
    }
  }

  // The same for an integer argument and the range low to high.
  void RequireWithin(std::size_t slot, std::int32_t low, std::int32_t high,
                     const char* what) const {
    const py::array& a = arrays_[slot];
    const auto* p = static_cast<const std::int32_t*>(a.data());
    for (ssize_t i = 0; i < a.size(); ++i) {
      if (p[i] >= low && p[i] <= high) continue;
      throw py::value_error(Prefix() + Element(slot, i) + " = " + std::to_string(p[i]) +
                            " is outside " + std::to_string(low) + " to " + std::to_string(high) +
                            " (" + what + ")");
    }
  }

  // "dec_deg" for a 0-d argument, else "dec_deg[3]" or "dec_deg[1, 2]": element i (C order) of
  // the argument in `slot` as it was given, before broadcasting.
  std::string Element(std::size_t slot, ssize_t i) const {
    const py::array& a = arrays_[slot];
    if (a.ndim() == 0) return names_[slot];
    std::vector<ssize_t> index(static_cast<std::size_t>(a.ndim()));
    for (ssize_t axis = a.ndim() - 1; axis >= 0; --axis) {
      index[static_cast<std::size_t>(axis)] = i % a.shape(axis);
      i /= a.shape(axis);
    }
    std::string text = names_[slot] + "[";
    for (std::size_t k = 0; k < index.size(); ++k)
      text += (k ? ", " : "") + std::to_string(index[k]);
    return text + "]";
  }

  // The name of the first argument whose memory, as the caller gave it (before any conversion),
  // shares bytes with `a`'s, or nullptr: an output written there would change an input while
  // the loop reads it.
  const char* OverlappingArgument(const py::array& a) const {
    const Extent out = ExtentOf(a);
    for (std::size_t k = 0; k < given_.size(); ++k)
      if (out.Overlaps(given_[k])) return names_[k].c_str();
    return nullptr;
  }

  // The bytes an array's elements span, [low, high); empty for an array of no element.
  struct Extent {
    std::uintptr_t low = 0, high = 0;
    bool Overlaps(const Extent& o) const {
      return low < high && o.low < o.high && low < o.high && o.low < high;
    }
  };
  static Extent ExtentOf(const py::array& a) {
    if (a.size() == 0) return {};
    auto low = reinterpret_cast<std::uintptr_t>(a.data()), high = low;
    for (ssize_t axis = 0; axis < a.ndim(); ++axis) {
      const ssize_t reach = (a.shape(axis) - 1) * a.strides(axis);
      (reach < 0 ? low : high) += static_cast<std::uintptr_t>(reach);  // wraps as intended
    }
    return {low, high + static_cast<std::uintptr_t>(a.itemsize())};
  }

  // Raises ValueError with `message`, followed by the function and the value it got, when any
  // element of the integer column differs from `allowed`.
  template <typename T>
  void Require(const Column<T>& c, T allowed, const std::string& message) const {
    const ssize_t n = c.step == 0 ? (size_ > 0 ? 1 : 0) : size_;
    for (ssize_t i = 0; i < n; ++i) {
      if (c.data[i] != allowed)
        throw py::value_error(message + " (" + function_ + " got " + std::to_string(c.data[i]) +
                              ")");
    }
  }

 private:
  std::string Prefix() const { return function_ + ": "; }

  static py::object NumPy(const char* attr) { return py::module_::import("numpy").attr(attr); }

  // numpy.asarray(value): lists, tuples, scalars and arrays alike; its own errors (a ragged
  // list) pass to the caller as they are.
  static py::array AsArray(py::handle value) {
    if (Py_TYPE(value.ptr()) == reinterpret_cast<PyTypeObject*>(NumPyHandles().ndarray))
      return py::reinterpret_borrow<py::array>(value);
    return py::reinterpret_borrow<py::object>(NumPyHandles().asarray)(value);
  }

  // AsArray, the memory it views noted for OverlappingArgument (the argument Keep adds next).
  py::array Given(py::handle value) {
    py::array a = AsArray(value);
    pendingExtent_ = ExtentOf(a);
    return a;
  }

  // The plain values of an argument: a Quantity in the unit the argument takes, a masked
  // array's data (its mask kept for Keep). Anything else as it is.
  py::object Plain(py::handle value, const char* name, const Unit& unit) {
    py::object plain = py::reinterpret_borrow<py::object>(value);
    if (PlainObject(value)) return plain;
    if (py::hasattr(value, "unit") && py::hasattr(value, "to_value")) {
      const std::string given = py::str(value.attr("unit")).cast<std::string>();
      if (unit.quantity == nullptr)
        throw py::type_error(Prefix() + name + " takes " + unit.words +
                             ", not a Quantity (here in '" + given + "')");
      try {
        plain = value.attr("to_value")(unit.quantity);
      } catch (py::error_already_set&) {  // astropy's UnitConversionError
        throw py::type_error(Prefix() + name + " takes " + unit.words + " (a Quantity in '" +
                             unit.quantity + "' or convertible to it), not a Quantity in '" +
                             given + "'");
      }
    }
    const py::object ma = NumPy("ma");
    if (py::isinstance(plain, ma.attr("MaskedArray"))) {
      pendingMask_ = ma.attr("getmaskarray")(plain);
      plain = ma.attr("getdata")(plain);
    }
    return plain;
  }

  // An object array as integers of T: every element an integer (a Python int, a numpy integer,
  // a bool; anything with __index__) within T's range, else TypeError or OverflowError naming
  // the first that is not.
  template <typename T>
  py::array ObjectIntegers(const py::array& a, const char* name) const {
    const py::int_ lo(std::numeric_limits<T>::min()), hi(std::numeric_limits<T>::max());
    ssize_t index = 0;
    for (py::handle item : a.attr("ravel")()) {
      if (!PyIndex_Check(item.ptr()))
        throw py::type_error(Prefix() + name + " must be integers (" + TypeName<T>() +
                             "), not objects such as element " + std::to_string(index) + ", " +
                             py::repr(item).cast<std::string>() + " (" +
                             py::str(item.get_type().attr("__name__")).cast<std::string>() + ")");
      const py::int_ v = py::reinterpret_steal<py::int_>(PyNumber_Index(item.ptr()));
      if (!v) throw py::error_already_set();
      if (v < lo || v > hi)
        ThrowOverflow(Prefix() + name + " holds " + py::str(py::handle(v)).cast<std::string>() +
                      ", beyond the range of " + TypeName<T>() + " (" +
                      std::to_string(lo.cast<std::int64_t>()) + " to " +
                      std::to_string(hi.cast<std::int64_t>()) + ")");
      ++index;
    }
    return a.attr("astype")(py::dtype::of<T>());
  }

  // A range's bound as the messages write it: 90, -0.9, 100000.
  static std::string Bound(double x) {
    std::string text = py::repr(py::float_(x)).cast<std::string>();
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
      text.resize(text.size() - 2);
    return text;
  }

  static std::string DTypeText(const py::array& a) {
    return py::str(a.dtype()).cast<std::string>();
  }
  static std::string ShapeText(const py::array& a) {
    return py::repr(a.attr("shape")).cast<std::string>();
  }

  template <typename PyType>
  static bool AllOf(const py::array& a) {
    if (a.size() == 0) return false;
    for (py::handle item : a.attr("ravel")()) {
      if (!py::isinstance<PyType>(item)) return false;
    }
    return true;
  }

  // Every value of an integer array must fit T; the first that does not is named.
  template <typename Wide, typename T>
  void CheckRange(const py::array& a, const char* name) const {
    auto wide = py::array_t<Wide, py::array::c_style | py::array::forcecast>::ensure(a);
    const Wide* p = wide.data();
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    for (ssize_t i = 0; i < wide.size(); ++i) {
      bool outside = p[i] > static_cast<Wide>(hi);
      if constexpr (std::is_signed<Wide>::value && std::is_signed<T>::value)
        outside = outside || p[i] < static_cast<Wide>(lo);
      else if constexpr (std::is_signed<Wide>::value)
        outside = outside || p[i] < 0;
      if (outside)
        ThrowOverflow(Prefix() + name + " holds " + std::to_string(p[i]) +
                      ", beyond the range of " + TypeName<T>() + " (" + std::to_string(lo) +
                      " to " + std::to_string(hi) + ")");
    }
  }

  [[noreturn]] static void ThrowOverflow(const std::string& message) {
    PyErr_SetString(PyExc_OverflowError, message.c_str());
    throw py::error_already_set();
  }

  std::size_t Keep(py::array a, const char* name) {
    arrays_.push_back(std::move(a));
    names_.emplace_back(name);
    masks_.push_back(std::move(pendingMask_));
    pendingMask_ = py::none();
    given_.push_back(pendingExtent_);
    pendingExtent_ = {};
    return arrays_.size() - 1;
  }

  std::string function_;
  std::vector<py::array> arrays_;
  std::vector<std::string> names_;
  std::vector<py::object> masks_;        // each argument's mask, or None
  py::object pendingMask_ = py::none();  // the mask of the argument being added
  std::vector<Extent> given_;            // each argument's memory as given
  Extent pendingExtent_;                 // that of the argument being added
  py::object mask_ = py::none();         // the outputs' mask, once Finish() has run
  std::vector<ssize_t> shape_;
  ssize_t size_ = 0;
};

}  // namespace qzpy

#endif
