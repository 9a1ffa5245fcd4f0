#include "SiteField.h"

#include <cmath>
#include <vector>

#include "SiteConstants.h"
#include "SkyCore.h"

namespace kQZC::detail {

namespace {

constexpr double kDeg = kQZC::Deg2Rad;

// The terms, in the order of FieldTerms.
enum : int { kSinLat, kCosLat, kAxisN, kAxisE, kCosLon, kSinLon, kLon, kItrs };

// The basis: T_i(s) T_j(t) - T_i(0) T_j(0) for 0 < i + j <= kFieldDegree, by total degree, j
// rising within each.
constexpr int kBasis = (kFieldDegree + 1) * (kFieldDegree + 2) / 2 - 1;

// T_i(0) T_j(0) of each basis function, with T_n(0) = 1, 0, -1, 0, 1, ...
struct TAtOrigin {
  double v[kBasis];
};
constexpr double ChebyshevAtZero(int n) { return n % 2 != 0 ? 0.0 : n % 4 == 0 ? 1.0 : -1.0; }
constexpr TAtOrigin AtOrigin() {
  TAtOrigin a{};
  int k = 0;
  for (int degree = 1; degree <= kFieldDegree; ++degree) {
    for (int j = 0; j <= degree; ++j, ++k)
      a.v[k] = ChebyshevAtZero(degree - j) * ChebyshevAtZero(j);
  }
  return a;
}
constexpr TAtOrigin kAtOrigin = AtOrigin();

void Basis(double s, double t, double b[kBasis]) {
  double ts[kFieldDegree + 1], tt[kFieldDegree + 1];
  ts[0] = tt[0] = 1;
  ts[1] = s;
  tt[1] = t;
  for (int n = 1; n < kFieldDegree; ++n) {
    ts[n + 1] = 2 * s * ts[n] - ts[n - 1];
    tt[n + 1] = 2 * t * tt[n] - tt[n - 1];
  }
  int k = 0;
  for (int degree = 1; degree <= kFieldDegree; ++degree) {
    for (int j = 0; j <= degree; ++j, ++k) b[k] = ts[degree - j] * tt[j] - kAtOrigin.v[k];
  }
}

struct TField {
  double origin[kFieldTerms];
  double c[kBasis][kFieldTerms];  // c[k][m]: basis k's coefficient in term m
};

// Least squares solution of a x = b for every column of b (a: rows x kBasis, b: rows x
// kFieldTerms, both row by row, overwritten) by Householder reflections (Golub and Van Loan,
// Matrix Computations, 4th ed., algorithm 5.3.2), then back substitution in R.
void LeastSquares(std::vector<double>& a, std::vector<double>& b, int rows, TField* field) {
  constexpr int n = kBasis, m = kFieldTerms;
  for (int j = 0; j < n; ++j) {
    double norm = 0;
    for (int i = j; i < rows; ++i) norm += a[i * n + j] * a[i * n + j];
    norm = std::sqrt(norm);
    const double alpha = a[j * n + j] > 0 ? -norm : norm;
    // v = x - alpha e1 in place in column j, its squared length 2 norm (norm + |x_0|).
    a[j * n + j] -= alpha;
    const double vv = 2 * norm * (norm + std::fabs(a[j * n + j] + alpha));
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
      for (int k = j + 1; k < n; ++k) sum -= a[j * n + k] * field->c[k][col];
      field->c[j][col] = sum / a[j * n + j];
    }
  }
}

// The exact terms at the Chebyshev-Lobatto points of the square, kFieldDegree * 2 + 3 a side
// (the edges and the origin among them), less the origin's, fitted.
TField Fit() {
  TField field{};
  TObserverSite site;
  ExactObserverSite(0, 0, &site);
  FieldTerms(site, field.origin);
  constexpr int side = 2 * kFieldDegree + 3, rows = side * side;
  std::vector<double> a(static_cast<std::size_t>(rows) * kBasis);
  std::vector<double> b(static_cast<std::size_t>(rows) * kFieldTerms);
  const double pi = std::acos(-1.0);
  for (int p = 0; p < side; ++p) {
    for (int q = 0; q < side; ++q) {
      const int row = p * side + q;
      const double s = std::cos(pi * p / (side - 1)), t = std::cos(pi * q / (side - 1));
      double terms[kFieldTerms];
      ExactObserverSite(s * kFieldHalfWidth, t * kFieldHalfWidth, &site);
      FieldTerms(site, terms);
      Basis(s, t, &a[static_cast<std::size_t>(row) * kBasis]);
      for (int m = 0; m < kFieldTerms; ++m) b[row * kFieldTerms + m] = terms[m] - field.origin[m];
    }
  }
  LeastSquares(a, b, rows, &field);
  return field;
}

const TField& Field() {
  static const TField field = Fit();
  return field;
}

// Terms [First, Last) of the field at (x, y) inside it: the origin's value plus the series,
// summed in kChains interleaved partial sums so that the additions need not wait for one
// another.
template <int First, int Last>
void Evaluate(double x, double y, double terms[kFieldTerms]) {
  constexpr int kChains = 4;
  const TField& field = Field();
  double b[kBasis];
  Basis(x / kFieldHalfWidth, y / kFieldHalfWidth, b);
  double sum[kChains][Last - First] = {};
  for (int k = 0; k < kBasis; ++k) {
    for (int m = First; m < Last; ++m) sum[k % kChains][m - First] += field.c[k][m] * b[k];
  }
  for (int m = First; m < Last; ++m) {
    terms[m] = field.origin[m] +
               ((sum[0][m - First] + sum[1][m - First]) + (sum[2][m - First] + sum[3][m - First]));
  }
}

}  // namespace

void ExactObserverSite(double x, double y, TObserverSite* site) {
  const TSitePoint p = SitePointAt(x, y);
  MakeObserverSite(p.lat * kDeg, p.lon * kDeg, kQZC::PlaneReferenceHeight, p.aN, p.aE, site);
}

void SiteObserverAt(double x, double y, TObserverSite* site) {
  if (!InField(x, y)) return ExactObserverSite(x, y, site);
  double terms[kFieldTerms];
  Evaluate<0, kFieldTerms>(x, y, terms);
  AssembleObserverSite(terms, site);
}

void SiteAxisAt(double x, double y, double* aN, double* aE) {
  if (!InField(x, y)) {
    const TSitePoint p = SitePointAt(x, y);
    *aN = p.aN;
    *aE = p.aE;
    return;
  }
  double terms[kFieldTerms];
  Evaluate<kAxisN, kAxisE + 1>(x, y, terms);
  *aN = terms[kAxisN];
  *aE = terms[kAxisE];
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
