/*
 * Measures how far the library's conversions between local directions, ICRS and galactic
 * coordinates lie from ERFA and GeographicLib, and how well its pairs of inverse functions undo
 * each other. Each sweep draws pseudo-random inputs, runs the library and a reference on the same
 * input, and gives the angular separation in arcseconds to a Tally, whose finished result becomes
 * one entry of the returned Area. ReferenceContext must fill an eraASTROM before ReferenceToIcrs
 * or ReferenceFromIcrs can use it. The last sweep instead compares the library with itself, to
 * size the effect of Earth orientation and of the older conversion road.
 */
#include "SweepsIcrs.h"

#include <erfa.h>
#include <erfam.h>

#include <GeographicLib/UTMUPS.hpp>
#include <cmath>
#include <cstdint>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "SweepTools.h"

namespace qzcref {

namespace {

using tools::Fmt;
using tools::Rng;
using tools::SeparationArcsec;
using tools::Tally;

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
// GPS second 0 as a Julian date, 1980-01-06 0h. It ends in .5 because Julian days begin at noon,
// so adding whole days stays on midnight.
constexpr double kGPSEpochJD = 2444244.5;
// The 18 on the end is the lead of GPS over UTC: 2208643200 is a whole number of days, 25563 of
// them.
constexpr double kGPS2050 = 2208643218;  // 2050-01-01 00:00:00 UTC
constexpr double kSiteLat = -35.25, kSiteLon = -69.25, kSiteHeight = 1400;

// ERFA's context of one instant and observer, computed afresh from its own formulas: TAI =
// GPS + 19 s, UTC by eraTaiutc (ERFA's leap seconds, not the library's), UT1 by eraUtcut1,
// TT by eraTaitt and TDB by eraDtdb for the ephemeris, as astropy does; the dates kept as
// whole days plus the fraction, so that the reference rounds no worse than the road.
void ReferenceContext(double gps, double latDeg, double lonDeg, double heightM, double dut1,
                      double xpArcsec, double ypArcsec, eraASTROM* astrom) {
  // The whole second is split off first so that the day count is done in exact integers and the
  // fraction is added back only to the small part of the date.
  const double whole = std::floor(gps);
  const auto second = static_cast<long long>(whole);
  // Division rounding down, which integer division alone does not do below zero: second -1 gives
  // day -1 and leaves 86399 s, where plain division would give day 0 and a negative remainder.
  const long long day = second >= 0 ? second / 86400 : -((-second + 86399) / 86400);
  const double tai1 = kGPSEpochJD + static_cast<double>(day);
  // May pass 1 in the last 19 seconds of a GPS day, for example 86399 + 19 = 86418 s; ERFA adds
  // the two parts of a date, so no carry into tai1 is needed.
  const double tai2 = (static_cast<double>(second - day * 86400) + (gps - whole) + 19) / 86400;
  double tt1 = 0, tt2 = 0, utc1 = 0, utc2 = 0, ut11 = 0, ut12 = 0;
  eraTaitt(tai1, tai2, &tt1, &tt2);
  eraTaiutc(tai1, tai2, &utc1, &utc2);
  eraUtcut1(utc1, utc2, dut1, &ut11, &ut12);
  // eraDtdb wants UT1 as a fraction of a day, and ut12 can fall below 0 just after midnight;
  // subtracting the floor brings it into 0 to 1. The three zeros put the observer at the
  // geocentre, leaving out the tiny terms that depend on place. The result is in seconds, hence
  // the division.
  const double tdb2 = tt2 + eraDtdb(tt1, tt2, ut12 - std::floor(ut12), 0, 0, 0) / 86400;
  double rnpb[3][3], x = 0, y = 0, pvh[2][3], pvb[2][3];
  eraPnm06a(tt1, tt2, rnpb);
  eraBpn2xy(rnpb, &x, &y);
  // The locator s belongs to this very x and y, so it must be computed after them and from the
  // same TT.
  const double s = eraS06(tt1, tt2, x, y);
  (void)eraEpv00(tt1, tdb2, pvh, pvb);
  // pvb is the Earth's barycentric position and velocity, pvh[0] its heliocentric position. The
  // two zeros before astrom are the refraction constants: the reference path is without
  // refraction, so the observed direction is the geometric one.
  eraApco(tt1, tt2, pvb, pvh[0], x, y, s, eraEra00(ut11, ut12), lonDeg * kDeg, latDeg * kDeg,
          heightM, xpArcsec * ERFA_DAS2R, ypArcsec * ERFA_DAS2R, eraSp00(tt1, tt2), 0, 0, astrom);
}

// ERFA's observed (azimuth from the north through the east, zenith distance, radians) to ICRS
// (degrees), and back.
void ReferenceToIcrs(eraASTROM* astrom, double azNorth, double zd, double* raDeg, double* decDeg) {
  double ri = 0, di = 0, rc = 0, dc = 0;
  // "A" tells eraAtoiq that the pair is azimuth and zenith distance. Its result is the
  // intermediate (CIRS) place, which eraAticq then frees from aberration and light deflection.
  eraAtoiq("A", azNorth, zd, astrom, &ri, &di);
  eraAticq(ri, di, astrom, &rc, &dc);
  *raDeg = rc / kDeg;
  *decDeg = dc / kDeg;
}

void ReferenceFromIcrs(eraASTROM* astrom, double raDeg, double decDeg, double* azNorth,
                       double* zd) {
  double ri = 0, di = 0, hob = 0, dob = 0, rob = 0;
  // eraAtciqz is the form for a direction without parallax or proper motion, which suits a plain
  // ICRS direction. Of eraAtioq's results only azimuth and zenith distance are kept.
  eraAtciqz(raDeg * kDeg, decDeg * kDeg, astrom, &ri, &di);
  eraAtioq(ri, di, astrom, azNorth, zd, &hob, &dob, &rob);
}

// The library's horizontal direction as (longitude, latitude) for SeparationArcsec: the
// azimuth from the south towards the west is a longitude counted the other way round, which
// changes no separation.
double HorizontalSeparationArcsec(double az1, double el1, double az2, double el2) {
  return SeparationArcsec(az1, el1, az2, el2);
}

// Uses atan2 of the cross and dot products because an arc cosine fails at tiny angles: at 1e-9 rad
// the cosine already rounds to 1. The lengths of the vectors cancel, so they need not be exactly
// 1.
double VectorSeparationArcsec(const double a[3], const double b[3]) {
  const double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2],
               cz = a[0] * b[1] - a[1] * b[0];
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz),
                    a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) /
         kDeg * 3600;
}

// One sample of the sweeps: an instant with fractions of a second, Earth orientation of the
// size the IERS publishes (DUT1 within 0.9 s, polar motion within half an arcsecond).
struct Instant {
  double gps;
  TEarthOrientation eop;
};

// The order of the draws is part of the sample: adding or swapping one changes every later input
// of the sweep, and with it the measured deviations.
Instant RandomInstant(Rng& rng, double from, double to) {
  Instant i;
  i.gps = rng.Uniform(from, to);
  i.eop.fDUT1 = rng.Uniform(-0.9, 0.9);
  i.eop.fXp = rng.Uniform(-0.3, 0.5);
  i.eop.fYp = rng.Uniform(-0.1, 0.6);
  return i;
}

std::string Where(const Instant& i) {
  // Three decimals of a second bound how closely a worst case can be repeated: the sky turns about
  // 0.015 arcsec in a millisecond.
  return Fmt("gps %.3f dut1 %.3f xp %.3f yp %.3f", i.gps, i.eop.fDUT1, i.eop.fXp, i.eop.fYp);
}

// Above the horizon, uniform on the sky: elevation asin of a uniform number.
void RandomHorizontal(Rng& rng, double* az, double* el) {
  *az = rng.Uniform(0, 360);
  *el = std::asin(rng.Uniform(0, 1)) / kDeg;
}

}  // namespace

// Runs each direction through three checks: to ICRS against ERFA, back again against ERFA, and the
// library's round trip against the starting direction.
Area IcrsRoad() {
  Area area;
  Rng rng(21);
  const char* range =
      "2000 pseudo-random instants 1980 to 2050 (fractional GPS seconds, DUT1 within "
      "0.9 s, polar motion within 0.5 arcsec), 10 directions above the horizon at each "
      "(uniform on the sky), half at the site (1400 m), half anywhere (any latitude and "
      "longitude, 0 to 5000 m)";
  Tally forward("azel2icrs - ERFA's full chain (eraApco afresh, eraAtoiq, eraAticq)", "arcsec",
                range);
  Tally backward("icrs2azel - ERFA's full chain (eraApco afresh, eraAtciqz, eraAtioq)", "arcsec",
                 range);
  Tally inverse("icrs2azel(azel2icrs(direction)) - direction", "arcsec", range);
  for (int n = 0; n < 2000; ++n) {
    const Instant at = RandomInstant(rng, 0, kGPS2050);
    double lat = kSiteLat, lon = kSiteLon, height = kSiteHeight;
    // Odd samples leave the site. The arc sine of a uniform number spreads the places evenly over
    // the sphere; a uniform latitude would crowd them at the poles.
    if (n % 2 == 1) {
      lat = std::asin(rng.Uniform(-1, 1)) / kDeg;
      lon = rng.Uniform(-180, 180);
      height = rng.Uniform(0, 5000);
    }
    eraASTROM astrom;
    // The context depends on the instant, the place and the Earth orientation but not on the
    // direction, so one serves all ten directions.
    ReferenceContext(at.gps, lat, lon, height, at.eop.fDUT1, at.eop.fXp, at.eop.fYp, &astrom);
    for (int k = 0; k < 10; ++k) {
      double az = 0, el = 0;
      RandomHorizontal(rng, &az, &el);
      // Captures by reference, so the text shows the values held when it is called.
      auto where = [&] {
        return Where(at) +
               Fmt(" lat %.6f lon %.6f h %.1f az %.6f el %.6f", lat, lon, height, az, el);
      };
      double ra = 0, dec = 0, raRef = 0, decRef = 0;
      azel2icrs(lat, lon, height, az, el, at.gps, &ra, &dec, &at.eop);
      // The library counts azimuth from the south through the west, ERFA from the north through
      // the east; half a turn joins them. West is 90 in the library and 270 here.
      ReferenceToIcrs(&astrom, (az + 180) * kDeg, (90 - el) * kDeg, &raRef, &decRef);
      forward.Add(SeparationArcsec(ra, dec, raRef, decRef), where);
      double az2 = 0, el2 = 0;
      icrs2azel(lat, lon, height, ra, dec, at.gps, &az2, &el2, &at.eop);
      inverse.Add(HorizontalSeparationArcsec(az, el, az2, el2), where);
      // The way back from a direction of the sky: the ICRS direction just found.
      double azN = 0, zd = 0;
      // Starts from the library's ra and dec, not from raRef and decRef, so that both sides invert
      // the same direction and the forward difference does not enter.
      ReferenceFromIcrs(&astrom, ra, dec, &azN, &zd);
      backward.Add(HorizontalSeparationArcsec(az2, el2, azN / kDeg - 180, 90 - zd / kDeg), where);
    }
  }
  // The order of this list is the order of the entries in the Area.
  for (Tally* t : {&forward, &backward, &inverse}) area.deviations.push_back(t->Finish());
  return area;
}

// Checks the site-plane functions twice: first the local frame alone, where time plays no part,
// then the whole way to ICRS with a random instant and Earth orientation.
Area IcrsSitePlane() {
  using GeographicLib::UTMUPS;
  Area area;
  Rng rng(22);
  // About 0.144 deg, counted from grid east towards grid north.
  const double planeRotation = std::atan2(0.00252, 1.000603) / kDeg;  // x axis from grid east, deg
  const char* frameRange =
      "20000 pseudo-random showers: cores within 20 km of the site-plane origin, "
      "zenith angles 0 to 90 deg, any azimuth";
  const char* skyRange =
      "1000 pseudo-random instants 1980 to 2050 (as above), 10 showers at each: "
      "cores within 20 km, zenith angles 0 to 90 deg";
  Tally frame(
      "quarn2azel - GeographicLib's frame (UTMUPS::Reverse and its convergence, the plane's "
      "rotation atan(0.00252 / 1.000603))",
      "arcsec", frameRange);
  Tally back("azel2quarn(quarn2azel(u, v)) - (u, v)", "arcsec", frameRange);
  Tally sky("quarn2icrs - (GeographicLib's frame, then ERFA's full chain)", "arcsec", skyRange);
  Tally inverse("icrs2quarn(quarn2icrs(u, v)) - (u, v)", "arcsec", skyRange);
  // GeographicLib's frame at a core: the true bearing of a plane azimuth phi (radians) and the
  // core's latitude and longitude.
  auto reference =
      [&](double x, double y, double phi, double* bearingDeg, double* lat, double* lon) {
    double northing = 0, easting = 0, gamma = 0, k = 0;
    xy2ne(x, y, &northing, &easting);  // the library's affine map: the peers have no site plane
    // Zone 19, southern hemisphere. The bearing below turns a counterclockwise angle from the x
    // axis into a clockwise one from true north: phi = 0 has grid bearing 90 - 0.144 = 89.856 deg,
    // and gamma, the bearing of grid north, is added to it. The scale k is not used.
    UTMUPS::Reverse(19, false, easting, northing, *lat, *lon, gamma, k);
    *bearingDeg = 90 - planeRotation + gamma - phi / kDeg;
  };
  auto direction = [&](double* u, double* v) {
    // The square root makes (u, v) uniform over the unit disc, so half the showers lie within 45
    // deg of the zenith, where the squared sine is 0.5. A draw of 0.25 gives s = 0.5, a zenith
    // angle of 30 deg.
    const double s = std::sqrt(rng.Uniform(0, 1)), phi = rng.Uniform(-kPi, kPi);
    *u = s * std::cos(phi);
    *v = s * std::sin(phi);
  };
  for (int n = 0; n < 20000; ++n) {
    const double x = rng.Uniform(-20000, 20000), y = rng.Uniform(-20000, 20000);
    double u = 0, v = 0;
    direction(&u, &v);
    double lat = 0, lon = 0, az = 0, el = 0, bearing = 0, latRef = 0, lonRef = 0;
    quarn2azel(x, y, u, v, &lat, &lon, &az, &el);
    reference(x, y, std::atan2(v, u), &bearing, &latRef, &lonRef);
    // u and v are the horizontal parts of a unit vector, so their length is the sine of the zenith
    // angle.
    const double elRef = 90 - std::asin(std::sqrt(u * u + v * v)) / kDeg;
    auto where = [&] { return Fmt("x %.1f y %.1f u %.9f v %.9f", x, y, u, v); };
    frame.Add(HorizontalSeparationArcsec(az, el, bearing + 180, elRef), where);
    double u2 = 0, v2 = 0;
    azel2quarn(x, y, az, el, &u2, &v2);
    // The third component is restored to compare true angles on the sky. Near the horizon a small
    // change in u or v is a much larger angle: at 89 deg from the zenith about 57 times larger.
    const double a[3] = {u, v, std::sqrt(1 - u * u - v * v)},
                 b[3] = {u2, v2, std::sqrt(1 - u2 * u2 - v2 * v2)};
    back.Add(VectorSeparationArcsec(a, b), where);
  }
  for (int n = 0; n < 1000; ++n) {
    const Instant at = RandomInstant(rng, 0, kGPS2050);
    for (int k = 0; k < 10; ++k) {
      const double x = rng.Uniform(-20000, 20000), y = rng.Uniform(-20000, 20000);
      double u = 0, v = 0;
      direction(&u, &v);
      double ra = 0, dec = 0, bearing = 0, lat = 0, lon = 0, raRef = 0, decRef = 0;
      quarn2icrs(x, y, at.gps, u, v, &ra, &dec, &at.eop);
      reference(x, y, std::atan2(v, u), &bearing, &lat, &lon);
      eraASTROM astrom;
      // The context is built at the core's own latitude and longitude as GeographicLib gives them,
      // so it has to be made anew for each shower.
      ReferenceContext(at.gps, lat, lon, 1400, at.eop.fDUT1, at.eop.fXp, at.eop.fYp, &astrom);
      // The bearing already counts from the north through the east, so no half turn is added here,
      // unlike in the comparison with quarn2azel.
      ReferenceToIcrs(&astrom, bearing * kDeg, std::asin(std::sqrt(u * u + v * v)), &raRef,
                      &decRef);
      auto where = [&] { return Where(at) + Fmt(" x %.1f y %.1f u %.9f v %.9f", x, y, u, v); };
      sky.Add(SeparationArcsec(ra, dec, raRef, decRef), where);
      double u2 = 0, v2 = 0, zenith = 0, azimuth = 0;
      icrs2quarn(x, y, at.gps, ra, dec, &u2, &v2, &zenith, &azimuth, &at.eop);
      const double a[3] = {u, v, std::sqrt(1 - u * u - v * v)};
      // icrs2quarn answers twice, as angles in degrees and as u2, v2. This vector tests the
      // angles, and c tests u2 and v2 with the vertical part taken from the zenith angle.
      const double b[3] = {std::sin(zenith * kDeg) * std::cos(azimuth * kDeg),
                           std::sin(zenith * kDeg) * std::sin(azimuth * kDeg),
                           std::cos(zenith * kDeg)};
      const double c[3] = {u2, v2, std::cos(zenith * kDeg)};
      // The larger separation counts, so an error in either form of the answer shows.
      inverse.Add(std::fmax(VectorSeparationArcsec(a, b), VectorSeparationArcsec(a, c)), where);
    }
  }
  for (Tally* t : {&frame, &back, &sky, &inverse}) area.deviations.push_back(t->Finish());
  return area;
}

// Compares the galactic conversions with ERFA. The supergalactic ones are tested by round trip
// alone, which shows that two functions undo each other, not that their axes are right.
Area IcrsGalactic() {
  Area area;
  Rng rng(23);
  const char* range = "200000 pseudo-random directions uniform on the sphere";
  Tally toGal("icrs2gal - eraIcrs2g", "arcsec", range);
  Tally fromGal("gal2icrs - eraG2icrs", "arcsec", range);
  Tally superBack("supergal2icrs(icrs2supergal(direction)) - direction", "arcsec", range);
  Tally superGal("supergal2gal(gal2supergal(direction)) - direction", "arcsec", range);
  for (int n = 0; n < 200000; ++n) {
    // The same pair of numbers serves as an ICRS direction in one call and as a galactic one in
    // the next; each is uniform on the sphere.
    const double lon = rng.Uniform(0, 360), lat = std::asin(rng.Uniform(-1, 1)) / kDeg;
    auto where = [&] { return Fmt("lon %.9f lat %.9f", lon, lat); };
    double l = 0, b = 0, lRef = 0, bRef = 0, ra = 0, dec = 0, raRef = 0, decRef = 0;
    icrs2gal(lon, lat, &l, &b);
    eraIcrs2g(lon * kDeg, lat * kDeg, &lRef, &bRef);
    toGal.Add(SeparationArcsec(l, b, lRef / kDeg, bRef / kDeg), where);
    gal2icrs(lon, lat, &ra, &dec);
    eraG2icrs(lon * kDeg, lat * kDeg, &raRef, &decRef);
    fromGal.Add(SeparationArcsec(ra, dec, raRef / kDeg, decRef / kDeg), where);
    double sgl = 0, sgb = 0, lon2 = 0, lat2 = 0;
    icrs2supergal(lon, lat, &sgl, &sgb);
    supergal2icrs(sgl, sgb, &lon2, &lat2);
    superBack.Add(SeparationArcsec(lon, lat, lon2, lat2), where);
    gal2supergal(lon, lat, &sgl, &sgb);
    supergal2gal(sgl, sgb, &lon2, &lat2);
    superGal.Add(SeparationArcsec(lon, lat, lon2, lat2), where);
  }
  for (Tally* t : {&toGal, &fromGal, &superBack, &superGal}) area.deviations.push_back(t->Finish());
  return area;
}

// Sizes the effect of leaving something out: first the Earth orientation, then what separates the
// older shower functions from the ICRS ones. Both sides of each comparison are the library's, so
// these are differences between models, not errors against a reference.
Area IcrsSimplifications() {
  Area area;
  Rng rng(24);
  {
    const char* range =
        "2000 pseudo-random instants 1980 to 2050 at the site, 10 directions above "
        "the horizon at each";
    Tally dut1("azel2icrs with DUT1 = 0.9 s - with DUT1 = 0", "arcsec", range);
    Tally polar("azel2icrs with polar motion (0.3, 0.5) arcsec - without", "arcsec", range);
    // Each object sets just the quantity under test, so the two effects are measured apart. As a
    // scale, the Earth turns about 13.5 arcsec in 0.9 s, and the pole offset is hypot(0.3, 0.5) =
    // 0.58 arcsec.
    TEarthOrientation late, pole;
    late.fDUT1 = 0.9;
    pole.fXp = 0.3;
    pole.fYp = 0.5;
    for (int n = 0; n < 2000; ++n) {
      const double gps = rng.Uniform(0, kGPS2050);
      for (int k = 0; k < 10; ++k) {
        double az = 0, el = 0;
        RandomHorizontal(rng, &az, &el);
        auto where = [&] { return Fmt("gps %.3f az %.6f el %.6f", gps, az, el); };
        double ra = 0, dec = 0, ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
        azel2icrs(kSiteLat, kSiteLon, kSiteHeight, az, el, gps, &ra, &dec);
        azel2icrs(kSiteLat, kSiteLon, kSiteHeight, az, el, gps, &ra1, &dec1, &late);
        azel2icrs(kSiteLat, kSiteLon, kSiteHeight, az, el, gps, &ra2, &dec2, &pole);
        dut1.Add(SeparationArcsec(ra, dec, ra1, dec1), where);
        polar.Add(SeparationArcsec(ra, dec, ra2, dec2), where);
      }
    }
    area.deviations.push_back(dut1.Finish());
    area.deviations.push_back(polar.Finish());
  }
  // The fixed road against this one, a year at a time: showers at the site-plane origin as
  // TShowerParams puts them, zenith angles to 80 deg.
  struct Year {
    int year;
    double gpsFrom, gpsTo;
  };
  // Starts are 1 January 0h UTC in GPS seconds, so they carry the leap seconds of their time: 13
  // in 2002, 15 in 2011, 18 from 2017. The lengths are 365 days, and 366 for 2024.
  const Year years[] = {{2002, 693878413, 693878413 + 31536000},
                        {2011, 977875215, 977875215 + 31536000},
                        {2017, 1167264018, 1167264018 + 31536000},
                        {2024, 1388102418, 1388102418 + 31622400},
                        {2027, 1482796818, 1482796818 + 31536000}};
  // Each year has its own pair of tallies, so a difference that changes with the date stays
  // visible instead of merging into one worst value.
  for (const Year& y : years) {
    Tally radec(
        Fmt("quarn2radec - quarn2icrs, %d", y.year), "arcsec",
        Fmt("5000 pseudo-random showers in %d at the site-plane origin, zenith angles 0 to 80 "
            "deg",
            y.year));
    Tally gal(Fmt("quarn2gal - icrs2gal of quarn2icrs, %d", y.year), "arcsec",
              Fmt("the same showers"));
    for (int n = 0; n < 5000; ++n) {
      // Cut to a whole second before use, and the same value goes to both roads, so the rounding
      // adds nothing to the difference.
      const auto gps = static_cast<std::uint32_t>(rng.Uniform(y.gpsFrom, y.gpsTo));
      // Uniform in the zenith angle, not on the sky: half the showers lie within 40 deg, so the
      // median leans towards steep showers.
      const double theta = rng.Uniform(0, 80) * kDeg, phi = rng.Uniform(-kPi, kPi);
      // The older functions take the angles in radians, quarn2icrs the direction components; both
      // describe the same shower.
      const double u = std::sin(theta) * std::cos(phi), v = std::sin(theta) * std::sin(phi);
      double ra = 0, dec = 0, l = 0, b = 0, raIcrs = 0, decIcrs = 0, lIcrs = 0, bIcrs = 0;
      quarn2radec(0, 0, gps, theta, phi, &ra, &dec);
      quarn2gal(0, 0, gps, theta, phi, &l, &b, 2000);
      quarn2icrs(0, 0, gps, u, v, &raIcrs, &decIcrs);
      // Takes the ICRS result on to galactic coordinates, so that this comparison covers the whole
      // chain of quarn2gal.
      icrs2gal(raIcrs, decIcrs, &lIcrs, &bIcrs);
      auto where = [&] { return Fmt("gps %u theta %.6f phi %.6f", gps, theta, phi); };
      radec.Add(SeparationArcsec(ra, dec, raIcrs, decIcrs), where);
      gal.Add(SeparationArcsec(l, b, lIcrs, bIcrs), where);
    }
    area.deviations.push_back(radec.Finish());
    area.deviations.push_back(gal.Finish());
  }
  return area;
}

}  // namespace qzcref
