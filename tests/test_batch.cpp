// The batch calls element by element against the scalar road, bit for bit: showers2sky on the
// of-date road against the shower record's own methods, on the ICRS road against quarn2icrs,
// icrs2gal and icrs2supergal; sky2local against icrs2quarn, and on the of-date road against
// quarn2radec, which it inverts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LatLong_UTMConversion.h"
#include "QZCBatch.h"
#include "QZCIcrs.h"
#include "QZClibrary.h"
#include "SiteConstants.h"
#include "SkyTestUtil.h"
#include "TShowerParams.h"
#include "TestNumbers.h"

namespace {

using qzctest::kGalacticLatUlps;
using qzctest::kInf;
using qzctest::kNaN;
using qzctest::kSupergalacticLatUlps;
using qzctest::NearLatitude;
using qzctest::NearLongitude;
using qzctest::NearUncertainty;

struct Shower {
  std::uint32_t gps;
  double u, v, x, y, covUU, covVV, covUV;
};

// The eight published quantities of one record, in the order of TShowerSkyColumns.
std::vector<double> FromRecord(const Shower& s) {
  TShowerParams r;
  r.fGPSSecond = s.gps;
  r.fU = s.u;
  r.fV = s.v;
  r.fX = s.x;
  r.fY = s.y;
  r.fCov[1][1] = s.covUU;
  r.fCov[2][2] = s.covVV;
  r.fCov[1][2] = s.covUV;
  return {r.Theta("deg"), r.Phi("deg"), r.Ra(),          r.Dec(),
          r.L(),          r.B(),        r.dTheta("deg"), r.dPhi("deg")};
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The record's road, which the tests of the record's values name.
TBatchOptions Road(TSkyFrame frame) {
  TBatchOptions options;
  options.frame = frame;
  return options;
}
const TBatchOptions kOfDate = Road(TSkyFrame::kOfDate);

// The columns of a set of showers, and room for the eight outputs.
struct Batch {
  std::vector<std::uint32_t> gps;
  std::vector<double> u, v, x, y, covUU, covVV, covUV;
  std::vector<double> out[10];  // the members of TShowerSkyColumns in their order

  explicit Batch(const std::vector<Shower>& showers) {
    for (const Shower& s : showers) {
      gps.push_back(s.gps);
      u.push_back(s.u);
      v.push_back(s.v);
      x.push_back(s.x);
      y.push_back(s.y);
      covUU.push_back(s.covUU);
      covVV.push_back(s.covVV);
      covUV.push_back(s.covUV);
    }
    for (auto& o : out) o.assign(showers.size(), -12345.0);
  }
  TShowerColumns In() const {
    TShowerColumns in;
    in.count = gps.size();
    in.gps = {gps.data(), 1};
    in.u = {u.data(), 1};
    in.v = {v.data(), 1};
    in.x = {x.data(), 1};
    in.y = {y.data(), 1};
    in.covUU = {covUU.data(), 1};
    in.covVV = {covVV.data(), 1};
    in.covUV = {covUV.data(), 1};
    return in;
  }
  TShowerSkyColumns Out() {
    return {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(),
            out[5].data(), out[6].data(), out[7].data(), out[8].data(), out[9].data()};
  }
};

// Element by element, each quantity against the record's (or against NaN where `noErrors`
// says the batch had no covariance).
void ExpectRecords(const Batch& batch, const std::vector<Shower>& showers, bool noErrors = false) {
  for (std::size_t i = 0; i < showers.size(); ++i) {
    const std::vector<double> expected = FromRecord(showers[i]);
    for (int k = 0; k < 8; ++k) {
      const double want = expected[static_cast<std::size_t>(k)];
      const double got = batch.out[k][i];
      if (noErrors && k >= 6) {
        EXPECT_TRUE(std::isnan(got)) << "shower " << i << " quantity " << k;
      } else {
        EXPECT_TRUE(SameBits(got, want))
            << "shower " << i << " quantity " << k << ": " << got << " against " << want;
      }
    }
  }
}

// The edges: ordinary showers and a sample row, vertical ones (dPhi +inf with var(v) > 0,
// NaN with var(v) = 0), horizontal and beyond the horizon, NaN and infinite cosines, -0.0,
// the ends of the unsigned GPS second and a leap second, a covariance that is not positive
// semi-definite, a zero covariance, a core far from the origin.
const std::vector<Shower> kEdges = {
    {1000000000, 0.5, 0, 0, 0, 1e-4, 2e-4, 1e-5},
    {1230470096, -0.766039, 0.141134, -7513.7, 2744.4, 1.0290e-03, 7.9122e-04, -1.1612e-04},
    {1230536913, 0.475290, 0.370687, -7949.8, -1520.6, 2.4810e-04, 3.6970e-04, 5.7304e-05},
    {1100000000, 0, 0, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, 0, 0, 0, 0, 1e-4, 0, 0},
    {1100000000, 1, 0, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, 0, -1, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, 0.8, 0.8, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, kNaN, 0.1, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, 0.1, kNaN, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, kInf, 0, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, -0.0, -0.0, 0, 0, 1e-4, 1e-4, 0},
    {0, 0.3, -0.2, 0, 0, 1e-4, 1e-4, 0},
    {4294967295u, 0.3, -0.2, 0, 0, 1e-4, 1e-4, 0},
    {1167264017, -0.2, 0.6, 0, 0, 1e-4, 1e-4, 0},
    {1167264018, -0.2, 0.6, 0, 0, 1e-4, 1e-4, 0},
    {1100000000, 0.6, 0.3, 0, 0, 1e-4, 1e-4, -1},
    {1100000000, 0.6, 0.3, 0, 0, 0, 0, 0},
    {1100000000, 0.6, 0.3, 1e5, -1e5, 1e-4, 1e-4, 0},
    {1100000000, 0.6, 0.3, kNaN, kInf, kNaN, 1e-4, 0},
};

TEST(Showers2Sky, EachElementIsTheRecord) {
  Batch batch(kEdges);
  showers2sky(batch.In(), batch.Out(), kOfDate);
  ExpectRecords(batch, kEdges);
  for (int k : {8, 9})  // the of-date road has no supergalactic frame
    for (const double value : batch.out[k]) EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(batch.out[7][3], kInf);          // vertical, var(v) > 0
  EXPECT_TRUE(std::isnan(batch.out[7][4]));  // vertical, var(v) = 0
  EXPECT_TRUE(std::isnan(batch.out[2][7]));  // beyond the horizon
  EXPECT_EQ(batch.out[0][5], 90.0);          // horizontal

  // Showers of the array's kind, over the whole unsigned range of GPS seconds.
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Shower> random;
  for (int i = 0; i < 3000; ++i) {
    const double sinZenith = std::sqrt(unit(rng)), phi = 6.283185307179586 * unit(rng);
    const double cuu = 1e-3 * unit(rng), cvv = 1e-3 * unit(rng);
    random.push_back({static_cast<std::uint32_t>(rng()), sinZenith * std::cos(phi),
                      sinZenith * std::sin(phi), 2e4 * unit(rng) - 1e4, 2e4 * unit(rng) - 1e4, cuu,
                      cvv, (2 * unit(rng) - 1) * std::sqrt(cuu * cvv)});
  }
  Batch many(random);
  showers2sky(many.In(), many.Out(), kOfDate);
  ExpectRecords(many, random);
}

TEST(Showers2Sky, AbsentColumns) {
  // No covariance at all: the uncertainties are NaN, everything else as the record.
  Batch none(kEdges);
  TShowerColumns in = none.In();
  in.covUU.data = in.covVV.data = in.covUV.data = nullptr;
  in.x.data = in.y.data = nullptr;  // the core changes none of the quantities
  showers2sky(in, none.Out(), kOfDate);
  ExpectRecords(none, kEdges, true);

  // One covariance column absent among others reads 0.
  std::vector<Shower> zeroed = kEdges;
  for (Shower& s : zeroed) s.covUV = 0;
  Batch some(kEdges);
  in = some.In();
  in.covUV.data = nullptr;
  showers2sky(in, some.Out(), kOfDate);
  ExpectRecords(some, zeroed);

  // Absent gps reads 0; absent u or v reads NaN (every quantity NaN).
  std::vector<Shower> atEpoch = kEdges;
  for (Shower& s : atEpoch) s.gps = 0;
  Batch epoch(kEdges);
  in = epoch.In();
  in.gps.data = nullptr;
  showers2sky(in, epoch.Out(), kOfDate);
  ExpectRecords(epoch, atEpoch);
  Batch noU(kEdges);
  in = noU.In();
  in.u.data = nullptr;
  showers2sky(in, noU.Out(), kOfDate);
  for (const auto& column : noU.out)
    for (const double value : column) EXPECT_TRUE(std::isnan(value));
}

TEST(Showers2Sky, BroadcastColumnsAndSkippedOutputs) {
  // Step 0: one GPS second and one covariance for every shower.
  std::vector<Shower> shared = kEdges;
  for (Shower& s : shared) {
    s.gps = kEdges[1].gps;
    s.covUU = kEdges[1].covUU;
    s.covVV = kEdges[1].covVV;
    s.covUV = kEdges[1].covUV;
  }
  Batch batch(kEdges);
  TShowerColumns in = batch.In();
  in.gps = {&batch.gps[1], 0};
  in.covUU = {&batch.covUU[1], 0};
  in.covVV = {&batch.covVV[1], 0};
  in.covUV = {&batch.covUV[1], 0};
  showers2sky(in, batch.Out(), kOfDate);
  ExpectRecords(batch, shared);

  // Only the outputs asked for are written; count 0 writes nothing.
  Batch some(kEdges);
  TShowerSkyColumns out;
  out.l = some.out[4].data();
  out.dazimuth = some.out[7].data();
  showers2sky(some.In(), out, kOfDate);
  for (std::size_t i = 0; i < kEdges.size(); ++i) {
    const std::vector<double> expected = FromRecord(kEdges[i]);
    EXPECT_TRUE(SameBits(some.out[4][i], expected[4])) << i;
    EXPECT_TRUE(SameBits(some.out[7][i], expected[7])) << i;
    for (int k : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(some.out[k][i], -12345.0) << i;
  }
  TShowerColumns empty = some.In();
  empty.count = 0;
  showers2sky(empty, Batch(kEdges).Out(), kOfDate);
  showers2sky(TShowerColumns(), TShowerSkyColumns());
}

TEST(Showers2Sky, QuantityTable) {
  // Every output member once; the tool's columns and the module's dict are made from this
  // table. The of-date road keeps the columns of the first release, in their order; the ICRS
  // road adds sgl and sgb after b, and the true azimuth last.
  constexpr double* TShowerSkyColumns::*kMembers[] = {
      &TShowerSkyColumns::zenith,   &TShowerSkyColumns::azimuth,    &TShowerSkyColumns::ra,
      &TShowerSkyColumns::dec,      &TShowerSkyColumns::l,          &TShowerSkyColumns::b,
      &TShowerSkyColumns::sgl,      &TShowerSkyColumns::sgb,        &TShowerSkyColumns::dzenith,
      &TShowerSkyColumns::dazimuth, &TShowerSkyColumns::trueAzimuth};
  ASSERT_EQ(kQZC::ShowerSkyQuantityCount, 11);
  std::vector<std::string> columns[2], keys[2];
  std::vector<int> places[2];
  for (int k = 0; k < 11; ++k) {
    const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
    EXPECT_TRUE(q.output == kMembers[k]) << q.column;
    EXPECT_EQ(q.uncertainty, k == 8 || k == 9) << q.column;
    EXPECT_EQ(q.ofDate, k < 6 || k == 8 || k == 9) << q.column;
    EXPECT_EQ(q.record != nullptr, q.ofDate) << q.column;
    EXPECT_NE(q.icrs, nullptr);
    for (int road = 0; road < 2; ++road) {
      if (!kQZC::OnRoad(q, road == 0 ? TSkyFrame::kICRS : TSkyFrame::kOfDate)) continue;
      columns[road].push_back(q.column);
      places[road].push_back(q.keyPlace);
    }
  }
  // The keys of each road in the dict's order: by increasing keyPlace, no two alike.
  for (int road = 0; road < 2; ++road) {
    std::vector<int> order = places[road];
    std::sort(order.begin(), order.end());
    EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
    for (const int place : order)
      for (const TShowerSkyQuantity& q : kQZC::ShowerSkyQuantities)
        if (q.keyPlace == place) keys[road].push_back(q.key);
  }
  using Names = std::vector<std::string>;
  EXPECT_EQ(columns[1], (Names{"zenith_deg", "azimuth_deg", "ra_deg", "dec_deg", "gal_l_deg",
                               "gal_b_deg", "dzenith_deg", "dazimuth_deg"}));
  // One vocabulary: the Python keys are the CSV columns, in the same order.
  EXPECT_EQ(keys[1], columns[1]);
  EXPECT_EQ(columns[0],
            (Names{"zenith_deg", "azimuth_deg", "ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg",
                   "sgl_deg", "sgb_deg", "dzenith_deg", "dazimuth_deg", "true_azimuth_deg"}));
  EXPECT_EQ(keys[0], columns[0]);
}

// --- The ICRS road ---------------------------------------------------------------------------

// Element i of an ICRS batch against the scalar functions with the Earth orientation `eop`
// of that element (nullptr: not given), and the local quantities against the record: ra, dec,
// zenith and azimuth bit for bit, the rest within the stated changes.
void ExpectIcrs(const Batch& batch, const std::vector<Shower>& showers,
                const std::vector<const TEarthOrientation*>& eop) {
  for (std::size_t i = 0; i < showers.size(); ++i) {
    const Shower& s = showers[i];
    double want[10];
    const std::vector<double> record = FromRecord(s);
    want[0] = record[0];
    want[1] = record[1];
    want[6] = record[6];
    want[7] = record[7];
    quarn2icrs(s.x, s.y, s.gps, s.u, s.v, &want[2], &want[3], eop[i]);
    icrs2gal(want[2], want[3], &want[4], &want[5]);
    icrs2supergal(want[2], want[3], &want[8], &want[9]);
    // want[] is in the order of the record's values plus sgl, sgb; the batch's out[] in that
    // of the members: the same order.
    const double* got[10];
    for (int k = 0; k < 10; ++k) got[k] = &batch.out[k][i];
    const bool near[10] = {
        SameBits(*got[0], want[0]),
        SameBits(*got[1], want[1]),
        SameBits(*got[2], want[2]),
        SameBits(*got[3], want[3]),
        NearLongitude(*got[4], want[4], want[5]),
        NearLatitude(*got[5], want[5], kGalacticLatUlps),
        NearUncertainty(*got[6], want[6], s.u, s.v, s.covUU, s.covVV, s.covUV, true),
        NearUncertainty(*got[7], want[7], s.u, s.v, s.covUU, s.covVV, s.covUV, false),
        NearLongitude(*got[8], want[8], want[9]),
        NearLatitude(*got[9], want[9], kSupergalacticLatUlps)};
    for (int k = 0; k < 10; ++k) {
      EXPECT_TRUE(near[k]) << "shower " << i << " quantity " << k << ": " << *got[k] << " against "
                           << want[k];
    }
  }
}

std::vector<Shower> RandomShowers(int count, std::uint64_t seed, std::uint32_t from,
                                  std::uint32_t span) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Shower> showers;
  for (int i = 0; i < count; ++i) {
    const double sinZenith = std::sqrt(unit(rng)), phi = 6.283185307179586 * unit(rng);
    const double cuu = 1e-3 * unit(rng), cvv = 1e-3 * unit(rng);
    showers.push_back({from + static_cast<std::uint32_t>(span * unit(rng)),
                       sinZenith * std::cos(phi), sinZenith * std::sin(phi), 2e4 * unit(rng) - 1e4,
                       2e4 * unit(rng) - 1e4, cuu, cvv,
                       (2 * unit(rng) - 1) * std::sqrt(cuu * cvv)});
  }
  return showers;
}

TEST(Showers2SkyIcrs, EachElementIsTheScalarRoad) {
  // The edges and showers spread over 2009-2022 at distinct cores and instants, then a run
  // at one core and one second (the instant reused from element to element).
  std::vector<Shower> showers = kEdges;
  const std::vector<Shower> random = RandomShowers(2000, 11, 946000000u, 400000000u);
  showers.insert(showers.end(), random.begin(), random.end());
  for (int i = 0; i < 50; ++i)
    showers.push_back({1230470096, 0.01 * i, -0.005 * i, -7513.7, 2744.4, 1e-4, 1e-4, 0});
  const std::vector<const TEarthOrientation*> none(showers.size(), nullptr);
  Batch batch(showers);
  showers2sky(batch.In(), batch.Out(), Road(TSkyFrame::kICRS));
  ExpectIcrs(batch, showers, none);
  // ICRS is the default; longitudes in [0, 360).
  Batch byDefault(showers);
  showers2sky(byDefault.In(), byDefault.Out());
  for (int k = 0; k < 10; ++k)
    for (std::size_t i = 0; i < showers.size(); ++i)
      ASSERT_TRUE(SameBits(byDefault.out[k][i], batch.out[k][i])) << k << " " << i;
  for (int k : {2, 4, 8}) {
    for (const double value : batch.out[k]) {
      if (std::isnan(value)) continue;
      EXPECT_GE(value, 0);
      EXPECT_LT(value, 360);
    }
  }
  // The core moves the sky: 10 km is some 0.09 deg of the Earth's curvature, and the plane's
  // axes turn against true east and north.
  EXPECT_GT(qzctest::SeparationDeg(batch.out[2][1], batch.out[3][1], FromRecord(kEdges[1])[2],
                                   FromRecord(kEdges[1])[3]),
            0.05);
}

TEST(Showers2SkyIcrs, EarthOrientationColumns) {
  const std::vector<Shower> showers = RandomShowers(300, 5, 1230422418u, 126230400u);
  Batch batch(showers);
  std::vector<double> dut1, xp, yp;
  std::vector<TEarthOrientation> given(showers.size());
  std::vector<const TEarthOrientation*> eop;
  for (std::size_t i = 0; i < showers.size(); ++i) {
    dut1.push_back(-0.9 + 0.006 * static_cast<double>(i));
    xp.push_back(0.1 + 1e-3 * static_cast<double>(i));
    yp.push_back(0.45);
    given[i].fDUT1 = dut1[i];
    given[i].fXp = xp[i];
    given[i].fYp = yp[i];
    eop.push_back(&given[i]);
  }
  // A value per element, and yp one value for all (step 0).
  TShowerColumns in = batch.In();
  in.dut1 = {dut1.data(), 1};
  in.xp = {xp.data(), 1};
  in.yp = {yp.data(), 0};
  showers2sky(in, batch.Out(), Road(TSkyFrame::kICRS));
  ExpectIcrs(batch, showers, eop);

  // One column among absent ones: the absent ones read 0, not the default.
  Batch some(showers);
  in = some.In();
  in.dut1 = {dut1.data(), 1};
  for (std::size_t i = 0; i < showers.size(); ++i) given[i].fXp = given[i].fYp = 0;
  showers2sky(in, some.Out());
  ExpectIcrs(some, showers, eop);

  // The of-date road reads none of them.
  Batch ofDate(showers);
  in = ofDate.In();
  in.dut1 = {dut1.data(), 1};
  showers2sky(in, ofDate.Out(), kOfDate);
  ExpectRecords(ofDate, showers);
}

TEST(Showers2SkyIcrs, AbsentColumnsAndSkippedOutputs) {
  // No core columns: the sky at the origin; no covariance: NaN uncertainties; absent u: NaN.
  std::vector<Shower> atOrigin = kEdges;
  for (Shower& s : atOrigin) s.x = s.y = 0;
  Batch batch(kEdges);
  TShowerColumns in = batch.In();
  in.x.data = in.y.data = nullptr;
  in.covUU.data = in.covVV.data = in.covUV.data = nullptr;
  showers2sky(in, batch.Out());
  for (Shower& s : atOrigin) s.covUU = s.covVV = s.covUV = kNaN;
  ExpectIcrs(batch, atOrigin, std::vector<const TEarthOrientation*>(kEdges.size(), nullptr));
  Batch noU(kEdges);
  in = noU.In();
  in.u.data = nullptr;
  showers2sky(in, noU.Out());
  for (const auto& column : noU.out)
    for (const double value : column) EXPECT_TRUE(std::isnan(value));

  // Only sgb asked for: it is still icrs2supergal's (within the stated change), and nothing
  // else is written.
  Batch some(kEdges);
  TShowerSkyColumns out;
  out.sgb = some.out[9].data();
  showers2sky(some.In(), out);
  for (std::size_t i = 0; i < kEdges.size(); ++i) {
    const Shower& s = kEdges[i];
    double ra = 0, dec = 0, sgl = 0, sgb = 0;
    quarn2icrs(s.x, s.y, s.gps, s.u, s.v, &ra, &dec);
    icrs2supergal(ra, dec, &sgl, &sgb);
    EXPECT_TRUE(NearLatitude(some.out[9][i], sgb, kSupergalacticLatUlps)) << i;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(some.out[k][i], -12345.0) << i;
  }
}

// --- sky2local ---------------------------------------------------------------------------------

struct Directions {
  std::vector<double> gps, ra, dec, x, y;
  std::vector<double> out[4];  // zenith, azimuth, u, v
  TSkyColumns In() const {
    TSkyColumns in;
    in.count = gps.size();
    in.gps = {gps.data(), 1};
    in.ra = {ra.data(), 1};
    in.dec = {dec.data(), 1};
    in.x = {x.data(), 1};
    in.y = {y.data(), 1};
    return in;
  }
  TLocalColumns Out() {
    for (auto& o : out) o.assign(gps.size(), -12345.0);
    return {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
  }
};

Directions RandomDirections(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Directions d;
  for (int i = 0; i < count; ++i) {
    d.gps.push_back(std::floor(1230422418 + 126230400 * unit(rng)));
    d.ra.push_back(360 * unit(rng));
    d.dec.push_back(qzctest::Deg(std::asin(2 * unit(rng) - 1)));
    d.x.push_back(2e4 * unit(rng) - 1e4);
    d.y.push_back(2e4 * unit(rng) - 1e4);
  }
  // NaN, a fraction of a second, a point far out, the poles.
  d.gps.insert(d.gps.end(), {1230470096, 1230470096.5, kNaN, 1e9, 1e9});
  d.ra.insert(d.ra.end(), {kNaN, 10, 10, 0, 123});
  d.dec.insert(d.dec.end(), {0, -20, -20, 90, -90});
  d.x.insert(d.x.end(), {0, 0, 0, 1e5, 0});
  d.y.insert(d.y.end(), {0, 0, 0, -1e5, 0});
  return d;
}

TEST(Sky2Local, IcrsIsIcrs2quarn) {
  Directions d = RandomDirections(2000, 3);
  TEarthOrientation eop;
  eop.fDUT1 = 0.25;
  eop.fYp = 0.3;
  for (const TEarthOrientation* e : {static_cast<const TEarthOrientation*>(nullptr),
                                     static_cast<const TEarthOrientation*>(&eop)}) {
    TSkyColumns in = d.In();
    if (e != nullptr) {
      in.dut1 = {&e->fDUT1, 0};
      in.yp = {&e->fYp, 0};  // xp absent: 0, as in eop
    }
    sky2local(in, d.Out());
    std::size_t below = 0;
    for (std::size_t i = 0; i < d.gps.size(); ++i) {
      double u = 0, v = 0, zenith = 0, azimuth = 0;
      icrs2quarn(d.x[i], d.y[i], d.gps[i], d.ra[i], d.dec[i], &u, &v, &zenith, &azimuth, e);
      EXPECT_TRUE(SameBits(d.out[0][i], zenith)) << i;
      EXPECT_TRUE(SameBits(d.out[1][i], azimuth)) << i;
      EXPECT_TRUE(SameBits(d.out[2][i], u)) << i;
      EXPECT_TRUE(SameBits(d.out[3][i], v)) << i;
      below += zenith > 90;
    }
    EXPECT_GT(below, 800u);  // half the sky is below the horizon, with zenith angles past 90
  }
}

TEST(Sky2Local, TheWayBackOfShowers2Sky) {
  // Both roads: the sky of showers, then sky2local at the same instants, gives their direction
  // cosines back (ICRS at the core, of date at the origin, which that road takes).
  const std::vector<Shower> showers = RandomShowers(500, 8, 1230422418u, 126230400u);
  for (const TSkyFrame frame : {TSkyFrame::kICRS, TSkyFrame::kOfDate}) {
    Batch batch(showers);
    showers2sky(batch.In(), batch.Out(), Road(frame));
    Directions d;
    for (std::size_t i = 0; i < showers.size(); ++i) {
      d.gps.push_back(showers[i].gps);
      d.ra.push_back(batch.out[2][i]);
      d.dec.push_back(batch.out[3][i]);
      d.x.push_back(frame == TSkyFrame::kICRS ? showers[i].x : 0);
      d.y.push_back(frame == TSkyFrame::kICRS ? showers[i].y : 0);
    }
    sky2local(d.In(), d.Out(), Road(frame));
    for (std::size_t i = 0; i < showers.size(); ++i) {
      EXPECT_NEAR(d.out[2][i], showers[i].u, 1e-10) << i;
      EXPECT_NEAR(d.out[3][i], showers[i].v, 1e-10) << i;
      EXPECT_NEAR(d.out[0][i], batch.out[0][i], 1e-8) << i;
      if (batch.out[0][i] > 0.01) {
        EXPECT_NEAR(std::remainder(d.out[1][i] - batch.out[1][i], 360), 0, 1e-6) << i;
      }
    }
  }
}

TEST(Sky2Local, OfDateInvertsQuarn2radec) {
  // At any site-plane point: quarn2radec of the zenith angle and azimuth found gives the
  // direction back, and (u, v) are sin(zenith) times the azimuth's cosine and sine. A GPS
  // second that is not a whole uint32 gives NaN.
  Directions d = RandomDirections(2000, 4);
  sky2local(d.In(), d.Out(), kOfDate);
  const std::size_t n = d.gps.size();
  for (std::size_t i = 0; i + 5 < n; ++i) {
    const double zenith = d.out[0][i], azimuth = d.out[1][i];
    ASSERT_GE(zenith, 0);
    ASSERT_LE(zenith, 180);
    ASSERT_LE(std::fabs(azimuth), 180);
    double ra = 0, dec = 0;
    quarn2radec(d.x[i], d.y[i], static_cast<std::uint32_t>(d.gps[i]), qzctest::Rad(zenith),
                qzctest::Rad(azimuth), &ra, &dec);
    EXPECT_LT(qzctest::SeparationDeg(ra, dec, d.ra[i], d.dec[i]), 1e-9) << i;
    EXPECT_NEAR(d.out[2][i], std::sin(qzctest::Rad(zenith)) * std::cos(qzctest::Rad(azimuth)),
                1e-15);
    EXPECT_NEAR(d.out[3][i], std::sin(qzctest::Rad(zenith)) * std::sin(qzctest::Rad(azimuth)),
                1e-15);
  }
  for (std::size_t i = n - 5; i < n - 2; ++i)  // NaN ra, half a second, NaN gps
    for (const auto& o : d.out) EXPECT_TRUE(std::isnan(o[i])) << i;
  for (const double gps : {-1.0, 4294967296.0, kInf}) {
    const double ra = 10, dec = 10;
    TSkyColumns in;
    in.count = 1;
    in.gps = {&gps, 0};
    in.ra = {&ra, 0};
    in.dec = {&dec, 0};
    double zenith = 0;
    sky2local(in, {&zenith, nullptr, nullptr, nullptr}, kOfDate);
    EXPECT_TRUE(std::isnan(zenith)) << gps;
  }
  // The celestial poles: the north one below the horizon by the point's latitude (100 km
  // south-east of the origin), the south one that far from the zenith at the origin.
  double northing = 0, easting = 0, lat = 0, lon = 0;
  xy2ne(1e5, -1e5, &northing, &easting);
  UTMtoLL(kQZC::WGS84, northing, easting, kQZC::QuarnUTMZone, lat, lon);
  EXPECT_NEAR(d.out[0][n - 2], 90 - lat, 1e-9);
  EXPECT_NEAR(d.out[0][n - 1], 90 - 35.25, 1e-4);
}

// --- The edges: the unit circle, fractional GPS seconds, the true-horizon azimuth -----------

// The outputs of showers2sky for one shower, in the order of TShowerSkyColumns' members.
struct OneSky {
  double zenith, azimuth, ra, dec, l, b, dzenith, dazimuth, sgl, sgb, trueAzimuth;
  TShowerSkyColumns Out() {
    return {&zenith, &azimuth, &ra, &dec, &l, &b, &dzenith, &dazimuth, &sgl, &sgb, &trueAzimuth};
  }
};

OneSky Sky(double gpsSeconds, double u, double v, double x, double y, TSkyFrame frame) {
  TShowerColumns in;
  in.count = 1;
  in.gpsSeconds = {&gpsSeconds, 0};
  in.u = {&u, 0};
  in.v = {&v, 0};
  in.x = {&x, 0};
  in.y = {&y, 0};
  const double cov = 1e-4;
  in.covUU = in.covVV = {&cov, 0};
  OneSky sky{};
  showers2sky(in, sky.Out(), Road(frame));
  return sky;
}

// The azimuth from north towards east of an ICRS direction at a site-plane point, by the
// horizontal road (icrs2azel at the point's geodetic position and the plane's height), not
// the site plane's frame.
double NorthAzimuth(double x, double y, double gps, double ra, double dec) {
  double lat = 0, lon = 0, az = 0, el = 0;
  quarn2azel(x, y, 0, 0, &lat, &lon, &az, &el);
  icrs2azel(lat, lon, kQZC::PlaneReferenceHeight, ra, dec, gps, &az, &el);
  return std::fmod(az + 180, 360);
}

TEST(Showers2Sky, DirectionsJustPastTheUnitCircleAreHorizontal) {
  // u^2 + v^2 from 1 + 1 ulp to 1 + kUnitCircleTolerance is a horizontal shower on both roads
  // (the record gives NaN from 1 + 2 ulps, and quarn2icrs from 1 + 1 ulp); further out NaN.
  const double ulp = std::numeric_limits<double>::epsilon();
  struct Case {
    double u, v;
    bool horizontal;
  };
  const double c = std::cos(1.0), s = std::sin(1.0);
  const Case cases[] = {
      {1 + ulp, 0, true},          // u^2 + v^2 = 1 + 2 ulps
      {0, -(1 + 15 * ulp), true},  // 1 + 30 ulps
      {c * (1 + 4 * ulp), s * (1 + 4 * ulp), true},
      {1 + 17 * ulp, 0, false},  // 1 + 34 ulps
      {1 + 1e-12, 0, false},
      {0.8, 0.61, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.u << ", " << k.v);
    ASSERT_GT(k.u * k.u + k.v * k.v, 1);
    const double x = 3000, y = -8000, gps = 1230470096;
    for (const TSkyFrame frame : {TSkyFrame::kICRS, TSkyFrame::kOfDate}) {
      const OneSky sky = Sky(gps, k.u, k.v, x, y, frame);
      EXPECT_EQ(std::isnan(sky.zenith), !k.horizontal);
      EXPECT_EQ(std::isnan(sky.ra), !k.horizontal);
      if (k.horizontal) {
        EXPECT_EQ(sky.zenith, 90);
        EXPECT_NEAR(sky.azimuth, qzctest::Deg(std::atan2(k.v, k.u)), 1e-12);
        EXPECT_TRUE(std::isfinite(sky.l) && std::isfinite(sky.b) && std::isfinite(sky.dazimuth));
      }
    }
    if (!k.horizontal) continue;
    // On the ICRS road on the horizon of the core, at the true azimuth that points there.
    const OneSky sky = Sky(gps, k.u, k.v, x, y, TSkyFrame::kICRS);
    double u = 0, v = 0, zenith = 0, azimuth = 0;
    icrs2quarn(x, y, gps, sky.ra, sky.dec, &u, &v, &zenith, &azimuth);
    EXPECT_NEAR(zenith, 90, 1e-10);
    EXPECT_NEAR(std::remainder(azimuth - sky.azimuth, 360), 0, 1e-10);
    EXPECT_NEAR(std::remainder(sky.trueAzimuth - NorthAzimuth(x, y, gps, sky.ra, sky.dec), 360), 0,
                1e-9);
  }
  // Every shower built from a zenith angle of 90 deg: one ulp past the circle or not, it is
  // horizontal.
  for (int deg = 0; deg < 360; ++deg) {
    const double phi = deg * std::acos(-1.0) / 180, halfPi = std::acos(-1.0) / 2;
    const double u = std::sin(halfPi) * std::cos(phi), v = std::sin(halfPi) * std::sin(phi);
    const OneSky sky = Sky(1e9, u, v, 0, 0, TSkyFrame::kICRS);
    EXPECT_NEAR(sky.zenith, 90, 1e-6) << deg;
    EXPECT_TRUE(std::isfinite(sky.ra) && std::isfinite(sky.trueAzimuth)) << deg;
  }
}

TEST(Showers2Sky, GpsSecondsWithFractions) {
  // The ICRS road takes the fraction as quarn2icrs does; on the of-date road a whole second in
  // the double column is the uint32 column's, bit for bit, and any other NaN in the sky alone.
  const double u = 0.3, v = -0.2, x = -7513.7, y = 2744.4;
  for (const double gps : {1230470096.25, 1230470096.0, 0.5, 4294967295.0}) {
    const OneSky sky = Sky(gps, u, v, x, y, TSkyFrame::kICRS);
    double ra = 0, dec = 0;
    quarn2icrs(x, y, gps, u, v, &ra, &dec);
    EXPECT_TRUE(SameBits(sky.ra, ra)) << gps;
    EXPECT_TRUE(SameBits(sky.dec, dec)) << gps;
  }
  const OneSky later = Sky(1230470096.5, u, v, x, y, TSkyFrame::kICRS);
  const OneSky whole = Sky(1230470096.0, u, v, x, y, TSkyFrame::kICRS);
  // Half a second turns the sky by half a sidereal second (86164.0905 s a turn).
  EXPECT_NEAR(later.ra - whole.ra, 0.5 * 360 / 86164.0905, 2e-6);

  for (const double gps : {1230470096.0, 0.0, 4294967295.0}) {
    const std::uint32_t second = static_cast<std::uint32_t>(gps);
    TShowerColumns in;
    in.count = 1;
    in.gps = {&second, 0};
    in.u = {&u, 0};
    in.v = {&v, 0};
    OneSky record{};
    showers2sky(in, record.Out(), Road(TSkyFrame::kOfDate));
    const OneSky sky = Sky(gps, u, v, 0, 0, TSkyFrame::kOfDate);
    EXPECT_TRUE(SameBits(sky.ra, record.ra)) << gps;
    EXPECT_TRUE(SameBits(sky.l, record.l)) << gps;
  }
  for (const double gps : {1230470096.5, -1.0, 4294967296.0, kNaN, kInf}) {
    const OneSky sky = Sky(gps, u, v, 0, 0, TSkyFrame::kOfDate);
    EXPECT_TRUE(std::isnan(sky.ra) && std::isnan(sky.dec) && std::isnan(sky.l) && std::isnan(sky.b))
        << gps;
    EXPECT_FALSE(std::isnan(sky.zenith) || std::isnan(sky.dzenith)) << gps;
  }
}

TEST(Sky2Local, TrueAzimuthBothWays) {
  // showers2sky's true azimuth is that of its ICRS direction by the horizontal road at the
  // core, and sky2local gives it back, above and below the horizon; the of-date road has none.
  const Directions d = RandomDirections(300, 31);
  std::vector<double> north(d.gps.size());
  Directions local = d;
  TLocalColumns out = local.Out();
  out.trueAzimuth = north.data();
  sky2local(local.In(), out, Road(TSkyFrame::kICRS));
  int below = 0;
  for (std::size_t i = 0; i < d.gps.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(d.gps[i]) || std::isnan(d.ra[i])) {
      EXPECT_TRUE(std::isnan(north[i]));
      continue;
    }
    below += local.out[0][i] > 90;
    EXPECT_GE(north[i], 0);
    EXPECT_LT(north[i], 360);
    if (std::abs(local.out[0][i] - 90) < 89.99) {  // the azimuth is defined away from the poles
      EXPECT_NEAR(
          std::remainder(north[i] - NorthAzimuth(d.x[i], d.y[i], d.gps[i], d.ra[i], d.dec[i]), 360),
          0, 1e-8);
    }
    if (local.out[0][i] <= 90 && local.out[0][i] > 1) {  // the sky of that shower, and back
      const OneSky sky =
          Sky(d.gps[i], local.out[2][i], local.out[3][i], d.x[i], d.y[i], TSkyFrame::kICRS);
      EXPECT_NEAR(std::remainder(sky.trueAzimuth - north[i], 360), 0, 1e-8);
    }
  }
  EXPECT_GT(below, 50);
  sky2local(local.In(), out, Road(TSkyFrame::kOfDate));
  for (const double n : north) EXPECT_TRUE(std::isnan(n));
  for (const double gps : {1e9, 1230470096.5}) {
    EXPECT_TRUE(std::isnan(Sky(gps, 0.3, 0.2, 0, 0, TSkyFrame::kOfDate).trueAzimuth));
  }
}

TEST(BatchHostile, EveryColumnTakesAnyDouble) {
  // NaN, infinities, huge and tiny values, -0.0 in each input column of either call on both
  // roads: no fault (the sanitizer build runs this too), every output a number or NaN, and an
  // input that is not finite gives NaN where it is read.
  const double kValues[] = {kNaN, kInf, -kInf, 1e300, -1e300, 1e10, 5e-324, -0.0, 0.5};
  for (const TSkyFrame frame : {TSkyFrame::kICRS, TSkyFrame::kOfDate}) {
    for (int column = 0; column < 8; ++column) {
      for (const double value : kValues) {
        double in[8] = {1e9, 10, -20, 100, -200, 0.1, 0.2, 0.3};  // gps, ra, dec, x, y, eop
        in[column] = value;
        TSkyColumns sky;
        sky.count = 1;
        TColumn<double>* columns[8] = {&sky.gps, &sky.ra,   &sky.dec, &sky.x,
                                       &sky.y,   &sky.dut1, &sky.xp,  &sky.yp};
        for (int k = 0; k < 8; ++k) *columns[k] = {&in[k], 0};
        double local[4];
        sky2local(sky, {&local[0], &local[1], &local[2], &local[3]}, Road(frame));
        const bool read = column < 5 || frame == TSkyFrame::kICRS;
        if (!std::isfinite(value) && read) {
          for (const double o : local) EXPECT_TRUE(std::isnan(o)) << column << " " << value;
        }
        for (const double o : local) EXPECT_TRUE(std::isnan(o) || std::fabs(o) <= 180);

        // showers2sky: u, v, x, y, dut1, xp, yp and the covariance.
        double s[10] = {0.3, -0.2, 100, -200, 0.1, 0.2, 0.3, 1e-4, 1e-4, 0};
        s[column] = value;
        const std::uint32_t gps = 1000000000;
        TShowerColumns shower;
        shower.count = 1;
        shower.gps = {&gps, 0};
        TColumn<double>* inputs[10] = {&shower.u,     &shower.v,    &shower.x,  &shower.y,
                                       &shower.dut1,  &shower.xp,   &shower.yp, &shower.covUU,
                                       &shower.covVV, &shower.covUV};
        for (int k = 0; k < 10; ++k) *inputs[k] = {&s[k], 0};
        double out[10];
        showers2sky(shower,
                    {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7],
                     &out[8], &out[9]},
                    Road(frame));
        if (!std::isfinite(value) && (column < 2 || (frame == TSkyFrame::kICRS && column < 7))) {
          for (int k : {2, 3, 4, 5}) EXPECT_TRUE(std::isnan(out[k])) << column << " " << value;
        }
      }
    }
  }
}

TEST(Showers2SkyIcrs, NodesComputedAheadOnThreadsChangeNoAnswer) {
  // Showers over 2062-2066, instants no other test meets: a child process puts them on the sky
  // in one batch call, which computes the nodes of their context ahead on several threads;
  // this process then converts them one by one, computing each node when an instant first
  // needs it. The two agree bit for bit.
  const std::vector<Shower> showers = RandomShowers(4000, 21, 2586000000u, 126000000u);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    Batch batch(showers);
    showers2sky(batch.In(), batch.Out());
    const auto bytes = static_cast<ssize_t>(showers.size() * sizeof(double));
    const bool sent =
        write(pipeEnds[1], batch.out[2].data(), static_cast<std::size_t>(bytes)) == bytes &&
        write(pipeEnds[1], batch.out[3].data(), static_cast<std::size_t>(bytes)) == bytes;
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::vector<double> ra(showers.size()), dec(showers.size());
  for (std::size_t i = 0; i < showers.size(); ++i) {
    const Shower& s = showers[i];
    quarn2icrs(s.x, s.y, s.gps, s.u, s.v, &ra[i], &dec[i]);
  }
  std::vector<double> got(2 * showers.size());
  std::size_t read = 0;
  while (read < got.size() * sizeof(double)) {
    const ssize_t r = ::read(pipeEnds[0], reinterpret_cast<char*>(got.data()) + read,
                             got.size() * sizeof(double) - read);
    if (r <= 0) break;
    read += static_cast<std::size_t>(r);
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(read, got.size() * sizeof(double));
  for (std::size_t i = 0; i < showers.size(); ++i) {
    EXPECT_TRUE(SameBits(got[i], ra[i])) << i;
    EXPECT_TRUE(SameBits(got[showers.size() + i], dec[i])) << i;
  }
}

TEST(Showers2SkyIcrs, PrepareWhileOthersConvert) {
  // Instants of 2080-2084 that no other test meets: two threads compute their nodes ahead
  // while two others convert them, filling the same nodes as they need them (the sanitizer
  // and ThreadSanitizer builds run this too). Every answer is the one a single thread gets
  // afterwards.
  const std::vector<Shower> showers = RandomShowers(3000, 31, 3166000000u, 126000000u);
  std::vector<double> gps;
  for (const Shower& s : showers) gps.push_back(s.gps);
  std::vector<std::vector<double>> ra(2, std::vector<double>(showers.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      if (t < 2) {
        kQZC::PrepareIcrs(gps.data(), gps.size());
        return;
      }
      double dec = 0;
      for (std::size_t i = 0; i < showers.size(); ++i) {
        const Shower& s = showers[t == 2 ? i : showers.size() - 1 - i];
        quarn2icrs(s.x, s.y, s.gps, s.u, s.v,
                   &ra[static_cast<std::size_t>(t - 2)][t == 2 ? i : showers.size() - 1 - i], &dec);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < showers.size(); ++i) {
    double want = 0, dec = 0;
    quarn2icrs(showers[i].x, showers[i].y, showers[i].gps, showers[i].u, showers[i].v, &want, &dec);
    EXPECT_TRUE(SameBits(ra[0][i], want)) << i;
    EXPECT_TRUE(SameBits(ra[1][i], want)) << i;
  }
}

}  // namespace
