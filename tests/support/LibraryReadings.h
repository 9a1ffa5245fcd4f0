// The library's tables and texts read the plain way its headers describe, as references for the
// tests of its faster or more careful code: the leap-second table scanned from the start, a UTM
// zone text read by strtoul, a date text read field by field with strtol. Header-only, no
// GoogleTest (the fuzz targets use it too).
#ifndef QZC_TESTS_SUPPORT_LIBRARY_READINGS_H
#define QZC_TESTS_SUPPORT_LIBRARY_READINGS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TVornUtil.h"

namespace qzctest {

// Leap seconds at a GPS second: the first k whose leap second, LeapVal[k] + k, is not before it.
inline int LeapsAtGPS(std::int64_t gps) {
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    if (gps <= std::int64_t{kVornUtil::LeapVal[k]} + k) return k;
  }
  return kVornUtil::LeapValCount;
}

// Leap seconds to add to a UTC count of seconds since the GPS epoch: the entries at or before it.
inline int LeapsAtUTC(std::int64_t utc) {
  int n = 0;
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) n += kVornUtil::LeapVal[k] <= utc ? 1 : 0;
  return n;
}

// A zone text as the C library reads it: strtoul in base 10 (64-bit unsigned long), taken modulo
// 2^32 as a signed zone number; the hemisphere northern when the byte where reading stopped is
// above 'M' as a signed 8-bit code.
struct Zone {
  std::int32_t number;
  bool north;
};

inline Zone ReadZoneByStrtoul(const std::string& text) {
  static_assert(sizeof(unsigned long) == 8, "strtoul reads 64 bits");
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  const auto low = static_cast<std::uint32_t>(value);
  const std::int32_t number =
      low < 0x80000000u ? static_cast<std::int32_t>(low) : -static_cast<std::int32_t>(~low) - 1;
  return {number, static_cast<signed char>(*end) > 'M'};
}

// The fields of a date text at their fixed positions (year 0-3, month 5-6, day 8-9, hour 11-12,
// minute 14-15, second 17-18), each read by strtol; the text must hold 17 characters at least.
struct DateTextFields {
  int year, month, day, hour, minute, second;
};

inline DateTextFields ReadDateText(const std::string& text) {
  auto field = [&](std::size_t pos, std::size_t n) {
    return static_cast<int>(std::strtol(text.substr(pos, n).c_str(), nullptr, 10));
  };
  return {field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
}

}  // namespace qzctest

#endif
