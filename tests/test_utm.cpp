// UTM both ways: worked values, the zone and band rules, zone texts, round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "LatLong_UTMConversion.h"
#include "LibraryReadings.h"
#include "TestNumbers.h"

namespace {

constexpr int kWGS84 = 23;
using qzctest::kInf;
using qzctest::kNaN;
using qzctest::kPi;
constexpr double kK0 = 0.9996;

double Below(double x) { return std::nextafter(x, -kInf); }
double Above(double x) { return std::nextafter(x, kInf); }

// Ground distance in metres between two nearby points given in degrees (sphere of 6371 km:
// plenty for error sizes).
double GroundDistance(double lat1, double lon1, double lat2, double lon2) {
  const double m = kPi / 180 * 6371000;
  return std::hypot((lat2 - lat1) * m, (lon2 - lon1) * m * std::cos(lat1 * kPi / 180));
}

int ZoneNumber(const std::string& zone) { return std::atoi(zone.c_str()); }

TEST(UTM, WorkedValuesAtTheSite) {
  double northing = 0, easting = 0;
  std::string zone = "previous content";
  LLtoUTM(kWGS84, -35.25, -69.25, northing, easting, zone);
  EXPECT_NEAR(northing, 6099203.676, 0.0005);
  EXPECT_NEAR(easting, 477256.664, 0.0005);
  EXPECT_EQ(zone, "19H");

  double lat = 0, lon = 0;
  UTMtoLL(kWGS84, 6099203, 477256, "19H", lat, lon);
  EXPECT_NEAR(lat, -35.2500061, 5e-8);
  EXPECT_NEAR(lon, -69.2500073, 5e-8);
}

TEST(UTM, EquatorAndCentralMeridian) {
  // No false northing at the equator, also for -0.0; on the central meridian A = 0 exactly.
  for (double lat : {0.0, -0.0}) {
    double northing = -1, easting = -1;
    std::string zone;
    LLtoUTM(kWGS84, lat, 3, northing, easting, zone);
    EXPECT_EQ(northing, 0);
    EXPECT_EQ(easting, 500000);
    EXPECT_EQ(zone, "31N");
  }
  // A negative latitude, however small, is southern: band M, false northing, and it comes back.
  for (double lat : {-1e-9, -std::numeric_limits<double>::denorm_min()}) {
    double northing = 0, easting = 0;
    std::string zone;
    LLtoUTM(kWGS84, lat, 3, northing, easting, zone);
    EXPECT_EQ(zone, "31M") << lat;
    EXPECT_LE(northing, 10000000) << lat;
    EXPECT_GT(northing, 10000000 - 1e-3) << lat;
    double lat2 = 1, lon2 = 0;
    UTMtoLL(kWGS84, northing, easting, zone, lat2, lon2);
    EXPECT_NEAR(lat2, 0, 1e-8) << lat;
  }
  double northing = 0, easting = 0;
  std::string zone;
  LLtoUTM(kWGS84, -1e-9, 3, northing, easting, zone);
  EXPECT_LT(northing, 10000000);  // about 0.11 mm below
}

// Zone text of (lat, lon): the fold, the zone number, both irregular rules and the band.
TEST(UTM, ZoneRules) {
  struct Case {
    double lat, lon;
    const char* zone;
  };
  const Case cases[] = {
      {-35.25, -69.25, "19H"},
      // Fold: 180 and -180 alike, larger values by whole turns, none below -180.
      {10, 180, "1P"},
      {10, -180, "1P"},
      {10, 540, "1P"},
      {10, 190, "2P"},
      {10, 600, "11P"},
      {10, 179.999, "60P"},
      {10, -190, "0P"},
      {10, -185.99, "1P"},
      {10, -186, "0P"},
      {10, -600, "-9P"},
      {10, 7e11, "57P"},  // 7e11 = 160 + 1944444444 turns, folded exactly
      // An edge belongs to the zone east of it.
      {10, -66, "20P"},
      {10, Below(-66), "19P"},
      {10, 0, "31P"},
      {10, -1e-9, "30P"},
      // Zone 32V: lower bounds included, upper bounds excluded.
      {56, 3, "32V"},
      {63.99, 11.99, "32V"},
      {55.99, 3, "31U"},
      {64, 5, "31W"},
      {60, 12, "33V"},
      {60, 2.99, "31V"},
      // 72 to 84 N: 31X, 33X, 35X, 37X; not at 84 itself, although band X includes it.
      {72, 0, "31X"},
      {72, 5, "31X"},
      {72, 9, "33X"},
      {83.99, 10, "33X"},
      {84, 10, "32X"},
      {72, 21, "35X"},
      {72, 33, "37X"},
      {72, 41.9, "37X"},
      {72, 42, "38X"},
      {72, -0.01, "30X"},
      {71.99, 5, "31W"},
      // Outside -80 to 84: band Z.
      {90, 0, "31Z"},
      {-80, 0, "31C"},
      {Below(-80), 0, "31Z"},
      {84, 0, "31X"},
      {Above(84), 0, "31Z"},
      {kNaN, 0, "31Z"},
      // No longitude to fold: zone number 0.
      {10, kNaN, "0P"},
      {10, kInf, "0P"},
      {10, -kInf, "0P"},
      {10, 1e12, "0P"},
      {10, -1e300, "0P"},
  };
  for (const Case& c : cases) {
    double northing = 0, easting = 0;
    std::string zone = "stale";
    LLtoUTM(kWGS84, c.lat, c.lon, northing, easting, zone);
    EXPECT_EQ(zone, c.zone) << "lat " << c.lat << " lon " << c.lon;
  }
}

TEST(UTM, FoldGivesIdenticalResults) {
  struct Case {
    double lon, folded;
  };
  const Case cases[] = {{180, -180}, {540, -180}, {190, -170}, {600, -120}, {7e11, 160}};
  for (const Case& c : cases) {
    double n1 = 0, e1 = 0, n2 = 1, e2 = 1;
    std::string z1, z2;
    LLtoUTM(kWGS84, 10, c.lon, n1, e1, z1);
    LLtoUTM(kWGS84, 10, c.folded, n2, e2, z2);
    EXPECT_EQ(n1, n2) << c.lon;
    EXPECT_EQ(e1, e2) << c.lon;
    EXPECT_EQ(z1, z2) << c.lon;
  }
  // Zone 1 has central meridian -177; below -180 zone 0 keeps its own, -183.
  double northing = 0, easting = 0;
  std::string zone;
  LLtoUTM(kWGS84, 10, -177, northing, easting, zone);
  EXPECT_EQ(easting, 500000);
  LLtoUTM(kWGS84, 10, -190, northing, easting, zone);
  EXPECT_NEAR(easting, -268980, 1);
}

// Expected band by exact comparison with the band edges, independent of the floor formula.
char ReferenceBand(double lat) {
  if (!(lat >= -80 && lat <= 84)) return 'Z';
  if (lat >= 72) return 'X';
  const char* letters = "CDEFGHJKLMNPQRSTUVW";
  int k = 0;
  while (lat >= -72 + 8 * k) ++k;
  return letters[k];
}

TEST(UTMLetterDesignator, Bands) {
  struct Case {
    double lat;
    char letter;
  };
  const Case cases[] = {
      {-80, 'C'},        {-72, 'D'},
      {-64, 'E'},        {-56, 'F'},
      {-48, 'G'},        {-40, 'H'},
      {Below(-32), 'H'}, {-32, 'J'},
      {-24, 'K'},        {-16, 'L'},
      {Below(-8), 'L'},  {-8, 'M'},
      {-1e-9, 'M'},      {-std::numeric_limits<double>::denorm_min(), 'M'},
      {-0.0, 'N'},       {0, 'N'},
      {Below(8), 'N'},   {8, 'P'},
      {16, 'Q'},         {24, 'R'},
      {32, 'S'},         {40, 'T'},
      {48, 'U'},         {56, 'V'},
      {64, 'W'},         {Below(72), 'W'},
      {72, 'X'},         {84, 'X'},
      {Above(84), 'Z'},  {Below(-80), 'Z'},
      {90, 'Z'},         {-90, 'Z'},
      {kNaN, 'Z'},       {kInf, 'Z'},
      {-kInf, 'Z'},      {1e308, 'Z'},
      {-1e308, 'Z'},
  };
  for (const Case& c : cases) EXPECT_EQ(UTMLetterDesignator(c.lat), c.letter) << c.lat;
}

TEST(UTMLetterDesignator, ExactAtEveryEdgeAndNeverIOrO) {
  for (int edge = -80; edge <= 84; edge += 4) {
    double below = edge, above = edge;
    for (int step = 0; step < 8; ++step) {
      below = Below(below);
      above = Above(above);
      for (double lat : {below, above, static_cast<double>(edge)}) {
        EXPECT_EQ(UTMLetterDesignator(lat), ReferenceBand(lat)) << lat;
      }
    }
  }
  for (double lat = -81; lat <= 85; lat += 0.001) {
    const char letter = UTMLetterDesignator(lat);
    ASSERT_EQ(letter, ReferenceBand(lat)) << lat;
    ASSERT_NE(letter, 'I');
    ASSERT_NE(letter, 'O');
  }
}

// The number is read as strtoul reads it, taken modulo 2^32 as a signed 32-bit zone number;
// the character where reading stopped decides the hemisphere.
TEST(UTMtoLL, ZoneTexts) {
  struct Case {
    std::string text;
    std::int64_t zoneNumber;
    bool north;
  };
  const Case cases[] = {
      {"19H", 19, false},
      {"19M", 19, false},
      {"19C", 19, false},
      {"19", 19, false},
      {"19N", 19, true},
      {"19Z", 19, true},
      {"19h", 19, true},
      {"19c", 19, true},
      {" \t+19N", 19, true},
      {"019N", 19, true},
      {"19 N", 19, false},
      {"19\x80", 19, false},
      {std::string("19\0N", 4), 19, false},  // reading ends at the '\0'
      {"", 0, false},
      {"H", 0, false},
      {"N", 0, true},
      {"+N", 0, false},
      {" N", 0, false},
      {"-5P", -5, true},
      {"-0N", 0, true},
      {"4294967315H", 19, false},  // 2^32 + 19
      {"99999999999H", 1215752191, false},
      {"2147483647N", 2147483647, true},
      {"2147483648N", -2147483648LL, true},
      {"-2147483648N", -2147483648LL, true},
      {"18446744073709551615N", -1, true},  // 2^64 - 1
      {"18446744073709551616N", -1, true},  // saturates
      {"-18446744073709551615N", 1, true},  // unsigned negation
      {"999999999999999999999999999N", -1, true},
  };
  const double northing = 6099203, easting = 477256;
  double southLat = 0, southLon = 0, northLat = 0, northLon = 0;
  UTMtoLL(kWGS84, northing, easting, "19H", southLat, southLon);
  UTMtoLL(kWGS84, northing, easting, "19N", northLat, northLon);
  ASSERT_NEAR(southLat, -35.2500061, 5e-8);
  ASSERT_GT(northLat, 50);
  for (const Case& c : cases) {
    double lat = 0, lon = 0;
    UTMtoLL(kWGS84, northing, easting, c.text, lat, lon);
    // Zone 19 has central meridian -69; the zone number moves only the central meridian.
    const double expectedLon = (c.north ? northLon : southLon) + 6.0 * (c.zoneNumber - 19);
    EXPECT_EQ(lat, c.north ? northLat : southLat) << '"' << c.text << '"';
    EXPECT_NEAR(lon, expectedLon, std::fabs(expectedLon) < 1e4 ? 1e-9 : 1e-5)
        << '"' << c.text << '"';

    // The C library's own reading.
    const qzctest::Zone zone = qzctest::ReadZoneByStrtoul(c.text);
    EXPECT_EQ(zone.number, c.zoneNumber) << '"' << c.text << '"';
    EXPECT_EQ(zone.north, c.north) << '"' << c.text << '"';
  }
}

TEST(UTMtoLL, LongitudeIsNotFolded) {
  // 350 km east of 177 E at latitude 10: past 180.
  double lat = 0, lon60 = 0, lon1 = 0;
  UTMtoLL(kWGS84, 1105000, 850000, "60P", lat, lon60);
  UTMtoLL(kWGS84, 1105000, 850000, "1P", lat, lon1);
  EXPECT_GT(lon60, 180);
  EXPECT_NEAR(lon60, lon1 + 354, 1e-9);
}

// Northing on the central meridian is k0 times the meridian arc, the integral of the meridian
// radius of curvature a(1 - e2)/(1 - e2 sin^2)^1.5, here by Simpson's rule. Radii and e2 of
// the reference ellipsoid table.
TEST(UTM, MeridianArcOfEveryEllipsoid) {
  struct Row {
    int index;
    double a, e2;
  };
  const Row rows[] = {
      {1, 6377563, 0.00667054},   {2, 6378160, 0.006694542},  {3, 6377397, 0.006674372},
      {4, 6377484, 0.006674372},  {5, 6378206, 0.006768658},  {6, 6378249, 0.006803511},
      {7, 6377276, 0.006637847},  {8, 6378166, 0.006693422},  {9, 6378150, 0.006693422},
      {10, 6378160, 0.006694605}, {11, 6378137, 0.00669438},  {12, 6378200, 0.006693422},
      {13, 6378270, 0.00672267},  {14, 6378388, 0.00672267},  {15, 6378245, 0.006693422},
      {16, 6377340, 0.00667054},  {17, 6377304, 0.006637847}, {18, 6378155, 0.006693422},
      {19, 6378160, 0.006694542}, {20, 6378165, 0.006693422}, {21, 6378145, 0.006694542},
      {22, 6378135, 0.006694318}, {23, 6378137, 0.00669438},
  };
  for (const Row& r : rows) {
    for (double latDeg : {-80.0, -35.25, 10.0, 45.0, 84.0}) {
      const double phi = std::fabs(latDeg) * kPi / 180;
      const int steps = 2000;
      const double h = phi / steps;
      double sum = 0;
      for (int i = 0; i <= steps; ++i) {
        const double s = std::sin(i * h);
        const double rho = r.a * (1 - r.e2) / std::pow(1 - r.e2 * s * s, 1.5);
        sum += rho * (i == 0 || i == steps ? 1 : (i % 2 ? 4 : 2));
      }
      const double arc = sum * h / 3;
      const double expected = latDeg < 0 ? 10000000 - kK0 * arc : kK0 * arc;
      const int zone = 19;  // central meridian -69
      double northing = 0, easting = 0;
      std::string text;
      LLtoUTM(r.index, latDeg, -69, northing, easting, text);
      ASSERT_EQ(ZoneNumber(text), zone);
      EXPECT_NEAR(northing, expected, 1e-4) << "row " << r.index << " lat " << latDeg;
      EXPECT_EQ(easting, 500000) << "row " << r.index;
      double lat = 0, lon = 0;
      UTMtoLL(r.index, northing, easting, text, lat, lon);
      EXPECT_NEAR(lat, latDeg, 1e-9) << "row " << r.index;
      EXPECT_NEAR(lon, -69, 1e-12) << "row " << r.index;
    }
  }
}

// Forward then reverse over every standard zone of WGS-84, lat -80 to 84 by 1 degree and lon
// across the zone by 0.25 degree, and over each widened zone (32V, 31X, 33X, 35X, 37X).
// Within 3 degrees of the central meridian the series return to about 0.4 mm; out to the
// 6 degrees of the widened zones to about 48 mm (at 56 N, 3 E in 32V).
TEST(UTM, RoundTripsOverEveryZone) {
  double worstStandard = 0, worstWidened = 0;
  for (int zone = 1; zone <= 60; ++zone) {
    const double west = 6 * zone - 186;
    for (double lat = -80; lat <= 84; lat += 1) {
      for (double offset = 0; offset < 6; offset += 0.25) {
        const double lon = west + offset;
        double northing = 0, easting = 0, lat2 = 0, lon2 = 0;
        std::string text;
        LLtoUTM(kWGS84, lat, lon, northing, easting, text);
        UTMtoLL(kWGS84, northing, easting, text, lat2, lon2);
        const double error = GroundDistance(lat, lon, lat2, lon2);
        const bool widened = (lat >= 56 && lat < 64 && lon >= 3 && lon < 12) ||
                             (lat >= 72 && lat < 84 && lon >= 0 && lon < 42);
        if (!widened) {
          ASSERT_EQ(ZoneNumber(text), zone) << "lat " << lat << " lon " << lon;
          worstStandard = std::max(worstStandard, error);
        }
      }
    }
  }
  struct Area {
    double lat0, lat1, lon0, lon1;
    int zone;
  };
  const Area areas[] = {{56, 64, 3, 12, 32},
                        {72, 84, 0, 9, 31},
                        {72, 84, 9, 21, 33},
                        {72, 84, 21, 33, 35},
                        {72, 84, 33, 42, 37}};
  for (const Area& a : areas) {
    for (double lat = a.lat0; lat < a.lat1; lat += 0.25) {
      for (double lon = a.lon0; lon < a.lon1; lon += 0.25) {
        double northing = 0, easting = 0, lat2 = 0, lon2 = 0;
        std::string text;
        LLtoUTM(kWGS84, lat, lon, northing, easting, text);
        ASSERT_EQ(ZoneNumber(text), a.zone) << "lat " << lat << " lon " << lon;
        UTMtoLL(kWGS84, northing, easting, text, lat2, lon2);
        worstWidened = std::max(worstWidened, GroundDistance(lat, lon, lat2, lon2));
      }
    }
  }
  EXPECT_LT(worstStandard, 0.5e-3);
  EXPECT_LT(worstWidened, 50e-3);
  RecordProperty("worst_standard_mm", std::to_string(worstStandard * 1e3));
  RecordProperty("worst_widened_mm", std::to_string(worstWidened * 1e3));

  // South of -80 the band is Z, read back as northern: no return.
  double northing = 0, easting = 0, lat2 = 0, lon2 = 0;
  std::string text;
  LLtoUTM(kWGS84, -85, 3, northing, easting, text);
  EXPECT_EQ(text, "31Z");
  UTMtoLL(kWGS84, northing, easting, text, lat2, lon2);
  EXPECT_GT(lat2, 0);
}

TEST(UTM, RoundTripsOnEveryEllipsoid) {
  for (int row = 1; row <= 22; ++row) {
    for (double lat = -80; lat <= 84; lat += 4) {
      for (double lon = -180; lon < 180; lon += 7.75) {
        double northing = 0, easting = 0, lat2 = 0, lon2 = 0;
        std::string text;
        LLtoUTM(row, lat, lon, northing, easting, text);
        UTMtoLL(row, northing, easting, text, lat2, lon2);
        EXPECT_LT(GroundDistance(lat, lon, lat2, lon2), 50e-3)
            << "row " << row << " " << lat << " " << lon;
      }
    }
  }
}

TEST(UTM, PlaceholderRowAndIndicesOutsideTheTable) {
  double northing = -1, easting = -1, lat = 0, lon = 0;
  std::string zone;
  LLtoUTM(0, 10, 3, northing, easting, zone);
  EXPECT_EQ(northing, 0);
  EXPECT_EQ(easting, 500000);
  LLtoUTM(0, -10, 3, northing, easting, zone);
  EXPECT_EQ(northing, 10000000);
  EXPECT_EQ(easting, 500000);
  EXPECT_EQ(zone, "31L");
  UTMtoLL(0, 6099203, 477256, "19H", lat, lon);
  EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
  UTMtoLL(0, 0, 500000, "31N", lat, lon);
  EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));

  for (int index : {-1, 24, 25, INT_MIN, INT_MAX}) {
    zone = "stale";
    LLtoUTM(index, -35.25, -69.25, northing, easting, zone);
    EXPECT_TRUE(std::isnan(northing) && std::isnan(easting)) << index;
    EXPECT_EQ(zone, "19H") << index;
    lat = lon = 0;
    UTMtoLL(index, 6099203, 477256, "19H", lat, lon);
    EXPECT_TRUE(std::isnan(lat) && std::isnan(lon)) << index;
  }
}

TEST(UTM, NonFiniteAndHugeInput) {
  struct Case {
    double lat, lon;
  };
  const Case nanCases[] = {{kNaN, 3},   {kInf, 3},  {-kInf, 3},   {10, kNaN}, {10, kInf},
                           {10, -kInf}, {10, 1e12}, {10, -1e300}, {10, 1e308}};
  for (const Case& c : nanCases) {
    double northing = 0, easting = 0;
    std::string zone;
    LLtoUTM(kWGS84, c.lat, c.lon, northing, easting, zone);
    EXPECT_TRUE(std::isnan(northing) && std::isnan(easting)) << c.lat << " " << c.lon;
  }
  // A huge but finite latitude is computed through (band Z); the result is simply defined.
  double northing = 0, easting = 0;
  std::string zone;
  LLtoUTM(kWGS84, 1e300, 3, northing, easting, zone);
  EXPECT_EQ(zone, "31Z");

  const double inputs[][2] = {{kNaN, 500000}, {6099203, kNaN}, {kInf, 500000}, {6099203, -kInf}};
  for (const auto& in : inputs) {
    double lat = 0, lon = 0;
    UTMtoLL(kWGS84, in[0], in[1], "19H", lat, lon);
    EXPECT_TRUE(std::isnan(lat) && std::isnan(lon)) << in[0] << " " << in[1];
  }
  double lat = 0, lon = 0;
  UTMtoLL(kWGS84, kNaN, kNaN, "19H", lat, lon);
  EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
}

}  // namespace
