// Internal to the library (not installed, not exported): lookups in kVornUtil::LeapVal
// shared by the units that convert between the GPS and UTC scales.
#ifndef QZC_LEAP_LOOKUP_H
#define QZC_LEAP_LOOKUP_H

#include <cstdint>

namespace kVornUtil::detail {

// Leap-second count at a GPS second given as a 64-bit number: the rule of kVornUtil::Leap,
// extended to GPS seconds that an int cannot hold (from 2^31, in 2048).
int LeapAtGPS(std::int64_t gps);

}  // namespace kVornUtil::detail

#endif
