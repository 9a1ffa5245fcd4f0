// Sidereal time, the horizontal-equatorial conversion, the calendar and the leap seconds
// against ERFA. Each tolerance is the worst deviation measured on the sweep (docs/accuracy.md)
// with the margin stated beside it; the exact comparisons must agree everywhere.
#include "CrossCheck.h"

namespace {

using qzcref::ExpectWithin;

TEST(CrossCheckTime, SiderealTimeIsGmst82) {
  // Measured worst 34 and 36 µs of time: the degree form of IAU 1982 with its rate truncated
  // to 360.98564736629 deg/day and the factor 0.066666666666666. Margin: 1.4x.
  ExpectWithin(qzcref::SiderealTime(),
               {
                   {"ct2lst - (eraGmst82 + longitude), base J2000.0", 50e-6},
                   {"ct2lst - (eraGmst82 + longitude), gps2jd's", 50e-6},
               });
}

TEST(CrossCheckTime, HorizontalToEquatorialIsAe2hdWithGmst82) {
  // Measured worst 0.54 mas, from the sidereal time above (36 µs of time is 0.54 mas of hour
  // angle) and the truncated hour factors. Margin: 1.5x.
  ExpectWithin(qzcref::HorizontalToEquatorial(), {
                                                     {"azel2radec", 0.8e-3},
                                                 });
}

TEST(CrossCheckTime, CalendarIsErfasGregorianCalendar) {
  // Whole days agree exactly. With a time of day the JD is one double, whose rounding reaches
  // half an ulp: measured worst 40.2 µs (an ulp of JD 5.4e6 is 80 µs). jd2date gives back
  // exactly ERFA's time of day from the same double. Margin: to a full ulp.
  ExpectWithin(qzcref::Calendar(), {
                                       {"date2jd with a time of day", 81e-6},
                                       {"jd2date time of day", 1e-6},
                                   });
}

TEST(CrossCheckTime, LeapSecondsAreErfasHistory) {
  // All exact: the table, the counts at and before every UTC midnight, and the conversions.
  ExpectWithin(qzcref::LeapSeconds(), {});
}

}  // namespace
