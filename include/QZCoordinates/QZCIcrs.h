/// @file
/// QZCIcrs: the sky in the standard frame. Horizontal and site-plane directions to the ICRS
/// and back at a GPS second, and galactic and supergalactic coordinates defined on the ICRS
/// (@ref icrs).

/** @addtogroup icrs
@details
A second road beside the fixed functions of QZClibrary.h (azel2radec, quarn2radec,
radec2gal, ...), which give the mean equator and equinox of the date without precession,
nutation or aberration and stay as they are. This one gives what astropy's AltAz -> ICRS
gives with pressure 0: the full IAU 2006/2000A chain of ERFA, the IAU's reference
implementation (eraApco's context, eraAtoiq / eraAticq and their inverses) - Earth
rotation angle, polar motion, CIO-based precession-nutation, annual and diurnal aberration
and light deflection by the Sun; no refraction. A direction is that of a source at
infinite distance; ICRS right ascension and declination are barycentric (astrometric).

Time. The instant is a GPS second, a double (fractions of a second count; an integer GPS
second such as TShowerParams::fGPSSecond converts exactly). TT = GPS + 51.184 s exactly.
UTC comes from the library's leap-second table (kVornUtil::LeapVal, so a leap second added
to the table moves this road too), UT1 = UTC + DUT1. During a leap second (23:59:60) UTC,
and with DUT1 = 0 UT1, repeats the next second.

Earth orientation. Each observer function takes a trailing `const TEarthOrientation* eop`:
nullptr means "not given": the values of the IERS table in use at the instant
(QZCEarthOrientation.h, kEOP::AtGPS: interpolated inside it, its first or last row held
outside), DUT1 = 0 and no polar motion when no table is loaded. Left at 0, DUT1
(at most 0.9 s) costs up to 13.5 arcsec in right ascension and polar motion (a few tenths
of an arcsecond) as much on the sky; [docs/accuracy.md](@ref accuracy-the-icrs-road)
measures both.

Angles and units (every angle in degrees):
  - right ascension and declination of the ICRS, galactic (l, b) and supergalactic
    (sgl, sgb): **degrees, never hours**; longitudes (ra, l, sgl) in [0, 360);
  - **azimuth of the azel functions**: the library's horizontal convention, as azel2radec:
    **counted from the south, positive towards the west** (south 0, west 90, north 180,
    east 270; this is **not** astropy's or ERFA's azimuth, which run from the north through
    the east: az_here = az_astropy + 180 mod 360); elevation above the horizon, no
    refraction; observer latitude north positive, longitude east positive, WGS-84;
  - site plane (quarn functions): (u, v) the direction cosines of the arrival direction
    along the plane's x and y axes (as TShowerParams::fU, fV), (x, y) the core in metres;
    zenith angle from the local vertical; site-plane azimuth from the x axis towards the
    y axis (as TShowerParams::Phi).

The exact site-plane frame. A shower's (u, v) are turned into the local horizontal frame at
its core: the core's geodetic position from xy2ne and UTMtoLL (WGS-84, zone 19H), the
plane's x axis at the bearing 90 deg - atan(0.00252 / 1.000603) + gamma clockwise from true
north, gamma the UTM grid's meridian convergence at the core (transverse Mercator series to
the fifth power of the longitude offset: below 1 µas within 1 deg of the central meridian),
and zenith angle asin(sqrt(u^2 + v^2)) (the plane's map is conformal: angles are kept). The
observer stands at the plane's reference height, 1400 m above the ellipsoid. quarn2radec,
by contrast, takes the plane's axes as east and north: at the origin that costs 25 mas,
20 km away some 7 arcmin ([docs/accuracy.md](@ref accuracy-the-shower-chain)).

The frame at a core. Built exactly, the frame above costs some 250 ns, and showers come each
at its own core. So quarn2icrs, icrs2quarn and the true azimuth of showers2sky and sky2local
take it, for cores with |x| and |y| up to 100 km (every core qzc accepts), from a field fitted
to it once per process (about 0.4 ms, on first use): the changes of the core's latitude,
longitude and axis bearing from the origin's as polynomials of degree 7 in x and y, the
geocentric position of degree 4; some 60 ns a core. Over that square the ICRS direction
departs from the exact frame's by at most 1.4e-15 rad (3e-7 mas; tests/test_site_field.cpp,
against the 0.001 mas it is held to). Against the exact frame right ascension and declination
change in their last digits (over 200 000 showers at such cores, 40 to 80 % of them, by 1 to
3 ulps in the median; the direction by at most 2.7e-15 rad), the true azimuth by up to 2
ulps of 360.
At the origin (x = y = 0) and beyond the square the frame is the exact one, bit for bit;
quarn2azel and azel2quarn always build it exactly.

Accuracy ([docs/accuracy.md](@ref accuracy-the-icrs-road) and
[docs/accuracy-icrs.md](@ref accuracy-icrs), measured 1980 to 2050 over the sky above the
horizon): against astropy's AltAz -> ICRS with pressure 0 and the same Earth
orientation within 1 mas (measured 1.3 µas); against the uncached ERFA chain within 0.1 mas
(measured 3 µas: what the interpolated context below adds); each inverse undoes its forward
function within 0.01 mas (measured 1.3 µas); the site-plane frame agrees with GeographicLib's
UTM and convergence within 0.1 mas (measured 6 nano-arcseconds); the galactic functions are
ERFA's. Within the Sun's disc light deflection is damped as ERFA's eraLdsun does (astropy
damps it otherwise, up to 0.2 arcsec apart there).

Input out of range. NaN or infinite input, a GPS second beyond +-1e10 (before 1663 or after
2297), or u^2 + v^2 > 1 gives NaN in every output; nothing throws. The outputs go through
the pointers, which must point to writable doubles.

Threads and cost. Every function is thread-safe. The slowly varying part of the astrometric
context is kept at nodes (precession-nutation every day of TT, the Earth's ephemeris every
two days) in one table for the whole process, filled lock-free as instants need it: a node
costs about 45 µs once, some 70 µs per day of data, and stays for the life of the process
(some 2 MB if all of 1980 to 2050 is met). An instant days away from every other one
converted needs 18 nodes of its own (0.8 ms); a run of showers meets each node once
(kQZC::PrepareIcrs computes those of many instants ahead, on several threads). Each thread
also keeps its last observer (core or site) and its last instant, so that runs of directions
at one instant share the instant's work. None of this ever changes an answer.
With the nodes of its instant there, a conversion costs a few hundred nanoseconds,
1.5 to 2 times TShowerParams::Ra (bench/bench_icrs.cpp).
*/
#ifndef QZC_QZCICRS_H
#define QZC_QZCICRS_H

#include <cstddef>

#include "QZCExport.h"

/// @addtogroup icrs
/// @{

/// Earth orientation parameters of an instant, as the IERS publishes them.
struct TEarthOrientation {
  double fDUT1 = 0;  ///< UT1 - UTC in seconds, |DUT1| <= 0.9 s by the definition of UTC
  double fXp = 0;    ///< polar motion x in arcseconds (the IERS's x_p)
  double fYp = 0;    ///< polar motion y in arcseconds (the IERS's y_p)
};

/// @name Horizontal and ICRS
/// @{

/// Horizontal direction of an observer to ICRS right ascension and declination.
/// @param[in] lat geodetic latitude (WGS-84), degrees, north positive
/// @param[in] lon longitude, degrees, east positive
/// @param[in] heightM height above the ellipsoid, metres
/// @param[in] az azimuth in degrees **from the south, positive towards the west** (azel2radec's)
/// @param[in] el elevation in degrees (negative below the horizon), without refraction
/// @param[in] gps GPS second of the instant (fractions allowed)
/// @param[out] raDeg ICRS right ascension, degrees, [0, 360)
/// @param[out] decDeg ICRS declination, degrees, [-90, 90]
/// @param[in] eop Earth orientation, or nullptr for none given (the IERS table's, or 0)
QZC_EXPORT void azel2icrs(double lat, double lon, double heightM, double az, double el, double gps,
                          double* raDeg, double* decDeg, const TEarthOrientation* eop = nullptr);

/// ICRS right ascension and declination to the horizontal direction of an observer: the
/// inverse of azel2icrs (within 0.01 mas).
/// @param[in] lat geodetic latitude (WGS-84), degrees, north positive
/// @param[in] lon longitude, degrees, east positive
/// @param[in] heightM height above the ellipsoid, metres
/// @param[in] raDeg ICRS right ascension, degrees
/// @param[in] decDeg ICRS declination, degrees
/// @param[in] gps GPS second of the instant (fractions allowed)
/// @param[out] az azimuth in degrees **from the south, positive towards the west**, [0, 360)
/// @param[out] el elevation in degrees, [-90, 90], without refraction
/// @param[in] eop Earth orientation, or nullptr for none given (the IERS table's, or 0)
QZC_EXPORT void icrs2azel(double lat, double lon, double heightM, double raDeg, double decDeg,
                          double gps, double* az, double* el,
                          const TEarthOrientation* eop = nullptr);

/// @}

/// @name Site plane and ICRS
/// @{

/// A shower's arrival direction in the site plane to ICRS right ascension and declination,
/// in the local frame at its core (see the header's introduction: exact at the origin and
/// beyond 100 km, within 1.4e-15 rad of it from the field fitted over the square between).
/// @param[in] x core x in the site plane, metres
/// @param[in] y core y in the site plane, metres
/// @param[in] gps GPS second of the event (fractions allowed)
/// @param[in] u direction cosine along the plane's x axis (TShowerParams::fU)
/// @param[in] v direction cosine along the plane's y axis (TShowerParams::fV); u^2 + v^2 <= 1
/// @param[out] raDeg ICRS right ascension, degrees, [0, 360)
/// @param[out] decDeg ICRS declination, degrees, [-90, 90]
/// @param[in] eop Earth orientation, or nullptr for none given (the IERS table's, or 0)
QZC_EXPORT void quarn2icrs(double x, double y, double gps, double u, double v, double* raDeg,
                           double* decDeg, const TEarthOrientation* eop = nullptr);

/// ICRS right ascension and declination to the direction seen from a site-plane point: the
/// inverse of quarn2icrs (within 0.01 mas). Below the horizon the zenith angle exceeds 90 deg
/// and (u, v) are still the direction's components along the plane's axes.
/// @param[in] x point x in the site plane, metres
/// @param[in] y point y in the site plane, metres
/// @param[in] gps GPS second of the instant (fractions allowed)
/// @param[in] raDeg ICRS right ascension, degrees
/// @param[in] decDeg ICRS declination, degrees
/// @param[out] u direction cosine along the plane's x axis
/// @param[out] v direction cosine along the plane's y axis
/// @param[out] zenithDeg zenith angle from the local vertical, degrees, [0, 180]
/// @param[out] azimuthDeg site-plane azimuth from x towards y, degrees, [-180, 180]
/// @param[in] eop Earth orientation, or nullptr for none given (the IERS table's, or 0)
QZC_EXPORT void icrs2quarn(double x, double y, double gps, double raDeg, double decDeg, double* u,
                           double* v, double* zenithDeg, double* azimuthDeg,
                           const TEarthOrientation* eop = nullptr);

/// A site-plane direction at a core to the true horizontal direction there, with the core's
/// geodetic position: the frame of quarn2icrs without the sky.
/// @param[in] x core x in the site plane, metres
/// @param[in] y core y in the site plane, metres
/// @param[in] u direction cosine along the plane's x axis
/// @param[in] v direction cosine along the plane's y axis; u^2 + v^2 <= 1
/// @param[out] lat the core's geodetic latitude (WGS-84), degrees
/// @param[out] lon the core's longitude, degrees
/// @param[out] az azimuth in degrees **from the south, positive towards the west**, [0, 360)
/// @param[out] el elevation in degrees, 90 - asin(sqrt(u^2 + v^2)) in degrees
QZC_EXPORT void quarn2azel(double x, double y, double u, double v, double* lat, double* lon,
                           double* az, double* el);

/// A true horizontal direction at a site-plane point to the plane's direction cosines there:
/// the inverse of quarn2azel.
/// @param[in] x point x in the site plane, metres
/// @param[in] y point y in the site plane, metres
/// @param[in] az azimuth in degrees **from the south, positive towards the west**
/// @param[in] el elevation in degrees
/// @param[out] u direction cosine along the plane's x axis
/// @param[out] v direction cosine along the plane's y axis
QZC_EXPORT void azel2quarn(double x, double y, double az, double el, double* u, double* v);

/// @}

/// @name Galactic and supergalactic
/// Galactic: the IAU 1958 system as realised on the ICRS (Hipparcos, ESA 1997), ERFA's
/// eraIcrs2g and eraG2icrs. Supergalactic: de Vaucouleurs et al. (1976, RC2) as defined on the
/// galactic frame, north supergalactic pole at l = 47.37, b = 6.32 deg and the origin of sgl at
/// l = 137.37, b = 0 deg (astropy's Supergalactic frame). Pure and thread-safe; NaN or
/// infinite input gives NaN outputs.
/// @{

/// ICRS to galactic.
/// @param[in] raDeg ICRS right ascension, degrees
/// @param[in] decDeg ICRS declination, degrees
/// @param[out] lDeg galactic longitude, degrees, [0, 360)
/// @param[out] bDeg galactic latitude, degrees, [-90, 90]
QZC_EXPORT void icrs2gal(double raDeg, double decDeg, double* lDeg, double* bDeg);

/// Galactic to ICRS.
/// @param[in] lDeg galactic longitude, degrees
/// @param[in] bDeg galactic latitude, degrees
/// @param[out] raDeg ICRS right ascension, degrees, [0, 360)
/// @param[out] decDeg ICRS declination, degrees, [-90, 90]
QZC_EXPORT void gal2icrs(double lDeg, double bDeg, double* raDeg, double* decDeg);

/// Galactic to supergalactic.
/// @param[in] lDeg galactic longitude, degrees
/// @param[in] bDeg galactic latitude, degrees
/// @param[out] sglDeg supergalactic longitude, degrees, [0, 360)
/// @param[out] sgbDeg supergalactic latitude, degrees, [-90, 90]
QZC_EXPORT void gal2supergal(double lDeg, double bDeg, double* sglDeg, double* sgbDeg);

/// Supergalactic to galactic.
/// @param[in] sglDeg supergalactic longitude, degrees
/// @param[in] sgbDeg supergalactic latitude, degrees
/// @param[out] lDeg galactic longitude, degrees, [0, 360)
/// @param[out] bDeg galactic latitude, degrees, [-90, 90]
QZC_EXPORT void supergal2gal(double sglDeg, double sgbDeg, double* lDeg, double* bDeg);

/// ICRS to supergalactic (through the galactic frame).
/// @param[in] raDeg ICRS right ascension, degrees
/// @param[in] decDeg ICRS declination, degrees
/// @param[out] sglDeg supergalactic longitude, degrees, [0, 360)
/// @param[out] sgbDeg supergalactic latitude, degrees, [-90, 90]
QZC_EXPORT void icrs2supergal(double raDeg, double decDeg, double* sglDeg, double* sgbDeg);

/// Supergalactic to ICRS (through the galactic frame).
/// @param[in] sglDeg supergalactic longitude, degrees
/// @param[in] sgbDeg supergalactic latitude, degrees
/// @param[out] raDeg ICRS right ascension, degrees, [0, 360)
/// @param[out] decDeg ICRS declination, degrees, [-90, 90]
QZC_EXPORT void supergal2icrs(double sglDeg, double sgbDeg, double* raDeg, double* decDeg);

/// @}

/// @name Many instants
/// @{

namespace kQZC {

/// Computes ahead the slowly varying context (the nodes) that conversions at the instants
/// gps[0], gps[step], ... will need, on up to QZC_NUM_THREADS threads (unset: the hardware's),
/// so that a loop over them does not compute its nodes one at a time on its own thread: for
/// instants spread over days, the first pass over them then costs what later ones cost. Worth
/// it from some hundreds of instants over more than a few days; below 256 instants or 32
/// nodes missing it does nothing (a pass over instants whose nodes are there costs a few ns
/// each). The batch calls of QZCBatch.h and the module qzcoordinates call it
/// themselves. Changes no answer; thread-safe; nothing throws (where threads cannot start, the
/// nodes come as the instants need them).
/// @param[in] gps GPS seconds (NaN, infinite and |gps| > 1e10 are passed over)
/// @param[in] count number of instants
/// @param[in] step distance between two instants in the array, elements (0: one instant)
QZC_EXPORT void PrepareIcrs(const double* gps, std::size_t count, std::ptrdiff_t step = 1);

}  // namespace kQZC

/// @}

/// @}

#endif
