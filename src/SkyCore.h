// Internal to the library (not installed, not exported): the sky at an instant, written once
// for every road. Three parts:
//   - the instant: a GPS second on the library's scales (UTC by the leap-second table in use,
//     TT, UT1 by the Earth-orientation policy), and the two rotation angles of the Earth, the
//     IAU 1982 mean sidereal time and the IAU 2000 Earth rotation angle;
//   - the site point: a site-plane point's geodetic position and the bearing of the plane's x
//     axis, one per-thread cache for every road;
//   - the sky frame: the of-date road of the shower record (local <-> mean equator and equinox
//     of the date, its galactic fold) and the rotation from the ICRS to the equator of an epoch.
// The ICRS road's astrometry (IcrsRoad.h) and the exposure (QZCExposure.cpp) build on it;
// the functions of QZClibrary.h that predate the ICRS road (ct2lst, quarn2radec) call it too.
#ifndef QZC_SKY_CORE_H
#define QZC_SKY_CORE_H

#include <cmath>
#include <cstdint>

#include "QZCIcrs.h"
#include "SiteConstants.h"
#include "TimeScale.h"

namespace kQZC::detail {

// --- The instant --------------------------------------------------------------------------------

constexpr double kTTMinusGPS = 51.184;  // TT - TAI = 32.184 s, TAI - GPS = 19 s
constexpr std::int64_t kSecondsPerDay = 86400;
// UTC days from J2000.0 of the GPS epoch: (jdBase - J2000) of ct2lst for gps2jd's base.
constexpr double kGPSEpochDaysFromJ2000 = kQZC::GPSEpochJD - kQZC::J2000;

// IAU 1982 mean sidereal time of Greenwich in degrees, not reduced, at d days of UT (UTC taken
// as UT1 on the of-date road) from J2000.0 (Aoki et al. 1982; Meeus, Astronomical Algorithms,
// eq. 12.4), t = d / 36525.
inline double MeanSiderealDegrees(double d) {
  const double t = d / kQZC::DaysPerCentury;
  return (360.98564736629 * d + 280.46061837) + t * t * (0.000387933 - t / 38710000);
}

// The Earth's rate of rotation in turns per day of UT1 (IAU 2000, eraEra00).
constexpr double kEarthTurnsPerDay = 1.00273781191135448;

// Earth rotation angle in turns, [0, 1), at the UT1 Julian date 2444244.5 + day + fraction:
// the IAU 2000 expression of eraEra00, 2 pi (0.7790572732640 + 1.00273781191135448 Du) with
// Du = JD(UT1) - 2451545.0, its whole turns dropped exactly. Du = n + g with n = day - 7300
// whole and g = fraction - 0.5; the whole days drop out of Du itself, and 0.00273781191135448 n
// is formed exactly from the constant split into a 26-bit head (exact times any |n| < 2^27)
// and its tail: so no fmod of a Julian date (eraEra00's costliest step) and no rounding of a
// product of some hundred turns.
inline double EarthRotationAngle(std::int64_t day, double fraction) {
  constexpr double kHead = 0.002737811882980168;  // 0.00273781191135448 = kHead + kTail
  constexpr double kTail = 2.8374312014550762e-11;
  const double n = static_cast<double>(day - 7300);
  const double g = fraction - 0.5;
  const double head = kHead * n;
  double turns =
      0.7790572732640 + g + 0.00273781191135448 * g + (head - std::floor(head)) + kTail * n;
  return turns - std::floor(turns);
}

// A count of seconds since the GPS epoch split into a two-part Julian date: whole days (exact)
// and the fraction of the day carried by `extra` seconds on top of the count's own.
inline void SplitDate(std::int64_t seconds, double extra, std::int64_t* day, double* fraction) {
  *day = seconds / kSecondsPerDay;
  std::int64_t second = seconds - *day * kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --*day;
  }
  *fraction = (static_cast<double>(second) + extra) / kSecondsPerDay;
}

// The instant of a GPS second with a fraction: GPS - UTC from the leap-second table in use
// (LeapAtGPS of the whole second), TT = GPS + 51.184 s, UT1 = UTC + dut1. Days count from the
// GPS epoch, the fraction of each day apart so that no digit of the second is lost.
struct TSkyInstant {
  int leap;
  std::int64_t ttDay, utDay;
  double ttFraction, utFraction;
};

// |gps| within 1e10 s (about 1663 to 2297) and a finite dut1; false, *at unset, otherwise.
// Inline: the ICRS road makes one for every conversion.
constexpr double kSkyGpsLimit = 1e10;
inline bool SkyInstantInRange(double gps, double dut1) {
  return std::fabs(gps) <= kSkyGpsLimit && std::isfinite(dut1);
}
// The instant with GPS - UTC given: `leap` must be LeapAtGPS(floor(gps)), which a caller that
// keys a cache on it has at hand (one lookup of the table the fewer).
inline bool MakeSkyInstantAtLeap(double gps, double dut1, int leap, TSkyInstant* at) {
  if (!SkyInstantInRange(gps, dut1)) return false;
  const double whole = std::floor(gps);
  const double fraction = gps - whole;
  const auto second = static_cast<std::int64_t>(whole);
  SplitDate(second, fraction + kTTMinusGPS, &at->ttDay, &at->ttFraction);
  at->leap = leap;
  SplitDate(second - at->leap, fraction + dut1, &at->utDay, &at->utFraction);
  return true;
}
inline bool MakeSkyInstant(double gps, double dut1, TSkyInstant* at) {
  if (!SkyInstantInRange(gps, dut1)) return false;
  // The library's leap-second table rules UTC, so a leap second added to it moves the sky.
  return MakeSkyInstantAtLeap(gps, dut1, LeapAtGPS(static_cast<std::int64_t>(std::floor(gps))), at);
}

// The Earth-orientation policy of every road: the values the caller gives, else those of the
// IERS table in use at that instant (kEOP::AtGPS: interpolated inside it, its first or last
// row held outside it), DUT1 = 0 and no polar motion when no table is loaded; NaN for a NaN
// gps. Thread-safe; some 10 ns.
TEarthOrientation DefaultEarthOrientation(double gps);
inline TEarthOrientation EarthOrientationAt(const TEarthOrientation* given, double gps) {
  return given != nullptr ? *given : DefaultEarthOrientation(gps);
}

// --- The site point -----------------------------------------------------------------------------

// The observer at a site-plane point: its geodetic position on WGS-84 (xy2ne, then UTMtoLL in
// the site's zone), degrees, and the north and east components of the plane's x axis.
struct TSitePoint {
  double lat, lon;
  double aN, aE;
};

// The position alone (what the of-date road needs), and the position with the axis (the ICRS
// road's exact site-plane frame). Showers come mostly at one point, so each thread keeps the
// last point and reuses it when the same bits come again: the same answer without the UTM
// inverse. Per thread: no lock, no sharing.
void SitePosition(double x, double y, double* lat, double* lon);
TSitePoint SitePointAt(double x, double y);

// --- The sky frame ------------------------------------------------------------------------------

// Of-date road: right ascension (degrees, [0, 360]) and declination of the mean equator and
// equinox of the date of the direction (theta, phi) of the site plane (radians, the shower
// record's) at whole GPS second gps, seen from plane point (x, y): quarn2radec.
void OfDateToSky(double x, double y, std::uint32_t gps, double theta, double phi, double* raDeg,
                 double* decDeg);

// Of-date road, the way back: zenith, azimuth (degrees), u and v of (ra, dec) in degrees at GPS
// second gps seen from (x, y); NaN for a gps that is not a whole number from 0 to 4294967295.
void OfDateToLocal(double gps, double raDeg, double decDeg, double x, double y, double local[4]);

// Of-date road: galactic l (degrees, folded into [-180, 180]) and b of a direction of the date
// in degrees, radec2gal(ra / 15, dec, 2000) as the shower record has it.
void OfDateGalactic(double raDeg, double decDeg, double* lDeg, double* bDeg);

// The rotation from the ICRS to the celestial intermediate system of the TT Julian date
// 2451545.0 + ttDays from J2000.0 (IAU 2006/2000A bias-precession-nutation, eraC2i06a): the
// equator of that epoch with its CIO as the origin of right ascension.
void IcrsToEquatorOfEpoch(double ttDaysFromJ2000, double rotation[3][3]);

}  // namespace kQZC::detail

#endif
