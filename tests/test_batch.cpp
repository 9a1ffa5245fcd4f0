// showers2sky against the shower record's own methods, bit for bit: every element of the batch
// is what a TShowerParams filled with that element gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "QZCBatch.h"
#include "TShowerParams.h"
#include "TestNumbers.h"

namespace {

using qzctest::kInf;
using qzctest::kNaN;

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

// The columns of a set of showers, and room for the eight outputs.
struct Batch {
  std::vector<std::uint32_t> gps;
  std::vector<double> u, v, x, y, covUU, covVV, covUV;
  std::vector<double> out[8];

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
    return {out[0].data(), out[1].data(), out[2].data(), out[3].data(),
            out[4].data(), out[5].data(), out[6].data(), out[7].data()};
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
  showers2sky(batch.In(), batch.Out());
  ExpectRecords(batch, kEdges);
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
  showers2sky(many.In(), many.Out());
  ExpectRecords(many, random);
}

TEST(Showers2Sky, AbsentColumns) {
  // No covariance at all: the uncertainties are NaN, everything else as the record.
  Batch none(kEdges);
  TShowerColumns in = none.In();
  in.covUU.data = in.covVV.data = in.covUV.data = nullptr;
  in.x.data = in.y.data = nullptr;  // the core changes none of the quantities
  showers2sky(in, none.Out());
  ExpectRecords(none, kEdges, true);

  // One covariance column absent among others reads 0.
  std::vector<Shower> zeroed = kEdges;
  for (Shower& s : zeroed) s.covUV = 0;
  Batch some(kEdges);
  in = some.In();
  in.covUV.data = nullptr;
  showers2sky(in, some.Out());
  ExpectRecords(some, zeroed);

  // Absent gps reads 0; absent u or v reads NaN (every quantity NaN).
  std::vector<Shower> atEpoch = kEdges;
  for (Shower& s : atEpoch) s.gps = 0;
  Batch epoch(kEdges);
  in = epoch.In();
  in.gps.data = nullptr;
  showers2sky(in, epoch.Out());
  ExpectRecords(epoch, atEpoch);
  Batch noU(kEdges);
  in = noU.In();
  in.u.data = nullptr;
  showers2sky(in, noU.Out());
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
  showers2sky(in, batch.Out());
  ExpectRecords(batch, shared);

  // Only the outputs asked for are written; count 0 writes nothing.
  Batch some(kEdges);
  TShowerSkyColumns out;
  out.l = some.out[4].data();
  out.dazimuth = some.out[7].data();
  showers2sky(some.In(), out);
  for (std::size_t i = 0; i < kEdges.size(); ++i) {
    const std::vector<double> expected = FromRecord(kEdges[i]);
    EXPECT_TRUE(SameBits(some.out[4][i], expected[4])) << i;
    EXPECT_TRUE(SameBits(some.out[7][i], expected[7])) << i;
    for (int k : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(some.out[k][i], -12345.0) << i;
  }
  TShowerColumns empty = some.In();
  empty.count = 0;
  showers2sky(empty, Batch(kEdges).Out());
  showers2sky(TShowerColumns(), TShowerSkyColumns());
}

TEST(Showers2Sky, QuantityTable) {
  // Every output member once, in the members' order, and the places of the Python keys a
  // permutation: the tool's columns and the module's dict are made from this table.
  constexpr double* TShowerSkyColumns::*kMembers[] = {
      &TShowerSkyColumns::zenith,  &TShowerSkyColumns::azimuth, &TShowerSkyColumns::ra,
      &TShowerSkyColumns::dec,     &TShowerSkyColumns::l,       &TShowerSkyColumns::b,
      &TShowerSkyColumns::dzenith, &TShowerSkyColumns::dazimuth};
  ASSERT_EQ(kQZC::ShowerSkyQuantityCount, 8);
  bool place[8] = {};
  for (int k = 0; k < 8; ++k) {
    const TShowerSkyQuantity& q = kQZC::ShowerSkyQuantities[k];
    EXPECT_TRUE(q.output == kMembers[k]) << q.column;
    EXPECT_EQ(q.uncertainty, k >= 6) << q.column;
    ASSERT_GE(q.keyPlace, 0);
    ASSERT_LT(q.keyPlace, 8);
    EXPECT_FALSE(place[q.keyPlace]) << q.key;
    place[q.keyPlace] = true;
  }
}

}  // namespace
