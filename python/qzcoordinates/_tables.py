"""Tables in and out of the batch functions: pandas DataFrames (columns by name, as_frame=True),
and dask arrays and DataFrames handed to qzcoordinates.dask. The compiled functions themselves
see only numpy arrays, so every value is the one they give."""

import functools as _functools

import numpy as _np

from . import _astropy
from . import _core
from . import _progress
from . import _signatures

# The batch functions: their array arguments, which a DataFrame's columns of those names give,
# and the names of their outputs (the keys of the dict they return, or the tuple's order).
_ARRAYS = {
    "showers": ("gps", "u", "v", "x", "y", "cov_uu", "cov_vv", "cov_uv", "dut1", "xp", "yp"),
    "sky2local": ("gps", "ra_deg", "dec_deg", "x", "y", "dut1", "xp", "yp"),
    "scramble": ("gps", "u", "v", "x", "y"),
}
_TUPLE_OUTPUTS = {
    "sky2local": ("zenith_deg", "azimuth_deg", "u", "v", "true_azimuth_deg")}  # the last asked

# The keys of the first releases, each the name it has now (that of the CSV column of qzc):
# still answered, and still read as DataFrame columns, with a DeprecationWarning, until the
# release after next.
OLD_KEYS = {"zenith": "zenith_deg", "azimuth": "azimuth_deg", "ra": "ra_deg", "dec": "dec_deg",
            "l": "gal_l_deg", "b": "gal_b_deg", "sgl": "sgl_deg", "sgb": "sgb_deg",
            "dtheta": "dzenith_deg", "dphi": "dazimuth_deg"}
_NEW_KEYS = {new: old for old, new in OLD_KEYS.items()}


_renamed = _signatures.renamed  # the DeprecationWarning at the caller's line


class SkyQuantities(dict):
    """The dict that showers and scramble return: keyed by the names of qzc's CSV columns
    (ra_deg, dec_deg, gal_l_deg, ...); a key of the first releases (ra, dec, l, b, sgl, sgb,
    zenith, azimuth, dphi, dtheta) still reads its quantity, with a DeprecationWarning."""

    def __missing__(self, key):
        new = OLD_KEYS.get(key) if isinstance(key, str) else None
        if new is None or not dict.__contains__(self, new):
            raise KeyError(key)
        _renamed(key, new, "key")
        return dict.__getitem__(self, new)

_FRAME_DOC = """
Tables: the first argument may be a pandas DataFrame in place of the arrays, its columns taken
by name ({names}; absent ones take their defaults, and a keyword given beside the DataFrame
wins over its column). as_frame=True returns a pandas DataFrame of the outputs (columns {outs}),
with the index of the DataFrame given, else of the first pandas Series among the arguments.
A dask array or DataFrame in their place gives the lazy result of qzcoordinates.dask.{name}:
dask arrays, or a dask DataFrame, computed block by block where dask runs them.
{more}"""
_MORE_DOC = {
    "keep": """keep=True returns the DataFrame given (its columns and index; without one, the array
arguments given) followed by the outputs, an input column of an output's name replaced.
A dict of columns (showers' own, say) serves as a DataFrame.
""",
    "as_skycoord": """as_skycoord=True (frame="icrs") returns astropy Quantities in degrees under the same
keys, and under "skycoord" the ICRS SkyCoord of ra_deg, dec_deg.
""",
    "progress": """progress=True shows a tqdm bar (Debian python3-tqdm; silently none where it is not
installed) while the work runs in pieces, the same bits as one call.
""",
}


def _kind(value):
    """'pandas' (a DataFrame, or a dict of columns as showers returns), 'dask' or None, without
    importing either."""
    if isinstance(value, dict):
        return "pandas"
    module = type(value).__module__ or ""
    if module.startswith("dask.") or module == "dask":
        return "dask"
    if module.startswith("pandas.") and hasattr(value, "columns"):
        return "pandas"
    return None


def _columns(frame):
    return list(frame) if isinstance(frame, dict) else list(frame.columns)


def _is_series(value):
    return (type(value).__module__ or "").startswith("pandas.") and hasattr(value, "index") \
        and not hasattr(value, "columns")


def _numbers(value):
    """A pandas Series or array of a nullable float dtype (Float64, Float32) as float64, its NA
    as NaN (numpy sees an object array of them otherwise); anything else as it is."""
    dtype = getattr(value, "dtype", None)
    if (type(dtype).__module__ or "").startswith("pandas.") and getattr(dtype, "kind", "") == "f":
        return value.to_numpy(dtype="float64", na_value=_np.nan)
    if _is_series(value):
        return value.to_numpy()
    return value


def _bind(core, sig, args, kwargs):
    """The call's arguments by name, from a DataFrame's columns where the first argument is one.
    An unknown keyword, a missing argument or column raise TypeError naming it."""
    name = core.__name__
    if args and _kind(args[0]) == "pandas":
        frame, rest = args[0], args[1:]
        if rest:
            raise TypeError(f"{name}: with a DataFrame, give the other arguments by keyword")
        unknown = [k for k in kwargs if k not in sig.parameters]
        if unknown:
            raise TypeError(f"{name}() got an unexpected keyword argument '{unknown[0]}'")
        bound = {}
        lower = {str(c).strip().lower(): c for c in _columns(frame)}
        for column in _ARRAYS[name]:
            if column in kwargs:
                continue
            if column in lower:
                bound[column] = _numbers(frame[lower[column]])
            elif _NEW_KEYS.get(column) in lower:
                _renamed(_NEW_KEYS[column], column, "column")
                bound[column] = _numbers(frame[lower[_NEW_KEYS[column]]])
        bound.update(kwargs)
        missing = [p.name for p in sig.parameters.values()
                   if p.default is p.empty and p.name not in bound]
        if missing:
            what = "column" if missing[0] in _ARRAYS[name] else "keyword argument"
            raise TypeError(f"{name}: the DataFrame has no {what} '{missing[0]}' (nor is it given "
                            f"by keyword); its columns: {', '.join(map(str, _columns(frame)))}")
        return bound, getattr(frame, "index", None)
    try:
        bound = sig.bind(*args, **kwargs).arguments
    except TypeError as error:
        raise TypeError(f"{name}(): {error}") from None
    index = None
    for column in _ARRAYS[name]:
        if _is_series(bound.get(column)):
            index = bound[column].index
            break
    bound = {k: _numbers(v) if k in _ARRAYS[name] else v for k, v in bound.items()}
    return dict(bound), index


def _output_keys(name, bound):
    """The keys of the outputs of a call of showers or sky2local, in their order."""
    if name == "showers":
        return list(_core._shower_keys(bound.get("frame", "icrs")))
    return list(_TUPLE_OUTPUTS[name])[:5 if bound.get("true_azimuth") else 4]


def _block_for_frame(name, bound):
    """as_frame and keep without out=: one (outputs, rows) block given as out=, so that the
    DataFrame takes it as its one block of columns, uncopied. None where the call's shape is not
    known beforehand (the call then raises its own error, or makes its arrays)."""
    if name == "scramble" or bound.get("out") is not None:
        return None
    try:
        keys = _output_keys(name, bound)
        shape = _np.broadcast(*[_np.asarray(bound[n]) for n in _ARRAYS[name]
                                if bound.get(n) is not None]).shape
    except (ValueError, TypeError):
        return None
    block = _np.empty((len(keys),) + shape)
    bound["out"] = dict(zip(keys, block)) if name == "showers" else tuple(block)
    return keys, block


def _as_frame(name, result, index, rows, block=None):
    import pandas as pd
    if block is not None:
        keys, values = block
        return pd.DataFrame(values.reshape(len(keys), -1).T, columns=keys, index=index,
                            copy=False)
    if name == "scramble":
        # One row per scrambled event: the set's number and the event's index (a MultiIndex).
        sets = next(iter(result.values())).shape[0]
        events = pd.RangeIndex(rows) if index is None else index
        multi = pd.MultiIndex.from_product([_np.arange(sets), events],
                                           names=["set", events.name or "event"])
        return pd.DataFrame({k: _np.asarray(v).reshape(-1) for k, v in result.items()}, index=multi)
    if isinstance(result, tuple):
        result = dict(zip(_TUPLE_OUTPUTS[name], result))
    columns = {k: _np.asarray(v).reshape(-1) for k, v in result.items()}
    return pd.DataFrame(columns, index=index)


def _kept(frame, bound, name, table):
    """keep=True: the input's columns (a DataFrame's, else the array arguments given), then the
    outputs; an input column of an output's name takes the output's values in its place."""
    import pandas as pd
    if _kind(frame) == "pandas" and not isinstance(frame, dict):
        kept = frame.copy()
    else:
        given = [n for n in _ARRAYS[name] if bound.get(n) is not None]
        arrays = _np.broadcast_arrays(*[_np.asarray(bound[n]) for n in given])
        kept = pd.DataFrame({n: a.reshape(-1) for n, a in zip(given, arrays)}, index=table.index)
    for column in table.columns:
        kept[column] = table[column].to_numpy()
    return kept


def _on_the_sky(result):
    """as_skycoord=True: every value a Quantity in degrees (NaN where an output was masked),
    and "skycoord" the ICRS SkyCoord."""
    from astropy import units
    from astropy.coordinates import SkyCoord
    sky = SkyQuantities((k, _np.ma.filled(v, _np.nan) * units.deg) for k, v in result.items())
    sky["skycoord"] = SkyCoord(ra=sky["ra_deg"], dec=sky["dec_deg"], frame="icrs")
    return sky


def _wrapped(result):
    return SkyQuantities(result) if isinstance(result, dict) else result


# The types of arguments that need nothing of the table road (no DataFrame, Series, dask
# collection, nullable dtype): a call made only of them goes straight to the compiled function.
_SIMPLE = frozenset({_np.ndarray, float, int, bool, str, type(None), list, tuple})


def _direct(sig):
    """A test of whether a call binds to `sig` without error and takes only _SIMPLE arguments
    (numpy scalars too; out= any): then Python's own call of `core` binds it the same way."""
    names = list(sig.parameters)
    position = {n: i for i, n in enumerate(names)}
    required = [p.name for p in sig.parameters.values() if p.default is p.empty]

    def simple(args, kwargs):
        if len(args) > len(names):
            return False
        for value in args:
            if type(value) not in _SIMPLE and not isinstance(value, _np.generic):
                return False
        for key, value in kwargs.items():
            if position.get(key, -1) < len(args):  # unknown, or given by position too
                return False
            if key != "out" and type(value) not in _SIMPLE and not isinstance(value, _np.generic):
                return False
        return all(n in kwargs for n in required[len(args):])

    return simple


def batch(core, extra="as_frame=False"):
    """The compiled batch function `core` taking DataFrames, dict tables, dask collections,
    as_frame and the keywords of `extra` (keep: the input's columns too; progress: a tqdm bar)."""
    name = core.__name__
    sig = _signatures.signature(core)
    takes = {word: word + "=" in extra for word in ("keep", "progress", "as_skycoord")}
    simple = _direct(sig)
    direct = _signatures.plain(core, __name__)

    @_functools.wraps(core)
    def call(*args, as_frame=False, keep=False, progress=False, as_skycoord=False, **kwargs):
        if not (as_frame or keep or progress or as_skycoord) and simple(args, kwargs):
            return _wrapped(direct(*args, **kwargs))  # the call per block of a loop: no overhead
        for word, given in (("keep", keep), ("progress", progress), ("as_skycoord", as_skycoord)):
            if given and not takes[word]:
                raise TypeError(f"{name}() got an unexpected keyword argument '{word}'")
        if as_skycoord and (as_frame or keep):
            raise ValueError(f"{name}: as_skycoord gives Quantities and a SkyCoord, as_frame "
                             f"and keep a DataFrame: one or the other")
        if any(_kind(a) == "dask" for a in list(args) + list(kwargs.values())):
            from . import dask as _dask
            if keep:
                kwargs["keep"] = True
            return getattr(_dask, name)(*args, **kwargs)
        bound, index = _bind(core, sig, args, kwargs)
        if as_skycoord and bound.get("frame", "icrs") != "icrs":
            raise ValueError(f"{name}: as_skycoord serves frame=\"icrs\" (astropy has no frame "
                             f"of the of-date road's mean equator at the site)")
        block = _block_for_frame(name, bound) if as_frame or keep else None
        result = _wrapped(_progress.run(core, name, bound, progress))
        if as_skycoord:
            return _on_the_sky(result)
        if not (as_frame or keep):
            return result
        rows = _np.broadcast(*[_np.asarray(bound[n]) for n in _ARRAYS[name] if n in bound]).size
        table = _as_frame(name, result, index, rows, block)
        return _kept(args[0] if args else None, bound, name, table) if keep else table

    call.__doc__ = core.__doc__.replace(") -> ", ", " + extra + ") -> ", 1) + _FRAME_DOC.format(
        names=", ".join(_ARRAYS[name]), name=name,
        outs="as the keys" if name != "sky2local" else ", ".join(_TUPLE_OUTPUTS[name]),
        more="".join(text for word, text in _MORE_DOC.items() if takes[word]))
    # Pickled by reference to this module (dask sends it to its workers so).
    call.__module__ = __name__
    call.__qualname__ = name
    del call.__wrapped__  # help() shows the docstring's call, not the compiled function's
    call.__signature__ = _signatures.signature(core, extra)
    return call


# Each also takes astropy's Time for gps and SkyCoord for ra_deg, dec_deg (_astropy.py).
showers = _astropy.accepting(
    batch(_core.showers, "as_frame=False, keep=False, progress=False, as_skycoord=False"))
sky2local = _astropy.accepting(batch(_core.sky2local, "as_frame=False, keep=False"))
scramble = _astropy.accepting(batch(_core.scramble, "as_frame=False, progress=False"))
