// Leap-second lists for the tests: the IERS entries of leap-seconds.list from 1972 to 2017 and
// a list builder, with one invented leap second at the end of 2027-06-30. Header-only, no
// GoogleTest.
#ifndef QZC_TESTS_SUPPORT_LEAP_LISTS_H
#define QZC_TESTS_SUPPORT_LEAP_LISTS_H

#include <string>

namespace qzctest {

// The data lines of the IERS list (Bulletin C) from 1972 to 2017, as leap-seconds.list gives
// them: NTP second of the 00:00:00 UTC of the change, TAI - UTC from then on.
inline const std::string kIERSEntries =
    "2272060800\t10\t# 1 Jan 1972\n"
    "2287785600\t11\t# 1 Jul 1972\n"
    "2303683200\t12\t# 1 Jan 1973\n"
    "2335219200\t13\t# 1 Jan 1974\n"
    "2366755200\t14\t# 1 Jan 1975\n"
    "2398291200\t15\t# 1 Jan 1976\n"
    "2429913600\t16\t# 1 Jan 1977\n"
    "2461449600\t17\t# 1 Jan 1978\n"
    "2492985600\t18\t# 1 Jan 1979\n"
    "2524521600\t19\t# 1 Jan 1980\n"
    "2571782400\t20\t# 1 Jul 1981\n"
    "2603318400\t21\t# 1 Jul 1982\n"
    "2634854400\t22\t# 1 Jul 1983\n"
    "2698012800\t23\t# 1 Jul 1985\n"
    "2776982400\t24\t# 1 Jan 1988\n"
    "2840140800\t25\t# 1 Jan 1990\n"
    "2871676800\t26\t# 1 Jan 1991\n"
    "2918937600\t27\t# 1 Jul 1992\n"
    "2950473600\t28\t# 1 Jul 1993\n"
    "2982009600\t29\t# 1 Jul 1994\n"
    "3029443200\t30\t# 1 Jan 1996\n"
    "3076704000\t31\t# 1 Jul 1997\n"
    "3124137600\t32\t# 1 Jan 1999\n"
    "3345062400\t33\t# 1 Jan 2006\n"
    "3439756800\t34\t# 1 Jan 2009\n"
    "3550089600\t35\t# 1 Jul 2012\n"
    "3644697600\t36\t# 1 Jul 2015\n"
    "3692217600\t37\t# 1 Jan 2017\n";

// NTP seconds (since 1900-01-01) of a few instants, by Python's datetime.
inline constexpr const char* kNTP2027July1 = "4023388800";
inline constexpr const char* kNTP2028June28 = "4054752000";
inline constexpr const char* kNTP2018June28 = "3739132800";

// A list in the IERS layout: comments, update, expiry, the entries, further lines.
inline std::string List(const std::string& extra, const std::string& expiry,
                        const std::string& tail = "") {
  return "#\tA leap-second list written by a test\n#\n#$\t3960835200\n#@\t" + expiry +
         "\n#\n#NTP Time      DTAI    Day Month Year\n#\n" + kIERSEntries + extra + tail;
}

// The invented leap second: TAI - UTC 38 s from 2027-07-01, the list expiring 2028-06-28.
inline const std::string kFutureLine = std::string(kNTP2027July1) + "\t38\t# 1 Jul 2027\n";
inline const std::string kFutureList = List(kFutureLine, kNTP2028June28);

// The inserted second 2027-06-30 23:59:60 as a GPS second: the UTC count of 2027-07-01
// 00:00:00 since the GPS epoch (1498435200, Python's datetime) plus the 18 earlier ones.
inline constexpr int kFutureLeapSecond = 1498435218;

}  // namespace qzctest

#endif
