"""qzcoordinates on dask: the batch functions over dask arrays and dask DataFrames, lazily.

Each function builds a dask graph whose tasks call the in-process function of qzcoordinates on
one block (map_blocks) or one partition (map_partitions), with the metadata dask needs given up
front: nothing is computed, and no data is brought to the client, until the caller computes or
writes the result. Every value is the one the in-process function gives for that element, so the
result is bit for bit the same whatever the chunks, the partitions, the workers or the machines.
Where the tasks run is dask's choice: the threads of this process, or a cluster of processes and
machines once a distributed.Client is connected to its scheduler:

    from distributed import Client
    client = Client("tcp://scheduler:8786")     # or Client(LocalCluster(...)) on one machine
    sky = qzcoordinates.dask.showers(frame)     # a dask DataFrame of gps, u, v, ... columns
    sky.to_csv("sky-*.csv")                      # written back partitioned, by the workers

Functions (arguments, units and outputs as the in-process functions of the same names):
    showers(data or gps, u, v, ...)   dask DataFrame in: a dask DataFrame of the outputs (with
                                      the partitions' index; keep=True: the input's columns
                                      too); dask arrays in: a dict of dask arrays of the
                                      broadcast shape and chunks
    sky2local(data or gps, ra_deg, dec_deg, ...)  the same, outputs zenith_deg, azimuth_deg, u, v
    scramble(gps, u, v, n, seed, ..., sets_per_task=...)  the sets in tasks of sets_per_task
                                      (scramble's first_set): a dict of dask arrays of shape
                                      (n,) + the events' shape, chunked by sets; the events
                                      (numpy or dask arrays) go whole to every task, as every
                                      set draws its times from all of them
Within a task the in-process function splits large blocks over the library's threads
(set_num_threads in each worker; dask's own threads per worker are the other way to use cores).
Needs dask (Debian python3-dask); a cluster, distributed (python3-distributed).
"""

import numpy as _np

import dask as _dask
import dask.array as _da

from . import _tables

__all__ = ["showers", "sky2local", "scramble"]


def _is_dask_frame(value):
    return (type(value).__module__ or "").startswith("dask.dataframe")


def _on_partitions(name, data, kwargs):
    """map_partitions of the in-process function, with the metadata of its result on an empty
    partition (so the columns and dtypes are the in-process function's own)."""
    function = getattr(_tables, name)
    meta = function(data._meta, as_frame=True, **kwargs)
    return data.map_partitions(function, as_frame=True, meta=meta, **kwargs)


def _on_blocks(name, bound):
    """map_blocks of the in-process function over the dask arrays among the arguments (numbers
    and numpy arrays broadcast with them); one task per block gives every output, stacked along a
    new first axis, which the outputs are sliced from."""
    function = getattr(_tables, name)
    arrays = {k: v for k, v in bound.items() if k in _tables._ARRAYS[name] and v is not None}
    others = {k: v for k, v in bound.items() if k not in arrays}
    keys = list(arrays)
    blocks = _da.broadcast_arrays(*[_da.asarray(arrays[k]) for k in keys])
    # The outputs' names and dtypes from an in-process call on one element of each.
    sample = function(**{k: _np.zeros((1,), dtype=b.dtype) for k, b in zip(keys, blocks)}, **others)
    names = list(sample) if isinstance(sample, dict) else \
        list(_tables._TUPLE_OUTPUTS[name])[:len(sample)]

    def block(*parts):
        # The outputs written straight into the stacked block (out=), each row one output.
        stacked = _np.empty((len(names),) + _np.broadcast_shapes(*[p.shape for p in parts]))
        out = dict(zip(names, stacked)) if isinstance(sample, dict) else tuple(stacked)
        function(**dict(zip(keys, parts)), **others, out=out)
        return stacked

    stacked = _da.map_blocks(block, *blocks, new_axis=0,
                             chunks=((len(names),),) + blocks[0].chunks, dtype=_np.float64,
                             meta=_np.empty((0,) * (blocks[0].ndim + 1), dtype=_np.float64),
                             name=f"qzcoordinates-{name}")
    outputs = [stacked[i] for i in range(len(names))]
    return _tables.SkyQuantities(zip(names, outputs)) if isinstance(sample, dict) \
        else tuple(outputs)


def _lazy(name, parameters, args, kwargs):
    if kwargs.get("out") is not None:
        raise TypeError(f"{name}: out= writes numpy arrays in place, and the result here is lazy: "
                        f"compute it, or dask.array.store it into arrays")
    kwargs.pop("out", None)
    if args and _is_dask_frame(args[0]):
        if args[1:]:
            raise TypeError(f"{name}: with a DataFrame, give the other arguments by keyword")
        return _on_partitions(name, args[0], kwargs)
    if kwargs.get("keep"):
        raise TypeError(f"{name}: keep=True keeps the columns of a DataFrame; dask arrays have "
                        f"none (give a dask DataFrame)")
    kwargs.pop("keep", None)
    bound = dict(zip(parameters, args))
    bound.update(kwargs)
    return _on_blocks(name, bound)


def showers(*args, **kwargs):
    """showers(data or gps, u, v, x=0, y=0, cov_uu=None, cov_vv=None, cov_uv=None,
    frame="icrs", dut1=None, xp=None, yp=None) -> dask DataFrame or dict of dask arrays

    qzcoordinates.showers over dask collections, lazily: one task per block or partition, each
    the in-process call, so every value is bit for bit the in-process one.

    Parameters
    ----------
    data : dask.dataframe.DataFrame, optional
        Columns gps, u, v (and x, y, cov_uu, cov_vv, cov_uv) by name; the other arguments are
        then given by keyword.
    gps, u, v, x, y, cov_uu, cov_vv, cov_uv : dask array or array_like
        As qzcoordinates.showers: gps in GPS seconds, u, v direction cosines, x, y metres,
        covariances dimensionless; numbers and numpy arrays broadcast with the dask arrays.
    frame, dut1, xp, yp
        As qzcoordinates.showers (dut1 in seconds, xp, yp in arcseconds).

    Returns
    -------
    dask.dataframe.DataFrame or dict of dask.array.Array
        A DataFrame of the outputs with the partitions' index for a DataFrame in (keep=True:
        after the input's columns); else a dict of dask arrays of the broadcast shape and
        chunks (degrees), keyed as qzcoordinates.showers. Nothing is computed until
        the caller computes or writes them.

    Raises
    ------
    TypeError
        A DataFrame with other arguments given by position.

    Examples
    --------
    >>> import dask.array as da
    >>> import qzcoordinates.dask as qzd
    >>> gps = da.from_array(np.array([1000000000, 1000000060, 1000000120], np.uint32), chunks=2)
    >>> sky = qzd.showers(gps, 0.1, 0.2, frame="of-date")
    >>> sky["ra_deg"].chunks
    ((2, 1),)
    >>> whole = qz.showers(gps.compute(), 0.1, 0.2, frame="of-date")
    >>> bool((sky["ra_deg"].compute() == whole["ra_deg"]).all())
    True
    """
    return _lazy("showers", ["gps", "u", "v", "x", "y", "cov_uu", "cov_vv", "cov_uv", "frame",
                             "dut1", "xp", "yp"], args, kwargs)


def sky2local(*args, **kwargs):
    """sky2local(data or gps, ra_deg, dec_deg, frame="icrs", x=0, y=0, dut1=None, xp=None,
    yp=None, true_azimuth=False) -> dask DataFrame or tuple of dask arrays

    qzcoordinates.sky2local over dask collections, lazily: one task per block or partition.

    Parameters
    ----------
    data : dask.dataframe.DataFrame, optional
        Columns gps, ra_deg, dec_deg (and x, y) by name; the other arguments by keyword.
    gps, ra_deg, dec_deg, x, y : dask array or array_like
        GPS seconds; right ascension and declination in degrees; the point in metres.
    frame, dut1, xp, yp, true_azimuth
        As qzcoordinates.sky2local.

    Returns
    -------
    dask.dataframe.DataFrame or tuple of dask.array.Array
        zenith_deg, azimuth_deg (degrees), u, v (and true_azimuth_deg), as
        qzcoordinates.sky2local, lazily.

    Raises
    ------
    TypeError
        A DataFrame with other arguments given by position.

    Examples
    --------
    >>> import dask.array as da
    >>> import qzcoordinates.dask as qzd
    >>> zenith, azimuth, u, v = qzd.sky2local(da.from_array(np.array([1e9, 1e9 + 3600.0]), chunks=1),
    ...                                       30.0, -40.0, frame="of-date")
    >>> zenith.compute().shape
    (2,)
    """
    return _lazy("sky2local", ["gps", "ra_deg", "dec_deg", "frame", "x", "y", "dut1", "xp", "yp",
                               "true_azimuth"], args, kwargs)


def scramble(gps, u, v, n, seed, frame="icrs", x=0.0, y=0.0, threads=None, sets_per_task=None):
    """scramble(gps, u, v, n, seed, frame="icrs", x=0, y=0, threads=None, sets_per_task=None)
    -> dict of dask arrays

    The n sets of qzcoordinates.scramble in tasks of sets_per_task sets each, each the
    in-process scramble(..., first_set=k): bit for bit the same sets as one in-process call.

    Parameters
    ----------
    gps, u, v, x, y : array_like or dask array
        The events, as qzcoordinates.scramble (GPS seconds, direction cosines, metres); a dask
        array is computed where each task runs, not on the client, and goes whole to every
        task, as every set draws its times from all of them.
    n, seed, frame, threads
        As qzcoordinates.scramble.
    sets_per_task : int, optional
        Sets per task, at least 1; None (the default) makes about 16 tasks.

    Returns
    -------
    dict of dask.array.Array
        "ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg" in degrees (the keys of the first
        releases, "ra", "dec", "l", "b", still read them), of shape (n,) + the events' shape,
        chunked by sets.

    Raises
    ------
    ValueError
        A negative n or a sets_per_task below 1.

    Examples
    --------
    >>> import qzcoordinates.dask as qzd
    >>> gps = [1000000000.0, 1000003600.0, 1000007200.0]
    >>> sets = qzd.scramble(gps, [0.1, 0.2, 0.3], [0.0, 0.1, -0.1], n=4, seed=42,
    ...                     frame="of-date", sets_per_task=3)
    >>> sets["ra_deg"].chunks
    ((3, 1), (3,))
    >>> whole = qz.scramble(gps, [0.1, 0.2, 0.3], [0.0, 0.1, -0.1], n=4, seed=42, frame="of-date")
    >>> bool((sets["ra_deg"].compute() == whole["ra_deg"]).all())
    True
    """
    n = int(n)
    if n < 0:
        raise ValueError(f"scramble: n must be >= 0, not {n}")
    per = max(1, -(-n // 16)) if sets_per_task is None else int(sets_per_task)
    if per < 1:
        raise ValueError(f"scramble: sets_per_task must be >= 1, not {per}")
    events = [gps, u, v, x, y]
    shape = _np.broadcast_shapes(*[_np.shape(e) for e in events])
    task = _dask.delayed(_tables.scramble, pure=True)
    pieces = _tables.SkyQuantities((k, []) for k in ("ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg"))
    for first in range(0, n, per):
        count = min(per, n - first)
        result = task(gps, u, v, count, seed, frame=frame, x=x, y=y, threads=threads,
                      first_set=first)
        for key in pieces:
            pieces[key].append(_da.from_delayed(result[key], shape=(count,) + shape,
                                                dtype=_np.float64))
    if n == 0:
        return _tables.SkyQuantities((k, _da.zeros((0,) + shape, dtype=_np.float64))
                                     for k in pieces)
    return _tables.SkyQuantities((k, _da.concatenate(v, axis=0)) for k, v in pieces.items())


def _signature(name, names):
    """The in-process function's parameters of these names: what help() and inspect show for
    the dask function of the same name (a DataFrame comes in gps's place)."""
    import inspect
    parameters = inspect.signature(getattr(_tables, name)).parameters
    return inspect.Signature([parameters[n] for n in names])


showers.__signature__ = _signature("showers", ["gps", "u", "v", "x", "y", "cov_uu", "cov_vv",
                                               "cov_uv", "frame", "dut1", "xp", "yp", "keep"])
sky2local.__signature__ = _signature("sky2local", ["gps", "ra_deg", "dec_deg", "frame", "x", "y",
                                                   "dut1", "xp", "yp", "true_azimuth", "keep"])
