"""Tables in and out of the batch functions: pandas DataFrames (columns by name, as_frame=True),
and dask arrays and DataFrames handed to qzcoordinates.dask. The compiled functions themselves
see only numpy arrays, so every value is the one they give."""

import functools as _functools

import numpy as _np

from . import _core
from . import _signatures

# The batch functions: their array arguments, which a DataFrame's columns of those names give,
# and the names of their outputs (the keys of the dict they return, or the tuple's order).
_ARRAYS = {
    "showers": ("gps", "u", "v", "x", "y", "cov_uu", "cov_vv", "cov_uv", "dut1", "xp", "yp"),
    "sky2local": ("gps", "ra_deg", "dec_deg", "x", "y", "dut1", "xp", "yp"),
    "scramble": ("gps", "u", "v", "x", "y"),
}
_TUPLE_OUTPUTS = {"sky2local": ("zenith", "azimuth", "u", "v", "true_azimuth")}  # the last asked

_FRAME_DOC = """
Tables: the first argument may be a pandas DataFrame in place of the arrays, its columns taken
by name ({names}; absent ones take their defaults, and a keyword given beside the DataFrame
wins over its column). as_frame=True returns a pandas DataFrame of the outputs (columns {outs}),
with the index of the DataFrame given, else of the first pandas Series among the arguments.
A dask array or DataFrame in their place gives the lazy result of qzcoordinates.dask.{name}:
dask arrays, or a dask DataFrame, computed block by block where dask runs them.
"""


def _kind(value):
    """'pandas', 'dask' or None, without importing either."""
    module = type(value).__module__ or ""
    if module.startswith("dask.") or module == "dask":
        return "dask"
    if module.startswith("pandas.") and hasattr(value, "columns"):
        return "pandas"
    return None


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
        lower = {str(c).strip().lower(): c for c in frame.columns}
        for column in _ARRAYS[name]:
            if column in kwargs:
                continue
            if column in lower:
                bound[column] = _numbers(frame[lower[column]])
        bound.update(kwargs)
        missing = [p.name for p in sig.parameters.values()
                   if p.default is p.empty and p.name not in bound]
        if missing:
            what = "column" if missing[0] in _ARRAYS[name] else "keyword argument"
            raise TypeError(f"{name}: the DataFrame has no {what} '{missing[0]}' (nor is it given "
                            f"by keyword); its columns: {', '.join(map(str, frame.columns))}")
        return bound, frame.index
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


def _as_frame(name, result, index, rows):
    import pandas as pd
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


def batch(core):
    """The compiled batch function `core` taking DataFrames, dask collections and as_frame."""
    name = core.__name__
    sig = _signatures.signature(core)

    @_functools.wraps(core)
    def call(*args, as_frame=False, **kwargs):
        if any(_kind(a) == "dask" for a in list(args) + list(kwargs.values())):
            from . import dask as _dask
            return getattr(_dask, name)(*args, **kwargs)
        bound, index = _bind(core, sig, args, kwargs)
        result = core(**bound)
        if not as_frame:
            return result
        rows = _np.broadcast(*[_np.asarray(bound[n]) for n in _ARRAYS[name] if n in bound]).size
        return _as_frame(name, result, index, rows)

    call.__doc__ = core.__doc__.replace(") -> ", ", as_frame=False) -> ", 1) + _FRAME_DOC.format(
        names=", ".join(_ARRAYS[name]), name=name,
        outs="as the keys" if name != "sky2local" else ", ".join(_TUPLE_OUTPUTS[name]))
    # Pickled by reference to this module (dask sends it to its workers so).
    call.__module__ = __name__
    call.__qualname__ = name
    del call.__wrapped__  # help() shows the docstring's call, not the compiled function's
    call.__signature__ = _signatures.signature(core, "as_frame=False")
    return call


showers = batch(_core.showers)
sky2local = batch(_core.sky2local)
scramble = batch(_core.scramble)
