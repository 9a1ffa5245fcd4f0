"""libQZCoordinates for numpy: coordinate and time conversions of the air-shower array.

The functions keep the C++ library's names, argument order and units; what C++ writes through
pointers comes back as a tuple, in the order of the out-parameters. Every element is bit for bit
what the C++ function gives for it.

Arrays and broadcasting
    Every argument may be an array, a list or a scalar; shapes broadcast as numpy's ufuncs do
    ((3, 1) with (4,) gives (3, 4)), and a ValueError names the two arguments whose shapes do
    not. Outputs are new C-ordered arrays of the broadcast shape; when every argument is a
    scalar (or a 0-d array) they are numpy scalars (numpy.float64, numpy.int32, numpy.str_), as
    numpy's ufuncs give them.

Types
    Real arguments take bool, integer or floating values and are converted to float64; strings,
    complex numbers, datetimes and objects raise TypeError. Integer arguments (gps, year, month,
    equinox, ellipsoidIndex) take bool or integer values only: a float array raises TypeError
    (convert it with astype() once its values are known to be whole), and a value outside the
    library's type (int32; uint32 for gps where the library takes an unsigned second) raises
    OverflowError (int64 for GPS2ISO). Zone and date texts take str or bytes. Outputs are
    float64, int32 where the library gives an int, int64 for UNIXsecond, ISO2GPS and
    StringDate2GPS, str for the texts.

Units and conventions (as in the C++ headers)
    Angles in degrees, except right ascension in HOURS in ct2lst, radec2azel/azel2radec and the
    galactic and ecliptic frames, and in degrees in quarn2radec and showers; quarn2radec/quarn2gal
    take theta and phi in radians. Azimuth in the horizontal system counts from the SOUTH,
    positive towards the west; the site-plane azimuth phi counts from x (east) towards y (north).
    Longitudes east positive. An instant is a split Julian date jdBase + jdDays (jdBase defaults
    to 0, so jdDays may be the whole JD); GPS seconds count leap seconds, as in kVornUtil.
    NaN in gives NaN out; nothing is validated beyond the types.

Threads
    The loops run in C++ with the GIL released, so Python threads may convert in parallel.
    TQZSky objects (gQZSky above all) must not be shared between threads.

Errors
    Where the library throws (StringDate2GPS), ValueError carries its message. The galactic
    conversions serve only equinox 2000, and any other equinox raises ValueError with the
    library's line "At this time, the only equinox possible is 2000".

Leap seconds
    Every conversion between GPS seconds and UTC reads the library's leap-second table in use.
    At import it is the freshest valid one among the compiled-in table and the system's
    /usr/share/zoneinfo/leap-seconds.list (tzdata), or the leap-seconds.list that the
    environment variable QZC_LEAP_SECONDS names (used whatever its expiry; one that is refused
    makes the import raise ValueError). load_leap_seconds(path) puts another in use, without
    rebuilding anything; leap_seconds_info() tells which is in use, its expiry and its steps.
    When a function meets a GPS second past the expiry of the table in use (Leap, UNIXsecond,
    gps2jd, quarn2radec, quarn2gal, showers, UTCDate, GPS2ISO, and the seconds that ISO2GPS
    and StringDate2GPS give), it issues one LeapExpiryWarning (a UserWarning) for the process,
    and gives its results all the same: a leap second announced since may be missing there.

Date texts
    GPS2ISO and ISO2GPS are the ISO 8601 texts of qzc time, "YYYY-MM-DD hh:mm:ss", both ways,
    with an inserted leap second at 23:59:60 and invalid texts refused. UTCDate (asctime's
    text) and StringDate2GPS (fixed positions, nothing checked) are the library's older
    readings, kept as they are: a leap second reads as the midnight after it.

The classes TShowerParams and TQZSky give the library's records for scalar use; skymap() draws
galactic coordinates on a Hammer-Aitoff map (matplotlib). WGS84 and QuarnUTMZone are the
library's constants of the site (SiteConstants.h): the row of WGS-84 in the ellipsoid table and
the site's UTM zone text.

Exposure and anisotropy (QZCExposure.h; keyword names carry their units, every angle in degrees,
right ascension too): exposure() is Sommers' relative exposure in declination, exposure_at()
the exposure of real uptime at given directions and exposure_map() on a HEALPix map (healpy,
optional: only the two map functions need it), counts_map() a HEALPix map of event counts,
scramble() isotropic reference sets by time scrambling on the ICRS or the of-date road, and
rayleigh() the first harmonic in right ascension. skymap(..., exposure=...) draws an exposure
in place of the uniform field-of-view band.
"""

import os as _os

from . import _core
from ._core import (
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
    showers,
    UTCDate,
    StringDate2GPS,
    GPS2ISO,
    ISO2GPS,
    leap_seconds_info,
    LeapExpiryWarning,
    TShowerParams,
    TQZSky,
    gQZSky,
    WGS84,
    QuarnUTMZone,
    exposure,
    exposure_at,
    scramble,
    rayleigh,
    Rayleigh,
)
from ._skymap import skymap, field_of_view_dec
from ._exposure import exposure_map, counts_map

__all__ = [
    "LLtoUTM", "UTMtoLL", "ne2xy", "xy2ne",
    "Leap", "UNIXsecond", "gps2jd", "date2jd", "jd2date",
    "ct2lst", "radec2azel", "azel2radec",
    "radec2gal", "gal2radec", "radec2ecl", "ecl2radec", "gal2ecl", "ecl2gal",
    "quarn2radec", "quarn2gal", "showers",
    "UTCDate", "StringDate2GPS", "GPS2ISO", "ISO2GPS",
    "load_leap_seconds", "leap_seconds_info", "LeapExpiryWarning",
    "TShowerParams", "TQZSky", "gQZSky",
    "skymap", "field_of_view_dec",
    "WGS84", "QuarnUTMZone",
    "exposure", "exposure_at", "exposure_map", "counts_map", "scramble", "rayleigh", "Rayleigh",
]

LEAP_SECONDS_VARIABLE = "QZC_LEAP_SECONDS"


def load_leap_seconds(path=None):
    """load_leap_seconds(path=None) -> None

    Puts the IERS/NIST leap-seconds.list at path (str or os.PathLike) in use for every
    conversion of the process, whatever its expiry; with no path, the choice made at import
    again (QZC_LEAP_SECONDS, else the freshest of the compiled-in table and the system's list).
    A list is refused, with ValueError naming the file, the line and the reason, unless its
    entries fall on midnights, increase, step TAI - UTC by exactly 1 s, equal the IERS entries
    up to 2017-01-01, and it has an expiry line (#@); a SHA-1 line (#h), where present, must
    match. A refused list leaves the table in use as it was. After a load the LeapExpiryWarning
    may be issued once more. Safe while other threads convert (each call sees one table).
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
