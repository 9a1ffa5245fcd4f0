// The helpers shared by the sweeps: formatting, seeded samples, the tallies of deviations and
// the separation of two directions.
#ifndef QZC_TESTS_CROSSCHECK_SWEEPTOOLS_H
#define QZC_TESTS_CROSSCHECK_SWEEPTOOLS_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "SplitMix64.h"
#include "Sweeps.h"

namespace qzcref::tools {

inline std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Deterministic samples (SplitMix64), the same on every run and machine.
class Rng : public qzc::SplitMix64 {
 public:
  using SplitMix64::SplitMix64;
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) {  // lo to hi inclusive
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

class Tally {
 public:
  Tally(std::string quantity, std::string unit, std::string range) {
    d_.quantity = std::move(quantity);
    d_.unit = std::move(unit);
    d_.range = std::move(range);
  }
  // A NaN deviation counts as infinite, so that it cannot hide.
  template <class Where>
  void Add(double deviation, Where&& where) {
    double a = std::fabs(deviation);
    if (std::isnan(a)) a = std::numeric_limits<double>::infinity();
    values_.push_back(a);
    if (values_.size() == 1 || a > d_.worst) {
      d_.worst = a;
      d_.worstAt = where();
    }
  }
  Deviation Finish() {
    d_.samples = values_.size();
    if (!values_.empty()) {
      auto mid = values_.begin() + static_cast<std::ptrdiff_t>(values_.size() / 2);
      std::nth_element(values_.begin(), mid, values_.end());
      d_.typical = *mid;
    }
    return d_;
  }

 private:
  Deviation d_;
  std::vector<double> values_;
};

class Exact {
 public:
  Exact(std::string quantity, std::string range) {
    m_.quantity = std::move(quantity);
    m_.range = std::move(range);
  }
  template <class Where>
  void Add(bool same, Where&& where) {
    ++m_.samples;
    if (same) return;
    if (m_.differing++ == 0) m_.firstAt = where();
  }
  Mismatches Finish() const { return m_; }

 private:
  Mismatches m_;
};

// Angle between two directions given as (longitude, latitude) in degrees, in arcseconds; the
// vector form keeps full precision at every separation.
inline double SeparationArcsec(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kRad = 3.141592653589793 / 180;
  const double c1 = std::cos(lat1 * kRad), c2 = std::cos(lat2 * kRad);
  const double a[3] = {c1 * std::cos(lon1 * kRad), c1 * std::sin(lon1 * kRad),
                       std::sin(lat1 * kRad)};
  const double b[3] = {c2 * std::cos(lon2 * kRad), c2 * std::sin(lon2 * kRad),
                       std::sin(lat2 * kRad)};
  const double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2],
               cz = a[0] * b[1] - a[1] * b[0];
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) / kRad * 3600;
}

}  // namespace qzcref::tools

#endif
