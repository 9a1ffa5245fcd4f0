/*
 * Measures the library's sky, UTM, calendar and time functions against ERFA and GeographicLib, one
 * function per area. An area walks a grid, a run of days or seeded random samples, computes the
 * library's answer and the reference for the same input, and hands the difference to a Tally when
 * it is a size or to an Exact when it must agree. The finished rows go into the returned Area,
 * where Find and FindExact pick them by the start of their text, so the row texts serve as lookup
 * keys. No tolerance is applied here: an Area only carries measurements. Each area that draws
 * random samples has its own seed, so a changed draw shifts the later samples of that area and
 * leaves the others alone.
 */
#include "Sweeps.h"

#include <erfa.h>
#include <erfam.h>

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "LatLong_UTMConversion.h"
#include "QZClibrary.h"
#include "SplitMix64.h"
#include "SweepTools.h"
#include "TQZSky.h"
#include "TVornUtil.h"

namespace qzcref {

namespace {

using tools::Exact;
using tools::Fmt;
using tools::Rng;
using tools::SeparationArcsec;
using tools::Tally;

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;  // radians per degree
// A full turn of 2 pi radians gives 24 hours. ERFA returns sidereal time in radians while the
// library's ct2lst works in hours.
constexpr double kRadToHour = 12 / kPi;
constexpr double kJ2000 = 2451545.0;
constexpr double kMJDZero = 2400000.5;  // JD of MJD 0
// 2444244.5 - 2400000.5 = 44244, so this constant, kMJDZero and kGPSEpochJD must stay consistent
// with each other.
constexpr int kMJDGPSEpoch = 44244;     // 1980-01-06
// The two epochs lie 44244 - 40587 = 3657 days apart, which is the 315964800 s between Unix and
// GPS time.
constexpr int kMJDUnixEpoch = 40587;    // 1970-01-01
constexpr double kGPSEpochJD = 2444244.5;
constexpr int kTAIMinusGPS = 19;  // seconds, fixed since the GPS epoch
constexpr int kWGS84 = 23;        // rows of the library's ellipsoid table
constexpr int kInternational = 14;

// a - b in hours, brought into [-12, 12).
double HourDiff(double a, double b) {
  // Sidereal times wrap at 24 h, so a plain difference can be nearly a day off. With a = 23.9999
  // and b = 0.0001, d is 23.9998, the floor gives 1, and the result is -0.0002 h.
  const double d = a - b;
  return d - 24 * std::floor((d + 12) / 24);
}

// Ground distance in millimetres between two nearby points (degrees) on the ellipsoid (a, e2),
// from the radii of curvature at the first: exact to far below a micrometre at these sizes.
double GroundMm(double lat1, double lon1, double lat2, double lon2, double a, double e2) {
  // Uses the first point's latitude for both radii, so it holds for a round-trip error but not for
  // points far apart.
  const double phi = lat1 * kDeg;
  const double s = std::sin(phi);
  const double w = std::sqrt(1 - e2 * s * s);
  // n is the radius of curvature across the meridian and m the one along it. They turn the
  // longitude and latitude differences into metres.
  const double n = a / w, m = a * (1 - e2) / (w * w * w);
  double dlon = lon2 - lon1;
  // Brings the difference into [-180, 180), so that -180 and 180 count as the same meridian: 360
  // becomes 0 instead of a full circle.
  dlon -= 360 * std::floor((dlon + 180) / 360);
  return std::hypot((lat2 - lat1) * kDeg * m, dlon * kDeg * n * std::cos(phi)) * 1000;
}

struct CalendarDate {
  int year, month, day;
};

// The day goes in as the pair (kMJDZero, mjd). The fraction of the day comes back as zero for a
// whole mjd and is dropped.
CalendarDate DateOfMJD(int mjd) {
  CalendarDate c{0, 0, 0};
  double fd = 0;
  eraJd2cal(kMJDZero, mjd, &c.year, &c.month, &c.day, &fd);
  return c;
}

// Inverse of DateOfMJD. The status of eraCal2jd is ignored, so callers must pass valid dates. The
// MJD comes back as a whole number, so the cast loses nothing.
int MJDOf(int year, int month, int day) {
  double djm0 = 0, djm = 0;
  eraCal2jd(year, month, day, &djm0, &djm);
  return static_cast<int>(djm);
}

// GPS - UTC in seconds on a UTC calendar day, from ERFA's TAI - UTC.
int GPSMinusUTC(int year, int month, int day) {
  // TAI - UTC has been a whole number of seconds since 1972, so the cast is exact for the dates
  // used here. For 2017-01-01 ERFA gives 37, and 37 - 19 = 18 leap seconds.
  double dat = 0;
  eraDat(year, month, day, 0.0, &dat);  // status 1 (beyond ERFA's horizon) still gives a value
  return static_cast<int>(dat) - kTAIMinusGPS;
}

// The split UTC date of a GPS second from ERFA (TAI = GPS + 19 s), so that the reference does
// not lean on the library's leap-second table, and UT1 taken equal to UTC. On a day that ends
// in a leap second ERFA's UTC date runs 86401 s to the day, so sidereal time is taken of the
// UT1 date, which runs evenly.
void UTCOfGPS(std::uint32_t gps, double* utc1, double* utc2, double* ut11, double* ut12) {
  // The 19 s are added after the conversion to double, so GPS seconds close to 2^32 do not wrap.
  // GPS second 0 is 00:00:19 TAI on the epoch day.
  eraTaiutc(kGPSEpochJD, (static_cast<double>(gps) + kTAIMinusGPS) / 86400.0, utc1, utc2);
  eraUtcut1(*utc1, *utc2, 0, ut11, ut12);
}

}  // namespace

// Returns the first row, in the order the area pushed them, whose quantity starts with the prefix.
// A prefix shared by two rows, such as "ct2lst", silently means the earlier one, so callers need
// enough text to tell rows apart. An unknown name aborts the program instead of yielding an empty
// row that might pass a check. The reference lives as long as the Area and its unchanged vector.
const Deviation& Area::Find(const std::string& prefix) const {
  for (const Deviation& d : deviations) {
    if (d.quantity.compare(0, prefix.size(), prefix) == 0) return d;
  }
  std::fprintf(stderr, "no deviation named '%s'\n", prefix.c_str());
  std::abort();
}

// Same rule as Find, applied to the exact comparisons: first match in push order, abort when there
// is none.
const Mismatches& Area::FindExact(const std::string& prefix) const {
  for (const Mismatches& m : mismatches) {
    if (m.quantity.compare(0, prefix.size(), prefix) == 0) return m;
  }
  std::fprintf(stderr, "no exact comparison named '%s'\n", prefix.c_str());
  std::abort();
}

// --- Sidereal time ----------------------------------------------------------------------------

Area SiderealTime() {
  Area area;
  Rng rng(1);
  {
    Tally t("ct2lst - (eraGmst82 + longitude), base J2000.0", "s",
            "1900 to 2100: every day at a pseudo-random time, longitude -180 to 180");
    // 36525 days are a Julian century, so the loop runs a hundred years either side of J2000.0.
    for (int day = -36525; day <= 36525; ++day) {
      const double days = day + rng.Uniform(0, 1);
      const double lon = rng.Uniform(-180, 180);
      double lst = 0;
      ct2lst(lon, days, &lst, kJ2000);
      // Local sidereal time is Greenwich sidereal time plus east longitude. eraAnp brings the sum
      // into 0 to 2 pi, and HourDiff below absorbs a wrap that falls on different sides in the two
      // results.
      const double ref = eraAnp(eraGmst82(kJ2000, days) + lon * kDeg) * kRadToHour;
      // Hours times 3600 gives seconds of time, not arcseconds. The lambda runs only when this
      // sample is the worst so far, so the text is not formatted for every sample.
      t.Add(HourDiff(lst, ref) * 3600, [&] { return Fmt("J2000.0 %+.6f d, lon %.4f", days, lon); });
    }
    area.deviations.push_back(t.Finish());
  }
  {
    Tally t("ct2lst - (eraGmst82 + longitude), gps2jd's split date", "s",
            "100000 pseudo-random GPS seconds 0 to 2^32 - 1 (1980 to 2116), longitude -180 to 180");
    for (int i = 0; i < 100000; ++i) {
      // Keeps the upper 32 of the 64 random bits, which covers the full unsigned range including
      // values above 2^31.
      const auto gps = static_cast<std::uint32_t>(rng.Next() >> 32);
      const double lon = rng.Uniform(-180, 180);
      double base = 0, days = 0, lst = 0;
      gps2jd(gps, &base, &days);
      // ct2lst takes the days before the base, while eraGmst82 takes the base first. Both get the
      // same split from gps2jd, so a fault in that conversion would not show in this row.
      ct2lst(lon, days, &lst, base);
      const double ref = eraAnp(eraGmst82(base, days) + lon * kDeg) * kRadToHour;
      t.Add(HourDiff(lst, ref) * 3600, [&] { return Fmt("GPS second %u, lon %.4f", gps, lon); });
    }
    area.deviations.push_back(t.Finish());
  }
  return area;
}

// Compares whole directions, not the two coordinates separately: near a pole a large difference in
// right ascension can be a tiny angle on the sky. Both sides use gps2jd's date, so the row
// measures sidereal time and the rotation, not the time conversion.
Area HorizontalToEquatorial() {
  Area area;
  Rng rng(2);
  Tally t("azel2radec - (eraAe2hd, eraGmst82)", "arcsec",
          "200000 pseudo-random directions (az 0 to 360, el -90 to 90) and observers (lat -90 to "
          "90, lon -180 to 180), GPS seconds 0 to 2^32 - 1");
  for (int i = 0; i < 200000; ++i) {
    const double lat = rng.Uniform(-90, 90), lon = rng.Uniform(-180, 180);
    const double az = rng.Uniform(0, 360), el = rng.Uniform(-90, 90);
    const auto gps = static_cast<std::uint32_t>(rng.Next() >> 32);
    double base = 0, days = 0, ra = 0, dec = 0;
    gps2jd(gps, &base, &days);
    azel2radec(lat, lon, az, el, days, &ra, &dec, base);
    // ERFA counts the azimuth from the north through the east; the library from the south
    // through the west.
    double ha = 0, decRef = 0;
    eraAe2hd((az + 180) * kDeg, el * kDeg, lat * kDeg, &ha, &decRef);
    // Right ascension is local sidereal time minus hour angle. The reference takes the hour angle
    // from eraAe2hd and adds the longitude in radians.
    const double raRef = eraAnp(eraGmst82(base, days) + lon * kDeg - ha);
    // The library gives right ascension in hours here, hence the factor 15 to degrees. The
    // reference values are radians.
    t.Add(SeparationArcsec(ra * 15, dec, raRef / kDeg, decRef / kDeg),
          [&] { return Fmt("lat %.5f lon %.5f az %.5f el %.5f gps %u", lat, lon, az, el, gps); });
  }
  area.deviations.push_back(t.Finish());
  return area;
}

// --- Obliquity and precession -------------------------------------------------------------

Area ObliquityAndPrecession() {
  Area area;
  // The limits are 146097 days apart, exactly 400 Gregorian years. Both end in .5, so stepping by
  // 1 keeps every midnight exact in a double.
  constexpr double kJD1800 = 2378496.5, kJD2200 = 2524593.5;  // 1800-01-01, 2200-01-01
  Rng rng(3);
  {
    Tally t80("ecliptic_obliquity - eraObl80 (IAU 1980)", "arcsec",
              "1800 to 2200, every day at a pseudo-random time");
    Tally t06("ecliptic_obliquity - eraObl06 (IAU 2006)", "arcsec",
              "1800 to 2200, every day at a pseudo-random time");
    for (double jd0 = kJD1800; jd0 <= kJD2200; jd0 += 1) {
      const double jd = jd0 + rng.Uniform(0, 1);
      const double eps = ecliptic_obliquity(jd) * 3600;
      // The library's degrees were turned into arcseconds above, and ERFA_DR2AS does the same for
      // ERFA's radians. One library value is measured against both the 1980 and the 2006 model, so
      // at least one of the two rows shows the difference between the models.
      t80.Add(eps - eraObl80(jd, 0) * ERFA_DR2AS, [&] { return Fmt("JD %.5f", jd); });
      t06.Add(eps - eraObl06(jd, 0) * ERFA_DR2AS, [&] { return Fmt("JD %.5f", jd); });
    }
    area.deviations.push_back(t80.Finish());
    area.deviations.push_back(t06.Finish());
  }
  {
    const char* range =
        "whole JDs 1800 to 2200 both ways: a grid of 367 x 367 dates 400 days apart and 100000 "
        "pseudo-random pairs";
    Tally zeta("precess_coeffs zeta_A - eraPrec76", "arcsec", range);
    Tally z("precess_coeffs z_A - eraPrec76", "arcsec", range);
    Tally theta("precess_coeffs theta_A - eraPrec76", "arcsec", range);
    // Feeds one pair of dates to both sides and adds to all three tallies, so their sample counts
    // stay equal. precess_coeffs is read as arcseconds, and eraPrec76 as radians.
    auto compare = [&](int from, int to) {
      double zl = 0, zzl = 0, tl = 0, zr = 0, zzr = 0, tr = 0;
      precess_coeffs(from, to, &zl, &zzl, &tl);
      eraPrec76(from, 0, to, 0, &zr, &zzr, &tr);
      auto where = [&] { return Fmt("JD %d to %d", from, to); };
      zeta.Add(zl - zr * ERFA_DR2AS, where);
      z.Add(zzl - zzr * ERFA_DR2AS, where);
      theta.Add(tl - tr * ERFA_DR2AS, where);
    };
    // The half day moves midnight to the following noon, where the JD is a whole number: 2378496.5
    // becomes 2378497. The int dates passed to precess_coeffs are therefore exact.
    const int first = static_cast<int>(kJD1800 + 0.5), last = static_cast<int>(kJD2200 + 0.5);
    for (int from = first; from <= last; from += 400) {
      // Both loops span the full range, so precession forwards and backwards in time is covered,
      // as well as equal dates, where no rotation is due.
      for (int to = first; to <= last; to += 400) compare(from, to);
    }
    for (int i = 0; i < 100000; ++i) compare(rng.Int(first, last), rng.Int(first, last));
    area.deviations.push_back(zeta.Finish());
    area.deviations.push_back(z.Finish());
    area.deviations.push_back(theta.Finish());
  }
  return area;
}

// --- Sky point calculator -------------------------------------------------------------------

Area SkyPointCalculator() {
  Area area;
  Rng rng(4);
  const char* range = "1900 to 2100: every day at a pseudo-random UT second";
  Tally jd("TQZSky fJD - eraCal2jd + time of day", "s", range);
  Tally dpsi("TQZSky fDeltaPsi - eraNut80 dpsi", "arcsec", range);
  Tally deps("TQZSky fDeltaEps - eraNut80 deps", "arcsec", range);
  Tally eps("TQZSky fEps - (eraObl80 + eraNut80 deps), true obliquity", "arcsec", range);
  Tally gmst("TQZSky ut2gmst - eraGmst82", "s", range);
  Tally gst("TQZSky fGST - eraGst94", "s", range);
  // One calculator serves every day. SetPoint must run before the fields are read, because they
  // belong to the last point set.
  TQZSky sky;
  const int first = MJDOf(1900, 1, 1), last = MJDOf(2100, 12, 31);
  for (int mjd = first; mjd <= last; ++mjd) {
    const CalendarDate c = DateOfMJD(mjd);
    const int second = rng.Int(0, 86399);
    // For example second 86399 gives 23 h, 1439 % 60 = 59 min and 59 s. Whole seconds are drawn
    // because SetPoint is given integer time fields.
    const int h = second / 3600, mi = second / 60 % 60, s = second % 60;
    sky.SetPoint(c.year, c.month, c.day, h, mi, s, 0.0, 90.0);
    const double date2 = mjd + second / 86400.0;
    auto where = [&] {
      return Fmt("%04d-%02d-%02d %02d:%02d:%02d UT", c.year, c.month, c.day, h, mi, s);
    };
    // The large day numbers are subtracted first, so the comparison itself adds no rounding of
    // note. A double near JD 2.4 million has steps of about 40 microseconds, which sets the floor
    // of what this row can show.
    jd.Add(((sky.fJD - kMJDZero - mjd) - second / 86400.0) * 86400, where);
    double dp = 0, de = 0;
    eraNut80(kMJDZero, date2, &dp, &de);
    dpsi.Add(sky.fDeltaPsi * 3600 - dp * ERFA_DR2AS, where);
    deps.Add(sky.fDeltaEps * 3600 - de * ERFA_DR2AS, where);
    // True obliquity is the mean obliquity plus the nutation in obliquity, so the reference adds
    // de to eraObl80. Leaving it out would report the nutation itself, up to several arcseconds,
    // as a deviation.
    eps.Add(sky.fEps * 3600 - (eraObl80(kMJDZero, date2) + de) * ERFA_DR2AS, where);
    // ut2gmst is mean sidereal time and is compared with eraGmst82. fGST on the next line includes
    // the equation of the equinoxes, and so has eraGst94 as its reference.
    gmst.Add(HourDiff(sky.ut2gmst(), eraGmst82(kMJDZero, date2) * kRadToHour) * 3600, where);
    gst.Add(HourDiff(sky.fGST, eraGst94(kMJDZero, date2) * kRadToHour) * 3600, where);
  }
  // The push order fixes which row Find returns for a prefix that several of them share, such as
  // "TQZSky".
  for (Tally* t : {&jd, &dpsi, &deps, &eps, &gmst, &gst}) area.deviations.push_back(t->Finish());
  return area;
}

// --- Galactic coordinates -------------------------------------------------------------------

Area Galactic() {
  Area area;
  const char* range =
      "the whole sphere: a 0.5 deg grid (259920 points) and 100000 pseudo-random directions";
  Tally toGal("radec2gal - eraIcrs2g", "arcsec", range);
  Tally fromGal("gal2radec - eraG2icrs", "arcsec", range);
  Tally sky("TQZSky::eq2gal - eraIcrs2g", "arcsec", range);
  TQZSky calculator;
  // Uses the same pair of numbers twice: as an equatorial direction for the two conversions to
  // galactic, and as a galactic direction for the way back. The way back is therefore tested on
  // its own inputs, not as a round trip that could hide matching errors.
  auto compare = [&](double lon, double lat) {
    auto where = [&] { return Fmt("(%.6f, %.6f) deg", lon, lat); };
    double l = 0, b = 0, lRef = 0, bRef = 0;
    // radec2gal expects right ascension in hours, so the degrees are divided by 15.
    radec2gal(lon / 15, lat, &l, &b, 2000);
    eraIcrs2g(lon * kDeg, lat * kDeg, &lRef, &bRef);
    toGal.Add(SeparationArcsec(l, b, lRef / kDeg, bRef / kDeg), where);
    // Writes the fields directly and calls eq2gal without SetPoint, so only the rotation is
    // measured and no time or observer enters. fRA is in degrees, unlike the argument of
    // radec2gal.
    calculator.fRA = lon;
    calculator.fDec = lat;
    calculator.eq2gal();
    sky.Add(SeparationArcsec(calculator.fGalL, calculator.fGalB, lRef / kDeg, bRef / kDeg), where);
    double ra = 0, dec = 0, raRef = 0, decRef = 0;
    gal2radec(lon, lat, &ra, &dec, 2000);
    eraG2icrs(lon * kDeg, lat * kDeg, &raRef, &decRef);
    fromGal.Add(SeparationArcsec(ra * 15, dec, raRef / kDeg, decRef / kDeg), where);
  };
  for (int i = 0; i < 720; ++i) {
    // 720 longitudes times 361 latitudes, both poles included. At a pole all longitudes are one
    // direction, which the angular separation handles without a special case.
    for (int j = 0; j <= 360; ++j) compare(i * 0.5, -90 + j * 0.5);
  }
  Rng rng(5);
  for (int i = 0; i < 100000; ++i) {
    // The arcsine of a uniform number spreads points evenly over the sphere. Uniform latitudes
    // would crowd the poles. Here half the points lie within 30 deg of the equator, since
    // asin(0.5) is 30 deg.
    compare(rng.Uniform(0, 360), std::asin(rng.Uniform(-1, 1)) / kDeg);
  }
  area.deviations.push_back(toGal.Finish());
  area.deviations.push_back(fromGal.Finish());
  area.deviations.push_back(sky.Finish());
  return area;
}

// --- UTM ----------------------------------------------------------------------------------

Area UTM() {
  using GeographicLib::UTMUPS;
  Area area;
  const double a84 = GeographicLib::Constants::WGS84_a();
  const double f84 = GeographicLib::Constants::WGS84_f();
  // The squared eccentricity follows from the flattening as f(2 - f). GroundMm needs it for the
  // radii of curvature.
  const double e2_84 = f84 * (2 - f84);
  const char* grid =
      "lat -80 to 84, lon -180 to 180: a 0.25 deg grid (946080 points) and 100000 "
      "pseudo-random points";
  // Near and wide points have separate rows, so that each gets its own tolerance and a larger
  // deviation far from the central meridian cannot mask a change close to it.
  Tally fwdStd("LLtoUTM - UTMUPS::Forward, WGS-84, within 3 deg of the central meridian", "mm",
               grid);
  Tally fwdWide("LLtoUTM - UTMUPS::Forward, WGS-84, 3 to 6 deg out (zones 32V, 31X to 37X)", "mm",
                grid);
  Tally revStd("UTMtoLL - UTMUPS::Reverse, WGS-84, within 3 deg of the central meridian", "mm",
               grid);
  Tally revWide("UTMtoLL - UTMUPS::Reverse, WGS-84, 3 to 6 deg out (zones 32V, 31X to 37X)", "mm",
                grid);
  // At exactly 84 deg GeographicLib turns to UPS, while the library's band X includes 84 and
  // stays in UTM; the zone comparison stops below it.
  Exact zones("LLtoUTM zone number = UTMUPS::StandardZone", std::string(grid) + ", below lat 84");
  // Takes one point through the zone check, the forward comparison and the inverse comparison.
  auto visit = [&](double lat, double lon) {
    double northing = 0, easting = 0;
    std::string zone;
    LLtoUTM(kWGS84, lat, lon, northing, easting, zone);
    // atoi reads the leading digits and stops at the band letter, so "19H" gives 19.
    const int zoneNumber = std::atoi(zone.c_str());
    auto where = [&] { return Fmt("lat %.6f lon %.6f (%s)", lat, lon, zone.c_str()); };
    if (lat < 84) {
      const int standard = UTMUPS::StandardZone(lat, lon);
      zones.Add(standard == zoneNumber, [&] { return where() + Fmt(" vs zone %d", standard); });
    }
    // The reference in the zone the library chose, also where that is not the standard one.
    int refZone = 0;
    bool north = false;
    double x = 0, y = 0;
    // The last argument forces the zone, and refZone only receives it back. Without it
    // GeographicLib would pick its own zone, and a different choice would appear as a difference
    // of hundreds of kilometres. x and y include the false easting and, in the south, the false
    // northing.
    UTMUPS::Forward(lat, lon, refZone, north, x, y, zoneNumber);
    // 6 * zone - 183 is the central meridian, -69 for zone 19. At longitude 180 in zone 1 the
    // plain distance from -177 is 357, which the next line turns into 3.
    double offset = std::fabs(lon - (6 * zoneNumber - 183));
    offset = std::min(offset, 360 - offset);
    // The small allowance keeps points exactly 3 deg out in the near row despite rounding.
    const bool wide = offset > 3 + 1e-9;
    (wide ? fwdWide : fwdStd).Add(std::hypot(easting - x, northing - y) * 1000, where);
    double latBack = 0, lonBack = 0;
    // The inverse starts from GeographicLib's x and y, not from the library's own forward result,
    // so the error of one direction neither adds to nor cancels that of the other.
    UTMtoLL(kWGS84, y, x, zone, latBack, lonBack);
    (wide ? revWide : revStd).Add(GroundMm(lat, lon, latBack, lonBack, a84, e2_84), where);
  };
  for (int i = 0; i <= 656; ++i) {
    // 657 latitudes times 1440 longitudes. Longitude 180 is left out because it is the same
    // meridian as -180.
    for (int j = 0; j < 1440; ++j) visit(-80 + i * 0.25, -180 + j * 0.25);
  }
  Rng rng(6);
  for (int i = 0; i < 100000; ++i) visit(rng.Uniform(-80, 84), rng.Uniform(-180, 180));

  // Band letters, from MGRS, on a fine latitude grid and at each side of every band edge.
  Exact bands("UTMLetterDesignator = the MGRS latitude band",
              "lat -80 to 84 (84 excluded: UPS for GeographicLib) every 0.01 deg, and one ulp "
              "each side of every band edge");
  // Passing the latitude to MGRS::Forward lets it take the band from the latitude itself instead
  // of deducing it from the northing. A UTM reference starts with a two-digit zone at this
  // longitude, so the letter stands at index 2. A UPS reference has no zone digits, which is why
  // latitudes must stay below 84.
  auto band = [&](double lat) {
    int zone = 0;
    bool north = false;
    double x = 0, y = 0;
    UTMUPS::Forward(lat, 3.0, zone, north, x, y);
    std::string mgrs;
    GeographicLib::MGRS::Forward(zone, north, x, y, lat, 0, mgrs);
    const char ours = UTMLetterDesignator(lat);
    bands.Add(ours == mgrs[2], [&] { return Fmt("lat %.17g: %c vs %c", lat, ours, mgrs[2]); });
  };
  for (int i = 0; i < 16400; ++i) band(-80 + i * 0.01);
  // Bands are 8 deg high from -80, and the last one, X, runs from 72 to 84, so 72 is the last
  // edge. Testing the neighbouring doubles shows a comparison that is off by the smallest step or
  // by a tolerance.
  for (int edge = -72; edge <= 72; edge += 8) {
    band(std::nextafter(static_cast<double>(edge), -1e9));
    band(std::nextafter(static_cast<double>(edge), 1e9));
  }
  // The largest double below 84, still UTM for GeographicLib.
  band(std::nextafter(84.0, 0.0));
  // The smallest possible step south of the equator, where the sign alone separates band M from
  // band N.
  band(-std::numeric_limits<double>::denorm_min());

  // A second ellipsoid: International (Hayford 1924), f from the table's e2.
  const double aInt = 6378388, e2Int = 0.00672267, fInt = 1 - std::sqrt(1 - e2Int);
  // 0.9996 is the UTM scale on the central meridian. This class gives plain projected coordinates,
  // so the false easting and northing are added by hand below.
  const GeographicLib::TransverseMercator tm(aInt, fInt, 0.9996);
  const char* intRange =
      "lat -80 to 84 every 0.25 deg, 3 deg either side of the central "
      "meridian of zone 19 every 0.05 deg (78840 points)";
  Tally intFwd("LLtoUTM - TransverseMercator, International, within 3 deg", "mm", intRange);
  Tally intRev("UTMtoLL - TransverseMercator, International, within 3 deg", "mm", intRange);
  for (int i = 0; i <= 656; ++i) {
    // Longitudes run from -72 to -66.05. Stopping short of -66 keeps every point in zone 19, where
    // the reference's central meridian of -69 applies.
    for (int j = -60; j < 60; ++j) {
      const double lat = -80 + i * 0.25, lon = -69 + j * 0.05;
      double northing = 0, easting = 0;
      std::string zone;
      LLtoUTM(kInternational, lat, lon, northing, easting, zone);
      double x = 0, y = 0;
      tm.Forward(-69, lat, lon, x, y);
      x += 500000;
      // The southern hemisphere counts northings from 10000 km. The test is strict, so the equator
      // itself belongs to the north.
      if (lat < 0) y += 10000000;
      auto where = [&] { return Fmt("lat %.4f lon %.4f (%s)", lat, lon, zone.c_str()); };
      intFwd.Add(std::hypot(easting - x, northing - y) * 1000, where);
      double latBack = 0, lonBack = 0;
      UTMtoLL(kInternational, y, x, zone, latBack, lonBack);
      intRev.Add(GroundMm(lat, lon, latBack, lonBack, aInt, e2Int), where);
    }
  }

  for (Tally* t : {&fwdStd, &fwdWide, &revStd, &revWide, &intFwd, &intRev}) {
    area.deviations.push_back(t->Finish());
  }
  area.mismatches.push_back(zones.Finish());
  area.mismatches.push_back(bands.Finish());
  return area;
}

// --- Calendar -----------------------------------------------------------------------------

Area Calendar() {
  Area area;
  Rng rng(7);
  const char* range = "every day 1582-10-15 to 9999-12-31 (3074324 days)";
  Exact toJD("date2jd of a whole day = eraCal2jd", range);
  Exact toMJD("date2mjd of a whole day = eraCal2jd", range);
  Exact fromJD("jd2date year, month, whole day = eraJd2cal",
               std::string(range) + ", pseudo-random time of day");
  Exact weekday("daynamefromdate = weekday of eraCal2jd's MJD", range);
  Exact dayNumber("date2daynumber = eraCal2jd day count from January 1", range);
  Exact dayNumberBack("daynumber2date = eraJd2cal month and day", range);
  Exact leap("leapyear = eraCal2jd accepts February 29", "every year 1583 to 9999");
  Tally jdFraction("date2jd with a time of day - exact JD", "s",
                   std::string(range) + ", pseudo-random time of day");
  Tally dayFraction("jd2date time of day - eraJd2cal", "s",
                    std::string(range) + ", pseudo-random time of day");

  // 1582-10-15 is the first day of the Gregorian calendar. januaryFirst starts with that day only
  // as a placeholder: it is not used until the change to 1583 sets it to a real January 1.
  const int first = MJDOf(1582, 10, 15), last = MJDOf(9999, 12, 31);
  int januaryFirst = first, year = 1582;
  for (int mjd = first; mjd <= last; ++mjd) {
    const CalendarDate c = DateOfMJD(mjd);
    if (c.year != year) {
      year = c.year;
      januaryFirst = mjd;
    }
    auto where = [&] { return Fmt("%04d-%02d-%02d (MJD %d)", c.year, c.month, c.day, mjd); };
    const double jdWhole = kMJDZero + mjd;  // exact: a whole number and a half
    double jd = 0, mjdLib = 0;
    date2jd(c.year, c.month, static_cast<double>(c.day), &jd);
    // Equality of doubles is intended: a whole day plus one half is represented exactly, so any
    // difference is an error and not rounding.
    toJD.Add(jd == jdWhole, [&] { return where() + Fmt(": %.17g", jd); });
    date2mjd(c.year, c.month, static_cast<double>(c.day), &mjdLib);
    toMJD.Add(mjdLib == mjd, [&] { return where() + Fmt(": %.17g", mjdLib); });

    // One fraction serves the JD, the date and the weekday checks of this day.
    const double fraction = rng.Uniform(0, 1);
    date2jd(c.year, c.month, c.day + fraction, &jd);
    // jd - 2400000.5 - mjd is exact; what is left is the rounding of the library's JD.
    jdFraction.Add(((jd - kMJDZero - mjd) - fraction) * 86400, where);

    int y = 0, m = 0, iy = 0, im = 0, id = 0;
    double day = 0, fd = 0;
    // Both sides break down the same rounded JD, so c is not used as the expected date. Should
    // rounding carry a time just before midnight into the next day, both are still asked about the
    // same instant.
    jd2date(jd, &y, &m, &day);
    eraJd2cal(jd, 0, &iy, &im, &id, &fd);
    const double wholeDay = std::floor(day);
    fromJD.Add(y == iy && m == im && wholeDay == id,
               [&] { return Fmt("JD %.10f: %d-%d-%.10f vs %d-%d-%d", jd, y, m, day, iy, im, id); });
    // The whole day is removed from the library's value, leaving its time of day to compare with
    // ERFA's fraction.
    dayFraction.Add(((day - wholeDay) - fd) * 86400, [&] { return Fmt("JD %.10f", jd); });

    // Sunday is 0, so MJD 0 gives 3. The second remainder handles dates before 1858: for MJD
    // -100840, 1582-10-15, the inner one is -2 and the result 5, a Friday.
    const int expectedWeekday = ((mjd + 3) % 7 + 7) % 7;  // MJD 0, 1858-11-17, was a Wednesday
    // The time of day is passed along because the weekday must stay the same from midnight to
    // midnight.
    const int w = daynamefromdate(c.year, c.month, c.day + fraction);
    weekday.Add(w == expectedWeekday,
                [&] { return where() + Fmt(": %d vs %d", w, expectedWeekday); });
    if (c.year >= 1583) {  // the library counts 1582 by the Julian leap rule
      const int n = date2daynumber(c.year, c.month, c.day);
      const int expected = mjd - januaryFirst + 1;
      dayNumber.Add(n == expected, [&] { return where() + Fmt(": %d vs %d", n, expected); });
      int month = 0, dom = 0;
      // Starts from the expected number and not from n, so an error in date2daynumber does not
      // spoil the check of its inverse.
      daynumber2date(c.year, expected, &month, &dom);
      dayNumberBack.Add(month == c.month && dom == c.day,
                        [&] { return where() + Fmt(": %d-%d", month, dom); });
    }
  }
  for (int y = 1583; y <= 9999; ++y) {
    double djm0 = 0, djm = 0;
    // A status of 0 means ERFA accepts the date. February 29 is rejected for 1900 and accepted for
    // 2000, which tests the century rule.
    const bool valid = eraCal2jd(y, 2, 29, &djm0, &djm) == 0;
    leap.Add(valid == (leapyear(y) == 1), [&] { return Fmt("year %d", y); });
  }
  area.deviations.push_back(jdFraction.Finish());
  area.deviations.push_back(dayFraction.Finish());
  for (const Exact* e : {&toJD, &toMJD, &fromJD, &weekday, &dayNumber, &dayNumberBack, &leap}) {
    area.mismatches.push_back(e->Finish());
  }
  return area;
}

// --- Leap seconds ---------------------------------------------------------------------------

Area LeapSeconds() {
  Area area;
  // The GPS second is passed to Leap as an int, which ends in January 2048, so the sweep stops at
  // the last full year before that.
  const int last = MJDOf(2047, 12, 31);
  const std::string range =
      Fmt("every UTC day 1980-01-06 to 2047-12-31 (%d days)", last - kMJDGPSEpoch + 1);
  Exact entries("LeapVal entries = the days on which eraDat's TAI - UTC steps",
                "every step of TAI - UTC after 1980-01-06");
  Exact atMidnight("Leap at each 00:00:00 UTC = eraDat - 19", range);
  Exact before("Leap at the GPS second before each 00:00:00 UTC = eraDat of the day before - 19",
               range + "; where a leap second was inserted this is 23:59:60");
  Exact unix("UNIXsecond at each 00:00:00 UTC = its MJD x 86400", range);
  Exact julian("gps2jd day count at each 00:00:00 UTC = MJD - 44244", range);
  Exact text("StringDate2GPS of each \"YYYY-MM-DD 00:00:00\" = UTC seconds + eraDat - 19", range);

  std::vector<std::int64_t> steps;  // ERFA's steps, as seconds since the GPS epoch
  // The day before the epoch seeds the comparison with 0, so the epoch day itself is not recorded
  // as a step.
  int previous = GPSMinusUTC(1980, 1, 5);
  for (int mjd = kMJDGPSEpoch; mjd <= last; ++mjd) {
    const CalendarDate c = DateOfMJD(mjd);
    const int expected = GPSMinusUTC(c.year, c.month, c.day);
    const std::int64_t utc = static_cast<std::int64_t>(mjd - kMJDGPSEpoch) * 86400;
    // A change against the day before means a leap second was inserted at the end of that day. The
    // count of whole days is the form in which LeapVal stores its entries.
    if (expected != previous) steps.push_back(utc);
    // The midnight's GPS second is its UTC count plus the leap seconds so far: for 2017-01-01,
    // 1167264000 + 18 = 1167264018.
    const auto gps = static_cast<int>(utc + expected);
    auto where = [&] { return Fmt("%04d-%02d-%02d (GPS second %d)", c.year, c.month, c.day, gps); };
    const int leap = kVornUtil::Leap(gps);
    atMidnight.Add(leap == expected, [&] { return where() + Fmt(": %d vs %d", leap, expected); });
    if (mjd > kMJDGPSEpoch) {
      // On 2017-01-01 this is GPS second 1167264017, the leap second itself, which must still
      // count 17. On ordinary days it is 23:59:59 and previous equals expected. The epoch day is
      // skipped because its preceding second is negative.
      const int leapBefore = kVornUtil::Leap(gps - 1);
      before.Add(leapBefore == previous,
                 [&] { return where() + Fmt(": %d vs %d", leapBefore, previous); });
    }
    const std::int64_t unixSecond = kVornUtil::UNIXsecond(gps);
    unix.Add(unixSecond == static_cast<std::int64_t>(mjd - kMJDUnixEpoch) * 86400,
             [&] { return where() + Fmt(": %lld", static_cast<long long>(unixSecond)); });
    double base = 0, days = 0;
    gps2jd(static_cast<std::uint32_t>(gps), &base, &days);
    // At midnight the day count is a whole number, so exact equality is required. The base is
    // checked as well, since a shifted split with the same sum would otherwise pass.
    julian.Add(base == kGPSEpochJD && days == mjd - kMJDGPSEpoch,
               [&] { return where() + Fmt(": %.17g + %.17g", base, days); });
    std::uint64_t fromText = 0;
    kVornUtil::StringDate2GPS(Fmt("%04d-%02d-%02d 00:00:00", c.year, c.month, c.day), fromText);
    text.Add(fromText == static_cast<std::uint64_t>(gps),
             [&] { return where() + Fmt(": %llu", static_cast<unsigned long long>(fromText)); });
    // Must come after the checks above, which still need the count of the day before.
    previous = expected;
  }
  // Runs to the longer of the two lists, so a surplus entry on either side counts as a difference.
  // In the message, -1 stands for a list that has already ended.
  for (std::size_t k = 0; k < std::max<std::size_t>(steps.size(), kVornUtil::LeapValCount); ++k) {
    const bool same = k < steps.size() && k < static_cast<std::size_t>(kVornUtil::LeapValCount) &&
                      steps[k] == kVornUtil::LeapVal[k];
    entries.Add(same, [&] {
      return Fmt("entry %zu: table %lld, ERFA %lld", k,
                 k < static_cast<std::size_t>(kVornUtil::LeapValCount)
                     ? static_cast<long long>(kVornUtil::LeapVal[k])
                     : -1LL,
                 k < steps.size() ? static_cast<long long>(steps[k]) : -1LL);
    });
  }
  for (const Exact* e : {&entries, &atMidnight, &before, &unix, &julian, &text}) {
    area.mismatches.push_back(e->Finish());
  }
  return area;
}

// --- The shower chain -----------------------------------------------------------------------

Area ShowerChain() {
  using GeographicLib::UTMUPS;
  Area area;
  Rng rng(8);
  // Directions from the zenith to 80 deg, any azimuth; GPS seconds 1980 to 2040.
  struct Event {
    // x and y are in metres on the site plane, theta and phi in radians.
    double x, y, theta, phi;
    std::uint32_t gps;
  };
  // With atOrigin set, no random numbers are drawn for x and y. Zenith angles are uniform in
  // angle, not in solid angle, so steep showers are more frequent than on an even sky.
  auto event = [&](bool atOrigin) {
    Event e;
    e.x = atOrigin ? 0 : rng.Uniform(-20000, 20000);
    e.y = atOrigin ? 0 : rng.Uniform(-20000, 20000);
    e.theta = rng.Uniform(0, 80) * kDeg;
    e.phi = rng.Uniform(-kPi, kPi);
    // 1893456000 s are 21915 days, which reach 2040-01-06. The cast drops the fraction of the
    // second.
    e.gps = static_cast<std::uint32_t>(rng.Uniform(0, 1893456000));  // to 2040
    return e;
  };
  // The observer at a site-plane point: the library's affine map (the peers have no site
  // plane), then GeographicLib's UTM inverse in zone 19 south.
  auto observer = [](const Event& e, double* lat, double* lon) {
    double northing = 0, easting = 0;
    xy2ne(e.x, e.y, &northing, &easting);
    UTMUPS::Reverse(19, false, easting, northing, *lat, *lon);
  };
  // Horizontal direction in ERFA's convention: azimuth from the north through the east.
  auto horizontal = [](const Event& e, double* azNorth, double* zenithDistance) {
    *azNorth = (-e.phi / kDeg + 270 + 180) * kDeg;
    *zenithDistance = e.theta;
  };
  // The true azimuth of the same direction: the plane's x axis lies atan(0.00252/1.000603)
  // counter-clockwise of grid east, and grid north lies gamma (the meridian convergence)
  // clockwise of true north, both of which the library leaves out.
  const double planeRotation = std::atan2(0.00252, 1.000603);
  // Starts from the azimuth that horizontal gives. A counter-clockwise turn of the plane lowers
  // the azimuth, by about 0.144 deg, and the convergence at the event's own position is added. k
  // is filled only because this overload of Reverse returns it with gamma.
  auto trueAzimuth = [&](const Event& e, double azNorth) {
    double northing = 0, easting = 0, lat = 0, lon = 0, gamma = 0, k = 0;
    xy2ne(e.x, e.y, &northing, &easting);
    UTMUPS::Reverse(19, false, easting, northing, lat, lon, gamma, k);
    return azNorth - planeRotation + gamma * kDeg;
  };
  // The peer chain from a horizontal direction at the observer: eraAe2hd and eraGmst82.
  auto peerRaDec = [](double lat, double lon, double az, double zd, double ut11, double ut12,
                      double* ra, double* dec) {
    // Inputs have mixed units: latitude and longitude in degrees, azimuth and zenith distance in
    // radians. The dates must be the UT1 pair. Both results are in radians.
    double ha = 0;
    eraAe2hd(az, kPi / 2 - zd, lat * kDeg, &ha, dec);
    *ra = eraAnp(eraGmst82(ut11, ut12) + lon * kDeg - ha);
  };
  {
    const char* range =
        "20000 pseudo-random showers: site-plane points within 20 km of the "
        "origin, zenith angles 0 to 80 deg, any azimuth, GPS seconds 1980 to 2040";
    Tally radec("quarn2radec - (UTMUPS::Reverse, eraGmst82, eraAe2hd)", "arcsec", range);
    Tally gal("quarn2gal - (the same, then eraIcrs2g)", "arcsec", range);
    Tally trueAz(
        "quarn2radec - the same chain with true azimuths (plane rotation and grid "
        "convergence applied)",
        "arcsec", range);
    for (int i = 0; i < 20000; ++i) {
      const Event e = event(false);
      double ra = 0, dec = 0, l = 0, b = 0;
      quarn2radec(e.x, e.y, e.gps, e.theta, e.phi, &ra, &dec);
      quarn2gal(e.x, e.y, e.gps, e.theta, e.phi, &l, &b, 2000);
      double lat = 0, lon = 0, az = 0, zd = 0, raRef = 0, decRef = 0;
      double utc1 = 0, utc2 = 0, ut11 = 0, ut12 = 0;
      observer(e, &lat, &lon);
      // For phi = 0 this gives 450 deg, the same as 90, due east. The value is not reduced to one
      // turn because it only enters sines and cosines.
      horizontal(e, &az, &zd);
      UTCOfGPS(e.gps, &utc1, &utc2, &ut11, &ut12);
      peerRaDec(lat, lon, az, zd, ut11, ut12, &raRef, &decRef);
      double lRef = 0, bRef = 0, raTrue = 0, decTrue = 0;
      // The peer's right ascension and declination go into the rotation as they are, with no
      // precession in between, so this row compares two chains of the same steps.
      eraIcrs2g(raRef, decRef, &lRef, &bRef);
      // Only the azimuth differs from the call above, so what this row adds to the first one is
      // the effect of the plane rotation and the convergence.
      peerRaDec(lat, lon, trueAzimuth(e, az), zd, ut11, ut12, &raTrue, &decTrue);
      auto where = [&] {
        return Fmt("x %.1f y %.1f gps %u theta %.6f phi %.6f", e.x, e.y, e.gps, e.theta, e.phi);
      };
      // quarn2radec returns right ascension in degrees, so no factor 15 is applied here.
      radec.Add(SeparationArcsec(ra, dec, raRef / kDeg, decRef / kDeg), where);
      gal.Add(SeparationArcsec(l, b, lRef / kDeg, bRef / kDeg), where);
      trueAz.Add(SeparationArcsec(ra, dec, raTrue / kDeg, decTrue / kDeg), where);
    }
    area.deviations.push_back(radec.Finish());
    area.deviations.push_back(gal.Finish());
    area.deviations.push_back(trueAz.Finish());
  }
  {
    const char* range =
        "20000 pseudo-random showers at the site-plane origin, zenith angles 0 to "
        "80 deg, any azimuth, GPS seconds 1980 to 2040";
    Tally trueAz("quarn2radec - the same chain with true azimuths, at the origin", "arcsec", range);
    Tally radec("quarn2radec - ICRS of eraAtoc13", "arcsec", range);
    Tally gal("quarn2gal - eraIcrs2g of that ICRS direction", "arcsec", range);
    Tally skyRadec("TQZSky fRA, fDec - ICRS of eraAtoc13", "arcsec", range);
    Tally skyGal("TQZSky fGalL, fGalB - eraIcrs2g of that ICRS direction", "arcsec", range);
    TQZSky sky;
    for (int i = 0; i < 20000; ++i) {
      const Event e = event(true);
      double ra = 0, dec = 0, l = 0, b = 0;
      quarn2radec(e.x, e.y, e.gps, e.theta, e.phi, &ra, &dec);
      quarn2gal(e.x, e.y, e.gps, e.theta, e.phi, &l, &b, 2000);
      double lat = 0, lon = 0, az = 0, zd = 0, utc1 = 0, utc2 = 0, ut11 = 0, ut12 = 0;
      observer(e, &lat, &lon);
      horizontal(e, &az, &zd);
      UTCOfGPS(e.gps, &utc1, &utc2, &ut11, &ut12);
      // UT1 taken as UTC and no polar motion, as the library does; no refraction (pressure 0):
      // what is left is precession-nutation, aberration and light deflection.
      double rc = 0, dc = 0, lRef = 0, bRef = 0;
      // "A" means the pair is azimuth, from north through east, and zenith distance. The date is
      // the UTC pair, not the UT1 pair of peerRaDec, and longitude comes before latitude. 1400 is
      // the height in metres.
      eraAtoc13("A", az, zd, utc1, utc2, 0, lon * kDeg, lat * kDeg, 1400, 0, 0, 0, 0, 0, 0.55, &rc,
                &dc);
      eraIcrs2g(rc, dc, &lRef, &bRef);
      double raTrue = 0, decTrue = 0;
      peerRaDec(lat, lon, trueAzimuth(e, az), zd, ut11, ut12, &raTrue, &decTrue);
      int iy = 0, im = 0, id = 0;
      double fd = 0;
      eraJd2cal(utc1, utc2, &iy, &im, &id, &fd);
      // The day is taken from ERFA's UTC date, so the count also holds within a leap second, and
      // the library's own table stays out of the input to SetPoint.
      const int leap = GPSMinusUTC(iy, im, id);
      // Converts to a Unix second: GPS 1000000000 with 15 leap seconds gives 1315964785. The cast
      // comes before the sum, which can reach about 2.2 billion, more than a signed 32-bit number
      // holds.
      sky.SetPoint(static_cast<long>(e.gps) + 315964800 - leap, e.theta, e.phi);
      auto where = [&] { return Fmt("gps %u theta %.6f phi %.6f", e.gps, e.theta, e.phi); };
      trueAz.Add(SeparationArcsec(ra, dec, raTrue / kDeg, decTrue / kDeg), where);
      radec.Add(SeparationArcsec(ra, dec, rc / kDeg, dc / kDeg), where);
      gal.Add(SeparationArcsec(l, b, lRef / kDeg, bRef / kDeg), where);
      // Read from the calculator after SetPoint for this event. Both values are degrees and are
      // held against the same ICRS direction as quarn2radec, so the two routes through the library
      // can be compared row by row.
      skyRadec.Add(SeparationArcsec(sky.fRA, sky.fDec, rc / kDeg, dc / kDeg), where);
      skyGal.Add(SeparationArcsec(sky.fGalL, sky.fGalB, lRef / kDeg, bRef / kDeg), where);
    }
    for (Tally* t : {&trueAz, &radec, &gal, &skyRadec, &skyGal}) {
      area.deviations.push_back(t->Finish());
    }
  }
  return area;
}

}  // namespace qzcref
