#include "IcrsRoad.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Numeric.h"
#include "ParallelFor.h"
#include "TimeScale.h"

namespace kQZC::detail {

namespace {

// --- Time -------------------------------------------------------------------------------------

constexpr double kGPSEpochJD = kQZC::GPSEpochJD;  // 1980-01-06 00:00:00 UTC
constexpr std::int64_t kDay = kSecondsPerDay;

// cos and sin of an angle given in turns, reduced to the nearest quarter turn first so that
// the library's sin and cos see at most an eighth of a turn. NaN gives NaN.
void CosSinOfTurns(double turns, double* c, double* s) {
  const double quarters = std::nearbyint(4 * turns);
  const double x = ERFA_D2PI * (turns - 0.25 * quarters);
  // cos and sin called apart rather than merged into sincos (the same bits: glibc's sincos
  // is its sin and cos), whose change of the rounding mode stalls the arithmetic in flight.
  double y = x;
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(y));  // hides that the arguments are equal
#else
  asm("" : "+m"(y));
#endif
  const double c0 = std::cos(x), s0 = std::sin(y);
  const double q = quarters - 4 * std::floor(quarters / 4);  // 0 to 3
  if (q == 0) {
    *c = c0;
    *s = s0;
  } else if (q == 1) {
    *c = -s0;
    *s = c0;
  } else if (q == 2) {
    *c = -c0;
    *s = -s0;
  } else {
    *c = s0;
    *s = -c0;
  }
}

// --- The slow part of the context at nodes ------------------------------------------------------

// A grid of nodes of one slowly varying quantity, node k at TT = J2000.0 + k * spacing days,
// shared by every thread and filled as instants need it. Blocks of 64 nodes are allocated on
// first use and kept for the life of the process (the nodes of 1980 to 2050 take some 2 MB);
// a node is written once by the thread that claims it (state 0 -> 1) and published by a
// release store of state 2, after which it is only read. A thread that finds a node being
// computed by another computes its own copy rather than wait: the values are the same, since a
// node depends on nothing but its time, so no answer ever depends on what was converted before.
template <int N, std::int64_t First, std::int64_t Count>
class TNodeGrid {
 public:
  using Compute = void (*)(double days, double value[N]);
  static constexpr int kBlock = 64;

  // The values of node k (First <= k < First + Count), or of `scratch` filled with them.
  static const double* At(std::int64_t k, double spacing, Compute compute, double scratch[N]) {
    const auto index = static_cast<std::uint64_t>(k - First);
    Slot& slot = BlockOf(index)->slot[index % kBlock];
    if (slot.state.load(std::memory_order_acquire) == kReady) return slot.value;
    return Fill(slot, k, spacing, compute, scratch);
  }

  // Whether node k has been published (First <= k < First + Count).
  static bool Ready(std::int64_t k) {
    const auto index = static_cast<std::uint64_t>(k - First);
    const Block* block = blocks_[index / kBlock].load(std::memory_order_acquire);
    return block != nullptr &&
           block->slot[index % kBlock].state.load(std::memory_order_acquire) == kReady;
  }

  // The values of the P nodes from k on into n[j], the j-th from scratch[j] where needed. Most
  // runs of nodes lie in one block, whose pointer is then read once.
  template <int P>
  static void Run(std::int64_t k, double spacing, Compute compute, double (&scratch)[P][N],
                  const double* (&n)[P]) {
    const auto index = static_cast<std::uint64_t>(k - First);
    if (index % kBlock > kBlock - P) {
      for (int j = 0; j < P; ++j) n[j] = At(k + j, spacing, compute, scratch[j]);
      return;
    }
    Slot* slot = &BlockOf(index)->slot[index % kBlock];
    for (int j = 0; j < P; ++j) {
      n[j] = slot[j].state.load(std::memory_order_acquire) == kReady
                 ? slot[j].value
                 : Fill(slot[j], k + j, spacing, compute, scratch[j]);
    }
  }

 private:
  static constexpr int kEmpty = 0, kBusy = 1, kReady = 2;
  struct Slot {
    std::atomic<int> state;
    double value[N];
  };
  struct Block {
    Slot slot[kBlock];
  };

  static Block* BlockOf(std::uint64_t index) {
    std::atomic<Block*>& place = blocks_[index / kBlock];
    Block* block = place.load(std::memory_order_acquire);
    if (block == nullptr) {
      auto* fresh = new Block();  // every state 0
      if (place.compare_exchange_strong(block, fresh, std::memory_order_acq_rel)) {
        block = fresh;
      } else {
        delete fresh;  // another thread's block is in place, and `block` now holds it
      }
    }
    return block;
  }

  // A node not yet published: computed into the slot by the thread that claims it, else into
  // the caller's scratch.
  static const double* Fill(Slot& slot, std::int64_t k, double spacing, Compute compute,
                            double scratch[N]) {
    int empty = kEmpty;
    if (slot.state.compare_exchange_strong(empty, kBusy, std::memory_order_acquire)) {
      compute(static_cast<double>(k) * spacing, slot.value);
      slot.state.store(kReady, std::memory_order_release);
      return slot.value;
    }
    if (empty == kReady) return slot.value;  // published meanwhile
    compute(static_cast<double>(k) * spacing, scratch);
    return scratch;
  }

  static std::atomic<Block*> blocks_[(Count + kBlock - 1) / kBlock];  // zero: no block yet
};

template <int N, std::int64_t First, std::int64_t Count>
std::atomic<typename TNodeGrid<N, First, Count>::Block*>
    TNodeGrid<N, First, Count>::blocks_[(Count + kBlock - 1) / kBlock];

// Lagrange weights of P points (P even) at the fraction f of the interval between the nodes k
// and k+1, for the nodes k - P/2 + 1 to k + P/2: w_j = prod_{m != j} (f - m) / (j - m), as the
// running product of the factors left of each times that of the factors right of it.
template <int P>
struct TWeights {
  static constexpr int kFirst = 1 - P / 2;  // offset of the first node from k
  double w[P];
  explicit TWeights(double f) {
    double left = 1, right = 1;
    for (int j = 0; j < P; ++j) {
      w[j] = left * kReciprocal.v[j];
      left *= f - (kFirst + j);
    }
    for (int j = P - 1; j >= 0; --j) {
      w[j] *= right;
      right *= f - (kFirst + j);
    }
  }

 private:
  struct TTable {
    double v[P];
  };
  static constexpr TTable Reciprocals() {
    TTable t{};
    for (int j = 0; j < P; ++j) {
      double d = 1;
      for (int m = 0; m < P; ++m) {
        if (m != j) d *= j - m;
      }
      t.v[j] = 1 / d;
    }
    return t;
  }
  static constexpr TTable kReciprocal = Reciprocals();
};

// The value at TT = J2000.0 + days of a quantity on a grid: the Lagrange polynomial through the
// P nodes around it.
template <class Grid, int N, int P>
void Interpolate(double days, double spacing, typename Grid::Compute compute, double value[N]) {
  const double position = days / spacing;
  const double whole = std::floor(position);
  const TWeights<P> weights(position - whole);
  const auto k = static_cast<std::int64_t>(whole);
  double scratch[P][N];
  const double* n[P];
  Grid::template Run<P>(k + TWeights<P>::kFirst, spacing, compute, scratch, n);
  // Node after node over all the values, so that the N sums advance side by side.
  double sum[N] = {};
  for (int j = 0; j < P; ++j) {
    for (int i = 0; i < N; ++i) sum[i] += weights.w[j] * n[j][i];
  }
  for (int i = 0; i < N; ++i) value[i] = sum[i];
}

// The CIO-based bias-precession-nutation matrix (GCRS to CIRS) as astropy forms it:
// eraPnm06a, the CIP's X, Y from it, eraS06, eraC2ixys. Nodes a day apart: the ten-point
// polynomial on them stays within 1.1 µas of the formulas over 1980-2050 (eight points 4.7 µas,
// six 26 µas; the short-period terms of nutation, 0.2 arcsec at 13.7 days, set the need).
// Only the first two rows are kept at the nodes: the third of a rotation is their cross
// product.
void ComputeBpn(double days, double value[6]) {
  double rnpb[3][3], x = 0, y = 0, c2i[3][3];
  eraPnm06a(ERFA_DJ00, days, rnpb);
  eraBpn2xy(rnpb, &x, &y);
  eraC2ixys(x, y, eraS06(ERFA_DJ00, days, x, y), c2i);
  for (int i = 0; i < 6; ++i) value[i] = c2i[i / 3][i % 3];
}
constexpr double kBpnDays = 1;
constexpr int kBpnPoints = 10;
// Nodes of every instant the road converts (|gps| <= 1e10 s, TT within -123041 to 108440 days
// of J2000.0), with the nodes around.
using TBpnGrid = TNodeGrid<6, -125000, 250000>;

// The Earth's barycentric velocity (au/day) and heliocentric position (au) of eraEpv00, TDB
// taken as TT (the 1.7 ms between them move the velocity by 1e-5 m/s). The barycentric
// position serves parallax only, which a source at infinity does not have. Nodes two days
// apart: 1.5 µas of aberration from the eight-point polynomial (the Moon's month in the
// Earth's velocity, 13 m/s, sets the need).
void ComputeEarth(double days, double value[6]) {
  double pvh[2][3], pvb[2][3];
  (void)eraEpv00(ERFA_DJ00, days, pvh, pvb);  // status 1 outside 1900-2100: still computed
  for (int i = 0; i < 3; ++i) {
    value[i] = pvb[1][i];
    value[3 + i] = pvh[0][i];
  }
}
constexpr double kEarthDays = 2;
constexpr int kEarthPoints = 8;
using TEarthGrid = TNodeGrid<6, -62500, 125000>;

// --- The nodes of many instants, ahead -----------------------------------------------------------

// The nodes of one grid that the marked days need and the table lacks: day d marked (d from
// `from` on) needs the P nodes around it (TWeights<P>::kFirst on), taken one wider on each
// side, as its day was found without the leap seconds and the split of MakeIcrsInstant: a node
// taken needlessly costs only its time, one missed is computed when its instant comes. Sized
// once and never resized (the growth of a std::vector would be exported with the library's
// interface).
struct TNodeList {
  std::vector<std::int64_t> k;
  std::size_t n = 0;  // the first n of k
};

// `days` (n of them) distinct and increasing.
template <class Grid, int P>
TNodeList MissingNodes(const std::int64_t* days, std::size_t n, std::int64_t daysPerNode,
                       std::int64_t first, std::int64_t size) {
  const auto node = [&](std::int64_t day) {  // floor(day / daysPerNode)
    return day >= 0 ? day / daysPerNode : -((-day + daysPerNode - 1) / daysPerNode);
  };
  const auto ready = [&](std::int64_t j) {
    return j < first || j >= first + size || Grid::Ready(j);
  };
  TNodeList missing;
  if (n == 0) return missing;
  const std::int64_t lo = node(days[0]) + TWeights<P>::kFirst - 1;
  const std::int64_t hi = node(days[n - 1]) + TWeights<P>::kFirst + P;
  missing.k = std::vector<std::int64_t>(
      std::min(static_cast<std::size_t>(hi - lo + 1), n * static_cast<std::size_t>(P + 2)));
  std::int64_t reach = lo - 1;  // nodes up to here are listed or present
  for (std::size_t d = 0; d < n; ++d) {
    const std::int64_t k = node(days[d]);
    const std::int64_t j0 = std::max(reach + 1, k + TWeights<P>::kFirst - 1);
    const std::int64_t j1 = k + TWeights<P>::kFirst + P;
    if (j0 > j1) continue;
    reach = j1;
    // Nodes are made in runs (the P of an instant), so a window whose ends and middle are
    // there mostly is whole: taken so, as a node missed is only computed later.
    if (ready(j0) && ready(j1) && ready(j0 + (j1 - j0) / 2)) continue;
    for (std::int64_t j = j0; j <= j1; ++j)
      if (!ready(j)) missing.k[missing.n++] = j;
  }
  return missing;
}

int CompareDays(const void* a, const void* b) {
  const std::int64_t x = *static_cast<const std::int64_t*>(a);
  const std::int64_t y = *static_cast<const std::int64_t*>(b);
  return (x > y) - (x < y);
}

// The TT day (from J2000.0) of a GPS second, within a few minutes of MakeIcrsInstant's; false
// for the instants the road refuses.
bool RoughDay(double gps, std::int64_t* day) {
  if (!(std::fabs(gps) <= kIcrsGpsLimit)) return false;
  *day = static_cast<std::int64_t>(
      std::floor((gps + kTTMinusGPS) * (1.0 / kDay) + (kGPSEpochJD - ERFA_DJ00)));
  return true;
}

template <typename T>
void Prepare(const T* gps, std::size_t count, std::ptrdiff_t step) {
  if (gps == nullptr || count < kPrepareMinInstants) return;
  const auto at = [&](std::size_t i) {
    return static_cast<double>(gps[static_cast<std::ptrdiff_t>(i) * step]);
  };
  // The span of the instants, then the days met.
  double first = kNaN, last = kNaN;
  for (std::size_t i = 0; i < count; ++i) {
    const double g = at(i);
    if (!(std::fabs(g) <= kIcrsGpsLimit)) continue;
    first = std::isnan(first) || g < first ? g : first;
    last = std::isnan(last) || g > last ? g : last;
  }
  std::int64_t lo = 0, hi = 0, day = 0;
  if (!RoughDay(first, &lo) || !RoughDay(last, &hi)) return;
  // The distinct days in order: marked on a map of the span when it is not much longer than
  // the instants are many, else sorted (qsort: no instantiation of a std:: template to export).
  const auto span = static_cast<std::size_t>(hi - lo + 1);
  std::vector<std::int64_t> days(std::min(span, count));
  std::size_t n = 0;
  if (span <= 16 * count) {
    std::vector<std::uint8_t> marked(span, 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (RoughDay(at(i), &day)) marked[static_cast<std::size_t>(day - lo)] = 1;
    }
    for (std::size_t d = 0; d < span; ++d)
      if (marked[d]) days[n++] = lo + static_cast<std::int64_t>(d);
  } else {
    for (std::size_t i = 0; i < count; ++i)
      if (RoughDay(at(i), &day)) days[n++] = day;
    std::qsort(days.data(), n, sizeof days[0], CompareDays);
    std::size_t distinct = 0;
    for (std::size_t d = 0; d < n; ++d)
      if (distinct == 0 || days[d] != days[distinct - 1]) days[distinct++] = days[d];
    n = distinct;
  }
  const TNodeList bpn = MissingNodes<TBpnGrid, kBpnPoints>(days.data(), n, 1, -125000, 250000);
  const TNodeList earth = MissingNodes<TEarthGrid, kEarthPoints>(days.data(), n, 2, -62500, 125000);
  const std::size_t total = bpn.n + earth.n;
  if (total < kPrepareMinNodes) return;  // a few: as the instants come
  try {
    ParallelFor(
        total, 0,
        [&](std::size_t begin, std::size_t end) {
      double scratch[6];
      for (std::size_t j = begin; j < end; ++j) {
        if (j < bpn.n) {
          (void)TBpnGrid::At(bpn.k[j], kBpnDays, ComputeBpn, scratch);
        } else {
          (void)TEarthGrid::At(earth.k[j - bpn.n], kEarthDays, ComputeEarth, scratch);
        }
      }
        },
        8);
  } catch (...) {
    // Threads or memory refused: the nodes come as the instants need them, as without this.
  }
}

// --- Small vector helpers -----------------------------------------------------------------------

// r p and r^T p; the hot path keeps them inline rather than through eraRxp and eraTrxp.
void Rxp(const double r[3][3], const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
}
void Trxp(const double r[3][3], const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = r[0][i] * p[0] + r[1][i] * p[1] + r[2][i] * p[2];
}
void Rxr(const double a[3][3], const double b[3][3], double out[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
}
void Tr(const double a[3][3], double out[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = a[j][i];
  }
}

void Normalise(double p[3]) {
  const double w = 1 / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  p[0] *= w;
  p[1] *= w;
  p[2] *= w;
}

}  // namespace

// --- The nodes of many instants ----------------------------------------------------------------

void PrepareNodes(const double* gps, std::size_t count, std::ptrdiff_t step) {
  Prepare(gps, count, step);
}
void PrepareNodes(const std::uint32_t* gps, std::size_t count, std::ptrdiff_t step) {
  Prepare(gps, count, step);
}

// --- The observer -----------------------------------------------------------------------------

void MakeObserverSite(double latRad, double lonRad, double heightM, double aN, double aE,
                      TObserverSite* site) {
  site->cosLon = std::cos(lonRad);
  site->sinLon = std::sin(lonRad);
  site->alpha0 = std::atan2(site->sinLon, site->cosLon);
  const double sphi = std::sin(latRad), cphi = std::cos(latRad);
  // Local (a, b, up) to ERFA's horizontal frame (south, east, up).
  const double bN = aE, bE = -aN;
  const double local[3][3] = {{-aN, -bN, 0}, {aE, bE, 0}, {0, 0, 1}};
  // eraAtoiq: (south, east, up) to (-HA, Dec); eraAtioq: the way back.
  const double lat[3][3] = {{sphi, 0, cphi}, {0, 1, 0}, {-cphi, 0, sphi}};
  double latBack[3][3], localBack[3][3];
  Tr(lat, latBack);
  Tr(local, localBack);
  Rxr(lat, local, site->toHaDec);
  Rxr(localBack, latBack, site->fromHaDec);
  // eraPvtob: the geocentric position on WGS-84.
  (void)eraGd2gc(ERFA_WGS84, lonRad, latRad, heightM, site->itrs);  // NaN in gives NaN out
}

void MakeObserverFrame(const TObserverSite& site, double xpRad, double ypRad,
                       TObserverFrame* frame) {
  // eraApco: the rotation from CIRS to the apparent hour-angle frame is
  // Rz(elong) W Rz(ERA + s') with W = Rx(-yp) Ry(-xp) (eraPom00 without s'); only its last
  // factor changes with time, so the local Earth rotation angle is ERA + s' + alpha and the
  // polar motion with respect to the local meridian (xpl, ypl) is constant. The products are
  // written out, polar motion being the only part that may change from call to call.
  const double sx = std::sin(xpRad), cx = std::cos(xpRad), sy = std::sin(ypRad),
               cy = std::cos(ypRad);
  const double w[3][3] = {{cx, 0, sx}, {sy * sx, cy, -sy * cx}, {-cy * sx, sy, cy * cx}};
  const double cl = site.cosLon, sl = site.sinLon;
  const double m00 = cl * w[0][0] + sl * w[1][0], m01 = sl * w[1][1];
  const double m02 = cl * w[0][2] + sl * w[1][2], m12 = -sl * w[0][2] + cl * w[1][2], m22 = w[2][2];
  const double r = std::sqrt(m00 * m00 + m01 * m01);
  frame->alpha = (m00 != 0 || m01 != 0) ? std::atan2(m01, m00) : 0;
  const double xpl = m02 != 0 ? std::atan2(m02, r) : 0;
  const double ypl = m12 != 0 ? -std::atan2(m12, m22) : 0;
  frame->xpl = xpl;
  frame->ypl = ypl;

  // eraAtoiq: polar motion to first order, as a matrix; eraAtioq: the exact rotation.
  const double polar[3][3] = {{1 - xpl * xpl, xpl * ypl, -xpl},
                              {xpl * ypl, 1 - ypl * ypl, ypl},
                              {xpl, -ypl, 1 - xpl * xpl - ypl * ypl}};
  Rxr(polar, site.toHaDec, frame->toHaDec);
  const double sxl = std::sin(xpl), cxl = std::cos(xpl), syl = std::sin(ypl), cyl = std::cos(ypl);
  const double polarBack[3][3] = {
      {cxl, 0, sxl}, {sxl * syl, cyl, -cxl * syl}, {-sxl * cyl, syl, cxl * cyl}};
  Rxr(site.fromHaDec, polarBack, frame->fromHaDec);

  // eraPvtob: the position with polar motion applied (W^T), then turned by -alpha about the
  // pole (cos and sin of alpha from the same products). Its s' part turns about the pole like
  // the Earth rotation angle and goes with it at each instant.
  double tirs[3];
  Trxp(w, site.itrs, tirs);
  const double ca = r != 0 ? m00 / r : 1, sa = r != 0 ? m01 / r : 0;
  frame->position[0] = ca * tirs[0] + sa * tirs[1];
  frame->position[1] = -sa * tirs[0] + ca * tirs[1];
  frame->position[2] = tirs[2];
}

namespace {

// sin and cos of an angle within kSmallPolarRad, from their series.
// (The factors of the small terms are rounded: they are below 1e-8 of the first terms.)
constexpr double kSixth = 1.0 / 6, kTwentyFourth = 1.0 / 24, kThird = 1.0 / 3;

void SinCosSmall(double a, double* s, double* c) {
  const double a2 = a * a;
  *s = a - a * a2 * kSixth;
  *c = 1 - a2 * 0.5 + a2 * a2 * kTwentyFourth;
}

// atan of a ratio within kSmallPolarRad (and for alpha's change, below 1e-9).
double AtanSmall(double t) { return t - t * t * t * kThird; }

}  // namespace

bool MakeObserverFrameSmall(const TObserverSite& site, double xpRad, double ypRad,
                            TObserverFrame* frame) {
  if ((xpRad == 0 && ypRad == 0) ||
      !(std::fabs(xpRad) <= kSmallPolarRad && std::fabs(ypRad) <= kSmallPolarRad)) {
    MakeObserverFrame(site, xpRad, ypRad, frame);
    return true;
  }
  // MakeObserverFrame's products, term for term.
  double sx = 0, cx = 0, sy = 0, cy = 0;
  SinCosSmall(xpRad, &sx, &cx);
  SinCosSmall(ypRad, &sy, &cy);
  const double w[3][3] = {{cx, 0, sx}, {sy * sx, cy, -sy * cx}, {-cy * sx, sy, cy * cx}};
  const double cl = site.cosLon, sl = site.sinLon;
  const double m00 = cl * w[0][0] + sl * w[1][0], m01 = sl * w[1][1];
  const double m02 = cl * w[0][2] + sl * w[1][2], m12 = -sl * w[0][2] + cl * w[1][2], m22 = w[2][2];
  const double inverseR = 1.5 - 0.5 * (m00 * m00 + m01 * m01);  // 1 / r
  // alpha = atan2(m01, m00) is alpha0 turned by the small angle from (cos, sin) of the
  // longitude to (m00, m01): its tangent has the numerator m01 cl - m00 sl written out, as
  // sl cl (cos yp - cos xp) - sl^2 sin xp sin yp, so that it loses nothing to cancellation.
  const double x2 = xpRad * xpRad, y2 = ypRad * ypRad;
  const double hx = x2 * 0.5 - x2 * x2 * kTwentyFourth;  // 1 - cos xp
  const double hy = y2 * 0.5 - y2 * y2 * kTwentyFourth;  // 1 - cos yp
  const double across = sl * cl * (hx - hy) - sl * sl * sx * sy;
  const double along = m00 * cl + m01 * sl;
  frame->alpha = site.alpha0 + AtanSmall(across * (2 - along));
  frame->xpl = m02 != 0 ? AtanSmall(m02 * inverseR) : 0;
  frame->ypl = m12 != 0 ? -AtanSmall(m12 * (2 - m22)) : 0;

  // W^T times the position, written out: the products of w stay in registers.
  const double* p = site.itrs;
  const double tirs[3] = {w[0][0] * p[0] + w[1][0] * p[1] + w[2][0] * p[2],
                          w[1][1] * p[1] + w[2][1] * p[2],
                          w[0][2] * p[0] + w[1][2] * p[1] + w[2][2] * p[2]};
  const double ca = m00 * inverseR, sa = m01 * inverseR;
  frame->position[0] = ca * tirs[0] + sa * tirs[1];
  frame->position[1] = -sa * tirs[0] + ca * tirs[1];
  frame->position[2] = tirs[2];
  return false;
}

void SmallToHaDec(const TObserverSite& site, TObserverFrame* frame) {
  const double xpl = frame->xpl, ypl = frame->ypl;
  const double polar[3][3] = {{1 - xpl * xpl, xpl * ypl, -xpl},
                              {xpl * ypl, 1 - ypl * ypl, ypl},
                              {xpl, -ypl, 1 - xpl * xpl - ypl * ypl}};
  Rxr(polar, site.toHaDec, frame->toHaDec);
}

void SmallFromHaDec(const TObserverSite& site, TObserverFrame* frame) {
  double sxl = 0, cxl = 0, syl = 0, cyl = 0;
  SinCosSmall(frame->xpl, &sxl, &cxl);
  SinCosSmall(frame->ypl, &syl, &cyl);
  const double polarBack[3][3] = {
      {cxl, 0, sxl}, {sxl * syl, cyl, -cxl * syl}, {-sxl * cyl, syl, cxl * cyl}};
  Rxr(site.fromHaDec, polarBack, frame->fromHaDec);
}

// --- The instant ------------------------------------------------------------------------------

int IcrsLeap(double gps) {
  if (!(std::fabs(gps) <= kIcrsGpsLimit)) return 0;
  return kQZC::detail::LeapAtGPS(static_cast<std::int64_t>(std::floor(gps)));
}

bool MakeIcrsInstant(const TObserverFrame& frame, double gps, double dut1, TIcrsInstant* at) {
  return MakeIcrsInstant(frame, gps, dut1, IcrsLeap(gps), at);
}

bool MakeIcrsInstant(const TObserverFrame& frame, double gps, double dut1, int leap,
                     TIcrsInstant* at) {
  TSkyInstant instant;
  if (!MakeSkyInstantAtLeap(gps, dut1, leap, &instant)) return false;
  const double tt1 = kGPSEpochJD + static_cast<double>(instant.ttDay), tt2 = instant.ttFraction;
  const double days = (tt1 - ERFA_DJ00) + tt2;

  double rows[6], earth[6];
  Interpolate<TBpnGrid, 6, kBpnPoints>(days, kBpnDays, ComputeBpn, rows);
  Interpolate<TEarthGrid, 6, kEarthPoints>(days, kEarthDays, ComputeEarth, earth);
  double(&bpn)[3][3] = at->bpn;
  for (int i = 0; i < 6; ++i) bpn[i / 3][i % 3] = rows[i];
  bpn[2][0] = bpn[0][1] * bpn[1][2] - bpn[0][2] * bpn[1][1];
  bpn[2][1] = bpn[0][2] * bpn[1][0] - bpn[0][0] * bpn[1][2];
  bpn[2][2] = bpn[0][0] * bpn[1][1] - bpn[0][1] * bpn[1][0];

  // The local Earth rotation angle ERA + s' + alpha, in turns.
  // s' as eraSp00 forms it, ((tt1 - J2000) + tt2) / DJC the same bits as `days` / DJC.
  const double sp = -47e-6 * (days / ERFA_DJC) * ERFA_DAS2R;
  double eral =
      EarthRotationAngle(instant.utDay, instant.utFraction) + (sp + frame.alpha) / ERFA_D2PI;
  eral -= std::floor(eral);
  CosSinOfTurns(eral, &at->ce, &at->se);

  // The observer's geocentric position and velocity in CIRS (eraPvtob), then GCRS.
  const double* q = frame.position;
  double pv[2][3], pvg[2][3];
  pv[0][0] = at->ce * q[0] - at->se * q[1];
  pv[0][1] = at->se * q[0] + at->ce * q[1];
  pv[0][2] = q[2];
  constexpr double kOmega = ERFA_D2PI * 1.00273781191135448 / ERFA_DAYSEC;  // rad/s, eraPvtob
  pv[1][0] = -kOmega * pv[0][1];
  pv[1][1] = kOmega * pv[0][0];
  pv[1][2] = 0;
  Trxp(at->bpn, pv[0], pvg[0]);
  Trxp(at->bpn, pv[1], pvg[1]);

  // eraApcs: the observer's barycentric velocity in units of c and its Lorentz factor, and the
  // Sun-to-observer unit vector and distance.
  constexpr double kAuPerDayToC = ERFA_AULT / ERFA_DAYSEC;
  constexpr double kMetrePerSecondToAuPerDay = ERFA_DAYSEC / ERFA_DAU;
  double v2 = 0, h2 = 0;
  for (int i = 0; i < 3; ++i) {
    at->v[i] = (earth[i] + pvg[1][i] * kMetrePerSecondToAuPerDay) * kAuPerDayToC;
    at->eh[i] = earth[3 + i] + pvg[0][i] / ERFA_DAU;
    v2 += at->v[i] * at->v[i];
    h2 += at->eh[i] * at->eh[i];
  }
  at->bm1 = std::sqrt(1 - v2);
  at->em = std::sqrt(h2);
  for (double& e : at->eh) e /= at->em;
  return true;
}

// --- Directions ---------------------------------------------------------------------------------

void LocalToIcrs(const TObserverFrame& frame, const TIcrsInstant& at, const double local[3],
                 double icrs[3]) {
  // eraAtoiq without refraction: the (-HA, Dec) direction, turned by the local Earth rotation
  // angle into CIRS.
  double hd[3], cirs[3], ppr[3];
  Rxp(frame.toHaDec, local, hd);
  cirs[0] = at.ce * hd[0] - at.se * hd[1];
  cirs[1] = at.se * hd[0] + at.ce * hd[1];
  cirs[2] = hd[2];
  // eraAticq: the GCRS proper direction, then aberration taken off. eraAb is the Lorentz
  // transformation of the direction (and a term of the Sun's potential, 2e-8 of it): its
  // inverse is eraAb with the velocity reversed, to 1e-12 rad (0.2 µas), where eraAticq's two
  // iterations of eraAb leave as much.
  Trxp(at.bpn, cirs, ppr);
  const double back[3] = {-at.v[0], -at.v[1], -at.v[2]};
  const double w2 = ERFA_SRS / at.em;  // eraAb's and eraLd's SRS / em, the same bits
  const double dlim = DeflectionLimit(at.em);
  double before[3], after[3], d[3];
  Aberration(ppr, back, w2, at.bm1, before);
  // Light deflection by the Sun taken off by eraAticq's iteration of eraLdsun, the rounds
  // stopping once the correction changes by less than 1e-15 rad (0.2 µas): up to five close
  // to the Sun, as eraAticq does. A deflection d of size g cot(E/2) (E the elongation from
  // the Sun, g = SRS / em) changes in the second round by 0.5 to 1.1 |d|^3 / g, so where that
  // is below the same 1e-15 rad (beyond some 72 deg from the Sun) one round is enough.
  const double pnat[3] = {before[0], before[1], before[2]};
  const double stopFirst = 1e-30 * w2 * w2;  // |d|^6 below (1e-15 g)^2
  d[0] = d[1] = d[2] = 0;
  for (int j = 0; j < 5; ++j) {
    DeflectionBySun(before, at.eh, w2, dlim, after);
    double change = 0;
    for (int i = 0; i < 3; ++i) {
      const double next = after[i] - before[i];
      change = std::fmax(change, std::fabs(next - d[i]));
      d[i] = next;
      icrs[i] = pnat[i] - d[i];
    }
    if (change < 1e-15) break;  // a NaN change runs the five rounds
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (j == 0 && d2 * d2 * d2 < stopFirst) break;
    for (int i = 0; i < 3; ++i) before[i] = icrs[i];
    Normalise(before);
  }
}

void IcrsToLocal(const TObserverFrame& frame, const TIcrsInstant& at, const double icrs[3],
                 double local[3]) {
  // eraAtciqz (distant source: light deflection by the Sun, aberration, bias-precession-
  // nutation), then eraAtioq without refraction.
  const double w2 = ERFA_SRS / at.em;
  double pnat[3], ppr[3], cirs[3], hd[3];
  DeflectionBySun(icrs, at.eh, w2, DeflectionLimit(at.em), pnat);
  Aberration(pnat, at.v, w2, at.bm1, ppr);
  Rxp(at.bpn, ppr, cirs);
  hd[0] = at.ce * cirs[0] + at.se * cirs[1];
  hd[1] = -at.se * cirs[0] + at.ce * cirs[1];
  hd[2] = cirs[2];
  Rxp(frame.fromHaDec, hd, local);
}

}  // namespace kQZC::detail
