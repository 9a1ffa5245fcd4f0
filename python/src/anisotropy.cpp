// qzcoordinates._core, the sums of the anisotropy maps and fits (QZCAnisotropy.h): Li & Ma's
// significance, disc sums on HEALPix maps, the moments of arrival directions. The maps and fits
// on them are Python (_anisotropy.py).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

#include "QZCAnisotropy.h"
#include "arguments.h"
#include "bindings.h"
#include "broadcast.h"
#include "elementwise.h"

namespace qzpy {
namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Goes through Broadcast, unlike the two functions below, so scalars, lists, masked arrays and
// dimensionless Quantities all work and the result takes the broadcast shape.
py::object limav(py::handle nOn, py::handle nOff, py::handle alpha) {
  Broadcast bc("lima");
  const auto kon = bc.Real(nOn, "n_on", kDimensionless),
             koff = bc.Real(nOff, "n_off", kDimensionless),
             ka = bc.Real(alpha, "alpha", kDimensionless);
  // Must follow the last Real() and precede any Get(): it fixes the shape and may replace an array
  // by its expanded copy. Counts of shapes (3, 1) and (4,) give 12 elements of shape (3, 4), while
  // a scalar alpha stays one value read with step 0.
  bc.Finish();
  // The columns must come in the order of the lambda's parameters; all are doubles, so a swap
  // would still compile.
  return Elementwise<double>(
      bc, [](double on, double off, double a, double* s) { *s = lima(on, off, a); },
      bc.Get<double>(kon), bc.Get<double>(koff), bc.Get<double>(ka));
}

// maps: shape (k, 12 nside^2); the disc sums in the same shape.
py::array_t<double> discsumsv(std::int64_t nside, double radiusDeg, py::handle maps,
                              py::handle threads) {
  const int threadCount = ThreadsArgument(threads, "disc sums");
  // Has to run before the shape test, where nside is squared: -2 would otherwise ask for the same
  // 48 pixels as 2. At the upper limit a map has 12,582,912 pixels.
  if (nside < 1 || nside > 1024)
    throw py::value_error("disc sums: nside must be 1 to 1024, not " + std::to_string(nside));
  // Converts other numeric types or layouts to C-ordered doubles, so each map is one contiguous
  // row. A failed conversion gives a null array with the Python error cleared, hence the test of
  // `in` before its shape is read.
  const Doubles in = Doubles::ensure(maps);
  if (!in || in.ndim() != 2 || in.shape(1) != 12 * nside * nside)
    throw py::value_error("disc sums: maps must be of shape (k, 12 nside^2)");
  py::array_t<double> out({in.shape(0), in.shape(1)});
  double* outData = out.mutable_data();
  const double* inData = in.data();
  const auto count = static_cast<std::size_t>(in.shape(0));
  {
    // Pointers and count were taken beforehand, so the sums run without touching Python objects;
    // `in` and `out` keep the memory alive meanwhile.
    py::gil_scoped_release release;
    try {
      healpixdiscsums(nside, radiusDeg, inData, count, outData, threadCount);
    } catch (const std::invalid_argument& error) {
      // The handler still runs without the GIL, so it is taken again before the exception for
      // Python is made.
      py::gil_scoped_acquire acquire;
      throw py::value_error(error.what());
    }
  }
  return out;
}

py::dict momentsv(py::handle ra, py::handle dec, py::handle weights, py::handle threads) {
  const int threadCount = ThreadsArgument(threads, "direction moments");
  const Doubles r = Doubles::ensure(ra), d = Doubles::ensure(dec);
  // Declared outside the branch because wData points into its memory until the sums are done.
  Doubles w;
  // Only the total sizes are compared: shapes (2, 3) and (6,) pair up in C order.
  if (!r || !d || r.size() != d.size())
    throw py::value_error("direction moments: ra_deg and dec_deg must be arrays of one size");
  if (!weights.is_none()) {
    w = Doubles::ensure(weights);
    if (!w || w.size() != r.size())
      throw py::value_error("direction moments: one weight per direction");
  }
  const double* wData = weights.is_none() ? nullptr : w.data();
  TDirectionMoments m;
  {
    py::gil_scoped_release release;
    try {
      m = directionmoments(r.data(), d.data(), wData, static_cast<std::size_t>(r.size()),
                           threadCount);
    } catch (const std::invalid_argument& error) {
      py::gil_scoped_acquire acquire;
      throw py::value_error(error.what());
    }
  }
  py::array_t<double> n(3), nn({3, 3});
  auto nv = n.mutable_unchecked<1>();
  auto nnv = nn.mutable_unchecked<2>();
  // The symmetric matrix is stored as its six upper-triangle elements, row by row. Elements (1, 2)
  // and (2, 1) both read sumWnn[4], and the diagonal reads 0, 3 and 5.
  const int index[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
  for (int i = 0; i < 3; ++i) {
    nv(i) = m.sumWn[i];
    for (int j = 0; j < 3; ++j) nnv(i, j) = m.sumWnn[index[i][j]];
  }
  py::dict result;
  result["count"] = m.count;
  result["sum_w"] = m.sumW;
  result["sum_w2"] = m.sumW2;
  result["sum_wn"] = n;
  result["sum_wnn"] = nn;
  return result;
}

}  // namespace

void DefineAnisotropy(py::module_& m) {
  m.def("lima", &limav, py::arg("n_on"), py::arg("n_off"), py::arg("alpha"),
        R"(lima(n_on, n_off, alpha) -> significance

Significance of an on-source excess, Li & Ma (ApJ 272 (1983) 317) eq. 17 (C++ lima), element
by element: n_on events on source, n_off off source, alpha the on exposure over the off
exposure. Signed: positive for an excess (n_on > alpha n_off), negative for a deficit. On a
disc of a radius in degrees about every pixel of a map: significance_map().

Parameters
----------
n_on, n_off : array_like
    Event counts (a count, no unit), >= 0; they need not be whole (smoothed maps).
alpha : array_like
    On exposure / off exposure (no unit), > 0. The three broadcast together.

Returns
-------
significance : ndarray or numpy.float64
    In standard deviations of a normal distribution (no unit); NaN for a negative, NaN or
    infinite count or an alpha that is not positive and finite.

Examples
--------
>>> qz.lima([100.0, 130.0, 80.0], [1000.0, 1000.0, 1000.0], 0.1)
array([ 0.      ,  2.721004, -1.982718])
)");
  m.def("_disc_sums", &discsumsv, py::arg("nside"), py::arg("radius_deg"), py::arg("maps"),
        py::arg("threads") = py::none(),
        "_disc_sums(nside, radius_deg, maps, threads=None): C++ healpixdiscsums of maps of shape "
        "(k, 12 nside^2), RING.");
  // The py::arg names are matched to momentsv's parameters by position, so both lists must keep
  // one order. Omitted weights arrive as None and become a null pointer.
  m.def("_direction_moments", &momentsv, py::arg("ra_deg"), py::arg("dec_deg"),
        py::arg("weights") = py::none(), py::arg("threads") = py::none(),
        "_direction_moments(ra_deg, dec_deg, weights=None, threads=None): C++ directionmoments "
        "as a dict (count, sum_w, sum_w2, sum_wn, sum_wnn).");
}

}  // namespace qzpy
