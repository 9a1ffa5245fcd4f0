// QZClibrary: the Julian date of a GPS second and the conversions between Unix seconds, GPS
// seconds and calendar dates. The leap seconds and the UTC counts come from TimeScale.
#include <cmath>
#include <cstdint>

#include "QZClibrary.h"
#include "SiteConstants.h"
#include "TimeScale.h"

// --- Julian date of a GPS second -------------------------------------------------------------

void gps2jd(std::uint32_t gps, double* jdBase, double* jdDays) {
  const std::int64_t utcSeconds = kQZC::detail::UTCCountAtGPS(gps);
  *jdBase = kQZC::GPSEpochJD;
  *jdDays = static_cast<double>(utcSeconds) / kQZC::SecondsPerDay;
}

void gps2jd(std::uint32_t gps, double* jd) {
  double base = 0, days = 0;
  gps2jd(gps, &base, &days);
  *jd = days + base;
}

// --- Epochs: Unix seconds, GPS seconds and calendar dates ------------------------------------

void unix2jd(double unixSecond, double* jd) { *jd = unixSecond / 3600 / 24 + kQZC::UnixEpochJD; }

void jd2unix(double jd, double* unixSecond) {
  *unixSecond = (jd - kQZC::UnixEpochJD) * kQZC::SecondsPerDay;
}

namespace {

// Whole day of the month of jd2date's day with fraction, 0 where that is NaN.
int WholeDay(double day) { return std::isfinite(day) ? static_cast<int>(std::floor(day)) : 0; }

}  // namespace

void unix2date(double unixSecond, int* year, int* month, int* day, double* hours) {
  double jd = 0, dayWithFraction = 0;
  unix2jd(unixSecond, &jd);
  jd2date(jd, year, month, &dayWithFraction);
  *day = WholeDay(dayWithFraction);
  int h = 0, m = 0;
  double s = 0;
  day2hms(dayWithFraction, &h, &m, &s);
  *hours = h + m / 60.0 + s / 3600.0;
}

void gps2utcdate(double gps, int* year, int* month, int* day, double* hours, int leap) {
  const double jd = (gps - leap) / kQZC::SecondsPerDay + kQZC::GPSEpochJD;
  double dayWithFraction = 0;
  jd2date(jd, year, month, &dayWithFraction);
  int h = 0, m = 0;
  double s = 0;
  day2hms(dayWithFraction, &h, &m, &s);
  *day = WholeDay(dayWithFraction);
  *hours = hms2day(h, m, s) * 24;
}

void date2gps(int year, int month, int day, int hour, int minute, int second,
              std::uint64_t& count) {
  count = kQZC::detail::UTCCountOfDate(year, month, day, hour, minute, second);
}
