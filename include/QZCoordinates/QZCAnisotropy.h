/// @file
/// QZCAnisotropy: the sums behind the anisotropy maps and fits (@ref anisotropy).

/** @addtogroup anisotropy
@details
  - lima: the significance of an on-source excess over a background measured with a known
    exposure ratio, Li & Ma (ApJ 272 (1983) 317) eq. 17;
  - healpixdiscsums: the top-hat smoothing of HEALPix maps, each pixel the sum of the pixels
    whose centres lie within a disc about its centre (healpy.query_disc with inclusive=False);
  - directionmoments: the weighted zeroth, first and second moments of arrival directions
    (unit vectors), the sums of the dipole's reconstruction by exposure-weighted moments
    (Sommers, Astropart. Phys. 14 (2001) 271; Aublin & Parizot, A&A 441 (2005) 407).

The fits themselves (the dipole's linear system and its uncertainties, the East-West method,
the harmonics, the power spectrum) are in the Python module (qzcoordinates), on these sums.

Conventions: angles in degrees, right ascension in degrees, HEALPix maps in RING ordering
(healpix2lonlat of QZCExposure.h gives the pixel centres).

Threads: every function here may be called from several threads at once. healpixdiscsums and
directionmoments run on `threads` threads of the library's pool (0: the library's default,
QZCThreads.h; negative: std::invalid_argument); their results are the same bit for bit
whatever the thread count.
*/
#ifndef QZC_QZCANISOTROPY_H
#define QZC_QZCANISOTROPY_H

#include <cstddef>
#include <cstdint>

#include "QZCExport.h"

/// @addtogroup anisotropy
/// @{

/// Significance of an excess, Li & Ma (ApJ 272 (1983) 317) eq. 17: nOn events counted on
/// source, nOff off source with alpha = on exposure / off exposure,
///   S = sign(nOn - alpha nOff) sqrt(2) { nOn ln[(1 + alpha) / alpha * nOn / (nOn + nOff)]
///       + nOff ln[(1 + alpha) nOff / (nOn + nOff)] }^(1/2),
/// the square root of twice the log-likelihood ratio of a common Poisson rate against separate
/// ones, signed: positive for an excess. A term with a count of 0 is its limit, 0.
/// Counts need not be whole (smoothed or weighted maps).
/// @param[in] nOn events on source, >= 0
/// @param[in] nOff events off source, >= 0
/// @param[in] alpha on exposure over off exposure, > 0 and finite
/// @return S; NaN for a negative, NaN or infinite count or an alpha out of range
QZC_EXPORT double lima(double nOn, double nOff, double alpha);

/// Top-hat smoothing of HEALPix maps in RING ordering: out[p] = the sum of map[q] over every
/// pixel q whose centre lies within radiusDeg of the centre of p (the pixels that
/// healpy.query_disc(nside, centre of p, radius, inclusive=False) gives), for each of
/// `mapCount` maps at once. The centres are healpix2lonlat's; a centre at exactly the radius
/// counts in or out as the rounding of cos(angle) >= cos(radius) goes.
/// Cost: about 12 nside^2 times the pixels of the band |dec - dec_p| <= radiusDeg per map;
/// 0.1 s for nside 64, 20 deg on one core of a desktop (bench/bench_anisotropy.cpp).
/// @param[in] nside resolution, 1 to 1024 (else std::invalid_argument)
/// @param[in] radiusDeg disc radius, degrees, [0, 180] (else std::invalid_argument)
/// @param[in] maps mapCount maps one after the other, 12 nside^2 values each; NaN spreads
///            into every disc that holds it
/// @param[in] mapCount number of maps
/// @param[out] out mapCount maps in the same layout (not overlapping maps)
/// @param[in] threads thread count (see the top of the header)
QZC_EXPORT void healpixdiscsums(std::int64_t nside, double radiusDeg, const double* maps,
                                std::size_t mapCount, double* out, int threads = 0);

/// Weighted moments of arrival directions n = (cos dec cos ra, cos dec sin ra, sin dec).
struct TDirectionMoments {
  double count = 0;       ///< number of directions summed
  double sumW = 0;        ///< sum of w
  double sumW2 = 0;       ///< sum of w^2
  double sumWn[3] = {};   ///< sum of w n (x, y, z)
  double sumWnn[6] = {};  ///< sum of w n n^T: xx, xy, xz, yy, yz, zz
};

/// Weighted moments of `count` directions (TDirectionMoments): the sums of the dipole's
/// reconstruction from events (weights 1, or the inverse of the exposure for Sommers'
/// estimator) and from an exposure map (weights the exposure times the pixel's solid angle).
/// Summed in blocks of 65536 directions in order, the blocks' sums then added in order: the
/// same bits on any thread count.
/// @param[in] raDeg, decDeg `count` directions, degrees; dec in [-90, 90]
/// @param[in] weights nullptr (every weight 1) or `count` weights
/// @param[in] count number of directions
/// @param[in] threads thread count (see the top of the header)
/// @return the sums; std::invalid_argument naming the first index for a NaN or infinite
///         direction or weight, or a declination outside [-90, 90]
QZC_EXPORT TDirectionMoments directionmoments(const double* raDeg, const double* decDeg,
                                              const double* weights, std::size_t count,
                                              int threads = 0);

/// @}

#endif
