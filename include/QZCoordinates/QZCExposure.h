/// @file
/// QZCExposure: what anisotropy and source searches of the array compare their events with
/// (@ref exposure).

/** @addtogroup exposure
@details
  - dec2exposure: the relative exposure in declination of uniform sidereal coverage
    (Sommers 2001), closed form;
  - TExposure: the exposure of real uptime (GPS intervals, optional efficiency) at any set of
    directions (a HEALPix map is the caller passing pixel centres), relative or absolute, on
    the ICRS road (the default, @ref skyframes) or the of-date road of quarn2radec;
  - icrs2exposure: dec2exposure's uniform coverage on the ICRS, at an epoch or over a span;
  - scramble: isotropic reference samples by time scrambling, reproducible for a seed;
  - rayleigh: the first harmonic in right ascension (Linsley 1975), plain or exposure-weighted;
  - healpix2lonlat: the centres of a HEALPix map's pixels (RING ordering), where a map's
    exposure is evaluated.

Conventions: angles in degrees, right ascension in degrees [0, 360) (not hours), declination
[-90, 90]; zenith cuts in degrees from the vertical; GPS seconds as doubles on the library's
GPS scale (kVornUtil's leap seconds). Arrays are pointer + count; outputs are arrays of the
same count that the caller provides (they may not overlap the inputs).

Acceptance model of the exposure: effective area proportional to cos(theta) (a flat array)
up to the zenith cut thetaMax, nothing beyond it; within the cut full efficiency, or the zenith
efficiency eps(theta) of a table (TExposureOptions::acceptanceZenithDeg). The array is one
observer (the options' latitude and longitude), each event's own core (EvaluateAt), or the
footprint of its stations, period by period as it grows (TArrayPeriod).

Time scrambling needs no acceptance: a scrambled event keeps its own local direction and core,
so the zenith distribution of the scrambled sets is that of the data, whatever the acceptance.

Threads: every function here may be called from several threads at once. TExposure::Evaluate
and scramble run on `threads` threads of the library's pool (0: kQZC::SetThreads' value, else
the environment variable QZC_NUM_THREADS when it holds a positive integer, else the
hardware's thread count, QZCThreads.h; 1: the caller's thread only; at most 1024; negative:
std::invalid_argument); their results do not depend on the thread count.

Accuracy: the binning error of the coverage, the checks against ERFA and the chi-squared tests
of the scrambled samples are in
[docs/accuracy.md](@ref accuracy-exposure-and-time-scrambling).
*/
#ifndef QZC_QZCEXPOSURE_H
#define QZC_QZCEXPOSURE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "QZCBatch.h"
#include "QZCExport.h"
#include "QZCIcrs.h"

/// @addtogroup exposure
/// @{

/// Constants of the exposure and of the time scrambling (QZCExposure.h).
namespace kQZCExposure {

/// Geodetic latitude of the site in degrees: Sommers' a0, the default of dec2exposure.
constexpr double SiteLatitudeDeg = -35.25;
/// The observer that quarn2radec takes at the site-plane origin (xy2ne, then UTMtoLL on
/// WGS-84 in zone 19H), degrees north and east: the default of TExposureOptions, so that the
/// exposure is seen from where the shower record puts its showers.
///@{
constexpr double OriginLatitudeDeg = -35.2500060828694;
constexpr double OriginLongitudeDeg = -69.25000732259448;
///@}
/// Seconds of the Julian year (365.25 days of 86400 s), the year of absolute exposures.
constexpr double SecondsPerYear = 31557600.0;
/// Default number of bins of the sidereal-time coverage of TExposure: 86400 bins of one
/// "sidereal second" each (0.99727 s of time, 0.25 arcmin of hour angle).
constexpr std::size_t DefaultLSTBins = 86400;

}  // namespace kQZCExposure

/// @name Relative exposure in declination (uniform coverage in sidereal time)
/// @{

/// Relative exposure omega(delta) of an array at latitude a0 that takes every shower up to
/// the zenith angle thetaMax with an acceptance proportional to cos(theta), uniformly in
/// sidereal time: the closed form of Sommers (Astropart. Phys. 14 (2001) 271),
///   omega = (cos a0 cos delta sin am + am sin a0 sin delta) / pi,
///   xi = (cos thetaMax - sin a0 sin delta) / (cos a0 cos delta),
///   am = 0 for xi > 1, pi for xi < -1, arccos(xi) otherwise.
/// Normalisation: Sommers' expression divided by pi, which makes omega the mean over a
/// sidereal day of cos(theta) while the declination is within the cut (0 where never seen,
/// at most 1). Its integral over the sky is pi sin^2(thetaMax) sr, so omega / (pi sin^2
/// thetaMax) is the probability density per steradian of an isotropic flux's arrival
/// directions; TExposure gives the same omega, relative, for uptime uniform in sidereal time.
/// Accuracy: within 1e-12 relative (at most 1e-15 absolute where omega is near 0) of a
/// numerical integral over hour angle (tests/test_exposure.cpp).
/// @param[in] decDeg `count` declinations, degrees, [-90, 90]; outside that, NaN or infinite:
///            NaN out
/// @param[in] count number of declinations
/// @param[in] zenithMaxDeg zenith cut thetaMax, degrees, [0, 90]; outside or NaN: all NaN
/// @param[out] exposure `count` values of omega, [0, 1]
/// @param[in] latitudeDeg latitude a0 of the array, degrees, [-90, 90] (else all NaN)
QZC_EXPORT void dec2exposure(const double* decDeg, std::size_t count, double zenithMaxDeg,
                             double* exposure, double latitudeDeg = kQZCExposure::SiteLatitudeDeg);

/// Sommers' relative exposure of uniform sidereal coverage at ICRS directions: dec2exposure's
/// omega of each direction's declination on the equator of the epoch (the celestial
/// intermediate pole of ERFA's eraC2i06a, IAU 2006/2000A bias-precession-nutation), where the
/// Earth turns; the mean of it over a span of epochs when firstEpoch < lastEpoch. On the ICRS
/// the exposure of an array depends on right ascension too: for a year of uniform coverage the
/// first harmonic of omega in right ascension near the equator grows as the equator of the
/// date moves from the ICRS's (about 1e-3 over two decades). dec2exposure of an ICRS
/// declination is this for J2000.0 without nutation, and no answer for another epoch.
/// The span is averaged with the midpoint rule on at most one epoch per Julian year, at least
/// one, at most 200; its error is far below the precession within a year. Thread-safe.
/// @param[in] raDeg `count` ICRS right ascensions, degrees (any finite value)
/// @param[in] decDeg `count` ICRS declinations, degrees, [-90, 90]; outside, NaN or infinite,
///            or a right ascension that is not finite: NaN out
/// @param[in] count number of directions
/// @param[in] zenithMaxDeg zenith cut, degrees, [0, 90]; outside or NaN: all NaN
/// @param[in] firstEpoch, lastEpoch the epochs as Julian years of TT (2000.0 is J2000.0),
///            1800 <= firstEpoch <= lastEpoch <= 2200 (else all NaN); equal: one epoch
/// @param[out] exposure `count` values of omega, [0, 1]
/// @param[in] latitudeDeg latitude a0 of the array, degrees, [-90, 90] (else all NaN)
/// @param[in] threads threads (see the top of the header; negative: std::invalid_argument)
QZC_EXPORT void icrs2exposure(const double* raDeg, const double* decDeg, std::size_t count,
                              double zenithMaxDeg, double firstEpoch, double lastEpoch,
                              double* exposure, double latitudeDeg = kQZCExposure::SiteLatitudeDeg,
                              int threads = 0);

/// @}

/// @name Exposure of real uptime
/// @{

/// The sky frame of an exposure: the one frame type of every road (TSkyFrame, QZCBatch.h),
/// under its former name. kICRS, the default; kOfDate, the road of the shower record
/// (quarn2radec: right ascension and declination of the mean equator and equinox of the date,
/// from the IAU 1982 mean sidereal time ct2lst, UTC taken as UT1). See @ref skyframes.
using TExposureFrame = TSkyFrame;

/// Options of TExposure; the defaults give the relative exposure on the ICRS road, seen from
/// the site-plane origin, on all cores.
struct TExposureOptions {
  /// Sky frame of the directions passed to Evaluate: the ICRS by default, as on every road.
  TSkyFrame frame = TSkyFrame::kICRS;
  /// Effective area of the array in km^2 (its horizontal area: a shower at zenith angle theta
  /// sees areaKm2 * cos(theta)). 0: relative exposure; > 0: absolute; negative, NaN or
  /// infinite: std::invalid_argument.
  double areaKm2 = 0;
  /// Bins of the coverage in local sidereal time over 24 h, 16 to 2^24 (else
  /// std::invalid_argument). The binning error is stated at TExposure.
  std::size_t lstBins = kQZCExposure::DefaultLSTBins;
  /// ICRS road: length in days (of TT) of the epoch bins, each with its own rotation from the
  /// ICRS to the equator of its epoch; bins start at J2000.0 + k * epochDays. 1 to 36525
  /// (else std::invalid_argument); not used on the of-date road.
  double epochDays = 365.25;
  /// Observer, degrees (north, east): by default the one quarn2radec takes at the plane origin.
  /// Latitude [-90, 90], longitude finite (else std::invalid_argument).
  ///@{
  double latitudeDeg = kQZCExposure::OriginLatitudeDeg;
  double longitudeDeg = kQZCExposure::OriginLongitudeDeg;
  ///@}
  /// Threads of Evaluate (see the top of the header).
  int threads = 0;
  /// Zenith acceptance: nullptr (full efficiency within the cut) or `acceptanceCount` zenith
  /// angles in degrees, [0, 90], non-decreasing (two equal ones make a step), with the
  /// efficiency at each (acceptanceEfficiency, finite, 0 to 1e6). eps(theta) is linear in theta
  /// between nodes and the end value beyond them; the kernel is eps(theta) cos(theta) within
  /// the cut. Copied when the object is built (Options() then points at the copy). A bad table:
  /// std::invalid_argument naming the node.
  ///@{
  const double* acceptanceZenithDeg = nullptr;
  const double* acceptanceEfficiency = nullptr;
  std::size_t acceptanceCount = 0;
  ///@}
  /// Overlapping uptime intervals: false refuses them (std::invalid_argument naming the pair);
  /// true merges them, time covered by several counted once, with the efficiency and area of
  /// the first listed of the intervals covering it.
  bool mergeOverlaps = false;
  /// With areas per interval or a footprint (TUptime): false gives the absolute exposure
  /// (km^2 yr / sr), true the relative one, divided by the total area * time, sum of
  /// A (end - start) over the intervals.
  bool relative = false;
};

/// A period of a growing array: its time span and its stations, each with the area of its cell
/// in the site plane (a Voronoi cell, a grid cell: any tiling whose areas add up to the array's
/// area; polygoncells makes one from a polygon).
struct TArrayPeriod {
  double startGps = 0;              ///< start of the period, GPS seconds
  double endGps = 4294967296.0;     ///< end of the period (exclusive), GPS seconds
  const double* x = nullptr;        ///< station x in the site plane, metres, |x| <= 100 km
  const double* y = nullptr;        ///< station y in the site plane, metres, |y| <= 100 km
  const double* areaKm2 = nullptr;  ///< area of each station's cell, km^2, finite, >= 0
  std::size_t count = 0;            ///< number of stations (at least 1)
};

/// The uptime of TExposure's full constructor: intervals with their efficiency and, for a
/// growing array, their area or the periods of the array's footprint.
struct TUptime {
  const double* startGps = nullptr;    ///< `count` starts, GPS seconds
  const double* endGps = nullptr;      ///< `count` ends (exclusive), GPS seconds
  std::size_t count = 0;               ///< number of intervals (at least 1)
  const double* efficiency = nullptr;  ///< nullptr (all 1) or `count` efficiencies, 0 to 1e6
  /// nullptr, or the array's area in km^2 during each interval (finite, 0 to 1e9): the
  /// absolute exposure is then the sum over intervals of A_i eta_i times their exposure per
  /// unit area (options.areaKm2 must be 0).
  const double* areaKm2 = nullptr;
  /// nullptr, or `periodCount` periods of the footprint (not overlapping; every interval must
  /// lie within periods): the exposure is the sum over periods and their stations of the
  /// cell area times the exposure seen from the station (areaKm2 and options.areaKm2 must then
  /// be 0 and nullptr). Method and accuracy at TExposure.
  const TArrayPeriod* periods = nullptr;
  std::size_t periodCount = 0;  ///< number of periods
};

/// Directional exposure of the array over its uptime: for a direction (alpha, delta),
///   E = integral over the uptime of eta(t) cos(theta(t)) dt, theta(t) <= thetaMax,
/// theta(t) the zenith angle of the direction at t, eta the efficiency of the interval.
/// Absolute (areaKm2 > 0): areaKm2 * E in km^2 yr per steradian (Julian years): the exposure
/// per unit solid angle, so that a map's value times its pixel's solid angle, summed over the
/// sky, is the total exposure in km^2 sr yr. Relative (areaKm2 = 0): E / T, T the total uptime
/// (sum of end - start, efficiency not applied), the mean over the uptime of eta cos(theta);
/// for uptime uniform in sidereal time and eta = 1 it is dec2exposure's omega.
///
/// Method: the uptime is turned once into its coverage of local sidereal time, a histogram of
/// `lstBins` bins (seconds of eta-weighted uptime per bin); Evaluate integrates the cos(theta)
/// kernel over the hour angles within the cut exactly for a coverage spread evenly over each
/// bin (prefix sums, constant time per direction and epoch whatever the uptime).
///   - Of-date road: the sidereal time is ct2lst's, of UTC days from gps2jd's rule (leap
///     seconds of the table in use, a loaded list's included; an interval across a leap second
///     is split there, so the repeated
///     second of UTC is counted as the library counts it), and the direction's right ascension
///     is the of-date one that quarn2radec gives to a shower.
///   - ICRS road: the uptime is also cut into epoch bins of `epochDays`; per bin the
///     direction is turned from the ICRS to the CIRS of the bin's mean epoch (ERFA eraC2i06a,
///     IAU 2006/2000A precession-nutation with frame bias) and the hour angle is the local Earth
///     rotation angle (eraEra00's expression) minus the CIRS right ascension, the CIO-based
///     equivalent of GAST minus the true right ascension. TT = GPS + 51.184 s; UT1 by the
///     library's Earth-orientation policy (@ref skyframes; the IERS table in use, UT1 = UTC
///     without one), taken at the ends of each piece of one leap-second count.
/// Binning error (the only approximation on the of-date road): within each interval every bin
/// is covered fully except the two bins holding its ends, whose partial coverage is spread
/// over the whole bin, moving at most one bin's time (86164.09 / lstBins s, 1.0 s by default)
/// by at most one bin. So |E - exact| <= 2 * eta * 86164.09 / lstBins seconds per interval
/// (times areaKm2 / SecondsPerYear, or / T), nothing at the joint of two abutting intervals of
/// one efficiency, and far less where the kernel is smooth in that bin: 0.001 s against the
/// bound's 6.2 s on a small case of four intervals, measured against a direct time integral
/// (tests/test_exposure.cpp, docs/accuracy.md).
/// Acceptance table: each table piece within the cut is cut into rings of at most 1 degree of
/// zenith (one where eps is constant there), on which eps(theta) cos(theta) is taken linear in
/// cos(theta) between the ring's edges, integrated exactly as above: exact for steps, and for
/// a linear acceptance (1 at the zenith to 0.4 at 60 degrees) within 1.1e-4 of the uptime of
/// a direct integral over time (tests/test_exposure_array.cpp).
/// Footprint: per period and epoch bin, the coverage is shifted by each station's longitude
/// difference from the options' observer (split between the two nearest bins) and summed with
/// the cell areas as weights, at latitude nodes at most 0.1 degree apart, each station's weight
/// shared between the two nodes about it in proportion to its nearness: exact in longitude up
/// to the binning, second order in latitude (within 3e-5 of the maximum of the sum over the
/// stations of single observers for an array 55 km across, tests/test_exposure_array.cpp), at
/// the cost of one observer per node whatever the number of stations.
/// ICRS road, besides: a direction is off by at most the precession and nutation within half
/// an epoch bin (about 25 arcsec for a year), aberration (up to 20.5 arcsec) and polar motion
/// (below 1 arcsec) are left out, and UT1 - UTC is taken as linear within a piece (the table's
/// changes are a few ms a day). The of-date road takes UTC as UT1, as quarn2radec does.
///
/// Thread-safe: an object is read-only once built, so Evaluate may be called on one object
/// from several threads at once.
class QZC_EXPORT TExposure {
 public:
  /// Builds the coverage of the uptime.
  /// @param[in] startGps, endGps `count` intervals [start, end) in GPS seconds, 0 <= start <
  ///            end <= 2^32. A NaN, infinite or out-of-range bound, an empty interval (end =
  ///            start) or a reversed one (end < start): std::invalid_argument naming the
  ///            interval; two that overlap: std::invalid_argument naming both, unless
  ///            options.mergeOverlaps.
  /// @param[in] count number of intervals, at least 1 (0: std::invalid_argument)
  /// @param[in] efficiency nullptr (every interval 1) or `count` efficiencies eta, 0 to 1e6
  ///            (else std::invalid_argument). A time-dependent efficiency is a piecewise
  ///            constant one: split the intervals where it changes.
  /// @param[in] options frame, area, binning, observer, acceptance and threads
  ///            (std::invalid_argument for a value out of its range; latitude [-90, 90],
  ///            longitude finite)
  TExposure(const double* startGps, const double* endGps, std::size_t count,
            const double* efficiency = nullptr,
            const TExposureOptions& options = TExposureOptions());
  /// Builds the coverage of an uptime with areas per interval or the periods of a footprint;
  /// checks as the other constructor, besides: an area out of range, a station out of the
  /// plane's range, overlapping periods or an interval outside every period:
  /// std::invalid_argument naming it.
  /// @param[in] uptime intervals, efficiencies, areas or periods
  /// @param[in] options as for the other constructor
  explicit TExposure(const TUptime& uptime, const TExposureOptions& options = TExposureOptions());
  ~TExposure();  ///< Releases the coverage.
  /// Takes over the coverage of another object, which is left empty (usable only to be
  /// assigned to or destroyed).
  /// @param[in,out] other the object moved from
  TExposure(TExposure&& other) noexcept;
  /// Takes over the coverage of another object, which is left empty.
  /// @param[in,out] other the object moved from
  /// @return this object
  TExposure& operator=(TExposure&& other) noexcept;
  TExposure(const TExposure&) = delete;             ///< Not copyable: move it.
  TExposure& operator=(const TExposure&) = delete;  ///< Not copyable: move it.

  /// Exposure at `count` directions, on options().threads threads.
  /// @param[in] raDeg right ascensions, degrees, any finite value (taken modulo 360), of the
  ///            options' frame
  /// @param[in] decDeg declinations, degrees, [-90, 90]
  /// @param[in] count number of directions
  /// @param[in] zenithMaxDeg zenith cut thetaMax, degrees, [0, 90]; outside or NaN: all NaN
  /// @param[out] exposure `count` values: km^2 yr / sr (absolute) or the mean of eta cos(theta)
  ///             over the uptime (relative). NaN where ra or dec is NaN, infinite or dec is
  ///             out of range; relative with no uptime: NaN.
  void Evaluate(const double* raDeg, const double* decDeg, std::size_t count, double zenithMaxDeg,
                double* exposure) const;

  /// Exposure at `count` directions, each seen from its event's core (x_i, y_i) in the site
  /// plane: the observer is the core's geodetic position (xy2ne, then UTMtoLL on WGS-84 in zone
  /// 19H, as quarn2icrs takes it), its longitude difference from the options' observer a shift
  /// of the coverage in sidereal time (exact), so that an event near the edge of the field of
  /// view has the exposure of where it fell. Not for a footprint (std::invalid_argument).
  /// @param[in] raDeg, decDeg directions as for Evaluate
  /// @param[in] xM, yM cores in the site plane, metres; NaN, infinite or beyond 100 km: NaN out
  /// @param[in] count number of events
  /// @param[in] zenithMaxDeg zenith cut, as for Evaluate
  /// @param[out] exposure `count` values, as for Evaluate
  void EvaluateAt(const double* raDeg, const double* decDeg, const double* xM, const double* yM,
                  std::size_t count, double zenithMaxDeg, double* exposure) const;

  /// The options the object was built with.
  /// @return the options, valid for the object's life
  const TExposureOptions& Options() const;
  /// Total uptime T = sum of (end - start).
  /// @return seconds
  double UptimeSeconds() const;
  /// Efficiency-weighted uptime, sum of eta (end - start).
  /// @return seconds
  double EfficientSeconds() const;
  /// Area times uptime, sum of A (end - start) over the intervals (with a footprint A is the
  /// period's total cell area), the divisor of the relative exposure of a growing array.
  /// @return km^2 s; 0 without areas per interval or a footprint
  double AreaSeconds() const;
  /// Number of epoch bins holding uptime of non-zero efficiency (with a footprint, one per
  /// period, epoch bin and latitude node).
  /// @return the count on the ICRS road; 1 on the of-date road; 0 when there is no such uptime
  std::size_t EpochCount() const;
  /// Julian date (TT) at which an epoch bin is turned: the efficiency-weighted mean instant of
  /// its uptime.
  /// @param[in] epoch the bin, 0 to EpochCount() - 1
  /// @return the Julian date, days (TT); NaN for a bin out of range
  double EpochJD(std::size_t epoch) const;
  /// The coverage: Options().lstBins values, seconds of eta-weighted uptime in each bin of
  /// local sidereal time from 0 h (of-date: mean sidereal time; ICRS: local Earth rotation
  /// angle), summed over the epoch bins. They add up to EfficientSeconds().
  /// @param[out] seconds Options().lstBins values
  void Coverage(double* seconds) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

/// The cells of a polygon's interior for a footprint: the centres of a square grid of side
/// cellM (centres at (i + 1/2) cellM, (j + 1/2) cellM) that lie inside the polygon (even-odd
/// rule), each with the area cellM^2 / 1e6 km^2. Call with capacity 0 for the count, then again
/// with arrays of that size. Thread-safe.
/// @param[in] vx, vy `vertices` vertices in the site plane, metres, in order (either sense)
/// @param[in] vertices number of vertices, at least 3
/// @param[in] cellM side of a cell, metres, at least 1
/// @param[out] x, y, areaKm2 the first min(count, capacity) cells (may be nullptr when
///             capacity is 0)
/// @param[in] capacity room in x, y and areaKm2
/// @return the number of cells
/// @throws std::invalid_argument for fewer than 3 vertices, a NaN, infinite or out-of-range
///         vertex (|x|, |y| <= 100 km), a cell side below 1 m, or more than 10^7 cells
QZC_EXPORT std::size_t polygoncells(const double* vx, const double* vy, std::size_t vertices,
                                    double cellM, double* x, double* y, double* areaKm2,
                                    std::size_t capacity);

/// @}

/// @name Isotropic reference samples by time scrambling
/// @{

/// The sky direction of the date of a shower seen in the site plane, the of-date road of
/// scramble: exactly TShowerParams::Ra() and Dec() of a record with fU = u, fV = v,
/// fGPSSecond = gps (quarn2radec at the plane origin: the core is not used). Thread-safe.
/// @param[in] x core x in the site plane, metres (not used)
/// @param[in] y core y in the site plane, metres (not used)
/// @param[in] gps GPS second, truncated to the whole second; outside [0, 2^32) or NaN: NaN out
/// @param[in] u direction cosine along the plane's x
/// @param[in] v direction cosine along the plane's y; u^2 + v^2 > 1: NaN out
/// @param[out] raDeg right ascension of the date, **degrees**, [0, 360]
/// @param[out] decDeg declination of the date, degrees
QZC_EXPORT void quarnuv2radec(double x, double y, double gps, double u, double v, double* raDeg,
                              double* decDeg);
/// Galactic coordinates of a direction of the date in degrees, the of-date road of scramble:
/// exactly TShowerParams::L() and B() of a record given its Ra() and Dec(),
/// radec2gal(ra / 15, dec, 2000) with l folded into [-180, 180]. Thread-safe.
/// @param[in] raDeg right ascension, **degrees**
/// @param[in] decDeg declination, degrees
/// @param[out] lDeg galactic longitude, degrees, [-180, 180]
/// @param[out] bDeg galactic latitude, degrees
QZC_EXPORT void radecdeg2gal(double raDeg, double decDeg, double* lDeg, double* bDeg);

/// The ICRS road of scramble: quarn2icrs(x, y, gps, u, v, raDeg, decDeg) of QZCIcrs.h bit for
/// bit, Earth orientation by the library's policy (@ref skyframes). Thread-safe.
/// @param[in] x core x in the site plane, metres
/// @param[in] y core y in the site plane, metres
/// @param[in] gps GPS second, with its fraction
/// @param[in] u direction cosine along the plane's x
/// @param[in] v direction cosine along the plane's y
/// @param[out] raDeg ICRS right ascension, degrees, [0, 360)
/// @param[out] decDeg ICRS declination, degrees
QZC_EXPORT void quarnuv2icrs(double x, double y, double gps, double u, double v, double* raDeg,
                             double* decDeg);

/// A road from the site to the sky for scramble: two thread-safe functions. The default is
/// the ICRS road (kQZCExposure::IcrsRoad(), as on every road: @ref skyframes);
/// kQZCExposure::OfDateRoad() is the road of the shower record; kQZCExposure::Road(frame) the
/// road of a TSkyFrame; a caller may plug in any pair of its own.
struct TSkyRoad {
  /// Sky direction (degrees) of local direction (u, v) with core (x, y) at GPS second gps.
  void (*toSky)(double x, double y, double gps, double u, double v, double* raDeg,
                double* decDeg) = &quarnuv2icrs;
  /// Galactic coordinates (degrees) of a direction toSky gave; nullptr: none (l, b not wanted).
  void (*toGalactic)(double raDeg, double decDeg, double* lDeg, double* bDeg) = &icrs2gal;
};

namespace kQZCExposure {

/// The of-date road: quarnuv2radec and radecdeg2gal, the directions of TShowerParams (right
/// ascension [0, 360], galactic l [-180, 180]). Thread-safe.
/// @return the pair of functions
inline TSkyRoad OfDateRoad() {
  TSkyRoad road;
  road.toSky = &quarnuv2radec;
  road.toGalactic = &radecdeg2gal;
  return road;
}

/// The ICRS road, TSkyRoad's default: toSky is quarnuv2icrs, quarn2icrs(x, y, gps, u, v,
/// &raDeg, &decDeg) of QZCIcrs.h bit for bit (the exact site-plane frame at the core, the full
/// IAU 2006/2000A chain, Earth orientation by the library's policy (@ref skyframes), the IERS
/// table in use, UT1 = UTC and no polar motion without one, as TExposure's ICRS road has it);
/// toGalactic is icrs2gal. Right ascension and l in [0, 360); the GPS second keeps its
/// fraction; NaN for what quarn2icrs refuses (NaN or infinite input, |gps| > 1e10,
/// u^2 + v^2 > 1). The scrambled times are the events' own, so the road's node table
/// (QZCIcrs.h) is filled once for the span of the events (about 20 ms for four years on 15
/// threads) and then shared by every set and thread: 0.4 us a scrambled event, 0.8 us when
/// each event has a core of its own (the frame at the core is formed anew), against 0.18 us
/// on the of-date road (bench/bench_exposure.cpp). Thread-safe.
/// @return the pair of functions
QZC_EXPORT TSkyRoad IcrsRoad();

/// The road of a sky frame: IcrsRoad() for TSkyFrame::kICRS, OfDateRoad() for kOfDate.
/// @param[in] frame the frame
/// @return the pair of functions
inline TSkyRoad Road(TSkyFrame frame) {
  return frame == TSkyFrame::kOfDate ? OfDateRoad() : IcrsRoad();
}

}  // namespace kQZCExposure

/// The events to scramble: `count` of them, each an array of `count` values.
struct TScrambleEvents {
  std::size_t count = 0;        ///< number of events
  const double* gps = nullptr;  ///< GPS seconds of the events (required)
  const double* u = nullptr;    ///< direction cosine along the plane's x (required)
  const double* v = nullptr;    ///< direction cosine along the plane's y (required)
  const double* x = nullptr;    ///< core x in the plane, metres; nullptr reads 0
  const double* y = nullptr;    ///< core y in the plane, metres; nullptr reads 0
};

/// Outputs of scramble: each nullptr (not wanted) or sets * count doubles, degrees; set s,
/// event i at index s * count + i.
struct TScrambleSky {
  double* raDeg = nullptr;   ///< right ascension, degrees
  double* decDeg = nullptr;  ///< declination, degrees
  double* lDeg = nullptr;    ///< galactic longitude, through road.toGalactic (must then be set)
  double* bDeg = nullptr;    ///< galactic latitude, through road.toGalactic (must then be set)
};

/// Time scrambling: `sets` isotropic reference sets. In set s, event i keeps its local
/// direction (u_i, v_i) and core (x_i, y_i) and takes the GPS second of event
/// j = scrambleindex(seed, s, i, count), drawn uniformly from all events with replacement;
/// element s * count + i is road.toSky(x_i, y_i, gps_j, u_i, v_i) (and road.toGalactic of
/// it). Reproducible: the same seed gives the same sets bit for bit on any number of threads
/// (counter-based draws). Events with a NaN input give NaN where the road does. The sets need
/// no acceptance, footprint or growth of the array: each keeps the local directions and cores
/// of the data, so their zenith and core distributions are the data's whatever those are.
/// @param[in] events the events (count 0: nothing written)
/// @param[in] sets number of scrambled sets
/// @param[in] seed seed of the draws
/// @param[out] out the wanted outputs
/// @param[in] road sky frame (default: the ICRS road, kQZCExposure::IcrsRoad();
///            kQZCExposure::OfDateRoad() for the road of the shower record)
/// @param[in] threads threads (see the top of the header)
/// @throws std::invalid_argument when gps, u, v or road.toSky is nullptr while count > 0, or
///         lDeg/bDeg is wanted without road.toGalactic, or threads is negative
/// @throws std::length_error when sets * count overflows
QZC_EXPORT void scramble(const TScrambleEvents& events, std::size_t sets, std::uint64_t seed,
                         const TScrambleSky& out, const TSkyRoad& road = TSkyRoad(),
                         int threads = 0);

/// Sets firstSet to firstSet + sets - 1 of scramble alone, for a job split over processes or
/// machines: element (s - firstSet) * count + i of out is element s * count + i of scramble
/// with firstSet + sets sets, bit for bit. scramble(...) is scramblesets(events, 0, ...).
/// @param[in] events the events (all of them: the draws range over every event)
/// @param[in] firstSet the first set computed (the sets' numbers wrap modulo 2^64)
/// @param[in] sets number of sets computed
/// @param[in] seed seed of the draws
/// @param[out] out the wanted outputs, sets * count doubles each
/// @param[in] road sky frame, as for scramble
/// @param[in] threads threads (see the top of the header)
/// Throws as scramble does.
QZC_EXPORT void scramblesets(const TScrambleEvents& events, std::size_t firstSet, std::size_t sets,
                             std::uint64_t seed, const TScrambleSky& out,
                             const TSkyRoad& road = TSkyRoad(), int threads = 0);

/// The draw of scramble: index in [0, count) of the event whose GPS second event `index` of
/// set `set` takes: floor(count * h / 2^64) with h = m(m(m(seed) ^ set) ^ index), m the
/// SplitMix64 step (Steele, Lea and Flood 2014: add 0x9E3779B97F4A7C15, then its mix). The
/// bias against exact uniformity is below count / 2^64. Pure and thread-safe.
/// @param[in] seed seed of the draws
/// @param[in] set index of the scrambled set
/// @param[in] index index of the event within the set
/// @param[in] count number of events
/// @return an index in [0, count); 0 for count 0
QZC_EXPORT std::uint64_t scrambleindex(std::uint64_t seed, std::uint64_t set, std::uint64_t index,
                                       std::uint64_t count);

/// @}

/// @name HEALPix pixel centres
/// @{

/// Centre of a HEALPix pixel in RING ordering (Gorski et al., ApJ 622 (2005) 759, eqs. 4-9):
/// the direction healpy.pix2ang(nside, pixel, lonlat=True) gives, within 1e-12 deg
/// (tests/test_exposure.cpp, python/tests/test_exposure.py). Any nside is allowed, as RING
/// ordering allows (NESTED needs a power of 2). The latitude near the poles comes from the
/// exact 1 - z of the ring, not from asin(z). Pure and thread-safe.
/// @param[in] nside resolution, 1 to 2^29 (else NaN out)
/// @param[in] pixel index, 0 to 12 nside^2 - 1 (else NaN out); rings run from the north pole
///            southwards, pixels within a ring eastwards from longitude 0
/// @param[out] lonDeg longitude of the centre (right ascension on an equatorial map),
///             degrees, [0, 360)
/// @param[out] latDeg latitude of the centre (declination), degrees, (-90, 90)
QZC_EXPORT void healpix2lonlat(std::int64_t nside, std::int64_t pixel, double* lonDeg,
                               double* latDeg);

/// @}

/// @name First harmonic in right ascension
/// @{

/// Result of rayleigh.
struct TRayleigh {
  double amplitude = 0;    ///< r = sqrt(a^2 + b^2)
  double phaseDeg = 0;     ///< right ascension of the maximum, degrees [0, 360)
  double probability = 0;  ///< chance probability of an amplitude >= r from isotropy, exp(-k0)
  double k0 = 0;           ///< effectiveCount * r^2 / 4
  double sigma = 0;        ///< expected error of a and b and of r, sqrt(2 / effectiveCount)
  ///@{
  double a = 0, b = 0;  ///< (2 / W) sum w cos(alpha), (2 / W) sum w sin(alpha), W = sum w
  ///@}
  double count = 0;           ///< number of events N
  double effectiveCount = 0;  ///< W^2 / sum w^2; N for equal weights
  /// Events left out for a NaN or infinite right ascension or weight (TBadEvents::kLeaveOut);
  /// N counts only the others.
  double leftOut = 0;
  /// The first (at most 5) indices of the events left out, in order; -1 past leftOut.
  std::int64_t firstLeftOut[5] = {-1, -1, -1, -1, -1};
};

/// What rayleigh does with an event whose right ascension or weight is NaN or infinite.
enum class TBadEvents {
  kRefuse,   ///< std::invalid_argument naming how many and the first index
  kLeaveOut  ///< left out; TRayleigh::leftOut and firstLeftOut say which
};

/// First-harmonic (Rayleigh) analysis of right ascensions (Linsley, Phys. Rev. Lett. 34 (1975)
/// 1530). Plain: a = (2/N) sum cos(alpha_i), b = (2/N) sum sin(alpha_i), r, phase = atan2(b, a),
/// P(>= r) = exp(-k0), k0 = N r^2 / 4, sigma = sqrt(2/N). Weighted (weights w_i, typically
/// the inverse of the relative exposure at each event, 1/omega(alpha_i), so that the
/// exposure's own modulation is taken out: Mollerach and Roulet, JCAP 0508 (2005) 004; the
/// Pierre Auger Collaboration, Astropart. Phys. 34 (2011) 627): a, b with the weights and W
/// = sum w for N, and the chance probability and sigma with the effective count W^2 / sum w^2
/// in place of N, the count whose variance the weighted sums have under isotropy.
/// @param[in] raDeg `count` right ascensions, degrees
/// @param[in] count number of events
/// @param[in] weights nullptr (all 1) or `count` weights >= 0
/// @param[in] bad what a NaN or infinite right ascension or weight does: refused (default) or
///            the event left out and reported in the result, never a silent NaN
/// @return the harmonic; every field but count and leftOut NaN when the weights add up to 0
///         (count 0 included) or their squares overflow
/// @throws std::invalid_argument for a negative weight, or a NaN or infinite right ascension
///         or weight under TBadEvents::kRefuse, naming how many and the first index
QZC_EXPORT TRayleigh rayleigh(const double* raDeg, std::size_t count,
                              const double* weights = nullptr,
                              TBadEvents bad = TBadEvents::kRefuse);

/// @}

/// @}

#endif
