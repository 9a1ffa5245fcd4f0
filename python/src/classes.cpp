// qzcoordinates._core, the classes: the shower record TShowerParams and the sky point calculator
// TQZSky with the library's global instance gQZSky, for scalar use.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TQZSky.h"
#include "TShowerParams.h"
#include "bindings.h"
#include "broadcast.h"

namespace qzpy {
namespace {

// An angle method of the record with its unit text checked. C++ gives degrees for a text
// containing "deg" and radians for any other, so "DEG" or "degrees" misspelt silently gives
// radians; here a text containing neither "deg" nor "rad" is refused, naming the text.
template <double (TShowerParams::*Method)(std::string) const>
auto InUnit(const char* name) {
  // The closure keeps only the pointer to `name`, so it has to outlive the module's functions; the
  // string literals given in DefineClasses do. Method is a template argument, so each angle method
  // gets a closure type of its own and pybind11 sees a plain call of record and text.
  return [name](const TShowerParams& s, const std::string& unit) {
    // The check runs before the C++ call, so a refused text never reaches the method. The search
    // is for a substring: "deg", "degrees" and "in deg" pass, while "DEG" and an empty text raise
    // ValueError.
    if (unit.find("deg") == std::string::npos && unit.find("rad") == std::string::npos)
      throw py::value_error(std::string("TShowerParams.") + name + ": unit " +
                            py::repr(py::str(unit)).cast<std::string>() +
                            " is neither degrees (a text containing \"deg\") nor radians (one "
                            "containing \"rad\"); the text is case-sensitive");
    // The text goes on unchanged and the C++ method makes the choice of unit; a text containing
    // both "deg" and "rad" passes the check and is read as degrees.
    return (s.*Method)(unit);
  };
}

// --- The shower record's covariance, as an 8 x 8 view into the record ------------------------------

py::array CovView(py::object self) {
  // The cast gives a reference to the record inside the Python object, not a copy, so the address
  // taken from it below is that of the live matrix.
  auto& s = self.cast<TShowerParams&>();
  // The stride from one row to the next, in bytes: 8 doubles of 8 bytes are 64. Element [1, 1]
  // therefore lies 64 + 8 = 72 bytes in, the tenth double of the matrix.
  constexpr ssize_t row = 8 * sizeof(double);
  // Naming `self` as the base makes numpy use the record's memory instead of copying it, and holds
  // a reference to the record, so a view kept after the last other reference to the record still
  // points to live memory. Without a base pybind11 would copy the values, and writing to an
  // element would not change the record.
  return py::array_t<double>({ssize_t{8}, ssize_t{8}}, {row, ssize_t{sizeof(double)}},
                             &s.fCov[0][0], self);
}

// Assignment copies the values in; anything that broadcasts to 8 x 8 (a scalar, a row) will do.
void SetCov(TShowerParams& s, py::handle value) {
  // The name given here is meant to head the messages, so that an error tells the user which
  // attribute was being assigned.
  Broadcast bc("TShowerParams.fCov");
  // `k` identifies the value among the operands; it is needed again once the common shape is
  // known, to fetch the value's elements.
  const auto k = bc.Real(value, "the value");
  // This second operand serves only for its shape: it stretches a scalar or a row of 8 to the full
  // matrix. Its elements are uninitialised and are never fetched below.
  bc.Real(py::array_t<double>({ssize_t{8}, ssize_t{8}}), "fCov");
  // The operands are all entered before this call, and the mask, the shape and the elements are
  // asked for only after it.
  bc.Finish();
  if (bc.masked()) throw py::type_error("TShowerParams.fCov: a masked array has no place here");
  // Broadcasting can also enlarge the result: by numpy's rules a 2 x 8 x 8 value and the 8 x 8
  // operand give 2 x 8 x 8. Such a value has more elements than the matrix, so the common shape
  // must be exactly 8 x 8.
  if (bc.shape() != std::vector<ssize_t>{8, 8})
    throw py::value_error("TShowerParams.fCov: the value does not fit an 8 x 8 matrix");
  // The elements are fetched only after the checks, and the record is first written in the loop
  // below, so a refused value leaves fCov as it was.
  const auto c = bc.Get<double>(k);
  // The matrix is filled as 64 consecutive doubles, row by row: index i is row i / 8, column i %
  // 8, so i = 10 writes fCov[1][2].
  for (ssize_t i = 0; i < 64; ++i) (&s.fCov[0][0])[i] = c[i];
}

// --- Pickling: every field, in the record's order, fCov as 64 doubles row by row ---------------

// The doubles of the record other than fCov, in the order of TShowerParams.h.
constexpr double TShowerParams::*kPickledDoubles[] = {
    &TShowerParams::fPar0, &TShowerParams::fU,     &TShowerParams::fV,    &TShowerParams::fX,
    &TShowerParams::fY,    &TShowerParams::fPar5,  &TShowerParams::fPar6, &TShowerParams::fPar7,
    &TShowerParams::fAux1, &TShowerParams::fAux2,  &TShowerParams::fAux3, &TShowerParams::fAux4,
    &TShowerParams::fAux5, &TShowerParams::fAux6,  &TShowerParams::fAux7, &TShowerParams::fAux8,
    &TShowerParams::fAux9, &TShowerParams::fAux10, &TShowerParams::fAux11};
// Stored first in every state and compared on reading. The state holds values by position, without
// names, so a changed order of kPickledDoubles with this number left alone would pass the size
// checks and put old values into the wrong fields.
constexpr int kPickleVersion = 1;

// The state is a tuple of five: the version, the 19 doubles of kPickledDoubles, the 64 of fCov,
// the flag and the GPS second. ShowerFromState reads it by these positions, so the two functions
// have to change together.
py::tuple ShowerState(const TShowerParams& s) {
  // The tuple's size comes from the table, so a field added to kPickledDoubles is written and read
  // back without touching either loop.
  py::tuple doubles(std::size(kPickledDoubles));
  // A Python float holds a C double, so the values pass into the state without rounding, NaN and
  // infinities included.
  for (std::size_t k = 0; k < std::size(kPickledDoubles); ++k)
    doubles[k] = py::float_(s.*kPickledDoubles[k]);
  py::tuple cov(64);
  // Element k is row k / 8, column k % 8; ShowerFromState undoes it with the same flat index.
  for (std::size_t k = 0; k < 64; ++k) cov[k] = py::float_((&s.fCov[0][0])[k]);
  return py::make_tuple(kPickleVersion, doubles, cov, s.fFlag, s.fGPSSecond);
}

// Builds a separate record and returns it whole. An exception at any step leaves the object being
// unpickled as __new__ made it, because Fill in __setstate__ runs only after this returns.
TShowerParams ShowerFromState(const py::tuple& state) {
  // The size is tested first: the || stops there for a tuple of the wrong length, so state[0] is
  // not read from an empty one.
  if (state.size() != 5 || state[0].cast<int>() != kPickleVersion)
    throw std::runtime_error("TShowerParams: not a pickled state of this version");
  const auto doubles = state[1].cast<py::tuple>(), cov = state[2].cast<py::tuple>();
  // Both inner tuples are measured before either is indexed, as the loops below run to the fixed
  // counts 19 and 64, not to the tuples' own lengths.
  if (doubles.size() != std::size(kPickledDoubles) || cov.size() != 64)
    throw std::runtime_error("TShowerParams: a pickled state of the wrong size");
  TShowerParams s;
  for (std::size_t k = 0; k < std::size(kPickledDoubles); ++k)
    s.*kPickledDoubles[k] = doubles[k].cast<double>();
  for (std::size_t k = 0; k < 64; ++k) (&s.fCov[0][0])[k] = cov[k].cast<double>();
  s.fFlag = state[3].cast<bool>();
  // The cast takes only what fits in 32 unsigned bits: -1 or 4294967296 raises an error instead of
  // wrapping round.
  s.fGPSSecond = state[4].cast<std::uint32_t>();
  return s;
}

// --- Construction: an object is never read uninitialised ------------------------------------------
// pybind11's __new__ leaves the C++ object unallocated, and a method called on an instance whose
// __init__ never ran (TShowerParams.__new__(TShowerParams), as pickle's protocols 0 and 1 and
// copyreg make them) would read memory pybind11 allocates then and never initialises. Here
// __new__ makes a default object at once, and __init__ and __setstate__ fill it in place.

// The object of `v_h` set to `value`: the one __new__ made, else a new one.
template <typename T>
void Fill(py::detail::value_and_holder& v_h, const T& value) {
  // Assigning in place keeps the object's address, so the holder made by __new__, and any fCov
  // view already taken, still point to it; a new object here would leak the old one. The other
  // branch serves an instance that came without a C++ object.
  if (v_h.value_ptr() != nullptr)
    *v_h.value_ptr<T>() = value;
  else
    v_h.value_ptr() = new T(value);
}

// Replaces the class's __new__ by one that makes a default T with its owner (so that an
// instance __init__ never reaches frees it with its destructor); registering the instance
// stays for __init__ (pybind11 ignores an __init__ of a registered one).
template <typename T, typename... Options>
void NewMakesADefault(py::class_<T, Options...>& cls) {
  // Fetched before the attribute is replaced and then held by the closure. Looking it up inside
  // the closure would find the replacement, which would call itself without end.
  const py::object base = cls.attr("__new__");  // pybind11's
  // Python hands the arguments of a call of the class to both __new__ and __init__. They are
  // accepted here in any form and ignored, since __init__ interprets them; copyreg's __newobj__
  // passes just the class.
  const auto make = [base](py::handle type, const py::args&, const py::kwargs&) {
    // `type` may be a Python subclass; passing it on makes the instance one of that subclass.
    py::object self = base(type);
    auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
    py::detail::value_and_holder v_h = instance->get_value_and_holder();
    // Only an empty slot is filled, so an object that is already there is neither leaked nor
    // replaced.
    if (v_h.value_ptr() == nullptr) {
      // The parentheses value-initialise: a plain struct without a constructor of its own gets
      // zeros, where `new T` would leave its numbers indeterminate.
      v_h.value_ptr() = new T();
      using Owner = std::unique_ptr<T>;
      // The holder's storage is raw memory inside the instance, hence a placement new. Owner must
      // be the holder type the class was declared with; std::unique_ptr<T> is pybind11's default,
      // and the classes given to this function name no other.
      new (std::addressof(v_h.holder<Owner>())) Owner(v_h.value_ptr<T>());
      // Tells pybind11 that the holder exists, so that it destroys the holder, and the object with
      // it, when the instance is freed.
      v_h.set_holder_constructed();
    }
    return self;
  };
  // Python turns __new__ into a static method by itself only for a function written in a class
  // body; one assigned afterwards is wrapped by hand.
  cls.attr("__new__") = py::staticmethod(py::cpp_function(make, py::name("__new__")));
}

using NewStyle = py::detail::is_new_style_constructor;
using Holder = py::detail::value_and_holder;

}  // namespace

// Registers TShowerParams, TQZSky with its nested Date, and last the global instance. Types come
// before the functions that take them, because pybind11 writes each signature as the function is
// defined and can name only types it already knows: TQZSky's SetPoint takes a shower, and its
// ut2jd a Date.
void DefineClasses(py::module_& m) {
  // --- The shower record ---
  py::class_<TShowerParams> shower(m, "TShowerParams",
                                   R"(One reconstructed shower (C++ TShowerParams).

TShowerParams() gives every field zero; TShowerParams(other) a copy of every field. Records
pickle and copy with every field. Angle methods take a unit text: one containing "deg" gives
degrees, any other radians. Ra, Dec, L and B are of the mean equator and equinox of the date at
fGPSSecond, for the plane's origin (the fixed road; showers() gives the ICRS).

Attributes
----------
fU : float
    Direction cosine along the site plane's x (east).
fV : float
    Direction cosine along the site plane's y (north).
fX : float
    Core's x in the site plane, metres.
fY : float
    Core's y in the site plane, metres.
fGPSSecond : int
    GPS second (uint32).
fCov : numpy.ndarray, shape (8, 8)
    Covariance of slots 0-7 (slot 1 is u, slot 2 is v): a writable float64 view into the
    record; assigning anything that broadcasts to 8 x 8 copies the values in.
fFlag : bool
    Carried and never read by the library, as are the floats fPar0, fPar5 to fPar7 and
    fAux1 to fAux11.

Examples
--------
>>> s = qz.TShowerParams()
>>> s.fU, s.fV, s.fGPSSecond = 0.5, 0.0, 1000000000
>>> s.fCov[1, 1] = s.fCov[2, 2] = 1e-4
>>> print(f"{s.Theta('deg'):.4f} {s.Phi('deg'):.4f} {s.dTheta('deg'):.4f}")
30.0000 0.0000 0.6616
>>> print(f"{s.Ra():.4f} {s.Dec():.4f} {s.L():.4f} {s.B():.4f}")
345.3112 -29.9883 19.6346 -65.6936
)");
  NewMakesADefault(shower);
  shower
      .def(
          "__init__", [](Holder& v_h) { Fill(v_h, TShowerParams()); }, NewStyle(),
          "Every field zero.")
      .def(
          "__init__", [](Holder& v_h, const TShowerParams& other) { Fill(v_h, other); }, NewStyle(),
          py::arg("other"), "A copy of every field.")
      .def("__copy__", [](const TShowerParams& s) { return TShowerParams(s); })
      .def(
          "__deepcopy__", [](const TShowerParams& s, py::dict) { return TShowerParams(s); },
          py::arg("memo"))
      .def("__getstate__", &ShowerState)
      .def(
          "__setstate__",
          [](Holder& v_h, const py::tuple& state) { Fill(v_h, ShowerFromState(state)); },
          NewStyle())
      // The same reduction on every protocol (0 and 1 would otherwise go through copyreg's
      // _reconstructor and object.__new__, which cannot make a pybind11 instance): made by
      // __new__, filled by __setstate__.
      .def(
          "__reduce_ex__",
          [](py::handle self, int) {
    // Unpickling calls __newobj__ with the class, which runs the __new__ installed above, then
    // passes the third item to __setstate__. The class is taken from the instance, so a Python
    // subclass is restored as itself.
    return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                          py::make_tuple(py::type::handle_of(self)),
                          ShowerState(self.cast<const TShowerParams&>()));
          },
          py::arg("protocol"));
  // These are the same 19 members as in kPickledDoubles, here with their Python names. A double
  // added to the record needs an entry in both tables: this one makes it visible, the other makes
  // it survive pickling.
  const std::pair<const char*, double TShowerParams::*> doubles[] = {
      {"fPar0", &TShowerParams::fPar0},  {"fU", &TShowerParams::fU},
      {"fV", &TShowerParams::fV},        {"fX", &TShowerParams::fX},
      {"fY", &TShowerParams::fY},        {"fPar5", &TShowerParams::fPar5},
      {"fPar6", &TShowerParams::fPar6},  {"fPar7", &TShowerParams::fPar7},
      {"fAux1", &TShowerParams::fAux1},  {"fAux2", &TShowerParams::fAux2},
      {"fAux3", &TShowerParams::fAux3},  {"fAux4", &TShowerParams::fAux4},
      {"fAux5", &TShowerParams::fAux5},  {"fAux6", &TShowerParams::fAux6},
      {"fAux7", &TShowerParams::fAux7},  {"fAux8", &TShowerParams::fAux8},
      {"fAux9", &TShowerParams::fAux9},  {"fAux10", &TShowerParams::fAux10},
      {"fAux11", &TShowerParams::fAux11}};
  for (const auto& [name, field] : doubles) shower.def_readwrite(name, field);
  // fCov is a property because an array member cannot be assigned as a whole. `s.fCov[1, 1] =
  // 1e-4` goes through the getter and writes into its view, while `s.fCov = 0` goes through
  // SetCov.
  shower.def_readwrite("fFlag", &TShowerParams::fFlag)
      .def_readwrite("fGPSSecond", &TShowerParams::fGPSSecond)
      .def_property("fCov", &CovView, &SetCov)
      .def(
          "Phi", InUnit<&TShowerParams::Phi>("Phi"), py::arg("unit"),
          "Site-plane azimuth of the direction, atan2(v, u).\n\n"
          "Parameters\n----------\nunit : str\n    A text containing \"deg\" gives degrees, one "
          "containing \"rad\" radians; any other raises ValueError (C++ reads it as "
          "radians).\n\nReturns\n-------\nfloat\n    From x (east) towards y (north), [-180, 180].")
      .def("Theta", InUnit<&TShowerParams::Theta>("Theta"), py::arg("unit"),
           "Zenith angle of the direction, asin(sqrt(u^2 + v^2)).\n\n"
           "Parameters\n----------\nunit : str\n    A text containing \"deg\" gives degrees, one "
           "containing \"rad\" radians; any other raises ValueError (C++ reads it as "
           "radians).\n\nReturns\n-------\nfloat\n    [0, 90] degrees; NaN for u^2 + v^2 > 1.")
      .def("LocalPhi", InUnit<&TShowerParams::LocalPhi>("LocalPhi"), py::arg("unit"),
           "Azimuth in the local frame at the core (fX, fY).\n\n"
           "Parameters\n----------\nunit : str\n    A text containing \"deg\" gives degrees, one "
           "containing \"rad\" radians; any other raises ValueError (C++ reads it as "
           "radians).\n\nReturns\n-------\nfloat\n    From x towards y, [-180, 180].")
      .def("LocalTheta", InUnit<&TShowerParams::LocalTheta>("LocalTheta"), py::arg("unit"),
           "Zenith angle in the local frame at the core.\n\n"
           "Parameters\n----------\nunit : str\n    A text containing \"deg\" gives degrees, one "
           "containing \"rad\" radians; any other raises ValueError (C++ reads it as "
           "radians).\n\nReturns\n-------\nfloat\n    [0, 90] degrees.")
      .def("W", py::overload_cast<>(&TShowerParams::W, py::const_),
           "sqrt(1 - u^2 - v^2); NaN above 1.")
      .def("W", py::overload_cast<double>(&TShowerParams::W), py::arg("tolerance"),
           "As W() for u^2 + v^2 <= 1; between 1 and 1 + tolerance rescales fU, fV to unit length "
           "and returns 0.")
      .def("Northing", &TShowerParams::Northing, "UTM northing of the core, metres.")
      .def("Easting", &TShowerParams::Easting, "UTM easting of the core, metres.")
      .def("Ra", &TShowerParams::Ra, "Right ascension of the date, DEGREES (not hours), 0 to 360.")
      .def("Dec", &TShowerParams::Dec, "Declination of the date, degrees.")
      .def("L", &TShowerParams::L, "Galactic longitude, degrees, in [-180, 180].")
      .def("B", &TShowerParams::B, "Galactic latitude, degrees.")
      .def("dPhi", InUnit<&TShowerParams::dPhi>("dPhi"), py::arg("unit"),
           "Uncertainty of the azimuth, from fCov.\n\n"
           "Parameters\n----------\nunit : str\n    A text containing \"deg\" gives degrees, one "
           "containing \"rad\" radians; any other raises ValueError (C++ reads it as "
           "radians).\n\nReturns\n-------\nfloat\n    Never negative; inf or NaN for a vertical "
           "shower.")
      .def("dTheta", InUnit<&TShowerParams::dTheta>("dTheta"), py::arg("unit"),
           "Uncertainty of the zenith angle, from fCov.\n\n"
           "Parameters\n----------\nunit : str\n    A text containing \"deg\" gives degrees, one "
           "containing \"rad\" radians; any other raises ValueError (C++ reads it as "
           "radians).\n\nReturns\n-------\nfloat\n    Never negative.")
      .def("__repr__", [](const TShowerParams& s) {
        // Python's repr of a float is the shortest text that reads back as the same double;
        // std::to_string would give six decimals and show 1e-7 as 0.000000. The GPS second is an
        // integer, for which std::to_string is exact.
        return "TShowerParams(fU=" + py::repr(py::float_(s.fU)).cast<std::string>() +
               ", fV=" + py::repr(py::float_(s.fV)).cast<std::string>() +
               ", fX=" + py::repr(py::float_(s.fX)).cast<std::string>() +
               ", fY=" + py::repr(py::float_(s.fY)).cast<std::string>() +
               ", fGPSSecond=" + std::to_string(s.fGPSSecond) + ")";
      });

  // --- The sky point calculator ---
  py::class_<TQZSky> sky(m, "TQZSky", R"(The sky point calculator (C++ TQZSky).

Follows one horizontal direction at one UT instant through nutation and apparent sidereal time
to equatorial and galactic coordinates, keeping every step in its fields. A road of its own
beside the free functions: its own low-precision nutation series and sidereal time (Meeus,
Astronomical Algorithms, 1st ed. ch. 11 and 21) and its own galactic pole, so its results
differ slightly from radec2gal's (against ERFA: sidereal time within 0.18 s, the sky direction
within 34 arcmin of the ICRS from 1980 to 2040). TQZSky() gives the default site and every
other field zero. An instance is not to be shared between threads; gQZSky is the library's
global one.

Attributes
----------
fDate : TQZSky.Date
    The UT date and time of the point.
fLong : float
    Site longitude, degrees, positive towards the WEST (69.25).
fLat : float
    Site latitude, degrees (-35.25).
fAz : float
    Azimuth, degrees, from the south towards the west.
fAlt : float
    Altitude, degrees.
fRA : float
    Right ascension of the date, DEGREES.
fDec : float
    Declination of the date, degrees.
fGalL : float
    Galactic longitude, degrees, (-180, 180].
fGalB : float
    Galactic latitude, degrees.
fDeltaPsi : float
    Nutation in longitude, degrees.
fDeltaEps : float
    Nutation in obliquity, degrees.
fSunLong : float
    True geometric longitude of the Sun, degrees (not reduced to [0, 360)).
fEps : float
    Obliquity of the ecliptic, degrees.
fJD : float
    Julian date of fDate, days.
fGST : float
    Greenwich apparent sidereal time, HOURS.

Examples
--------
>>> sky = qz.TQZSky()
>>> sky.SetPoint(2011, 9, 14, 1, 46, 25, 0.0, 90.0)
>>> print(f"{sky.fRA:.4f} {sky.fDec:.4f} {sky.fGalL:.4f} {sky.fGalB:.4f}")
310.0557 -35.2500 7.6305 -36.5469
>>> sky.ut2jd(qz.TQZSky.Date(2000, 1, 1, 12.0))
2451545.0
)");
  NewMakesADefault(sky);
  // With `sky` as its scope the class becomes TQZSky.Date, not a name of the module.
  py::class_<TQZSky::Date> date(sky, "Date",
                                "UT date: year, month, day and the time of day in decimal hours.");
  NewMakesADefault(date);
  // This is the only __init__, so Date() without arguments raises TypeError, although __new__
  // alone makes a default Date.
  date.def(
          "__init__",
          [](Holder& v_h, int year, int month, int day, double hour) {
    // The braces fill the struct by position, so the order has to stay that of its members. The
    // hour defaults to 0.0: Date(2000, 1, 1) is midnight and Date(2000, 1, 1, 12.0) noon.
    Fill(v_h, TQZSky::Date{year, month, day, hour});
          },
          NewStyle(), py::arg("year"), py::arg("month"), py::arg("day"), py::arg("hour") = 0.0)
      .def_readwrite("year", &TQZSky::Date::year)
      .def_readwrite("month", &TQZSky::Date::month)
      .def_readwrite("day", &TQZSky::Date::day)
      .def_readwrite("hour", &TQZSky::Date::hour)
      .def("__repr__", [](const TQZSky::Date& d) {
        // The text has the form of the constructor's positional arguments, such as Date(2000, 1,
        // 1, 12.0), and the hour's repr keeps every digit needed to get the same double back.
        return "Date(" + std::to_string(d.year) + ", " + std::to_string(d.month) + ", " +
               std::to_string(d.day) + ", " + py::repr(py::float_(d.hour)).cast<std::string>() +
               ")";
      });
  // The three SetPoint overloads take 8, 3 and 1 arguments, so the count alone selects one. Their
  // angles differ in unit and origin: the first takes degrees with azimuth from the south, the
  // second radians with the zenith angle first.
  sky.def(
         "__init__", [](Holder& v_h) { Fill(v_h, TQZSky()); }, NewStyle(),
         "The default site; every other field zero.")
      .def("SetPoint",
           py::overload_cast<int, int, int, int, int, int, double, double>(&TQZSky::SetPoint),
           py::arg("year"), py::arg("month"), py::arg("day"), py::arg("hour"), py::arg("minute"),
           py::arg("second"), py::arg("az"), py::arg("alt"),
           "UT date and time, azimuth (from the south towards the west) and altitude in degrees.")
      .def("SetPoint", py::overload_cast<long, double, double>(&TQZSky::SetPoint),
           py::arg("unixSecond"), py::arg("theta"), py::arg("phi"),
           "A Unix second, zenith angle and site-plane azimuth (from x = east towards y = north) "
           "in radians.")
      .def("SetPoint", py::overload_cast<const TShowerParams&>(&TQZSky::SetPoint),
           py::arg("shower"), "The shower's Phi and Theta at the Unix second of its fGPSSecond.")
      .def("ut2jd", &TQZSky::ut2jd, py::arg("date"), "Julian date of a UT date.")
      .def("ut2gmst", &TQZSky::ut2gmst,
           "Greenwich mean sidereal time of fDate, hours, not reduced.")
      .def("ut2gst", &TQZSky::ut2gst, "Greenwich apparent sidereal time, hours.")
      .def("nut", &TQZSky::nut, "Nutation, the Sun's longitude and the obliquity at fJD.")
      .def("ho2eq", &TQZSky::ho2eq, "fRA, fDec from fAz, fAlt, fLat, fLong and fGST.")
      .def("eq2gal", &TQZSky::eq2gal, "fGalL, fGalB from fRA, fDec.")
      .def_readwrite("fDate", &TQZSky::fDate);
  // The double members only; fDate is bound above by itself. Reading fDate gives a reference into
  // the calculator, so `sky.fDate.hour = 3.0` changes the calculator's own date.
  const std::pair<const char*, double TQZSky::*> skyFields[] = {{"fDeltaPsi", &TQZSky::fDeltaPsi},
                                                                {"fDeltaEps", &TQZSky::fDeltaEps},
                                                                {"fSunLong", &TQZSky::fSunLong},
                                                                {"fEps", &TQZSky::fEps},
                                                                {"fRA", &TQZSky::fRA},
                                                                {"fDec", &TQZSky::fDec},
                                                                {"fLong", &TQZSky::fLong},
                                                                {"fLat", &TQZSky::fLat},
                                                                {"fAz", &TQZSky::fAz},
                                                                {"fAlt", &TQZSky::fAlt},
                                                                {"fGalL", &TQZSky::fGalL},
                                                                {"fGalB", &TQZSky::fGalB},
                                                                {"fJD", &TQZSky::fJD},
                                                                {"fGST", &TQZSky::fGST}};
  // Assigning a field only stores the number. After a new fAz, for instance, fRA and fDec keep
  // their old values until ho2eq is called, and fGalL and fGalB until eq2gal is called after it.
  for (const auto& [name, field] : skyFields) sky.def_readwrite(name, field);
  // The reference policy wraps the library's own object without copying or owning it: Python and
  // C++ see each other's changes, and dropping the Python object frees nothing. For a pointer
  // pybind11's default would take ownership and delete an object that was not made with new.
  m.attr("gQZSky") = py::cast(&gQZSky, py::return_value_policy::reference);
}

}  // namespace qzpy
