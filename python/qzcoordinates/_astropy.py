"""astropy's objects where the module takes GPS seconds and sky directions: a Time for a GPS
second (or uptime intervals), converted with astropy's own time scales and leap seconds, and a
SkyCoord (or a coordinate frame with data) for ra_deg and dec_deg, taken on the ICRS or
transformed to it by astropy. Their types are told by module name, so astropy is imported only
where the caller has imported it; plain numbers pass with a type test."""

import functools as _functools
import inspect as _inspect

import numpy as _np

# The functions whose gps is an integer type of the library (the record's whole second).
WHOLE_SECONDS = {"Leap", "UNIXsecond", "gps2jd", "UTCDate", "GPS2ISO", "quarn2radec", "quarn2gal",
                 "showers"}
# astropy's gps is a double of about 1e9 s: within this of a whole second it is one.
WHOLE_TOLERANCE_S = 1e-5
_PLAIN = (float, int)


def _is_time(value):
    return (type(value).__module__ or "").startswith("astropy.time")


def _is_coordinate(value):
    return (type(value).__module__ or "").startswith("astropy.coordinates")


def gps_seconds(time, function, argument):
    """GPS seconds of an astropy Time: astropy's own gps format (TAI - 19 s from 1980-01-06), a
    float, or an int64 where `function` takes whole seconds (ValueError between them)."""
    seconds = _np.asarray(time.gps, dtype=_np.float64)
    if function not in WHOLE_SECONDS:
        return seconds if seconds.ndim else float(seconds)
    whole = _np.round(seconds)
    off = _np.abs(seconds - whole) > WHOLE_TOLERANCE_S
    if _np.any(off):
        first = int(_np.flatnonzero(off.reshape(-1))[0])
        raise ValueError(f"{function}: {argument} is a Time of {seconds.reshape(-1)[first]!r} GPS "
                         f"seconds (element {first}), between whole seconds; {function} takes "
                         f"the whole GPS second: round or floor Time.gps first")
    return whole.astype(_np.int64) if whole.ndim else int(whole)


def icrs_degrees(coordinate, function, frame):
    """(ra_deg, dec_deg) of a SkyCoord or frame on the ICRS, transformed by astropy if need be."""
    if frame not in (None, "icrs"):
        raise ValueError(f"{function}: a SkyCoord gives ICRS directions, for frame=\"icrs\"; "
                         f"with frame={frame!r} give ra_deg and dec_deg of that frame")
    from astropy.coordinates import ICRS
    icrs = coordinate.transform_to(ICRS())
    return icrs.ra.deg, icrs.dec.deg


def accepting(function, name=None):
    """`function` taking an astropy Time for gps and uptime and a SkyCoord in place of ra_deg
    (then no dec_deg: the positional arguments after it move up by one); the same function
    object's signature, name and docstring. A function that takes none of them is returned as
    it is."""
    name = name or function.__name__
    names = list(_inspect.signature(function).parameters)
    times = [(n, names.index(n)) for n in ("gps", "uptime") if n in names]
    ra = names.index("ra_deg") if "ra_deg" in names else None
    pair = "dec_deg" in names
    at_frame = names.index("frame") if "frame" in names else None
    if not times and ra is None:
        return function
    if names == ["ra_deg", "dec_deg"]:
        return _pair(function, name)

    @_functools.wraps(function)
    def call(*args, **kwargs):
        if ra is not None:
            if len(args) > ra and type(args[ra]) not in _PLAIN and _is_coordinate(args[ra]):
                frame, place = kwargs.get("frame"), None
                if at_frame is not None and at_frame > ra:
                    place = at_frame - 1 if pair else at_frame  # dec_deg is not among args
                if frame is None and place is not None and len(args) > place:
                    frame = args[place]
                ra_deg, dec_deg = icrs_degrees(args[ra], name, frame)
                args = args[:ra] + ((ra_deg, dec_deg) if pair else (ra_deg,)) + args[ra + 1:]
            elif kwargs and _is_coordinate(kwargs.get("ra_deg")):
                if pair and "dec_deg" in kwargs:
                    raise TypeError(f"{name}: a SkyCoord for ra_deg gives dec_deg too")
                ra_deg, dec_deg = icrs_degrees(kwargs["ra_deg"], name, kwargs.get("frame"))
                kwargs["ra_deg"] = ra_deg
                if pair:
                    kwargs["dec_deg"] = dec_deg
        for argument, place in times:
            if len(args) > place and type(args[place]) not in _PLAIN and _is_time(args[place]):
                args = args[:place] + (gps_seconds(args[place], name, argument),) \
                    + args[place + 1:]
            elif kwargs and _is_time(kwargs.get(argument)):
                kwargs[argument] = gps_seconds(kwargs[argument], name, argument)
        return function(*args, **kwargs)

    del call.__wrapped__  # help() and inspect show the function's own signature
    call.__signature__ = _inspect.signature(function)
    return call


def _pair(function, name):
    """f(ra_deg, dec_deg) with a SkyCoord for ra_deg and no dec_deg, in the function's own
    frame: a plain-number call pays one comparison (the frame functions' scalar fast path)."""
    core = function.__globals__.get("_core_function", function)

    def split(ra_deg):
        if _is_coordinate(ra_deg):
            return icrs_degrees(ra_deg, name, None)
        raise TypeError(f"{name}() missing 1 required positional argument: 'dec_deg'")

    def refuse():
        raise TypeError(f"{name}: a SkyCoord for ra_deg gives dec_deg too")

    source = (f"def {name}(ra_deg, dec_deg=_ABSENT):\n"
              f"    if dec_deg is _ABSENT:\n"
              f"        ra_deg, dec_deg = _split(ra_deg)\n"
              f"    elif type(ra_deg) is not float and _is_coordinate(ra_deg):\n"
              f"        _refuse()\n"
              f"    return _core(ra_deg, dec_deg)\n")
    namespace = {"_ABSENT": object(), "_split": split, "_core": core, "_refuse": refuse,
                 "_is_coordinate": _is_coordinate}
    # Compiled as a part of this file, so that warnings name the caller's line (leap.cpp).
    exec(compile(source, __file__, "exec"), namespace)
    call = namespace[name]
    call.__doc__, call.__module__ = function.__doc__, function.__module__
    call.__qualname__ = function.__qualname__
    call.__signature__ = _inspect.signature(function)
    return call
