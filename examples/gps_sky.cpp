// gps_sky: the time scales of one GPS second and the sky straight above an observer.
//
//   gps_sky [GPS_SECOND [LAT LON]]
//
// Defaults: GPS second 1000000000 (2011-09-14 01:46:25 UTC) and the site of the array,
// latitude -35.25, longitude -69.25 (degrees, north and east positive).
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "QZClibrary.h"
#include "TVornUtil.h"

namespace {

// Succeeds only if strtod consumes the whole text, so "12x" and an empty argument fail. *value is
// overwritten even on failure, so callers must test the result before using it.
bool parseDouble(const char* text, double* value) {
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a stale value would reject good
  // input.
  errno = 0;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1 && argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s [GPS_SECOND [LAT LON]]\n", argv[0]);
    return 2;
  }
  double gpsValue = 1000000000, lat = -35.25, lon = -69.25;
  // The range tests come before the cast, so 1e10 never reaches it; 1.5 truncates to 1, differs
  // and is refused. The upper bound also lets the value fit the int below.
  if (argc >= 2 && (!parseDouble(argv[1], &gpsValue) || gpsValue < 0 || gpsValue > 2147483647 ||
                    gpsValue != static_cast<long>(gpsValue))) {
    std::fprintf(stderr, "%s: GPS second must be a whole number from 0 to 2147483647\n", argv[0]);
    return 2;
  }
  if (argc == 4 && (!parseDouble(argv[2], &lat) || !parseDouble(argv[3], &lon))) {
    std::fprintf(stderr, "%s: latitude and longitude must be numbers (degrees)\n", argv[0]);
    return 2;
  }
  const int gps = static_cast<int>(gpsValue);

  // The two-part date feeds the sky calls; the single jd is only printed, its eight decimals
  // resolving about a millisecond.
  double jdBase = 0, jdDays = 0, jd = 0;
  gps2jd(static_cast<std::uint32_t>(gps), &jdBase, &jdDays);
  gps2jd(static_cast<std::uint32_t>(gps), &jd);
  double lst = 0, ra = 0, dec = 0;
  ct2lst(lon, jdDays, &lst, jdBase);
  // At elevation 90 the azimuth has no effect, so 0.0 is arbitrary.
  azel2radec(lat, lon, 0.0, 90.0, jdDays, &ra, &dec, jdBase);

  std::printf("GPS second            %d\n", gps);
  std::printf("leap seconds          %d\n", kVornUtil::Leap(gps));
  std::printf("Unix second           %lld\n", static_cast<long long>(kVornUtil::UNIXsecond(gps)));
  std::printf("Julian Date (UTC)     %.8f\n", jd);
  std::printf("observer              lat %.6f  lon %.6f deg\n", lat, lon);
  std::printf("local sidereal time   %.9f h\n", lst);
  std::printf("zenith                ra %.9f h  dec %.9f deg\n", ra, dec);
  return 0;
}
