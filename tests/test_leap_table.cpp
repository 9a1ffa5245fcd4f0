// The leap-second table in use: its expiry, lists read at run time (one with an invented leap
// second at the end of 2027-06-30), the refusal of malformed lists, the choice of the freshest
// list, and the ISO texts of GPS seconds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FreshFifo.h"
#include "LeapLists.h"
#include "LeapSeconds.h"
#include "QZClibrary.h"
#include "TQZSky.h"
#include "TShowerParams.h"
#include "TVornUtil.h"

namespace {

using namespace qzctest;  // the lists (LeapLists.h)

// A file of the running test's own (CTest runs the tests of this file in parallel processes).
std::string WriteFile(const std::string& name, const std::string& text) {
  // The name of the running test is part of the path, so a file called bad.list in two tests
  // becomes two files. Within one test the same name gives the same path again, and a second call
  // replaces the content.
  const std::string path = testing::TempDir() + "leap_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           name;
  // Binary mode keeps the carriage returns and newlines exactly as the text has them. The stream
  // is a temporary, so it is flushed and closed at the end of this statement, before a caller can
  // read the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Each test starts and ends with the compiled-in table.
class LeapList : public testing::Test {
 protected:
  // The table in use is state of the whole process, so it is reset on both sides of a test.
  // TearDown also runs after a failed ASSERT, which would otherwise leave a loaded list to the
  // next test.
  void SetUp() override { kVornUtil::UseCompiledLeapSeconds(); }
  void TearDown() override { kVornUtil::UseCompiledLeapSeconds(); }
  // Written when the fixture object is built, before SetUp, and so once for each test. The test is
  // already the current one then, as WriteFile needs for the path.
  std::string future_ = WriteFile("future.list", kFutureList);
};

// This test does not use the fixture, so it selects the compiled-in table itself.
TEST(LeapExpiry, OfTheCompiledInTable) {
  kVornUtil::UseCompiledLeapSeconds();
  // 2026-06-28 00:00:00 UTC, the #@ 3991593600 of the IERS list the table agrees with:
  // 1466640000 UTC seconds after the GPS epoch (Python's datetime) plus 18 leap seconds.
  EXPECT_EQ(kVornUtil::LeapExpiryGPS(), 1466640018);
  EXPECT_EQ(kVornUtil::LeapExpiryText(), "2026-06-28 00:00:00");
  EXPECT_EQ(kVornUtil::LeapSource(), "compiled-in");
  // The limit is exclusive: the expiry second 1466640018 still counts as covered and 1466640019 is
  // the first one past it. The smallest 64-bit value and the largest unsigned 32-bit one check
  // that the comparison neither wraps nor narrows.
  EXPECT_FALSE(kVornUtil::PastLeapExpiry(INT64_MIN));
  EXPECT_FALSE(kVornUtil::PastLeapExpiry(1466640018));
  EXPECT_TRUE(kVornUtil::PastLeapExpiry(1466640019));
  EXPECT_TRUE(kVornUtil::PastLeapExpiry(UINT32_MAX));
  // An empty text means that there is nothing to warn about, which holds up to and including the
  // expiry second.
  EXPECT_EQ(kVornUtil::LeapExpiryWarning(1466640018), "");
  // The warning has to name the GPS second, its UTC text, the expiry and the source of the table.
  // 1500000000 less 18 leap seconds gives 02:39:42.
  const std::string warning = kVornUtil::LeapExpiryWarning(1500000000);
  for (const char* part :
       {"1500000000", "2027-07-19 02:39:42", "2026-06-28 00:00:00", "compiled-in"})
    EXPECT_NE(warning.find(part), std::string::npos) << part << " in: " << warning;
  // The warning stays on one line and leaves the line ending to the caller.
  EXPECT_EQ(warning.find('\n'), std::string::npos);

  const kVornUtil::TLeapTable table = kVornUtil::LeapTableInUse();
  EXPECT_EQ(table.fSource, "compiled-in");
  // NTP seconds count from 1900, and the GPS epoch is NTP second 2524953600. 3991593600 -
  // 2524953600 = 1466640000, the UTC count that becomes 1466640018 with the leap seconds added.
  EXPECT_EQ(table.fExpiryNTP, 3991593600);
  EXPECT_EQ(table.fUpdatedNTP, 3960835200);
  // An ASSERT, because the loop below indexes fSteps up to LeapValCount.
  ASSERT_EQ(table.fSteps.size(), static_cast<size_t>(kVornUtil::LeapValCount));
  // fUTC counts seconds without leap seconds, fGPS with them, so they differ by the number
  // inserted so far. For the last entry, 2017-01-01, k is 17: fUTC 1167264000, fLeap 18 and fGPS
  // 1167264018.
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    EXPECT_EQ(table.fSteps[k].fUTC, kVornUtil::LeapVal[k]);
    EXPECT_EQ(table.fSteps[k].fLeap, k + 1);
    EXPECT_EQ(table.fSteps[k].fGPS, kVornUtil::LeapVal[k] + k + 1)
        << "the midnight after leap second " << k;
  }
}

// The list has 28 entries from 1972 on, with TAI-UTC from 10 to 37 s. GPS time began at 19 s, so
// the entries up to 19 give no step and the 18 from 20 s on become fLeap 1 to 18.
TEST_F(LeapList, TheIERSEntriesAloneAreTheCompiledInTable) {
  kVornUtil::TLeapTable table;
  std::string error;
  // The list is given the expiry of the compiled-in table, so that fExpiryGPS can be compared as
  // well.
  const std::string path = WriteFile("plain.list", List("", "3991593600"));
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(path, &table, &error)) << error;
  EXPECT_EQ(table.fSource, path);
  // A list without a hash line is accepted, but it is not reported as verified.
  EXPECT_FALSE(table.fHashVerified);
  const kVornUtil::TLeapTable compiled = kVornUtil::LeapTableInUse();
  ASSERT_EQ(table.fSteps.size(), compiled.fSteps.size());
  for (size_t k = 0; k < table.fSteps.size(); ++k) {
    EXPECT_EQ(table.fSteps[k].fUTC, compiled.fSteps[k].fUTC);
    EXPECT_EQ(table.fSteps[k].fLeap, compiled.fSteps[k].fLeap);
  }
  EXPECT_EQ(table.fExpiryGPS, compiled.fExpiryGPS);
  EXPECT_EQ(kVornUtil::LeapSource(), "compiled-in") << "reading does not load";
}

// The system's list (Debian tzdata), with its SHA-1 line: valid, and the hash verified.
TEST_F(LeapList, ReadsTheSystemList) {
  // A machine without the tzdata package skips this test instead of failing it.
  if (!std::ifstream(kVornUtil::SystemLeapSecondsList))
    GTEST_SKIP() << "no tzdata leap-seconds.list";
  kVornUtil::TLeapTable table;
  std::string error;
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(kVornUtil::SystemLeapSecondsList, &table, &error))
      << error;
  EXPECT_TRUE(table.fHashVerified);
  // At least as many steps, not exactly as many: the installed list may hold leap seconds
  // announced after the compiled-in table.
  EXPECT_GE(table.fSteps.size(), static_cast<size_t>(kVornUtil::LeapValCount));
}

TEST_F(LeapList, SHA1LinesAreChecked) {
  // SHA-1 of "3960835200" "4054752000" and each entry's two numbers, by Python's hashlib.
  const std::string hash = "#h\t22c4ad75 4a3272d6 d168246d 53b1a303 88b5d34c\n";
  kVornUtil::TLeapTable table;
  std::string error;
  ASSERT_TRUE(
      kVornUtil::ReadLeapSecondsList(WriteFile("hashed.list", kFutureList + hash), &table, &error))
      << error;
  EXPECT_TRUE(table.fHashVerified);
  // Words without their leading zeros, as some lists write them, and upper case.
  const std::string unpadded = "#h 22C4AD75 4A3272D6 D168246D 53B1A303 88B5D34C\n";
  // The digits are compared without regard to case, and a blank after #h serves as well as a tab.
  EXPECT_TRUE(kVornUtil::ReadLeapSecondsList(WriteFile("hashed2.list", kFutureList + unpadded),
                                             &table, &error))
      << error;
  // Any changed number, or a changed hash, is refused.
  std::string changed = kFutureList + hash;
  // 4054838400 is 4054752000 + 86400, still a midnight later than the last entry. The list remains
  // well formed, so only the hash can give the change away.
  changed.replace(changed.find("4054752000"), 10, "4054838400");  // the expiry a day later
  EXPECT_FALSE(kVornUtil::ReadLeapSecondsList(WriteFile("hashed3.list", changed), &table, &error));
  EXPECT_NE(error.find("the file was changed or damaged"), std::string::npos) << error;
  // Here the data are intact and only the last digit of the hash differs, d for c.
  const std::string wrong = "#h\t22c4ad75 4a3272d6 d168246d 53b1a303 88b5d34d\n";
  EXPECT_FALSE(kVornUtil::ReadLeapSecondsList(WriteFile("hashed4.list", kFutureList + wrong),
                                              &table, &error));
  EXPECT_NE(error.find(":37: the SHA-1 of the data is 22c4ad754a3272d6d168246d53b1a30388b5d34c"),
            std::string::npos)
      << error;
}

// Every function that uses leap seconds keeps its answer before the invented leap second
// and moves by one second after it.
TEST_F(LeapList, AFutureLeapSecondMovesEveryFunctionAfterItAndNotBefore) {
  // 2027-07-01 00:00:00 is UTC count 1498435200, so t is 1498435200 + 18 = 1498435218. The
  // compiled-in table reads it as that midnight, the future list as 23:59:60 of the day before.
  const int t = kFutureLeapSecond;
  // One instant seen through each of the functions that depend on leap seconds, kept so that the
  // answers under two tables can be compared field by field.
  struct Answers {
    int leap;
    std::int64_t unix;
    std::uint32_t utc;
    double jd, jdDays;
    std::string date, iso;
    double skyJD, skyRA, ra, dec, l, b;
  };
  auto answers = [](int gps) {
    Answers a;
    a.leap = kVornUtil::Leap(gps);
    a.unix = kVornUtil::UNIXsecond(gps);
    a.utc = kVornUtil::UTCsecond(gps);
    double base = 0;
    gps2jd(static_cast<std::uint32_t>(gps), &a.jd);
    // This overload splits the result in two. Only the second part, the days, is kept, and it is
    // checked against its own formula further down.
    gps2jd(static_cast<std::uint32_t>(gps), &base, &a.jdDays);
    a.date = kVornUtil::UTCDate(gps);
    a.iso = kVornUtil::GPS2ISO(gps);
    TShowerParams shower;
    // The direction is arbitrary but the same in every call, so that the sky answers differ only
    // through the time.
    shower.fU = 0.3;
    shower.fV = -0.4;
    shower.fGPSSecond = static_cast<std::uint32_t>(gps);
    // A new object for each call, so that nothing worked out under an earlier table can carry over
    // into the answer.
    TQZSky sky;
    sky.SetPoint(shower);
    a.skyJD = sky.fJD;
    a.skyRA = sky.fRA;
    a.ra = shower.Ra();
    a.dec = shower.Dec();
    a.l = shower.L();
    a.b = shower.B();
    return a;
  };
  // The last instant is the second just before the inserted one, the closest at which nothing may
  // change.
  const std::vector<int> before = {0, 1000000000, t - 86400, t - 1};
  // t and t + 1 are left out here because they are checked one by one further down. INT_MAX is the
  // largest second the int interface takes, and the code only ever steps back from it.
  const std::vector<int> after = {t + 2, t + 3600, t + 86400 * 365, INT_MAX};
  std::vector<Answers> compiledBefore, compiledAfter, compiledOneEarlier;
  // The compiled-in answers have to be collected before the list is loaded, since every function
  // reads the table in use at the time of the call.
  for (int g : before) compiledBefore.push_back(answers(g));
  for (int g : after) {
    compiledAfter.push_back(answers(g));
    // With 19 leap seconds GPS second g falls on the UTC second that g - 1 had with 18. For t + 2
    // = 1498435220 both give 1498435201.
    compiledOneEarlier.push_back(answers(g - 1));
  }
  const Answers compiledAtLeap = answers(t), compiledAfterLeap = answers(t + 1);
  std::uint64_t fromText[2] = {0, 0};
  kVornUtil::StringDate2GPS("2027-06-30 23:59:59", fromText[0]);
  kVornUtil::StringDate2GPS("2027-07-01 00:00:00", fromText[1]);
  // With 18 leap seconds this midnight is t itself; once the list is loaded it moves to t + 1.
  EXPECT_EQ(fromText[1], static_cast<std::uint64_t>(t));
  std::int64_t iso = 0;
  std::string error;
  EXPECT_FALSE(kVornUtil::ISO2GPS("2027-06-30 23:59:60", &iso, &error)) << "no leap second yet";

  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, &error)) << error;
  EXPECT_EQ(kVornUtil::LeapSource(), future_);
  // Doubles are compared exactly on purpose: before the new step the leap count is the same, so
  // the same arithmetic has to give the same bits.
  for (size_t k = 0; k < before.size(); ++k) {
    const Answers now = answers(before[k]), was = compiledBefore[k];
    SCOPED_TRACE(before[k]);
    EXPECT_EQ(now.leap, was.leap);
    EXPECT_EQ(now.unix, was.unix);
    EXPECT_EQ(now.utc, was.utc);
    EXPECT_EQ(now.jd, was.jd);
    EXPECT_EQ(now.jdDays, was.jdDays);
    EXPECT_EQ(now.date, was.date);
    EXPECT_EQ(now.iso, was.iso);
    EXPECT_EQ(now.skyJD, was.skyJD);
    EXPECT_EQ(now.skyRA, was.skyRA);
    EXPECT_EQ(now.ra, was.ra);
    EXPECT_EQ(now.b, was.b);
  }
  for (size_t k = 0; k < after.size(); ++k) {
    // One more leap second: every UTC answer is the compiled-in answer of the second before.
    const Answers now = answers(after[k]), was = compiledAfter[k], earlier = compiledOneEarlier[k];
    SCOPED_TRACE(after[k]);
    EXPECT_EQ(now.leap, was.leap + 1);
    EXPECT_EQ(now.unix, was.unix - 1);
    EXPECT_EQ(now.utc, was.utc - 1);
    // The days are checked against the UTC count itself, the GPS second less the 19 leap seconds
    // now in force, divided by 86400.
    EXPECT_EQ(now.jdDays, (after[k] - 19) / 86400.0);
    EXPECT_EQ(now.jd, earlier.jd);
    EXPECT_EQ(now.date, earlier.date);
    EXPECT_EQ(now.iso, earlier.iso);
    EXPECT_EQ(now.skyJD, earlier.skyJD);
    EXPECT_EQ(now.skyRA, earlier.skyRA);
    EXPECT_EQ(now.ra, earlier.ra);
    EXPECT_EQ(now.dec, earlier.dec);
    EXPECT_EQ(now.l, earlier.l);
    EXPECT_EQ(now.b, earlier.b);
  }
  // The inserted second itself still counts 18 and reads as the next midnight in the old texts,
  // 23:59:60 in the ISO one; the second after it is that midnight.
  const Answers atLeap = answers(t), afterLeap = answers(t + 1);
  // The new step takes effect at fGPS = 1498435200 + 19 = t + 1, so the inserted second still
  // belongs to the old count.
  EXPECT_EQ(atLeap.leap, 18);
  EXPECT_EQ(afterLeap.leap, 19);
  EXPECT_EQ(atLeap.unix, compiledAtLeap.unix);
  // t - 18 and t + 1 - 19 are both 1498435200: a count without leap seconds repeats one value, and
  // only the ISO text tells the two seconds apart.
  EXPECT_EQ(afterLeap.unix, atLeap.unix);
  EXPECT_EQ(atLeap.date, "Thu Jul  1 00:00:00 2027");
  EXPECT_EQ(afterLeap.date, atLeap.date);
  EXPECT_EQ(atLeap.iso, "2027-06-30 23:59:60");
  EXPECT_EQ(compiledAtLeap.iso, "2027-07-01 00:00:00");
  EXPECT_EQ(afterLeap.iso, "2027-07-01 00:00:00");
  EXPECT_EQ(compiledAfterLeap.iso, "2027-07-01 00:00:01");
  // From UTC texts: the same before, one more after.
  std::uint64_t gps = 0;
  kVornUtil::StringDate2GPS("2027-06-30 23:59:59", gps);
  EXPECT_EQ(gps, fromText[0]);
  kVornUtil::StringDate2GPS("2027-07-01 00:00:00", gps);
  EXPECT_EQ(gps, fromText[1] + 1);
  ASSERT_TRUE(kVornUtil::ISO2GPS("2027-06-30 23:59:60", &iso, &error)) << error;
  // The text that was refused before loading now names exactly the inserted second.
  EXPECT_EQ(iso, t);
  ASSERT_TRUE(kVornUtil::ISO2GPS("2027-07-01 00:00:00", &iso, &error)) << error;
  EXPECT_EQ(iso, t + 1);
  // The expiry is the list's: 2028-06-28, 1529798400 UTC seconds after the GPS epoch + 19.
  EXPECT_EQ(kVornUtil::LeapExpiryGPS(), 1529798419);
  EXPECT_EQ(kVornUtil::LeapExpiryText(), "2028-06-28 00:00:00");
  // This instant lies past the compiled-in expiry but within that of the list, so the check
  // follows the table in use.
  EXPECT_FALSE(kVornUtil::PastLeapExpiry(1500000000));
  EXPECT_EQ(kVornUtil::LeapTableInUse().fSteps.size(), 19u);

  // Going back has to undo the step and the source together.
  kVornUtil::UseCompiledLeapSeconds();
  EXPECT_EQ(kVornUtil::Leap(t + 1), 18);
  EXPECT_EQ(kVornUtil::LeapSource(), "compiled-in");
}

// The writable LeapVal keeps working with a list loaded: its entries are still read afresh.
TEST_F(LeapList, LeapValIsReadAfreshWithAListLoaded) {
  std::string error;
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, &error)) << error;
  // LeapVal is global and writable, so the value is put back before the test ends. The checks in
  // between are EXPECTs, which do not return early and skip the restoring line.
  const std::int32_t saved = kVornUtil::LeapVal[0];
  // A first entry of 100 takes effect at GPS second 100 + 1 = 101, where the true table still has
  // no leap second.
  kVornUtil::LeapVal[0] = 100;
  EXPECT_EQ(kVornUtil::Leap(101), 1);
  EXPECT_EQ(kVornUtil::LeapTableInUse().fSteps[0].fUTC, 100);
  // The entry that only the list has must survive the change to LeapVal.
  EXPECT_EQ(kVornUtil::Leap(kFutureLeapSecond + 1), 19);
  kVornUtil::LeapVal[0] = saved;
  EXPECT_EQ(kVornUtil::Leap(101), 0);
}

TEST_F(LeapList, ANegativeLeapSecondRemovesASecond) {
  std::string error;
  // TAI-UTC goes from 37 down to 36, so GPS - UTC becomes 36 - 19 = 17.
  const std::string path =
      WriteFile("negative.list", List(std::string(kNTP2027July1) + "\t36\n", kNTP2028June28));
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(path, &error)) << error;
  // 2027-07-01 00:00:00 is UTC count 1498435200 and now GPS - UTC = 17: GPS 1498435217, and
  // the GPS second before it is 23:59:58.
  EXPECT_EQ(kVornUtil::Leap(1498435216), 18);
  EXPECT_EQ(kVornUtil::Leap(1498435217), 17);
  EXPECT_EQ(kVornUtil::GPS2ISO(1498435216), "2027-06-30 23:59:58");
  EXPECT_EQ(kVornUtil::GPS2ISO(1498435217), "2027-07-01 00:00:00");
  EXPECT_EQ(kVornUtil::UNIXsecond(1498435217), 1498435200 + 315964800);
  // 1498435216 - 18 = 1498435198 and 1498435217 - 17 = 1498435200: the UNIX count jumps by two
  // where GPS time advances by one. 315964800 is the UNIX time of the GPS epoch.
  EXPECT_EQ(kVornUtil::UNIXsecond(1498435216), 1498435200 + 315964800 - 2);
  std::int64_t gps = 0;
  // 23:59:59 would be UTC count 1498435199. With 18 leap seconds that gives GPS second 1498435217,
  // which is already the midnight, so no GPS second carries this text.
  EXPECT_FALSE(kVornUtil::ISO2GPS("2027-06-30 23:59:59", &gps, &error));
  EXPECT_EQ(error, "is in a second that a negative leap second removed");
  ASSERT_TRUE(kVornUtil::ISO2GPS("2027-07-01 00:00:00", &gps, &error));
  EXPECT_EQ(gps, 1498435217);
  ASSERT_TRUE(kVornUtil::ISO2GPS("2027-06-30 23:59:58", &gps, &error));
  EXPECT_EQ(gps, 1498435216);
}

// `n` entries after 2017, one a day from 2018-01-01, TAI - UTC 38 and 37 s by turns.
std::string Steps(int n) {
  std::string lines;
  for (int k = 0; k < n; ++k)
    lines += std::to_string(3723753600 + std::int64_t{86400} * k) + (k % 2 ? "\t37\n" : "\t38\n");
  return lines;
}

// Every kind of malformed list is refused with the line and the reason, and the table in use
// (here the future list) does not change.
TEST_F(LeapList, RefusesMalformedLists) {
  std::string error;
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, &error)) << error;
  auto without = [](const std::string& text, const std::string& line) {
    std::string out = text;
    out.erase(out.find(line), line.size());
    return out;
  };
  auto replaced = [](const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  const std::string l2015 = "3644697600\t36\t# 1 Jul 2015\n",
                    l2017 = "3692217600\t37\t# 1 Jan 2017\n";
  // kFutureList: entries on lines 8 (1972) to 35 (2017), the future one on 36.
  struct Case {
    const char* name;
    std::string text;
    const char* where;   // ":LINE: " or ": " for the whole file
    const char* reason;  // part of the message
  };
  const std::vector<Case> cases = {
      {"decreasing", List("3676320000\t38\n", kNTP2028June28), ":36: ",
       "entry 2016-07-01 is not later than that of line 35, 2017-01-01: the entries must increase"},
      {"step of 2 s", List(std::string(kNTP2027July1) + "\t39\n", kNTP2028June28),
       ":36: ", "TAI-UTC steps from 37 to 39 s: each step must be +1 or -1 s"},
      {"step of 0 s", List(std::string(kNTP2027July1) + "\t37\n", kNTP2028June28),
       ":36: ", "steps from 37 to 37 s"},
      {"2015 left out", without(kFutureList, l2015), ":34: ", "TAI-UTC steps from 35 to 37 s"},
      {"an entry moved", replaced(kFutureList, "3550089600\t35", "3534364800\t35"), ":33: ",
       "entry 2012-01-01, TAI-UTC 35 s, differs from entry 26 of the compiled-in table, "
       "2012-07-01, "
       "TAI-UTC 35 s"},
      {"1972 moved", replaced(kFutureList, "2287785600\t11", "2287872000\t11"), ":9: ",
       "entry 1972-07-02, TAI-UTC 11 s, differs from entry 2 of the compiled-in table, 1972-07-01"},
      {"no entries before 1981", "#@\t4054752000\n2571782400\t20\n",
       ":2: ", "differs from entry 1 of the compiled-in table, 1972-01-01, TAI-UTC 10 s"},
      {"list ends in 2015", without(kFutureList, l2017 + kFutureLine), ": ",
       "the list stops before the compiled-in entry 2017-01-01, TAI-UTC 37 s (27 entries"},
      {"empty file", "", ": ", "stops before the compiled-in entry 1972-01-01"},
      {"not midnight", List(std::string("4023388801\t38\n"), kNTP2028June28),
       ":36: ", "NTP second 4023388801 is not at 00:00:00 UTC"},
      {"no expiry", without(kFutureList, std::string("#@\t") + kNTP2028June28 + "\n"), ": ",
       "no expiry date (a line \"#@ NTP-seconds\")"},
      {"expiry before the last entry", List(kFutureLine, kNTP2018June28),
       ":4: ", "the expiry 2018-06-28 00:00:00 precedes the last entry, 2027-07-01 (line 36)"},
      {"two expiry lines", kFutureList + "#@\t4054752000\n",
       ":37: ", "a second expiry line (#@); the first is line 4"},
      {"expiry not a number", replaced(kFutureList, kNTP2028June28, "2028-06-28"),
       ":4: ", "the expiry line (#@) does not hold one count of NTP seconds: '#@?2028-06-28'"},
      {"garbage line", kFutureList + "leap second next week\n",
       ":37: ", "not an entry \"NTP-seconds TAI-UTC\" nor a comment: 'leap second next week'"},
      {"letter in a number", replaced(kFutureList, "2303683200\t12", "2303683200\tl2"),
       ":10: ", "not an entry"},
      {"three numbers", replaced(kFutureList, "3692217600\t37\t#", "3692217600\t37\t1\t#"),
       ":35: ", "not an entry"},
      {"13 digits", List("40233888000000\t38\n", kNTP2028June28), ":36: ", "not an entry"},
      {"bad hash line", kFutureList + "#h\t22c4ad75 zz\n",
       ":37: ", "the hash line (#h) is not five words of hexadecimal digits"},
      // A byte-order mark past the start, shown as bytes (it used to print invisibly).
      {"byte-order mark inside", kFutureList + "\xEF\xBB\xBF#\n",
       ":37: ", "not an entry \"NTP-seconds TAI-UTC\" nor a comment: '\\xEF\\xBB\\xBF#'"},
      // Dates from 2200 on, and more than 1000 entries, are no list's (lookups are linear).
      {"entry in 2200", List("9467107200\t38\n", kNTP2028June28),
       ":36: ", "entry 2200-01-01 is not before 2200-01-01"},
      {"entry in year 33588", List("999993600000\t38\n", kNTP2028June28),
       ":36: ", "is not before 2200-01-01"},
      {"expiry in 2200", List(kFutureLine, "9467107200"),
       ":4: ", "the expiry line (#@) 2200-01-01 00:00:00 is not before 2200-01-01"},
      {"update in 2200", replaced(kFutureList, "#$\t3960835200", "#$\t9467107200"),
       ":3: ", "the update line (#$) 2200-01-01 00:00:00 is not before 2200-01-01"},
      {"1001 entries", List(Steps(973), kNTP2028June28), ":1008: ", "more than 1000 entries"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("bad.list", c.text);
    kVornUtil::TLeapTable table;
    table.fSource = "untouched";
    EXPECT_FALSE(kVornUtil::ReadLeapSecondsList(path, &table, &error)) << c.name;
    EXPECT_EQ(table.fSource, "untouched") << c.name;
    EXPECT_EQ(error.rfind(path + c.where, 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    error.clear();
    EXPECT_FALSE(kVornUtil::LoadLeapSecondsList(path, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(kVornUtil::LeapSource(), future_) << c.name;
    EXPECT_EQ(kVornUtil::Leap(kFutureLeapSecond + 1), 19) << c.name;
  }
  // Files that cannot be read.
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList(testing::TempDir() + "leap_missing.list", &error));
  EXPECT_NE(error.find("leap_missing.list: cannot open: "), std::string::npos) << error;
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList(testing::TempDir(), &error));
  EXPECT_NE(error.find(": cannot read: "), std::string::npos) << error;
  const std::string large = testing::TempDir() + "leap_large.list";
  std::ofstream(large, std::ios::binary) << std::string((1 << 20) + 1, '#');
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList(large, &error));
  EXPECT_NE(error.find("larger than 1 MiB"), std::string::npos) << error;
  std::remove(large.c_str());
  // A device or a FIFO is refused before anything is read: a FIFO without a writer would
  // otherwise block the load forever.
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList("/dev/zero", &error));
  EXPECT_NE(error.find("/dev/zero: not a regular file"), std::string::npos) << error;
  const std::string fifo = testing::TempDir() + "leap_fifo_" + std::to_string(getpid());
  ASSERT_TRUE(qzctest::MakeFreshFifo(fifo));
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList(fifo, &error));
  EXPECT_NE(error.find(": not a regular file"), std::string::npos) << error;
  std::remove(fifo.c_str());
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList("/dev/zero", nullptr)) << "the error is optional";
  // A path with a NUL in it is refused, not read up to the NUL (here a valid list).
  const std::string plain = WriteFile("plain.list", List("", kNTP2028June28));
  EXPECT_FALSE(kVornUtil::LoadLeapSecondsList(plain + std::string("\0.bak", 5), &error));
  EXPECT_EQ(error, plain + "...: the path holds a NUL character");
  EXPECT_EQ(kVornUtil::LeapSource(), future_);
}

// The compiled-in table's figures while a list is in use, which stays in use (qzc leap --info
// put the compiled-in table in use a moment for them, and read the list again to go back).
TEST_F(LeapList, TheCompiledInTableWhileAListIsInUse) {
  std::string error;
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, &error)) << error;
  const kVornUtil::TLeapTable compiled = kVornUtil::CompiledLeapTable();
  EXPECT_EQ(compiled.fSource, "compiled-in");
  EXPECT_EQ(compiled.fExpiryGPS, 1466640018);  // 2026-06-28, as LeapExpiry.OfTheCompiledInTable
  EXPECT_EQ(compiled.fSteps.size(), 18u);
  EXPECT_EQ(kVornUtil::LeapSource(), future_);
  EXPECT_EQ(kVornUtil::LeapTableInUse().fSteps.size(), 19u);
}

// A UTF-8 byte-order mark before the first line is passed over, as the Earth orientation
// reader does; a list of 1000 entries, the most, is read.
TEST_F(LeapList, AByteOrderMarkAndTheLongestList) {
  kVornUtil::TLeapTable plain, marked, longest;
  std::string error;
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(future_, &plain, &error)) << error;
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(WriteFile("bom.list", "\xEF\xBB\xBF" + kFutureList),
                                             &marked, &error))
      << error;
  EXPECT_EQ(marked.fSteps.size(), plain.fSteps.size());
  EXPECT_EQ(marked.fExpiryGPS, plain.fExpiryGPS);
  EXPECT_EQ(marked.fUpdatedNTP, plain.fUpdatedNTP);
  // The list's own first line a comment, so a mark before an entry is tried too.
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(
      WriteFile("bom_entry.list", "\xEF\xBB\xBF" + kIERSEntries + "#@\t" + kNTP2028June28 + "\n"),
      &marked, &error))
      << error;
  EXPECT_EQ(marked.fSteps.size(), 18u);
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(
      WriteFile("longest.list", List(Steps(972), "4102444800")), &longest, &error))
      << error;
  EXPECT_EQ(longest.fSteps.size(), 18u + 972u);
}

TEST_F(LeapList, LinesOfOtherShapesThatAreValid) {
  // Carriage returns, blank lines, blanks around the numbers, entries without comments, a '+'.
  std::string text = "#@ 4054752000\r\n\r\n   \n";
  // The first four entries are written out in unusual shapes; the rest, from the fifth on, come
  // from the ordinary list, so that the list is complete and only the shapes are on trial.
  for (const char* line :
       {"2272060800 10", "2287785600 +11", " 2303683200 12 ", "2335219200\t13#x"}) {
    text += std::string(line) + "\r\n";
  }
  text += kIERSEntries.substr(kIERSEntries.find("2366755200")) + kFutureLine;
  kVornUtil::TLeapTable table;
  std::string error;
  EXPECT_FALSE(kVornUtil::ReadLeapSecondsList(WriteFile("shapes.list", text), &table, &error))
      << "a comment must be set off by a blank";
  // The same list with one blank put in, which shows that the missing blank was the only reason
  // for the refusal.
  text.replace(text.find("13#x"), 4, "13 #x");
  ASSERT_TRUE(kVornUtil::ReadLeapSecondsList(WriteFile("shapes.list", text), &table, &error))
      << error;
  EXPECT_EQ(table.fSteps.size(), 19u);
  // The text has no line with the time of the update, which is optional and is then reported as
  // -1.
  EXPECT_EQ(table.fUpdatedNTP, -1);
  EXPECT_EQ(table.fExpiryText, "2028-06-28 00:00:00");
}

TEST_F(LeapList, TheFreshestListWins) {
  // The expiry equals that of the compiled-in table, to test the tie.
  const std::string same = WriteFile("same.list", List("", "3991593600"));
  const std::string older = WriteFile("older.list", List("", kNTP2018June28));
  const std::string bad = WriteFile("bad.list", "garbage\n");
  const std::string missing = testing::TempDir() + "leap_missing.list";
  std::string error, notes;
  // The latest expiry among valid candidates; missing and bad ones are skipped.
  ASSERT_TRUE(kVornUtil::LoadFreshestLeapSecondsList({missing, bad, same, future_, older}, "",
                                                     &error, &notes));
  EXPECT_EQ(kVornUtil::LeapSource(), future_);
  // The notes open with the compiled-in table, which competes like a candidate, and go on in the
  // order of the paths given.
  EXPECT_EQ(
      notes.find("compiled-in: expires 2026-06-28 00:00:00\nskipped: " + missing + ": cannot open"),
      0u)
      << notes;
  EXPECT_NE(notes.find("skipped: " + bad + ":1: not an entry"), std::string::npos) << notes;
  EXPECT_NE(notes.find(future_ + ": expires 2028-06-28 00:00:00\n"), std::string::npos) << notes;
  // The 9 characters are the 8 of "in use: " and the newline, so this takes exactly the last line
  // of the notes.
  EXPECT_EQ(notes.substr(notes.size() - future_.size() - 9), "in use: " + future_ + "\n") << notes;
  // Equal or earlier expiries leave the compiled-in table in use.
  ASSERT_TRUE(kVornUtil::LoadFreshestLeapSecondsList({same, older, missing}, "", nullptr));
  EXPECT_EQ(kVornUtil::LeapSource(), "compiled-in");
  ASSERT_TRUE(kVornUtil::LoadFreshestLeapSecondsList({}, "", nullptr));
  EXPECT_EQ(kVornUtil::LeapSource(), "compiled-in");
  // An explicit list wins whatever its expiry; the candidates are not read.
  notes.clear();
  // The explicit list expires in 2018, before both the candidate and the compiled-in table, and is
  // used all the same.
  ASSERT_TRUE(kVornUtil::LoadFreshestLeapSecondsList({future_}, older, &error, &notes));
  EXPECT_EQ(kVornUtil::LeapSource(), older);
  EXPECT_EQ(kVornUtil::LeapExpiryText(), "2018-06-28 00:00:00");
  // The sum is 1259200000. It lies past the 2018 expiry, 1214179218, but well before the
  // compiled-in one, so the answer shows whose expiry is applied.
  EXPECT_TRUE(kVornUtil::PastLeapExpiry(1000000000 + 86400 * 3000));
  EXPECT_EQ(notes.find(future_), std::string::npos) << notes;
  // A bad explicit list is an error and changes nothing.
  for (const std::string& path : {bad, missing}) {
    error.clear();
    EXPECT_FALSE(kVornUtil::LoadFreshestLeapSecondsList({future_}, path, &error));
    EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
    // The list loaded before stays in use; a failure does not fall back to the compiled-in table.
    EXPECT_EQ(kVornUtil::LeapSource(), older);
  }
}

TEST_F(LeapList, LoadingAgainReusesTheTable) {
  std::string error;
  // The expiry is that of the future list but the 2027 entry is missing, so the leap count tells
  // which of the two is in use.
  const std::string other = WriteFile("other.list", List("", kNTP2028June28));
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, &error)) << error;
    EXPECT_EQ(kVornUtil::Leap(kFutureLeapSecond + 1), 19);
    ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(other, &error)) << error;
    EXPECT_EQ(kVornUtil::Leap(kFutureLeapSecond + 1), 18);
    EXPECT_EQ(kVornUtil::LeapSource(), other);
  }
  // A list that changed on disk under the same path is read anew.
  const std::string path = WriteFile("changing.list", List("", kNTP2028June28));
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(path, &error)) << error;
  EXPECT_EQ(kVornUtil::Leap(kFutureLeapSecond + 1), 18);
  // WriteFile gives the same path as above, now with the additional leap second. A table
  // remembered by path alone would still answer 18.
  WriteFile("changing.list", kFutureList);
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(path, &error)) << error;
  EXPECT_EQ(kVornUtil::Leap(kFutureLeapSecond + 1), 19);
}

// --- ISO 8601 texts -------------------------------------------------------------------------------

TEST(ISOText, BothWays) {
  kVornUtil::UseCompiledLeapSeconds();
  // GPS seconds away from leap seconds against Python's datetime (1980-01-06 + gps - leap s).
  struct Case {
    std::int64_t gps;
    const char* text;
  };
  // The seconds show the leap count: 1000000000 leaves 40 when divided by 60, and 40 - 15 leap
  // seconds is 25. The last case is the final second of the year 9999, the largest that four
  // digits can show.
  const Case cases[] = {
      {0, "1980-01-06 00:00:00"},          {600000000, "1999-01-10 10:39:47"},
      {1000000000, "2011-09-14 01:46:25"}, {1500000000, "2027-07-19 02:39:42"},
      {2147483647, "2048-01-24 03:13:49"}, {253086336017, "9999-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kVornUtil::GPS2ISO(c.gps), c.text);
    std::int64_t gps = -1;
    std::string error;
    ASSERT_TRUE(kVornUtil::ISO2GPS(c.text, &gps, &error)) << c.text << ": " << error;
    EXPECT_EQ(gps, c.gps) << c.text;
  }
  // GPS2ISO accepts seconds before the GPS epoch, while ISO2GPS refuses the same text.
  EXPECT_EQ(kVornUtil::GPS2ISO(-1), "1980-01-05 23:59:59");
  // The first value is one second past the year 9999 and the last lies before the year 0000, which
  // begins at -62483184000. The 64-bit extremes must be refused without overflow in the
  // conversion.
  for (std::int64_t gps :
       {std::int64_t{253086336018}, INT64_MAX, INT64_MIN, std::int64_t{-62500000000}})
    EXPECT_EQ(kVornUtil::GPS2ISO(gps), "") << gps << ": outside the years 0000 to 9999";
  // Each leap second of the table reads as 23:59:60 and back; the seconds around it too.
  for (int k = 0; k < kVornUtil::LeapValCount; ++k) {
    // The inserted second comes just before the step takes effect. For the last entry this is
    // 1167264000 + 17 = 1167264017, the end of 2016-12-31.
    const std::int64_t leapSecond = kVornUtil::LeapVal[k] + k;
    const std::string text = kVornUtil::GPS2ISO(leapSecond);
    EXPECT_EQ(text.substr(11), "23:59:60") << k;
    // The first 17 characters run up to the seconds, so the second before lies in the same minute.
    EXPECT_EQ(kVornUtil::GPS2ISO(leapSecond - 1).substr(0, 17), text.substr(0, 17)) << k;
    EXPECT_EQ(kVornUtil::GPS2ISO(leapSecond + 1).substr(11), "00:00:00") << k;
    // The three seconds around the step must all come back unchanged, which they could not if two
    // of them shared a text.
    for (std::int64_t gps = leapSecond - 1; gps <= leapSecond + 1; ++gps) {
      std::int64_t back = 0;
      EXPECT_TRUE(kVornUtil::ISO2GPS(kVornUtil::GPS2ISO(gps), &back, nullptr));
      EXPECT_EQ(back, gps);
    }
  }
}

TEST(ISOText, RefusesInvalidTexts) {
  kVornUtil::UseCompiledLeapSeconds();
  struct Case {
    const char* text;
    const char* reason;
  };
  // Second 60 passes as a time of day and is then looked up in the table, while 61 is invalid
  // outright. The 1972 text names a real leap second but is refused for lying before the epoch, so
  // that reason takes precedence.
  const Case cases[] = {
      {"2011-13-45 99:99:99", "is not a valid date and time"},
      {"2011-02-29 00:00:00", "is not a valid date and time"},
      {"2011-04-31 00:00:00", "is not a valid date and time"},
      {"2011-09-14 24:00:00", "is not a valid date and time"},
      {"2011-09-14 01:60:00", "is not a valid date and time"},
      {"2011-09-14 01:46:61", "is not a valid date and time"},
      {"2011-00-14 01:46:25", "is not a valid date and time"},
      {"2011-09-00 01:46:25", "is not a valid date and time"},
      {"2015-12-31 23:59:60", "has second 60 but no leap second was inserted there"},
      {"2016-12-31 23:58:60", "has second 60 but no leap second was inserted there"},
      {"1980-01-05 23:59:59", "is before the GPS epoch, 1980-01-06 00:00:00"},
      {"1972-06-30 23:59:60", "is before the GPS epoch, 1980-01-06 00:00:00"},
      {"2011-09-14", "is not of the form YYYY-MM-DD hh:mm:ss"},
      {"2011-09-14 1:46:25", "is not of the form YYYY-MM-DD hh:mm:ss"},
      {"2011-09-14 01:46:25Z", "is not of the form YYYY-MM-DD hh:mm:ss"},
      {"2011/09/14 01:46:25", "is not of the form YYYY-MM-DD hh:mm:ss"},
      {"+011-09-14 01:46:25", "is not of the form YYYY-MM-DD hh:mm:ss"},
      {"", "is not of the form YYYY-MM-DD hh:mm:ss"},
  };
  for (const Case& c : cases) {
    // A marker: a refused text must leave the result as it was.
    std::int64_t gps = 7;
    std::string error;
    EXPECT_FALSE(kVornUtil::ISO2GPS(c.text, &gps, &error)) << c.text;
    // The reason is compared whole. It does not repeat the text, so a caller can put the text in
    // front of it.
    EXPECT_EQ(error, c.reason) << c.text;
    EXPECT_EQ(gps, 7) << c.text;
    EXPECT_FALSE(kVornUtil::ISO2GPS(c.text, &gps, nullptr)) << c.text;
  }
  std::int64_t gps = 0;
  // A T between date and time is accepted as well as a blank.
  ASSERT_TRUE(kVornUtil::ISO2GPS("2016-12-31T23:59:60", &gps, nullptr));
  EXPECT_EQ(gps, 1167264017);
  ASSERT_TRUE(kVornUtil::ISO2GPS("2012-02-29 00:00:00", &gps, nullptr));
}

// For every valid text without second 60, ISO2GPS is StringDate2GPS.
TEST(ISOText, AgreesWithStringDate2GPS) {
  kVornUtil::UseCompiledLeapSeconds();
  // The seed is fixed, so every run tests the same instants, and it is not zero, because the
  // shifts and XORs below would turn zero into zero for ever.
  std::uint64_t x = 0x2545f4914f6cdd1dull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // The remainder lies between 0 and 2147483647, the GPS seconds that fit an int.
    const std::int64_t gps = static_cast<std::int64_t>(x % 2147483648u);
    const std::string text = kVornUtil::GPS2ISO(gps);
    if (text.substr(17) == "60") continue;
    std::int64_t back = 0;
    std::uint64_t old = 0;
    // ASSERTs stop at the first mismatch instead of reporting thousands.
    ASSERT_TRUE(kVornUtil::ISO2GPS(text, &back, nullptr)) << text;
    kVornUtil::StringDate2GPS(text, old);
    ASSERT_EQ(back, gps) << text;
    ASSERT_EQ(old, static_cast<std::uint64_t>(gps)) << text;
  }
}

}  // namespace
