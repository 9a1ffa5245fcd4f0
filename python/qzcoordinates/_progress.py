"""progress=True of the long calls: the work in pieces, a tqdm bar (Debian python3-tqdm) moved
after each. Every piece is the same compiled call on a slice, element by element or set by set,
so the result is bit for bit that of one call; without tqdm the call runs whole, silently."""

import numpy as _np

# Elements of one piece: each call has a fixed cost (the pool's start, the ICRS road's and the
# uptime's set-up: some milliseconds) and the pieces are copied together at the end, so they
# are large; the bar then moves every tenth of a second or so, on arrays of millions.
PIECE = 1 << 20


def bar(total, unit, description):
    """A tqdm bar, or None where tqdm is not installed."""
    try:
        from tqdm import tqdm
    except ImportError:
        return None
    return tqdm(total=total, unit=unit, desc=description, unit_scale=True)


def _plain(value):
    # Arrays that slice as they are: no Quantity (its unit), no masked array (its mask).
    return value is None or (not hasattr(value, "unit") and not _np.ma.isMaskedArray(value))


def run(core, name, bound, progress):
    """core(**bound), in pieces with a bar when progress is true."""
    if not progress:
        return core(**bound)
    if name == "scramble":
        return _sets(core, bound)
    return _elements(core, name, bound)


def _elements(core, name, bound):
    from ._tables import _ARRAYS, _TUPLE_OUTPUTS
    names = [n for n in _ARRAYS[name] if bound.get(n) is not None]
    if not all(_plain(bound[n]) for n in names):
        return _whole(core, bound, name)
    arrays = _np.broadcast_arrays(*[_np.asarray(bound[n]) for n in names])
    shape = arrays[0].shape if arrays else ()
    size = int(_np.prod(shape))
    progress = bar(size, "row", name)
    if progress is None or size <= PIECE:
        result = core(**bound)
        if progress is not None:
            progress.update(size)
            progress.close()
        return result
    out = bound.get("out")
    flat_out = _flat_out(out, shape, [_np.asarray(bound[n]) for n in names])
    if out is not None and flat_out is None:
        return _whole(core, bound, name)  # an out= the call refuses, or takes whole
    flat = [a.reshape(-1) for a in arrays]
    pieces = []
    with progress:
        for start in range(0, size, PIECE):
            part = dict(bound)
            part.update({n: a[start:start + PIECE] for n, a in zip(names, flat)})
            if flat_out is not None:
                part["out"] = flat_out(slice(start, start + PIECE))
            pieces.append(core(**part))
            progress.update(min(PIECE, size - start))

    def given(key, i):  # the caller's array of output i, or None
        if out is None:
            return None
        return out.get(key) if isinstance(out, dict) else out[i]

    def whole(values):
        return _np.concatenate(values).reshape(shape)

    if isinstance(pieces[0], dict):
        return {k: given(k, i) if given(k, i) is not None else whole([p[k] for p in pieces])
                for i, k in enumerate(pieces[0])}
    keys = _TUPLE_OUTPUTS[name]
    return tuple(given(keys[i], i) if given(keys[i], i) is not None else
                 whole([p[i] for p in pieces]) for i in range(len(pieces[0])))


def _flat_out(out, shape, inputs):
    """The pieces of out= (a dict, or a tuple of arrays and None): a function of a slice of the
    flat elements giving out= for that piece, views on the caller's arrays; None when there is no
    out=, or when an array is not one a piece may view (not an ndarray of the shape,
    C-contiguous, or sharing memory with an input or another: the whole call then refuses it)."""
    if out is None:
        return None
    items = list(out.items()) if isinstance(out, dict) else \
        list(enumerate(out)) if isinstance(out, (tuple, list)) else None
    if items is None:
        return None
    for _, a in items:
        if a is not None and not (type(a) is _np.ndarray and a.shape == shape
                                  and a.flags.c_contiguous):
            return None
    given = [a for _, a in items if a is not None]
    for i, a in enumerate(given):
        if any(_np.may_share_memory(a, b) for b in inputs + given[:i]):
            return None
    flat = [(k, None if a is None else a.reshape(-1)) for k, a in items]
    if isinstance(out, dict):
        return lambda part: {k: a[part] for k, a in flat}
    return lambda part: tuple(None if a is None else a[part] for _, a in flat)


def _whole(core, bound, name):
    progress = bar(1, "call", name)
    result = core(**bound)
    if progress is not None:
        progress.update(1)
        progress.close()
    return result


def _sets(core, bound):
    """scramble's sets in pieces of first_set, as qzcoordinates.dask.scramble takes them."""
    n, first = int(bound["n"]), int(bound.get("first_set", 0) or 0)
    progress = bar(n, "set", "scramble")
    if progress is None:
        return core(**bound)
    events = max(1, int(_np.broadcast(*[_np.asarray(bound.get(k, 0.0))
                                         for k in ("gps", "u", "v", "x", "y")]).size))
    per = max(1, PIECE // events)
    out = bound.get("out")
    if out is not None and not _sliceable_sets(out, n, bound):
        progress.close()
        return core(**bound)  # an out= the call refuses (or takes whole)
    pieces = []
    with progress:
        for start in range(0, n, per):
            count = min(per, n - start)
            part = dict(bound, n=count, first_set=first + start)
            if out is not None:  # each piece into its rows of the caller's arrays
                part["out"] = {k: a[start:start + count] for k, a in out.items()}
            pieces.append(core(**part))
            progress.update(count)
    if not pieces:
        return core(**bound)
    return {k: out[k] if out is not None and k in out else
            _np.concatenate([p[k] for p in pieces], axis=0) for k in pieces[0]}


def _sliceable_sets(out, n, bound):
    """Whether scramble's out= is a dict of C-contiguous arrays whose first axis the pieces may
    slice (n rows, sharing memory with no event and no other array)."""
    if not isinstance(out, dict):
        return False
    events = [_np.asarray(bound[k]) for k in ("gps", "u", "v", "x", "y") if k in bound]
    given = list(out.values())
    for i, a in enumerate(given):
        if type(a) is not _np.ndarray or a.ndim < 1 or a.shape[0] != n or \
                not a.flags.c_contiguous:
            return False
        if any(_np.may_share_memory(a, b) for b in events + given[:i]):
            return False
    return True


def exposure_at(core, ra, dec, progress, **options):
    """exposure_at over the pixels of a map, in pieces with a bar when progress is true."""
    progress = bar(ra.size, "pixel", "exposure_map") if progress else None
    if progress is None:
        return core(ra, dec, **options)
    with progress:
        pieces = []
        for start in range(0, ra.size, PIECE):
            pieces.append(core(ra[start:start + PIECE], dec[start:start + PIECE], **options))
            progress.update(len(pieces[-1]))
    return _np.concatenate(pieces)
