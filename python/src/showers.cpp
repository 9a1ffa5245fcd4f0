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
// GIL released; the keys and their order come from the library's table of the outputs. The
// covariance defaults of 0 are columns too, so without covariance the uncertainties are 0.
py::dict showersv(py::handle gps, py::handle u, py::handle v, py::handle x, py::handle y,
                  py::handle covUU, py::handle covVV, py::handle covUV) {
  Broadcast bc("showers");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps");
  const auto ku = bc.Real(u, "u"), kv = bc.Real(v, "v"), kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  const auto kuu = bc.Real(covUU, "cov_uu"), kvv = bc.Real(covVV, "cov_vv"),
             kuv = bc.Real(covUV, "cov_uv");
  bc.Finish();
  const auto column = [&](std::size_t slot) {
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
        py::arg("y") = 0.0, py::arg("cov_uu") = 0.0, py::arg("cov_vv") = 0.0,
        py::arg("cov_uv") = 0.0,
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
}

}  // namespace qzpy
