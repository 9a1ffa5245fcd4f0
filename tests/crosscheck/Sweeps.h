// Comparisons of the library with its reference libraries (ERFA, GeographicLib) over dense grids
// and pseudo-random samples. Each sweep returns the measured deviations; the cross-check tests
// hold them to stated tolerances and accuracy_report prints them as docs/accuracy.md, so both
// read the same measurement.
#ifndef QZC_TESTS_CROSSCHECK_SWEEPS_H
#define QZC_TESTS_CROSSCHECK_SWEEPS_H

#include <cstddef>
#include <string>
#include <vector>

namespace qzcref {

// Absolute deviations of one quantity from its reference over one range of inputs.
struct Deviation {
  std::string quantity;  // what is compared with what
  std::string unit;      // of worst and typical: "s", "arcsec", "mm", "days"
  std::string range;     // the inputs swept
  std::size_t samples = 0;
  double worst = 0;     // largest absolute deviation
  double typical = 0;   // median absolute deviation
  std::string worstAt;  // the input at which the worst deviation was met
};

// An exact comparison (integers, calendar fields): how many samples differ.
struct Mismatches {
  std::string quantity;
  std::string range;
  std::size_t samples = 0;
  std::size_t differing = 0;
  std::string firstAt;  // the first differing input, with both answers
};

// Everything one area measures, in the order the report prints it.
struct Area {
  std::vector<Deviation> deviations;
  std::vector<Mismatches> mismatches;
  const Deviation& Find(const std::string& quantityPrefix) const;  // aborts when absent
  const Mismatches& FindExact(const std::string& quantityPrefix) const;
};

// ct2lst against eraGmst82 (UTC taken as UT1 on both sides, the same split date).
Area SiderealTime();
// azel2radec against eraAe2hd with eraGmst82.
Area HorizontalToEquatorial();
// ecliptic_obliquity against eraObl80 and eraObl06; precess_coeffs against eraPrec76.
Area ObliquityAndPrecession();
// TQZSky's Julian date, nutation, obliquity and sidereal times against eraCal2jd, eraNut80,
// eraObl80 and eraGmst82 / eraGst94 (the calculator's UT taken as TT and UT1).
Area SkyPointCalculator();
// radec2gal, gal2radec and TQZSky::eq2gal against eraIcrs2g / eraG2icrs.
Area Galactic();
// LLtoUTM and UTMtoLL against GeographicLib: UTMUPS on WGS-84 in every zone and band, and
// TransverseMercator on the International ellipsoid (row 14).
Area UTM();
// The calendar functions against eraCal2jd and eraJd2cal, Gregorian dates 1582-10-15 to 9999.
Area Calendar();
// Leap, UNIXsecond and gps2jd against eraDat, every UTC day 1980-01-06 to 2047-12-31.
Area LeapSeconds();
// quarn2radec and quarn2gal against the same chain built from GeographicLib and ERFA, and
// against ERFA's full observed-to-ICRS transformation (eraAtoc13): the price of the library's
// simplifications.
Area ShowerChain();

}  // namespace qzcref

#endif
