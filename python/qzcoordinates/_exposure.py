"""HEALPix maps of the exposure and of event counts, on healpy's pixel centres."""

import numpy as np

from . import _astropy
from . import _core
from . import _progress

# Sommers' a0, the latitude of exposure()'s default (kQZCExposure::SiteLatitudeDeg).
SITE_LATITUDE_DEG = -35.25


def _healpy():
    """healpy, or an ImportError that says where to get it."""
    try:
        import healpy
    except ImportError as error:
        raise ImportError(
            "qzcoordinates: HEALPix maps need healpy (Debian: apt-get install python3-healpy); "
            "exposure(), exposure_at(), scramble() and rayleigh() work without it") from error
    return healpy


def exposure_map(nside, zenith_max_deg, uptime=None, frame="icrs", efficiency=None,
                 area_km2=None, nest=False, *, epoch=None, latitude_deg=None, longitude_deg=None,
                 lst_bins=86400, epoch_days=365.25, threads=None, acceptance=None,
                 footprint=None, merge_overlaps=False, relative=False,
                 progress=False):
    """Exposure of the array on a whole HEALPix map.

    The pixel centres come from healpy (pix2ang, lonlat=True), the sums from C++
    (exposure_at, or for uniform coverage exposure() of date and icrs2exposure on the ICRS).

    Parameters
    ----------
    nside : int
        HEALPix resolution (12 nside^2 pixels).
    zenith_max_deg : float
        Zenith cut, degrees, [0, 90].
    uptime : array_like, shape (n, 2), optional
        Rows [start_gps, end_gps) of GPS seconds. None: uptime uniform in sidereal time,
        Sommers' omega of the declination on the equator where the Earth turns: of date, the
        map's own declination (exposure()); on the ICRS, the declination on the equator of
        `epoch` (needed then), so that the map depends on right ascension too.
    frame : {"icrs", "of-date"}
        The map's equatorial frame: ICRS, or the mean equator and equinox of the date where
        showers() puts the showers.
    epoch : float or (float, float), optional
        Without uptime on the ICRS (and only there): the Julian year (TT) of the equator, 2000.0
        for J2000.0, or the first and last of a span of them, over which the coverage is
        uniform; 1800 to 2200. With an uptime its instants give the epochs.
    efficiency : array_like, shape (n,), optional
        Efficiency of each uptime row (default 1).
    area_km2 : float or array_like, optional
        None: relative exposure (the mean of efficiency * cos(theta) over the uptime);
        > 0: absolute, km^2 yr per steradian (needs uptime); one value per uptime row: a
        growing array, as in exposure_at.
    nest : bool
        NESTED ordering (nside a power of 2) in place of RING.
    latitude_deg, longitude_deg : float, optional
        The observer, degrees. With uptime: default the site plane's origin as quarn2radec
        takes it; without: latitude_deg is Sommers' a0 (default -35.25).
    lst_bins, epoch_days, threads, acceptance, footprint, merge_overlaps, relative
        As in exposure_at (they need uptime): the zenith acceptance table, the stations of the
        array's footprint (or its periods), overlapping uptime rows, the normalisation.
    progress : bool
        With an uptime, a tqdm bar over the pixels (where python3-tqdm is installed; silently
        none otherwise). The map is the same bit for bit.

    Returns
    -------
    ndarray, shape (12 nside^2,)
        The exposure of each pixel, at its centre (RING order unless nest).

    Raises
    ------
    ImportError
        Without healpy (Debian: python3-healpy).
    ValueError
        For a bad frame, uptime, efficiency, area, epoch or option (the message names it); on
        the ICRS without uptime and without epoch, whose map would otherwise be the ICRS
        declinations' omega, off by the precession since J2000.0.

    Examples
    --------
    >>> m = qz.exposure_map(4, 60.0, [[1000000000, 1000086400]])
    >>> print(m.shape, f"{m.max():.4f}")
    (192,) 0.4044
    >>> m = qz.exposure_map(4, 60.0, epoch=(2015.0, 2025.0))
    >>> print(f"{m.max():.4f}", qz.exposure_map(4, 60.0, frame="of-date").shape)
    0.4041 (192,)
    """
    healpy = _healpy()
    if frame not in ("icrs", "of-date"):
        raise ValueError(f'exposure_map: frame must be "icrs" or "of-date", not {frame!r}')
    ra, dec = healpy.pix2ang(nside, np.arange(healpy.nside2npix(nside)), nest=nest, lonlat=True)
    if uptime is None:
        if (area_km2 is not None or efficiency is not None or acceptance is not None
                or footprint is not None):
            raise ValueError(
                "exposure_map: area_km2, efficiency, acceptance and footprint need an uptime")
        lat = SITE_LATITUDE_DEG if latitude_deg is None else latitude_deg
        if frame == "of-date":
            if epoch is not None:
                raise ValueError('exposure_map: epoch is for the ICRS (the map of date has none)')
            return _core.exposure(dec, zenith_max_deg, lat)
        first, last = _epoch_span(epoch)
        return _core._icrs_exposure(ra, dec, float(zenith_max_deg), first, last, float(lat),
                                    threads)
    if epoch is not None:
        raise ValueError("exposure_map: with an uptime the epochs are its instants: no epoch")
    return _progress.exposure_at(_core.exposure_at, ra, dec, progress,
                                 zenith_max_deg=zenith_max_deg, uptime=uptime, frame=frame,
                                 efficiency=efficiency, area_km2=area_km2,
                                 latitude_deg=latitude_deg, longitude_deg=longitude_deg,
                                 lst_bins=lst_bins, epoch_days=epoch_days, threads=threads,
                                 acceptance=acceptance, footprint=footprint,
                                 merge_overlaps=merge_overlaps, relative=relative)


def _julian_year(gps):
    """The Julian year (TT) of a GPS second: TT = GPS + 51.184 s, the GPS epoch JD 2444244.5."""
    return 2000.0 + ((gps + 51.184) / 86400.0 + 2444244.5 - 2451545.0) / 365.25


def _epoch_span(epoch):
    """The (first, last) Julian years of exposure_map's epoch, checked."""
    if epoch is None:
        raise ValueError("exposure_map: on the ICRS without an uptime give epoch= (a Julian year, "
                         "or a (first, last) span of them): the equator the Earth turns about "
                         "moves on the ICRS by precession")
    span = np.atleast_1d(np.asarray(epoch, dtype=float))
    if span.ndim != 1 or span.size not in (1, 2):
        raise ValueError(f"exposure_map: epoch must be a Julian year or (first, last), not {epoch!r}")
    first, last = float(span[0]), float(span[-1])
    if not (1800 <= first <= last <= 2200):
        raise ValueError(f"exposure_map: epoch must lie within 1800 to 2200, first <= last, "
                         f"not {epoch!r}")
    return first, last


def counts_map(nside, ra_deg, dec_deg, weights=None, nest=False):
    """HEALPix map of event counts: the number of events (or their weights) in each pixel.

    Parameters
    ----------
    nside : int
        HEALPix resolution.
    ra_deg, dec_deg : array_like
        Event directions in DEGREES (equatorial, of the frame the map is to be in); NaN
        directions and infinite right ascensions are left out.
    weights : array_like, optional
        A weight per event (default 1).
    nest : bool
        NESTED ordering in place of RING.

    Returns
    -------
    ndarray, shape (12 nside^2,)
        float64 sums (whole numbers without weights).

    Raises
    ------
    ImportError
        Without healpy (Debian: python3-healpy).
    ValueError
        ra_deg and dec_deg of different sizes, or a declination outside -90 to 90 (named
        with its element).

    Examples
    --------
    >>> counts = qz.counts_map(2, [0.0, 10.0, 180.0], [0.0, 0.0, -45.0])
    >>> print(counts.shape, counts.sum())
    (48,) 3.0
    """
    healpy = _healpy()
    ra = np.asarray(ra_deg, dtype=float).ravel()
    dec = np.asarray(dec_deg, dtype=float).ravel()
    if ra.shape != dec.shape:
        raise ValueError(f"counts_map: ra_deg and dec_deg hold {ra.size} and {dec.size} values")
    w = None if weights is None else np.broadcast_to(np.asarray(weights, dtype=float).ravel(),
                                                     ra.shape)
    low, high, unit = _core._input_ranges["dec_deg"]
    outside = ~np.isnan(dec) & ~((dec >= low) & (dec <= high))
    if outside.any():
        i = int(np.flatnonzero(outside)[0])
        raise ValueError(f"counts_map: dec_deg[{i}] = {dec[i]!r} is outside {low:g} to {high:g} "
                         f"{unit} (a declination)")
    ok = np.isfinite(ra) & np.isfinite(dec)
    pixels = healpy.ang2pix(nside, ra[ok], dec[ok], nest=nest, lonlat=True)
    return np.bincount(pixels, weights=None if w is None else w[ok],
                       minlength=healpy.nside2npix(nside)).astype(float)


# Both take astropy's Time for uptime, counts_map a SkyCoord for ra_deg, dec_deg.
exposure_map = _astropy.accepting(exposure_map)
counts_map = _astropy.accepting(counts_map)
