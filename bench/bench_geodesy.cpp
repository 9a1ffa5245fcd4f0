// UTM both ways and the site plane, over points spread across the array's surroundings.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "LatLong_UTMConversion.h"

namespace {

struct Point {
  double x, y;
};

// Plane points within 30 km of the origin.
std::vector<Point> PlanePoints() {
  std::vector<Point> out(4096);
  unsigned long long s = 88172645463325252ull;
  for (auto& p : out) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The cast comes before the subtraction because s is unsigned and would wrap below 0. A
    // remainder of 0 gives -30000 and 59999 gives 29999.
    p.x = static_cast<double>(s % 60000) - 30000;
    // Taking y from higher bits of the same s keeps it from being a copy of x.
    p.y = static_cast<double>((s >> 20) % 60000) - 30000;
  }
  return out;
}

void BM_LLtoUTM(benchmark::State& state) {
  const auto pts = PlanePoints();
  size_t i = 0;
  double northing = 0, easting = 0;
  std::string zone;
  for (auto _ : state) {
    const Point& p = pts[i++ & 4095];
    // Each plane metre becomes 1e-5 degrees, roughly a metre of latitude: 30000 gives 0.3, so
    // latitudes run from -35.55 to about -34.95.
    LLtoUTM(23, -35.25 + p.y * 1e-5, -69.25 + p.x * 1e-5, northing, easting, zone);
    benchmark::DoNotOptimize(northing);
    benchmark::DoNotOptimize(easting);
  }
}
BENCHMARK(BM_LLtoUTM);

void BM_UTMtoLL(benchmark::State& state) {
  const auto pts = PlanePoints();
  const std::string zone = "19H";
  size_t i = 0;
  double lat = 0, lon = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ & 4095];
    // Here y shifts the northing and x the easting, which runs from 447256 to 507255 and so stays
    // inside zone 19.
    UTMtoLL(23, 6099203 + p.y, 477256 + p.x, zone, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
}
BENCHMARK(BM_UTMtoLL);

void BM_xy2ne(benchmark::State& state) {
  const auto pts = PlanePoints();
  size_t i = 0;
  double northing = 0, easting = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ & 4095];
    xy2ne(p.x, p.y, &northing, &easting);
    benchmark::DoNotOptimize(northing);
    benchmark::DoNotOptimize(easting);
  }
}
BENCHMARK(BM_xy2ne);

}  // namespace
