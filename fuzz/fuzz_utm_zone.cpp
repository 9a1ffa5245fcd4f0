// Fuzz target: UTMtoLL reads any byte string as a zone text.
//
// The input is the zone text; it is converted at a few fixed points (the site's origin, the
// equator, a northern point, NaN and huge coordinates) on WGS-84, on other rows and on rows
// that do not exist. Properties, besides no crash, no sanitizer report and no hang:
//   - the zone number and hemisphere are those of the header's rule, checked against the C
//     library: strtoul in base 10 (64-bit unsigned long) taken modulo 2^32 as a signed
//     number, the hemisphere northern when the byte where reading stopped is above 'M' as a
//     signed 8-bit code; a southern text gives exactly the result of the northern text of the
//     same zone at the northing less 10000000 m;
//   - finite coordinates on a real row give finite latitude and longitude; NaN coordinates,
//     the placeholder row 0 and rows outside 0 to 23 give NaN; nothing is written to
//     standard output.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "LatLong_UTMConversion.h"
#include "LibraryReadings.h"
#include "StdoutCapture.h"
#include "TestNumbers.h"

namespace {

using qzcfuzz::Check;
using qzctest::kNaN;
using qzctest::Same;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qzctest::StdoutCapture quiet;
  const std::string zone(reinterpret_cast<const char*>(data), size);

  const auto [number, north] = qzctest::ReadZoneByStrtoul(zone);
  const std::string northern = std::to_string(number) + "N";

  struct Point {
    double northing, easting;
  };
  const Point points[] = {{6099203, 477256}, {0, 500000},     {5e6, 3e5},     {1e7, 833978.556},
                          {kNaN, 477256},    {6099203, kNaN}, {1e300, -1e300}};
  const int rows[] = {23, 5, 0, -1, 24};
  quiet.Take();
  for (int row : rows) {
    for (const Point& p : points) {
      double lat = 1, lon = 1;
      UTMtoLL(row, p.northing, p.easting, zone, lat, lon);
      if (row < 1 || row > 23) {
        Check(std::isnan(lat) && std::isnan(lon), "NaN for the placeholder and rows off the table");
        continue;
      }
      double refLat = 2, refLon = 2;
      UTMtoLL(row, north ? p.northing : p.northing - 10000000, p.easting, northern, refLat, refLon);
      Check(Same(lat, refLat) && Same(lon, refLon),
            "the zone number and hemisphere of the header's rule (strtoul, byte above 'M')");
      if (std::isnan(p.northing) || std::isnan(p.easting)) {
        Check(std::isnan(lat) && std::isnan(lon), "NaN coordinates give NaN");
      } else if (std::fabs(p.northing) < 1e8 && std::fabs(p.easting) < 1e7) {
        Check(std::isfinite(lat) && std::isfinite(lon), "finite coordinates give finite results");
      }
    }
  }
  Check(quiet.Take().empty(), "nothing written to standard output");
  return 0;
}
