// qzcoordinates._core, time: leap seconds, Unix seconds, Julian dates and calendar dates, and the
// date texts of kVornUtil.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "LeapSeconds.h"
#include "QZClibrary.h"
#include "TVornUtil.h"
#include "bindings.h"
#include "elementwise.h"
#include "leap_expiry.h"

namespace qzpy {
namespace {

// A function of one int GPS second (Leap, UNIXsecond), element by element.
template <typename Out, Out (*F)(int)>
py::object GPSFunction(const char* function, py::handle gps) {
  // The bindings in this namespace share one order: name the arguments to the Broadcast, call
  // Finish, and only then take columns, sizes or output arrays from it. The value an argument call
  // returns, here kg, is the key by which Get finds that column again, with the same element type.
  Broadcast bc(function);
  const auto kg = bc.Integer<std::int32_t>(gps, "gps", kSeconds);
  bc.Finish();
  NoteInstants(bc, bc.Get<std::int32_t>(kg));
  // F is a template argument, so the lambda captures nothing and each library function gets its
  // own instantiation. Inputs come first in the lambda's parameters and the output pointer last.
  return Elementwise<Out>(
      bc, [](int g, Out* out) { *out = F(g); }, bc.Get<std::int32_t>(kg));
}

// Out has to be the exact return type of the library function, since a function pointer given as a
// template argument does not convert its return type.
py::object Leapv(py::handle gps) { return GPSFunction<int, kVornUtil::Leap>("Leap", gps); }

// The result needs 64 bits although the input is an int: 2147483647 + 315964800 is 2463448447,
// which is past int32 even after the leap seconds are taken off.
py::object UNIXsecondv(py::handle gps) {
  return GPSFunction<std::int64_t, kVornUtil::UNIXsecond>("UNIXsecond", gps);
}

// The seconds are uint32 here, up to 4294967295, where Leap and UNIXsecond take int32 and end at
// 2147483647. The shape of the Python result depends on split: one array or a pair.
py::object gps2jdv(py::handle gps, bool split) {
  Broadcast bc("gps2jd");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps", kSeconds);
  bc.Finish();
  const auto g = bc.Get<std::uint32_t>(kg);
  NoteInstants(bc, g);
  // The number of output types given to Elementwise must match the number of pointers in the
  // lambda, and that number also picks the gps2jd overload: one pointer for the sum, two for the
  // pair.
  if (!split)
    return Elementwise<double>(
        bc, [](std::uint32_t s, double* jd) { gps2jd(s, jd); }, g);
  return Elementwise<double, double>(
      bc, [](std::uint32_t s, double* base, double* days) { gps2jd(s, base, days); }, g);
}

// Whether hours is given decides the element type of day and the date2jd overload, for the whole
// call and not element by element.
py::object date2jdv(py::handle year, py::handle month, py::handle day, py::object hours) {
  Broadcast bc("date2jd");
  const auto ky = bc.Integer<std::int32_t>(year, "year");
  const auto km = bc.Integer<std::int32_t>(month, "month");
  // None is the default of the argument in DefineTime, so leaving hours out and passing None come
  // to the same. The test has to precede the registration of day, whose type depends on it.
  const bool withHours = !hours.is_none();
  // With hours the day is a whole day (the library's int overload), otherwise a double.
  const auto kd = withHours ? bc.Integer<std::int32_t>(day, "day") : bc.Real(day, "day", kDays);
  // Without hours the 0 is a mere filler and no key: kh is read in the withHours branch alone.
  const std::size_t kh = withHours ? bc.Real(hours, "hours", kHours) : 0;
  bc.Finish();
  // The day column is not fetched here with the other two, because its type differs between the
  // branches: int32 with hours, double without. Get must name the type the column was registered
  // with.
  const auto years = bc.Get<std::int32_t>(ky), months = bc.Get<std::int32_t>(km);
  if (withHours) {
    // The time of day is turned into a fraction and added to the day, so it need not lie in 0 to
    // 24: day 1 with hours 30 is computed as day 2.25, and with hours -6 as day 0.75.
    return Elementwise<double>(
        bc, [](int y, int m, int d, double h, double* jd) { date2jd(y, m, d, h, jd); }, years,
        months, bc.Get<std::int32_t>(kd), bc.Get<double>(kh));
  }
  // For 2000, 1, 1.5 the library counts January as month 13 of 1999: 428 days for the months,
  // 2452653 for the years and -13 for the Gregorian correction, so 428 + 2452653 + 1.5 - 13 -
  // 1524.5 = 2451545.0.
  return Elementwise<double>(
      bc, [](int y, int m, double d, double* jd) { date2jd(y, m, d, jd); }, years, months,
      bc.Get<double>(kd));
}

py::object jd2datev(py::handle jd) {
  Broadcast bc("jd2date");
  const auto kj = bc.Real(jd, "jd_days", kDays);
  bc.Finish();
  // The output types stand in the order of the lambda's pointers, year, month, day. For 2451545.0
  // the day count is 2451545 with 0.5 left over; the library reaches month 1 of 2000 and day 429 -
  // 428 + 0.5 = 1.5. A value it can't convert is marked in its own element and doesn't stop the
  // others.
  return Elementwise<std::int32_t, std::int32_t, double>(
      bc, [](double j, int* y, int* m, double* d) { jd2date(j, y, m, d); }, bc.Get<double>(kj));
}

// --- Date texts -----------------------------------------------------------------------------------

// A text as messages show it: in single quotes, cut to 40 characters, control characters as '?'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  // The limit counts bytes and is the same 40 as in the return below: a text of 40 is shown whole
  // without dots, one of 41 as its first 40 and the dots.
  for (std::size_t k = 0; k < text.size() && k < 40; ++k) {
    // Where char is signed, a byte from 0x80 up would be negative, pass the test for less than
    // 0x20 and turn into '?'. The unsigned value keeps such bytes as they are.
    const auto c = static_cast<unsigned char>(text[k]);
    out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  }
  return out + (text.size() > 40 ? "...'" : "'");
}

// Where element i (C order) of the broadcast shape is, for messages: "" for a scalar call,
// " at index 3", " at index (1, 2)".
std::string IndexText(const Broadcast& bc, ssize_t i) {
  const auto& shape = bc.shape();
  // An empty shape means a scalar call. An array holding a single text has one axis and still gets
  // its index, 0.
  if (shape.empty()) return std::string();
  std::vector<ssize_t> index(shape.size());
  // The last axis varies fastest, so it is split off first: in shape (2, 3), i = 5 gives 5 % 3 =
  // 2, then 5 / 3 = 1 and 1 % 2 = 1, hence (1, 2). The test comes before the decrement because
  // axis is unsigned. No axis has length 0 here, as element i exists.
  for (std::size_t axis = shape.size(); axis-- > 0;) {
    index[axis] = i % shape[axis];
    i /= shape[axis];
  }
  if (index.size() == 1) return " at index " + std::to_string(index[0]);
  std::string text = " at index (";
  for (std::size_t axis = 0; axis < index.size(); ++axis)
    text += (axis == 0 ? "" : ", ") + std::to_string(index[axis]);
  return text + ")";
}

// A text array of `chars` code points per element, element i from f(i) (at most `chars` bytes
// of ASCII), the GIL released.
template <typename F>
py::array TextArray(const Broadcast& bc, ssize_t chars, F&& f) {
  // The array is made and its pointer taken before the loop, while the GIL is still held.
  py::array text = bc.NewText(chars);
  auto* out = static_cast<std::uint32_t*>(text.mutable_data());
  // As f runs without the GIL, it must not touch Python objects; the callers' lambdas read a plain
  // column and build a std::string. Element i writes to its own `chars` slots alone.
  ForEachElement(bc, [&](ssize_t i) {
    const std::string t = f(i);
    std::uint32_t* element = out + i * chars;
    // The whole width is written: zeros fill the tail, and numpy drops trailing zeros when it
    // reads such an element, so an empty text from f comes back as "". Characters beyond the width
    // would be cut.
    for (ssize_t k = 0; k < chars; ++k)
      element[k] = k < static_cast<ssize_t>(t.size()) ? static_cast<unsigned char>(t[k]) : 0;
  });
  return text;
}

// GPS seconds of a text column by `read(text, &gps, &reason)`, which returns false with a reason
// for a text it refuses: the first refused element stops the loop, and `fail(text, index,
// reason)` makes the message of its ValueError.
template <typename Read, typename Fail>
py::object TextsToGPS(const char* function, py::handle text, Read&& read, Fail&& fail) {
  Broadcast bc(function);
  const auto kt = bc.Text(text, "text");
  bc.Finish();
  auto out = bc.New<std::int64_t>();
  // The raw pointer is taken under the GIL, so that the loop below can store through it without
  // using the Python array.
  std::int64_t* gps = out.mutable_data();
  const ssize_t n = bc.size();
  ssize_t bad = -1;
  std::string badText, reason;
  {
    // The order of these two declarations matters: texts is built before the GIL is released, and
    // since locals are destroyed in reverse, the GIL is held again when texts goes away.
    TextElements texts(bc.GetText(kt));
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < n && bad < 0; ++i) {
      if (!read(texts[i], &gps[i], &reason)) {
        bad = i;
        // A copy, because texts ends with this block while the message is made after it.
        badText = texts[i];
      }
    }
  }
  // One refused text fails the whole call: the seconds already stored for earlier elements are
  // dropped with the array, and no partial result reaches Python.
  if (bad >= 0) throw py::value_error(fail(badText, IndexText(bc, bad), reason));
  // The instants are known only now that the texts are read, so this comes after the loop, where
  // the functions taking GPS seconds do it before theirs. The output itself serves as the column.
  NoteInstants(bc, Column<std::int64_t>{gps, 1});
  return bc.Result(out);
}

py::object UTCDatev(py::handle gps) {
  Broadcast bc("UTCDate");
  const auto kg = bc.Integer<std::int32_t>(gps, "gps", kSeconds);
  bc.Finish();
  // An int32 of seconds reaches about 68 years to either side of 1980, so the year has four digits
  // throughout and the width of 24 is constant.
  const auto g = bc.Get<std::int32_t>(kg);
  NoteInstants(bc, g);
  // asctime's 24 characters for every int GPS second.
  return bc.Result(TextArray(bc, 24, [&](ssize_t i) { return kVornUtil::UTCDate(g[i]); }));
}

// The characters kVornUtil::StringDate2GPS reads before the second's field (17, 18).
constexpr std::size_t kDateTextFields = 17;

// The first lambda is the reader and runs without the GIL, so it works on C++ strings alone; the
// second makes the message, for the first refused text.
py::object StringDate2GPSv(py::handle text) {
  return TextsToGPS(
      "StringDate2GPS", text,
      [](const std::string& t, std::int64_t* gps, std::string* reason) {
    // A short text makes the library throw std::string::substr's own message, which names
    // none of the date's fields: say what is missing instead.
    if (t.size() < kDateTextFields) {
      *reason = "is shorter than the " + std::to_string(kDateTextFields) +
                " characters of a date text YYYY-MM-DD hh:mm:ss (fixed positions; the second "
                "from position 17)";
      return false;
    }
    // A text of exactly 17 characters gets this far, with nothing in the second's field. The
    // library refuses a date by throwing; catching std::out_of_range here turns that into a
    // reason, to which TextsToGPS can add the index. Other exceptions pass through.
    try {
      std::uint64_t g = 0;
      kVornUtil::StringDate2GPS(t, g);
      *gps = static_cast<std::int64_t>(g);  // below 2^57
      return true;
    } catch (const std::out_of_range& e) {
      *reason = e.what();
      return false;
    }
      },
      [](const std::string& t, const std::string& where, const std::string& reason) {
    // One text (no index): the library's message as it is; among many, which one. A short
    // text is named in either case.
    if (t.size() < kDateTextFields)
      return "StringDate2GPS: text " + Quoted(t) + where + " " + reason;
    return where.empty() ? reason : "StringDate2GPS: text " + Quoted(t) + where + ": " + reason;
  });
}

py::object GPS2ISOv(py::handle gps) {
  Broadcast bc("GPS2ISO");
  const auto kg = bc.Integer<std::int64_t>(gps, "gps", kSeconds);
  bc.Finish();
  const auto g = bc.Get<std::int64_t>(kg);
  NoteInstants(bc, g);
  // The width is that of "YYYY-MM-DD hh:mm:ss": 10 for the date, 1 for the blank and 8 for the
  // time.
  return bc.Result(TextArray(bc, 19, [&](ssize_t i) { return kVornUtil::GPS2ISO(g[i]); }));
}

py::object ISO2GPSv(py::handle text) {
  return TextsToGPS(
      "ISO2GPS", text,
      [](const std::string& t, std::int64_t* gps, std::string* reason) {
    // The library function already has the reader's contract, false with a reason, so it needs
    // neither the length test nor the try block of StringDate2GPSv.
    return kVornUtil::ISO2GPS(t, gps, reason);
      },
      [](const std::string& t, const std::string& where, const std::string& reason) {
    // IndexText begins with its own blank or is empty, so one blank precedes the reason in both
    // cases.
    return "ISO2GPS: UTC date " + Quoted(t) + where + " " + reason;
  });
}

}  // namespace

void DefineTime(py::module_& m) {
  m.def("Leap", &Leapv, py::arg("gps"),
        R"(Leap(gps) -> int32

Leap seconds between the GPS scale and UTC at a GPS second, from the leap-second table in use.

Parameters
----------
gps : int or array of int
    GPS seconds (int32): seconds since 1980-01-06 00:00:00 UTC, leap seconds counted.

Returns
-------
numpy.ndarray of int32
    GPS - UTC in seconds, 0 to 18 with the table of 2017; a leap second itself still counts
    only the earlier ones.

Raises
------
TypeError, OverflowError
    A float array, or a value outside int32.

Examples
--------
>>> print(qz.Leap(1000000000))
15
>>> qz.Leap([0, 1167264018])
array([ 0, 18], dtype=int32)
)");
  // The two equal results of the last example: 1167264017 + 315964800 - 17 and 1167264018 +
  // 315964800 - 18 are both 1483228800, because the leap second itself isn't counted until the
  // second after it.
  m.def("UNIXsecond", &UNIXsecondv, py::arg("gps"),
        R"(UNIXsecond(gps) -> int64

Unix second of a GPS second: gps + 315964800 - Leap(gps).

Parameters
----------
gps : int or array of int
    GPS seconds (int32), leap seconds counted.

Returns
-------
numpy.ndarray of int64
    Seconds since 1970-01-01 00:00:00 UTC at 86400 a day. A leap second and the GPS second
    after it give the same Unix second.

Raises
------
TypeError, OverflowError
    A float array, or a value outside int32.

Examples
--------
>>> print(qz.UNIXsecond(1000000000))
1315964785
>>> qz.UNIXsecond([1167264017, 1167264018])
array([1483228800, 1483228800])
)");
  // The pair keeps more of the time than the sum: a double near 2455818 days has steps of about 40
  // microseconds, one near 11574 days steps of about 0.16 microseconds.
  m.def("gps2jd", &gps2jdv, py::arg("gps"), py::arg("split") = true,
        R"(gps2jd(gps, split=True) -> (jdBase, jdDays), or jd when split=False

Julian date (UTC) of a GPS second, leap seconds removed.

Parameters
----------
gps : int or array of int
    GPS seconds (uint32).
split : bool, optional
    True (the default) gives the pair the horizontal conversions take; False their sum.

Returns
-------
jdBase, jdDays : numpy.ndarray of float64
    With split=True: jdBase the GPS epoch 2444244.5 and jdDays the UTC days since it.
jd : numpy.ndarray of float64
    With split=False: the Julian Date, days.

Examples
--------
>>> jdBase, jdDays = qz.gps2jd(1000000000)
>>> print(f"{jdBase} {jdDays:.9f}")
2444244.5 11574.073900463
>>> print(f"{qz.gps2jd(1000000000, split=False):.6f}")
2455818.573900
)");
  m.def("date2jd", &date2jdv, py::arg("year"), py::arg("month"), py::arg("day"),
        py::arg("hours") = py::none(),
        R"(date2jd(year, month, day, hours=None) -> jd

Julian Date of a calendar date (Meeus, Astronomical Algorithms, ch. 7): the Julian calendar up
to 1582-10-04, the Gregorian from 1582-10-15.

Parameters
----------
year : int or array of int
    Astronomical year (int32; 0 is 1 BC).
month : int or array of int
    1 to 12 (int32); out-of-range months roll over.
day : float or array_like
    Day of the month with its fraction; with hours, a whole day (int32).
hours : float or array_like, optional
    Decimal time of day, hours.

Returns
-------
numpy.ndarray of float64
    Julian Date, days. NaN in gives NaN out.

Examples
--------
>>> print(qz.date2jd(2000, 1, 1.5), qz.date2jd(2000, 1, 1, 12.0))
2451545.0 2451545.0
>>> qz.date2jd(2000, [1, 2], 1.5)
array([2451545., 2451576.])
)");
  m.def("jd2date", &jd2datev, py::arg("jd_days"),
        R"(jd2date(jd_days) -> (year, month, day)

Calendar date of a Julian Date, the inverse of date2jd (Meeus ch. 7).

Parameters
----------
jd_days : float or array_like
    Julian Date, days.

Returns
-------
year, month : numpy.ndarray of int32
    Astronomical year and month 1 to 12.
day : numpy.ndarray of float64
    Day of the month with the time of day in its fraction. A NaN, infinite or too distant jd
    gives year 0, month 0, day NaN.

Examples
--------
>>> year, month, day = qz.jd2date(2451545.0)
>>> print(year, month, day)
2000 1 1.5
>>> print(qz.jd2date(np.nan))
(0, 0, nan)
)");
}

void DefineTexts(py::module_& m) {
  m.def("GPS2ISO", &GPS2ISOv, py::arg("gps"),
        R"(GPS2ISO(gps) -> str array

UTC date and time of GPS seconds as ISO 8601 texts "YYYY-MM-DD hh:mm:ss", through the
leap-second table in use, as qzc time writes them; the inverse of ISO2GPS.

Parameters
----------
gps : int or array of int
    GPS seconds (int64).

Returns
-------
numpy.ndarray of str
    An inserted leap second reads 23:59:60 of the day it ends. Before 1981 no leap seconds
    count; an instant outside the years 0000 to 9999 gives "".

Raises
------
TypeError, OverflowError
    A float array, or a value outside int64.

Examples
--------
>>> qz.GPS2ISO([1167264017, 1167264018])
array(['2016-12-31 23:59:60', '2017-01-01 00:00:00'], dtype='<U19')
)");
  m.def("ISO2GPS", &ISO2GPSv, py::arg("text"),
        R"(ISO2GPS(text) -> int64 array

GPS seconds of UTC texts "YYYY-MM-DD hh:mm:ss", the checking inverse of GPS2ISO from the GPS
epoch on.

Parameters
----------
text : str, bytes or array of them
    Exactly "YYYY-MM-DD hh:mm:ss" ('T' may stand for the blank): a real Gregorian date, hour
    0-23, minute 0-59, second 0-59, or 60 in an inserted leap second.

Returns
-------
numpy.ndarray of int64
    GPS seconds.

Raises
------
ValueError
    For the first text that is not such, naming it, its index and why: not of that form, not a
    valid date and time ("2011-13-45 99:99:99"), before the GPS epoch, second 60 where no leap
    second was inserted, or in a second a negative leap second removed.

Examples
--------
>>> print(qz.ISO2GPS("2016-12-31 23:59:60"))
1167264017
>>> qz.ISO2GPS(["2011-09-14T01:46:25", "2017-01-01 00:00:00"])
array([1000000000, 1167264018])
)");
  m.def("UTCDate", &UTCDatev, py::arg("gps"),
        R"(UTCDate(gps) -> str array

The library's asctime text of GPS seconds, leap seconds removed (kVornUtil::UTCDate element by
element).

Parameters
----------
gps : int or array of int
    GPS seconds (int32).

Returns
-------
numpy.ndarray of str
    24 characters. A leap second reads as the midnight after it (its Unix second); GPS2ISO is
    the consistent text, which shows it as 23:59:60.

Examples
--------
>>> print(qz.UTCDate(1000000000))
Wed Sep 14 01:46:25 2011
)");
  // The 17 characters in this text repeat kDateTextFields, and the two have to change together.
  m.def("StringDate2GPS", &StringDate2GPSv, py::arg("text"),
        R"(StringDate2GPS(text) -> int64 array

GPS seconds of UTC date texts as the library reads them (kVornUtil::StringDate2GPS element by
element); ISO2GPS is the checking, consistent reader.

Parameters
----------
text : str, bytes or array of them
    Fixed positions: year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18;
    separators are never read, each field is read as strtol reads it and not validated
    ("2011-13-45 99:99:99" gives a second of 2012; 23:59:60 is the midnight after 23:59:59).

Returns
-------
numpy.ndarray of int64
    GPS seconds (the library's are uint64, below 2^57).

Raises
------
ValueError
    A text shorter than 17 characters (named, with what a date text holds), a year before 1980 (the library also prints "This year
    is previous to 1980 when GPS starts!!!" to standard output) or an instant before the GPS
    epoch: for one text with the library's message, for an array naming the first such text
    and its index.

Examples
--------
>>> print(qz.StringDate2GPS("2011-09-14 01:46:25"))
1000000000
)");
}

}  // namespace qzpy
