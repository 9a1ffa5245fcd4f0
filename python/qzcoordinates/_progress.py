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
    from ._tables import _ARRAYS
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
    flat = [a.reshape(-1) for a in arrays]
    pieces = []
    with progress:
        for start in range(0, size, PIECE):
            part = dict(bound)
            part.update({n: a[start:start + PIECE] for n, a in zip(names, flat)})
            pieces.append(core(**part))
            progress.update(min(PIECE, size - start))
    if isinstance(pieces[0], dict):
        return {k: _np.concatenate([p[k] for p in pieces]).reshape(shape) for k in pieces[0]}
    return tuple(_np.concatenate([p[i] for p in pieces]).reshape(shape)
                 for i in range(len(pieces[0])))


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
    pieces = []
    with progress:
        for start in range(0, n, per):
            count = min(per, n - start)
            pieces.append(core(**dict(bound, n=count, first_set=first + start)))
            progress.update(count)
    if not pieces:
        return core(**bound)
    return {k: _np.concatenate([p[k] for p in pieces], axis=0) for k in pieces[0]}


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
