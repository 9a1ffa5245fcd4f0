// Internal to the library (not installed, not exported): the rows of the ellipsoid table of
// LatLong_UTMConversion, for the conversions and for the table's own test.
#ifndef QZC_ELLIPSOID_TABLE_H
#define QZC_ELLIPSOID_TABLE_H

#include "LatLong_UTMConversion.h"

namespace kQZC::detail {

constexpr int EllipsoidCount = 24;

// Row `index` of the table, or nullptr for an index outside 0 to EllipsoidCount - 1.
const Ellipsoid* EllipsoidRow(int index);

}  // namespace kQZC::detail

#endif
