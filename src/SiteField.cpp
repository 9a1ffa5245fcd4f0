#include "SiteField.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "SiteConstants.h"
#include "SkyCore.h"

namespace kQZC::detail {

namespace {

constexpr double kDeg = kQZC::Deg2Rad;

// The terms, in the order of FieldTerms.
enum : int { kSinLat, kCosLat, kAxisN, kAxisE, kCosLon, kSinLon, kLon, kItrs };

// What the field fits: the changes of the latitude, the longitude and the axis' bearing from
// their values at the origin (radians, below 0.03 over the square), the change of the
// position (m), and a pad for whole pairs of lanes. The angles take the full degree; the
// position, whose error enters the direction only through the diurnal aberration (1e-13 rad
// a metre), kPositionDegree (1e-4 m).
enum : int { kDLat, kDLon, kDBearing, kPad1, kDItrs, kPad2 = kDItrs + 3, kFitted };
constexpr int kAngles = 4, kPositionDegree = 4;

// Two bases of the bivariate polynomials of total degree up to kFieldDegree that vanish at
// s = t = 0, their functions ordered by total degree (so that the first BasisOf(d) are those
// of degree d), (i, j) with j rising within each: for the fit, T_i(s) T_j(t) - T_i(0) T_j(0),
// well conditioned; for the evaluation, s^i t^j, whose powers take few steps one after the
// other and which are exactly 0 at the origin.
constexpr int BasisOf(int degree) { return (degree + 1) * (degree + 2) / 2 - 1; }
constexpr int kBasis = BasisOf(kFieldDegree), kPositionBasis = BasisOf(kPositionDegree);

// A basis function's (i, j), and back.
struct TIndex {
  int i, j;
};
constexpr TIndex IndexOf(int k) {
  int degree = 1;
  while (k > degree) k -= ++degree;
  return {degree - k, k};
}
constexpr int BasisIndex(int i, int j) { return BasisOf(i + j - 1) + j; }
struct TPowers {
  int i[kBasis], j[kBasis];
};
constexpr TPowers Powers() {
  TPowers p{};
  for (int k = 0; k < kBasis; ++k) {
    p.i[k] = IndexOf(k).i;
    p.j[k] = IndexOf(k).j;
  }
  return p;
}
constexpr TPowers kPowers = Powers();

// Coefficients of the Chebyshev polynomials in powers: T_n = sum_p kChebyshev.t[n][p] x^p.
struct TChebyshev {
  double t[kFieldDegree + 1][kFieldDegree + 1];
};
constexpr TChebyshev ChebyshevPowers() {
  TChebyshev c{};
  c.t[0][0] = 1;
  c.t[1][1] = 1;
  for (int n = 1; n < kFieldDegree; ++n) {
    for (int p = 0; p <= n + 1; ++p) {
      c.t[n + 1][p] = (p > 0 ? 2 * c.t[n][p - 1] : 0) - c.t[n - 1][p];
    }
  }
  return c;
}
constexpr TChebyshev kChebyshev = ChebyshevPowers();

void ChebyshevBasis(double s, double t, double b[kBasis]) {
  double ts[kFieldDegree + 1], tt[kFieldDegree + 1];
  for (int n = 0; n <= kFieldDegree; ++n) {
    ts[n] = tt[n] = 0;
    for (int p = n; p >= 0; --p) {  // Horner in the powers: exact for T_n(0)
      ts[n] = ts[n] * s + kChebyshev.t[n][p];
      tt[n] = tt[n] * t + kChebyshev.t[n][p];
    }
  }
  int k = 0;
  for (int degree = 1; degree <= kFieldDegree; ++degree) {
    for (int j = 0; j <= degree; ++j) {
      b[k++] = ts[degree - j] * tt[j] - kChebyshev.t[degree - j][0] * kChebyshev.t[j][0];
    }
  }
}

void PowerBasis(double s, double t, double b[kBasis]) {
  double ps[kFieldDegree + 1], pt[kFieldDegree + 1];
  ps[0] = pt[0] = 1;
  ps[1] = s;
  pt[1] = t;
#pragma GCC unroll 16
  for (int n = 2; n <= kFieldDegree; ++n) {  // each power from two of half its degree
    ps[n] = ps[n / 2] * ps[n - n / 2];
    pt[n] = pt[n / 2] * pt[n - n / 2];
  }
#pragma GCC unroll 64
  for (int k = 0; k < kBasis; ++k) b[k] = ps[kPowers.i[k]] * pt[kPowers.j[k]];
}

struct TField {
  double origin[kFieldTerms];  // the exact observer's terms at the origin
  double c[kBasis][kFitted];   // c[k][m]: power k's coefficient in fitted term m
};

// The fitted changes at (x, y), the sum of the powers times their coefficients (in four
// interleaved partial sums, so that the additions need not wait for one another): 0 at the
// origin, whatever the coefficients.
void Series(const TField& field, double x, double y, double out[kFitted]) {
  double b[kBasis];
  constexpr double kScale = 1 / kFieldHalfWidth;  // the fit's s = x / kFieldHalfWidth, to 1 ulp
  PowerBasis(x * kScale, y * kScale, b);
  double sum[4][kFitted] = {};
#pragma GCC unroll 64
  for (int k = 0; k < kPositionBasis; ++k) {
    for (int m = 0; m < kFitted; ++m) sum[k % 4][m] += field.c[k][m] * b[k];
  }
#pragma GCC unroll 64
  for (int k = kPositionBasis; k < kBasis; ++k) {
    for (int m = 0; m < kAngles; ++m) sum[k % 4][m] += field.c[k][m] * b[k];
  }
  for (int m = 0; m < kFitted; ++m) out[m] = (sum[0][m] + sum[1][m]) + (sum[2][m] + sum[3][m]);
}

// Least squares solution of a x = b (a: rows x columns, b: rows x count, both row by row and
// overwritten) by Householder reflections (Golub and Van Loan, Matrix Computations, 4th ed.,
// algorithm 5.3.2), then back substitution in R: x into the field's coefficients of the
// terms [first, first + count) of the basis' first `columns`.
void LeastSquares(std::vector<double>& a, int columns, std::vector<double>& b, int count, int first,
                  int rows, double (*coefficients)[kFitted]) {
  const int n = columns, m = count;
  for (int j = 0; j < n; ++j) {
    double norm = 0;
    for (int i = j; i < rows; ++i) norm += a[i * n + j] * a[i * n + j];
    norm = std::sqrt(norm);
    const double alpha = a[j * n + j] > 0 ? -norm : norm;
    // v = x - alpha e1 in place in column j, its squared length 2 norm (norm + |x_0|).
    const double vv = 2 * norm * (norm + std::fabs(a[j * n + j]));
    a[j * n + j] -= alpha;
    for (int col = j + 1; col < n + m; ++col) {
      double dot = 0;
      for (int i = j; i < rows; ++i) {
        dot += a[i * n + j] * (col < n ? a[i * n + col] : b[i * m + col - n]);
      }
      const double f = 2 * dot / vv;
      for (int i = j; i < rows; ++i) {
        double& e = col < n ? a[i * n + col] : b[i * m + col - n];
        e -= f * a[i * n + j];
      }
    }
    a[j * n + j] = alpha;  // R's diagonal
  }
  for (int col = 0; col < m; ++col) {
    for (int j = n - 1; j >= 0; --j) {
      double sum = b[j * m + col];
      for (int k = j + 1; k < n; ++k) sum -= a[j * n + k] * coefficients[k][first + col];
      coefficients[j][first + col] = sum / a[j * n + j];
    }
  }
}

// The latitude, longitude and bearing of the axis of an observer, radians.
void Angles(const double terms[kFieldTerms], double angles[3]) {
  angles[0] = std::atan2(terms[kSinLat], terms[kCosLat]);
  angles[1] = terms[kLon];
  angles[2] = std::atan2(-terms[kAxisN], terms[kAxisE]);
}

// The exact terms at the Chebyshev-Lobatto points of the square, 2 kFieldDegree + 3 a side
// (the edges and the origin among them), as changes from the origin's, fitted.
TField Fit() {
  TField field{};
  TObserverSite site;
  ExactObserverSite(0, 0, &site);
  FieldTerms(site, field.origin);
  double origin[3];
  Angles(field.origin, origin);
  constexpr int side = 2 * kFieldDegree + 3, rows = side * side;
  std::vector<double> a(static_cast<std::size_t>(rows) * kBasis);
  std::vector<double> p(static_cast<std::size_t>(rows) * kPositionBasis);
  std::vector<double> angles(static_cast<std::size_t>(rows) * 3);
  std::vector<double> position(static_cast<std::size_t>(rows) * 3);
  const double pi = std::acos(-1.0);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const int row = i * side + j;
      const double s = std::cos(pi * i / (side - 1)), t = std::cos(pi * j / (side - 1));
      double terms[kFieldTerms], at[3];
      ExactObserverSite(s * kFieldHalfWidth, t * kFieldHalfWidth, &site);
      FieldTerms(site, terms);
      Angles(terms, at);
      double* basis = &a[static_cast<std::size_t>(row) * kBasis];
      ChebyshevBasis(s, t, basis);
      for (int k = 0; k < kPositionBasis; ++k) p[row * kPositionBasis + k] = basis[k];
      for (int m = 0; m < 3; ++m) {
        angles[row * 3 + m] = at[m] - origin[m];
        position[row * 3 + m] = terms[kItrs + m] - field.origin[kItrs + m];
      }
    }
  }
  double chebyshev[kBasis][kFitted] = {};
  LeastSquares(a, kBasis, angles, 3, kDLat, rows, chebyshev);
  LeastSquares(p, kPositionBasis, position, 3, kDItrs, rows, chebyshev);
  // In powers: T_i(s) T_j(t) - T_i(0) T_j(0) is the sum over p, q (not both 0) of
  // t[i][p] t[j][q] s^p t^q.
  for (int k = 0; k < kBasis; ++k) {
    const TIndex n = IndexOf(k);
    for (int p = 0; p <= n.i; ++p) {
      for (int q = 0; q <= n.j; ++q) {
        if (p + q == 0) continue;
        const double f = kChebyshev.t[n.i][p] * kChebyshev.t[n.j][q];
        for (int m = 0; m < kFitted; ++m) field.c[BasisIndex(p, q)][m] += f * chebyshev[k][m];
      }
    }
  }
  return field;
}

const TField& Field() {
  static const TField field = Fit();
  return field;
}

// The fitted changes at (x, y) inside the square. Each thread keeps the last point's: the
// true azimuth of a shower asks for the axis where its sky has just asked for the observer.
struct TLastChanges {
  bool valid = false;
  double x = 0, y = 0;
  double d[kFitted] = {};
};

const double* Changes(double x, double y) {
  thread_local TLastChanges last;
  if (last.valid && std::memcmp(&last.x, &x, sizeof x) == 0 &&
      std::memcmp(&last.y, &y, sizeof y) == 0) {
    return last.d;
  }
  Series(Field(), x, y, last.d);
  last.x = x;
  last.y = y;
  last.valid = true;
  return last.d;
}

// cos d and sin d of an angle |d| < 0.05 by their Taylor series, the terms left out below
// 1e-19; exactly 1 and 0 at d = 0.
void CosSinSmall(double d, double* c, double* s) {
  const double u = d * d;
  *c = 1 + u * (-0.5 + u * (1.0 / 24 + u * (-1.0 / 720 + u * (1.0 / 40320))));
  *s = d + d * u * (-1.0 / 6 + u * (1.0 / 120 + u * (-1.0 / 5040)));
}

}  // namespace

void ExactObserverSite(double x, double y, TObserverSite* site) {
  const TSitePoint p = SitePointAt(x, y);
  MakeObserverSite(p.lat * kDeg, p.lon * kDeg, kQZC::PlaneReferenceHeight, p.aN, p.aE, site);
}

void SiteObserverAt(double x, double y, TObserverSite* site) {
  if (!InField(x, y)) return ExactObserverSite(x, y, site);
  const double* d = Changes(x, y);
  const double* o = Field().origin;
  // Each pair (cos, sin) of the origin turned by its fitted change.
  double c = 0, s = 0, terms[kFieldTerms];
  CosSinSmall(d[kDLat], &c, &s);
  terms[kSinLat] = o[kSinLat] * c + o[kCosLat] * s;
  terms[kCosLat] = o[kCosLat] * c - o[kSinLat] * s;
  CosSinSmall(d[kDLon], &c, &s);
  terms[kCosLon] = o[kCosLon] * c - o[kSinLon] * s;
  terms[kSinLon] = o[kSinLon] * c + o[kCosLon] * s;
  terms[kLon] = o[kLon] + d[kDLon];
  // The bearing b of the axis: (aN, aE) = (-sin b, cos b).
  CosSinSmall(d[kDBearing], &c, &s);
  terms[kAxisN] = o[kAxisN] * c - o[kAxisE] * s;
  terms[kAxisE] = o[kAxisE] * c + o[kAxisN] * s;
  for (int i = 0; i < 3; ++i) terms[kItrs + i] = o[kItrs + i] + d[kDItrs + i];
  AssembleObserverSite(terms, site);
}

void SiteAxisAt(double x, double y, double* aN, double* aE) {
  if (!InField(x, y)) {
    const TSitePoint p = SitePointAt(x, y);
    *aN = p.aN;
    *aE = p.aE;
    return;
  }
  const double* o = Field().origin;
  double c = 0, s = 0;
  CosSinSmall(Changes(x, y)[kDBearing], &c, &s);
  *aN = o[kAxisN] * c - o[kAxisE] * s;
  *aE = o[kAxisE] * c + o[kAxisN] * s;
}

// MakeObserverSite's toHaDec is (lat)(local) with lat = ((sphi, 0, cphi), (0, 1, 0), (-cphi,
// 0, sphi)) and local = ((-aN, -aE, 0), (aE, -aN, 0), (0, 0, 1)): each element one product
// (the others add zeros), and fromHaDec its transpose.
void FieldTerms(const TObserverSite& site, double terms[kFieldTerms]) {
  terms[kSinLat] = site.toHaDec[2][2];
  terms[kCosLat] = site.toHaDec[0][2];
  terms[kAxisN] = -site.toHaDec[1][1];
  terms[kAxisE] = site.toHaDec[1][0];
  terms[kCosLon] = site.cosLon;
  terms[kSinLon] = site.sinLon;
  terms[kLon] = site.alpha0;
  for (int i = 0; i < 3; ++i) terms[kItrs + i] = site.itrs[i];
}

void AssembleObserverSite(const double terms[kFieldTerms], TObserverSite* site) {
  const double sphi = terms[kSinLat], cphi = terms[kCosLat];
  const double aN = terms[kAxisN], aE = terms[kAxisE];
  site->cosLon = terms[kCosLon];
  site->sinLon = terms[kSinLon];
  site->alpha0 = terms[kLon];
  double(&to)[3][3] = site->toHaDec;
  to[0][0] = sphi * -aN;
  to[0][1] = sphi * -aE;
  to[0][2] = cphi;
  to[1][0] = aE;
  to[1][1] = -aN;
  to[1][2] = 0;
  to[2][0] = -cphi * -aN;
  to[2][1] = -cphi * -aE;
  to[2][2] = sphi;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) site->fromHaDec[i][j] = to[j][i];
  }
  for (int i = 0; i < 3; ++i) site->itrs[i] = terms[kItrs + i];
}

}  // namespace kQZC::detail
