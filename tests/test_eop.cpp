// Earth orientation tables: the two IERS layouts, each reason a file is refused (with its line),
// the swap that a refusal leaves alone, and the interpolation and its edges. The reference
// numbers are the files' own, combined by astropy's rule (value + f * change, the leap second
// taken out of the change of UT1 - UTC); tests/eop/test_eop_astropy.py compares with astropy
// itself at many instants.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "FreshFifo.h"
#include "QZCEarthOrientation.h"

namespace {

// Drives the kEOP loaders with two small excerpts and checks the values, statuses and messages
// that come back. The table in use is shared by the whole process, so a test that queries it first
// loads or unloads what it needs and does not rely on what an earlier test left. Well-formed rows
// go through Load, LoadText or LoadStream and are then read back with AtMJD, AtGPS and Info.
// Damaged rows are made by splitting an excerpt into lines, changing one or more of them by day
// and column, and joining them again. Results needed after another load are copied out first,
// because a load that succeeds replaces the table.
const std::string kFixtures = QZC_EOP_FIXTURES;
// Built from kFixtures, which has to stay defined above it: namespace-scope strings in one source
// file are initialised in the order they are written.
const std::string kC04Path = kFixtures + "/eopc04_excerpt.txt";          // MJD 57737 to 57768
const std::string kFinalsPath = kFixtures + "/finals2000A_excerpt.txt";  // MJD 57740 to 57779
const std::string kBundledC04 = QZC_ASTROPY_EOPC04;  // astropy's copy of the whole series, or ""

constexpr double kInf = std::numeric_limits<double>::infinity();

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string and no error here, so callers notice it by the load or by the line counts they assert.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The newline is dropped and a final one adds no empty entry, so entry i is line i + 1 of the
// text. That offset links the row helpers below to the line numbers expected in refusals.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The last line gets its end too, and an empty list gives an empty text, which is how the case
// named "empty" reaches the loader.
std::string Join(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Index in Lines() of the row of a day: the C04 excerpt has 14 header lines, finals2000A none.
std::size_t C04Row(int mjd) { return 14 + static_cast<std::size_t>(mjd - 57737); }
std::size_t FinalsRow(int mjd) { return static_cast<std::size_t>(mjd - 57740); }

// Columns of the C04 rows (counted from 0): x, y, UT1-UTC.
void SetC04(std::string& line, int field, double value) {
  // The three fields touch: 19 + 11 = 30, 30 + 11 = 41. Start and width must agree with those in
  // GetC04.
  const std::size_t at[3] = {19, 30, 41}, width[3] = {11, 11, 12};
  char buffer[32];
  // The printed text has to fill the field exactly, or replacing it would shift the columns after
  // it. 1.2 becomes three blanks and "1.200000", 11 characters; the values used here all fit.
  std::snprintf(buffer, sizeof buffer, field == 2 ? "%12.7f" : "%11.6f", value);
  line.replace(at[field], width[field], buffer);
}
// Reads what SetC04 writes, so a test can shift a value relative to the one in the file. std::stod
// skips the leading blanks and throws if no number follows.
double GetC04(const std::string& line, int field) {
  const std::size_t at[3] = {19, 30, 41}, width[3] = {11, 11, 12};
  return std::stod(line.substr(at[field], width[field]));
}

// With the default tolerance of 0 the three numbers must be equal, which suits instants at 0h and
// held edge rows; interpolated values pass 1e-15 for the rounding of the sums. A NaN fails at any
// tolerance, so NaN results need their own check.
void ExpectValues(const kEOP::TValues& v, double dut1, double x, double y, kEOP::Status status,
                  double tolerance = 0) {
  EXPECT_NEAR(v.fDUT1, dut1, tolerance);
  EXPECT_NEAR(v.fXp, x, tolerance);
  EXPECT_NEAR(v.fYp, y, tolerance);
  // Compared as names so that a failure prints words such as "inside" and "after", not enum
  // numbers.
  EXPECT_EQ(kEOP::StatusName(v.fStatus), std::string(kEOP::StatusName(status)));
}

TEST(EarthOrientation, NoTableGivesZerosAndNaNGivesNaN) {
  // Another test in the same process may have left a table loaded.
  kEOP::Unload();
  const kEOP::TTableInfo info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::None);
  EXPECT_EQ(info.fRows, 0);
  EXPECT_EQ(info.fName, "");
  // Infinities count as times here: without a table they get NoTable and zeros like any other
  // instant, and only NaN gives NotATime.
  for (double mjd : {57750.5, -kInf, kInf, 0.0})
    ExpectValues(kEOP::AtMJD(mjd), 0, 0, 0, kEOP::Status::NoTable);
  ExpectValues(kEOP::AtGPS(1e9), 0, 0, 0, kEOP::Status::NoTable);
  // NaN is reported as NotATime even though no table is loaded, so that status takes precedence
  // over NoTable.
  for (const kEOP::TValues& v : {kEOP::AtMJD(NAN), kEOP::AtGPS(NAN)}) {
    EXPECT_TRUE(std::isnan(v.fDUT1) && std::isnan(v.fXp) && std::isnan(v.fYp));
    EXPECT_EQ(v.fStatus, kEOP::Status::NotATime);
  }
}

TEST(EarthOrientation, C04RowsInterpolationAndEdges) {
  const kEOP::TLoadResult r = kEOP::Load(kC04Path);
  ASSERT_TRUE(r.fOK) << r.fMessage;
  EXPECT_EQ(r.fLine, 0);
  EXPECT_EQ(r.fMessage, "");
  const kEOP::TTableInfo info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::C04);
  EXPECT_EQ(info.fName, kC04Path);
  EXPECT_EQ(info.fFirstMJD, 57737);
  EXPECT_EQ(info.fLastMJD, 57768);
  EXPECT_EQ(info.fLastObservedMJD, 57768);
  // Both end days count: 57768 - 57737 + 1 = 32.
  EXPECT_EQ(info.fRows, 32);

  using S = kEOP::Status;
  // At 0h the file's numbers exactly; between, linear; across the leap second at the end of
  // 2016-12-31 (57753 -0.4077492 s, 57754 +0.5912977 s) the whole second is taken out.
  ExpectValues(kEOP::AtMJD(57740), -0.3940176, 0.109722, 0.266098, S::Inside);
  // A quarter of the way through the day: the change is -0.0012679 s, so UT1-UTC is -0.3940176 -
  // 0.000316975 = -0.394334575 s.
  ExpectValues(kEOP::AtMJD(57740.25), -0.3940176 + 0.25 * (-0.3952855 + 0.3940176),
               0.109722 + 0.25 * (0.108457 - 0.109722), 0.266098 + 0.25 * (0.265841 - 0.266098),
               S::Inside, 1e-15);
  // The raw change is 0.9990469 s; less the leap second it is -0.0009531 s, and half of that gives
  // -0.40822575 s. Interpolating the raw change would give about +0.092 s, a value UT1-UTC never
  // had that day.
  ExpectValues(kEOP::AtMJD(57753.5), -0.4077492 + 0.5 * (0.5912977 + 0.4077492 - 1),
               0.081284 + 0.5 * (0.080406 - 0.081284), 0.263013 + 0.5 * (0.263110 - 0.263013),
               S::Inside, 1e-15);
  // At 0h the new row applies with its full step, so UT1-UTC jumps here while x and y run on
  // smoothly.
  ExpectValues(kEOP::AtMJD(57754), 0.5912977, 0.080406, 0.263110, S::Inside);
  // The last interval that can be interpolated, between the rows of 57767 and 57768.
  ExpectValues(kEOP::AtMJD(57767.75), 0.5737486 + 0.75 * (0.5724482 - 0.5737486),
               0.064123 + 0.75 * (0.062094 - 0.064123), 0.268514 + 0.75 * (0.269403 - 0.268514),
               S::Inside, 1e-15);
  // Outside: the first or the last row held; the last row's own day is already after, as in
  // astropy (which needs the next row to interpolate).
  for (double mjd : {57736.999, 57000.0, -1e300, -kInf}) {
    ExpectValues(kEOP::AtMJD(mjd), -0.3902622, 0.113006, 0.267433, S::Before);
  }
  // 57768.0 is After although Info gives 57768 as the last day, because no later row exists to
  // interpolate towards. The huge and infinite instants must end in the same held row.
  for (double mjd : {57768.0, 57768.5, 60000.0, 1e300, kInf}) {
    ExpectValues(kEOP::AtMJD(mjd), 0.5724482, 0.062094, 0.269403, S::After);
  }
}

TEST(EarthOrientation, GPSSecondsGoThroughUTC) {
  ASSERT_TRUE(kEOP::Load(kC04Path).fOK);
  // 2017-01-01 00:00:00 UTC is GPS 1167264018; 1167264017 is the leap second 2016-12-31 23:59:60.
  const double midnight = 1167264018;
  // (1167264018 - 18) / 86400 = 13510 days after MJD 44244, the GPS epoch, which is exactly 57754.
  EXPECT_EQ(kEOP::AtGPS(midnight).fDUT1, kEOP::AtMJD(57754).fDUT1);
  EXPECT_EQ(kEOP::AtGPS(midnight + 43200).fDUT1, kEOP::AtMJD(57754.5).fDUT1);
  // The leap second closes 2016-12-31: the values of that day's end, continuous with 23:59:59.
  const double endOf57753 = -0.4077492 + (0.5912977 + 0.4077492 - 1);
  // During the leap second the fraction of the day stays at 1, so its start and its middle give
  // the same value, -0.4087023 s, still without the step that comes at midnight.
  EXPECT_NEAR(kEOP::AtGPS(midnight - 1).fDUT1, endOf57753, 1e-15);
  EXPECT_NEAR(kEOP::AtGPS(midnight - 0.5).fDUT1, endOf57753, 1e-15);
  // (The MJD carries a rounding of some 1e-11 day.)
  EXPECT_NEAR(kEOP::AtGPS(midnight - 1.5).fDUT1, kEOP::AtMJD(57753 + 86399.5 / 86400).fDUT1, 1e-13);
  // Polar motion has no step, so the end of 57753 already equals the x of the row of 57754.
  EXPECT_NEAR(kEOP::AtGPS(midnight - 1).fXp, 0.080406, 1e-15);
  // Away from the leap second, the MJD of the same UTC instant (17 leap seconds after it,
  // 16 before it), within the rounding of that MJD.
  for (double gps :
       {1166400017.0 + 3600.25, 1166832016.0 + 1e4, 1167264018.0 + 2e5, 1168128018.0 - 1}) {
    // GPS is 17 s ahead of UTC before this midnight and 18 s from it on. For example 1166400017 -
    // 17 = 1166400000 s is 13500 days, MJD 57744.
    const double leap = gps >= midnight ? 18 : 17;
    const double mjd = 44244 + (gps - leap) / 86400;
    const kEOP::TValues a = kEOP::AtGPS(gps), b = kEOP::AtMJD(mjd);
    EXPECT_NEAR(a.fDUT1, b.fDUT1, 1e-12) << gps;
    EXPECT_NEAR(a.fXp, b.fXp, 1e-12) << gps;
    EXPECT_EQ(a.fStatus, b.fStatus) << gps;
  }
  // GPS second 0 is MJD 44244, long before the first row at 57737.
  EXPECT_EQ(kEOP::AtGPS(0).fStatus, kEOP::Status::Before);
  EXPECT_EQ(kEOP::AtGPS(-1e300).fStatus, kEOP::Status::Before);
  EXPECT_EQ(kEOP::AtGPS(4294967295.0).fStatus, kEOP::Status::After);
  EXPECT_EQ(kEOP::AtGPS(kInf).fStatus, kEOP::Status::After);
}

TEST(EarthOrientation, Finals2000AKeepsBulletinBAndPredictions) {
  const kEOP::TLoadResult r = kEOP::Load(kFinalsPath);
  ASSERT_TRUE(r.fOK) << r.fMessage;
  const kEOP::TTableInfo info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::Finals2000A);
  EXPECT_EQ(info.fFirstMJD, 57740);
  EXPECT_EQ(info.fLastMJD, 57774);  // the rows of 57775 to 57779 hold a date only
  // The excerpt has 40 lines; the 5 that hold only a date are not counted as rows.
  EXPECT_EQ(info.fRows, 35);
  // A day counts as observed only while both quantities are, so the earlier of the two limits
  // decides.
  EXPECT_EQ(info.fLastObservedMJD,
            57763);  // UT1-UTC is predicted from 57764, polar motion from 57765

  using S = kEOP::Status;
  // Bulletin B columns where filled (to 57749), Bulletin A after.
  ExpectValues(kEOP::AtMJD(57745), -0.4003409, 0.098040, 0.265178, S::Inside);
  ExpectValues(kEOP::AtMJD(57755), 0.5902210, 0.080384, 0.263492, S::Inside);
  // From B to A between 57749 and 57750 (A is offset by +0.15 mas, -0.12 mas, +23 us).
  ExpectValues(kEOP::AtMJD(57749.5), -0.4044438 + 0.5 * (-0.4052657 + 0.4044438),
               0.089117 + 0.5 * (0.086919 - 0.089117), 0.264604 + 0.5 * (0.264627 - 0.264604),
               S::Inside, 1e-15);
  // The status is that of the later row, as astropy's: predicted as soon as it is a prediction.
  EXPECT_EQ(kEOP::AtMJD(57762.5).fStatus, S::Inside);
  // The value at 0h is that of the observed row 57763, but the interval runs to 57764, whose
  // UT1-UTC is a prediction, and that sets the status.
  EXPECT_EQ(kEOP::AtMJD(57763).fStatus, S::Predicted);
  EXPECT_EQ(kEOP::AtMJD(57770.2).fStatus, S::Predicted);
  ExpectValues(kEOP::AtMJD(57773.5), 0.5661584 + 0.5 * (0.5651002 - 0.5661584),
               0.046872 + 0.5 * (0.044403 - 0.046872), 0.271926 + 0.5 * (0.272657 - 0.271926),
               S::Predicted, 1e-15);
  // The last row is a prediction as well, yet past the last interval After takes precedence over
  // Predicted.
  ExpectValues(kEOP::AtMJD(57774), 0.5651002, 0.044403, 0.272657, S::After);
  // 57776 has a line in the file but no values, so the row of 57774 is held for it too.
  ExpectValues(kEOP::AtMJD(57776), 0.5651002, 0.044403, 0.272657, S::After);
}

TEST(EarthOrientation, LineEndsAndNamesOfTexts) {
  const std::string text = ReadFile(kC04Path);
  ASSERT_TRUE(kEOP::LoadText(Join(Lines(text), "\r\n"), "crlf").fOK);
  // Kept before the next load replaces the table; the same rows with plain newlines must then give
  // identical numbers, so the carriage return may not leak into a field.
  const kEOP::TValues crlf = kEOP::AtMJD(57750.3);
  EXPECT_EQ(kEOP::Info().fName, "crlf");
  std::istringstream in(text);
  ASSERT_TRUE(kEOP::LoadStream(in, "stream").fOK);
  EXPECT_EQ(kEOP::Info().fName, "stream");
  EXPECT_EQ(kEOP::AtMJD(57750.3).fDUT1, crlf.fDUT1);
  EXPECT_EQ(kEOP::AtMJD(57750.3).fYp, crlf.fYp);
}

// A UTF-8 byte-order mark before the first line, as some editors write, is passed over (as the
// leap-second reader does): a finals2000A file starts with a data row, which the mark made look
// like a header, so its first day was lost.
TEST(EarthOrientation, AByteOrderMarkIsPassedOver) {
  for (const std::string& path : {kFinalsPath, kC04Path}) {
    const std::string text = ReadFile(path);
    ASSERT_TRUE(kEOP::LoadText(text, "plain").fOK);
    const kEOP::TTableInfo plain = kEOP::Info();
    const kEOP::TValues first = kEOP::AtMJD(plain.fFirstMJD + 0.25);
    const kEOP::TLoadResult marked = kEOP::LoadText("\xEF\xBB\xBF" + text, "marked");
    ASSERT_TRUE(marked.fOK) << marked.fMessage;
    const kEOP::TTableInfo info = kEOP::Info();
    EXPECT_EQ(info.fFirstMJD, plain.fFirstMJD) << path;
    EXPECT_EQ(info.fRows, plain.fRows) << path;
    const kEOP::TValues again = kEOP::AtMJD(plain.fFirstMJD + 0.25);
    EXPECT_EQ(again.fDUT1, first.fDUT1) << path;
    EXPECT_EQ(kEOP::StatusName(again.fStatus), std::string(kEOP::StatusName(first.fStatus)));
  }
  // A mark elsewhere is no part of the format.
  EXPECT_FALSE(kEOP::LoadText(ReadFile(kFinalsPath) + "\xEF\xBB\xBF\n", "late").fOK);
}

// Every refusal: its line and reason, and the table in use left as it was.
struct Refusal {
  const char* fName;
  bool fFinals;  // mutates the finals2000A excerpt, else the C04 one
  // Changes the lines in place, on a copy made for the case, so the cases do not affect one
  // another.
  std::function<void(std::vector<std::string>&)> fMutate;
  // Counted from 1 in the text after the change; 0 when the refusal concerns the text as a whole,
  // such as one with no data line.
  int fLine;
  const char* fReason;  // a part of the reason
};

TEST(EarthOrientation, RefusalsNameTheLineAndChangeNothing) {
  using L = std::vector<std::string>;
  const std::vector<Refusal> cases =
      {
          {"a day missing", false, [](L& l) { l.erase(l.begin() + C04Row(57745)); }, 23,
           "MJD 57746 does not follow MJD 57744 (line 22) by one day"},
          {"a day twice", false,
           [](L& l) { l.insert(l.begin() + C04Row(57745), l[C04Row(57745)]); }, 24,
           "MJD 57745 does not follow MJD 57745"},
          {"days backwards", false, [](L& l) { std::swap(l[C04Row(57745)], l[C04Row(57746)]); }, 23,
           "MJD 57746 does not follow MJD 57744"},
          {"date of another day", false, [](L& l) { l[C04Row(57745)].replace(10, 2, "24"); }, 23,
           "the date of the line is not that of MJD 57745, 2016-12-23"},
          {"x out of range", false, [](L& l) { SetC04(l[C04Row(57750)], 0, 1.2); }, 28,
           "x = 1.2 arcsec is not within +-1 arcsec"},
          {"y out of range", false, [](L& l) { SetC04(l[C04Row(57750)], 1, -1.0); }, 28,
           "y = -1 arcsec is not within +-1 arcsec"},
          {"UT1-UTC out of range", false, [](L& l) { SetC04(l[C04Row(57760)], 2, 1.0); }, 38,
           "UT1-UTC = 1 s is not within +-1 s"},
          {"UT1-UTC jumps without a leap second", false,
           [](L& l) { SetC04(l[C04Row(57745)], 2, GetC04(l[C04Row(57745)], 2) + 0.5); }, 23,
           "UT1-UTC jumps by 0.4987742 s at MJD 57745 (2016-12-23), where UTC has no step"},
          {"a leap second of the table missing", false,
           [](L& l) {
    // Lowering each row from 57754 on leaves a smooth series with no step: 0.5912977 - 1 +
    // 0.4077492 = -0.0009531 s. Only the day on which UTC does step contradicts it.
    for (int m = 57754; m <= 57768; ++m) SetC04(l[C04Row(m)], 2, GetC04(l[C04Row(m)], 2) - 1);
           },
           32, "UT1-UTC changes by -0.0009531 s at MJD 57754 (2017-01-01), where UTC steps by 1 s"},
          {"a leap second the table does not know", false,
           [](L& l) {
    // All later rows are shifted too, so the table has a single false step, at 57760, and the
    // values stay within +-1 s.
    for (int m = 57760; m <= 57768; ++m) SetC04(l[C04Row(m)], 2, GetC04(l[C04Row(m)], 2) - 1);
           },
           38, "UT1-UTC jumps by -1.001589 s at MJD 57760 (2017-01-07), where UTC has no step"},
                             {"a field not a number", false,
                              [](L& l) {
    // Column 25 is the second decimal of x, so the field keeps its width and only its content is
    // bad.
    l[C04Row(57750)].replace(25, 1, "x");
                              },
                              28, "the x '0.0x6769' is not a finite number"},
      {"a field NaN", false, [](L& l) { l[C04Row(57750)].replace(41, 12, "         nan"); }, 28,
       "the UT1-UTC 'nan' is not a finite number"},
      {"the year not whole", false, [](L& l) { l[C04Row(57750)].replace(0, 4, "20.6"); }, 28,
       "the year '20.6' is not a whole number"},
      {"a line cut short", false, [](L& l) { l[C04Row(57768)].resize(48); }, 46,
       "expected the 16 numbers of an EOP 14 C04 line, found 7 fields"},
      {"text among the rows", false,
       [](L& l) { l.insert(l.begin() + C04Row(57751), "  see below"); }, 29, "found 2 fields"},
      {"a line too long", false, [](L& l) { l[C04Row(57740)] += std::string(5000, ' '); }, 18,
       "the line is longer than 4096 characters"},
      {"a number where the first row should be", false,
       [](L& l) { l.insert(l.begin() + C04Row(57737), "2016 12 14 57736 0.1 0.2"); }, 15,
       "neither an EOP 14 C04 line nor a finals2000A line"},
      {"one day only", false, [](L& l) { l.resize(C04Row(57738)); }, 0, "one day only"},
      {"the header only", false, [](L& l) { l.resize(C04Row(57737)); }, 0, "no data line"},
      {"empty", false, [](L& l) { l.clear(); }, 0, "no data line"},
      {"a flag neither I nor P", true, [](L& l) { l[FinalsRow(57750)][16] = 'X'; }, 11,
       "the flags in columns 17 and 58 are 'X' and 'I', not I or P"},
      {"an MJD not at 0h", true, [](L& l) { l[FinalsRow(57750)].replace(7, 8, "57750.50"); }, 11,
       "MJD 57750.5 is not a whole day from 0 to 200000"},
      {"a finals date of another day", true, [](L& l) { l[FinalsRow(57750)].replace(4, 2, "29"); },
       11, "the date of the line is not that of MJD 57750, 2016-12-28"},
      {"Bulletin A x missing", true, [](L& l) { l[FinalsRow(57751)].replace(18, 9, "         "); },
       12, "the Bulletin A x in columns 19-27 is not a finite number"},
      {"Bulletin B UT1-UTC garbled", true,
       [](L& l) { l[FinalsRow(57745)].replace(154, 11, "   -0.40x34"); }, 6,
       "the Bulletin B UT1-UTC in columns 155-165 is not a finite number"},
      {"values after a row without them", true, [](L& l) { l[FinalsRow(57770)].resize(15); }, 32,
       "MJD 57771 does not follow MJD 57769 (line 30) by one day"},
      };
  const std::vector<std::string> c04 = Lines(ReadFile(kC04Path));
  const std::vector<std::string> finals = Lines(ReadFile(kFinalsPath));
  // 14 header lines and 32 rows. The mutations index lines without a bounds check, so the test
  // stops here if an excerpt is missing or has another length.
  ASSERT_EQ(c04.size(), 46u);
  ASSERT_EQ(finals.size(), 40u);
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.fName);
    // Loaded anew for each case, so a bad table wrongly accepted in one case cannot disturb the
    // next.
    ASSERT_TRUE(kEOP::Load(kFinalsPath).fOK);  // the table in use before the refused load
    // Both excerpts cover this instant but differ in UT1-UTC there, so a table that was replaced
    // would show in the number as well as in Info.
    const kEOP::TValues before = kEOP::AtMJD(57750.5);
    std::vector<std::string> lines = c.fFinals ? finals : c04;
    c.fMutate(lines);
    const kEOP::TLoadResult r = kEOP::LoadText(Join(lines), "bad.txt");
    EXPECT_FALSE(r.fOK);
    EXPECT_EQ(r.fLine, c.fLine);
    EXPECT_NE(r.fReason.find(c.fReason), std::string::npos) << r.fReason;
    // The line is named only when there is one: "bad.txt:23: " against "bad.txt: ".
    const std::string where =
        c.fLine > 0 ? "bad.txt:" + std::to_string(c.fLine) + ": " : "bad.txt: ";
    EXPECT_EQ(r.fMessage, where + r.fReason);
    const kEOP::TTableInfo info = kEOP::Info();
    EXPECT_EQ(info.fName, kFinalsPath);
    EXPECT_EQ(info.fRows, 35);
    const kEOP::TValues after = kEOP::AtMJD(57750.5);
    EXPECT_EQ(after.fDUT1, before.fDUT1);
    EXPECT_EQ(after.fXp, before.fXp);
  }
}

TEST(EarthOrientation, FilesThatCannotBeRead) {
  ASSERT_TRUE(kEOP::Load(kC04Path).fOK);
  const kEOP::TLoadResult missing = kEOP::Load(kFixtures + "/no-such-file");
  EXPECT_FALSE(missing.fOK);
  EXPECT_EQ(missing.fLine, 0);
  EXPECT_EQ(missing.fMessage, kFixtures + "/no-such-file: no such file");
  const kEOP::TLoadResult directory = kEOP::Load(kFixtures);
  EXPECT_FALSE(directory.fOK);
  EXPECT_EQ(directory.fReason, "a directory, not a file");
  // What is not a regular file is refused before a byte is read (a FIFO would block the load
  // until a writer came); a loop of links is named as such, not as a missing file.
  const std::string base = testing::TempDir() + "eop_" + std::to_string(getpid());
  ASSERT_TRUE(qzctest::MakeFreshFifo(base + ".fifo"));
  ::unlink((base + ".loop").c_str());  // left by an earlier run under the same process id
  ASSERT_EQ(symlink((base + ".loop").c_str(), (base + ".loop").c_str()), 0);
  const struct {
    std::string path, reason;
  } unread[] = {
      {base + ".fifo", "not a regular file (a FIFO, socket or device): not read"},
      {"/dev/null", "not a regular file (a FIFO, socket or device): not read"},
      {base + ".loop", "the file cannot be opened for reading: Too many levels of symbolic links"},
  };
  for (const auto& c : unread) {
    const kEOP::TLoadResult r = kEOP::Load(c.path);
    EXPECT_FALSE(r.fOK) << c.path;
    EXPECT_EQ(r.fMessage, c.path + ": " + c.reason);
  }
  std::remove((base + ".fifo").c_str());
  std::remove((base + ".loop").c_str());
  // A path with a NUL in it is refused, not read up to the NUL (here the file in use itself).
  ASSERT_TRUE(kEOP::Load(kFinalsPath).fOK);
  const kEOP::TLoadResult nul = kEOP::Load(kC04Path + std::string("\0.bak", 5));
  EXPECT_FALSE(nul.fOK);
  EXPECT_EQ(nul.fMessage, kC04Path + "...: the path holds a NUL character");
  EXPECT_EQ(kEOP::Info().fName, kFinalsPath);
  ASSERT_TRUE(kEOP::Load(kC04Path).fOK);
  std::istringstream failed(ReadFile(kC04Path));
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(kEOP::LoadStream(failed, "failed").fMessage, "failed: the stream cannot be read");
  EXPECT_EQ(kEOP::Info().fName, kC04Path);
}

TEST(EarthOrientation, AstropysBundledC04Series) {
  if (kBundledC04.empty())
    GTEST_SKIP() << "astropy's eopc04_IAU2000.62-now is not installed (python3-astropy)";
  const kEOP::TLoadResult r = kEOP::Load(kBundledC04);
  ASSERT_TRUE(r.fOK) << r.fMessage;
  const kEOP::TTableInfo info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::C04);
  EXPECT_EQ(info.fFirstMJD, 37665);  // 1962-01-01
  // A lower bound, since a later astropy may carry a longer series; the row count below is
  // therefore computed from the last day.
  EXPECT_GE(info.fLastMJD, 59912);   // 2022-11-29 in astropy 5.2
  // Equality holds only if no day is missing or doubled over the whole series.
  EXPECT_EQ(info.fRows, info.fLastMJD - 37665 + 1);
  EXPECT_EQ(info.fLastObservedMJD, info.fLastMJD);
  ExpectValues(kEOP::AtMJD(37665), 0.0326338, -0.012700, 0.213000, kEOP::Status::Inside);
  // The same rows as the excerpt give the same numbers.
  const kEOP::TValues whole = kEOP::AtMJD(57753.5);
  ASSERT_TRUE(kEOP::Load(kC04Path).fOK);
  const kEOP::TValues excerpt = kEOP::AtMJD(57753.5);
  EXPECT_EQ(whole.fDUT1, excerpt.fDUT1);
  EXPECT_EQ(whole.fXp, excerpt.fXp);
  EXPECT_EQ(whole.fYp, excerpt.fYp);
}

TEST(EarthOrientation, OneWarningPerProcessAndNames) {
  using S = kEOP::Status;
  // These statuses must neither warn nor use up the one warning, or the next check would fail.
  for (S s : {S::Inside, S::Predicted, S::NotATime}) EXPECT_FALSE(kEOP::WarnOnce(s));
  // Needs a process in which no earlier call has returned true, so the order of these lines
  // matters and no other test here may call WarnOnce with such a status.
  EXPECT_TRUE(kEOP::WarnOnce(S::After));
  // One warning covers all statuses: after the one for After, Before and NoTable stay silent as
  // well.
  for (S s : {S::After, S::Before, S::NoTable, S::Inside}) EXPECT_FALSE(kEOP::WarnOnce(s));

  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(kEOP::StatusName(S::Inside), "inside");
  EXPECT_STREQ(kEOP::StatusName(S::Predicted), "predicted");
  EXPECT_STREQ(kEOP::StatusName(S::Before), "before");
  EXPECT_STREQ(kEOP::StatusName(S::After), "after");
  EXPECT_STREQ(kEOP::StatusName(S::NoTable), "no table");
  EXPECT_STREQ(kEOP::StatusName(S::NotATime), "not a time");
  EXPECT_STREQ(kEOP::KindName(kEOP::Kind::None), "none");
  EXPECT_STREQ(kEOP::KindName(kEOP::Kind::C04), "EOP 14 C04");
  EXPECT_STREQ(kEOP::KindName(kEOP::Kind::Finals2000A), "finals2000A");
}

}  // namespace
