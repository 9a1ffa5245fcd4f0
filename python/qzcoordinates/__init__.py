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
    OverflowError. Zone texts take str or bytes. Outputs are float64, int32 where the library
    gives an int, int64 for UNIXsecond.

Units and conventions (as in the C++ headers)
    Angles in degrees, except right ascension in HOURS in ct2lst, radec2azel/azel2radec and the
    galactic and ecliptic frames, and in degrees in quarn2radec and showers; quarn2radec/quarn2gal
    take theta and phi in radians. Azimuth in the horizontal system counts from the SOUTH,
    positive towards the west; the site-plane azimuth phi counts from x (east) towards y (north).
    Longitudes east positive. An instant is a split Julian date jdBase + jdDays (jdBase defaults
    to 0, so jdDays may be the whole JD); GPS seconds count leap seconds, as in kVornUtil.
    NaN in gives NaN out; nothing is validated beyond the types.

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
    TQZSky objects (gQZSky above all) must not be shared between threads.

Errors
    Where the library throws (StringDate2GPS), ValueError carries its message. The galactic
    conversions serve only equinox 2000, and any other equinox raises ValueError with the
    library's line "At this time, the only equinox possible is 2000".

The classes TShowerParams and TQZSky give the library's records for scalar use; skymap() draws
galactic coordinates (of the ICRS road by default) on a Hammer-Aitoff map (matplotlib). WGS84 and QuarnUTMZone are the
library's constants of the site (SiteConstants.h): the row of WGS-84 in the ellipsoid table and
the site's UTM zone text.
"""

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
    sky2local,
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
    TShowerParams,
    TQZSky,
    gQZSky,
    WGS84,
    QuarnUTMZone,
)
from ._skymap import skymap, field_of_view_dec

__all__ = [
    "LLtoUTM", "UTMtoLL", "ne2xy", "xy2ne",
    "Leap", "UNIXsecond", "gps2jd", "date2jd", "jd2date",
    "ct2lst", "radec2azel", "azel2radec",
    "radec2gal", "gal2radec", "radec2ecl", "ecl2radec", "gal2ecl", "ecl2gal",
    "quarn2radec", "quarn2gal", "showers", "sky2local",
    "azel2icrs", "icrs2azel", "quarn2icrs", "icrs2quarn", "quarn2azel", "azel2quarn",
    "icrs2gal", "gal2icrs", "icrs2supergal", "supergal2icrs", "gal2supergal", "supergal2gal",
    "UTCDate", "StringDate2GPS",
    "TShowerParams", "TQZSky", "gQZSky",
    "skymap", "field_of_view_dec",
    "WGS84", "QuarnUTMZone",
]
