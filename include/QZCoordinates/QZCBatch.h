/// @file
/// QZCBatch: the library's conversions over many elements in one call (@ref showers).

/** @addtogroup showers
@details
### Batch calls (QZCBatch.h)
Inputs are columns (TColumn: a pointer and a step, so that one value can serve every
element), outputs plain arrays. Each element is bit for bit what the scalar road gives for
it (on the ICRS road of showers2sky, galactic, supergalactic and the uncertainties within the
few units in the last place stated there); the batch only saves the calls and the repeated
work between them. Nothing is validated
and nothing is thrown but for a negative thread count: NaN in gives NaN out, as in the scalar
functions. The output arrays must not overlap each other or the inputs. Thread-safe:
concurrent calls on distinct outputs are independent (the sky functions keep their per-thread
observer caches). A call over many elements splits them in contiguous blocks over the
library's pool of threads (TBatchOptions::threads; QZCThreads.h); each element is computed as
on one thread, so the results are bit for bit the same whatever the thread count. On the ICRS
road a call over many instants first computes the nodes of the context they lack
(kQZC::PrepareIcrs, QZCIcrs.h).

Two roads, chosen by TBatchOptions::frame (TSkyFrame):
  - kICRS, the default: the sky in the standard frame of QZCIcrs.h - ICRS right ascension
    and declination of the full IAU 2006/2000A chain in the exact local frame at the shower's
    core (quarn2icrs), galactic and supergalactic coordinates on the ICRS (icrs2gal,
    icrs2supergal), every longitude in [0, 360). Its accuracy (against astropy within 1 mas,
    measured 1.3 µas) is in [docs/accuracy.md](@ref accuracy-the-icrs-road) and
    [docs/accuracy-icrs.md](@ref accuracy-icrs).
  - kOfDate: the road of TShowerParams - right ascension and declination of the mean equator
    and equinox of the date at the site-plane origin (IAU 1982 sidereal time; Meeus,
    Astronomical Algorithms; no precession, nutation or aberration), galactic l in
    [-180, 180] and b from them as if they were J2000; no supergalactic frame. Its accuracy
    is that of quarn2radec and radec2gal ([docs/accuracy.md](@ref accuracy-the-shower-chain)).

The local quantities (zenith angle, site-plane azimuth, their uncertainties) are the same on
both roads. showers2sky and sky2local are new in this release, and ICRS is their default as
it is that of `qzc showers` and the Python module; kOfDate gives the record's values.
@{
*/
#ifndef QZC_QZCBATCH_H
#define QZC_QZCBATCH_H

#include <cstddef>
#include <cstdint>

#include "QZCExport.h"

/// A column of values: element i is data[i * step]; step 0 repeats data[0] for every element
/// (a broadcast scalar). Header-only, no symbols.
/// @tparam T the type of the values
template <typename T>
struct TColumn {
  const T* data = nullptr;  ///< the first value; nullptr: the column is not given
  std::ptrdiff_t step = 1;  ///< elements from one value to the next; 0 repeats data[0]
  /// Element i of the column.
  /// @param[in] i index of the element
  /// @return data[i * step]
  const T& operator[](std::size_t i) const { return data[static_cast<std::ptrdiff_t>(i) * step]; }
};

/// The frame of the sky coordinates of a batch call: the road it takes.
enum class TSkyFrame {
  kICRS,   ///< ICRS, galactic and supergalactic on the ICRS (QZCIcrs.h); the default
  kOfDate  ///< the mean equator and equinox of the date, as TShowerParams and quarn2radec give
};

/// Options of every batch call.
struct TBatchOptions {
  TSkyFrame frame = TSkyFrame::kICRS;  ///< the road of the sky coordinates
  /// Threads the elements are split over: 0 the process default (kQZC::SetThreads, else
  /// QZC_NUM_THREADS, else the hardware's thread count; QZCThreads.h), 1 the caller's thread
  /// alone, n up to n. Calls of fewer than kBatchGrain elements per thread use fewer threads
  /// (one below 2 * kBatchGrain), as starting work on a thread costs more than so few elements.
  /// Negative: std::invalid_argument. The results do not depend on it.
  int threads = 0;
};

namespace kQZC {
/// Elements of one block of a batch call on the pool (about 1 ms of work on the ICRS road).
inline constexpr std::size_t kBatchGrain = 2048;

/// How far past the unit circle a shower's direction cosines may lie and still be taken as on
/// it: u^2 + v^2 up to 1 + kUnitCircleTolerance (32 ulps of 1, 7.1e-15) is a horizontal
/// shower, zenith angle 90 deg. sin(90 deg) cos(phi), sin(90 deg) sin(phi) in doubles lands up
/// to about 3 ulps above 1, the (u, v) sky2local gives for a direction on the horizon up to
/// about 12 (the rounding of a rotated unit vector); a sum further out is refused (NaN in
/// showers2sky, a bad row in `qzc showers`). The record's own angles (TShowerParams::Theta)
/// take no tolerance.
inline constexpr double kUnitCircleTolerance = 32 * 2.220446049250313e-16;
}  // namespace kQZC

/// Inputs of showers2sky: `count` showers as columns, in the frame of TShowerParams (the site
/// plane, x nearly east, y nearly north).
struct TShowerColumns {
  std::size_t count = 0;       ///< number of showers
  TColumn<std::uint32_t> gps;  ///< GPS second of the event; data == nullptr reads 0
  ///@{
  TColumn<double> u, v;  ///< direction cosines along the site plane's x and y;
                         ///< data == nullptr reads NaN
  ///@}
  ///@{
  TColumn<double> x, y;  ///< core in the site plane, metres; data == nullptr reads 0.
                         ///< kICRS takes the sky at the core; kOfDate at the plane's
                         ///< origin, so that no output reads them there
  ///@}
  ///@{
  TColumn<double> covUU, covVV, covUV;  ///< covariance of (u, v); all three data == nullptr:
                                        ///< no covariance, the uncertainties come out NaN;
                                        ///< one nullptr among others reads 0
  ///@}
  ///@{
  TColumn<double> dut1, xp, yp;  ///< kICRS: Earth orientation of each event, as the fields of
                                 ///< TEarthOrientation (UT1 - UTC in s, polar motion in
                                 ///< arcsec); all three data == nullptr: not given, the
                                 ///< library's default (that of quarn2icrs with eop nullptr,
                                 ///< the IERS table in use); one nullptr among others reads 0.
                                 ///< kOfDate reads none of them
  ///@}
  /// GPS second of the event with its fraction, read in place of gps when data != nullptr:
  /// kICRS takes it as it is (as quarn2icrs does); kOfDate, whose record holds a whole
  /// second, a whole number from 0 to 4294967295 (any other gives NaN in all but zenith,
  /// azimuth and their uncertainties)
  TColumn<double> gpsSeconds;
};

/// Outputs of showers2sky: each a pointer to `count` doubles (contiguous), or nullptr for a
/// quantity not wanted. Degrees. Members are in the order of the first release (sgl and sgb
/// last); the order of the published columns is that of kQZC::ShowerSkyQuantities.
struct TShowerSkyColumns {
  double* zenith = nullptr;       ///< Theta("deg"), in [0, 90]
  double* azimuth = nullptr;      ///< Phi("deg"): site-plane azimuth from x towards y, [-180, 180]
  double* ra = nullptr;           ///< kICRS: ICRS right ascension at the core, [0, 360);
                                  ///< kOfDate: Ra(), right ascension of the date, [0, 360]
  double* dec = nullptr;          ///< kICRS: ICRS declination at the core; kOfDate: Dec()
  double* l = nullptr;            ///< kICRS: galactic longitude on the ICRS, [0, 360);
                                  ///< kOfDate: L(), in [-180, 180]
  double* b = nullptr;            ///< kICRS: galactic latitude on the ICRS; kOfDate: B()
  double* dzenith = nullptr;      ///< dTheta("deg"): first-order uncertainty of the zenith angle
  double* dazimuth = nullptr;     ///< dPhi("deg"): first-order uncertainty of the azimuth
  double* sgl = nullptr;          ///< kICRS: supergalactic longitude, [0, 360); kOfDate: NaN
  double* sgb = nullptr;          ///< kICRS: supergalactic latitude; kOfDate: NaN
  double* trueAzimuth = nullptr;  ///< kICRS: azimuth at the core's true horizon from north
                                  ///< towards east, [0, 360) (astropy's AltAz az; quarn2azel's
                                  ///< az + 180); kOfDate: NaN
};

/// The published quantities of every shower in one pass.
/// @param[in] in the showers; element i as a TShowerParams with fU, fV, fX, fY, fCov[1][1],
///   fCov[2][2], fCov[1][2] and fGPSSecond from element i of u, v, x, y, covUU, covVV, covUV
///   and gps
/// @param[in] out where each wanted quantity goes (nullptr members are skipped). Element i
///   equals bit for bit: zenith, azimuth that record's Theta("deg"), Phi("deg") on both roads;
///   with kOfDate dzenith, dazimuth, ra, dec, l, b its dTheta("deg"), dPhi("deg"), Ra(),
///   Dec(), L(), B(); with kICRS ra, dec those of quarn2icrs(x, y, gps, u, v) with the
///   element's Earth orientation (nullptr when not given). With kICRS, trueAzimuth is
///   quarn2azel(x, y, u, v)'s az + 180 folded into [0, 360), but with the plane's axis of
///   quarn2icrs' frame at the core (within 100 km the fitted field's, QZCIcrs.h: within 2 ulps
///   of 360 of quarn2azel's; bit for bit at the origin and beyond); l, b equal icrs2gal(ra, dec)
///   and sgl, sgb icrs2supergal(ra, dec) within a few units in the last place, taken from the ICRS
///   vector itself (one matrix product) rather than from the rounded degrees: the latitudes within
///   5 (supergalactic 9) ulps of 90 deg (2^-46 deg, 1.4e-14 deg), the longitudes along the sky
///   (times cos b) within 2 ulps of 360 deg, across the 0/360 wrap, with the same ranges; and
///   dzenith, dazimuth equal the record's dTheta("deg"), dPhi("deg") within 3 ulps times the
///   condition of their formulas (sum |terms| / value of the covariance's quadratic form, and
///   for dzenith 1 / (1 - u^2 - v^2) more), taken without trigonometry (cos phi = u / sqrt(s),
///   sin theta = sqrt(s), cos theta = sqrt(1 - s), s = u^2 + v^2): the record's own values, bit
///   for bit, for s below 1e-100, s not below 1, a horizontal shower and NaN. Both measured in
///   [docs/accuracy-icrs.md](@ref accuracy-icrs). A direction with 1 < u^2 + v^2 <= 1 +
///   kQZC::kUnitCircleTolerance (where quarn2icrs and, from 1 + 2 ulps, the record give NaN) is
///   taken as on the unit circle: zenith exactly 90, (u, v) brought onto it for the true azimuth,
///   the ICRS sky at elevation 0 by the core's true horizon (quarn2azel, then azel2icrs). u^2 + v^2
///   beyond that gives NaN in all but the azimuth, a vertical shower a dazimuth of +inf (covVV > 0)
///   or NaN (covVV = 0)
/// @param[in] options the road (TBatchOptions::frame, ICRS by default) and the thread count
///   (TBatchOptions::threads; negative: std::invalid_argument, the only exception)
QZC_EXPORT void showers2sky(const TShowerColumns& in, const TShowerSkyColumns& out,
                            const TBatchOptions& options = TBatchOptions());

/// Inputs of sky2local: `count` sky directions at instants, seen from site-plane points.
struct TSkyColumns {
  std::size_t count = 0;  ///< number of directions
  TColumn<double> gps;    ///< GPS second of the instant; kICRS takes fractions; kOfDate a
                          ///< whole second from 0 to 4294967295 (any other gives NaN);
                          ///< data == nullptr reads 0
  ///@{
  TColumn<double> ra, dec;  ///< degrees: kICRS ICRS right ascension and declination, kOfDate
                            ///< those of the date (as quarn2radec gives them); nullptr reads NaN
  ///@}
  ///@{
  TColumn<double> x, y;  ///< the point of the site plane it is seen from, metres;
                         ///< data == nullptr reads 0
  ///@}
  ///@{
  TColumn<double> dut1, xp, yp;  ///< kICRS: Earth orientation, as in TShowerColumns
  ///@}
};

/// Outputs of sky2local: each a pointer to `count` doubles, or nullptr for one not wanted.
/// Below the horizon the zenith angle exceeds 90 deg; u and v are then still the direction's
/// components along the plane's axes, the same as those of its mirror image above the horizon,
/// so it is the zenith angle that tells the two apart.
struct TLocalColumns {
  double* zenith = nullptr;       ///< zenith angle from the local vertical, degrees, [0, 180]
  double* azimuth = nullptr;      ///< site-plane azimuth from x towards y, degrees, [-180, 180]
  double* u = nullptr;            ///< direction cosine along the plane's x axis
  double* v = nullptr;            ///< direction cosine along the plane's y axis
  double* trueAzimuth = nullptr;  ///< kICRS: azimuth at the point's true horizon from north
                                  ///< towards east, [0, 360) (astropy's AltAz az), that
                                  ///< showers2sky gives for (u, v); kOfDate: NaN
};

/// Sky directions to the site plane's zenith angle, azimuth and direction cosines: the way back
/// of showers2sky, for source tracking and exposure.
/// @param[in] in the directions and instants
/// @param[in] out where each wanted quantity goes (nullptr members are skipped). Element i:
///   with kICRS bit for bit icrs2quarn(x, y, gps, ra, dec) with the element's Earth orientation
///   (nullptr when not given), which inverts quarn2icrs within 0.01 mas; with kOfDate the
///   inverse of quarn2radec(x, y, gps, ...): radec2azel(lat, lon, ra / 15, dec) at gps2jd(gps)
///   for the point's latitude and longitude (xy2ne, UTMtoLL), then zenith 90 - el, azimuth
///   FoldInto180(270 - az) and (u, v) = sin(zenith) (cos, sin)(azimuth), the plane's axes taken
///   as east and north as quarn2radec takes them. NaN input gives NaN outputs
/// @param[in] options the road (TBatchOptions::frame, ICRS by default) and the thread count
///   (TBatchOptions::threads; negative: std::invalid_argument, the only exception)
QZC_EXPORT void sky2local(const TSkyColumns& in, const TLocalColumns& out,
                          const TBatchOptions& options = TBatchOptions());

/// One output quantity of showers2sky, with the names it has in `qzc showers` and in the
/// Python module's showers(); those two, their help and their order are made from
/// kQZC::ShowerSkyQuantities.
struct TShowerSkyQuantity {
  double* TShowerSkyColumns::*output;  ///< the member of TShowerSkyColumns it goes to
  const char* column;                  ///< its CSV column in `qzc showers`
  const char* key;                     ///< its key in the dict of the Python showers() and
                                       ///< its DataFrame column: the CSV column's name, so
                                       ///< that every output reads back as an input
  int keyPlace;                        ///< the rank of that key: the dict holds the keys of
                                       ///< the road's quantities by increasing keyPlace
  bool ofDate;                         ///< a quantity of the of-date road too (on the ICRS
                                       ///< road every one is)
  const char* record;                  ///< of-date road: the TShowerParams method that gives
                                       ///< it (nullptr when not on that road)
  const char* icrs;                    ///< ICRS road: the function that gives it
  const char* unit;                    ///< "deg"
  bool uncertainty;                    ///< needs the covariance: NaN without it, and an
                                       ///< empty field in `qzc showers`
  const char* help;                    ///< its line in `qzc showers --help` for the ICRS road
                                       ///< (the two lines of ra/dec, l/b, sgl/sgb and the
                                       ///< uncertainties read as one)
  const char* helpOfDate;              ///< its line for the of-date road where it differs
                                       ///< (nullptr: the same line)
};

namespace kQZC {

/// The quantities of TShowerSkyColumns, in the order of the columns of `qzc showers` (on the
/// of-date road without the rows whose ofDate is false).
inline constexpr TShowerSkyQuantity ShowerSkyQuantities[] = {
    {&TShowerSkyColumns::zenith, "zenith_deg", "zenith_deg", 0, true, "Theta(\"deg\")",
     "Theta(\"deg\")", "deg", false, "zenith angle, asin(sqrt(u^2 + v^2))", nullptr},
    {&TShowerSkyColumns::azimuth, "azimuth_deg", "azimuth_deg", 1, true, "Phi(\"deg\")",
     "Phi(\"deg\")", "deg", false,
     "site-plane azimuth atan2(v, u): from x (east) towards y (north)", nullptr},
    {&TShowerSkyColumns::ra, "ra_deg", "ra_deg", 2, true, "Ra()", "quarn2icrs", "deg", false,
     "ICRS right ascension (0 to 360) and", "right ascension (0 to 360) and"},
    {&TShowerSkyColumns::dec, "dec_deg", "dec_deg", 3, true, "Dec()", "quarn2icrs", "deg", false,
     "declination at the core (x, y), IAU 2006/2000A",
     "declination, of the date, at the site-plane origin"},
    {&TShowerSkyColumns::l, "gal_l_deg", "gal_l_deg", 4, true, "L()", "icrs2gal", "deg", false,
     "galactic longitude (0 to 360) and", "galactic longitude (-180 to 180) and"},
    {&TShowerSkyColumns::b, "gal_b_deg", "gal_b_deg", 5, true, "B()", "icrs2gal", "deg", false,
     "latitude, on the ICRS", "galactic latitude, from those as if of J2000"},
    {&TShowerSkyColumns::sgl, "sgl_deg", "sgl_deg", 6, false, nullptr, "icrs2supergal", "deg",
     false, "supergalactic longitude (0 to 360) and", nullptr},
    {&TShowerSkyColumns::sgb, "sgb_deg", "sgb_deg", 7, false, nullptr, "icrs2supergal", "deg",
     false, "latitude (de Vaucouleurs)", nullptr},
    {&TShowerSkyColumns::dzenith, "dzenith_deg", "dzenith_deg", 8, true, "dTheta(\"deg\")",
     "dTheta(\"deg\")", "deg", true,
     "first-order uncertainties of the zenith angle and the azimuth; empty", nullptr},
    {&TShowerSkyColumns::dazimuth, "dazimuth_deg", "dazimuth_deg", 9, true, "dPhi(\"deg\")",
     "dPhi(\"deg\")", "deg", true,
     "when the input has no cov_* column (an absent one among others reads 0)", nullptr},
    {&TShowerSkyColumns::trueAzimuth, "true_azimuth_deg", "true_azimuth_deg", 10, false, nullptr,
     "quarn2azel", "deg", false,
     "azimuth at the core's true horizon from north towards east, 0 to 360", nullptr},
};

/// Number of rows of ShowerSkyQuantities.
inline constexpr int ShowerSkyQuantityCount =
    static_cast<int>(sizeof ShowerSkyQuantities / sizeof ShowerSkyQuantities[0]);

/// Whether a row of ShowerSkyQuantities is an output of a road.
/// @param[in] q the row
/// @param[in] frame the road
/// @return true on the ICRS road, and on the of-date road for the rows whose ofDate is true
constexpr bool OnRoad(const TShowerSkyQuantity& q, TSkyFrame frame) {
  return frame == TSkyFrame::kICRS || q.ofDate;
}

}  // namespace kQZC

/// @}

#endif
