// qzcoordinates._core: the library's conversions over numpy arrays, its two classes and its
// date texts. The vectorised functions check and broadcast their arguments (broadcast.h), then
// call the library's scalar function once per element with the GIL released, so each element
// is bit for bit what the C++ call gives.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCBatch.h"
#include "QZClibrary.h"
#include "TQZSky.h"
#include "TShowerParams.h"
#include "TVornUtil.h"
#include "broadcast.h"

namespace {

namespace py = pybind11;
using qzpy::Broadcast;
using qzpy::ssize_t;

// The loops hand int32 array memory straight to library functions that take int or int*, jd2date's
// year and month among them, and Leapv builds its output array from int. With an int of another
// width those pointers would not fit and Leap's result would no longer be the int32 its docstring
// promises.
static_assert(sizeof(int) == sizeof(std::int32_t), "the library's int is a 32-bit integer");

// Besides the check below, this is the Python default of every equinox argument, so leaving it out
// of radec2ecl or ecl2radec selects the J2000.0 obliquity.
constexpr int kGalacticEquinox = 2000;
// The docstring of radec2gal quotes this text as the message of the ValueError, so the two change
// together.
constexpr const char* kEquinoxMessage = "At this time, the only equinox possible is 2000";

// The galactic conversions serve only equinox 2000; the library would print its line once per
// element and leave the outputs unset, so the whole call is refused instead.
void RequireGalacticEquinox(const Broadcast& bc, std::size_t slot) {
  // The slot must come from an Integer<std::int32_t> registration, and Finish must have run, since
  // Get reads the column here. One element other than 2000 is enough: equinoxes 2000 and 1950 in
  // one array refuse the call for both.
  bc.Require<std::int32_t>(bc.Get<std::int32_t>(slot), kGalacticEquinox, kEquinoxMessage);
}

// Builds Python objects, so it runs with the GIL held: the callers close their gil_scoped_release
// block before they come here.
py::tuple Pair(const Broadcast& bc, const py::array& a, const py::array& b) {
  return py::make_tuple(bc.Result(a), bc.Result(b));
}

// --- Geodesy ---------------------------------------------------------------------------------

// Zone texts are "%d" and one letter: at most 11 + 1 characters.
constexpr std::size_t kZoneSlot = 16;

// Works in two passes. A NumPy text array has one width for all its elements, and that width is
// known only after the last zone text has been formed, so the first pass parks the texts in
// 16-byte slots and the second spreads them into an array of the width found.
py::tuple LLtoUTMv(py::handle ellipsoidIndex, py::handle lat, py::handle lon) {
  Broadcast bc("LLtoUTM");
  // Registering an argument yields a slot number and no data. Every function here registers all
  // its arguments, then calls Finish, and only then uses Get, New, size or shape, because the
  // common shape depends on all the arguments together.
  const auto ke = bc.Integer<std::int32_t>(ellipsoidIndex, "ellipsoidIndex");
  const auto kla = bc.Real(lat, "lat"), klo = bc.Real(lon, "lon");
  bc.Finish();
  const auto e = bc.Get<std::int32_t>(ke);
  const auto la = bc.Get<double>(kla), lo = bc.Get<double>(klo);
  auto northing = bc.New<double>(), easting = bc.New<double>();
  // The raw pointers are taken while the GIL is still held. The loops below then touch plain
  // memory only, which is what permits them to run with it released.
  double* pn = northing.mutable_data();
  double* pe = easting.mutable_data();
  const ssize_t n = bc.size();
  // The vector starts out as zeros, so a text shorter than its slot is followed by zero
  // characters. NumPy drops trailing zeros of a str element, so "5G" stored beside "19H" still
  // reads back as "5G".
  std::vector<char> zones(static_cast<std::size_t>(n) * kZoneSlot);
  // Starting at 1 gives the text array a width of at least one character even when there are no
  // elements or every zone text is empty.
  std::size_t longest = 1;
  {
    py::gil_scoped_release release;
    std::string zone;
    for (ssize_t i = 0; i < n; ++i) {
      LLtoUTM(e[i], la[i], lo[i], pn[i], pe[i], zone);
      // The cap of 17 is just enough to fail the check after the loop. A text of 20 characters
      // counts as 17, copies only its first 16 and so never runs into the next element's slot.
      const std::size_t size = std::min(zone.size(), kZoneSlot + 1);  // longer ones are refused below
      std::memcpy(&zones[static_cast<std::size_t>(i) * kZoneSlot], zone.data(), std::min(size, kZoneSlot));
      longest = std::max(longest, size);
    }
  }
  // Thrown after the loop, with the GIL held again and before the text array is made; pybind11
  // turns it into a Python RuntimeError. One text that is too long refuses the whole call, so no
  // truncated zone is ever returned.
  if (longest > kZoneSlot) throw std::runtime_error("LLtoUTM: a zone text longer than 16 characters");
  py::array text = bc.NewText(static_cast<ssize_t>(longest));
  // NumPy keeps str elements as four-byte code points, hence the 32-bit pointer.
  auto* out = static_cast<std::uint32_t*>(text.mutable_data());
  {
    py::gil_scoped_release release;
    // Slots are 16 bytes apart in the scratch buffer but `longest` characters apart in the output:
    // with longest 3, element 2 is read from byte 32 and written from character 6. Going through
    // unsigned char keeps a byte above 127 from being sign-extended into a huge code point.
    for (ssize_t i = 0; i < n; ++i)
      for (std::size_t k = 0; k < longest; ++k)
        out[static_cast<std::size_t>(i) * longest + k] =
            static_cast<unsigned char>(zones[static_cast<std::size_t>(i) * kZoneSlot + k]);
  }
  return py::make_tuple(bc.Result(northing), bc.Result(easting), bc.Result(text));
}

// The reverse of LLtoUTMv, in a single pass, since both outputs are plain doubles. The zone is
// broadcast like the numbers, so one zone text can serve a whole array of coordinates.
py::tuple UTMtoLLv(py::handle ellipsoidIndex, py::handle northing, py::handle easting, py::handle zone) {
  Broadcast bc("UTMtoLL");
  const auto ke = bc.Integer<std::int32_t>(ellipsoidIndex, "ellipsoidIndex");
  const auto kn = bc.Real(northing, "northing"), kea = bc.Real(easting, "easting");
  const auto kz = bc.Text(zone, "zone");
  bc.Finish();
  const auto e = bc.Get<std::int32_t>(ke);
  const auto no = bc.Get<double>(kn), ea = bc.Get<double>(kea);
  const auto z = bc.GetText(kz);
  auto lat = bc.New<double>(), lon = bc.New<double>();
  double* pla = lat.mutable_data();
  double* plo = lon.mutable_data();
  {
    py::gil_scoped_release release;
    // One string is refilled for each element, which spares constructing a new one every time
    // round.
    std::string text;
    for (ssize_t i = 0; i < bc.size(); ++i) {
      // Read runs with the GIL released, so it may use only the raw characters of the array and no
      // Python object.
      z.Read(i, text);
      UTMtoLL(e[i], no[i], ea[i], text, pla[i], plo[i]);
    }
  }
  return Pair(bc, lat, lon);
}

py::tuple ne2xyv(py::handle northing, py::handle easting) {
  Broadcast bc("ne2xy");
  const auto kn = bc.Real(northing, "northing"), ke = bc.Real(easting, "easting");
  bc.Finish();
  const auto no = bc.Get<double>(kn), ea = bc.Get<double>(ke);
  auto x = bc.New<double>(), y = bc.New<double>();
  double* px = x.mutable_data();
  // The trailing underscore keeps this pointer from hiding the namespace alias py, which the
  // release guard just below needs.
  double* py_ = y.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) ne2xy(no[i], ea[i], &px[i], &py_[i]);
  }
  return Pair(bc, x, y);
}

// The return type depends on the arguments: a pair without uncertainties, a 4-tuple with them. dx
// and dy arrive as objects because None, their default, has to be told apart from a number; an
// explicit 0 still gives the 4-tuple.
py::tuple xy2nev(py::handle x, py::handle y, py::object dx, py::object dy) {
  Broadcast bc("xy2ne");
  const auto kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  // With only one of the two there is no library overload to call, so the half-given pair is
  // refused with a TypeError rather than filled up with a zero.
  if (dx.is_none() != dy.is_none()) throw py::type_error("xy2ne: give both dx and dy, or neither");
  const bool uncertain = !dx.is_none();
  // dx and dy must be registered before Finish to take part in the common shape: single x and y
  // with three values of dx give outputs of length three. The 0 used without them is a filler that
  // is never looked up, as that branch returns before the Get calls for these slots.
  const std::size_t kdx = uncertain ? bc.Real(dx, "dx") : 0, kdy = uncertain ? bc.Real(dy, "dy") : 0;
  bc.Finish();
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky);
  auto northing = bc.New<double>(), easting = bc.New<double>();
  double* pn = northing.mutable_data();
  double* pe = easting.mutable_data();
  // The overload is chosen once for the whole call, so elements with and without uncertainties
  // cannot be mixed.
  if (!uncertain) {
    {
      py::gil_scoped_release release;
      for (ssize_t i = 0; i < bc.size(); ++i) xy2ne(cx[i], cy[i], &pn[i], &pe[i]);
    }
    return Pair(bc, northing, easting);
  }
  const auto cdx = bc.Get<double>(kdx), cdy = bc.Get<double>(kdy);
  auto dNorthing = bc.New<double>(), dEasting = bc.New<double>();
  double* pdn = dNorthing.mutable_data();
  double* pde = dEasting.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i)
      xy2ne(cx[i], cy[i], cdx[i], cdy[i], &pn[i], &pe[i], &pdn[i], &pde[i]);
  }
  return py::make_tuple(bc.Result(northing), bc.Result(easting), bc.Result(dNorthing), bc.Result(dEasting));
}

// --- Time --------------------------------------------------------------------------------------

// A function of one int GPS second (Leap, UNIXsecond), element by element.
template <typename Out, Out (*F)(int)>
py::object GPSLoop(const char* function, py::handle gps) {
  // The library function is a template argument, so each instantiation calls it directly, and Out
  // decides the dtype of the result array.
  Broadcast bc(function);
  // Signed, because both functions take an int: GPS seconds before 1980-01-06 are negative and
  // belong to the domain here, unlike in gps2jdv, whose column is unsigned.
  const auto kg = bc.Integer<std::int32_t>(gps, "gps");
  bc.Finish();
  const auto g = bc.Get<std::int32_t>(kg);
  auto out = bc.New<Out>();
  Out* p = out.mutable_data();
  {
    py::gil_scoped_release release;
    // Leap and UNIXsecond read LeapVal without a lock, and this loop runs without the GIL. Code
    // that overwrites LeapVal therefore cannot count on the GIL to keep it apart from a conversion
    // in another thread.
    for (ssize_t i = 0; i < bc.size(); ++i) p[i] = F(g[i]);
  }
  return bc.Result(out);
}

py::object Leapv(py::handle gps) { return GPSLoop<int, kVornUtil::Leap>("Leap", gps); }

// The result needs 64 bits: the largest int32 GPS second, 2147483647, gives 2463448429 with 18
// leap seconds, which is beyond the int32 range.
py::object UNIXsecondv(py::handle gps) {
  return GPSLoop<std::int64_t, kVornUtil::UNIXsecond>("UNIXsecond", gps);
}

// split is one flag for the whole call, not a broadcast argument, because it decides how many
// arrays come back. The split form keeps more of the time: near 2.45 million a double steps by
// about 4.7e-10 days, or 40 microseconds, while the days since the GPS epoch stay small and step
// far more finely.
py::object gps2jdv(py::handle gps, bool split) {
  Broadcast bc("gps2jd");
  // Unsigned, as the library takes it, so GPS seconds from 2147483648 to 4294967295 are in range
  // here though not in Leap or UNIXsecond.
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps");
  bc.Finish();
  const auto g = bc.Get<std::uint32_t>(kg);
  if (!split) {
    auto jd = bc.New<double>();
    double* p = jd.mutable_data();
    {
      py::gil_scoped_release release;
      for (ssize_t i = 0; i < bc.size(); ++i) gps2jd(g[i], &p[i]);
    }
    return bc.Result(jd);
  }
  // jdBase is a full column too, so it has the shape of jdDays and can be passed on with it. Mind
  // the order: the pair comes out as (jdBase, jdDays), while ct2lst, radec2azel and azel2radec
  // take jdDays first.
  auto base = bc.New<double>(), days = bc.New<double>();
  double* pb = base.mutable_data();
  double* pd = days.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) gps2jd(g[i], &pb[i], &pd[i]);
  }
  return Pair(bc, base, days);
}

// Two library overloads behind one Python function, picked by whether hours is given. The same
// instant can be written either way: date2jd(2000, 1, 1.5) and date2jd(2000, 1, 1, 12.0) both mean
// noon and JD 2451545.0.
py::object date2jdv(py::handle year, py::handle month, py::handle day, py::object hours) {
  Broadcast bc("date2jd");
  const auto ky = bc.Integer<std::int32_t>(year, "year");
  const auto km = bc.Integer<std::int32_t>(month, "month");
  const bool withHours = !hours.is_none();
  // With hours the day is a whole day (the library's int overload), otherwise a double.
  const auto kd = withHours ? bc.Integer<std::int32_t>(day, "day") : bc.Real(day, "day");
  // As in xy2nev, the 0 is only a filler; kh is read in the branch with hours and nowhere else.
  const std::size_t kh = withHours ? bc.Real(hours, "hours") : 0;
  bc.Finish();
  const auto y = bc.Get<std::int32_t>(ky), m = bc.Get<std::int32_t>(km);
  auto jd = bc.New<double>();
  double* p = jd.mutable_data();
  if (withHours) {
    // The type given to Get has to match the registration of the same slot. kd is an int32 column
    // in this branch and a double column in the other, so the two branches cannot share one Get.
    const auto d = bc.Get<std::int32_t>(kd);
    const auto h = bc.Get<double>(kh);
    // The guard is declared last in the branch and so is destroyed first. The GIL is back before
    // the branch ends and before Result runs below.
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) date2jd(y[i], m[i], d[i], h[i], &p[i]);
  } else {
    const auto d = bc.Get<double>(kd);
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) date2jd(y[i], m[i], d[i], &p[i]);
  }
  return bc.Result(jd);
}

py::tuple jd2datev(py::handle jd) {
  Broadcast bc("jd2date");
  const auto kj = bc.Real(jd, "jd");
  bc.Finish();
  const auto j = bc.Get<double>(kj);
  auto year = bc.New<std::int32_t>(), month = bc.New<std::int32_t>();
  auto day = bc.New<double>();
  // Holds the years, not a y coordinate; the underscore again leaves the alias py visible for the
  // release guard.
  std::int32_t* py_ = year.mutable_data();
  std::int32_t* pm = month.mutable_data();
  double* pd = day.mutable_data();
  {
    py::gil_scoped_release release;
    // An int32 array cannot hold NaN, so a date that cannot be given shows in the day: year 0,
    // month 0 and day NaN.
    for (ssize_t i = 0; i < bc.size(); ++i) jd2date(j[i], &py_[i], &pm[i], &pd[i]);
  }
  return py::make_tuple(bc.Result(year), bc.Result(month), bc.Result(day));
}

// --- Sidereal time and the horizontal system -----------------------------------------------------

py::object ct2lstv(py::handle lon, py::handle jdDays, py::handle jdBase) {
  // jdBase is broadcast like the rest. Its Python default of 0.0 becomes a column of its own, so a
  // whole Julian date in jdDays needs no separate path.
  Broadcast bc("ct2lst");
  const auto klo = bc.Real(lon, "lon"), kd = bc.Real(jdDays, "jdDays"), kb = bc.Real(jdBase, "jdBase");
  bc.Finish();
  const auto lo = bc.Get<double>(klo), d = bc.Get<double>(kd), b = bc.Get<double>(kb);
  auto lst = bc.New<double>();
  double* p = lst.mutable_data();
  {
    py::gil_scoped_release release;
    // The library puts the base after the output pointer, whereas Python has it right after
    // jdDays. All the inputs are doubles, so the compiler would not notice two of them exchanged.
    for (ssize_t i = 0; i < bc.size(); ++i) ct2lst(lo[i], d[i], &p[i], b[i]);
  }
  return bc.Result(lst);
}

using Horizontal = void (*)(double, double, double, double, double, double*, double*, double);

// radec2azel and azel2radec share their shape: observer, two angles, the split Julian date.
py::tuple HorizontalLoop(const char* function, Horizontal f, const char* a1, const char* a2,
                         py::handle lat, py::handle lon, py::handle x1, py::handle x2,
                         py::handle jdDays, py::handle jdBase) {
  // The function pointer fixes the direction. Both conversions take observer, two angles and days,
  // then the two outputs, and the base last, so a library function with another argument order
  // cannot be passed here without a wrapper.
  Broadcast bc(function);
  const auto kla = bc.Real(lat, "lat"), klo = bc.Real(lon, "lon");
  // a1 and a2 are the angles' names in the Python signature, "ra" and "dec" or "az" and "el", so
  // the shared code still refers to an argument as its caller knows it.
  const auto k1 = bc.Real(x1, a1), k2 = bc.Real(x2, a2);
  const auto kd = bc.Real(jdDays, "jdDays"), kb = bc.Real(jdBase, "jdBase");
  bc.Finish();
  const auto la = bc.Get<double>(kla), lo = bc.Get<double>(klo);
  const auto c1 = bc.Get<double>(k1), c2 = bc.Get<double>(k2);
  const auto d = bc.Get<double>(kd), b = bc.Get<double>(kb);
  auto o1 = bc.New<double>(), o2 = bc.New<double>();
  double* p1 = o1.mutable_data();
  double* p2 = o2.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) f(la[i], lo[i], c1[i], c2[i], d[i], &p1[i], &p2[i], b[i]);
  }
  return Pair(bc, o1, o2);
}

// --- Galactic and ecliptic frames ---------------------------------------------------------------

using Frame = void (*)(double, double, double*, double*, int);

// Serves all six frame conversions. galactic is true only for radec2gal and gal2radec; gal2ecl and
// ecl2gal do not use the equinox, and radec2ecl and ecl2radec accept any year, so none of these
// four is restricted to 2000.
py::tuple FrameLoop(const char* function, Frame f, bool galactic, const char* a1, const char* a2,
                    py::handle x1, py::handle x2, py::handle equinox) {
  Broadcast bc(function);
  const auto k1 = bc.Real(x1, a1), k2 = bc.Real(x2, a2);
  // The equinox is broadcast with the angles, so radec2ecl can take a different year, and with it
  // a different obliquity, for each element.
  const auto ke = bc.Integer<std::int32_t>(equinox, "equinox");
  bc.Finish();
  // After Finish, because the check reads the column, and before New, so a refused call allocates
  // no outputs.
  if (galactic) RequireGalacticEquinox(bc, ke);
  const auto c1 = bc.Get<double>(k1), c2 = bc.Get<double>(k2);
  const auto e = bc.Get<std::int32_t>(ke);
  auto o1 = bc.New<double>(), o2 = bc.New<double>();
  double* p1 = o1.mutable_data();
  double* p2 = o2.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) f(c1[i], c2[i], &p1[i], &p2[i], e[i]);
  }
  return Pair(bc, o1, o2);
}

// --- Arrival directions in the site frame ---------------------------------------------------------

py::tuple quarn2radecv(py::handle x, py::handle y, py::handle gps, py::handle theta, py::handle phi) {
  // The zenith angle and azimuth go in as radians while ra and dec come out in degrees. radec2azel
  // and radec2gal expect ra in hours, so this result has to be divided by 15 first: 180 degrees is
  // 12 hours.
  Broadcast bc("quarn2radec");
  const auto kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps");
  const auto kt = bc.Real(theta, "theta"), kp = bc.Real(phi, "phi");
  bc.Finish();
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky), t = bc.Get<double>(kt), p = bc.Get<double>(kp);
  const auto g = bc.Get<std::uint32_t>(kg);
  auto ra = bc.New<double>(), dec = bc.New<double>();
  double* pr = ra.mutable_data();
  double* pd = dec.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) quarn2radec(cx[i], cy[i], g[i], t[i], p[i], &pr[i], &pd[i]);
  }
  return Pair(bc, ra, dec);
}

py::tuple quarn2galv(py::handle x, py::handle y, py::handle gps, py::handle theta, py::handle phi,
                     py::handle equinox) {
  Broadcast bc("quarn2gal");
  const auto kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps");
  const auto kt = bc.Real(theta, "theta"), kp = bc.Real(phi, "phi");
  const auto ke = bc.Integer<std::int32_t>(equinox, "equinox");
  bc.Finish();
  // This function has its own loop and does not pass through FrameLoop, so it has to make the
  // equinox check itself, at the same point between Finish and the first output.
  RequireGalacticEquinox(bc, ke);
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky), t = bc.Get<double>(kt), p = bc.Get<double>(kp);
  const auto g = bc.Get<std::uint32_t>(kg);
  const auto e = bc.Get<std::int32_t>(ke);
  auto l = bc.New<double>(), b = bc.New<double>();
  double* pl = l.mutable_data();
  double* pb = b.mutable_data();
  {
    py::gil_scoped_release release;
    for (ssize_t i = 0; i < bc.size(); ++i) quarn2gal(cx[i], cy[i], g[i], t[i], p[i], &pl[i], &pb[i], e[i]);
  }
  return Pair(bc, l, b);
}

// --- Showers ---------------------------------------------------------------------------------------

py::dict showersv(py::handle gps, py::handle u, py::handle v, py::handle x, py::handle y,
                  py::handle covUU, py::handle covVV, py::handle covUV) {
  // Unlike the other array functions this one has no loop over the elements: it describes its
  // inputs and outputs as columns and hands the whole batch to showers2sky in one call.
  Broadcast bc("showers");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps");
  const auto ku = bc.Real(u, "u"), kv = bc.Real(v, "v"), kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  const auto kuu = bc.Real(covUU, "cov_uu"), kvv = bc.Real(covVV, "cov_vv"), kuv = bc.Real(covUV, "cov_uv");
  bc.Finish();
  // The covariance defaults of 0 are columns too, so without covariance the uncertainties are 0.
  const auto column = [&](std::size_t slot) {
    const auto c = bc.Get<double>(slot);
    return TColumn<double>{c.data, c.step};
  };
  // The GPS seconds are uint32, so they do not go through the lambda, which reads its slot as
  // doubles.
  const auto g = bc.Get<std::uint32_t>(kg);
  TShowerColumns in;
  in.count = static_cast<std::size_t>(bc.size());
  in.gps = {g.data, g.step};
  in.u = column(ku);
  in.v = column(kv);
  in.x = column(kx);
  in.y = column(ky);
  in.covUU = column(kuu);
  in.covVV = column(kvv);
  in.covUV = column(kuv);
  TShowerSkyColumns sky;
  // Sized in advance because the entries are filled by position, not appended. Each keyPlace must
  // be below ShowerSkyQuantityCount and used once: two quantities sharing a place would overwrite
  // each other and leave another entry with a null key.
  std::vector<std::pair<const char*, py::array_t<double>>> out(kQZC::ShowerSkyQuantityCount);  // dict order
  // One table supplies the key, the place in the dict and the destination column of each quantity,
  // so key and values cannot drift apart, and the table's own order need not be that of the dict.
  for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities) {
    // Bound by reference: the assignments below fill the entry inside `out`, not a copy of it.
    auto& [key, array] = out[static_cast<std::size_t>(q.keyPlace)];
    key = q.key;
    // `out` owns the array while sky holds only a bare pointer into it, so `out` has to outlive
    // the showers2sky call.
    array = bc.New<double>();
    // q.output is a pointer to a member of TShowerSkyColumns, so this sets the one output column
    // that belongs to the quantity.
    sky.*q.output = array.mutable_data();
  }
  {
    py::gil_scoped_release release;
    showers2sky(in, sky);
  }
  py::dict result;
  // A Python dict keeps insertion order, so callers see the keys in keyPlace order.
  for (const auto& [key, array] : out) result[key] = bc.Result(array);
  return result;
}

// --- Texts -------------------------------------------------------------------------------------------

// One integer argument of a scalar function, by the same rules as the vectorised ones.
template <typename T>
T ScalarInteger(py::handle value, const char* function, const char* name) {
  // A Broadcast with a single argument, used here for its integer conversion rather than for
  // broadcasting.
  Broadcast bc(function);
  const auto k = bc.Integer<T>(value, name);
  bc.Finish();
  // Only a value without dimensions has an empty shape. An array holding one number has shape (1,)
  // and is refused, because the function returns one text and not an array of them.
  if (!bc.shape().empty())
    throw py::type_error(std::string(function) + ": " + name + " must be one integer, not an array");
  return bc.Get<T>(k)[0];
}

std::string UTCDatev(py::handle gps) {
  return kVornUtil::UTCDate(ScalarInteger<std::int32_t>(gps, "UTCDate", "gps"));
}

std::uint64_t StringDate2GPSv(const std::string& text) {
  // The 0 never reaches Python as a result: StringDate2GPS either writes gps or throws, and the
  // throw leaves this function as an exception.
  std::uint64_t gps = 0;
  try {
    kVornUtil::StringDate2GPS(text, gps);
  } catch (const std::out_of_range& e) {
    // Left alone, std::out_of_range would reach Python as IndexError, which suits a malformed or
    // too early date poorly. The library's message is kept.
    throw py::value_error(e.what());
  }
  return gps;
}

// --- The shower record's covariance, as an 8 x 8 view into the record ------------------------------

py::array CovView(py::object self) {
  // Cast to a reference, so the address taken below is that of the record inside the Python object
  // and not of a temporary copy.
  auto& s = self.cast<TShowerParams&>();
  // Bytes from one row to the next, 8 times 8 = 64. Element [i][j] lies 64 i + 8 j bytes in, so
  // fCov[1][2] is at byte 80.
  constexpr ssize_t row = 8 * sizeof(double);
  // Passing self as the base has two effects: pybind11 wraps the existing memory instead of
  // copying it, and the array keeps the record alive for as long as the view exists.
  return py::array_t<double>({ssize_t{8}, ssize_t{8}}, {row, ssize_t{sizeof(double)}}, &s.fCov[0][0], self);
}

// Assignment copies the values in; anything that broadcasts to 8 x 8 (a scalar, a row) will do.
void SetCov(TShowerParams& s, py::handle value) {
  Broadcast bc("TShowerParams.fCov");
  const auto k = bc.Real(value, "the value");
  // Only the shape of this array matters; its values are never read. It stretches a scalar or a
  // row of 8 to the full 64 elements that the copy loop below expects.
  bc.Real(py::array_t<double>({ssize_t{8}, ssize_t{8}}), "fCov");
  bc.Finish();
  // The value may also have stretched the common shape beyond the matrix: one of shape (2, 8, 8)
  // broadcasts with 8 x 8 but gives three dimensions, and is refused here before anything is
  // written.
  if (bc.shape() != std::vector<ssize_t>{8, 8})
    throw py::value_error("TShowerParams.fCov: the value does not fit an 8 x 8 matrix");
  const auto c = bc.Get<double>(k);
  // Walks the matrix as 64 consecutive doubles in row order, so i = 10 is fCov[1][2]. The loop
  // runs after all the checks, so a refused value leaves the record as it was.
  for (ssize_t i = 0; i < 64; ++i) (&s.fCov[0][0])[i] = c[i];
}

// --- The scalar reference: each function called once, through pybind11's own conversions ---------
// The tests compare every vectorised function with these element by element.
void DefineScalarReference(py::module_& s) {
  s.doc() = "The library's scalar functions, one call each, outputs as tuples (for the tests).";
  // The lambdas here take C++ numbers, so pybind11 converts one value per argument and Broadcast
  // plays no part. That independence is what makes them a reference for the array functions.
  s.def("LLtoUTM", [](int e, double lat, double lon) {
    double n = 0, ea = 0;
    std::string zone;
    LLtoUTM(e, lat, lon, n, ea, zone);
    return py::make_tuple(n, ea, zone);
  });
  s.def("UTMtoLL", [](int e, double n, double ea, const std::string& zone) {
    double lat = 0, lon = 0;
    UTMtoLL(e, n, ea, zone, lat, lon);
    return py::make_tuple(lat, lon);
  });
  s.def("ne2xy", [](double n, double e) {
    double x = 0, y = 0;
    ne2xy(n, e, &x, &y);
    return py::make_tuple(x, y);
  });
  s.def("xy2ne", [](double x, double y) {
    double n = 0, e = 0;
    xy2ne(x, y, &n, &e);
    return py::make_tuple(n, e);
  });
  // Shares its name with the two-argument form above; pybind11 picks the overload by the number of
  // arguments.
  s.def("xy2ne", [](double x, double y, double dx, double dy) {
    double n = 0, e = 0, dn = 0, de = 0;
    xy2ne(x, y, dx, dy, &n, &e, &dn, &de);
    return py::make_tuple(n, e, dn, de);
  });
  s.def("Leap", [](int gps) { return kVornUtil::Leap(gps); });
  s.def("UNIXsecond", [](int gps) { return kVornUtil::UNIXsecond(gps); });
  s.def("gps2jd", [](std::uint32_t gps) {
    double base = 0, days = 0;
    gps2jd(gps, &base, &days);
    return py::make_tuple(base, days);
  });
  // Needs a name of its own, since it takes the same single argument as gps2jd above and an
  // overload could never be reached.
  s.def("gps2jd_jd", [](std::uint32_t gps) {
    double jd = 0;
    gps2jd(gps, &jd);
    return jd;
  });
  s.def("date2jd", [](int y, int m, double d) {
    double jd = 0;
    date2jd(y, m, d, &jd);
    return jd;
  });
  // Calls the library's overload with a whole day and decimal hours, which date2jdv uses when
  // hours is given.
  s.def("date2jd_hours", [](int y, int m, int d, double h) {
    double jd = 0;
    date2jd(y, m, d, h, &jd);
    return jd;
  });
  s.def("jd2date", [](double jd) {
    int y = 0, m = 0;
    double d = 0;
    jd2date(jd, &y, &m, &d);
    return py::make_tuple(y, m, d);
  });
  s.def("ct2lst", [](double lon, double days, double base) {
    double lst = 0;
    ct2lst(lon, days, &lst, base);
    return lst;
  });
  s.def("radec2azel", [](double lat, double lon, double ra, double dec, double days, double base) {
    double az = 0, el = 0;
    radec2azel(lat, lon, ra, dec, days, &az, &el, base);
    return py::make_tuple(az, el);
  });
  s.def("azel2radec", [](double lat, double lon, double az, double el, double days, double base) {
    double ra = 0, dec = 0;
    azel2radec(lat, lon, az, el, days, &ra, &dec, base);
    return py::make_tuple(ra, dec);
  });
  const std::pair<const char*, Frame> frames[] = {{"radec2gal", radec2gal}, {"gal2radec", gal2radec},
                                                  {"radec2ecl", radec2ecl}, {"ecl2radec", ecl2radec},
                                                  {"gal2ecl", gal2ecl},     {"ecl2gal", ecl2gal}};
  for (const auto& [name, f] : frames) {
    // The init-capture is needed because before C++20 a structured binding cannot be captured by
    // its name alone. It copies the function pointer, so the lambda does not depend on the local
    // table.
    s.def(name, [f = f](double a, double b, int equinox) {
      // The zeros show through when the library leaves its outputs unset: radec2gal with an
      // equinox other than 2000 returns (0.0, 0.0) here, where the array version raises
      // ValueError.
      double o1 = 0, o2 = 0;
      f(a, b, &o1, &o2, equinox);
      return py::make_tuple(o1, o2);
    });
  }
  s.def("quarn2radec", [](double x, double y, std::uint32_t gps, double theta, double phi) {
    double ra = 0, dec = 0;
    quarn2radec(x, y, gps, theta, phi, &ra, &dec);
    return py::make_tuple(ra, dec);
  });
  s.def("quarn2gal", [](double x, double y, std::uint32_t gps, double theta, double phi, int equinox) {
    double l = 0, b = 0;
    quarn2gal(x, y, gps, theta, phi, &l, &b, equinox);
    return py::make_tuple(l, b);
  });
}

}  // namespace

// Docstrings: the first line is the call as Python writes it; units and conventions follow the
// C++ headers, which say more about the edges.
PYBIND11_MODULE(_core, m) {
  m.doc() = "Compiled core of qzcoordinates; see the package's docstring.";
  // The functions' docstrings open with their call; pybind11's own would show py::handle types.
  py::options options;
  // This setting is shared by all definitions that follow, not tied to one of them. It stays in
  // force until it is switched on again for the classes, whose short docstrings do rely on the
  // generated signatures.
  options.disable_function_signatures();

  // --- Geodesy ---
  m.def("LLtoUTM", &LLtoUTMv, py::arg("ellipsoidIndex"), py::arg("lat"), py::arg("lon"),
        R"(LLtoUTM(ellipsoidIndex, lat, lon) -> (northing, easting, zone)

Latitude and longitude (degrees, north and east positive) to UTM on row ellipsoidIndex of the
ellipsoid table (23 is WGS-84). northing and easting in metres (false northing 10000000 m south
of the equator); zone a str array of zone texts such as "19H" (letter 'Z' outside -80 to 84).
An index outside 0 to 23, or a NaN or infinite longitude, gives NaN northing and easting.)");
  m.def("UTMtoLL", &UTMtoLLv, py::arg("ellipsoidIndex"), py::arg("northing"), py::arg("easting"),
        py::arg("zone"),
        R"(UTMtoLL(ellipsoidIndex, northing, easting, zone) -> (lat, lon)

UTM (metres) in the zone texts `zone` (str or bytes, e.g. "19H"; a band letter above 'M' is
northern) to latitude and longitude in degrees on row ellipsoidIndex. lon is not folded into
[-180, 180]. Row 0 and an index outside 0 to 23 give NaN.)");
  m.def("ne2xy", &ne2xyv, py::arg("northing"), py::arg("easting"),
        R"(ne2xy(northing, easting) -> (x, y)

UTM of the site's zone 19H (metres) to the site plane (metres, x nearly east, y nearly north).
The plane's origin is UTM 6099203 N, 477256 E.)");
  // The None defaults are what xy2nev tests to choose between two and four outputs.
  m.def("xy2ne", &xy2nev, py::arg("x"), py::arg("y"), py::arg("dx") = py::none(),
        py::arg("dy") = py::none(),
        R"(xy2ne(x, y, dx=None, dy=None) -> (northing, easting) or (northing, easting, dNorthing, dEasting)

The site plane (metres) to UTM of zone 19H (metres). With dx and dy, also their uncertainties
carried to UTM as the plain sum of absolute contributions (never negative).)");

  // --- Time ---
  m.def("Leap", &Leapv, py::arg("gps"),
        R"(Leap(gps) -> int32

Leap seconds between the GPS scale and UTC at GPS second gps (int32), 0 to 18. A leap second
itself still counts only the earlier ones.)");
  m.def("UNIXsecond", &UNIXsecondv, py::arg("gps"),
        R"(UNIXsecond(gps) -> int64

Unix second (UTC, 86400 s a day) of GPS second gps (int32): gps + 315964800 - Leap(gps). A leap
second and the GPS second after it give the same Unix second.)");
  // The split pair is the default, as it is what the sidereal time and horizontal functions take
  // without losing precision.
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

Calendar date of a Julian Date: year and month int32, day float64 with the time of day in its
fraction. NaN, infinite or too distant jd gives year 0, month 0, day NaN.)");

  // --- Sidereal time and the horizontal system ---
  m.def("ct2lst", &ct2lstv, py::arg("lon"), py::arg("jdDays"), py::arg("jdBase") = 0.0,
        R"(ct2lst(lon, jdDays, jdBase=0.0) -> lst

Local mean sidereal time in hours, [0, 24), at east longitude lon (degrees) and the split Julian
date jdBase + jdDays (IAU 1982, Meeus eq. 12.4). jdBase=0 takes jdDays as the whole JD.)");
  m.def(
      "radec2azel",
      [](py::handle lat, py::handle lon, py::handle ra, py::handle dec, py::handle jdDays,
         py::handle jdBase) {
        // The two names come before the columns and must match the py::arg names below, or a
        // message would speak of an argument the caller does not have.
        return HorizontalLoop("radec2azel", radec2azel, "ra", "dec", lat, lon, ra, dec, jdDays, jdBase);
      },
      py::arg("lat"), py::arg("lon"), py::arg("ra"), py::arg("dec"), py::arg("jdDays"),
      py::arg("jdBase") = 0.0,
      R"(radec2azel(lat, lon, ra, dec, jdDays, jdBase=0.0) -> (az, el)

Equatorial (ra in HOURS, dec in degrees) to horizontal for the observer at latitude lat and
east longitude lon (degrees) at the split Julian date. az in degrees from the SOUTH, positive
towards the west (south 0, west 90, north 180, east 270), [0, 360]; el in [-90, 90].)");
  m.def(
      "azel2radec",
      [](py::handle lat, py::handle lon, py::handle az, py::handle el, py::handle jdDays,
         py::handle jdBase) {
        return HorizontalLoop("azel2radec", azel2radec, "az", "el", lat, lon, az, el, jdDays, jdBase);
      },
      py::arg("lat"), py::arg("lon"), py::arg("az"), py::arg("el"), py::arg("jdDays"),
      py::arg("jdBase") = 0.0,
      R"(azel2radec(lat, lon, az, el, jdDays, jdBase=0.0) -> (ra, dec)

Horizontal (az from the south, positive towards the west; el; degrees) to equatorial for the
observer (lat, east lon, degrees) at the split Julian date: ra in HOURS [0, 24], dec in degrees.
Coordinates of the instant's equator as mean sidereal time gives them: no precession to J2000,
no nutation, aberration or refraction. The zenith gives ra = local sidereal time, dec = lat.)");

  // --- Galactic and ecliptic frames ---
  struct FrameDoc {
    const char* name;
    Frame f;
    // True makes FrameLoop refuse every equinox but 2000.
    bool galactic;
    // Used twice: as the Python keyword and as the name FrameLoop registers. The ecliptic rows say
    // "lambda_" because lambda is a reserved word in Python and could not be given as a keyword.
    const char* a1;
    const char* a2;
    const char* doc;
  };
  // One row per conversion. A new frame function with the same C++ signature needs only a row
  // here, plus one in the table of DefineScalarReference for its reference.
  const FrameDoc frames[] = {
      {"radec2gal", radec2gal, true, "ra", "dec",
       R"(radec2gal(ra, dec, equinox=2000) -> (l, b)

Equatorial J2000 (ra in HOURS, dec in degrees) to galactic l in [0, 360] and b, degrees. North
galactic pole at ra 192.85948, dec 27.12825 deg; the celestial pole at l 122.93192 deg. Only
equinox 2000 is served: any other raises ValueError ("At this time, the only equinox possible
is 2000"), where the library would print that line and leave its outputs unset.)"},
      {"gal2radec", gal2radec, true, "l", "b",
       R"(gal2radec(l, b, equinox=2000) -> (ra, dec)

Galactic (degrees) to equatorial J2000: ra in HOURS [0, 24], dec in degrees. Equinox as in
radec2gal.)"},
      {"radec2ecl", radec2ecl, false, "ra", "dec",
       R"(radec2ecl(ra, dec, equinox=2000) -> (lambda, beta)

Equatorial (ra in HOURS, dec in degrees) to ecliptic longitude [0, 360] and latitude, degrees,
with the obliquity of J2000.0 (23.4392911111 deg) for equinox 2000 and the mean obliquity of
1 January 12:00 of any other equinox year (Laskar 1986).)"},
      {"ecl2radec", ecl2radec, false, "lambda_", "beta",
       R"(ecl2radec(lambda_, beta, equinox=2000) -> (ra, dec)

Ecliptic (degrees) to equatorial: ra in HOURS, dec in degrees; obliquity as in radec2ecl.)"},
      {"gal2ecl", gal2ecl, false, "l", "b",
       R"(gal2ecl(l, b, equinox=2000) -> (lambda, beta)

Galactic to ecliptic, degrees; lambda in [0, 360]. equinox is accepted and not used.)"},
      {"ecl2gal", ecl2gal, false, "lambda_", "beta",
       R"(ecl2gal(lambda_, beta, equinox=2000) -> (l, b)

Ecliptic to galactic, degrees; l in [0, 360]. The exact inverse of gal2ecl; equinox not used.)"},
  };
  // The lambda captures the row by value because this table is gone once the module has been
  // initialised, while the functions live on. The copied name and doc pointers stay valid, as they
  // point to string literals.
  for (const FrameDoc& d : frames) {
    m.def(
        d.name,
        [d](py::handle x1, py::handle x2, py::handle equinox) {
          return FrameLoop(d.name, d.f, d.galactic, d.a1, d.a2, x1, x2, equinox);
        },
        py::arg(d.a1), py::arg(d.a2), py::arg("equinox") = kGalacticEquinox, d.doc);
  }

  // --- Arrival directions in the site frame ---
  m.def("quarn2radec", &quarn2radecv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("theta"),
        py::arg("phi"),
        R"(quarn2radec(x, y, gps, theta, phi) -> (ra, dec)

Sky direction of a shower arriving at site-plane point (x, y) (metres) at GPS second gps
(uint32) from zenith angle theta and site-plane azimuth phi, both in RADIANS (phi from x = east
towards y = north). ra and dec in DEGREES (ra 0 to 360).)");
  m.def("quarn2gal", &quarn2galv, py::arg("x"), py::arg("y"), py::arg("gps"), py::arg("theta"),
        py::arg("phi"), py::arg("equinox") = kGalacticEquinox,
        R"(quarn2gal(x, y, gps, theta, phi, equinox=2000) -> (l, b)

As quarn2radec, then radec2gal: galactic l (0 to 360) and b in degrees. Equinox as in
radec2gal.)");

  // The defaults are ordinary numbers that are broadcast like given ones, so a call with only gps,
  // u and v takes the same path as a full one, with core and covariance 0 for every shower.
  m.def("showers", &showersv, py::arg("gps"), py::arg("u"), py::arg("v"), py::arg("x") = 0.0,
        py::arg("y") = 0.0, py::arg("cov_uu") = 0.0, py::arg("cov_vv") = 0.0, py::arg("cov_uv") = 0.0,
        R"(showers(gps, u, v, x=0, y=0, cov_uu=0, cov_vv=0, cov_uv=0) -> dict of arrays

Sky direction and uncertainties of reconstructed showers, element by element exactly what a
TShowerParams with fGPSSecond=gps (uint32), fU=u, fV=v, fX=x, fY=y (metres), fCov[1][1]=cov_uu,
fCov[2][2]=cov_vv and fCov[1][2]=cov_uv gives. Keys, all in DEGREES:
  zenith   Theta("deg"), asin(sqrt(u^2 + v^2))
  azimuth  Phi("deg"), site-plane azimuth atan2(v, u) from x (east) towards y (north)
  ra, dec  Ra(), Dec(): right ascension 0 to 360 and declination
  l, b     L(), B(): galactic longitude in [-180, 180] and latitude
  dphi     dPhi("deg"), uncertainty of the azimuth (inf for a vertical shower with cov_vv > 0)
  dtheta   dTheta("deg"), uncertainty of the zenith angle
The sky direction refers to the site plane's origin, so x and y change none of these values.
u^2 + v^2 > 1 gives NaN.)");

  // --- Texts ---
  m.def("UTCDate", &UTCDatev, py::arg("gps"),
        R"(UTCDate(gps) -> str

UTC date and time of GPS second gps (one int32), leap seconds removed, as asctime's 24
characters without the line end: UTCDate(1000000000) == "Wed Sep 14 01:46:25 2011".)");
  m.def("StringDate2GPS", &StringDate2GPSv, py::arg("text"),
        R"(StringDate2GPS(text) -> int

GPS second of a UTC date text with fixed positions (year 0-3, month 5-6, day 8-9, hour 11-12,
minute 14-15, second 17-18; separators never read): "2011-09-14 01:46:25" gives 1000000000.
Raises ValueError with the library's message for a text shorter than 17 characters, a year
before 1980 (the library also prints "This year is previous to 1980 when GPS starts!!!" to the
process's standard output) or an instant before the GPS epoch.)");

  // --- The shower record ---
  options.enable_function_signatures();
  // Registered before TQZSky, whose SetPoint takes a TShowerParams: the generated signature can
  // then show the Python class name instead of the C++ one.
  py::class_<TShowerParams> shower(m, "TShowerParams", R"(One reconstructed shower (C++ TShowerParams).

Fields are attributes: fU, fV (direction cosines along the site plane's x and y), fX, fY (core,
metres), fGPSSecond (uint32), fCov (8 x 8 covariance of slots 0-7: a writable float64 view into
the record; slot 1 is u, slot 2 is v), and fPar0, fPar5-7, fAux1-11, fFlag, which the library
carries and never reads. Angle methods take a unit text: one containing "deg" gives degrees,
any other radians. Ra, Dec, L, B are in degrees at fGPSSecond, for the plane's origin.)");
  shower.def(py::init<>(), "Every field zero.")
      .def(py::init<const TShowerParams&>(), py::arg("other"), "A copy of every field.")
      .def("__copy__", [](const TShowerParams& s) { return TShowerParams(s); })
      .def("__deepcopy__", [](const TShowerParams& s, py::dict) { return TShowerParams(s); }, py::arg("memo"));
  // Pointers to members, so one loop binds all the plain double fields. A field missing from this
  // table is simply not visible from Python.
  const std::pair<const char*, double TShowerParams::*> doubles[] = {
      {"fPar0", &TShowerParams::fPar0}, {"fU", &TShowerParams::fU},       {"fV", &TShowerParams::fV},
      {"fX", &TShowerParams::fX},       {"fY", &TShowerParams::fY},       {"fPar5", &TShowerParams::fPar5},
      {"fPar6", &TShowerParams::fPar6}, {"fPar7", &TShowerParams::fPar7}, {"fAux1", &TShowerParams::fAux1},
      {"fAux2", &TShowerParams::fAux2}, {"fAux3", &TShowerParams::fAux3}, {"fAux4", &TShowerParams::fAux4},
      {"fAux5", &TShowerParams::fAux5}, {"fAux6", &TShowerParams::fAux6}, {"fAux7", &TShowerParams::fAux7},
      {"fAux8", &TShowerParams::fAux8}, {"fAux9", &TShowerParams::fAux9}, {"fAux10", &TShowerParams::fAux10},
      {"fAux11", &TShowerParams::fAux11}};
  for (const auto& [name, field] : doubles) shower.def_readwrite(name, field);
  // fCov is an array and needs its own accessors. Writing one element, s.fCov[1, 2] = 0.1, goes
  // through the getter and changes the record by way of the view; assigning to s.fCov as a whole
  // goes through SetCov and copies.
  shower.def_readwrite("fFlag", &TShowerParams::fFlag)
      .def_readwrite("fGPSSecond", &TShowerParams::fGPSSecond)
      .def_property("fCov", &CovView, &SetCov)
      .def("Phi", &TShowerParams::Phi, py::arg("unit"), "Azimuth atan2(v, u), from x towards y.")
      .def("Theta", &TShowerParams::Theta, py::arg("unit"), "Zenith angle asin(sqrt(u^2 + v^2)).")
      .def("LocalPhi", &TShowerParams::LocalPhi, py::arg("unit"), "Azimuth in the local frame at the core (fX, fY).")
      .def("LocalTheta", &TShowerParams::LocalTheta, py::arg("unit"), "Zenith angle in the local frame at the core.")
      .def("W", py::overload_cast<>(&TShowerParams::W, py::const_), "sqrt(1 - u^2 - v^2); NaN above 1.")
      .def("W", py::overload_cast<double>(&TShowerParams::W), py::arg("tolerance"),
           "As W() for u^2 + v^2 <= 1; between 1 and 1 + tolerance rescales fU, fV to unit length and returns 0.")
      .def("Northing", &TShowerParams::Northing, "UTM northing of the core, metres.")
      .def("Easting", &TShowerParams::Easting, "UTM easting of the core, metres.")
      .def("Ra", &TShowerParams::Ra, "Right ascension, degrees, 0 to 360.")
      .def("Dec", &TShowerParams::Dec, "Declination, degrees.")
      .def("L", &TShowerParams::L, "Galactic longitude, degrees, in [-180, 180].")
      .def("B", &TShowerParams::B, "Galactic latitude, degrees.")
      .def("dPhi", &TShowerParams::dPhi, py::arg("unit"), "Uncertainty of the azimuth from fCov.")
      .def("dTheta", &TShowerParams::dTheta, py::arg("unit"), "Uncertainty of the zenith angle from fCov.")
      .def("__repr__", [](const TShowerParams& s) {
        // Python's own repr gives the shortest text that reads back as the same double, so 0.1
        // stays 0.1, where std::to_string would cut to six decimals. fGPSSecond is an integer and
        // needs no such care. Only these five fields are shown.
        return "TShowerParams(fU=" + py::repr(py::float_(s.fU)).cast<std::string>() +
               ", fV=" + py::repr(py::float_(s.fV)).cast<std::string>() +
               ", fX=" + py::repr(py::float_(s.fX)).cast<std::string>() +
               ", fY=" + py::repr(py::float_(s.fY)).cast<std::string>() +
               ", fGPSSecond=" + std::to_string(s.fGPSSecond) + ")";
      });

  // --- The sky point calculator ---
  py::class_<TQZSky> sky(m, "TQZSky", R"(The sky point calculator (C++ TQZSky).

Follows one horizontal direction at one UT instant through nutation and apparent sidereal time
to equatorial and galactic coordinates, keeping every step in its fields (degrees unless said):
fDate, fDeltaPsi, fDeltaEps, fSunLong, fEps, fRA, fDec, fLong (site longitude, positive towards
the WEST, 69.25), fLat (-35.25), fAz (from the south towards the west), fAlt, fGalL in
(-180, 180], fGalB, fJD (days) and fGST (hours). A road of its own beside the free functions:
its results differ slightly from radec2gal's. gQZSky is the library's global instance.)");
  // Registered inside the TQZSky class, so Python knows it as TQZSky.Date. The lambda builds the
  // value from its four fields, and the default hour of 0.0 means midnight UT.
  py::class_<TQZSky::Date>(sky, "Date", "UT date: year, month, day and the time of day in decimal hours.")
      .def(py::init([](int year, int month, int day, double hour) { return TQZSky::Date{year, month, day, hour}; }),
           py::arg("year"), py::arg("month"), py::arg("day"), py::arg("hour") = 0.0)
      .def_readwrite("year", &TQZSky::Date::year)
      .def_readwrite("month", &TQZSky::Date::month)
      .def_readwrite("day", &TQZSky::Date::day)
      .def_readwrite("hour", &TQZSky::Date::hour)
      .def("__repr__", [](const TQZSky::Date& d) {
        // The text has the positional form of the constructor, for example Date(2000, 1, 1, 12.0),
        // with the hour written in full precision.
        return "Date(" + std::to_string(d.year) + ", " + std::to_string(d.month) + ", " + std::to_string(d.day) +
               ", " + py::repr(py::float_(d.hour)).cast<std::string>() + ")";
      });
  // The three SetPoint overloads take eight, three and one arguments, so the count alone decides.
  // Their angles differ: the first wants azimuth from the south and altitude in degrees, the
  // second zenith angle and then site-plane azimuth in radians.
  sky.def(py::init<>(), "The default site; every other field zero.")
      .def("SetPoint", py::overload_cast<int, int, int, int, int, int, double, double>(&TQZSky::SetPoint),
           py::arg("year"), py::arg("month"), py::arg("day"), py::arg("hour"), py::arg("minute"),
           py::arg("second"), py::arg("az"), py::arg("alt"),
           "UT date and time, azimuth (from the south towards the west) and altitude in degrees.")
      .def("SetPoint", py::overload_cast<long, double, double>(&TQZSky::SetPoint), py::arg("unixSecond"),
           py::arg("theta"), py::arg("phi"),
           "A Unix second, zenith angle and site-plane azimuth (from x = east towards y = north) in radians.")
      .def("SetPoint", py::overload_cast<const TShowerParams&>(&TQZSky::SetPoint), py::arg("shower"),
           "The shower's Phi and Theta at the Unix second of its fGPSSecond.")
      .def("ut2jd", &TQZSky::ut2jd, py::arg("date"), "Julian date of a UT date.")
      .def("ut2gmst", &TQZSky::ut2gmst, "Greenwich mean sidereal time of fDate, hours, not reduced.")
      .def("ut2gst", &TQZSky::ut2gst, "Greenwich apparent sidereal time, hours.")
      .def("nut", &TQZSky::nut, "Nutation, the Sun's longitude and the obliquity at fJD.")
      .def("ho2eq", &TQZSky::ho2eq, "fRA, fDec from fAz, fAlt, fLat, fLong and fGST.")
      .def("eq2gal", &TQZSky::eq2gal, "fGalL, fGalB from fRA, fDec.")
      .def_readwrite("fDate", &TQZSky::fDate);
  // Assigning one of these fields only stores the number. Fields that depend on it keep their old
  // values until a method such as ho2eq or eq2gal is called again.
  const std::pair<const char*, double TQZSky::*> skyFields[] = {
      {"fDeltaPsi", &TQZSky::fDeltaPsi}, {"fDeltaEps", &TQZSky::fDeltaEps}, {"fSunLong", &TQZSky::fSunLong},
      {"fEps", &TQZSky::fEps},           {"fRA", &TQZSky::fRA},             {"fDec", &TQZSky::fDec},
      {"fLong", &TQZSky::fLong},         {"fLat", &TQZSky::fLat},           {"fAz", &TQZSky::fAz},
      {"fAlt", &TQZSky::fAlt},           {"fGalL", &TQZSky::fGalL},         {"fGalB", &TQZSky::fGalB},
      {"fJD", &TQZSky::fJD},             {"fGST", &TQZSky::fGST}};
  for (const auto& [name, field] : skyFields) sky.def_readwrite(name, field);
  // Wraps the global itself without owning it: changes made from Python are seen by the C++ code
  // and the other way round, and Python never deletes it. The class has to be registered before
  // this cast.
  m.attr("gQZSky") = py::cast(&gQZSky, py::return_value_policy::reference);

  // A submodule of its own lets the reference functions keep the names of the array functions
  // without becoming further overloads of them.
  py::module_ scalar = m.def_submodule("_scalar");
  DefineScalarReference(scalar);
}
