// QZCBatch: the library's conversions over many elements in one call.
//
// Inputs are columns (TColumn: a pointer and a step, so that one value can serve every
// element), outputs plain arrays. Each element is bit for bit what the scalar road gives for
// it; the batch only saves the calls and the repeated work between them. Nothing is validated
// and nothing is thrown: NaN in gives NaN out, as in the scalar functions. The output arrays
// must not overlap each other or the inputs. Thread-safe: concurrent calls on distinct outputs
// are independent (the sky functions keep their per-thread observer cache).
//
// Today's road is the one of TShowerParams: the direction of the date (right ascension and
// declination of the date, IAU 1982 sidereal time; Meeus, Astronomical Algorithms), the
// galactic frame of J2000 without precession, on the caller's thread. Its accuracy is that of
// quarn2radec and radec2gal, measured against ERFA in docs/accuracy.md.
#ifndef QZC_QZCBATCH_H
#define QZC_QZCBATCH_H

#include <cstddef>
#include <cstdint>

#include "QZCExport.h"

/// A column of values: element i is data[i * step]; step 0 repeats data[0] for every element
/// (a broadcast scalar). Header-only, no symbols.
template <typename T>
struct TColumn {
  const T* data = nullptr;
  std::ptrdiff_t step = 1;
  const T& operator[](std::size_t i) const { return data[static_cast<std::ptrdiff_t>(i) * step]; }
};

/// Inputs of showers2sky: `count` showers as columns, in the frame of TShowerParams (the site
/// plane, x nearly east, y nearly north).
struct TShowerColumns {
  std::size_t count = 0;
  TColumn<std::uint32_t> gps;  ///< GPS second of the event; data == nullptr reads 0
  TColumn<double> u, v;        ///< direction cosines along the site plane's x and y;
                               ///< data == nullptr reads NaN
  TColumn<double> x, y;        ///< core in the site plane, metres; data == nullptr reads 0
                               ///< (the sky refers to the plane's origin: no output reads them)
  TColumn<double> covUU, covVV, covUV;  ///< covariance of (u, v); all three data == nullptr:
                                        ///< no covariance, the uncertainties come out NaN;
                                        ///< one nullptr among others reads 0
};

/// Outputs of showers2sky: each a pointer to `count` doubles (contiguous), or nullptr for a
/// quantity not wanted. Degrees.
struct TShowerSkyColumns {
  double* zenith = nullptr;    ///< Theta("deg"), in [0, 90]
  double* azimuth = nullptr;   ///< Phi("deg"): site-plane azimuth from x towards y, [-180, 180]
  double* ra = nullptr;        ///< Ra(): right ascension of the date, [0, 360]
  double* dec = nullptr;       ///< Dec(): declination of the date
  double* l = nullptr;         ///< L(): galactic longitude in [-180, 180]
  double* b = nullptr;         ///< B(): galactic latitude
  double* dzenith = nullptr;   ///< dTheta("deg"): first-order uncertainty of the zenith angle
  double* dazimuth = nullptr;  ///< dPhi("deg"): first-order uncertainty of the azimuth
};

/// Options of every batch call. The defaults give the of-date road on the caller's thread.
struct TBatchOptions {};

/// The published quantities of every shower in one pass.
/// @param[in] in the showers; element i as a TShowerParams with fU, fV, fX, fY, fCov[1][1],
///   fCov[2][2], fCov[1][2] and fGPSSecond from element i of u, v, x, y, covUU, covVV, covUV
///   and gps
/// @param[in] out where each wanted quantity goes (nullptr members are skipped); element i
///   equals bit for bit that record's Theta("deg"), Phi("deg"), Ra(), Dec(), L(), B(),
///   dTheta("deg") and dPhi("deg"): u^2 + v^2 > 1 gives NaN in all but the azimuth, a
///   vertical shower a dazimuth of +inf (covVV > 0) or NaN (covVV = 0)
/// @param[in] options see TBatchOptions
QZC_EXPORT void showers2sky(const TShowerColumns& in, const TShowerSkyColumns& out,
                            const TBatchOptions& options = TBatchOptions());

/// One output quantity of showers2sky, with the names it has in `qzc showers` and in the
/// Python module's showers(); those two, their help and their order are made from
/// kQZC::ShowerSkyQuantities.
struct TShowerSkyQuantity {
  double* TShowerSkyColumns::*output;  ///< the member of TShowerSkyColumns it goes to
  const char* column;                  ///< its CSV column in `qzc showers`
  const char* key;                     ///< its key in the dict of the Python showers()
  int keyPlace;                        ///< the place of that key in the dict, 0 first
  const char* record;                  ///< the TShowerParams method that gives it
  const char* unit;                    ///< "deg"
  bool uncertainty;                    ///< needs the covariance: NaN without it, and an
                                       ///< empty field in `qzc showers`
  const char* help;                    ///< its line in `qzc showers --help` (the two lines
                                       ///< of ra/dec, l/b and the uncertainties read as one)
};

namespace kQZC {

/// The quantities of TShowerSkyColumns, in the order of the columns of `qzc showers`.
inline constexpr TShowerSkyQuantity ShowerSkyQuantities[] = {
    {&TShowerSkyColumns::zenith, "zenith_deg", "zenith", 0, "Theta(\"deg\")", "deg", false,
     "zenith angle, asin(sqrt(u^2 + v^2))"},
    {&TShowerSkyColumns::azimuth, "azimuth_deg", "azimuth", 1, "Phi(\"deg\")", "deg", false,
     "site-plane azimuth atan2(v, u): from x (east) towards y (north)"},
    {&TShowerSkyColumns::ra, "ra_deg", "ra", 2, "Ra()", "deg", false,
     "right ascension (0 to 360) and"},
    {&TShowerSkyColumns::dec, "dec_deg", "dec", 3, "Dec()", "deg", false,
     "declination, of the date, at the site-plane origin"},
    {&TShowerSkyColumns::l, "gal_l_deg", "l", 4, "L()", "deg", false,
     "galactic longitude (-180 to 180) and"},
    {&TShowerSkyColumns::b, "gal_b_deg", "b", 5, "B()", "deg", false, "galactic latitude"},
    {&TShowerSkyColumns::dzenith, "dzenith_deg", "dtheta", 7, "dTheta(\"deg\")", "deg", true,
     "first-order uncertainties of the zenith angle and the azimuth; empty"},
    {&TShowerSkyColumns::dazimuth, "dazimuth_deg", "dphi", 6, "dPhi(\"deg\")", "deg", true,
     "when the input has no cov_* column (an absent one among others reads 0)"},
};

/// Number of rows of ShowerSkyQuantities.
inline constexpr int ShowerSkyQuantityCount =
    static_cast<int>(sizeof ShowerSkyQuantities / sizeof ShowerSkyQuantities[0]);

}  // namespace kQZC

#endif
