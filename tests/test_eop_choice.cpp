// The IERS table a program uses when it loads none: QZC_EOP, else the file configured with the
// build, else none, chosen on the first query (in fresh processes of eop_default) or at once
// (kEOP::UseDefault); and the check of the table in use against the leap-second table, made
// again whenever that changes, so that the order of the two loads does not matter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FreshFifo.h"
#include "LeapLists.h"
#include "LeapSeconds.h"
#include "QZCEarthOrientation.h"

namespace {

const std::string kFixtures = QZC_EOP_FIXTURES;
const std::string kC04Path = kFixtures + "/eopc04_excerpt.txt";  // 2016-12-15 to 2017-01-15
const std::string kNotIERS = kFixtures + "/../../examples/showers.csv";

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "eop_choice_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs eop_default with QZC_EOP unset or set; its standard output.
std::string RunDefault(const char* variable, const std::string& args) {
  const std::string command =
      std::string(variable == nullptr ? "env -u QZC_EOP" : "env") +
      (variable == nullptr ? "" : std::string(" 'QZC_EOP=") + variable + "'") + " '" +
      QZC_EOP_DEFAULT + "' " + args + " 2>&1";
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Six days of an EOP 14 C04 series, 2027-06-28 to 2027-07-03, UT1 - UTC drifting by -1 ms a
// day, stepping up by 1 s at 2027-07-01 when `leap` (a leap second at the end of 2027-06-30).
std::string C04Of2027(bool leap) {
  const int days[6][3] = {{2027, 6, 28}, {2027, 6, 29}, {2027, 6, 30},
                          {2027, 7, 1},  {2027, 7, 2},  {2027, 7, 3}};
  std::string text;
  for (int k = 0; k < 6; ++k) {
    const double dut1 = -0.3 - 0.001 * k + (leap && k >= 3 ? 1 : 0);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%4d%4d%4d%7d%11.6f%11.6f%12.7f%12.7f%11.6f%11.6f%11.6f%11.6f%11.7f%11.7f%12.6f"
                  "%12.6f\n",
                  days[k][0], days[k][1], days[k][2], 61584 + k, 0.1, 0.3, dut1, 0.001, 0.0, 0.0,
                  0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    text += line;
  }
  return text;
}

class EarthOrientationChoice : public testing::Test {
 protected:
  void SetUp() override {
    future_ = TempPath("future.list");
    WriteFile(future_, qzctest::kFutureList);
    fifo_ = TempPath("eop.fifo");
    ASSERT_TRUE(qzctest::MakeFreshFifo(fifo_));
  }
  void TearDown() override {
    kVornUtil::UseCompiledLeapSeconds();
    setenv("QZC_EOP", "none", 1);  // as ctest runs every case
    kEOP::Unload();
    std::remove(future_.c_str());
    std::remove(fifo_.c_str());
  }
  std::string future_, fifo_;
};

TEST_F(EarthOrientationChoice, AFreshProgramTakesTheDefaultOnItsFirstQuery) {
  // A query at 2016-12-20, inside the excerpt and astropy's series. A FIFO is refused at once
  // (a reader of it would wait for a writer forever).
  const std::string configured = kEOP::ConfiguredFile();
  const std::string byDefault = configured.empty()
                                    ? "no table,none,none,,no file named or configured\n"
                                    : "inside,configured,EOP 14 C04," + configured + ",\n";
  struct Case {
    const char* variable;  // nullptr: unset
    std::string line;
  };
  const Case cases[] = {
      {nullptr, byDefault},
      {"", byDefault},
      {"none", "no table,QZC_EOP,none,,none asked by QZC_EOP\n"},
      {kC04Path.c_str(), "inside,QZC_EOP,EOP 14 C04," + kC04Path + ",\n"},
      {fifo_.c_str(), "no table,QZC_EOP,none," + fifo_ + ",refused: " + fifo_ +
                          ": not a regular file (a FIFO, socket or device): not read\n"},
      {kNotIERS.c_str(), "no table,QZC_EOP,none," + kNotIERS + ",refused: " + kNotIERS +
                             ":2: neither an EOP 14 C04 line nor a finals2000A line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable == nullptr ? "unset" : c.variable);
    EXPECT_EQ(RunDefault(c.variable, "57742.5"), c.line);
  }
}

TEST_F(EarthOrientationChoice, UseDefaultChoosesAtOnceAndARefusalChangesNothing) {
  setenv("QZC_EOP", kC04Path.c_str(), 1);
  ASSERT_TRUE(kEOP::UseDefault().fOK);
  kEOP::TTableInfo info = kEOP::Info();
  EXPECT_EQ(info.fOrigin, kEOP::Origin::Environment);
  EXPECT_EQ(info.fName, kC04Path);
  EXPECT_EQ(info.fNote, "");
  for (const std::string& refused : {fifo_, kNotIERS, TempPath("missing")}) {
    setenv("QZC_EOP", refused.c_str(), 1);
    const kEOP::TLoadResult r = kEOP::UseDefault();
    EXPECT_FALSE(r.fOK) << refused;
    EXPECT_EQ(r.fMessage.rfind(refused + ":", 0), 0u) << r.fMessage;
    EXPECT_EQ(kEOP::Info().fName, kC04Path) << "the table in use stays";
    EXPECT_EQ(kEOP::Load(refused).fMessage, r.fMessage) << "as Load refuses it";
  }
  setenv("QZC_EOP", "none", 1);
  ASSERT_TRUE(kEOP::UseDefault().fOK);
  info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::None);
  EXPECT_EQ(info.fOrigin, kEOP::Origin::Environment);
  EXPECT_EQ(info.fNote, "none asked by QZC_EOP");
  unsetenv("QZC_EOP");
  ASSERT_TRUE(kEOP::UseDefault().fOK);
  info = kEOP::Info();
  if (*kEOP::ConfiguredFile() != '\0') {
    EXPECT_EQ(info.fOrigin, kEOP::Origin::Configured);
    EXPECT_EQ(info.fName, kEOP::ConfiguredFile());
  } else {
    EXPECT_EQ(info.fOrigin, kEOP::Origin::None);
    EXPECT_EQ(info.fNote, "no file named or configured");
  }
  ASSERT_TRUE(kEOP::Load(kC04Path).fOK);
  EXPECT_EQ(kEOP::Info().fOrigin, kEOP::Origin::Given);
  kEOP::Unload();
  info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::None);
  EXPECT_EQ(info.fOrigin, kEOP::Origin::Given);
  EXPECT_EQ(info.fNote, "unloaded");
  EXPECT_EQ(kEOP::AtMJD(57742.5).fStatus, kEOP::Status::NoTable) << "Unload reads no default";
  const kEOP::Origin origins[] = {kEOP::Origin::None, kEOP::Origin::Environment,
                                  kEOP::Origin::Configured, kEOP::Origin::Given};
  const char* names[] = {"none", "QZC_EOP", "configured", "given"};
  for (int k = 0; k < 4; ++k) EXPECT_STREQ(kEOP::OriginName(origins[k]), names[k]);
}

TEST_F(EarthOrientationChoice, TheTableIsCheckedAgainWhenTheLeapTableChanges) {
  // A table that shows the leap second of 2027-06-30 passes only a leap-second table that
  // has it, and one that does not only the others: whichever is loaded first, the table in use
  // is one that passes the leap-second table in use.
  const std::string withLeap = C04Of2027(true), withoutLeap = C04Of2027(false);
  const kEOP::TLoadResult early = kEOP::LoadText(withLeap, "with-leap");
  EXPECT_FALSE(early.fOK);
  EXPECT_EQ(early.fMessage,
            "with-leap:4: UT1-UTC jumps by 0.999 s at MJD 61587 (2027-07-01), where UTC has no "
            "step (is the leap-second table out of date?)");
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, nullptr));
  ASSERT_TRUE(kEOP::LoadText(withLeap, "with-leap").fOK);
  EXPECT_EQ(kEOP::AtMJD(61587.5).fStatus, kEOP::Status::Inside);
  EXPECT_NEAR(kEOP::AtMJD(61587.5).fDUT1, 0.6965, 1e-12);  // 0.697 to 0.696

  kVornUtil::UseCompiledLeapSeconds();  // the leap second gone: the table no longer passes
  kEOP::TTableInfo info = kEOP::Info();
  EXPECT_EQ(info.fKind, kEOP::Kind::None);
  EXPECT_EQ(info.fName, "with-leap");
  EXPECT_EQ(info.fNote, "refused with the leap-second table in use: " + early.fMessage);
  EXPECT_EQ(kEOP::AtMJD(61587.5).fStatus, kEOP::Status::NoTable);
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, nullptr));  // and back
  EXPECT_EQ(kEOP::AtMJD(61587.5).fStatus, kEOP::Status::Inside);
  EXPECT_EQ(kEOP::Info().fNote, "");

  ASSERT_TRUE(kEOP::LoadText(withoutLeap, "without-leap").fOK == false);
  kVornUtil::UseCompiledLeapSeconds();
  ASSERT_TRUE(kEOP::LoadText(withoutLeap, "without-leap").fOK);
  ASSERT_TRUE(kVornUtil::LoadLeapSecondsList(future_, nullptr));
  EXPECT_EQ(kEOP::AtMJD(61586.5).fStatus, kEOP::Status::NoTable);
  EXPECT_EQ(kEOP::Info().fNote,
            "refused with the leap-second table in use: without-leap:4: UT1-UTC changes by -0.001 "
            "s at MJD 61587 (2027-07-01), where UTC steps by 1 s");
}

TEST_F(EarthOrientationChoice, ADefaultRefusedForTheLeapTableIsReadAfresh) {
  // QZC_EOP names the table with the leap second of 2027: a program that queries before it
  // loads the leap-second list that has it gets no table, and the table once it has.
  const std::string path = TempPath("with-leap.txt");
  WriteFile(path, C04Of2027(true));
  const std::string out = RunDefault(path.c_str(), "61587.5 '" + future_ + "'");
  EXPECT_EQ(out, "no table,QZC_EOP,none," + path + ",refused: " + path +
                     ":4: UT1-UTC jumps by 0.999 s at MJD 61587 (2027-07-01), where UTC has no "
                     "step (is the leap-second table out of date?)\ninside,QZC_EOP,EOP 14 C04," +
                     path + ",\n");
  std::remove(path.c_str());
}

}  // namespace
