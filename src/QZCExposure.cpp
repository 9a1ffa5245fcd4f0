#include "QZCExposure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ParallelFor.h"
#include "SiteConstants.h"
#include "SkyCore.h"
#include "TimeScale.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg2Rad = kQZC::Deg2Rad;
constexpr double kGPSEnd = 4294967296.0;  // 2^32
using kQZC::detail::kTTMinusGPS;
constexpr double kEpochDaysFromJ2000 = kQZC::detail::kGPSEpochDaysFromJ2000;

// cos(theta) = A + B cos(h) of a direction at hour angle h: A = sin(lat) sin(dec),
// B = cos(lat) cos(dec). The hour angles within the cut cos(theta) >= cos(thetaMax) are
// |h| <= am; am = 0 where none is, pi where all are (B = 0: all or none, by A alone).
double HalfWindow(double a, double b, double cosThetaMax) {
  if (!(b > 0)) return a >= cosThetaMax ? kPi : 0;
  const double xi = (cosThetaMax - a) / b;
  if (xi > 1) return 0;
  if (xi < -1) return kPi;
  return std::acos(xi);
}

bool ValidZenithCut(double zenithMaxDeg) { return zenithMaxDeg >= 0 && zenithMaxDeg <= 90; }

// --- The coverage of one epoch bin ------------------------------------------------------------

// Seconds of eta-weighted uptime per bin of a turn of sidereal time, as it is gathered:
// intervals add their whole turns to `uniform`, their remainder as a run of full bins (a
// difference array) with a partial bin at each end (`direct`).
struct Accumulator {
  std::vector<double> direct, diff;
  double uniform = 0;
  double weight = 0;      // sum of eta * seconds
  double weightTime = 0;  // sum of eta * seconds * (TT days from J2000 at the piece's middle)
  explicit Accumulator(std::size_t bins) : direct(bins, 0.0), diff(bins + 1, 0.0) {}

  // rho seconds per bin unit over [a, b), 0 <= a <= b <= bins.
  void AddRun(double a, double b, double rho) {
    const std::size_t n = direct.size();
    std::size_t ia = static_cast<std::size_t>(a);
    if (ia >= n) ia = n - 1;
    std::size_t ib = static_cast<std::size_t>(b);
    if (ib > n) ib = n;
    if (ia >= ib) {
      direct[ia] += rho * (b - a);
      return;
    }
    direct[ia] += rho * (static_cast<double>(ia + 1) - a);
    diff[ia + 1] += rho;
    diff[ib] -= rho;
    if (ib < n) direct[ib] += rho * (b - static_cast<double>(ib));
  }

  // `seconds` spread evenly over `span` bin units from position `start` in [0, bins).
  void Add(double start, double span, double seconds) {
    const double n = static_cast<double>(direct.size());
    if (!(span > 0)) {  // an instant, or a span lost to rounding: all in the starting bin
      direct[std::min(static_cast<std::size_t>(start), direct.size() - 1)] += seconds;
      return;
    }
    const double rho = seconds / span;
    const double turns = std::floor(span / n);
    uniform += rho * turns;
    const double rest = span - turns * n;
    if (start + rest <= n) {
      AddRun(start, start + rest, rho);
    } else {
      AddRun(start, n, rho);
      AddRun(0, start + rest - n, rho);
    }
  }
};

}  // namespace

// --- Sommers' exposure in declination -----------------------------------------------------------

void dec2exposure(const double* decDeg, std::size_t count, double zenithMaxDeg, double* exposure,
                  double latitudeDeg) {
  if (!ValidZenithCut(zenithMaxDeg) || !(std::fabs(latitudeDeg) <= 90)) {
    std::fill(exposure, exposure + count, kNaN);
    return;
  }
  const double lat = latitudeDeg * kDeg2Rad, cut = zenithMaxDeg * kDeg2Rad;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat), cosCut = std::cos(cut);
  for (std::size_t i = 0; i < count; ++i) {
    if (!(std::fabs(decDeg[i]) <= 90)) {
      exposure[i] = kNaN;
      continue;
    }
    const double dec = decDeg[i] * kDeg2Rad;
    const double a = sinLat * std::sin(dec), b = cosLat * std::cos(dec);
    if (!(b > 0)) {  // at a pole of the sky or of the Earth: all day or never
      exposure[i] = a >= cosCut ? a : 0.0;
      continue;
    }
    // (1 - xi) b = cos(dec - lat) - cos(cut) and (1 + xi) b = cos(cut) + cos(dec + lat), as
    // products of sines and cosines: no cancellation at the edges of the field, where am
    // leaves 0 or reaches pi.
    const double below = 2 * std::sin((cut + dec - lat) / 2) * std::sin((cut - dec + lat) / 2);
    const double above = 2 * std::cos((cut + dec + lat) / 2) * std::cos((cut - dec - lat) / 2);
    if (!(below > 0)) {  // xi >= 1: never within the cut
      exposure[i] = 0;
      continue;
    }
    if (!(above > 0)) {  // xi <= -1: within the cut all day
      exposure[i] = a;
      continue;
    }
    // am = arccos(xi) through the half-angle arcsine of the smaller of 1 -+ xi.
    const double am = below <= b ? 2 * std::asin(std::sqrt(below / (2 * b)))
                                 : kPi - 2 * std::asin(std::sqrt(above / (2 * b)));
    // Sommers' b sin(am) + a am, with a = cos(cut) - b cos(am): b (sin am - am cos am) +
    // cos(cut) am, whose first term is b am^3 / 3 for a small am (series below 0.01 rad).
    const double x2 = am * am;
    const double bracket = am < 0.01 ? am * x2 * (1.0 / 3 - x2 * (1.0 / 30 - x2 / 840))
                                     : std::sin(am) - am * std::cos(am);
    exposure[i] = (b * bracket + cosCut * am) / kPi;
  }
}

// --- Exposure of real uptime -----------------------------------------------------------------

namespace {

// The finished coverage of one epoch bin: seconds per bin and the prefix sums of the three
// integrals the kernel needs over whole bins, from bin 0 to bin k - 1 (k = 0 to bins).
struct Epoch {
  std::vector<double> seconds;  // bins
  std::vector<double> p0;       // sum of seconds
  std::vector<double> ps;       // sum of (seconds / dBin) (sin s_{b+1} - sin s_b)
  std::vector<double> pc;       // sum of (seconds / dBin) (cos s_{b+1} - cos s_b)
  double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // ICRS to the epoch's CIRS
  double jd = kNaN;                                           // TT Julian date of the rotation
  double sinLat = 0, cosLat = 1;  // the observer whose coverage it is (a footprint's node)
};

// The kernel's integral, in seconds, over the hour angles within the cut for one epoch:
// a, b of cos(theta) = a + b cos(h); alpha in [0, 2 pi) the direction's right ascension in
// the frame of the coverage, cosAlpha and sinAlpha its cosine and sine; dBin the bin width.
// The integral of the kernel a + b cos(h) times the coverage over the hour angles |h| <= am.
double WindowIntegral(const Epoch& e, double dBin, double a, double b, double am, double alpha,
                      double cosAlpha, double sinAlpha) {
  if (am == 0) return 0;
  const std::size_t n = e.seconds.size();
  // Whole bins [k0, k1).
  auto whole = [&](std::size_t k0, std::size_t k1) {
    return a * (e.p0[k1] - e.p0[k0]) +
           b * (cosAlpha * (e.ps[k1] - e.ps[k0]) - sinAlpha * (e.pc[k1] - e.pc[k0]));
  };
  if (am >= kPi) return whole(0, n);
  // Part [x0, x1] (bin units) of bin k, where the coverage is even.
  auto part = [&](std::size_t k, double x0, double x1) {
    const double density = e.seconds[k] / dBin;
    return density *
           (a * (x1 - x0) * dBin + b * (std::sin(x1 * dBin - alpha) - std::sin(x0 * dBin - alpha)));
  };
  // [x0, x1] with 0 <= x0 <= x1 <= n.
  auto segment = [&](double x0, double x1) {
    std::size_t k0 = static_cast<std::size_t>(x0);
    if (k0 >= n) k0 = n - 1;
    std::size_t k1 = static_cast<std::size_t>(x1);
    if (k1 > n) k1 = n;
    if (k0 >= k1) return part(k0, x0, x1);
    double sum = part(k0, x0, static_cast<double>(k0 + 1)) + whole(k0 + 1, k1);
    if (k1 < n) sum += part(k1, static_cast<double>(k1), x1);
    return sum;
  };
  const double nb = static_cast<double>(n);
  double lo = (alpha - am) / dBin;
  if (lo < 0) lo += nb;
  if (lo >= nb) lo = 0;
  const double hi = lo + 2 * am / dBin;
  if (hi <= nb) return segment(lo, hi);
  return segment(lo, nb) + segment(0, std::min(hi - nb, lo));
}

double Integral(const Epoch& e, double dBin, double a, double b, double alpha, double cosAlpha,
                double sinAlpha, double cosThetaMax) {
  return WindowIntegral(e, dBin, a, b, HalfWindow(a, b, cosThetaMax), alpha, cosAlpha, sinAlpha);
}

// A ring of zenith angles [inner, outer] within the cut, on which the acceptance kernel
// eps(theta) cos(theta) is taken as c0 + c1 cos(theta).
struct Ring {
  double cosInner, cosOuter, c0, c1;
};

// The acceptance kernel over the hour angles within the cut: per ring, the window of its
// outer edge less that of its inner edge, with the kernel c0 + c1 (a + b cos h).
double RingIntegral(const Epoch& e, double dBin, double a, double b, double alpha, double cosAlpha,
                    double sinAlpha, const std::vector<Ring>& rings) {
  double sum = 0;
  for (const Ring& r : rings) {
    const double amOuter = HalfWindow(a, b, r.cosOuter);
    if (amOuter == 0) continue;
    const double amInner = HalfWindow(a, b, r.cosInner);
    const double ka = r.c0 + r.c1 * a, kb = r.c1 * b;
    sum += WindowIntegral(e, dBin, ka, kb, amOuter, alpha, cosAlpha, sinAlpha) -
           WindowIntegral(e, dBin, ka, kb, amInner, alpha, cosAlpha, sinAlpha);
  }
  return sum;
}

}  // namespace

namespace {

// What an exposure holds once built (TExposure::Impl), seen by the helpers below.
struct ExposureData {
  TExposureOptions options;
  double uptime = 0, efficient = 0;
  double areaSeconds = 0;  // sum of A (end - start) with areas per interval or a footprint
  bool weighted = false;   // areas are in the coverage: absolute is km^2 s / SecondsPerYear
  bool footprint = false;
  double dBin = 0;  // radians of a bin
  double sinLat = 0, cosLat = 0;
  std::vector<Epoch> epochs;
  std::vector<double> acceptanceZenith, acceptanceEfficiency;  // the options' table, copied
};

}  // namespace

struct TExposure::Impl : ExposureData {};

namespace {

void CheckOptions(const TExposureOptions& o) {
  if (!(o.areaKm2 >= 0) || std::isinf(o.areaKm2))
    throw std::invalid_argument(
        "TExposure: areaKm2 must be 0 (relative) or a positive finite area");
  if (o.lstBins < 16 || o.lstBins > (std::size_t{1} << 24))
    throw std::invalid_argument("TExposure: lstBins must be 16 to 2^24");
  if (!(o.epochDays >= 1 && o.epochDays <= 36525))
    throw std::invalid_argument("TExposure: epochDays must be 1 to 36525");
  if (!(std::fabs(o.latitudeDeg) <= 90))
    throw std::invalid_argument("TExposure: latitudeDeg must be within [-90, 90]");
  if (!std::isfinite(o.longitudeDeg))
    throw std::invalid_argument("TExposure: longitudeDeg must be finite");
  if (o.threads < 0)
    throw std::invalid_argument("TExposure: threads must be 0 (automatic) or positive");
  if (o.frame != TExposureFrame::kOfDate && o.frame != TExposureFrame::kICRS)
    throw std::invalid_argument("TExposure: unknown frame");
}

// The local Earth rotation angle of the ICRS road over the piece [a, b) of GPS seconds, one
// leap-second count throughout: its start in turns, [0, 1), and its span in turns. UT1 by the
// library's Earth-orientation policy (the IERS table in use, else UT1 = UTC), taken at the
// piece's ends and linear between them; `endsAtLeap` when b is the second after a leap second,
// where UT1 - UTC steps by it: the end's value is then that of the leap second, the last of
// the UTC day, so that the span stays the continuous UT1 one.
void IcrsTurns(double a, double b, bool endsAtLeap, double lonTurns, double* start, double* span) {
  const double dut1a = kQZC::detail::DefaultEarthOrientation(a).fDUT1;
  const double dut1b = kQZC::detail::DefaultEarthOrientation(endsAtLeap ? b - 1 : b).fDUT1;
  kQZC::detail::TSkyInstant at;
  if (!kQZC::detail::MakeSkyInstant(a, dut1a, &at)) {
    *start = *span = 0;
    return;
  }
  const double turns = kQZC::detail::EarthRotationAngle(at.utDay, at.utFraction) + lonTurns;
  *start = turns - std::floor(turns);
  *span = ((b - a) + (dut1b - dut1a)) / kQZC::SecondsPerDay * kQZC::detail::kEarthTurnsPerDay;
}

// A message naming element i (snprintf: std::to_string would export a table of libstdc++).
std::string Numbered(const char* format, std::size_t i) {
  char text[160];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

// A message naming two elements.
std::string Numbered(const char* format, std::size_t i, std::size_t j) {
  char text[160];
  std::snprintf(text, sizeof text, format, i, j);
  return text;
}

// The largest efficiency and area taken: beyond them the sums of the coverage could overflow.
constexpr double kMaxEfficiency = 1e6;
constexpr double kMaxAreaKm2 = 1e9;
// Stations and cores: the site plane's range.
constexpr double kPlaneRangeM = 100000;
// Latitude nodes of a footprint, at most this far apart, degrees.
constexpr double kNodeSpacingDeg = 0.1;
// Rings of an acceptance table where eps varies, at most this wide, degrees.
constexpr double kRingDeg = 1.0;

// A piece of uptime after the checks: [t0, t1) with its weight and the interval it came from.
struct Piece {
  double t0, t1;
  std::size_t source;
};

// The pieces of the uptime in the caller's order, or merged (mergeOverlaps): the union of the
// intervals, each instant taking the first listed interval covering it. Throws for an
// overlap otherwise.
std::vector<Piece> Pieces(const TUptime& u, bool merge) {
  std::vector<std::size_t> order(u.count, 0);
  for (std::size_t i = 0; i < u.count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    return u.startGps[i] < u.startGps[j] || (u.startGps[i] == u.startGps[j] && i < j);
  });
  std::vector<Piece> pieces;
  if (!merge) {
    std::size_t reach = order.empty() ? 0 : order[0];
    for (std::size_t k = 1; k < order.size(); ++k) {
      const std::size_t j = order[k];
      if (u.startGps[j] < u.endGps[reach])
        throw std::invalid_argument(Numbered(
            "TExposure: uptime intervals %zu and %zu overlap (merge them explicitly if that is "
            "meant)",
            std::min(reach, j), std::max(reach, j)));
      if (u.endGps[j] > u.endGps[reach]) reach = j;
    }
    for (std::size_t i = 0; i < u.count; ++i) pieces.push_back({u.startGps[i], u.endGps[i], i});
    return pieces;
  }
  // A sweep over the ends: between two consecutive instants the first listed interval open.
  struct End {
    double t;
    bool open;
    std::size_t i;
  };
  std::vector<End> ends;
  for (std::size_t i = 0; i < u.count; ++i) {
    ends.push_back({u.startGps[i], true, i});
    ends.push_back({u.endGps[i], false, i});
  }
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.t < b.t; });
  // The open intervals by index (a type of this unit's own: a std::set of a standard type
  // would export its members).
  struct Open {
    std::size_t i;
    bool operator<(const Open& other) const { return i < other.i; }
  };
  std::set<Open> open;
  double previous = 0;
  for (std::size_t k = 0; k < ends.size();) {
    const double t = ends[k].t;
    if (!open.empty() && t > previous) {
      const std::size_t source = open.begin()->i;
      if (!pieces.empty() && pieces.back().source == source && pieces.back().t1 == previous)
        pieces.back().t1 = t;
      else
        pieces.push_back({previous, t, source});
    }
    for (; k < ends.size() && ends[k].t == t; ++k) {
      if (ends[k].open)
        open.insert({ends[k].i});
      else
        open.erase({ends[k].i});
    }
    previous = t;
  }
  return pieces;
}

// The checks of one interval, naming it.
void CheckInterval(const TUptime& u, std::size_t i) {
  const double t0 = u.startGps[i], t1 = u.endGps[i];
  if (!(t0 >= 0 && t0 <= kGPSEnd && t1 >= 0 && t1 <= kGPSEnd))
    throw std::invalid_argument(
        Numbered("TExposure: interval %zu is not within 0 <= start < end <= 2^32 GPS seconds", i));
  if (t1 < t0) throw std::invalid_argument(Numbered("TExposure: interval %zu is reversed", i));
  if (t1 == t0)
    throw std::invalid_argument(Numbered("TExposure: interval %zu is empty (end = start)", i));
  const double eta = u.efficiency ? u.efficiency[i] : 1.0;
  if (!(eta >= 0 && eta <= kMaxEfficiency))
    throw std::invalid_argument(
        Numbered("TExposure: efficiency %zu is not a finite value from 0 to 1e6", i));
  if (u.areaKm2 && !(u.areaKm2[i] >= 0 && u.areaKm2[i] <= kMaxAreaKm2))
    throw std::invalid_argument(
        Numbered("TExposure: area %zu is not a finite value from 0 to 1e9 km^2", i));
}

// The zenith acceptance as rings up to the cut (empty: full efficiency).
std::vector<Ring> Rings(const std::vector<double>& zenith, const std::vector<double>& eps,
                        double zenithMaxDeg) {
  std::vector<Ring> rings;
  const std::size_t n = zenith.size();
  if (n == 0) return rings;
  // eps just after theta (right) and just before it (left): they differ at a step.
  const auto right = [&](double t) {
    if (t < zenith[0]) return eps[0];
    std::size_t i = 0;
    while (i + 1 < n && zenith[i + 1] <= t) ++i;
    if (i + 1 == n) return eps[n - 1];
    const double f = (t - zenith[i]) / (zenith[i + 1] - zenith[i]);
    return eps[i] + f * (eps[i + 1] - eps[i]);
  };
  const auto left = [&](double t) {
    std::size_t i = 0;
    while (i < n && zenith[i] < t) ++i;
    if (i == n) return eps[n - 1];
    if (i == 0) return eps[0];
    const double f = (t - zenith[i - 1]) / (zenith[i] - zenith[i - 1]);
    return eps[i - 1] + f * (eps[i] - eps[i - 1]);
  };
  // Sized by construction, as below (push_back would export members of std::vector).
  std::vector<double> edges(n + 2, 0.0);
  std::size_t edgeCount = 1;
  for (const double z : zenith)
    if (z > edges[edgeCount - 1] && z < zenithMaxDeg) edges[edgeCount++] = z;
  if (zenithMaxDeg > edges[edgeCount - 1]) edges[edgeCount++] = zenithMaxDeg;
  for (std::size_t k = 0; k + 1 < edgeCount; ++k) {
    const double p = edges[k], q = edges[k + 1];
    const double ep = right(p), eq = left(q);
    const std::size_t parts =
        ep == eq ? 1 : static_cast<std::size_t>(std::ceil((q - p) / kRingDeg));
    for (std::size_t j = 0; j < parts; ++j) {
      const double t0 = p + (q - p) * static_cast<double>(j) / static_cast<double>(parts);
      const double t1 = j + 1 == parts
                            ? q
                            : p + (q - p) * static_cast<double>(j + 1) / static_cast<double>(parts);
      const double e0 = j == 0 ? ep : ep + (eq - ep) * (t0 - p) / (q - p);
      const double e1 = j + 1 == parts ? eq : ep + (eq - ep) * (t1 - p) / (q - p);
      const double u0 = std::cos(t0 * kDeg2Rad), u1 = std::cos(t1 * kDeg2Rad);
      Ring r{u0, u1, 0, e0};  // eps constant: e0 cos(theta), exactly
      if (e0 != e1 && u0 != u1) {
        r.c1 = (e1 * u1 - e0 * u0) / (u1 - u0);
        r.c0 = e0 * u0 - r.c1 * u0;
      }
      rings.push_back(r);
    }
  }
  return rings;
}

// The geodetic observer at a site-plane point, degrees: the sky core's site point (xy2ne,
// then UTMtoLL, as quarn2icrs and quarn2radec take it).
void PlaneObserver(double x, double y, double* lat, double* lon) {
  kQZC::detail::SitePosition(x, y, lat, lon);
}

// Prefix sums of a finished coverage.
void FinishEpoch(Epoch* e, std::size_t bins, double dBin, const std::vector<double>& dSin,
                 const std::vector<double>& dCos) {
  e->p0 = std::vector<double>(bins + 1, 0.0);
  e->ps = std::vector<double>(bins + 1, 0.0);
  e->pc = std::vector<double>(bins + 1, 0.0);
  for (std::size_t k = 0; k < bins; ++k) {
    const double w = e->seconds[k];
    const double density = w / dBin;
    e->p0[k + 1] = e->p0[k] + w;
    e->ps[k + 1] = e->ps[k] + density * dSin[k];
    e->pc[k + 1] = e->pc[k] + density * dCos[k];
  }
}

// A footprint's weights at one latitude node: weight per whole-bin shift of the coverage.
struct Node {
  double latDeg = 0;
  std::int64_t firstShift = 0;
  std::vector<double> weight;  // shifts firstShift, firstShift + 1, ...
};

// The latitude nodes of a period's stations: their cell areas shared between the two nodes
// about each station's latitude, and split between the two whole-bin shifts about its
// longitude difference from the coverage's observer.
std::vector<Node> Nodes(const TArrayPeriod& period, std::size_t periodIndex, double longitudeDeg,
                        std::size_t bins) {
  const std::size_t n = period.count;
  std::vector<double> lat(n, 0.0), shift(n, 0.0);
  double low = 90, high = -90, shiftLow = 0, shiftHigh = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = period.x[k], y = period.y[k], a = period.areaKm2[k];
    if (!(std::fabs(x) <= kPlaneRangeM && std::fabs(y) <= kPlaneRangeM))
      throw std::invalid_argument(Numbered(
          "TExposure: station %zu of period %zu is not within 100 km of the plane's origin", k,
          periodIndex));
    if (!(a >= 0 && a <= kMaxAreaKm2))
      throw std::invalid_argument(
          Numbered("TExposure: the area of station %zu of period %zu is not from 0 to 1e9 km^2", k,
                   periodIndex));
    double lon = 0;
    PlaneObserver(x, y, &lat[k], &lon);
    double d = std::fmod(lon - longitudeDeg, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    shift[k] = d / 360 * static_cast<double>(bins);
    low = std::min(low, lat[k]);
    high = std::max(high, lat[k]);
    shiftLow = k == 0 ? shift[k] : std::min(shiftLow, shift[k]);
    shiftHigh = k == 0 ? shift[k] : std::max(shiftHigh, shift[k]);
  }
  const double span = high - low;
  const std::size_t count =
      span > 1e-9 ? static_cast<std::size_t>(std::ceil(span / kNodeSpacingDeg)) + 1 : 1;
  const double spacing = count > 1 ? span / static_cast<double>(count - 1) : 0;
  const auto first = static_cast<std::int64_t>(std::floor(shiftLow));
  const auto width =
      static_cast<std::size_t>(std::floor(shiftHigh) - static_cast<double>(first)) + 2;
  std::vector<Node> nodes(count);
  for (std::size_t j = 0; j < count; ++j) {
    nodes[j].latDeg = low + spacing * static_cast<double>(j);
    nodes[j].firstShift = first;
    nodes[j].weight = std::vector<double>(width, 0.0);
  }
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t j = 0;
    double f = 0;
    if (count > 1) {
      const double p = (lat[k] - low) / spacing;
      j = std::min(count - 2, static_cast<std::size_t>(p));
      f = std::min(1.0, std::max(0.0, p - static_cast<double>(j)));
    }
    const double whole = std::floor(shift[k]);
    const double g = shift[k] - whole;
    const auto o = static_cast<std::size_t>(static_cast<std::int64_t>(whole) - first);
    const double a = period.areaKm2[k];
    const double share[2] = {a * (1 - f), a * f};
    for (int side = 0; side < 2; ++side) {
      if (share[side] == 0) continue;
      Node& node = nodes[j + static_cast<std::size_t>(side)];
      node.weight[o] += share[side] * (1 - g);
      node.weight[o + 1] += share[side] * g;
    }
  }
  return nodes;
}

}  // namespace

TExposure::TExposure(const double* startGps, const double* endGps, std::size_t count,
                     const double* efficiency, const TExposureOptions& options)
    : TExposure(TUptime{startGps, endGps, count, efficiency, nullptr, nullptr, 0}, options) {}

TExposure::TExposure(const TUptime& uptime, const TExposureOptions& options) : fImpl(new Impl) {
  CheckOptions(options);
  Impl& m = *fImpl;
  m.options = options;
  const std::size_t count = uptime.count;
  if (count == 0 || !uptime.startGps || !uptime.endGps)
    throw std::invalid_argument("TExposure: no uptime intervals");
  const bool footprint = uptime.periods != nullptr && uptime.periodCount > 0;
  m.footprint = footprint;
  m.weighted = footprint || uptime.areaKm2 != nullptr;
  if (m.weighted && options.areaKm2 > 0)
    throw std::invalid_argument(
        "TExposure: areaKm2 of the options and areas per interval or a footprint exclude each "
        "other");
  if (footprint && uptime.areaKm2)
    throw std::invalid_argument("TExposure: areas per interval and a footprint exclude each other");
  if (options.relative && options.areaKm2 > 0)
    throw std::invalid_argument("TExposure: relative and an areaKm2 above 0 exclude each other");

  // The acceptance table, checked and copied.
  if (options.acceptanceCount > 0) {
    if (!options.acceptanceZenithDeg || !options.acceptanceEfficiency)
      throw std::invalid_argument("TExposure: an acceptance table needs zeniths and efficiencies");
    const std::size_t n = options.acceptanceCount;
    m.acceptanceZenith = std::vector<double>(n, 0.0);
    m.acceptanceEfficiency = std::vector<double>(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      const double z = options.acceptanceZenithDeg[k], e = options.acceptanceEfficiency[k];
      if (!(z >= 0 && z <= 90))
        throw std::invalid_argument(
            Numbered("TExposure: acceptance zenith %zu is not within 0 to 90 degrees", k));
      if (k > 0 && z < m.acceptanceZenith[k - 1])
        throw std::invalid_argument(
            Numbered("TExposure: acceptance zenith %zu is below the one before it", k));
      if (k > 1 && z == m.acceptanceZenith[k - 2])
        throw std::invalid_argument(
            Numbered("TExposure: acceptance zenith %zu is the third at one angle", k));
      if (!(e >= 0 && e <= kMaxEfficiency))
        throw std::invalid_argument(Numbered(
            "TExposure: acceptance efficiency %zu is not a finite value from 0 to 1e6", k));
      m.acceptanceZenith[k] = z;
      m.acceptanceEfficiency[k] = e;
    }
    m.options.acceptanceZenithDeg = m.acceptanceZenith.data();
    m.options.acceptanceEfficiency = m.acceptanceEfficiency.data();
  } else {
    m.options.acceptanceZenithDeg = m.options.acceptanceEfficiency = nullptr;
  }

  for (std::size_t i = 0; i < count; ++i) CheckInterval(uptime, i);
  const std::vector<Piece> pieces = Pieces(uptime, options.mergeOverlaps);

  // The periods of a footprint, in time order, not overlapping.
  std::vector<std::size_t> periodOrder(footprint ? uptime.periodCount : 0, 0);
  if (footprint) {
    for (std::size_t p = 0; p < uptime.periodCount; ++p) {
      const TArrayPeriod& period = uptime.periods[p];
      if (!(period.startGps >= 0 && period.startGps < period.endGps && period.endGps <= kGPSEnd))
        throw std::invalid_argument(
            Numbered("TExposure: period %zu is not within 0 <= start < end <= 2^32", p));
      if (period.count == 0 || !period.x || !period.y || !period.areaKm2)
        throw std::invalid_argument(Numbered("TExposure: period %zu has no stations", p));
      periodOrder[p] = p;
    }
    std::sort(periodOrder.begin(), periodOrder.end(), [&](std::size_t a, std::size_t b) {
      return uptime.periods[a].startGps < uptime.periods[b].startGps;
    });
    for (std::size_t k = 1; k < periodOrder.size(); ++k)
      if (uptime.periods[periodOrder[k]].startGps < uptime.periods[periodOrder[k - 1]].endGps)
        throw std::invalid_argument(Numbered("TExposure: periods %zu and %zu overlap",
                                             std::min(periodOrder[k], periodOrder[k - 1]),
                                             std::max(periodOrder[k], periodOrder[k - 1])));
  }
  std::vector<double> periodArea(footprint ? uptime.periodCount : 0, 0.0);
  for (std::size_t p = 0; p < periodArea.size(); ++p)
    for (std::size_t k = 0; k < uptime.periods[p].count; ++k)
      periodArea[p] += uptime.periods[p].areaKm2[k];

  const std::size_t bins = options.lstBins;
  const double nb = static_cast<double>(bins);
  m.dBin = kTwoPi / nb;
  const double lat = options.latitudeDeg * kDeg2Rad;
  m.sinLat = std::sin(lat);
  m.cosLat = std::cos(lat);
  const bool icrs = options.frame == TExposureFrame::kICRS;
  const double lonTurns = options.longitudeDeg / 360;

  // Turns of local mean sidereal time (ct2lst's IAU 1982) at UTC days d since J2000.0,
  // unwrapped: the of-date road.
  auto siderealTurnsAt = [&](double d) {
    return kQZC::detail::MeanSiderealDegrees(d) / 360 + lonTurns;
  };

  // By period (of a footprint; 0 otherwise), then epoch bin (a single one, 0, of date).
  std::map<std::pair<std::size_t, std::int64_t>, Accumulator> gather;
  // The coverage of [t0, t1) with weight eta (efficiency times area) in a period.
  const auto addPiece = [&](double t0, double t1, double eta, std::size_t period) {
    if (eta == 0 || t1 == t0) return;
    // Pieces of constant leap-second count and epoch bin.
    double a = t0;
    while (a < t1) {
      const double leapStep = kQZC::detail::NextLeapStepAfterGPS(a);
      double b = std::min(t1, leapStep);
      std::int64_t epoch = 0;
      if (icrs) {
        const double ttDays = (a + kTTMinusGPS) / kQZC::SecondsPerDay + kEpochDaysFromJ2000;
        epoch = static_cast<std::int64_t>(std::floor(ttDays / options.epochDays));
        const double edge =
            ((static_cast<double>(epoch + 1) * options.epochDays - kEpochDaysFromJ2000) *
             kQZC::SecondsPerDay) -
            kTTMinusGPS;
        if (edge > a) b = std::min(b, edge);
      }
      double start = 0, span = 0;
      if (icrs) {
        IcrsTurns(a, b, b == leapStep, lonTurns, &start, &span);
      } else {
        const int leap = kQZC::detail::LeapAtGPS(static_cast<std::int64_t>(std::floor(a)));
        const double d0 = (a - leap) / kQZC::SecondsPerDay + kEpochDaysFromJ2000;
        const double d1 = (b - leap) / kQZC::SecondsPerDay + kEpochDaysFromJ2000;
        const double turns0 = siderealTurnsAt(d0);
        start = turns0 - std::floor(turns0);
        span = siderealTurnsAt(d1) - turns0;
      }
      start *= nb;
      if (!(start < nb)) start = 0;
      span *= nb;
      const double seconds = eta * (b - a);
      Accumulator& acc = gather.try_emplace(std::make_pair(period, epoch), bins).first->second;
      acc.Add(start, span, seconds);
      acc.weight += seconds;
      acc.weightTime +=
          seconds * (((a + b) / 2 + kTTMinusGPS) / kQZC::SecondsPerDay + kEpochDaysFromJ2000);
      a = b;
    }
  };

  for (const Piece& piece : pieces) {
    const std::size_t i = piece.source;
    const double t0 = piece.t0, t1 = piece.t1;
    const double eta = uptime.efficiency ? uptime.efficiency[i] : 1.0;
    m.uptime += t1 - t0;
    m.efficient += eta * (t1 - t0);
    if (!footprint) {
      const double area = uptime.areaKm2 ? uptime.areaKm2[i] : 1.0;
      if (uptime.areaKm2) m.areaSeconds += area * (t1 - t0);
      addPiece(t0, t1, uptime.areaKm2 ? eta * area : eta, 0);
      continue;
    }
    // Cut at the periods' edges; every instant must lie in a period.
    double covered = t0;
    for (const std::size_t p : periodOrder) {
      const TArrayPeriod& period = uptime.periods[p];
      const double a = std::max(covered, period.startGps), b = std::min(t1, period.endGps);
      if (!(a < b)) continue;
      if (a > covered) break;
      m.areaSeconds += periodArea[p] * (b - a);
      addPiece(a, b, eta, p);
      covered = b;
      if (covered >= t1) break;
    }
    if (covered < t1)
      throw std::invalid_argument(
          Numbered("TExposure: uptime interval %zu is not within the periods of the array", i));
  }

  // Per-bin differences of sin and cos over a bin: sin(s + d) - sin(s) = 2 sin(d/2) cos(s + d/2),
  // cos(s + d) - cos(s) = -2 sin(d/2) sin(s + d/2), free of the cancellation of the plain form.
  std::vector<double> dSin(bins), dCos(bins);
  const double twoSinHalf = 2 * std::sin(m.dBin / 2);
  for (std::size_t k = 0; k < bins; ++k) {
    const double mid = (static_cast<double>(k) + 0.5) * m.dBin;
    dSin[k] = twoSinHalf * std::cos(mid);
    dCos[k] = -twoSinHalf * std::sin(mid);
  }
  std::map<std::size_t, std::vector<Node>> nodes;  // of each period with uptime
  // A footprint's coverages: one per epoch bin and latitude node, made below in parallel.
  struct Shift {
    const Accumulator* acc;
    const Node* node;
    Epoch epoch;  // rotation and epoch, no coverage yet
  };
  std::vector<Shift> shifts;
  for (auto& entry : gather) {
    Accumulator& acc = entry.second;
    if (!(acc.weight > 0)) continue;
    Epoch e;
    const double ttDays = acc.weightTime / acc.weight;
    e.jd = kQZC::J2000 + ttDays;
    if (icrs) kQZC::detail::IcrsToEquatorOfEpoch(ttDays, e.rotation);
    if (footprint) {
      const std::size_t p = entry.first.first;
      auto found = nodes.find(p);
      if (found == nodes.end())
        found = nodes.emplace(p, Nodes(uptime.periods[p], p, options.longitudeDeg, bins)).first;
      for (const Node& node : found->second) shifts.push_back({&acc, &node, e});
      continue;
    }
    // Sized by construction (resize and assign would instantiate, and export, members of
    // std::vector that the library does not otherwise need).
    e.seconds = std::vector<double>(bins, 0.0);
    double run = 0;
    for (std::size_t k = 0; k < bins; ++k) {
      run += acc.diff[k];
      e.seconds[k] = acc.uniform + run + acc.direct[k];
    }
    e.sinLat = m.sinLat;
    e.cosLat = m.cosLat;
    FinishEpoch(&e, bins, m.dBin, dSin, dCos);
    m.epochs.push_back(std::move(e));
  }
  if (shifts.empty()) return;
  // The coverage shifted by each station's longitude and summed with the cell areas: a
  // convolution with the node's weights per shift. The coverage is runs (a few jumps per
  // interval) plus partial bins at the runs' ends, so only the jumps and the partial bins are
  // spread over the shifts, and the runs summed up again: the cost goes with the intervals,
  // not with the bins.
  m.epochs = std::vector<Epoch>(shifts.size());
  const auto n = static_cast<std::int64_t>(bins);
  const auto wrap = [n](std::int64_t k) {
    k %= n;
    return static_cast<std::size_t>(k < 0 ? k + n : k);
  };
  kQZC::detail::ParallelFor(
      shifts.size(), options.threads,
      [&](std::size_t begin, std::size_t end) {
    for (std::size_t t = begin; t < end; ++t) {
      const Accumulator& acc = *shifts[t].acc;
      const Node& node = *shifts[t].node;
      Epoch& e = m.epochs[t];
      e = shifts[t].epoch;
      std::vector<double> run(bins, 0.0), jumps(bins, 0.0), spread(bins, 0.0);
      double r = 0;
      for (std::size_t k = 0; k < bins; ++k) run[k] = r += acc.diff[k];
      double total = 0;
      for (const double w : node.weight) total += w;
      for (std::size_t k = 0; k < bins; ++k) {
        const double jump = run[k] - run[k == 0 ? bins - 1 : k - 1], part = acc.direct[k];
        if (jump == 0 && part == 0) continue;
        for (std::size_t o = 0; o < node.weight.size(); ++o) {
          const double w = node.weight[o];
          if (w == 0) continue;
          const std::size_t to = wrap(static_cast<std::int64_t>(k + o) + node.firstShift);
          jumps[to] += w * jump;
          spread[to] += w * part;
        }
      }
      double level = 0;  // the shifted runs at bin 0, then summed up from the jumps
      for (std::size_t o = 0; o < node.weight.size(); ++o)
        level += node.weight[o] * run[wrap(-node.firstShift - static_cast<std::int64_t>(o))];
      e.seconds = std::vector<double>(bins, 0.0);
      for (std::size_t k = 0; k < bins; ++k) {
        if (k > 0) level += jumps[k];
        e.seconds[k] = total * acc.uniform + level + spread[k];
      }
      const double nodeLat = node.latDeg * kDeg2Rad;
      e.sinLat = std::sin(nodeLat);
      e.cosLat = std::cos(nodeLat);
      FinishEpoch(&e, bins, m.dBin, dSin, dCos);
    }
      },
      1);
}

TExposure::~TExposure() = default;
TExposure::TExposure(TExposure&& other) noexcept = default;
TExposure& TExposure::operator=(TExposure&& other) noexcept = default;

const TExposureOptions& TExposure::Options() const { return fImpl->options; }
double TExposure::UptimeSeconds() const { return fImpl->uptime; }
double TExposure::EfficientSeconds() const { return fImpl->efficient; }
double TExposure::AreaSeconds() const { return fImpl->areaSeconds; }
std::size_t TExposure::EpochCount() const { return fImpl->epochs.size(); }

double TExposure::EpochJD(std::size_t epoch) const {
  return epoch < fImpl->epochs.size() ? fImpl->epochs[epoch].jd : kNaN;
}

void TExposure::Coverage(double* seconds) const {
  const std::size_t bins = fImpl->options.lstBins;
  std::fill(seconds, seconds + bins, 0.0);
  for (const Epoch& e : fImpl->epochs)
    for (std::size_t k = 0; k < bins; ++k) seconds[k] += e.seconds[k];
}

namespace {

// An observer of its own: the sine and cosine of its latitude and its longitude difference
// from the coverage's observer, radians.
struct Observer {
  double sinLat, cosLat, shift;
};

// Right ascension in [0, 2 pi).
double Wrap(double alpha) {
  alpha = std::fmod(alpha, kTwoPi);
  if (alpha < 0) alpha += kTwoPi;
  if (alpha >= kTwoPi) alpha = 0;
  return alpha;
}

// The sum over the epochs of one direction (ra and dec in degrees), from each epoch's observer
// or from `observer`, before the scale.
double DirectionSum(const ExposureData& m, double ra, double dec, const Observer* observer,
                    double cosThetaMax, const std::vector<Ring>& rings) {
  const bool icrs = m.options.frame == TExposureFrame::kICRS;
  const double alpha = ra * kDeg2Rad, delta = dec * kDeg2Rad;
  const double cosAlpha = std::cos(alpha), sinAlpha = std::sin(alpha);
  const double cosDelta = std::cos(delta), sinDelta = std::sin(delta);
  const auto kernel = [&](const Epoch& e, double a, double b, double al, double ca, double sa) {
    return rings.empty() ? Integral(e, m.dBin, a, b, al, ca, sa, cosThetaMax)
                         : RingIntegral(e, m.dBin, a, b, al, ca, sa, rings);
  };
  double sum = 0;
  for (const Epoch& e : m.epochs) {
    const double sinLat = observer ? observer->sinLat : e.sinLat;
    const double cosLat = observer ? observer->cosLat : e.cosLat;
    if (!icrs) {
      if (!observer) {
        sum += kernel(e, sinLat * sinDelta, cosLat * cosDelta, alpha, cosAlpha, sinAlpha);
        continue;
      }
      const double al = Wrap(alpha - observer->shift);
      sum += kernel(e, sinLat * sinDelta, cosLat * cosDelta, al, std::cos(al), std::sin(al));
      continue;
    }
    const double p[3] = {cosDelta * cosAlpha, cosDelta * sinAlpha, sinDelta};
    double q[3];
    for (int r = 0; r < 3; ++r)
      q[r] = e.rotation[r][0] * p[0] + e.rotation[r][1] * p[1] + e.rotation[r][2] * p[2];
    const double rho = std::sqrt(q[0] * q[0] + q[1] * q[1]);
    const double sinD = std::max(-1.0, std::min(1.0, q[2]));
    double ca = 1, sa = 0, al = 0;
    if (rho > 0) {
      ca = q[0] / rho;
      sa = q[1] / rho;
      al = std::atan2(q[1], q[0]);
      if (al < 0) al += kTwoPi;
      if (al >= kTwoPi) al = 0;
    }
    if (observer) {
      al = Wrap(al - observer->shift);
      ca = std::cos(al);
      sa = std::sin(al);
    }
    sum += kernel(e, sinLat * sinD, cosLat * rho, al, ca, sa);
  }
  return sum;
}

// The factor of the sums: km^2 yr per area-second, or 1 / the uptime (relative).
double Scale(const ExposureData& m) {
  if (m.weighted)
    return m.options.relative ? (m.areaSeconds > 0 ? 1 / m.areaSeconds : kNaN)
                              : 1 / kQZCExposure::SecondsPerYear;
  return m.options.areaKm2 > 0 ? m.options.areaKm2 / kQZCExposure::SecondsPerYear
                               : (m.uptime > 0 ? 1 / m.uptime : kNaN);
}

// Rounding in the prefix sums can leave a hair below 0 where nothing is seen; NaN stays NaN.
double Positive(double sum) { return sum < 0 ? 0.0 : sum; }

bool ValidDirection(double ra, double dec) { return std::fabs(dec) <= 90 && std::isfinite(ra); }

// Right ascension in degrees, [0, 360).
double RaIn360(double raDeg) {
  double ra = std::fmod(raDeg, 360.0);
  if (ra < 0) ra += 360;
  return ra;
}

// Evaluate (no cores: xM and yM nullptr) and EvaluateAt.
void EvaluateDirections(const ExposureData& m, const double* raDeg, const double* decDeg,
                        const double* xM, const double* yM, std::size_t count, double zenithMaxDeg,
                        double* exposure) {
  if (!ValidZenithCut(zenithMaxDeg)) {
    std::fill(exposure, exposure + count, kNaN);
    return;
  }
  const double cosThetaMax = std::cos(zenithMaxDeg * kDeg2Rad);
  const double scale = Scale(m);
  const std::vector<Ring> rings = Rings(m.acceptanceZenith, m.acceptanceEfficiency, zenithMaxDeg);
  kQZC::detail::ParallelFor(
      count, m.options.threads,
      [&](std::size_t begin, std::size_t end) {
    double lastX = kNaN, lastY = kNaN;
    Observer observer{0, 1, 0};
    for (std::size_t i = begin; i < end; ++i) {
      if (!ValidDirection(raDeg[i], decDeg[i])) {
        exposure[i] = kNaN;
        continue;
      }
      if (!xM) {
        exposure[i] =
            Positive(DirectionSum(m, RaIn360(raDeg[i]), decDeg[i], nullptr, cosThetaMax, rings)) *
            scale;
        continue;
      }
      const double x = xM[i], y = yM[i];
      if (!(std::fabs(x) <= kPlaneRangeM && std::fabs(y) <= kPlaneRangeM)) {
        exposure[i] = kNaN;
        continue;
      }
      if (!(x == lastX && y == lastY)) {  // cores come in runs: the last one's observer again
        double lat = 0, lon = 0;
        PlaneObserver(x, y, &lat, &lon);
        observer.sinLat = std::sin(lat * kDeg2Rad);
        observer.cosLat = std::cos(lat * kDeg2Rad);
        observer.shift = (lon - m.options.longitudeDeg) * kDeg2Rad;
        lastX = x;
        lastY = y;
      }
      exposure[i] =
          Positive(DirectionSum(m, RaIn360(raDeg[i]), decDeg[i], &observer, cosThetaMax, rings)) *
          scale;
    }
      },
      256);
}

}  // namespace

void TExposure::Evaluate(const double* raDeg, const double* decDeg, std::size_t count,
                         double zenithMaxDeg, double* exposure) const {
  EvaluateDirections(*fImpl, raDeg, decDeg, nullptr, nullptr, count, zenithMaxDeg, exposure);
}

void TExposure::EvaluateAt(const double* raDeg, const double* decDeg, const double* xM,
                           const double* yM, std::size_t count, double zenithMaxDeg,
                           double* exposure) const {
  if (fImpl->footprint)
    throw std::invalid_argument(
        "TExposure: EvaluateAt takes the events' cores: not for a footprint, use Evaluate");
  EvaluateDirections(*fImpl, raDeg, decDeg, xM, yM, count, zenithMaxDeg, exposure);
}

// --- The cells of a polygon ---------------------------------------------------------------------

std::size_t polygoncells(const double* vx, const double* vy, std::size_t vertices, double cellM,
                         double* x, double* y, double* areaKm2, std::size_t capacity) {
  if (vertices < 3 || !vx || !vy)
    throw std::invalid_argument("polygoncells: a polygon needs at least 3 vertices");
  if (!(cellM >= 1 && cellM <= 2 * kPlaneRangeM))
    throw std::invalid_argument("polygoncells: the cell side must be 1 m to 200 km");
  double x0 = kPlaneRangeM, x1 = -kPlaneRangeM, y0 = kPlaneRangeM, y1 = -kPlaneRangeM;
  for (std::size_t k = 0; k < vertices; ++k) {
    if (!(std::fabs(vx[k]) <= kPlaneRangeM && std::fabs(vy[k]) <= kPlaneRangeM))
      throw std::invalid_argument(
          Numbered("polygoncells: vertex %zu is not within 100 km of the plane's origin", k));
    x0 = std::min(x0, vx[k]);
    x1 = std::max(x1, vx[k]);
    y0 = std::min(y0, vy[k]);
    y1 = std::max(y1, vy[k]);
  }
  // Whole cells about the polygon's box: at most (200 km / 1 m)^2, which fits an int64.
  const auto i0 = static_cast<std::int64_t>(std::floor(x0 / cellM));
  const auto i1 = static_cast<std::int64_t>(std::floor(x1 / cellM));
  const auto j0 = static_cast<std::int64_t>(std::floor(y0 / cellM));
  const auto j1 = static_cast<std::int64_t>(std::floor(y1 / cellM));
  constexpr std::size_t kMaxCells = 10000000;
  const double box = static_cast<double>(i1 - i0 + 1) * static_cast<double>(j1 - j0 + 1);
  const double area = cellM * cellM / 1e6;
  std::size_t found = 0;
  std::vector<double> crossings(vertices, 0.0);
  for (std::int64_t j = j0; j <= j1; ++j) {
    const double cy = (static_cast<double>(j) + 0.5) * cellM;
    // The edges crossing the row's line (even-odd rule, half-open in y).
    std::size_t crossed = 0;
    for (std::size_t k = 0; k < vertices; ++k) {
      const std::size_t l = k + 1 == vertices ? 0 : k + 1;
      const double ya = vy[k], yb = vy[l];
      if ((ya <= cy) == (yb <= cy)) continue;
      crossings[crossed++] = vx[k] + (cy - ya) / (yb - ya) * (vx[l] - vx[k]);
    }
    std::sort(crossings.begin(), crossings.begin() + static_cast<std::ptrdiff_t>(crossed));
    for (std::size_t c = 0; c + 1 < crossed; c += 2) {
      // Cells whose centre (i + 1/2) cellM lies in [left, right).
      const double left = crossings[c] / cellM - 0.5, right = crossings[c + 1] / cellM - 0.5;
      const auto first = static_cast<std::int64_t>(std::ceil(left));
      const auto last = static_cast<std::int64_t>(std::ceil(right)) - 1;
      for (std::int64_t i = first; i <= last; ++i) {
        if (found == kMaxCells || !(box > 0))
          throw std::invalid_argument("polygoncells: more than 10^7 cells");
        if (found < capacity) {
          x[found] = (static_cast<double>(i) + 0.5) * cellM;
          y[found] = cy;
          areaKm2[found] = area;
        }
        ++found;
      }
    }
  }
  return found;
}
