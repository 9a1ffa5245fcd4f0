#include "shower_generator.h"

#include <cmath>

#include "SplitMix64.h"

namespace qzc {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::uint32_t kStartGPS = 1230422418;   // 2019-01-01 00:00:00 UTC (18 leap seconds)
constexpr double kSpanSeconds = 4 * 365.25 * 86400;
constexpr double kMinCosZenith = 0.5;             // 60 degrees
constexpr double kCoreRadius = 12000;             // metres

}  // namespace

bool WriteShowers(std::FILE* out, std::uint64_t rows, std::uint64_t seed) {
  SplitMix64 random(seed);
  std::fputs("event,gps,x,y,u,v,cov_uu,cov_vv,cov_uv\n", out);
  const double meanGap = rows > 0 ? kSpanSeconds / static_cast<double>(rows) : 0;
  double gps = kStartGPS;
  for (std::uint64_t event = 1; event <= rows; ++event) {
    gps += std::floor(2 * meanGap * random.Unit());
    const double cosZenith = 1 - (1 - kMinCosZenith) * random.Unit();
    const double sinZenith = std::sqrt(1 - cosZenith * cosZenith);
    const double phi = 2 * kPi * random.Unit() - kPi;
    const double r = kCoreRadius * std::sqrt(random.Unit());
    const double alpha = 2 * kPi * random.Unit();
    const double sigma = (0.3 + 1.7 * random.Unit()) * kPi / 180;
    const double sigmaU = sigma * (0.8 + 0.4 * random.Unit());
    const double sigmaV = sigma * (0.8 + 0.4 * random.Unit());
    const double rho = 0.6 * random.Unit() - 0.3;
    std::fprintf(out, "%llu,%.0f,%.1f,%.1f,%.6f,%.6f,%.4e,%.4e,%.4e\n",
                 static_cast<unsigned long long>(event), gps, r * std::cos(alpha), r * std::sin(alpha),
                 sinZenith * std::cos(phi), sinZenith * std::sin(phi), sigmaU * sigmaU,
                 sigmaV * sigmaV, rho * sigmaU * sigmaV);
  }
  return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace qzc
