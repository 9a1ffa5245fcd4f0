"""libQZCoordinates for numpy: coordinate and time conversions of the air-shower array.

The functions keep the C++ library's names, argument order and units; what C++ writes through
pointers comes back as a tuple, in the order of the out-parameters. Every element is bit for bit
what the C++ function gives for it.

Arrays and broadcasting
    Every argument may be an array, a list or a scalar; shapes broadcast as numpy's ufuncs do
    ((3, 1) with (4,) gives (3, 4)), and a ValueError names the two arguments whose shapes do
    not. Outputs are new C-ordered arrays of the broadcast shape; when every argument is a
    scalar (or a 0-d array) they are numpy scalars (numpy.float64, numpy.int32, numpy.str_), as
    numpy's ufuncs give them. A call of the frame functions (icrs2gal, radec2gal and their
    kin) and of radec2azel, azel2radec on plain Python floats and ints makes no array at all: the same bits and numpy.float64
    outputs, at a few hundred nanoseconds, less than pyerfa's ufunc (python/bench).
    showers, sky2local and scramble also take out=: arrays of the outputs' shape (float64,
    C-contiguous, writeable, sharing no memory with an argument) that the outputs are written
    into and that come back as the same objects, with the values of a call without it, bit for
    bit (a loop over blocks then allocates nothing; their docstrings say more).

Types
    Real arguments take bool, integer or floating values and are converted to float64; strings,
    complex numbers, datetimes and objects raise TypeError. Integer arguments (gps, year, month,
    equinox, ellipsoidIndex) take bool or integer values only: a float array raises TypeError
    (convert it with astype() once its values are known to be whole), and a value outside the
    library's type (int32; uint32 for gps where the library takes an unsigned second) raises
    OverflowError (int64 for GPS2ISO). An object array of integers (np.array([1000000000],
    dtype=object), Python ints beyond int64) is converted when every element is an integer in
    range; else TypeError or OverflowError names the first that is not. Zone and date texts take
    str or bytes. Outputs are float64, int32 where the library gives an int, int64 for
    UNIXsecond, ISO2GPS and StringDate2GPS, str for the texts.

Quantities and masked arrays
    An astropy Quantity (anything with .unit and .to_value) is converted to the unit the
    argument takes (the table below: degrees, hours of right ascension, radians, metres, days,
    seconds, or dimensionless for u, v and the covariance), so azel2radec(..., np.pi / 2 * u.rad,
    ...) is the zenith; one that does not convert, and any Quantity for an argument without a
    unit (year, month, equinox, ellipsoidIndex), raises TypeError naming the unit. A masked
    array (numpy.ma) is computed on its data and the outputs are masked arrays whose mask is
    that of every masked argument, broadcast and combined (numpy.ma.masked for a masked scalar
    result), as numpy's ufuncs give them.

astropy's Time and SkyCoord
    An astropy Time is taken wherever a GPS second is (gps, and the rows of uptime), converted
    with astropy's own scales and leap seconds (Time.gps); a function that takes the record's
    whole second (showers, quarn2radec, Leap, GPS2ISO, ...) refuses a Time between whole
    seconds with ValueError. A SkyCoord (or a coordinate frame with data) is taken in place of
    ra_deg, then without dec_deg (the positional arguments after it move up by one): its ICRS
    ra and dec, transformed by astropy from its frame (ValueError with frame="of-date").
    showers(..., as_skycoord=True) gives Quantities in degrees and the ICRS SkyCoord under
    "skycoord". astropy is never imported by the module: only the caller's objects bring it.

Units, origins and senses (the same table is in the README)
    The library keeps the units of the parts it grew from, so they differ between functions.
    Angles are in degrees unless marked HOURS or RADIANS; latitudes are north and longitudes
    east positive (TQZSky.fLong alone is positive WEST).

    function                  takes                            gives
    LLtoUTM                   ellipsoid row (WGS84 = 23),      northing, easting (m; false
                              lat_deg, lon_deg                 northing 10000000 m south of
                                                               the equator, false easting
                                                               500000 m), zone text "19H"
    UTMtoLL                   ellipsoid row, northing_m,       lat, lon (lon not folded)
                              easting_m, zone
    ne2xy / xy2ne             UTM of zone 19H (m) / site       site plane (m, x nearly east,
                              plane (m)                        y nearly north) / UTM (m)
    Leap, UNIXsecond          gps (GPS seconds)                leap seconds; Unix seconds
    gps2jd                    gps (GPS seconds)                Julian date, days (UTC)
    UTCDate / StringDate2GPS  gps (GPS seconds) / UTC text     UTC text / GPS seconds
    date2jd / jd2date         calendar date / JD (days)        JD (days) / calendar date
    ct2lst                    lon_deg, split JD (days)         local sidereal time, HOURS
    radec2azel                ra_hours, dec_deg (of the date)  az from the SOUTH towards the
                                                               WEST [0, 360], el
    azel2radec                az_deg from the SOUTH towards    ra HOURS [0, 24], dec, of the
                              the WEST, el_deg                 date
    radec2gal / gal2radec     ra_hours, dec_deg (J2000) /      l [0, 360), b / ra HOURS, dec
                              gal_l_deg, gal_b_deg
    radec2ecl / ecl2radec     ra_hours, dec_deg / lambda_deg,  lambda [0, 360), beta / ra HOURS
                              beta_deg
    gal2ecl / ecl2gal         gal_l_deg, gal_b_deg /           lambda / l, [0, 360)
                              lambda_deg, beta_deg
    quarn2radec               x, y (m), gps, theta_rad,        ra DEGREES [0, 360], dec, of
                              phi_rad (from x towards y)       the date
    quarn2gal                 as quarn2radec                   l [0, 360), b
    showers                   gps, u, v (direction cosines     zenith [0, 90], azimuth
                              along x, y), x, y (m), cov_*;    [-180, 180] from x (east)
                              frame="icrs" (default): dut1     towards y (north); "icrs": ra
                              (s), xp, yp (arcseconds)         DEGREES [0, 360), dec, l, sgl
                                                               [0, 360), b, sgb; "of-date":
                                                               ra DEGREES [0, 360], dec of
                                                               the date, l [-180, 180], b;
                                                               dzenith, dazimuth; keyed
                                                               zenith_deg, ..., as qzc's
                                                               CSV columns
    TShowerParams             fU, fV, fX, fY (m), fGPSSecond   Theta, Phi (unit text), Phi
                                                               from x towards y; Ra DEGREES,
                                                               Dec; L [-180, 180], B
    TQZSky                    az from the SOUTH towards the    fRA DEGREES, fDec, fGalL
                              WEST, alt; fLong WEST positive   (-180, 180], fGST HOURS
    GPS2ISO / ISO2GPS         gps / UTC text YYYY-MM-DD        UTC text (23:59:60 in a leap
                              hh:mm:ss                         second) / gps; invalid refused
    load_leap_seconds,        a leap-seconds.list (NTP         the table in use: steps (GPS
    leap_seconds_info         seconds, TAI-UTC seconds)        seconds, GPS-UTC seconds)
    load_eop, eop_info,       an IERS file (MJD days of UTC;   the table in use: MJD span and
    unload_eop                UT1-UTC seconds, x, y arcsec)    UTC dates of its rows
    exposure                  dec_deg, zenith_max_deg,         omega(dec) / pi: the daily mean
                              latitude_deg (DEGREES)           of cos(theta) within the cut
    exposure_at,              ra_deg, dec_deg (DEGREES, ICRS   relative exposure, or km2 yr
    exposure_map, counts_map  or of the date); uptime as GPS   per steradian with area_km2;
                              intervals; HEALPix nside (RING)  counts per pixel
    polygon_cells             polygon vertices x, y (m); cell  stations x_m, y_m, area_km2 for
                              side cell_m (m)                  exposure_at's footprint
    scramble                  gps, u, v, x, y (m)              ra, dec, l, b DEGREES
    rayleigh                  ra_deg (DEGREES), weights        amplitude, phase_deg [0, 360),
                                                               probability
    lima, smooth_map,         counts (no unit), alpha; ra_deg, significance (sigma); disc sums;
    excess_maps,              dec_deg (DEGREES); exposure map; counts, expected, excess, flux
    significance_map          radius_deg
    dipole, harmonic,         ra_deg, dec_deg (DEGREES),       amplitude, ra, dec DEGREES and
    dipole_harmonics,         exposure map; gps (seconds),     uncertainties; phase_deg;
    east_west, zenith_ra,     azimuth_deg, zenith_deg          P-values; C_l
    power_spectrum
    write_map, read_map,      HEALPix maps (COORDSYS C or G);  FITS files; an HTML page
    report                    gps, u, v, zenith_max_deg
    azel2icrs / icrs2azel     lat, lon, height_m (m), az from  ICRS ra DEGREES [0, 360), dec /
                              the SOUTH towards the WEST, el;  az, el
                              gps (seconds, a float)
    quarn2icrs / icrs2quarn   x, y (m), gps, u, v / ra, dec    ra DEGREES [0, 360), dec (ICRS)
                              DEGREES                          / u, v, zenith, azimuth from x
                                                               towards y
    quarn2azel / azel2quarn   x, y (m), u, v / az, el          az from the SOUTH towards the
                                                               WEST, el / u, v
    icrs2gal, gal2icrs,       ra, dec (ICRS, DEGREES) / l, b   l, sgl [0, 360), b, sgb
    icrs2supergal,            / sgl, sgb
    supergal2icrs,
    gal2supergal,
    supergal2gal
    sky2local                 gps, ra_deg, dec_deg (DEGREES,   zenith [0, 180], azimuth from
                              ICRS or of the date), x, y (m)   x towards y, u, v
    set_num_threads,          a thread count (no unit; 0       None / the count in use
    get_num_threads           automatic) / nothing

    Three azimuths: the site plane's phi (showers' azimuth, Phi, quarn2radec's phi) counts
    from x (nearly east) towards y (nearly north), counter-clockwise seen from above; the
    horizontal functions' az from the south towards the west; astropy's AltAz from the north
    towards the east. az_astropy = (az + 180) % 360, and az = (-90 - phi) % 360 (TQZSky's
    rule; at the plane's origin its rotation against the UTM grid and the grid's convergence
    cancel to 1e-5 degree, elsewhere the C++ quarn2azel gives the horizon of a core).

    Right ascension is in HOURS in the horizontal and frame functions and in DEGREES in
    quarn2radec, showers and the records: radec2gal(sky["ra_deg"] / 15, sky["dec_deg"]), or
    radec2gal(sky["ra_deg"] * u.deg, sky["dec_deg"] * u.deg), gives the l of showers' own, in [0, 360)
    (l % 360 maps showers' [-180, 180] onto it).
    Every parameter name says its unit (_deg, _hours, _rad, _m, _km2, _days, _s, _arcsec) or
    is a name of the vocabulary whose unit is fixed, as qzc's columns and options name them:
    gps (GPS seconds), x, y (site-plane metres), u, v (direction cosines), dut1 (s), xp, yp
    (arcsec). The names of the first releases (lat, lon, ra, dec, jdDays, jdBase, az, el, l,
    b, sgl, sgb, lambda_, beta, theta, phi, northing, easting, dx, dy, jd; skymap's l, b,
    zenith_cut, site_lat) are still taken by keyword, with a DeprecationWarning naming the new
    one, until the release after next; an old and a new name of one argument together raise
    TypeError.

    Elsewhere: an instant is a split Julian date jd_base_days + jd_days (jd_base_days
    defaults to 0, so jd_days may be the whole JD); GPS seconds count leap seconds, as in kVornUtil. NaN in gives
    NaN out. Values that cannot be are refused as qzc refuses them, from the library's one
    table of input ranges (QZCRanges.h): ValueError names the function, the argument, its
    element and the range (NaN passes). Declinations (dec, dec_deg) -90 to 90; right
    ascension in HOURS 0 to 24; LLtoUTM's lat -80 to 84 (the UTM grid); northing 0 to 1e7 m
    and easting 1e5 to 9e5 m; ellipsoidIndex 1 to 23; dut1 -0.9 to 0.9 s; xp, yp -1 to 1
    arcsec; showers' cov_uu, cov_vv at least 0 and the covariance positive semi-definite;
    UTMtoLL's zone texts.

Two skies
    The ICRS road (QZCIcrs.h; the default of showers and sky2local) gives what a physicist
    publishes: ICRS right ascension and declination of the IAU 2006/2000A chain (ERFA), the
    galactic and supergalactic frames on the ICRS, every angle in DEGREES and every longitude in
    [0, 360): azel2icrs, icrs2azel, quarn2icrs, icrs2quarn, quarn2azel, azel2quarn, icrs2gal,
    gal2icrs, icrs2supergal, supergal2icrs, gal2supergal, supergal2gal, and showers(...,
    frame="icrs"), sky2local(...). Their GPS second is a float (fractions count; showers keeps
    the record's uint32), and they take the Earth orientation dut1 (s), xp, yp (arcsec), None
    by default. The fixed functions (azel2radec, quarn2radec, radec2gal, TShowerParams, and
    frame="of-date") keep the mean equator and equinox of the date, galactic l in [-180, 180]
    for showers, bit for bit as before.

Threads
    The loops run in C++ with the GIL released, so Python threads may convert in parallel.
    Above a few thousand elements they are also split over the library's pool of threads
    (set_num_threads(n), get_num_threads(); 0 or unset: QZC_NUM_THREADS, else the machine's
    cores; 1: none): the results are bit for bit the same whatever the count. TQZSky objects
    (gQZSky above all) must not be shared between threads.

Tables and clusters
    showers, sky2local and scramble take a pandas DataFrame, or a dict of columns, in place of
    their arrays (columns by name: gps, u, v, x, y, cov_uu, cov_vv, cov_uv, ra_deg, dec_deg,
    dut1, xp, yp) and return one with as_frame=True (the input's index kept; scramble's
    indexed by set and event); showers and sky2local with keep=True return the input's
    columns and index followed by the outputs.

    One vocabulary: the keys and columns of the outputs are qzc's CSV columns (zenith_deg,
    azimuth_deg, ra_deg, dec_deg, gal_l_deg, gal_b_deg, sgl_deg, sgb_deg, dzenith_deg,
    dazimuth_deg), so every output feeds the matching input:
    sky2local(df.join(showers(df, as_frame=True))). The keys of the first releases (zenith,
    azimuth, ra, dec, l, b, sgl, sgb, dtheta, dphi) still read the same arrays, and DataFrame
    columns of those names are still read as ra_deg, dec_deg, with a DeprecationWarning at
    the caller's line, until the release after next. Given
    dask arrays or a dask DataFrame they return dask collections (qzcoordinates.dask, through
    map_blocks and map_partitions): lazy, computed where dask runs its tasks, on this machine
    or a cluster, bit for bit the in-process values.

Errors
    Every function is a plain Python function with the signature its docstring opens with
    (inspect.signature, help()), so an unknown keyword or a missing argument raises Python's
    own TypeError naming it; given a DataFrame, a missing column is named with the columns it
    has. A nullable pandas float column (Float64) reads its NA as NaN. TShowerParams' angle
    methods refuse a unit text that contains neither "deg" nor "rad" (C++ reads it as
    radians). Where the library throws (StringDate2GPS), ValueError carries its message; a
    date text too short for its fields is named instead. The galactic
    conversions serve only equinox 2000, and any other equinox raises ValueError with the
    library's line "At this time, the only equinox possible is 2000". UTMtoLL raises
    ValueError for a zone text that is not a zone.

Leap seconds
    Every conversion between GPS seconds and UTC reads the library's leap-second table in use.
    At import it is the freshest valid one among the compiled-in table and the system's
    /usr/share/zoneinfo/leap-seconds.list (tzdata), or the leap-seconds.list that the
    environment variable QZC_LEAP_SECONDS names (used whatever its expiry; one that is refused
    makes the import raise ValueError). load_leap_seconds(path) puts another in use, without
    rebuilding anything; leap_seconds_info() tells which is in use, its expiry and its steps.
    When a function meets a GPS second past the expiry of the table in use (Leap, UNIXsecond,
    gps2jd, quarn2radec, quarn2gal, showers, sky2local, the ICRS functions, UTCDate, GPS2ISO, and the seconds that ISO2GPS
    and StringDate2GPS give), it issues one LeapExpiryWarning (a UserWarning) for the process,
    and gives its results all the same: a leap second announced since may be missing there.

Earth orientation
    The ICRS functions, showers(frame="icrs") and sky2local(frame="icrs") take UT1 - UTC and
    polar motion from the IERS table in use wherever dut1, xp and yp are all None. At import it
    is the library's default, as in C++ programs and qzc: the IERS EOP 14 C04 or finals2000A
    file that the environment variable QZC_EOP names (one that is refused makes the import
    raise ValueError; "none" for no table), else the file fixed when the library was built
    (astropy's bundled C04 series, asked of astropy's IERS_B_FILE when CMake configured it, or
    the file given as QZC_EOP_FILE), else none: DUT1 = 0 and no polar motion.
    load_eop(path) puts another in use (astropy's own, say: load_eop(iers.IERS_B_FILE)),
    unload_eop() none, eop_info() tells which is in use, why, and what it spans. Inside the table the values are
    interpolated as astropy's IERS tables do; at instants outside it its first or last row is
    held and one EarthOrientationWarning (a UserWarning) is issued for the process.

Date texts
    GPS2ISO and ISO2GPS are the ISO 8601 texts of qzc time, "YYYY-MM-DD hh:mm:ss", both ways,
    with an inserted leap second at 23:59:60 and invalid texts refused. UTCDate (asctime's
    text) and StringDate2GPS (fixed positions, nothing checked) are the library's older
    readings, kept as they are: a leap second reads as the midnight after it.

The classes TShowerParams and TQZSky give the library's records for scalar use (a
TShowerParams pickles with every field); skymap() draws galactic coordinates (of the ICRS road by default) on a
Hammer-Aitoff map (matplotlib). WGS84 and QuarnUTMZone are the library's constants of the site
(SiteConstants.h): the row of WGS-84 in the ellipsoid table and the site's UTM zone text.
__version__ is the version of the library the module runs with (kQZC::Version()).

Exposure and anisotropy (QZCExposure.h; keyword names carry their units, every angle in degrees,
right ascension too): exposure() is Sommers' relative exposure in declination, exposure_at()
the exposure of real uptime at given directions and exposure_map() on a HEALPix map (healpy,
optional: only the two map functions need it), counts_map() a HEALPix map of event counts,
scramble() isotropic reference sets by time scrambling on the ICRS or the of-date road, and
rayleigh() the first harmonic in right ascension. skymap(..., exposure=...) draws an exposure
in place of the uniform field-of-view band. On them (healpy and scipy): smooth_map(),
excess_maps() and significance_map() (Li & Ma 1983 eq. 17, lima()), dipole() (Aublin &
Parizot 2005; Sommers 2001), dipole_harmonics() (right ascension and azimuth), east_west() (Bonino et al. 2011), harmonic(), power_spectrum()
(healpy.anafast against scrambled sets), write_map() and read_map() (HEALPix FITS) and
report(), a run's HTML page.
"""

import os as _os

from . import _core
from ._core import (
    __version__,
    LLtoUTM,
    UTMtoLL,
    ne2xy,
    xy2ne,
    Leap,
    UNIXsecond,
    gps2jd,
    date2jd,
    jd2date,
    ct2lst,
    radec2azel,
    azel2radec,
    radec2gal,
    gal2radec,
    radec2ecl,
    ecl2radec,
    gal2ecl,
    ecl2gal,
    quarn2radec,
    quarn2gal,
    azel2icrs,
    icrs2azel,
    quarn2icrs,
    icrs2quarn,
    quarn2azel,
    azel2quarn,
    icrs2gal,
    gal2icrs,
    icrs2supergal,
    supergal2icrs,
    gal2supergal,
    supergal2gal,
    UTCDate,
    StringDate2GPS,
    GPS2ISO,
    ISO2GPS,
    leap_seconds_info,
    LeapExpiryWarning,
    unload_eop,
    EarthOrientationWarning,
    TShowerParams,
    TQZSky,
    gQZSky,
    WGS84,
    QuarnUTMZone,
    exposure,
    exposure_at,
    polygon_cells,
    rayleigh,
    Rayleigh,
    lima,
    set_num_threads,
    get_num_threads,
)
from ._tables import showers, sky2local, scramble
from ._skymap import skymap, field_of_view_dec
from ._exposure import exposure_map, counts_map
from ._anisotropy import (smooth_map, excess_maps, significance_map, dipole, dipole_harmonics,
                          harmonic,
                          zenith_ra, east_west, power_spectrum)
from ._fits import write_map, read_map
from ._report import report

__all__ = [
    "LLtoUTM", "UTMtoLL", "ne2xy", "xy2ne",
    "Leap", "UNIXsecond", "gps2jd", "date2jd", "jd2date",
    "ct2lst", "radec2azel", "azel2radec",
    "radec2gal", "gal2radec", "radec2ecl", "ecl2radec", "gal2ecl", "ecl2gal",
    "quarn2radec", "quarn2gal", "showers", "sky2local",
    "azel2icrs", "icrs2azel", "quarn2icrs", "icrs2quarn", "quarn2azel", "azel2quarn",
    "icrs2gal", "gal2icrs", "icrs2supergal", "supergal2icrs", "gal2supergal", "supergal2gal",
    "UTCDate", "StringDate2GPS", "GPS2ISO", "ISO2GPS",
    "load_leap_seconds", "leap_seconds_info", "LeapExpiryWarning",
    "load_eop", "eop_info", "unload_eop", "EarthOrientationWarning",
    "TShowerParams", "TQZSky", "gQZSky",
    "skymap", "field_of_view_dec",
    "WGS84", "QuarnUTMZone",
    "exposure", "exposure_at", "exposure_map", "counts_map", "polygon_cells", "scramble", "rayleigh",
    "Rayleigh",
    "lima", "smooth_map", "excess_maps", "significance_map", "dipole", "dipole_harmonics", "harmonic",
    "zenith_ra",
    "east_west", "power_spectrum", "write_map", "read_map", "report",
    "set_num_threads", "get_num_threads",
]


def _plain_functions():
    # The compiled functions as plain Python ones with real signatures (_signatures.py); one
    # whose docstring does not open with its call stays as it is (test_errors names it).
    # Each also takes astropy's Time for gps and SkyCoord for ra_deg, dec_deg (_astropy.py).
    from ._signatures import plain
    from ._astropy import accepting
    for name in __all__:
        value = globals().get(name)
        if type(value).__name__ == "builtin_function_or_method":
            try:
                globals()[name] = accepting(plain(value, __name__))
            except (ValueError, SyntaxError):
                pass


LEAP_SECONDS_VARIABLE = "QZC_LEAP_SECONDS"


def load_leap_seconds(path=None):
    """load_leap_seconds(path=None) -> None

    Put an IERS/NIST leap-seconds.list in use for every conversion of the process, whatever its
    expiry. A refused list leaves the table in use as it was; after a load the
    LeapExpiryWarning may be issued once more. Safe while other threads convert (each call sees
    one table).

    Parameters
    ----------
    path : str or os.PathLike, optional
        The list to load. None (the default) makes the choice made at import again:
        QZC_LEAP_SECONDS, else the freshest of the compiled-in table and the system's list.

    Returns
    -------
    None

    Raises
    ------
    ValueError
        Naming the file, the line and the reason, unless the list's entries fall on midnights,
        increase, step TAI - UTC by exactly 1 s, equal the IERS entries up to 2017-01-01, and it
        has an expiry line (#@); a SHA-1 line (#h), where present, must match. Also when path is
        None and QZC_LEAP_SECONDS names a list that is refused, or the file cannot be read.

    Examples
    --------
    >>> qz.load_leap_seconds("no-such.list")
    Traceback (most recent call last):
    ...
    ValueError: no-such.list: cannot open: No such file or directory
    >>> qz.load_leap_seconds()
    >>> qz.leap_seconds_info()["steps"][-1][2]
    18
    """
    if path is None:
        _use_freshest()
    else:
        _core._load_leap_seconds(_os.fspath(path))


def _use_freshest():
    named = _os.environ.get(LEAP_SECONDS_VARIABLE, "")
    try:
        _core._use_freshest_leap_seconds(named)
    except ValueError as error:
        raise ValueError(f"{LEAP_SECONDS_VARIABLE} names a leap-seconds.list that is refused: "
                         f"{error}") from None


_use_freshest()

EOP_VARIABLE = "QZC_EOP"


def load_eop(path=None):
    """load_eop(path=None) -> None

    Put an IERS Earth orientation file in use for every ICRS conversion of the process that
    gives no Earth orientation (dut1, xp, yp all None). Two layouts are read, told apart by
    their content: the EOP 14 C04 series (eopc04_IAU2000.62-now, as astropy's IERS_B reads it)
    and the finals2000A file of Bulletin A (.all, .data or .daily, as astropy's IERS_A reads
    it, predictions included). A refused file leaves the table in use as it was; after a load
    the EarthOrientationWarning may be issued once more. Safe while other threads convert
    (each call sees one table).

    Parameters
    ----------
    path : str or os.PathLike, optional
        The file to load (a regular file: a FIFO or device is refused unread). None (the
        default) makes the choice made at import again: the file named by QZC_EOP ("none"
        for no table), else the file fixed when the library was built (eop_info()'s
        "configured"), else no table (DUT1 = 0 s and no polar motion).

    Returns
    -------
    None

    Raises
    ------
    ValueError
        Naming the file, the line and the reason, unless every row is a day after the one
        before with its date and MJD in agreement, x and y within 1 arcsec, UT1 - UTC within
        1 s, and UT1 - UTC steps only by the leap seconds of the leap-second table in use. Also
        when the file cannot be read, or path is None and QZC_EOP names a refused file.

    Examples
    --------
    >>> qz.load_eop("no-such-finals2000A.all")
    Traceback (most recent call last):
    ...
    ValueError: no-such-finals2000A.all: no such file
    >>> qz.load_eop()
    >>> qz.eop_info()["kind"] in ("EOP 14 C04", "finals2000A", None)
    True
    """
    if path is None:
        _use_default_eop()
    else:
        _core._load_eop(_os.fspath(path))


def eop_info():
    """eop_info() -> dict

    The IERS Earth orientation table in use.

    Returns
    -------
    dict
        With the keys (None values and rows 0 when no table is in use):

        - source: the path of the file loaded;
        - origin: why this table (also when none is in use): "QZC_EOP", "configured" (the file
          fixed when the library was built), "load_eop" (load_eop(path) or unload_eop()), or
          "none" (nothing named or configured);
        - note: why no table is in use ("none asked by QZC_EOP", "unloaded", "no file named or
          configured", "missing", "refused: ..."), None when one is;
        - tried: the file refused or missing when no table is in use, else None;
        - configured: the file fixed when the library was built, or None;
        - kind: "EOP 14 C04" or "finals2000A";
        - first_mjd, last_mjd: MJD (UTC days from 1858-11-17, int) of the first and last
          rows; outside them the first or last row's values are held;
        - first_utc, last_utc: the first and last rows' dates, "YYYY-MM-DD";
        - last_observed_utc: the last row whose values are not predictions, or None;
        - predictions: True when rows after it are predictions (finals2000A);
        - rows: number of daily rows.

    Examples
    --------
    >>> info = qz.eop_info()
    >>> info["kind"] is None or info["last_mjd"] - info["first_mjd"] + 1 == info["rows"]
    True
    """
    return _core._eop_info()


def _use_default_eop():
    # The library's own choice, built whole before it replaces the table in use; only a file
    # that QZC_EOP names is an error when refused (the configured one then leaves none).
    try:
        _core._use_default_eop()
    except ValueError as error:
        if _core._eop_info()["origin"] != EOP_VARIABLE:
            return
        raise ValueError(f"{EOP_VARIABLE} names an IERS file that is refused: {error}") from None


_use_default_eop()
_plain_functions()

def __getattr__(name):
    # qzcoordinates.dask on first use: importing dask costs a second, and most callers need none.
    if name == "dask":
        import importlib
        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
