/// @file
/// TQZSky: the sky point calculator, and the site's instance gQZSky (@ref skycalc).
#ifndef QZC_TQZSKY_H
#define QZC_TQZSKY_H

#include <cstdint>

#include "QZCExport.h"

class TShowerParams;

/// @addtogroup skycalc
/// @{

/// The sky point calculator. Follows one horizontal direction at one UT instant at the site
/// through the Julian date, nutation and obliquity, Greenwich apparent sidereal time and
/// equatorial coordinates to galactic coordinates, keeping every step in its fields.
///
/// It is a road of its own beside the free functions of QZClibrary: its own Julian date, its
/// own low-precision nutation series and sidereal time (Meeus, Astronomical Algorithms, 1st ed.
/// ch. 11 and 21; Duffett-Smith), and its own galactic pole (ra 192.85, dec 27.133 deg; node at
/// ra 282.85, l 32.933 deg), so results differ slightly from radec2gal's: against ERFA its
/// sidereal time is within 0.18 s of time from 1900 to 2100, its galactic frame within 40
/// arcsec of eraIcrs2g, its sky direction within 34 arcmin of the ICRS from 1980 to 2040
/// ([docs/accuracy.md](@ref accuracy-sky-point-calculator-tqzsky)).
///
/// Conventions: angles in degrees; azimuth from the south, positive towards the west; the site
/// longitude fLong is positive towards the **west** (default 69.25, latitude fLat -35.25). Set
/// fLong and fLat before SetPoint to use another site.
///
/// Nothing is validated: out-of-range dates and angles run through the formulas, and NaN angles
/// give NaN outputs. fDec and fGalB lie in [-90, 90]: where rounding carries their sine a unit
/// past +-1 (at the zenith, at a pole) it is taken as +-1 rather than giving NaN. The calendar
/// sums are formed in 64-bit integers, so every int date gives a defined Julian date.
///
/// Not thread-safe per object: SetPoint rewrites the whole object, so one object (gQZSky above
/// all) must not be used from two threads at once. Distinct objects may be used concurrently.
class QZC_EXPORT TQZSky {
 public:
  /// A UT calendar date and time of day.
  struct Date {
    std::int32_t year;   ///< full year
    std::int32_t month;  ///< 1 to 12
    std::int32_t day;    ///< day of the month
    double hour;         ///< UT time of day, decimal hours
  };

  /// The default site; every other field zero.
  TQZSky();
  ~TQZSky();  ///< Nothing to release.

  /// Puts a horizontal direction at a UT date and time on the sky. The azimuth is folded once:
  /// below -180 it gains 360, then above 180 it loses 360 (so 190 becomes -170; 180 and -180
  /// stay). Then fJD, nut(), fGST, ho2eq(), eq2gal().
  /// @param[in] year full year (UT)
  /// @param[in] month 1 to 12
  /// @param[in] day day of the month
  /// @param[in] hour hours
  /// @param[in] minute minutes
  /// @param[in] second seconds
  /// @param[in] az azimuth, degrees from the south, positive towards the west
  /// @param[in] alt altitude above the horizon, degrees
  void SetPoint(int year, int month, int day, int hour, int minute, int second, double az,
                double alt);
  /// Puts a site-plane direction at a Unix second on the sky: az = -90 - phi, alt = 90 - theta
  /// in degrees, the date broken down in UTC (reentrantly). A Unix second whose year the C
  /// library cannot represent sets fDate to {0, 0, 0, NaN} and every other output field to NaN.
  /// @param[in] unixSecond seconds since 1970-01-01 00:00:00 UTC
  /// @param[in] theta zenith angle, **radians**
  /// @param[in] phi site-plane azimuth, **radians**, from x (east) towards y (north)
  void SetPoint(long unixSecond, double theta, double phi);
  /// Puts a shower on the sky: its Phi and Theta at kVornUtil::UNIXsecond(fGPSSecond).
  /// @param[in] shower the shower record
  void SetPoint(const TShowerParams& shower);

  /// Julian date of a UT date (Gregorian from 1582-10-15, Julian before; January and February
  /// count as months 13 and 14 of the year before). 2451545.0 for 2000-01-01 12 h. The integer
  /// parts truncate toward zero (Meeus's INT for positive values), so dates before March of
  /// year 1 whose shifted year is not a multiple of 4 come out up to a day late.
  /// @param[in] date the UT date and time of day
  /// @return the Julian date, days (UT)
  double ut2jd(Date date) const;
  /// Greenwich mean sidereal time of fDate, not reduced. Rate 366.25/365.25 per solar hour.
  /// @return hours, up to about 48, negative before 1900
  double ut2gmst() const;
  /// Greenwich apparent sidereal time: fmod(ut2gmst() + dpsi cos(eps) / 15, 24), which keeps
  /// the sign of a negative mean sidereal time. Reads fDeltaPsi and fEps.
  /// @return hours, (-24, 24)
  double ut2gst() const;
  /// Sets fDeltaPsi, fDeltaEps, fSunLong and fEps: the nutation in longitude and obliquity, the
  /// Sun's true longitude and the obliquity (including the nutation term 0.00256 cos(Omega))
  /// at fJD, T in Julian centuries from 1900 January 0.5.
  void nut();
  /// Sets fRA, fDec from fAz, fAlt, fLat, fLong and fGST; fRA in [0, 360] for any non-negative
  /// sidereal time and |fLong| <= 180.
  void ho2eq();
  /// Sets fGalL in (-180, 180] and fGalB from fRA, fDec.
  void eq2gal();

  Date fDate;        ///< UT date and time of the point
  double fDeltaPsi;  ///< nutation in longitude, degrees
  double fDeltaEps;  ///< nutation in obliquity, degrees
  double fSunLong;   ///< true geometric longitude of the Sun, degrees (not reduced to [0, 360))
  double fEps;       ///< obliquity of the ecliptic, degrees
  double fRA;        ///< right ascension, **degrees**, [0, 360]
  double fDec;       ///< declination, degrees
  double fLong;      ///< site longitude, degrees, positive towards the **west**
  double fLat;       ///< site latitude, degrees, north positive
  double fAz;        ///< azimuth, degrees from the south towards the west
  double fAlt;       ///< altitude above the horizon, degrees
  double fGalL;      ///< galactic longitude, degrees, (-180, 180]
  double fGalB;      ///< galactic latitude, degrees
  double fJD;        ///< Julian date of the point (UT), days
  double fGST;       ///< Greenwich apparent sidereal time, **hours**
};

/// The calculator of the site, constructed when the library is loaded. Shared mutable state,
/// not locked: serialise its use across threads.
extern QZC_EXPORT TQZSky gQZSky;

/// @}

#endif
