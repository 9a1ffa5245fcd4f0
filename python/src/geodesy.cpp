// qzcoordinates._core, geodesy: UTM both ways on the ellipsoid table, the site plane, and the
// site's constants.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "SiteConstants.h"
#include "bindings.h"
#include "elementwise.h"

namespace qzpy {
namespace {

// Zone texts are "%d" and one letter: at most 11 + 1 characters.
constexpr std::size_t kZoneSlot = 16;

// The ellipsoid index: a row of the library's table that a caller may choose (1 to 23).
std::size_t Ellipsoid(Broadcast& bc, py::handle ellipsoidIndex) {
  // Returns a slot number in bc, not the index itself. The callers keep it until Finish() has run
  // and then read the values with Get<std::int32_t>. The range rule is attached here, so both UTM
  // directions refuse the same rows.
  const auto slot = bc.Integer<std::int32_t>(ellipsoidIndex, "ellipsoidIndex");
  bc.RequireWithin(slot, kQZC::kFirstEllipsoid, kQZC::kLastEllipsoid,
                   "a row of the ellipsoid table; WGS84 is 23");
  return slot;
}

// Runs in two passes because a NumPy text array has one width for all its elements, and that width
// is known only when the last zone has been computed. The first pass writes the numbers and parks
// the zones in byte slots, the second copies the slots into the array.
py::object LLtoUTMv(py::handle ellipsoidIndex, py::handle lat, py::handle lon) {
  Broadcast bc("LLtoUTM");
  // Inputs are registered first, then Finish() is called, then the columns are fetched with Get.
  // The other functions here keep the same order, and a new input has to be registered before
  // Finish() too.
  const auto ke = Ellipsoid(bc, ellipsoidIndex);
  const auto kla = bc.Real(lat, "lat_deg", kDegrees), klo = bc.Real(lon, "lon_deg", kDegrees);
  // This limit is set in the forward direction only. UTMtoLLv has no latitude to test and relies
  // on the band letter instead.
  bc.RequireWithin(kla, kQZC::kUtmLatitudeRange,
                   "the latitudes of the UTM grid; beyond them the polar caps are UPS's");
  bc.Finish();
  const auto e = bc.Get<std::int32_t>(ke);
  const auto la = bc.Get<double>(kla), lo = bc.Get<double>(klo);
  auto northing = bc.New<double>(), easting = bc.New<double>();
  double* pn = northing.mutable_data();
  double* pe = easting.mutable_data();
  // The zone texts go to fixed slots first; the text array is made once their longest is known.
  std::vector<char> zones(static_cast<std::size_t>(bc.size()) * kZoneSlot);
  // Starts at 1 so that a call with no elements still asks for a text array one character wide,
  // not zero.
  std::size_t longest = 1;
  // One string is reused for the whole loop, and longest is updated from inside it as well. Both
  // are shared between elements, so this loop could not be handed to several threads as it stands.
  std::string zone;
  ForEachElement(bc, [&](ssize_t i) {
    LLtoUTM(e[i], la[i], lo[i], pn[i], pe[i], zone);
    // The cap of 17 is one more than a slot holds, which is enough to mark a text as too long. A
    // 16-character text gives 16 and passes; a 20-character text gives 17 and fails the test after
    // the loop. The copy has its own limit of 16, so even then it stays inside the slot of element
    // i.
    const std::size_t size = std::min(zone.size(), kZoneSlot + 1);  // longer ones are refused below
    std::memcpy(&zones[static_cast<std::size_t>(i) * kZoneSlot], zone.data(),
                std::min(size, kZoneSlot));
    longest = std::max(longest, size);
  });
  // Must come before the second pass, which reads longest bytes from each slot: with 17 it would
  // run into the slot of the next element.
  if (longest > kZoneSlot)
    throw std::runtime_error("LLtoUTM: a zone text longer than 16 characters");
  py::array text = bc.NewText(static_cast<ssize_t>(longest));
  // NumPy keeps text of kind U as four-byte code points, hence the 32-bit pointer. The bytes are
  // widened through unsigned char so that one above 127 does not turn into a huge value by sign
  // extension.
  auto* out = static_cast<std::uint32_t*>(text.mutable_data());
  ForEachElement(bc, [&](ssize_t i) {
    // Shorter texts are padded with the zeros the vector was filled with, and NumPy drops trailing
    // zeros when it reads an element. For "19H" and "5H" longest is 3: element 1 starts at out[3]
    // and receives '5', 'H', 0, which reads back as "5H".
    for (std::size_t k = 0; k < longest; ++k)
      out[static_cast<std::size_t>(i) * longest + k] =
          static_cast<unsigned char>(zones[static_cast<std::size_t>(i) * kZoneSlot + k]);
  });
  return py::make_tuple(bc.Result(northing), bc.Result(easting), bc.Result(text));
}

// A zone text as qzc latlon reads it: a zone number 1 to 60 in decimal (one or two digits, no
// sign or blank) and a band letter C to X without I and O, in either case. On success *upper
// is the text with an upper-case band, as the library reads it (it takes every lower-case
// letter as northern).
bool ReadZone(const std::string& text, std::string* upper) {
  // Also keeps the empty text away from back() below, which is undefined on an empty string.
  if (text.size() < 2 || text.size() > 3) return false;
  int number = 0;
  // Runs over everything but the last character, which is the band. For "19H" number goes 0, 1,
  // 19. Writing the bound as k + 1 < size avoids a subtraction on an unsigned size.
  for (std::size_t k = 0; k + 1 < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    number = number * 10 + (text[k] - '0');
  }
  char band = text.back();
  if (band >= 'a' && band <= 'z') band = static_cast<char>(band - 'a' + 'A');
  if (number < 1 || number > 60 || band < 'C' || band > 'X' || band == 'I' || band == 'O')
    return false;
  *upper = text;
  // Reached on success only. After a refusal *upper still holds whatever it held before, so a
  // caller must not use it then.
  upper->back() = band;
  return true;
}

// A bad zone does not stop the loop. Its position is noted and the exception is raised afterwards,
// so the message can name the first offending element.
py::object UTMtoLLv(py::handle ellipsoidIndex, py::handle northing, py::handle easting,
                    py::handle zone) {
  Broadcast bc("UTMtoLL");
  const auto ke = Ellipsoid(bc, ellipsoidIndex);
  const auto kn = bc.Real(northing, "northing_m", kMetres),
             kea = bc.Real(easting, "easting_m", kMetres);
  const auto kz = bc.Text(zone, "zone");
  bc.Finish();
  const auto e = bc.Get<std::int32_t>(ke);
  const auto n = bc.Get<double>(kn), ea = bc.Get<double>(kea);
  const TextElements zones(bc.GetText(kz));
  auto lat = bc.New<double>(), lon = bc.New<double>();
  double* plat = lat.mutable_data();
  double* plon = lon.mutable_data();
  // A zone text the library cannot read as a zone is refused (its reading of "hello" or "" is
  // defined, but no zone); a masked element is not looked at.
  const bool* mask = bc.MaskData();
  // -1 stands for none found; element numbers start at 0.
  ssize_t unreadable = -1;
  std::string upper;
  ForEachElement(bc, [&](ssize_t i) {
    if (!ReadZone(zones[i], &upper)) {
      // Keeps the first unreadable element that is not masked. With a masked "hello" at 0, "" at 1
      // and "61H" at 2, unreadable ends as 1.
      if (unreadable < 0 && (mask == nullptr || !mask[i])) unreadable = i;
      // Masked elements with unreadable zones come through here without an error, so their outputs
      // are given a definite value.
      plat[i] = plon[i] = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    // Passes the normalised text and not zones[i]: a "19h" handed over unchanged would be taken as
    // northern, although band H is southern.
    UTMtoLL(e[i], n[i], ea[i], upper, plat[i], plon[i]);
  });
  if (unreadable >= 0) {
    const std::string& text = zones[unreadable];
    // A zone may come from bytes that are not valid UTF-8. With "replace" these decode to a
    // substitute character, so the caller still gets the message about the zone and not a decoding
    // error. The decoder returns a new reference, which reinterpret_steal takes over.
    const auto shown = py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<ssize_t>(text.size()), "replace"));
    throw py::value_error("UTMtoLL: zone " + py::repr(shown).cast<std::string>() + " (element " +
                          std::to_string(unreadable) +
                          ") is not a zone number 1 to 60 followed by a band letter C to X "
                          "(no I or O), e.g. '19H'");
  }
  return py::make_tuple(bc.Result(lat), bc.Result(lon));
}

// The two template arguments are the types of the two outputs. The inputs follow the lambda in the
// order of its first parameters, northing before easting.
py::object ne2xyv(py::handle northing, py::handle easting) {
  Broadcast bc("ne2xy");
  const auto kn = bc.Real(northing, "northing_m", kMetres),
             ke = bc.Real(easting, "easting_m", kMetres);
  bc.Finish();
  return Elementwise<double, double>(
      bc, [](double n, double e, double* x, double* y) { ne2xy(n, e, x, y); }, bc.Get<double>(kn),
      bc.Get<double>(ke));
}

py::object xy2nev(py::handle x, py::handle y, py::object dx, py::object dy) {
  Broadcast bc("xy2ne");
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres);
  // True when exactly one of the two is None. It is tested before either is registered, so half a
  // pair never reaches the broadcast.
  if (dx.is_none() != dy.is_none())
    throw py::type_error("xy2ne: give both dx_m and dy_m, or neither");
  const bool uncertain = !dx.is_none();
  // The uncertainties take part in the broadcasting only when given. The 0 is a filler and is not
  // used as a slot, because the branch without uncertainties returns before kdx and kdy are read.
  const std::size_t kdx = uncertain ? bc.Real(dx, "dx_m", kMetres) : 0,
                    kdy = uncertain ? bc.Real(dy, "dy_m", kMetres) : 0;
  bc.Finish();
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky);
  // The two branches return tuples of different length, two or four. The lambdas also pick the
  // overload of xy2ne by their number of arguments.
  if (!uncertain) {
    return Elementwise<double, double>(
        bc, [](double x, double y, double* n, double* e) { xy2ne(x, y, n, e); }, cx, cy);
  }
  return Elementwise<double, double, double, double>(
      bc,
      [](double x, double y, double dx, double dy, double* n, double* e, double* dn, double* de) {
    xy2ne(x, y, dx, dy, n, e, dn, de);
      },
      cx, cy, bc.Get<double>(kdx), bc.Get<double>(kdy));
}

}  // namespace

// The keyword names given to py::arg are the same strings the functions above pass to bc as
// labels, so a rename has to be made in both places.
void DefineGeodesy(py::module_& m) {
  m.def("LLtoUTM", &LLtoUTMv, py::arg("ellipsoidIndex"), py::arg("lat_deg"), py::arg("lon_deg"),
        R"(LLtoUTM(ellipsoidIndex, lat_deg, lon_deg) -> (northing, easting, zone)

Latitude and longitude to UTM on one ellipsoid of the library's table (USGS formulae, Snyder
1987; within 1 mm of GeographicLib out to 6 degrees from the central meridian).

Parameters
----------
ellipsoidIndex : int or array of int
    Row of the ellipsoid table, 1 to 23 (23 is WGS-84, ``WGS84``).
lat_deg, lon_deg : float or array_like
    Latitude and longitude in degrees, north and east positive.

Returns
-------
northing, easting : numpy.ndarray of float64
    Metres; false northing 10000000 m south of the equator, false easting 500000 m on the
    zone's central meridian. NaN for an index outside 0 to 23 or a NaN or infinite longitude.
zone : numpy.ndarray of str
    Zone texts such as "19H" (band letter 'Z' outside latitudes -80 to 84).

Raises
------
TypeError
    A float ellipsoidIndex, or a non-numeric latitude or longitude.

Examples
--------
>>> n, e, zone = qz.LLtoUTM(qz.WGS84, -35.25, -69.25)
>>> print(f"{n:.3f} {e:.3f} {zone}")
6099203.676 477256.664 19H
>>> qz.LLtoUTM(qz.WGS84, [-35.25, 10.0], [-69.25, 2.5])[2]
array(['19H', '31P'], dtype='<U3')
)");
  m.def("UTMtoLL", &UTMtoLLv, py::arg("ellipsoidIndex"), py::arg("northing_m"),
        py::arg("easting_m"), py::arg("zone"),
        R"(UTMtoLL(ellipsoidIndex, northing_m, easting_m, zone) -> (lat, lon)

UTM to latitude and longitude on one ellipsoid of the library's table, the inverse of LLtoUTM
(USGS formulae, Snyder 1987; within 0.4 mm of GeographicLib out to 3 degrees from the central
meridian, about 5 cm at 6 degrees).

Parameters
----------
ellipsoidIndex : int or array of int
    Row of the ellipsoid table, 1 to 23 (23 is WGS-84).
northing_m, easting_m : float or array_like
    Metres, with the false northing and easting of LLtoUTM.
zone : str, bytes or array of them
    Zone texts such as "19H": a zone number 1 to 60 and a band letter C to X without I and O,
    either case ("19h" is read as "19H"); bands N to X are northern, C to M southern.

Returns
-------
lat, lon : numpy.ndarray of float64
    Degrees, north and east positive; lon is not folded into [-180, 180]. NaN for row 0 and an
    index outside 0 to 23. A masked zone element is not looked at.

Raises
------
ValueError
    A zone text that is not such a zone (the C++ function would read "hello" as zone 0).

Examples
--------
>>> lat, lon = qz.UTMtoLL(qz.WGS84, 6099203.676, 477256.664, "19H")
>>> print(f"{lat:.6f} {lon:.6f}")
-35.250000 -69.250000
)");
  m.def("ne2xy", &ne2xyv, py::arg("northing_m"), py::arg("easting_m"),
        R"(ne2xy(northing_m, easting_m) -> (x, y)

UTM of the site's zone 19H to the site plane, the array's own Cartesian frame.

Parameters
----------
northing_m, easting_m : float or array_like
    UTM of zone 19H, metres.

Returns
-------
x, y : numpy.ndarray of float64
    Site plane, metres: x nearly east, y nearly north, origin at UTM 6099203 N, 477256 E.
    NaN in gives NaN out.

Examples
--------
>>> print(qz.ne2xy(6099203.0, 477256.0))
(0.0, 0.0)
>>> x, y = qz.ne2xy(6100203.0, 478256.0)
>>> print(f"{x:.3f} {y:.3f}")
1003.123 998.083
)");
  // One Python name serves both forms. The None defaults are what xy2nev tests to choose between
  // them.
  m.def(
      "xy2ne", &xy2nev, py::arg("x"), py::arg("y"), py::arg("dx_m") = py::none(),
      py::arg("dy_m") = py::none(),
      R"(xy2ne(x, y, dx_m=None, dy_m=None) -> (northing, easting) or (northing, easting, dNorthing, dEasting)

The site plane to UTM of zone 19H, the inverse of ne2xy, optionally with uncertainties.

Parameters
----------
x, y : float or array_like
    Site plane, metres (x nearly east, y nearly north).
dx_m, dy_m : float or array_like, optional
    Uncertainties of x and y, metres; give both or neither.

Returns
-------
northing, easting : numpy.ndarray of float64
    UTM of zone 19H, metres.
dNorthing, dEasting : numpy.ndarray of float64
    Only with dx_m and dy_m: their uncertainties carried to UTM as the plain sum of absolute
    contributions (never negative).

Raises
------
TypeError
    Only one of dx_m and dy_m given.

Examples
--------
>>> n, e = qz.xy2ne(1000.0, 1000.0)
>>> print(f"{n:.3f} {e:.3f}")
6100204.908 478252.874
>>> n, e, dn, de = qz.xy2ne(1000.0, 1000.0, 5.0, 5.0)
>>> print(f"{dn:.4f} {de:.4f}")
5.0095 5.0095
)");
  // The library's constants of the site (SiteConstants.h), so that Python restates none of them.
  m.attr("WGS84") = kQZC::WGS84;                // the row of WGS-84 in the ellipsoid table
  m.attr("QuarnUTMZone") = kQZC::QuarnUTMZone;  // the UTM zone text of the site, "19H"
}

}  // namespace qzpy
