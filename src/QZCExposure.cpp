#include "QZCExposure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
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
};

// The kernel's integral, in seconds, over the hour angles within the cut for one epoch:
// a, b of cos(theta) = a + b cos(h); alpha in [0, 2 pi) the direction's right ascension in
// the frame of the coverage, cosAlpha and sinAlpha its cosine and sine; dBin the bin width.
double Integral(const Epoch& e, double dBin, double a, double b, double alpha, double cosAlpha,
                double sinAlpha, double cosThetaMax) {
  const double am = HalfWindow(a, b, cosThetaMax);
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

}  // namespace

struct TExposure::Impl {
  TExposureOptions options;
  double uptime = 0, efficient = 0;
  double dBin = 0;  // radians of a bin
  double sinLat = 0, cosLat = 0;
  std::vector<Epoch> epochs;
};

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
  char text[128];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

}  // namespace

TExposure::TExposure(const double* startGps, const double* endGps, std::size_t count,
                     const double* efficiency, const TExposureOptions& options)
    : fImpl(new Impl) {
  CheckOptions(options);
  Impl& m = *fImpl;
  m.options = options;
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

  std::map<std::int64_t, Accumulator> gather;  // by epoch bin (a single one, 0, of date)
  for (std::size_t i = 0; i < count; ++i) {
    const double t0 = startGps[i], t1 = endGps[i];
    const double eta = efficiency ? efficiency[i] : 1.0;
    if (!(t0 >= 0 && t1 <= kGPSEnd && t0 <= t1))
      throw std::invalid_argument(Numbered(
          "TExposure: interval %zu is not within 0 <= start <= end <= 2^32 GPS seconds", i));
    if (!(eta >= 0) || std::isinf(eta))
      throw std::invalid_argument(
          Numbered("TExposure: efficiency %zu is not a finite value >= 0", i));
    m.uptime += t1 - t0;
    m.efficient += eta * (t1 - t0);
    if (eta == 0 || t1 == t0) continue;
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
      Accumulator& acc = gather.try_emplace(epoch, bins).first->second;
      acc.Add(start, span, seconds);
      acc.weight += seconds;
      acc.weightTime +=
          seconds * (((a + b) / 2 + kTTMinusGPS) / kQZC::SecondsPerDay + kEpochDaysFromJ2000);
      a = b;
    }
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
  for (auto& entry : gather) {
    Accumulator& acc = entry.second;
    if (!(acc.weight > 0)) continue;
    // Sized by construction (resize and assign would instantiate, and export, members of
    // std::vector that the library does not otherwise need).
    Epoch e;
    e.seconds = std::vector<double>(bins, 0.0);
    e.p0 = std::vector<double>(bins + 1, 0.0);
    e.ps = std::vector<double>(bins + 1, 0.0);
    e.pc = std::vector<double>(bins + 1, 0.0);
    double run = 0;
    for (std::size_t k = 0; k < bins; ++k) {
      run += acc.diff[k];
      const double w = acc.uniform + run + acc.direct[k];
      e.seconds[k] = w;
      const double density = w / m.dBin;
      e.p0[k + 1] = e.p0[k] + w;
      e.ps[k + 1] = e.ps[k] + density * dSin[k];
      e.pc[k + 1] = e.pc[k] + density * dCos[k];
    }
    const double ttDays = acc.weightTime / acc.weight;
    e.jd = kQZC::J2000 + ttDays;
    if (icrs) kQZC::detail::IcrsToEquatorOfEpoch(ttDays, e.rotation);
    m.epochs.push_back(std::move(e));
  }
}

TExposure::~TExposure() = default;
TExposure::TExposure(TExposure&& other) noexcept = default;
TExposure& TExposure::operator=(TExposure&& other) noexcept = default;

const TExposureOptions& TExposure::Options() const { return fImpl->options; }
double TExposure::UptimeSeconds() const { return fImpl->uptime; }
double TExposure::EfficientSeconds() const { return fImpl->efficient; }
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

void TExposure::Evaluate(const double* raDeg, const double* decDeg, std::size_t count,
                         double zenithMaxDeg, double* exposure) const {
  const Impl& m = *fImpl;
  if (!ValidZenithCut(zenithMaxDeg)) {
    std::fill(exposure, exposure + count, kNaN);
    return;
  }
  const double cosThetaMax = std::cos(zenithMaxDeg * kDeg2Rad);
  const double scale = m.options.areaKm2 > 0 ? m.options.areaKm2 / kQZCExposure::SecondsPerYear
                                             : (m.uptime > 0 ? 1 / m.uptime : kNaN);
  const bool icrs = m.options.frame == TExposureFrame::kICRS;
  kQZC::detail::ParallelFor(
      count, m.options.threads,
      [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const double dec = decDeg[i];
      double ra = std::fmod(raDeg[i], 360.0);
      if (!(std::fabs(dec) <= 90) || std::isnan(ra)) {
        exposure[i] = kNaN;
        continue;
      }
      if (ra < 0) ra += 360;
      const double alpha = ra * kDeg2Rad, delta = dec * kDeg2Rad;
      const double cosAlpha = std::cos(alpha), sinAlpha = std::sin(alpha);
      const double cosDelta = std::cos(delta), sinDelta = std::sin(delta);
      double sum = 0;
      for (const Epoch& e : m.epochs) {
        if (!icrs) {
          sum += Integral(e, m.dBin, m.sinLat * sinDelta, m.cosLat * cosDelta, alpha, cosAlpha,
                          sinAlpha, cosThetaMax);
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
        sum += Integral(e, m.dBin, m.sinLat * sinD, m.cosLat * rho, al, ca, sa, cosThetaMax);
      }
      // Rounding in the prefix sums can leave a hair below 0 where nothing is seen.
      exposure[i] = std::max(0.0, sum) * scale;
    }
      },
      256);
}
