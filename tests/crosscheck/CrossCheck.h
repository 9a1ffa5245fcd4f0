// Checks of the sweeps' measurements against tolerances, shared by the cross-check tests.
#ifndef QZC_TESTS_CROSSCHECK_CROSSCHECK_H
#define QZC_TESTS_CROSSCHECK_CROSSCHECK_H

#include <gtest/gtest.h>

#include <initializer_list>

#include "Sweeps.h"

namespace qzcref {

// The largest deviation allowed for one measured row: the worst case measured when the
// tolerance was set, with a margin; in the row's unit.
struct Bound {
  const char* quantity;  // the row's quantity, or its start
  double tolerance;
};

// Every row of the area has a bound and stays within it; every exact comparison agrees.
inline void ExpectWithin(const Area& area, std::initializer_list<Bound> bounds) {
  EXPECT_EQ(bounds.size(), area.deviations.size()) << "a bound for every measured row";
  for (const Bound& b : bounds) {
    const Deviation& d = area.Find(b.quantity);
    EXPECT_GT(d.samples, 0u) << d.quantity;
    EXPECT_LE(d.worst, b.tolerance) << d.quantity << ": worst " << d.worst << " " << d.unit
                                    << " (typical " << d.typical << ") at " << d.worstAt;
  }
  for (const Mismatches& m : area.mismatches) {
    EXPECT_GT(m.samples, 0u) << m.quantity;
    EXPECT_EQ(m.differing, 0u) << m.quantity << ": " << m.differing << " of " << m.samples
                               << " differ, the first at " << m.firstAt;
  }
}

}  // namespace qzcref

#endif
