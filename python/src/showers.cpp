// qzcoordinates._core, showers: the sky direction and uncertainties of reconstructed showers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "TShowerParams.h"
#include "bindings.h"
#include "elementwise.h"
#include "shower_sky.h"

namespace qzpy {
namespace {

// The arguments of showers() and its outputs, named as the library's batch call names them
// (QZCBatch.h: TShowerColumns, TShowerSkyColumns). Each output holds one double per element.
struct ShowerColumns {
  Column<std::uint32_t> gps;
  Column<double> u, v, x, y, covUU, covVV, covUV;
};
struct ShowerSkyColumns {
  double* zenith;
  double* azimuth;
  double* ra;
  double* dec;
  double* l;
  double* b;
  double* dzenith;
  double* dazimuth;
};

// The published quantities of every shower, element i bit for bit what a TShowerParams filled
// with element i of the columns gives; the GIL released. The one place where showers() computes:
// the library's showers2sky (QZCBatch.h) takes the same columns and outputs.
void ShowersToSky(const Broadcast& bc, const ShowerColumns& in, const ShowerSkyColumns& out) {
  TShowerParams s;
  ForEachElement(bc, [&](ssize_t i) {
    qzc::FillShower(s, in.gps[i], in.u[i], in.v[i], in.x[i], in.y[i], in.covUU[i], in.covVV[i], in.covUV[i]);
    const qzc::ShowerSky sky = qzc::ComputeShowerSky(s);
    out.zenith[i] = sky.zenith;
    out.azimuth[i] = sky.azimuth;
    out.ra[i] = sky.ra;
    out.dec[i] = sky.dec;
    out.l[i] = sky.l;
    out.b[i] = sky.b;
    out.dzenith[i] = sky.dzenith;
    out.dazimuth[i] = sky.dazimuth;
  });
}

// The keys of the result, in their order, and the output each holds.
constexpr std::pair<const char*, double* ShowerSkyColumns::*> kShowerKeys[] = {
    {"zenith", &ShowerSkyColumns::zenith}, {"azimuth", &ShowerSkyColumns::azimuth},
    {"ra", &ShowerSkyColumns::ra},         {"dec", &ShowerSkyColumns::dec},
    {"l", &ShowerSkyColumns::l},           {"b", &ShowerSkyColumns::b},
    {"dphi", &ShowerSkyColumns::dazimuth}, {"dtheta", &ShowerSkyColumns::dzenith}};

py::dict showersv(py::handle gps, py::handle u, py::handle v, py::handle x, py::handle y,
                  py::handle covUU, py::handle covVV, py::handle covUV) {
  Broadcast bc("showers");
  const auto kg = bc.Integer<std::uint32_t>(gps, "gps");
  const auto ku = bc.Real(u, "u"), kv = bc.Real(v, "v"), kx = bc.Real(x, "x"), ky = bc.Real(y, "y");
  const auto kuu = bc.Real(covUU, "cov_uu"), kvv = bc.Real(covVV, "cov_vv"), kuv = bc.Real(covUV, "cov_uv");
  bc.Finish();
  const ShowerColumns in{bc.Get<std::uint32_t>(kg), bc.Get<double>(ku),  bc.Get<double>(kv),
                         bc.Get<double>(kx),        bc.Get<double>(ky),  bc.Get<double>(kuu),
                         bc.Get<double>(kvv),       bc.Get<double>(kuv)};
  ShowerSkyColumns out{};
  std::vector<py::array_t<double>> arrays;
  for (const auto& key : kShowerKeys) {
    arrays.push_back(bc.New<double>());
    out.*key.second = arrays.back().mutable_data();
  }
  ShowersToSky(bc, in, out);
  py::dict result;
  for (std::size_t k = 0; k < arrays.size(); ++k) result[kShowerKeys[k].first] = bc.Result(arrays[k]);
  return result;
}

}  // namespace

void DefineShowers(py::module_& m) {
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
}

}  // namespace qzpy
