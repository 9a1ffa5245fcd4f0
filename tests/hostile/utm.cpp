// Hostile input to LatLong_UTMConversion: ellipsoid records, band letters, UTM both ways and
// the site plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostileReferences.h"
#include "LatLong_UTMConversion.h"

namespace {

using namespace qzchostile;

// The record is a plain holder: it must keep whatever it is given, without checking or correcting
// it.
TEST(Hostile, EllipsoidRecord) {
  Sweep sweep("Ellipsoid");
  Ellipsoid empty;
  sweep.Run({}, [&] { empty = Ellipsoid(); });
  sweep.Expect(
      empty.id == 0 && empty.name.empty() && empty.equatorialRadius == 0 && empty.eccSquared == 0,
      "id 0, empty name, zero radius and e2");
  // The three NUL characters need the count constructor, since a literal would end at the first
  // one. The last name is 65536 characters long, and the second-to-last kind of content, like the
  // bytes 0xff 0xfe 0x80, is not printable text.
  const std::string names[] = {"", "WGS-84", "\xff\xfe\x80", std::string(3, '\0'),
                               std::string(1 << 16, 'a')};
  for (const std::string& name : names) {
    ForTuples({{23, HostileInts()}, {6378137, HostileDoubles()}, {0.00669438, HostileDoubles()}},
              [&](const Tuple& t) {
      Ellipsoid row;
      sweep.Run(
          t, [&] { row = Ellipsoid(I(t[0]), name, t[1], t[2]); }, name);
      // A negative id or a NaN radius must come back unchanged. Comparing the whole std::string
      // also catches a name cut at an embedded NUL.
      sweep.Expect(row.id == I(t[0]) && row.name == name && Same(row.equatorialRadius, t[1]) &&
                       Same(row.eccSquared, t[2]),
                   "the four fields as given");
    });
  }
}

bool IsBandLetter(char c) {
  return std::string("CDEFGHJKLMNPQRSTUVWXZ").find(c) != std::string::npos;
}

// Pins the exact letter at the band limits first, then sweeps the whole range for letters that do
// not exist.
TEST(Hostile, BandLetters) {
  Sweep sweep("UTMLetterDesignator");
  struct Edge {
    double lat;
    char letter;
  };
  // A band includes its southern limit, so 8 is P and -32 is J. The top band X is the exception
  // and also includes its northern limit, 84. Negative zero counts as the equator and gives N,
  // while the smallest negative number already gives M.
  const Edge edges[] = {{kNaN, 'Z'},
                        {kInf, 'Z'},
                        {-kInf, 'Z'},
                        {1e300, 'Z'},
                        {-1e300, 'Z'},
                        {-0.0, 'N'},
                        {0.0, 'N'},
                        {kDenormMin, 'N'},
                        {-kDenormMin, 'M'},
                        {84, 'X'},
                        {84.000000000001, 'Z'},
                        {72, 'X'},
                        {-80, 'C'},
                        {-80.0000000001, 'Z'},
                        {-32, 'J'},
                        {8, 'P'},
                        {-1e-300, 'M'}};
  for (const Edge& e : edges) {
    char letter = '?';
    sweep.Expect(sweep.Run({e.lat}, [&] { letter = UTMLetterDesignator(e.lat); }).empty(),
                 "no output");
    sweep.Expect(letter == e.letter, "the band letter", letter);
  }
  // The range runs past both poles, and the step of 0.37 drifts with rounding. That does no harm,
  // because only membership in the alphabet is checked here, not which letter belongs to the
  // latitude.
  for (double lat = -100; lat <= 100; lat += 0.37) {
    char letter = '?';
    sweep.Run({lat}, [&] { letter = UTMLetterDesignator(lat); });
    sweep.Expect(IsBandLetter(letter), "one of C to X without I and O, or Z", letter);
  }
}

std::vector<std::string> ZoneTexts() {
  // The numbers surround the limits of 32-bit and 64-bit integers, for example 2147483647 and
  // 18446744073709551615. The text with two bytes before 19 is split into two literals because a
  // hex escape would otherwise swallow the digits after it. The text with an embedded NUL passes
  // its length, 4, or it would end after 19.
  return {"19H",
          "19N",
          "19",
          "19h",
          "",
          "H",
          "N",
          "0",
          "-5",
          "+19H",
          "  19H",
          "\t\n19 N",
          "+",
          "-",
          "60X",
          "61C",
          "2147483647N",
          "2147483648N",
          "4294967296S",
          "-2147483649N",
          "18446744073709551615N",
          "18446744073709551616H",
          "99999999999999999999999999999999H",
          "19\xc3\xa9",
          "\xc3\xa9"
          "19",
          "19\x80",
          "19\xff",
          "\xff",
          "19Z",
          "19[",
          "19M",
          std::string("19\0N", 4),
          std::string(1, '\0'),
          std::string(1 << 16, '9') + "N",
          std::string(1 << 16, ' ') + "19N"};
}

TEST(Hostile, UTMToLatitudeLongitude) {
  Sweep sweep("UTMtoLL");
  for (const std::string& text : ZoneTexts()) {
    const qzctest::Zone zone = qzctest::ReadZoneByStrtoul(text);  // as the header says
    // Keeps only what may influence the result, the number and the hemisphere, so a southern zone
    // 19 becomes 19C. Any band letter of the same hemisphere must then give the same position.
    const std::string canonical = std::to_string(zone.number) + (zone.north ? "N" : "C");
    ForTuples({{23, HostileEllipsoids()}, {6099203, HostileDoubles()}, {477256, HostileDoubles()}},
              [&](const Tuple& t) {
      const int row = I(t[0]);
      double lat = kSentinel, lon = kSentinel;
      sweep.Expect(sweep
                       .Run(
                           t, [&] { UTMtoLL(row, t[1], t[2], text, lat, lon); }, text)
                       .empty(),
                   "no output");
      // Rows 1 to 23 are the real ellipsoids. Row 0 is the placeholder and, like any row outside
      // the table, must give NaN instead of a position.
      if (row < 1 || row > 23) {
        sweep.Expect(std::isnan(lat) && std::isnan(lon),
                     "NaN for the placeholder and rows off the table", lat);
        return;
      }
      double refLat = 0, refLon = 0;
      // The expected value comes from UTMtoLL itself with the plain zone text, so this checks how
      // the text is read and not the projection formula.
      UTMtoLL(row, t[1], t[2], canonical, refLat, refLon);
      sweep.Expect(Same(lat, refLat) && Same(lon, refLon),
                   "the result of the zone as strtoul reads it", lat);
      const Kind kind = KindOf(t, {1, 2});
      // Only NaN coordinates have a fixed outcome. Infinite and huge ones are held just to
      // agreement with the canonical zone.
      if (kind == Kind::kNaN) sweep.Expect(std::isnan(lat) && std::isnan(lon), "NaN", lat);
    });
    // The site's own coordinates give finite numbers on every real ellipsoid, in every zone.
    for (int row = 1; row <= 23; ++row) {
      // Even zone numbers far beyond 60 count here: they shift the longitude but must not make it
      // infinite or NaN.
      double lat = kSentinel, lon = kSentinel;
      sweep.Run(
          {double(row), 6099203, 477256}, [&] { UTMtoLL(row, 6099203, 477256, text, lat, lon); },
          text);
      sweep.Expect(std::isfinite(lat) && std::isfinite(lon), "finite", lat);
    }
  }
}

TEST(Hostile, LatitudeLongitudeToUTM) {
  Sweep sweep("LLtoUTM");
  const std::vector<double> lats = With(HostileDoubles(), {-35.25, 84, -80, 90, -90, 56, 72});
  // Gives (lastTurn + 180) / 360 = 2147483647, the largest int. Adding 360 in the list below makes
  // it 2147483648, one turn too many, so the two values stand on either side of the limit.
  const double lastTurn = 360 * (kTwoPow31 - 1) - 180;  // the fold's turn count still fits an int
  const std::vector<double> lons =
      With(HostileDoubles(),
           {-69.25, 180, -180, -190, 600, 7.7e11, -7.8e11, lastTurn, lastTurn + 360, 1e15});
  ForTuples({{23, HostileEllipsoids()}, {-35.25, lats}, {-69.25, lons}}, [&](const Tuple& t) {
    const int row = I(t[0]);
    const double lat = t[1], lon = t[2];
    double northing = kSentinel, easting = kSentinel;
    // Starts with text in it, so that a call which appended to the string or left it alone would
    // be noticed.
    std::string zone = "previous content";
    sweep.Expect(sweep.Run(t, [&] { LLtoUTM(row, lat, lon, northing, easting, zone); }).empty(),
                 "no output");
    const char letter = UTMLetterDesignator(lat);
    // The letter depends on the latitude alone and is required before any other case is told
    // apart, even when the numbers turn out NaN.
    sweep.Expect(!zone.empty() && zone.back() == letter, "the band letter of lat last",
                 zone.size());
    const double turns = (lon + 180) / 360;
    // Conversion to int drops the fraction, so anything strictly between -2^31 - 1 and 2^31 still
    // fits. The negation also brings NaN and infinite longitudes here, where the zone is 0.
    if (!(turns > -kTwoPow31 - 1 && turns < kTwoPow31)) {
      sweep.Expect(zone == std::string("0") + letter, "zone text 0 and the letter");
      sweep.Expect(std::isnan(northing) && std::isnan(easting), "NaN numbers", northing);
      return;
    }
    char* end = nullptr;
    const long number = std::strtol(zone.c_str(), &end, 10);
    // strtol must stop exactly at the last character, which proves that the text is one number and
    // one letter with nothing between. It also reads a minus sign, as zone numbers may be negative
    // for longitudes west of -180.
    sweep.Expect(end == zone.c_str() + zone.size() - 1 && number >= -58 && number <= 60,
                 "a zone number from -58 to 60", static_cast<double>(number));
    // The zone text was already checked above, so a bad row or latitude spoils only the two
    // numbers.
    if (row < 0 || row > 23 || std::isnan(lat) || std::isinf(lat)) {
      sweep.Expect(std::isnan(northing) && std::isnan(easting), "NaN numbers", northing);
    } else if (row == 0) {
      // What remains are the standard UTM offsets: 500000 m of false easting, and 10000000 m of
      // false northing in the south. Latitude -0.0 is not below zero and so counts as north.
      sweep.Expect(easting == 500000 && northing == (lat < 0 ? 10000000 : 0),
                   "the placeholder's numbers", northing);
    } else if (std::fabs(lat) <= 90) {
      // A finite latitude beyond 90 degrees reaches no branch, so its numbers are left open.
      sweep.Expect(std::isfinite(northing) && std::isfinite(easting), "finite numbers", northing);
    }
  });
}

TEST(Hostile, SitePlane) {
  Sweep toXy("ne2xy"), toNe("xy2ne"), toNe4("xy2ne (uncertainties)"), toXyz("nea2xyz");
  const std::vector<double> d = HostileDoubles();
  // The first two entries serve as northing and easting for ne2xy and nea2xyz, and as x and y for
  // xy2ne, so each direction meets the same hostile values.
  ForTuples({{6099203, d}, {477256, d}, {1500, d}, {-3, d}}, [&](const Tuple& t) {
    double a = kSentinel, b = kSentinel, c = kSentinel, e = kSentinel;
    toXy.Expect(toXy.Run(t, [&] { ne2xy(t[0], t[1], &a, &b); }).empty(), "no output");
    toXy.ExpectFinite(a, KindOf(t, {0, 1}), "x finite");
    toXy.ExpectFinite(b, KindOf(t, {0, 1}), "y finite");
    toNe.Run(t, [&] { xy2ne(t[0], t[1], &a, &b); });
    toNe.ExpectFinite(a, KindOf(t, {0, 1}), "northing finite");
    toNe.ExpectFinite(b, KindOf(t, {0, 1}), "easting finite");
    toNe4.Run(t, [&] { xy2ne(t[0], t[1], t[2], t[3], &a, &b, &c, &e); });
    toNe4.ExpectFinite(a, KindOf(t, {0, 1}), "northing finite");
    toNe4.ExpectFinite(b, KindOf(t, {0, 1}), "easting finite");
    // The uncertainties depend only on entries 2 and 3; an infinite or NaN position must not reach
    // them.
    toNe4.ExpectFinite(c, KindOf(t, {2, 3}), "dNorthing finite");
    toNe4.ExpectFinite(e, KindOf(t, {2, 3}), "dEasting finite");
    // The usual fourth entry is -3, so a negative input uncertainty must still give results that
    // are not negative. NaN passes here because the comparisons are negated.
    toNe4.Expect(!(c < 0) && !(e < 0), "uncertainties never negative", std::min(c, e));
    toXyz.Run(t, [&] { nea2xyz(t[0], t[1], t[2], &a, &b, &c); });
    toXyz.ExpectFinite(a, KindOf(t, {0, 1}), "x finite");
    // The altitude in entry 2 counts for z but not for x, and z depends on the horizontal position
    // as well.
    toXyz.ExpectFinite(c, KindOf(t, {0, 1, 2}), "z finite");
  });
}

}  // namespace
