// A user's program: includes the installed headers as "QZClibrary.h" and friends, links the
// shared library, and checks a few well-known values.
#include <cmath>
#include <cstdio>
#include <string>

#include "LatLong_UTMConversion.h"
#include "LeapSeconds.h"
#include "QZCIcrs.h"
#include "QZCVersion.h"
#include "QZClibrary.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "consumer: wrong %s\n", what);
      ++failures;
    }
  };
  // GPS second 1000000000 is 2011-09-14 01:46:25 UTC, 15 leap seconds after the GPS epoch.
  check(kVornUtil::Leap(1000000000) == 15, "leap-second count");
  check(kVornUtil::UTCDate(1000000000) == "Wed Sep 14 01:46:25 2011", "UTC date");
  check(kVornUtil::GPS2ISO(1167264017) == "2016-12-31 23:59:60", "leap second text");
  check(kVornUtil::LeapSource() == "compiled-in", "leap-second table source");
  double jd = 0;
  gps2jd(1000000000u, &jd);
  check(std::fabs(jd - (2455818.5 + (1 * 3600 + 46 * 60 + 25) / 86400.0)) < 1e-8, "Julian Date");
  // The site lies in UTM zone 19H.
  double northing = 0, easting = 0;
  std::string zone;
  LLtoUTM(23, -35.25, -69.25, northing, easting, zone);
  check(zone == "19H", "UTM zone");
  TShowerParams shower;
  shower.fU = 0.5;
  check(std::fabs(shower.Theta("deg") - 30) < 1e-12, "zenith angle");
  // The installed headers and the installed library are of one version.
  check(std::string(kQZC::Version()) == QZC_VERSION_STRING, "version");
  check(
      QZC_VERSION_NUMBER == QZC_VERSION_MAJOR * 10000 + QZC_VERSION_MINOR * 100 + QZC_VERSION_PATCH,
      "version number");
  // The ICRS road, whose astronomy comes from ERFA, a private dependency of the library: the
  // galactic centre (IAU 1958 on ICRS), and the zenith above the site in 2011, whose ICRS
  // declination is the latitude within precession, nutation and aberration (about 0.1 deg).
  double l = 0, b = 0;
  icrs2gal(266.40499, -28.93617, &l, &b);
  check(std::fabs(l - 360 * (l > 180)) < 1e-4 && std::fabs(b) < 1e-4, "galactic centre");
  double ra = 0, dec = 0;
  azel2icrs(-35.25, -69.25, 1400, 0, 90, 1000000000, &ra, &dec);
  check(std::fabs(dec + 35.25) < 0.2, "ICRS declination of the zenith");
  if (failures == 0) std::puts("consumer: ok");
  return failures == 0 ? 0 : 1;
}
