// The reference ellipsoid table, read through kQZC::EllipsoidRow, and the Ellipsoid record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "LatLong_UTMConversion.h"

namespace {

using kQZC::EllipsoidCount;
using kQZC::EllipsoidRow;

TEST(EllipsoidTable, IdsAndNames) {
  // Names exactly as the table has always carried them: rows 4 and 8 end in one blank.
  const char* const names[EllipsoidCount] = {
      "Placeholder",
      "Airy",
      "Australian National",
      "Bessel 1841",
      "Bessel 1841 (Nambia) ",
      "Clarke 1866",
      "Clarke 1880",
      "Everest",
      "Fischer 1960 (Mercury) ",
      "Fischer 1968",
      "GRS 1967",
      "GRS 1980",
      "Helmert 1906",
      "Hough",
      "International",
      "Krassovsky",
      "Modified Airy",
      "Modified Everest",
      "Modified Fischer 1960",
      "South American 1969",
      "WGS 60",
      "WGS 66",
      "WGS-72",
      "WGS-84",
  };
  for (int i = 0; i < EllipsoidCount; ++i) {
    const Ellipsoid* row = EllipsoidRow(i);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->id, i == 0 ? -1 : i);
    EXPECT_EQ(row->name, names[i]) << i;
  }
  // The radii and e2 are checked through the conversions (test_utm, meridian arcs); here the
  // two shared e2 values and the placeholder.
  EXPECT_EQ(EllipsoidRow(11)->eccSquared, EllipsoidRow(23)->eccSquared);
  EXPECT_EQ(EllipsoidRow(23)->eccSquared, 0.00669438);
  EXPECT_EQ(EllipsoidRow(23)->equatorialRadius, 6378137);
  EXPECT_EQ(EllipsoidRow(0)->equatorialRadius, 0);
  EXPECT_EQ(EllipsoidRow(0)->eccSquared, 0);
  EXPECT_EQ(EllipsoidRow(-1), nullptr);
  EXPECT_EQ(EllipsoidRow(EllipsoidCount), nullptr);
}

TEST(Ellipsoid, PlainRecord) {
  static_assert(!std::is_polymorphic_v<Ellipsoid>);
  static_assert(std::is_same_v<decltype(Ellipsoid::id), std::int32_t>);
  const Ellipsoid empty;
  EXPECT_EQ(empty.id, 0);
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.equatorialRadius, 0);
  EXPECT_EQ(empty.eccSquared, 0);
  const Ellipsoid row(7, "Everest", 6377276, 0.006637847);
  Ellipsoid copy = row;
  EXPECT_EQ(copy.id, 7);
  EXPECT_EQ(copy.name, "Everest");
  EXPECT_EQ(copy.equatorialRadius, 6377276);
  EXPECT_EQ(copy.eccSquared, 0.006637847);
}

}  // namespace
