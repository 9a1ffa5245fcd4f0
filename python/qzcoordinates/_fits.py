"""HEALPix maps in FITS files, in the convention healpy and the field's tools read: a binary
table of one column per map, ORDERING (RING or NESTED), NSIDE, COORDSYS (C equatorial, G
galactic) and the units of each column in the header. Written and read through healpy."""

import numpy as np

from ._exposure import _healpy

_COORDSYS = {"C": "C", "icrs": "C", "equatorial": "C", "G": "G", "galactic": "G"}


def write_map(path, maps, nest=False, coord="C", unit=None, column_names=None, overwrite=False,
              extra_header=()):
    """Write HEALPix maps to a FITS file (healpy.write_map, float64).

    Pixel p holds the value at healpy's pixel centre (pix2ang, lonlat=True: longitude and
    latitude in degrees of the COORDSYS frame).

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    maps : array_like, shape (12 nside^2,) or (k, 12 nside^2)
        One map or k maps of one nside, each a column.
    nest : bool
        The maps are in NESTED ordering (ORDERING = NESTED), else RING.
    coord : {"C", "G", "icrs", "equatorial", "galactic"}
        The sky frame in COORDSYS: "C" for ICRS / equatorial, "G" for galactic.
    unit : str or list of str, optional
        The unit of each column (TUNITn), e.g. "km2 yr sr-1", "counts", "sigma".
    column_names : list of str, optional
        Names of the columns (TTYPEn); healpy's defaults otherwise.
    overwrite : bool
        Replace an existing file (else OSError).
    extra_header : sequence of (key, value) pairs
        More header cards.

    Returns
    -------
    None

    Raises
    ------
    ValueError
        A map that is not a HEALPix map, or an unknown coord.

    Examples
    --------
    >>> qz.write_map("counts.fits", np.arange(12.0), unit="counts", column_names=["COUNTS"])
    >>> m, header = qz.read_map("counts.fits")
    >>> print(m[:3], header["ORDERING"], header["NSIDE"], header["COORDSYS"], header["TUNIT1"])
    [0. 1. 2.] RING 1 C counts
    """
    healpy = _healpy()
    if coord not in _COORDSYS:
        raise ValueError(f"write_map: coord must be one of {sorted(_COORDSYS)}, not {coord!r}")
    m = np.asarray(maps, dtype=float)
    stack = np.atleast_2d(m)
    if stack.ndim != 2 or not healpy.isnpixok(stack.shape[1]):
        raise ValueError("write_map: maps must be of shape (12 nside^2,) or (k, 12 nside^2)")
    units = unit if unit is None or isinstance(unit, (list, tuple)) else [unit] * len(stack)
    healpy.write_map(str(path), list(stack) if len(stack) > 1 else stack[0], nest=nest,
                     coord=_COORDSYS[coord], column_names=column_names, column_units=units,
                     dtype=np.float64, overwrite=overwrite, extra_header=list(extra_header))


def read_map(path, field=None):
    """Read HEALPix maps of a FITS file, in the ordering the file has (healpy.read_map).

    The pixels' directions are healpy's centres (longitude and latitude in degrees of the
    header's COORDSYS).

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    field : int or sequence of int, optional
        The columns (0-based); None: all.

    Returns
    -------
    maps : ndarray
        Shape (12 nside^2,) for one column, (k, 12 nside^2) for more; float64, in the
        file's ORDERING.
    header : dict
        The header cards of the map's table (ORDERING, NSIDE, COORDSYS, TTYPEn, TUNITn, ...).

    Examples
    --------
    >>> qz.write_map("two.fits", np.ones((2, 48)), nest=True, coord="G")
    >>> m, header = qz.read_map("two.fits")
    >>> print(m.shape, header["ORDERING"], header["COORDSYS"])
    (2, 48) NESTED G
    """
    healpy = _healpy()
    maps, header = healpy.read_map(str(path), field=field, nest=None, h=True, dtype=np.float64)
    return np.asarray(maps, dtype=float), dict(header)
