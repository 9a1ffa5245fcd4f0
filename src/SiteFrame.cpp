// QZClibrary: arrival directions in the site frame (quarn2radec, quarn2gal).
#include <cstdint>
#include <cstring>

#include "LatLong_UTMConversion.h"
#include "Numeric.h"
#include "QZClibrary.h"
#include "SiteConstants.h"

using kQZC::Rad2Deg;

// --- Arrival directions in the site frame ------------------------------------------------------

namespace {

std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The observer at a site-plane point: xy2ne, then UTMtoLL on WGS-84 in the site's zone. Showers
// come mostly at one point (the shower record passes the origin), so each thread keeps the
// last point's observer and reuses it when the same bits come again: the same answer, without
// the UTM inverse. Per thread, so no lock and no sharing.
void ObserverAt(double x, double y, double* lat, double* lon) {
  struct Last {
    bool valid;
    std::uint64_t x, y;
    double lat, lon;
  };
  thread_local Last last = {false, 0, 0, 0, 0};
  const std::uint64_t bx = Bits(x), by = Bits(y);
  if (!last.valid || last.x != bx || last.y != by) {
    double northing = 0, easting = 0;
    xy2ne(x, y, &northing, &easting);
    UTMtoLL(kQZC::WGS84, northing, easting, kQZC::QuarnUTMZone, last.lat, last.lon);
    last.valid = true;
    last.x = bx;
    last.y = by;
  }
  *lat = last.lat;
  *lon = last.lon;
}

}  // namespace

void quarn2radec(double x, double y, std::uint32_t gps, double theta, double phi, double* ra,
                 double* dec) {
  const double az = kQZC::detail::FoldInto180(phi * -Rad2Deg + 270);
  const double el = theta * -Rad2Deg + 90;
  double lat = 0, lon = 0;
  ObserverAt(x, y, &lat, &lon);
  double jdBase = 0, jdDays = 0;
  gps2jd(gps, &jdBase, &jdDays);
  azel2radec(lat, lon, az, el, jdDays, ra, dec, jdBase);
  *ra *= 15;
}

void quarn2gal(double x, double y, std::uint32_t gps, double theta, double phi, double* l,
               double* b, int equinox) {
  double ra = 0, dec = 0;
  quarn2radec(x, y, gps, theta, phi, &ra, &dec);
  radec2gal(ra / 15, dec, l, b, equinox);
}
