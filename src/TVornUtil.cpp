#include "TVornUtil.h"

#include "LeapLookup.h"
#include "SiteConstants.h"

namespace kVornUtil {

// Seconds from the GPS epoch to the 00:00:00 UTC after each leap second, in whole days.
std::int32_t LeapVal[LeapValCount] = {
    46828800,    // 1981-07-01
    78364800,    // 1982-07-01
    109900800,   // 1983-07-01
    173059200,   // 1985-07-01
    252028800,   // 1988-01-01
    315187200,   // 1990-01-01
    346723200,   // 1991-01-01
    393984000,   // 1992-07-01
    425520000,   // 1993-07-01
    457056000,   // 1994-07-01
    504489600,   // 1996-01-01
    551750400,   // 1997-07-01
    599184000,   // 1999-01-01
    820108800,   // 2006-01-01
    914803200,   // 2009-01-01
    1025136000,  // 2012-07-01
    1119744000,  // 2015-07-01
    1167264000,  // 2017-01-01
};

namespace detail {

int LeapAtGPS(std::int64_t gps) {
  // Entry k + k is the GPS second of the k-th leap second; 64-bit so that any value a caller
  // writes into the table stays defined.
  for (int k = 0; k < LeapValCount; ++k) {
    if (gps <= static_cast<std::int64_t>(LeapVal[k]) + k) return k;
  }
  return LeapValCount;
}

}  // namespace detail

int Leap(int gps) { return detail::LeapAtGPS(gps); }

std::int64_t UNIXsecond(int gps) {
  return static_cast<std::int64_t>(gps) + kQZC::GPSEpochUnix - Leap(gps);
}

std::uint32_t UTCsecond(int gps) { return static_cast<std::uint32_t>(UNIXsecond(gps)); }

}  // namespace kVornUtil
