"""Anisotropy maps and fits: smoothed maps, Li & Ma significance, the dipole, the East-West
method, harmonics in right ascension and the angular power spectrum.

The sums over many pixels and events run in C++ on the library's threads (QZCAnisotropy.h);
healpy gives the pixel geometry and the spherical harmonics, scipy the distributions."""

import math

import numpy as np

from . import _core
from ._exposure import _healpy


# --- Arguments --------------------------------------------------------------------------------

def _finite_weights(function, weights, count):
    """weights as float64 of `count` values, or a ValueError naming the bad ones."""
    if weights is None:
        return None
    w = np.broadcast_to(np.asarray(weights, dtype=float).ravel(), (count,))
    bad = np.flatnonzero(~np.isfinite(w))
    if bad.size:
        first = ", ".join(str(i) for i in bad[:5])
        raise ValueError(f"{function}: {bad.size} weights are NaN or infinite (the first at "
                         f"index {first})")
    return np.ascontiguousarray(w)


def _directions(function, ra_deg, dec_deg):
    ra = np.ascontiguousarray(np.asarray(ra_deg, dtype=float).ravel())
    dec = np.ascontiguousarray(np.asarray(dec_deg, dtype=float).ravel())
    if ra.shape != dec.shape:
        raise ValueError(f"{function}: ra_deg and dec_deg hold {ra.size} and {dec.size} values")
    bad = np.flatnonzero(~(np.isfinite(ra) & (np.abs(dec) <= 90)))
    if bad.size:
        first = ", ".join(str(i) for i in bad[:5])
        raise ValueError(f"{function}: {bad.size} directions are NaN, infinite or out of range "
                         f"(the first at index {first})")
    return ra, dec


def _exposure_map(function, exposure):
    healpy = _healpy()
    e = np.asarray(exposure, dtype=float).ravel()
    if not healpy.isnpixok(e.size):
        raise ValueError(f"{function}: exposure must be a HEALPix map (12 nside^2 values), not "
                         f"{e.size} values")
    if not np.all(np.isfinite(e)) or np.any(e < 0) or not np.any(e > 0):
        raise ValueError(f"{function}: the exposure map must be finite, >= 0 and not 0 "
                         "everywhere")
    return healpy.npix2nside(e.size), e


def _ring(maps, nest):
    """Maps in RING order (the C++ sums' order)."""
    if not nest:
        return maps
    healpy = _healpy()
    return np.atleast_2d(healpy.reorder(maps, n2r=True))


# --- Maps -------------------------------------------------------------------------------------

def smooth_map(maps, radius_deg, nest=False, threads=None):
    """Top-hat smoothing of HEALPix maps: each pixel the sum over a disc about its centre.

    Pixel p of the result is the sum of the pixels whose centres lie within radius_deg of the
    centre of p: the pixels healpy.query_disc(nside, centre, radius, inclusive=False) gives.
    The sums are C++ (healpixdiscsums) on the library's threads.

    Parameters
    ----------
    maps : array_like, shape (12 nside^2,) or (k, 12 nside^2)
        One map or k maps of one nside.
    radius_deg : float
        Disc radius, degrees, [0, 180].
    nest : bool
        The maps are in NESTED ordering (and so is the result); default RING.
    threads : int, optional
        Thread count; None or 0: set_num_threads' count, else all cores. The result does not
        depend on it.

    Returns
    -------
    ndarray
        The disc sums, of the maps' shape.

    Raises
    ------
    ValueError
        A map that is not a HEALPix map, nside above 1024, or a radius out of range.

    Examples
    --------
    >>> m = np.zeros(48); m[0] = 1.0
    >>> s = qz.smooth_map(m, 40.0)
    >>> print(s.sum(), s[0])
    5.0 1.0
    """
    healpy = _healpy()
    m = np.asarray(maps, dtype=float)
    stack = np.atleast_2d(m)
    if stack.ndim != 2 or not healpy.isnpixok(stack.shape[1]):
        raise ValueError("smooth_map: maps must be of shape (12 nside^2,) or (k, 12 nside^2)")
    nside = healpy.npix2nside(stack.shape[1])
    out = _core._disc_sums(nside, float(radius_deg), _ring(stack, nest), threads)
    if nest:
        out = np.atleast_2d(healpy.reorder(out, r2n=True))
    return out.reshape(m.shape)


def excess_maps(ra_deg, dec_deg, exposure, radius_deg, weights=None, nest=False, threads=None):
    """Counts, expected counts, relative excess, flux and Li & Ma significance on a disc.

    The events are counted in the pixels of the exposure map's nside; both maps are summed
    over a disc of radius_deg about every pixel (smooth_map). The expected count on a disc is
    the events' total times its share of the exposure (N E_on / E_total), the relative excess
    N_on / expected - 1, the flux N_on / (E_on * pixel solid angle) (events per unit of the
    exposure per steradian: per km^2 yr sr for an absolute exposure), and the significance
    Li & Ma (1983) eq. 17 with n_off = N - N_on off the disc and alpha = E_on / (E_total -
    E_on).

    Parameters
    ----------
    ra_deg, dec_deg : array_like
        Event directions in DEGREES, of the exposure map's frame.
    exposure : array_like, shape (12 nside^2,)
        Exposure map (relative or absolute; exposure_map()), which sets nside.
    radius_deg : float
        Disc radius, degrees.
    weights : array_like, optional
        A weight per event (default 1); NaN or infinite weights are refused.
    nest : bool
        The exposure map is in NESTED ordering (and so are the results).
    threads : int, optional
        As in smooth_map.

    Returns
    -------
    dict of ndarray
        "counts", "expected", "excess", "flux", "significance", each a map of the exposure's
        shape; NaN where the disc has no exposure.

    Raises
    ------
    ValueError
        Bad directions, weights or exposure map (the message names them).

    Examples
    --------
    >>> e = qz.exposure_map(8, 60.0, frame="of-date")
    >>> m = qz.excess_maps([100.0, 101.0, 250.0], [-30.0, -31.0, -60.0], e, 10.0)
    >>> sorted(m)
    ['counts', 'excess', 'expected', 'flux', 'significance']
    >>> print(m["counts"].max())
    2.0
    """
    healpy = _healpy()
    ra, dec = _directions("excess_maps", ra_deg, dec_deg)
    nside, e = _exposure_map("excess_maps", exposure)
    w = _finite_weights("excess_maps", weights, ra.size)
    pixels = healpy.ang2pix(nside, ra, dec, nest=nest, lonlat=True)
    counts = np.bincount(pixels, weights=w, minlength=e.size).astype(float)
    on, e_on = smooth_map(np.vstack([counts, e]), radius_deg, nest=nest, threads=threads)
    total, e_total = counts.sum(), e.sum()
    with np.errstate(divide="ignore", invalid="ignore"):
        seen = e_on > 0
        expected = np.where(seen, total * e_on / e_total, np.nan)
        excess = on / expected - 1
        flux = np.where(seen, on / (e_on * healpy.nside2pixarea(nside)), np.nan)
        alpha = np.where(seen, e_on / (e_total - e_on), np.nan)
        significance = np.where(seen, _core.lima(on, total - on, alpha), np.nan)
    return {"counts": on, "expected": expected, "excess": excess, "flux": flux,
            "significance": significance}


def significance_map(nside, ra_deg, dec_deg, exposure, radius_deg, weights=None, nest=False,
                     threads=None):
    """Li & Ma (1983) eq. 17 significance of the events on a disc about every pixel.

    The on-region of a pixel is the disc of radius_deg about its centre, the off-region the
    rest of the sky, alpha the disc's exposure over the rest's (excess_maps()). Under isotropy
    the pixel significances follow N(0, 1) where the disc's expected count is not small.

    Parameters
    ----------
    nside : int
        HEALPix resolution of the map; the exposure map must be of this nside.
    ra_deg, dec_deg : array_like
        Event directions in DEGREES, of the exposure map's frame.
    exposure : array_like, shape (12 nside^2,)
        Exposure map (exposure_map()).
    radius_deg : float
        Disc radius, degrees.
    weights, nest, threads
        As in excess_maps.

    Returns
    -------
    ndarray, shape (12 nside^2,)
        Signed significance (standard deviations, no unit); NaN where the disc has no exposure.

    Raises
    ------
    ValueError
        An exposure map of another nside, bad directions or weights.

    Examples
    --------
    >>> e = qz.exposure_map(4, 60.0, frame="of-date")
    >>> s = qz.significance_map(4, [10.0, 12.0], [-40.0, -41.0], e, 20.0)
    >>> print(s.shape, np.nanargmax(s) == qz.counts_map(4, [10.0], [-40.0]).argmax())
    (192,) True
    """
    healpy = _healpy()
    if healpy.nside2npix(nside) != np.size(exposure):
        raise ValueError(f"significance_map: the exposure map holds {np.size(exposure)} pixels, "
                         f"not the {healpy.nside2npix(nside)} of nside {nside}")
    return excess_maps(ra_deg, dec_deg, exposure, radius_deg, weights=weights, nest=nest,
                       threads=threads)["significance"]


# --- Dipole -----------------------------------------------------------------------------------

def _chi2_3_sf(q):
    """P(chi^2 with 3 degrees of freedom >= q)."""
    q = max(float(q), 0.0)
    return math.erfc(math.sqrt(q / 2)) + math.sqrt(2 * q / math.pi) * math.exp(-q / 2)


def _dipole_result(d, cov, count, method):
    amplitude = float(np.linalg.norm(d))
    ra = math.degrees(math.atan2(d[1], d[0])) % 360.0
    dec = math.degrees(math.asin(max(-1.0, min(1.0, d[2] / amplitude)))) if amplitude else 0.0
    # First-order propagation of the vector's covariance to amplitude and direction.
    rho2 = d[0] ** 2 + d[1] ** 2
    j_amp = d / amplitude if amplitude else np.zeros(3)
    j_ra = np.array([-d[1], d[0], 0.0]) / rho2 if rho2 else np.zeros(3)
    j_dec = (np.array([-d[0] * d[2], -d[1] * d[2], rho2]) / (amplitude ** 2 * math.sqrt(rho2))
             if rho2 else np.zeros(3))
    try:
        q = float(d @ np.linalg.solve(cov, d))
    except np.linalg.LinAlgError:
        q = float("nan")
    return {
        "amplitude": amplitude,
        "ra_deg": ra,
        "dec_deg": dec,
        "sigma_amplitude": math.sqrt(j_amp @ cov @ j_amp),
        "sigma_ra_deg": math.degrees(math.sqrt(j_ra @ cov @ j_ra)),
        "sigma_dec_deg": math.degrees(math.sqrt(j_dec @ cov @ j_dec)),
        "vector": d,
        "covariance": cov,
        "probability": _chi2_3_sf(q) if math.isfinite(q) else float("nan"),
        "count": count,
        "method": method,
    }


def dipole(ra_deg, dec_deg, exposure, weights=None, method="moments", nest=False, threads=None):
    """The 3-D dipole of arrival directions under a partial-sky exposure.

    The flux is taken as Phi0 (1 + D . n). Methods:

    - "moments" (default): Aublin & Parizot (A&A 441 (2005) 407): the events' mean direction
      m = sum w n / sum w is, in expectation, (M1 + M2 D) / (M0 + M1 . D), with M0, M1, M2
      the exposure's zeroth, first and second moments over the sky (the map's pixels); solved
      for D as the linear system (M2 - m M1^T) D = m M0 - M1. Any exposure that is not zero
      everywhere.
    - "sommers": Sommers (Astropart. Phys. 14 (2001) 271): each event weighted by the inverse
      of the exposure in its pixel, D = 3 sum(n / omega) / sum(1 / omega); it needs an
      exposure above 0 on the whole sky.

    Uncertainties: the covariance of the mean direction (its sample covariance over N_eff =
    (sum w)^2 / sum w^2 events) carried through the estimator to first order; the amplitude's
    and direction's from it. probability: P(chi^2_3 >= D^T C^-1 D), the chance of so large a
    dipole from isotropy.

    Parameters
    ----------
    ra_deg, dec_deg : array_like
        Event directions in DEGREES, of the exposure map's frame.
    exposure : array_like, shape (12 nside^2,)
        Exposure map (exposure_map()), relative or absolute.
    weights : array_like, optional
        A weight per event (default 1); NaN or infinite weights raise ValueError.
    method : {"moments", "sommers"}
    nest : bool
        The exposure map is in NESTED ordering.
    threads : int, optional
        Threads of the C++ sums; the result does not depend on it.

    Returns
    -------
    dict
        "amplitude" (the norm of D), "ra_deg", "dec_deg" its direction (degrees), "sigma_amplitude",
        "sigma_ra_deg", "sigma_dec_deg", "vector" D (x, y, z), "covariance" (3 x 3),
        "probability", "count", "method".

    Raises
    ------
    ValueError
        Bad directions, weights, exposure or method; "sommers" with an exposure that is 0
        somewhere.

    Examples
    --------
    >>> e = qz.exposure_map(16, 60.0, frame="of-date")
    >>> rng = np.random.default_rng(5)
    >>> ra, dec = rng.uniform(0, 360, 2000), np.degrees(np.arcsin(rng.uniform(-1, 0.4, 2000)))
    >>> d = qz.dipole(ra, dec, e)
    >>> sorted(d)[:4]
    ['amplitude', 'count', 'covariance', 'dec_deg']
    """
    healpy = _healpy()
    ra, dec = _directions("dipole", ra_deg, dec_deg)
    nside, e = _exposure_map("dipole", exposure)
    w = _finite_weights("dipole", weights, ra.size)
    if ra.size == 0:
        raise ValueError("dipole: no events")
    if method == "moments":
        pra, pdec = healpy.pix2ang(nside, np.arange(e.size), nest=nest, lonlat=True)
        sky = _core._direction_moments(pra, pdec, e, threads)
        ev = _core._direction_moments(ra, dec, w, threads)
        m0, m1, m2 = sky["sum_w"], sky["sum_wn"], sky["sum_wnn"]
        mean = ev["sum_wn"] / ev["sum_w"]
        a = m2 - np.outer(mean, m1)
        d = np.linalg.solve(a, mean * m0 - m1)
        n_eff = ev["sum_w"] ** 2 / ev["sum_w2"]
        cov_mean = (ev["sum_wnn"] / ev["sum_w"] - np.outer(mean, mean)) / n_eff
        jac = (m0 + m1 @ d) * np.linalg.inv(a)
        cov = jac @ cov_mean @ jac.T
    elif method == "sommers":
        if np.any(e <= 0):
            raise ValueError("dipole: method \"sommers\" needs an exposure above 0 on the whole "
                             "sky; use \"moments\"")
        u = 1.0 / e[healpy.ang2pix(nside, ra, dec, nest=nest, lonlat=True)]
        if w is not None:
            u = u * w
        s1 = _core._direction_moments(ra, dec, u, threads)
        s2 = _core._direction_moments(ra, dec, u * u, threads)
        d = 3 * s1["sum_wn"] / s1["sum_w"]
        c = d / 3
        # Var of the ratio estimator: sum u^2 (n - c)(n - c)^T / (sum u)^2, times 9.
        spread = s2["sum_wnn"] - np.outer(s2["sum_wn"], c) - np.outer(c, s2["sum_wn"]) \
            + s2["sum_w"] * np.outer(c, c)
        cov = 9 * spread / s1["sum_w"] ** 2
    else:
        raise ValueError(f'dipole: method must be "moments" or "sommers", not {method!r}')
    return _dipole_result(d, cov, ra.size, method)


def dipole_harmonics(ra_deg, dec_deg, azimuth_deg, zenith_deg,
                     latitude_deg=-35.25, weights=None):
    """The 3-D dipole from two first harmonics: in right ascension and in local azimuth.

    The approach of the field for an array with uniform coverage in sidereal time (e.g. Pierre
    Auger Collaboration, Science 357 (2017) 1266): the equatorial component d_perp = r_alpha /
    <cos dec> from the Rayleigh amplitude r_alpha in right ascension, its right ascension the
    harmonic's phase; the component along the Earth's axis d_z = b_phi / (cos(latitude) <sin
    theta>) from the north-south asymmetry b_phi = (2/W) sum w sin(phi) of the events' local
    azimuths phi (the site plane's, from x (east) towards y (north)), to first order in the
    dipole. Uncertainties: sqrt(2 / N_eff) on each harmonic coefficient, carried through.

    Parameters
    ----------
    ra_deg, dec_deg : array_like
        Event directions in DEGREES.
    azimuth_deg, zenith_deg : array_like
        The events' local azimuth (from x towards y) and zenith angle, DEGREES.
    latitude_deg : float
        Latitude of the array, degrees (default the site's).
    weights : array_like, optional
        A weight per event; NaN or infinite weights raise ValueError.

    Returns
    -------
    dict
        As dipole(), method "harmonics".

    Examples
    --------
    >>> d = qz.dipole_harmonics([10.0, 200.0, 95.0], [-30.0, -40.0, -20.0],
    ...                         [20.0, -120.0, 80.0], [30.0, 45.0, 10.0])
    >>> d["method"], d["count"]
    ('harmonics', 3)
    """
    ra, dec = _directions("dipole_harmonics", ra_deg, dec_deg)
    phi = np.radians(np.asarray(azimuth_deg, dtype=float).ravel())
    theta = np.radians(np.asarray(zenith_deg, dtype=float).ravel())
    if not (phi.size == theta.size == ra.size):
        raise ValueError("dipole_harmonics: one azimuth and zenith per event")
    w = _finite_weights("dipole_harmonics", weights, ra.size)
    first = harmonic(ra, 1, weights=w)
    w = np.ones_like(ra) if w is None else w
    total = w.sum()
    cos_dec = np.dot(w, np.cos(np.radians(dec))) / total
    sin_theta = np.dot(w, np.sin(theta)) / total
    b_phi = 2 * np.dot(w, np.sin(phi)) / total
    scale_z = 1 / (math.cos(math.radians(latitude_deg)) * sin_theta)
    d = np.array([first["a"] / cos_dec, first["b"] / cos_dec, b_phi * scale_z])
    sigma2 = first["sigma"] ** 2
    cov = np.diag([sigma2 / cos_dec ** 2, sigma2 / cos_dec ** 2, sigma2 * scale_z ** 2])
    return _dipole_result(d, cov, ra.size, "harmonics")


# --- Harmonics in right ascension and the East-West method ------------------------------------

def harmonic(ra_deg, order=1, weights=None):
    """The harmonic of order k in right ascension (Rayleigh analysis; Linsley 1975).

    a = (2/W) sum w cos(k alpha), b = (2/W) sum w sin(k alpha), W = sum w; amplitude r =
    sqrt(a^2 + b^2), phase atan2(b, a) / k, the right ascension of the first maximum, in
    [0, 360 / k); chance probability from isotropy exp(-N_eff r^2 / 4), N_eff = W^2 / sum w^2.
    Order 1 is rayleigh(); order 2 the second harmonic.

    Parameters
    ----------
    ra_deg : array_like
        Right ascensions, DEGREES.
    order : int
        The harmonic, k >= 1.
    weights : array_like, optional
        A weight per event (typically 1 / the relative exposure); NaN or infinite weights raise
        ValueError.

    Returns
    -------
    dict
        "amplitude", "phase_deg", "probability", "sigma" (sqrt(2 / N_eff)), "a", "b",
        "count", "effective_count", "order".

    Raises
    ------
    ValueError
        order below 1, NaN or infinite weights.

    Examples
    --------
    >>> h = qz.harmonic([0.0, 180.0, 10.0, 190.0], order=2)
    >>> print(f"{h['amplitude']:.4f} {h['phase_deg']:.1f}")
    1.9696 5.0
    """
    order = int(order)
    if order < 1:
        raise ValueError(f"harmonic: order must be 1 or more, not {order}")
    ra = np.asarray(ra_deg, dtype=float).ravel()
    if ra.size == 0:
        raise ValueError("harmonic: no events")
    w = _finite_weights("harmonic", weights, ra.size)
    w = np.ones_like(ra) if w is None else w
    total = w.sum()
    angle = np.radians(ra) * order
    a = 2 * np.dot(w, np.cos(angle)) / total
    b = 2 * np.dot(w, np.sin(angle)) / total
    n_eff = total ** 2 / np.dot(w, w)
    r = math.hypot(a, b)
    return {"amplitude": r, "phase_deg": (math.degrees(math.atan2(b, a)) % 360.0) / order,
            "probability": math.exp(-n_eff * r * r / 4), "sigma": math.sqrt(2 / n_eff),
            "a": a, "b": b, "count": ra.size, "effective_count": n_eff, "order": order}


def zenith_ra(gps, frame="icrs", x=0.0, y=0.0):
    """Right ascension of the local zenith at given GPS seconds (the local sidereal phase).

    Parameters
    ----------
    gps : array_like
        GPS seconds.
    frame : {"icrs", "of-date"}
        The ICRS (quarn2icrs of the vertical) or the mean equator of the date (quarn2radec).
    x, y : float
        The point of the site plane, metres (default its origin).

    Returns
    -------
    ndarray
        Right ascension, DEGREES, [0, 360).

    Examples
    --------
    >>> print(f"{qz.zenith_ra(1000000000.0, frame='of-date'):.3f}")
    310.052
    """
    gps = np.asarray(gps, dtype=float)
    if frame == "icrs":
        ra, _ = _core.quarn2icrs(x, y, gps, 0.0, 0.0)
    elif frame == "of-date":
        ra, _ = _core.quarn2radec(x, y, gps.astype(np.uint32), 0.0, 0.0)
    else:
        raise ValueError(f'zenith_ra: frame must be "icrs" or "of-date", not {frame!r}')
    return np.asarray(ra) % 360.0


def east_west(gps, azimuth_deg, zenith_deg, dec_deg=None, frame="icrs", weights=None):
    """The East-West method (Bonino et al., ApJ 738 (2011) 67): the first harmonic in right
    ascension from the difference of eastward and westward events, free of the exposure's
    variations in time.

    a = (2/W) sum w cos(alpha0 + zeta), b likewise with sin, alpha0 the right ascension of
    the zenith at the event's time (zenith_ra) and zeta 0 for an event from the east
    (cos(azimuth) > 0, the site plane's azimuth from x towards y), pi from the west. r_EW =
    sqrt(a^2 + b^2), P = exp(-N_eff r_EW^2 / 4). The dipole's equatorial component is
    d_perp = pi r_EW / (2 <sin theta>), its right ascension atan2(b, a) + 90 deg, and the
    first-harmonic amplitude in right ascension r = d_perp <cos dec> (needs dec_deg).

    Parameters
    ----------
    gps : array_like
        GPS seconds of the events.
    azimuth_deg : array_like
        Site-plane azimuth, DEGREES, from x (east) towards y (north) (showers()' azimuth).
    zenith_deg : array_like
        Zenith angle, DEGREES.
    dec_deg : array_like, optional
        Declinations, DEGREES, for the amplitude in right ascension.
    frame : {"icrs", "of-date"}
    weights : array_like, optional
        A weight per event; NaN or infinite weights raise ValueError.

    Returns
    -------
    dict
        "amplitude" r_EW, "phase_deg" (of the EW harmonic), "probability", "sigma"
        (sqrt(2 / N_eff)), "d_perp", "sigma_d_perp", "ra_deg" (of d_perp), "ra_amplitude"
        and "sigma_ra_amplitude" (None without dec_deg), "count".

    Examples
    --------
    >>> gps = 1000000000.0 + np.arange(4) * 21600.0
    >>> ew = qz.east_west(gps, [0.0, 180.0, 0.0, 180.0], [30.0, 30.0, 30.0, 30.0])
    >>> sorted(ew)[:3]
    ['amplitude', 'count', 'd_perp']
    """
    az = np.radians(np.asarray(azimuth_deg, dtype=float).ravel())
    theta = np.radians(np.asarray(zenith_deg, dtype=float).ravel())
    alpha0 = np.radians(zenith_ra(np.asarray(gps, dtype=float).ravel(), frame=frame))
    if not (az.size == theta.size == alpha0.size):
        raise ValueError("east_west: gps, azimuth_deg and zenith_deg must hold one value per "
                         "event")
    if az.size == 0:
        raise ValueError("east_west: no events")
    w = _finite_weights("east_west", weights, az.size)
    w = np.ones_like(az) if w is None else w
    zeta = np.where(np.cos(az) > 0, 0.0, np.pi)
    total = w.sum()
    a = 2 * np.dot(w, np.cos(alpha0 + zeta)) / total
    b = 2 * np.dot(w, np.sin(alpha0 + zeta)) / total
    n_eff = total ** 2 / np.dot(w, w)
    r = math.hypot(a, b)
    sigma = math.sqrt(2 / n_eff)
    sin_theta = np.dot(w, np.sin(theta)) / total
    scale = math.pi / (2 * sin_theta)
    result = {"amplitude": r, "phase_deg": math.degrees(math.atan2(b, a)) % 360.0,
              "probability": math.exp(-n_eff * r * r / 4), "sigma": sigma,
              "d_perp": scale * r, "sigma_d_perp": scale * sigma,
              "ra_deg": (math.degrees(math.atan2(b, a)) + 90.0) % 360.0,
              "ra_amplitude": None, "sigma_ra_amplitude": None, "count": az.size}
    if dec_deg is not None:
        cos_dec = np.dot(w, np.cos(np.radians(np.asarray(dec_deg, dtype=float).ravel()))) / total
        result["ra_amplitude"] = scale * r * cos_dec
        result["sigma_ra_amplitude"] = scale * sigma * cos_dec
    return result


# --- Angular power spectrum -------------------------------------------------------------------

def _weighted_intensity(healpy, nside, ra, dec, e, nest):
    counts = np.bincount(healpy.ang2pix(nside, ra, dec, nest=nest, lonlat=True),
                         minlength=e.size).astype(float)
    expected = counts.sum() * e / e.sum()
    with np.errstate(divide="ignore", invalid="ignore"):
        intensity = np.where(expected > 0, counts / expected - 1, 0.0)
    m = intensity * e / e.max()
    return healpy.reorder(m, n2r=True) if nest else m


def power_spectrum(ra_deg, dec_deg, exposure, isotropic=None, lmax=None, nest=False):
    """Angular power spectrum C_l of the exposure-weighted relative intensity.

    The map is (counts / expected - 1) * exposure / max(exposure) in every pixel with exposure
    (0 elsewhere), expected the events' total times the pixel's share of the exposure; C_l
    comes from healpy.anafast. The isotropic expectation comes from reference sets (time-
    scrambled sets, scramble(), or sets drawn from the exposure) through the same map.

    Parameters
    ----------
    ra_deg, dec_deg : array_like
        Event directions in DEGREES, of the exposure map's frame.
    exposure : array_like, shape (12 nside^2,)
        Exposure map, which sets nside.
    isotropic : tuple of two array_like of shape (n, N), optional
        (ra_deg, dec_deg) of n isotropic reference sets, e.g. scramble()'s "ra" and "dec".
    lmax : int, optional
        Highest multipole (default 3 nside - 1).
    nest : bool
        The exposure map is in NESTED ordering.

    Returns
    -------
    dict
        "ell", "cl"; with isotropic also "cl_isotropic_mean", "cl_isotropic_std" and
        "probability" (per l, the share of reference sets with C_l at least the events', (k +
        1) / (n + 1)).

    Examples
    --------
    >>> e = qz.exposure_map(8, 60.0, frame="of-date")
    >>> rng = np.random.default_rng(2)
    >>> ra, dec = rng.uniform(0, 360, 500), rng.uniform(-80, 20, 500)
    >>> ps = qz.power_spectrum(ra, dec, e, lmax=4)
    >>> ps["ell"]
    array([0, 1, 2, 3, 4])
    """
    healpy = _healpy()
    ra, dec = _directions("power_spectrum", ra_deg, dec_deg)
    nside, e = _exposure_map("power_spectrum", exposure)
    lmax = 3 * nside - 1 if lmax is None else int(lmax)
    cl = healpy.anafast(_weighted_intensity(healpy, nside, ra, dec, e, nest), lmax=lmax)
    result = {"ell": np.arange(lmax + 1), "cl": cl}
    if isotropic is not None:
        ra_sets = np.atleast_2d(np.asarray(isotropic[0], dtype=float))
        dec_sets = np.atleast_2d(np.asarray(isotropic[1], dtype=float))
        ref = np.array([healpy.anafast(_weighted_intensity(
            healpy, nside, *_directions("power_spectrum", r, d), e, nest), lmax=lmax)
            for r, d in zip(ra_sets, dec_sets)])
        result["cl_isotropic_mean"] = ref.mean(axis=0)
        result["cl_isotropic_std"] = ref.std(axis=0, ddof=1) if len(ref) > 1 else \
            np.full(lmax + 1, np.nan)
        result["probability"] = ((ref >= cl).sum(axis=0) + 1) / (len(ref) + 1)
    return result
