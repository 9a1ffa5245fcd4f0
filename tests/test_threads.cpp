// Concurrency: every function documented as safe to call from several threads at once runs
// from eight threads over shared inputs, each thread starting at a different function so
// that different functions and the same function overlap, and every answer must equal the
// single-threaded one bit for bit. Excluded, as documented: writes to kVornUtil::LeapVal and
// one TQZSky object (gQZSky included) in two threads; here each thread has its own
// calculator and only thread 0 uses gQZSky. Under ThreadSanitizer (preset tsan) a data race
// fails the test as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCBatch.h"
#include "QZCExposure.h"
#include "QZCVersion.h"
#include "QZClibrary.h"
#include "TQZSky.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

namespace {

// What one job computes: numbers compared bit for bit, and texts.
struct Results {
  // Doubles are kept as their 64-bit patterns, in the same list as the integers. Comparing
  // patterns makes a NaN equal to the same NaN and tells -0.0 from 0.0, neither of which == on
  // doubles would do.
  std::vector<std::uint64_t> bits;
  std::string text;

  void Add(double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    bits.push_back(b);
  }
  // The cast wraps negative values modulo 2^64, so -1 becomes the pattern with all 64 bits set and
  // different inputs still give different entries.
  void Add(std::int64_t x) { bits.push_back(static_cast<std::uint64_t>(x)); }
  // Needed for plain int arguments: int converts equally well to double and to std::int64_t, so
  // without this overload such a call would be ambiguous.
  void Add(int x) { Add(static_cast<std::int64_t>(x)); }
  // The separator keeps the borders between texts, so that "ab" then "c" gives "ab|c|" and not the
  // same text as "a" then "bc".
  void Add(const std::string& s) { text += s + '|'; }
  // Numbers and texts are each compared in the order they were added, so a job must add its
  // answers in the same order whatever thread runs it. How numbers and texts interleave is not
  // recorded.
  bool operator==(const Results& o) const { return bits == o.bits && text == o.text; }
};

// The same Job object is called by several threads at once, so run must keep no changing state of
// its own. The lambdas below capture nothing; what differs between calls is the Results they fill
// and the thread number.
struct Job {
  const char* name;
  std::function<void(Results&, int thread)> run;
};

// --- Shared inputs: ordinary values, edges and a few hostile ones ---------------------------------

std::vector<double> Grid(double from, double to, int n) {
  // Returns n evenly spaced values with both ends included. n must be at least 2, because n = 1
  // would divide 0 by 0 and yield NaN. Grid(-400, 400, 11) steps by 800 / 10 = 80, giving -400,
  // -320 and so on up to 400.
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(from + (to - from) * i / (n - 1));
  return v;
}

// Nine latitudes 179 / 8 = 22.375 degrees apart. The ends stop half a degree short of the poles
// and the fifth value is exactly the equator.
const std::vector<double> kLats = Grid(-89.5, 89.5, 9);
const std::vector<double> kLons = Grid(-179, 179, 7);
// The range goes past a full turn in both directions, so the functions also get angles that have
// to be wrapped.
const std::vector<double> kAngles = Grid(-400, 400, 11);
// Days counted from the reference Julian date that the callers pass along, 2444244.5. Negative and
// absurdly large values belong here too: their answers need not mean anything, only be repeatable.
const std::vector<double> kDays = {0, 0.5, 8000.25, 11574.0739004629, 20000.37, -365.25, 1e100};
// 2299159.5 and 2299160.5 are the midnights on either side of the change from the Julian to the
// Gregorian calendar in October 1582.
const std::vector<double> kJDs = {0,       2299159.5,  2299160.5, 2444244.5,
                                  2451545, 2460000.75, -1e6,      1e300};
// Both limits of int, and seconds at leap seconds: 46828800 is 542 days of 86400 s after the GPS
// epoch, the leap second at the end of June 1981, and 46828801 is the second after it.
const std::vector<int> kGPS = {INT_MIN,    -5,         0,          46828800, 46828801,
                               1000000000, 1119744016, 1167264018, INT_MAX};
// The last two values do not fit in a signed int, so code that narrowed the second to int on the
// way would meet them as negative numbers.
const std::vector<std::uint32_t> kGPSUnsigned = {0,          46828801,    1000000000,
                                                 1167264018, 2147483648u, 4294967295u};
// Chosen around calendar rules: the years at the 1582 reform, 1900 as a century year without a
// leap day, 2000 as one with it, and INT_MAX, where adding to the year would overflow an int.
const std::vector<int> kYears = {-4712, 0,    333,  1500, 1582, 1583,
                                 1900,  1954, 1980, 2000, 2038, INT_MAX};
const std::vector<std::string> kDateTexts = {
    "2011-09-14 01:46:25", "2015-07-01 00:00:00", "1980-01-06 00:00:00", "2011/09/14T01:46:25",
    "1979-12-31 23:59:59", "1980-01-01 00:00:00", "2011-09-14",          "2048-01-24 03:14:07"};
const std::vector<std::string> kZones = {"19H", "19N", "19", "19h",
                                         "-5",  "60X", "",   "99999999999H"};

// Builds a record with its direction cosines, core position, GPS second and the covariance entries
// used below. The variances 1e-4 and 2e-4 with covariance 3e-5 form a valid matrix, since 2e-8
// exceeds 9e-10.
TShowerParams SharedRecord(double u, double v) {
  TShowerParams s;
  s.fU = u;
  s.fV = v;
  s.fX = 1200;
  s.fY = -800;
  s.fGPSSecond = 1000000000;
  s.fCov[1][1] = 1e-4;
  s.fCov[2][2] = 2e-4;
  s.fCov[1][2] = 3e-5;
  return s;
}

// The directions cover the cases of u² + v²: 0 at the zenith, 0.25, about 1 at the horizon, 0.64 +
// 0.3721 = 1.0121 just outside the unit circle, and 0.5. Workers only read these records; a job
// that changes one must copy it first.
const std::vector<TShowerParams> kRecords = {SharedRecord(0, 0), SharedRecord(0.3, -0.4),
                                             SharedRecord(-0.6, 0.8), SharedRecord(0.8, 0.61),
                                             SharedRecord(0.5, 0.5)};

// The shared records at each unsigned GPS second, as the columns of showers2sky.
struct SkyColumns {
  // The columns are parallel: entry i of each vector belongs to the same row, so they must all
  // keep the same length.
  std::vector<std::uint32_t> gps;
  std::vector<double> u, v, covUU, covVV, covUV;
};
// Filled by a lambda called on the spot so that the object can be const. It reads kGPSUnsigned and
// kRecords and must stay below them, as globals of one source file are initialised in the order
// they are defined.
const SkyColumns kSkyColumns = [] {
  SkyColumns c;
  // The second is the outer loop and the record the inner one, so 6 seconds times 5 records give
  // 30 rows, and record s at second g is row 5 * g + s.
  for (std::uint32_t g : kGPSUnsigned) {
    for (const TShowerParams& s : kRecords) {
      c.gps.push_back(g);
      c.u.push_back(s.fU);
      c.v.push_back(s.fV);
      c.covUU.push_back(s.fCov[1][1]);
      c.covVV.push_back(s.fCov[2][2]);
      c.covUV.push_back(s.fCov[1][2]);
    }
  }
  return c;
}();

// --- The jobs, one or a few per family ---------------------------------------------------------

std::vector<Job> Jobs() {
  // The order of this list fixes which jobs the threads begin with, because the test derives its
  // starting points from the index.
  std::vector<Job> jobs;
  jobs.push_back({"Leap, UNIXsecond, UTCsecond (reading LeapVal)", [](Results& r, int) {
                    for (int g : kGPS) {
                      r.Add(kVornUtil::Leap(g));
                      r.Add(kVornUtil::UNIXsecond(g));
                      r.Add(static_cast<std::int64_t>(kVornUtil::UTCsecond(g)));
                    }
                  }});
  jobs.push_back({"UTC2Date, GPS2Date, Date2UTC", [](Results& r, int) {
                    // 315964800 is the GPS epoch in Unix time and 253402300799 the last second of
                    // the year 9999. The list compiles only where long has 64 bits: elsewhere that
                    // literal would have another type than its neighbours.
                    for (long u : {0L, 315964800L, 1315964785L, -1L, 253402300799L, LONG_MAX}) {
                      int f[6] = {0, 0, 0, 0, 0, 0};
                      kVornUtil::UTC2Date(u, f[0], f[1], f[2], f[3], f[4], f[5]);
                      kVornUtil::UTC2Date(u, f[0], f[1], f[2], f[3], f[4]);
                      kVornUtil::UTC2Date(u, f[0], f[1], f[2]);
                      for (int x : f) r.Add(x);
                    }
                    for (std::uint32_t g : kGPSUnsigned) {
                      int f[6] = {0, 0, 0, 0, 0, 0};
                      kVornUtil::GPS2Date(g, f[0], f[1], f[2], f[3], f[4], f[5]);
                      for (int x : f) r.Add(x);
                    }
                    for (int y : kYears) {
                      // 32 is beyond any day or month, so this call covers input that is out of
                      // range, while the next one uses an ordinary date and leaves out the last
                      // argument.
                      r.Add(static_cast<std::int64_t>(kVornUtil::Date2UTC(32, 1, y, 5)));
                      r.Add(static_cast<std::int64_t>(kVornUtil::Date2UTC(6, 1, y)));
                    }
                  }});
  jobs.push_back({"UTCDate", [](Results& r, int) {
                    for (int g : kGPS) r.Add(kVornUtil::UTCDate(g));
                  }});
  jobs.push_back({"StringDate2GPS and date2gps (console line and exceptions included)",
                  [](Results& r, int) {
    for (const std::string& text : kDateTexts) {
      // A start value other than 0 makes the record show whether the output was written or left
      // alone, also when the call ends in an exception.
      std::uint64_t gps = 7;
      try {
        kVornUtil::StringDate2GPS(text, gps);
      } catch (const std::out_of_range& e) {
        // The message is part of the answer, so it too must be the same in every thread. Only
        // std::out_of_range is caught: another exception leaving a worker thread would end the
        // whole process.
        r.Add(std::string(e.what()));
      }
      r.Add(static_cast<std::int64_t>(gps));
    }
    for (int y : {1979, 1980, 2011, 2048, INT_MAX}) {
      // As with gps above, 9 marks an output that the call did not write.
      std::uint64_t count = 9;
      try {
        date2gps(y, 9, 14, 1, 46, 25, count);
      } catch (const std::out_of_range& e) {
        r.Add(std::string(e.what()));
      }
      r.Add(static_cast<std::int64_t>(count));
    }
                  }});
  jobs.push_back({"gps2jd", [](Results& r, int) {
                    for (std::uint32_t g : kGPSUnsigned) {
                      double base = 0, days = 0, jd = 0;
                      gps2jd(g, &base, &days);
                      gps2jd(g, &jd);
                      r.Add(base);
                      r.Add(days);
                      r.Add(jd);
                    }
                  }});
  jobs.push_back({"date2jd, jd2date, date2mjd, dateinterval, daynamefromdate", [](Results& r, int) {
                    for (int y : kYears) {
                      for (int m : {1, 2, 10, 12, 13}) {
                        for (double d : {1.5, 4.81, 15.0, 31.99}) {
                          // The outputs start at fixed values, so that one a function leaves
                          // untouched for a bad date, such as month 13, still gives the same
                          // record each time and not an uninitialised value.
                          double jd = 0, jd4 = 0, mjd = 0, day = 0;
                          int yy = 0, mm = 0;
                          date2jd(y, m, d, &jd);
                          // This form takes the whole day and the day with its fraction
                          // separately: 4.81 is passed as 4 and 4.81.
                          date2jd(y, m, static_cast<int>(d), d, &jd4);
                          jd2date(jd, &yy, &mm, &day);
                          date2mjd(y, m, d, &mjd);
                          r.Add(jd);
                          r.Add(jd4);
                          r.Add(yy);
                          r.Add(mm);
                          r.Add(day);
                          r.Add(mjd);
                          r.Add(dateinterval(y, m, d, 1980, 1, 6.0));
                          r.Add(dateinterval(jd, mjd));
                          r.Add(daynamefromdate(y, m, d));
                        }
                      }
                    }
                  }});
  jobs.push_back({"leapyear, date2daynumber, daynumber2date, easterdate (per-thread cache)",
                  [](Results& r, int thread) {
    // Each thread walks the years from a different start, so that the Easter caches of the
    // threads hold different years at the same moment.
    const std::size_t n = kYears.size();
    // Six answers per year, stored by the year's place in kYears and not in the order of the walk.
    // Without this, threads that start at different years would record the same answers in a
    // different order and fail the comparison.
    std::vector<int> answers(6 * n);
    for (std::size_t i = 0; i < n; ++i) {
      // Thread 3 begins with k = 3, the year 1500, and writes entries 18 to 23. After the last
      // year k wraps to 0, so each year is visited once.
      const std::size_t k = (i + static_cast<std::size_t>(thread)) % n;
      const int y = kYears[k];
      int em = 0, ed = 0, month = 0, day = 0;
      easterdate(y, &em, &ed);
      easterdate(y, &em, &ed);  // from the cache
      // The date of day 60 depends on whether the year has a leap day, so it checks the leap rule
      // as well.
      daynumber2date(y, 60, &month, &day);
      const int row[6] = {leapyear(y), date2daynumber(y, 11, 14), em, ed, month, day};
      std::copy(row, row + 6, answers.begin() + static_cast<std::ptrdiff_t>(6 * k));
    }
    for (int a : answers) r.Add(a);
                  }});
  jobs.push_back({"sexa2dec, dec2sexa, hms2day, day2hms", [](Results& r, int) {
                    // -0.5 and -0.25 have a whole part of 0, which cannot carry the sign in an
                    // int. The values just below 2 and 24 are there for seconds that come close to
                    // 60, and 1e300 is far beyond the range of int.
                    for (double x : {1.5, -1.5, -0.5, 10.25, 1.9999999999999, 23.99999999999999,
                                     0.75, -0.25, 1e300}) {
                      int a = 0, b = 0;
                      double c = 0;
                      dec2sexa(x, &a, &b, &c);
                      r.Add(a);
                      r.Add(b);
                      r.Add(c);
                      // Converts back from the three parts just recorded, so an error in the split
                      // shows up here too.
                      r.Add(sexa2dec(a, b, c));
                      day2hms(x, &a, &b, &c);
                      r.Add(a);
                      r.Add(b);
                      r.Add(c);
                      r.Add(hms2day(a, b, c));
                    }
                  }});
  jobs.push_back({"unix2jd, jd2unix, unix2date, gps2utcdate", [](Results& r, int) {
                    for (double u : {0.0, 86399.0, 315964800.0, 1315964785.0, -1e9, 1e15}) {
                      double jd = 0, back = 0, hours = 0;
                      int y = 0, m = 0, d = 0;
                      unix2jd(u, &jd);
                      jd2unix(jd, &back);
                      unix2date(u, &y, &m, &d, &hours);
                      r.Add(jd);
                      r.Add(back);
                      r.Add(y);
                      r.Add(m);
                      r.Add(d);
                      r.Add(hours);
                      gps2utcdate(u, &y, &m, &d, &hours, 15);
                      r.Add(y);
                      r.Add(m);
                      r.Add(d);
                      r.Add(hours);
                    }
                  }});
  jobs.push_back({"mod, ct2lst, radec2azel, azel2radec", [](Results& r, int) {
                    for (double a : kAngles) {
                      r.Add(mod(a, 360));
                      r.Add(mod(a, 24));
                    }
                    for (double lat : kLats) {
                      for (double lon : kLons) {
                        for (double days : kDays) {
                          double lst = 0, az = 0, el = 0, ra = 0, dec = 0;
                          ct2lst(lon, days, &lst, 2444244.5);
                          // The azimuth and elevation found here are the input of the next call,
                          // so the two conversions form a round trip. lat / 2 keeps the
                          // declination within ±44.75 degrees.
                          radec2azel(lat, lon, 5.5, lat / 2, days, &az, &el, 2444244.5);
                          azel2radec(lat, lon, az, el, days, &ra, &dec, 2444244.5);
                          r.Add(lst);
                          r.Add(az);
                          r.Add(el);
                          r.Add(ra);
                          r.Add(dec);
                        }
                      }
                    }
                  }});
  jobs.push_back({"galactic and ecliptic frames (console line included)", [](Results& r, int) {
                    for (double lon : kAngles) {
                      for (double lat : kLats) {
                        // -1 marks the outputs as not yet written. Both variables are reused by
                        // all the calls below, so a call that writes nothing would record what the
                        // call before it left.
                        double a = -1, b = -1;
                        gal2radec(lon, lat, &a, &b, 2000);
                        r.Add(a);
                        r.Add(b);
                        // Input and output are the same variables: the equatorial direction just
                        // found is replaced by the galactic one made from it.
                        radec2gal(a, b, &a, &b, 2000);
                        r.Add(a);
                        r.Add(b);
                        gal2ecl(lon, lat, &a, &b, 1950);
                        r.Add(a);
                        r.Add(b);
                        ecl2gal(lon, lat, &a, &b, 2000);
                        r.Add(a);
                        r.Add(b);
                        ecl2radec(lon, lat, &a, &b, 1950);  // the obliquity of 1950
                        r.Add(a);
                        r.Add(b);
                        // Dividing by 15 turns degrees into hours of right ascension, as 360 / 15
                        // = 24.
                        radec2ecl(lon / 15, lat, &a, &b, 2000);
                        r.Add(a);
                        r.Add(b);
                      }
                    }
                    // Two different start values, so that the record would also show the outputs
                    // being swapped.
                    double a = -1, b = -2;
                    radec2gal(1, 2, &a, &b,
                              1950);  // the console line; the outputs stay as they were
                    r.Add(a);
                    r.Add(b);
                    for (double jd : kJDs) r.Add(ecliptic_obliquity(jd));
                    // From INT_MIN to 2488070 the span is 2149971718 days, more than an int can
                    // hold.
                    for (int from : {2451545, 0, INT_MIN}) {
                      double zeta = 0, z = 0, theta = 0;
                      precess_coeffs(from, 2488070, &zeta, &z, &theta);
                      r.Add(zeta);
                      r.Add(z);
                      r.Add(theta);
                    }
                  }});
  jobs.push_back({"ecl2azel, azel2ecl, gal2azel, azel2gal", [](Results& r, int) {
                    for (double lat : kLats) {
                      for (double angle : kAngles) {
                        // All four conversions get the same pair of angles, read as a direction in
                        // whichever frame the function starts from. lat / 3 keeps the second angle
                        // within ±30 degrees.
                        double a = -1, b = -1;
                        ecl2azel(lat, -69.25, angle, lat / 3, 11574.07, &a, &b, 2444244.5);
                        r.Add(a);
                        r.Add(b);
                        azel2ecl(lat, -69.25, angle, lat / 3, 11574.07, &a, &b, 2444244.5);
                        r.Add(a);
                        r.Add(b);
                        gal2azel(lat, -69.25, angle, lat / 3, 11574.07, &a, &b, 2444244.5, 2000);
                        r.Add(a);
                        r.Add(b);
                        azel2gal(lat, -69.25, angle, lat / 3, 11574.07, &a, &b, 2444244.5, 2000);
                        r.Add(a);
                        r.Add(b);
                      }
                    }
                  }});
  jobs.push_back({"quarn2radec, quarn2gal", [](Results& r, int) {
                    for (double x : {0.0, 1000.0, -2500.0}) {
                      for (double y : {0.0, 2000.0}) {
                        for (std::uint32_t g : kGPSUnsigned) {
                          // Includes theta 0, where the direction is vertical whatever phi is, and
                          // with phi 7.0 an angle of more than a full turn.
                          for (double theta : {0.0, 0.5, 1.2}) {
                            for (double phi : {0.0, 1.5707963267948966, -2.5, 7.0}) {
                              double ra = 0, dec = 0, l = 0, b = 0;
                              quarn2radec(x, y, g, theta, phi, &ra, &dec);
                              quarn2gal(x, y, g, theta, phi, &l, &b, 2000);
                              r.Add(ra);
                              r.Add(dec);
                              r.Add(l);
                              r.Add(b);
                            }
                          }
                        }
                      }
                    }
                  }});
  jobs.push_back({"LLtoUTM, UTMtoLL, UTMLetterDesignator, Ellipsoid, EllipsoidRow, Version",
                  [](Results& r, int) {
    for (int row : {23, 0, 5, 24}) {
      for (double lat : kLats) {
        for (double lon : kLons) {
          double n = 0, e = 0, la = 0, lo = 0;
          std::string zone;
          LLtoUTM(row, lat, lon, n, e, zone);
          // Takes the northing, easting and zone that LLtoUTM has just produced, so the way back
          // depends on all three outputs of the way there.
          UTMtoLL(row, n, e, zone, la, lo);
          r.Add(n);
          r.Add(e);
          r.Add(zone);
          r.Add(la);
          r.Add(lo);
          r.Add(static_cast<int>(UTMLetterDesignator(lat)));
        }
      }
      // The position stays fixed and only the zone text varies, from a complete one to an empty
      // one and one whose number does not fit in an int.
      for (const std::string& zone : kZones) {
        double la = 0, lo = 0;
        UTMtoLL(row, 6099203, 477256, zone, la, lo);
        r.Add(la);
        r.Add(lo);
      }
    }
    const Ellipsoid e(23, "WGS-84", 6378137, 0.00669438);
    r.Add(e.name);
    // Runs from one below the first row to one past the last, so both ends of the table are
    // probed. A null result is recorded as "none", since reading its name would dereference a null
    // pointer.
    for (int row = -1; row <= kQZC::EllipsoidCount; ++row) {
      const Ellipsoid* tabled = kQZC::EllipsoidRow(row);
      r.Add(tabled != nullptr ? tabled->name : std::string("none"));
    }
    r.Add(std::string(kQZC::Version()));
                  }});
  jobs.push_back({"ne2xy, xy2ne, nea2xyz", [](Results& r, int) {
                    for (double a : Grid(-1e4, 1e4, 21)) {
                      for (double b : Grid(-1e4, 1e4, 11)) {
                        double x = 0, y = 0, z = 0, n = 0, e = 0, dn = 0, de = 0;
                        ne2xy(6099203 + a, 477256 + b, &x, &y);
                        xy2ne(x, y, &n, &e);
                        xy2ne(a, b, -3, 4, &n, &e, &dn, &de);
                        nea2xyz(6099203 + a, 477256 + b, 1500, &x, &y, &z);
                        r.Add(x);
                        r.Add(y);
                        r.Add(z);
                        r.Add(n);
                        r.Add(e);
                        r.Add(dn);
                        r.Add(de);
                      }
                    }
                  }});
  jobs.push_back({"TShowerParams, const methods on shared records", [](Results& r, int) {
                    // The reference is const and no copy is made, so all threads call the methods
                    // on the same objects at the same time, and the compiler admits only const
                    // methods.
                    for (const TShowerParams& s : kRecords) {
                      r.Add(s.Phi("rad"));
                      r.Add(s.Theta("deg"));
                      r.Add(s.LocalPhi("deg"));
                      r.Add(s.LocalTheta("rad"));
                      r.Add(s.W());
                      r.Add(s.Northing());
                      r.Add(s.Easting());
                      r.Add(s.Ra());
                      r.Add(s.Dec());
                      r.Add(s.L());
                      r.Add(s.B());
                      r.Add(s.dPhi("deg"));
                      r.Add(s.dTheta("rad"));
                    }
                  }});
  jobs.push_back(
      {"showers2sky and sky2local on both roads over shared columns, each thread its "
       "own outputs",
       [](Results& r, int) {
    const SkyColumns& c = kSkyColumns;
    TShowerColumns in;
    in.count = c.gps.size();
    // The columns point straight into the shared vectors, so every thread reads the same memory.
    // Those vectors must not be resized while a batch runs.
    in.gps = {c.gps.data(), 1};
    in.u = {c.u.data(), 1};
    in.v = {c.v.data(), 1};
    in.covUU = {c.covUU.data(), 1};
    in.covVV = {c.covVV.data(), 1};
    in.covUV = {c.covUV.data(), 1};
    for (const TSkyFrame frame : {TSkyFrame::kOfDate, TSkyFrame::kICRS}) {
      TBatchOptions options;
      options.frame = frame;
      std::vector<double> out[10];
      // Each output gets its full length before its address is taken below. Resizing one later
      // could move its storage and leave the batch writing through a stale pointer.
      for (auto& o : out) o.resize(in.count);
      showers2sky(in,
                  {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(),
                   out[5].data(), out[6].data(), out[7].data(), out[8].data(), out[9].data()},
                  options);
      for (const auto& o : out)
        for (double x : o) r.Add(x);
      // The way back from the directions just found, at the same seconds.
      std::vector<double> gps(c.gps.begin(), c.gps.end()), back[4];
      for (auto& o : back) o.resize(in.count);
      TSkyColumns sky;
      sky.count = in.count;
      sky.gps = {gps.data(), 1};
      // Columns 2 and 3 of the forward call are the right ascension and declination, so
      // showers2sky must have run with these same options before this point.
      sky.ra = {out[2].data(), 1};
      sky.dec = {out[3].data(), 1};
      sky2local(sky, {back[0].data(), back[1].data(), back[2].data(), back[3].data()}, options);
      for (const auto& o : back)
        for (double x : o) r.Add(x);
    }
       }});
  jobs.push_back({"TShowerParams::W(tolerance) on each thread's own copies", [](Results& r, int) {
                    for (const TShowerParams& shared : kRecords) {
                      // This overload is called on a copy because it needs an object of the
                      // thread's own. fU and fV are recorded after the call, so a change it makes
                      // to them is compared too.
                      TShowerParams own = shared;
                      r.Add(own.W(0.05));
                      r.Add(own.fU);
                      r.Add(own.fV);
                    }
                  }});
  jobs.push_back({"TQZSky, each thread its own calculator (gQZSky in thread 0 only)",
                  [](Results& r, int thread) {
    TQZSky own;
    // A reference, not a copy, so thread 0 really works on the global object. The reference run
    // also passes 0 and therefore uses gQZSky. As that object keeps its state from round to round
    // while own starts fresh in each call, the answers must not depend on what the calculator did
    // before.
    TQZSky& sky = thread == 0 ? gQZSky : own;
    // Captures by reference, so each call records the fields as they stand after the latest step.
    auto add = [&] {
      r.Add(sky.fJD);
      r.Add(sky.fDeltaPsi);
      r.Add(sky.fEps);
      r.Add(sky.fGST);
      r.Add(sky.fRA);
      r.Add(sky.fDec);
      r.Add(sky.fGalL);
      r.Add(sky.fGalB);
    };
    for (int y : {1850, 2000, 2020}) {
      for (double az : {-190.0, 0.0, 123.0, 180.0}) {
        sky.SetPoint(y, 6, 1, 4, 30, 0, az, 45);
        add();
        r.Add(sky.ut2jd(sky.fDate));
        r.Add(sky.ut2gmst());
        r.Add(sky.ut2gst());
      }
    }
    for (long u : {946728000L, 1315964785L, LONG_MAX}) {
      sky.SetPoint(u, 0.3, 1.1);
      add();
    }
    for (const TShowerParams& s : kRecords) {
      sky.SetPoint(s);
      add();
    }
    sky.fAz = 10;
    sky.fAlt = 20;
    sky.fJD = 2451545;
    sky.nut();
    // Set after nut() so that ho2eq() is sure to start from 7.5, whatever nut() left in the field.
    // eq2gal() comes last, and add() then records the final state.
    sky.fGST = 7.5;
    sky.ho2eq();
    sky.eq2gal();
    add();
                  }});
  // The exposure unit: one shared TExposure object read by every thread, and the calls that
  // start workers of their own (two each here) from eight threads at once.
  jobs.push_back({"dec2exposure, rayleigh, scrambleindex, quarnuv2radec, radecdeg2gal",
                  [](Results& r, int) {
    const std::vector<double> dec = Grid(-90, 90, 41);
    std::vector<double> omega(dec.size());
    dec2exposure(dec.data(), dec.size(), 60, omega.data());
    for (double w : omega) r.Add(w);
    // Uses the values that dec2exposure has just written to omega, so the order of the two calls
    // matters.
    const TRayleigh h = rayleigh(dec.data(), dec.size(), omega.data());
    r.Add(h.amplitude);
    r.Add(h.phaseDeg);
    for (std::uint64_t i = 0; i < 20; ++i)
      r.Add(static_cast<std::int64_t>(scrambleindex(7, 1, i, 1000)));
    for (double u : Grid(-0.7, 0.7, 9)) {
      double ra = 0, d = 0, l = 0, b = 0;
      // Each u gets a second of its own, from 1.193e9 to 1.207e9. With v = 0.3 the largest u² + v²
      // is 0.49 + 0.09 = 0.58, so every direction lies above the horizon.
      quarnuv2radec(0, 0, 1.2e9 + u * 1e7, u, 0.3, &ra, &d);
      radecdeg2gal(ra, d, &l, &b);
      r.Add(ra);
      r.Add(d);
      r.Add(l);
      r.Add(b);
    }
                  }});
  // Three intervals of different kinds: two hours, 25 hours and so more than a full day, and 30
  // minutes centred on the leap second at the end of 2016. Static storage lets the lambdas use the
  // arrays without capturing them and keeps them alive after Jobs() returns.
  static const double kStart[] = {1.1e9, 1.2e9, 1.167264017e9 - 900};
  static const double kEnd[] = {1.1e9 + 7200, 1.2e9 + 90000, 1.167264017e9 + 900};
  // Built once, while Jobs() first runs and before any worker thread exists. From then on the
  // threads only call it through a const object.
  static const TExposure kShared = [] {
    TExposureOptions o;
    o.frame = TExposureFrame::kICRS;
    o.lstBins = 4096;
    o.threads = 2;
    return TExposure(kStart, kEnd, 3, nullptr, o);
  }();
  jobs.push_back({"TExposure (construction and Evaluate on a shared object)", [](Results& r, int) {
                    const std::vector<double> ra = Grid(0, 359, 60), dec = Grid(-89, 60, 60);
                    std::vector<double> out(ra.size());
                    kShared.Evaluate(ra.data(), dec.data(), ra.size(), 60, out.data());
                    for (double x : out) r.Add(x);
                    TExposureOptions o;
                    o.threads = 2;
                    // Built anew in each run, so that constructions overlap with one another and
                    // with reads of kShared. It keeps the default frame and bin count, unlike
                    // kShared.
                    const TExposure own(kStart, kEnd, 3, nullptr, o);
                    own.Evaluate(ra.data(), dec.data(), ra.size(), 45, out.data());
                    for (double x : out) r.Add(x);
                  }});
  jobs.push_back({"TExposure (a footprint with an acceptance, and EvaluateAt)",
                  [](Results& r, int) {
    const std::vector<double> ra = Grid(0, 359, 40), dec = Grid(-89, 20, 40),
                              x = Grid(-9000, 9000, 40), y = Grid(5000, -7000, 40);
    // Nine stations, with one area each. The parentheses matter: area(9, 2.25) is nine copies of
    // 2.25, while braces would make a vector of the two numbers 9 and 2.25.
    const std::vector<double> sx = Grid(-20000, 20000, 9), sy = Grid(-15000, 25000, 9),
                              area(9, 2.25);
    // Pairs of zenith angle and efficiency: 1 at 0 degrees, 0.9 at 40 and 0.5 at 60. Both arrays
    // need acceptanceCount entries.
    const double zenith[] = {0, 40, 60}, eps[] = {1, 0.9, 0.5};
    TExposureOptions o;
    o.lstBins = 4096;
    o.threads = 2;
    o.acceptanceZenithDeg = zenith;
    o.acceptanceEfficiency = eps;
    o.acceptanceCount = 3;
    // The period holds bare pointers, and its single count applies to x, y and areaKm2 alike. The
    // vectors are declared before footprint and so outlive it.
    TArrayPeriod period;
    period.x = sx.data();
    period.y = sy.data();
    period.areaKm2 = area.data();
    period.count = sx.size();
    TUptime u;
    u.startGps = kStart;
    u.endGps = kEnd;
    u.count = 3;
    u.periods = &period;
    u.periodCount = 1;
    std::vector<double> out(ra.size());
    const TExposure footprint(u, o);
    footprint.Evaluate(ra.data(), dec.data(), ra.size(), 60, out.data());
    for (double v : out) r.Add(v);
    kShared.EvaluateAt(ra.data(), dec.data(), x.data(), y.data(), ra.size(), 60, out.data());
    for (double v : out) r.Add(v);
                  }});
  jobs.push_back({"scramble", [](Results& r, int) {
                    const std::vector<double> gps = Grid(1.1e9, 1.3e9, 50), u = Grid(-0.6, 0.6, 50),
                                              v = Grid(0.5, -0.5, 50);
                    TScrambleEvents e;
                    e.count = gps.size();
                    e.gps = gps.data();
                    e.u = u.data();
                    e.v = v.data();
                    // Three scrambled sets of 50 events need room for 150 values in each requested
                    // output.
                    std::vector<double> ra(3 * gps.size()), b(ra.size());
                    // The two null pointers stand for outputs that are not requested; only the
                    // first and the last column are filled and compared.
                    scramble(e, 3, 11, {ra.data(), nullptr, nullptr, b.data()}, TSkyRoad(), 2);
                    for (std::size_t k = 0; k < ra.size(); ++k) {
                      r.Add(ra[k]);
                      r.Add(b[k]);
                    }
                  }});
  return jobs;
}

constexpr int kThreads = 8;
constexpr int kRounds = 20;

TEST(Threads, ConcurrentAnswersEqualSingleThreadedOnes) {
  const std::vector<Job> jobs = Jobs();
  std::vector<Results> reference(jobs.size());
  // Runs alone on the main thread before any worker starts, which makes these answers the
  // single-threaded ones.
  for (std::size_t j = 0; j < jobs.size(); ++j) jobs[j].run(reference[j], 0);

  // Started together, each thread runs every job kRounds times, beginning at its own job.
  std::vector<std::vector<int>> mismatches(kThreads, std::vector<int>(jobs.size(), 0));
  std::mutex mutex;
  std::condition_variable go;
  int waiting = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads start. Everything else
    // is captured by reference, which holds as all threads are joined before these locals go out
    // of scope.
    threads.emplace_back([&, t] {
      {
        // The block ends before the jobs begin, which releases the mutex. Held any longer, it
        // would make the threads run one after the other.
        std::unique_lock<std::mutex> lock(mutex);
        if (++waiting == kThreads) go.notify_all();
        // The last thread to arrive finds the condition true and does not sleep. For the others
        // the condition guards against spurious wake-ups, and it stays true because waiting is
        // never lowered.
        go.wait(lock, [&] { return waiting == kThreads; });
      }
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
          // Steps of 3 through the 23 jobs give the eight threads the starts 0, 3, 6 and so on up
          // to 21. Thread 7 runs 21 and 22, then wraps to 0, so each round still covers every job
          // once.
          const std::size_t j = (i + static_cast<std::size_t>(t) * 3) % jobs.size();
          Results r;
          jobs[j].run(r, t);
          // Mismatches are only counted here and reported after the joins, which gives one message
          // per job instead of one for each of up to 160 failing runs.
          if (!(r == reference[j])) ++mismatches[static_cast<std::size_t>(t)][j];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    int total = 0;
    for (int t = 0; t < kThreads; ++t) total += mismatches[static_cast<std::size_t>(t)][j];
    EXPECT_EQ(total, 0) << jobs[j].name << ": answers that differ from the single-threaded ones";
  }
}

}  // namespace
