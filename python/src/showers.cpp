// qzcoordinates._core, showers: the sky direction and uncertainties of reconstructed showers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "QZCBatch.h"
#include "bindings.h"
#include "broadcast.h"
#include "leap_expiry.h"

namespace qzpy {
namespace {

// The published quantities of every shower through the library's batch call (QZCBatch.h), the
// GIL released; the keys and their order come from the library's table of the outputs. A
// covariance argument left at None is no column: without any, the uncertainties are NaN (as
// qzc showers leaves them empty); among given ones, an absent one reads 0.
py::dict showersv(py::handle gps, py::handle u, py::handle v, py::handle x, py::handle y,
                  py::handle covUU, py::handle covVV, py::handle covUV) {
  constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  Broadcast bc("showers");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps", kSeconds);
  const auto ku = bc.Real(u, "u", kDimensionless), kv = bc.Real(v, "v", kDimensionless);
  const auto kx = bc.Real(x, "x", kMetres), ky = bc.Real(y, "y", kMetres);
  const auto optional = [&](py::handle value, const char* name) {
    return value.is_none() ? kAbsent : bc.Real(value, name, kDimensionless);
  };
  const auto kuu = optional(covUU, "cov_uu"), kvv = optional(covVV, "cov_vv"),
             kuv = optional(covUV, "cov_uv");
  bc.Finish();
  const auto column = [&](std::size_t slot) {
    if (slot == kAbsent) return TColumn<double>{nullptr, 0};
    const auto c = bc.Get<double>(slot);
    return TColumn<double>{c.data, c.step};
  };
  const auto g = bc.Get<std::uint32_t>(kg);
  NoteInstants(bc, g);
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
  std::vector<std::pair<const char*, py::array_t<double>>> out(
      kQZC::ShowerSkyQuantityCount);  // dict order
  for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities) {
    auto& [key, array] = out[static_cast<std::size_t>(q.keyPlace)];
    key = q.key;
    array = bc.New<double>();
    sky.*q.output = array.mutable_data();
  }
  {
    py::gil_scoped_release release;
    showers2sky(in, sky);
  }
  py::dict result;
  for (const auto& [key, array] : out) result[key] = bc.Result(array);
  return result;
}

}  // namespace

void DefineShowers(py::module_& m) {
  m.def("showers", &showersv, py::arg("gps"), py::arg("u"), py::arg("v"), py::arg("x") = 0.0,
        py::arg("y") = 0.0, py::arg("cov_uu") = py::none(), py::arg("cov_vv") = py::none(),
        py::arg("cov_uv") = py::none(),
        R"(showers(gps, u, v, x=0, y=0, cov_uu=None, cov_vv=None, cov_uv=None) -> dict of arrays

Sky direction and uncertainties of reconstructed showers, element by element exactly what a
TShowerParams with fGPSSecond=gps (uint32, GPS seconds), fU=u, fV=v (direction cosines along
the site plane's x and y), fX=x, fY=y (metres), fCov[1][1]=cov_uu, fCov[2][2]=cov_vv and
fCov[1][2]=cov_uv (the covariance of (u, v)) gives. Keys, all in DEGREES:
  zenith   Theta("deg"), asin(sqrt(u^2 + v^2)), 0 to 90
  azimuth  Phi("deg"), site-plane azimuth atan2(v, u), -180 to 180, from x (east) towards
           y (north), counter-clockwise seen from above (not the horizontal functions' azimuth
           from the south, nor astropy's from the north)
  ra, dec  Ra(), Dec(): right ascension in DEGREES 0 to 360 (radec2gal takes HOURS: pass
           ra / 15, or ra * astropy.units.deg) and declination, of the date
  l, b     L(), B(): galactic longitude in [-180, 180] (radec2gal gives [0, 360]) and latitude
  dphi     dPhi("deg"), uncertainty of the azimuth (inf for a vertical shower with cov_vv > 0)
  dtheta   dTheta("deg"), uncertainty of the zenith angle
Without covariance (cov_uu, cov_vv and cov_uv all None) dphi and dtheta are NaN; when some are
given, one left at None reads 0. The sky direction refers to the site plane's origin, so x and
y change none of these values. u^2 + v^2 > 1 gives NaN.)");
}

}  // namespace qzpy
