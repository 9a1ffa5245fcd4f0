// qzcoordinates._core, geodesy: UTM both ways on the ellipsoid table, the site plane, and the
// site's constants.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

py::object LLtoUTMv(py::handle ellipsoidIndex, py::handle lat, py::handle lon) {
  Broadcast bc("LLtoUTM");
  const auto ke = bc.Integer<std::int32_t>(ellipsoidIndex, "ellipsoidIndex");
  const auto kla = bc.Real(lat, "lat"), klo = bc.Real(lon, "lon");
  bc.Finish();
  const auto e = bc.Get<std::int32_t>(ke);
  const auto la = bc.Get<double>(kla), lo = bc.Get<double>(klo);
  auto northing = bc.New<double>(), easting = bc.New<double>();
  double* pn = northing.mutable_data();
  double* pe = easting.mutable_data();
  // The zone texts go to fixed slots first; the text array is made once their longest is known.
  std::vector<char> zones(static_cast<std::size_t>(bc.size()) * kZoneSlot);
  std::size_t longest = 1;
  std::string zone;
  ForEachElement(bc, [&](ssize_t i) {
    LLtoUTM(e[i], la[i], lo[i], pn[i], pe[i], zone);
    const std::size_t size = std::min(zone.size(), kZoneSlot + 1);  // longer ones are refused below
    std::memcpy(&zones[static_cast<std::size_t>(i) * kZoneSlot], zone.data(),
                std::min(size, kZoneSlot));
    longest = std::max(longest, size);
  });
  if (longest > kZoneSlot)
    throw std::runtime_error("LLtoUTM: a zone text longer than 16 characters");
  py::array text = bc.NewText(static_cast<ssize_t>(longest));
  auto* out = static_cast<std::uint32_t*>(text.mutable_data());
  ForEachElement(bc, [&](ssize_t i) {
    for (std::size_t k = 0; k < longest; ++k)
      out[static_cast<std::size_t>(i) * longest + k] =
          static_cast<unsigned char>(zones[static_cast<std::size_t>(i) * kZoneSlot + k]);
  });
  return py::make_tuple(bc.Result(northing), bc.Result(easting), bc.Result(text));
}

py::object UTMtoLLv(py::handle ellipsoidIndex, py::handle northing, py::handle easting,
                    py::handle zone) {
  Broadcast bc("UTMtoLL");
  const auto ke = bc.Integer<std::int32_t>(ellipsoidIndex, "ellipsoidIndex");
  const auto kn = bc.Real(northing, "northing"), kea = bc.Real(easting, "easting");
  const auto kz = bc.Text(zone, "zone");
  bc.Finish();
  return Elementwise<double, double>(
      bc,
      [](int e, double n, double ea, const std::string& z, double* lat, double* lon) {
    UTMtoLL(e, n, ea, z, *lat, *lon);
      },
      bc.Get<std::int32_t>(ke), bc.Get<double>(kn), bc.Get<double>(kea),
      TextElements(bc.GetText(kz)));
}

py::object ne2xyv(py::handle northing, py::handle easting) {
  Broadcast bc("ne2xy");
  const auto kn = bc.Real(northing, "northing"), ke = bc.Real(easting, "easting");
  bc.Finish();
  return Elementwise<double, double>(
      bc, [](double n, double e, double* x, double* y) { ne2xy(n, e, x, y); }, bc.Get<double>(kn),
      bc.Get<double>(ke));
}

py::object xy2nev(py::handle x, py::handle y, py::object dx, py::object dy) {
  Broadcast bc("xy2ne");
  const auto kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  if (dx.is_none() != dy.is_none()) throw py::type_error("xy2ne: give both dx and dy, or neither");
  const bool uncertain = !dx.is_none();
  const std::size_t kdx = uncertain ? bc.Real(dx, "dx") : 0,
                    kdy = uncertain ? bc.Real(dy, "dy") : 0;
  bc.Finish();
  const auto cx = bc.Get<double>(kx), cy = bc.Get<double>(ky);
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

void DefineGeodesy(py::module_& m) {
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
  m.def(
      "xy2ne", &xy2nev, py::arg("x"), py::arg("y"), py::arg("dx") = py::none(),
      py::arg("dy") = py::none(),
      R"(xy2ne(x, y, dx=None, dy=None) -> (northing, easting) or (northing, easting, dNorthing, dEasting)

The site plane (metres) to UTM of zone 19H (metres). With dx and dy, also their uncertainties
carried to UTM as the plain sum of absolute contributions (never negative).)");
  // The library's constants of the site (SiteConstants.h), so that Python restates none of them.
  m.attr("WGS84") = kQZC::WGS84;                // the row of WGS-84 in the ellipsoid table
  m.attr("QuarnUTMZone") = kQZC::QuarnUTMZone;  // the UTM zone text of the site, "19H"
}

}  // namespace qzpy
