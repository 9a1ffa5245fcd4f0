// Sommers' exposure of uniform sidereal coverage on the ICRS: the declination of each direction
// on the equator of an epoch, through the sky core's rotation (SkyCore.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ParallelFor.h"
#include "QZCExposure.h"
#include "SkyCore.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDaysPerJulianYear = 365.25;

// The third rows of the rotations from the ICRS to the equators of the epochs of the span, one
// after the other (sized by construction: push_back would instantiate, and export, members of
// std::vector that the library does not otherwise need).
std::vector<double> PoleRows(double firstEpoch, double lastEpoch) {
  const double span = lastEpoch - firstEpoch;
  const std::size_t n =
      span > 0 ? std::min<std::size_t>(200, static_cast<std::size_t>(std::ceil(span))) : 1;
  std::vector<double> rows(3 * n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const double year = firstEpoch + span * (static_cast<double>(k) + 0.5) / static_cast<double>(n);
    double r[3][3];
    kQZC::detail::IcrsToEquatorOfEpoch((year - 2000) * kDaysPerJulianYear, r);
    for (int j = 0; j < 3; ++j) rows[3 * k + static_cast<std::size_t>(j)] = r[2][j];
  }
  return rows;
}

}  // namespace

void icrs2exposure(const double* raDeg, const double* decDeg, std::size_t count,
                   double zenithMaxDeg, double firstEpoch, double lastEpoch, double* exposure,
                   double latitudeDeg, int threads) {
  kQZC::detail::ThreadCount(threads);  // a negative count is refused, whatever the size
  if (!(firstEpoch >= 1800 && lastEpoch <= 2200 && firstEpoch <= lastEpoch)) {
    std::fill(exposure, exposure + count, kNaN);
    return;
  }
  const std::vector<double> pole = PoleRows(firstEpoch, lastEpoch);
  const std::size_t epochs = pole.size() / 3;
  const double weight = 1.0 / static_cast<double>(epochs);
  kQZC::detail::ParallelFor(
      count, threads,
      [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const double ra = raDeg[i] * kQZC::Deg2Rad, dec = decDeg[i] * kQZC::Deg2Rad;
      if (!std::isfinite(ra) || !(std::fabs(decDeg[i]) <= 90)) {
        exposure[i] = kNaN;
        continue;
      }
      const double p[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra),
                           std::sin(dec)};
      double sum = 0;
      for (std::size_t k = 0; k < epochs; ++k) {
        const double* z = &pole[3 * k];
        const double sinDec =
            std::max(-1.0, std::min(1.0, z[0] * p[0] + z[1] * p[1] + z[2] * p[2]));
        const double decOfEpoch = std::asin(sinDec) * kQZC::Rad2Deg;
        double omega = 0;
        dec2exposure(&decOfEpoch, 1, zenithMaxDeg, &omega, latitudeDeg);
        sum += omega;
      }
      exposure[i] = sum * weight;
    }
      },
      256);
}
