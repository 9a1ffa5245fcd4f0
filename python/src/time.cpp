// qzcoordinates._core, time: leap seconds, Unix seconds, Julian dates and calendar dates, and the
// date texts of kVornUtil.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "QZClibrary.h"
#include "TVornUtil.h"
#include "bindings.h"
#include "elementwise.h"

namespace qzpy {
namespace {

// A function of one int GPS second (Leap, UNIXsecond), element by element.
template <typename Out, Out (*F)(int)>
py::object GPSFunction(const char* function, py::handle gps) {
  Broadcast bc(function);
  const auto kg = bc.Integer<std::int32_t>(gps, "gps", kSeconds);
  bc.Finish();
  return Elementwise<Out>(
      bc, [](int g, Out* out) { *out = F(g); }, bc.Get<std::int32_t>(kg));
}

py::object Leapv(py::handle gps) { return GPSFunction<int, kVornUtil::Leap>("Leap", gps); }

py::object UNIXsecondv(py::handle gps) {
  return GPSFunction<std::int64_t, kVornUtil::UNIXsecond>("UNIXsecond", gps);
}

py::object gps2jdv(py::handle gps, bool split) {
  Broadcast bc("gps2jd");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps", kSeconds);
  bc.Finish();
  const auto g = bc.Get<std::uint32_t>(kg);
  if (!split)
    return Elementwise<double>(
        bc, [](std::uint32_t s, double* jd) { gps2jd(s, jd); }, g);
  return Elementwise<double, double>(
      bc, [](std::uint32_t s, double* base, double* days) { gps2jd(s, base, days); }, g);
}

py::object date2jdv(py::handle year, py::handle month, py::handle day, py::object hours) {
  Broadcast bc("date2jd");
  const auto ky = bc.Integer<std::int32_t>(year, "year");
  const auto km = bc.Integer<std::int32_t>(month, "month");
  const bool withHours = !hours.is_none();
  // With hours the day is a whole day (the library's int overload), otherwise a double.
  const auto kd = withHours ? bc.Integer<std::int32_t>(day, "day") : bc.Real(day, "day", kDays);
  const std::size_t kh = withHours ? bc.Real(hours, "hours", kHours) : 0;
  bc.Finish();
  const auto years = bc.Get<std::int32_t>(ky), months = bc.Get<std::int32_t>(km);
  if (withHours) {
    return Elementwise<double>(
        bc, [](int y, int m, int d, double h, double* jd) { date2jd(y, m, d, h, jd); }, years,
        months, bc.Get<std::int32_t>(kd), bc.Get<double>(kh));
  }
  return Elementwise<double>(
      bc, [](int y, int m, double d, double* jd) { date2jd(y, m, d, jd); }, years, months,
      bc.Get<double>(kd));
}

py::object jd2datev(py::handle jd) {
  Broadcast bc("jd2date");
  const auto kj = bc.Real(jd, "jd", kDays);
  bc.Finish();
  return Elementwise<std::int32_t, std::int32_t, double>(
      bc, [](double j, int* y, int* m, double* d) { jd2date(j, y, m, d); }, bc.Get<double>(kj));
}

// One integer argument of a scalar function, by the same rules as the vectorised ones.
template <typename T>
T ScalarInteger(py::handle value, const char* function, const char* name, const Unit& unit) {
  Broadcast bc(function);
  const auto k = bc.Integer<T>(value, name, unit);
  bc.Finish();
  if (!bc.shape().empty())
    throw py::type_error(std::string(function) + ": " + name +
                         " must be one integer, not an array");
  return bc.Get<T>(k)[0];
}

std::string UTCDatev(py::handle gps) {
  return kVornUtil::UTCDate(ScalarInteger<std::int32_t>(gps, "UTCDate", "gps", kSeconds));
}

std::uint64_t StringDate2GPSv(const std::string& text) {
  std::uint64_t gps = 0;
  try {
    kVornUtil::StringDate2GPS(text, gps);
  } catch (const std::out_of_range& e) {
    throw py::value_error(e.what());
  }
  return gps;
}

}  // namespace

void DefineTime(py::module_& m) {
  m.def("Leap", &Leapv, py::arg("gps"),
        R"(Leap(gps) -> int32

Leap seconds between the GPS scale and UTC at GPS second gps (int32), 0 to 18. A leap second
itself still counts only the earlier ones.)");
  m.def("UNIXsecond", &UNIXsecondv, py::arg("gps"),
        R"(UNIXsecond(gps) -> int64

Unix second (seconds since 1970-01-01 00:00:00 UTC, 86400 a day) of GPS second gps (int32,
seconds since 1980-01-06 00:00:00 UTC, leap seconds counted): gps + 315964800 - Leap(gps). A leap
second and the GPS second after it give the same Unix second.)");
  m.def("gps2jd", &gps2jdv, py::arg("gps"), py::arg("split") = true,
        R"(gps2jd(gps, split=True) -> (jdBase, jdDays), or jd when split=False

Julian date (days, UTC) of GPS second gps (uint32), leap seconds removed. Split: jdBase is the
GPS epoch 2444244.5 and jdDays the UTC days since it, the pair the horizontal conversions take.
Unsplit: their sum, the Julian Date.)");
  m.def("date2jd", &date2jdv, py::arg("year"), py::arg("month"), py::arg("day"),
        py::arg("hours") = py::none(),
        R"(date2jd(year, month, day, hours=None) -> jd

Julian Date (days) of a calendar date: year (astronomical, int32), month 1 to 12 (int32) and day
of the month with its fraction (float). With hours, day is a whole day (int32) and hours the
decimal time of day. Julian calendar up to 1582-10-04, Gregorian from 1582-10-15 (Meeus ch. 7).
2000-01-01.5 gives 2451545.0; out-of-range days and months roll over.)");
  m.def("jd2date", &jd2datev, py::arg("jd"),
        R"(jd2date(jd) -> (year, month, day)

Calendar date of a Julian Date (days): year and month int32, day float64 (days) with the time
of day in its fraction. NaN, infinite or too distant jd gives year 0, month 0, day NaN.)");
}

void DefineTexts(py::module_& m) {
  m.def("UTCDate", &UTCDatev, py::arg("gps"),
        R"(UTCDate(gps) -> str

UTC date and time of GPS second gps (one int32), leap seconds removed, as asctime's 24
characters without the line end: UTCDate(1000000000) == "Wed Sep 14 01:46:25 2011".)");
  m.def("StringDate2GPS", &StringDate2GPSv, py::arg("text"),
        R"(StringDate2GPS(text) -> int

GPS second (seconds since 1980-01-06, leap seconds counted) of a UTC date text with fixed
positions (year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18; separators
never read): "2011-09-14 01:46:25" gives 1000000000.
Raises ValueError with the library's message for a text shorter than 17 characters, a year
before 1980 (the library also prints "This year is previous to 1980 when GPS starts!!!" to the
process's standard output) or an instant before the GPS epoch.)");
}

}  // namespace qzpy
