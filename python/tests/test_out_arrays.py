"""out= of showers() and sky2local(): the caller's arrays written in place and returned as the
same objects, with the values of a call without out= bit for bit; every array that cannot be
written safely refused with ValueError naming its key, before anything is written; and the
paths that use out= themselves (as_frame, keep, progress, the dask blocks) unchanged."""

import sys
import types

import numpy as np
import pytest

import qzcoordinates as qz
from qzcoordinates import _progress

from conftest import assert_same_bits


def events(rng, n):
    s = np.sqrt(rng.uniform(0, 1, n)) * 0.9
    a = rng.uniform(-np.pi, np.pi, n)
    u, v = s * np.cos(a), s * np.sin(a)
    # A vertical shower, one past the unit circle (NaN), NaN itself: what the loop does at the
    # edges must land in the caller's arrays too.
    u[:3], v[:3] = [0.0, 0.9, np.nan], [0.0, 0.6, 0.1]
    cuu, cvv = rng.uniform(0, 1e-3, n), rng.uniform(0, 1e-3, n)
    return {"gps": rng.integers(1230000000, 1356000000, n).astype(np.uint32), "u": u, "v": v,
            "x": rng.uniform(-1e4, 1e4, n), "y": rng.uniform(-1e4, 1e4, n), "cov_uu": cuu,
            "cov_vv": cvv, "cov_uv": rng.uniform(-1, 1, n) * np.sqrt(cuu * cvv)}


def sentinel(shape):
    # Not zeros: a loop that skipped an element would leave this, never a right value.
    return np.full(shape, -12345.0)


@pytest.mark.parametrize("frame, shape, kwargs", [
    ("icrs", (40,), {}),
    ("of-date", (40,), {}),
    ("icrs", (5, 8), {}),
    ("icrs", (40,), {"dut1": 0.3, "xp": 0.1}),
    ("icrs", (40,), {"covariance": None}),  # no covariance: NaN uncertainties
])
def test_showers_out_is_filled_in_place_with_the_same_bits(rng, frame, shape, kwargs):
    e = {k: a.reshape(shape) for k, a in events(rng, int(np.prod(shape))).items()}
    if kwargs.pop("covariance", True) is None:
        for k in ("cov_uu", "cov_vv", "cov_uv"):
            del e[k]
    expected = qz.showers(**e, frame=frame, **kwargs)
    out = {k: sentinel(shape) for k in expected}
    got = qz.showers(**e, frame=frame, **kwargs, out=out)
    assert list(got) == list(expected)
    for key in expected:
        assert got[key] is out[key], key
        assert_same_bits(out[key], expected[key], key)


def test_a_previous_result_serves_as_out_and_keys_left_out_get_new_arrays(rng):
    first, second = events(rng, 30), events(rng, 30)
    result = qz.showers(**first)
    kept = dict(result)
    again = qz.showers(**second, out=result)
    expected = qz.showers(**second)
    for key in expected:
        assert again[key] is kept[key]
        assert_same_bits(again[key], expected[key], key)
    # Some keys only: those written in place, the others new arrays of the same values.
    ra = sentinel(30)
    part = qz.showers(**first, out={"ra_deg": ra})
    assert part["ra_deg"] is ra
    assert not np.shares_memory(part["dec_deg"], ra)
    for key in expected:
        assert_same_bits(part[key], qz.showers(**first)[key], key)


def test_scalar_arguments_take_0d_arrays_returned_as_they_are():
    expected = qz.showers(1000000000, 0.5, 0.0, cov_uu=1e-4, cov_vv=1e-4)
    out = {k: np.empty(()) for k in expected}
    got = qz.showers(1000000000, 0.5, 0.0, cov_uu=1e-4, cov_vv=1e-4, out=out)
    for key in expected:
        assert got[key] is out[key] and got[key].shape == ()
        assert_same_bits(got[key], expected[key], key)


def test_masked_arguments_give_masked_arrays_on_the_callers_arrays():
    u = np.ma.masked_array([0.5, 0.1, 0.2], mask=[False, True, False])
    expected = qz.showers(1000000000, u, 0.0)
    out = {k: sentinel(3) for k in expected}
    got = qz.showers(1000000000, u, 0.0, out=out)
    for key in expected:
        assert np.ma.isMaskedArray(got[key]) and np.shares_memory(got[key], out[key])
        assert list(np.ma.getmaskarray(got[key])) == [False, True, False]
        assert_same_bits(out[key], np.ma.getdata(expected[key]), key)


@pytest.mark.parametrize("true_azimuth", [False, True])
def test_sky2local_takes_a_tuple_or_a_mapping(rng, true_azimuth):
    n = 25
    gps = 1230422418 + rng.uniform(0, 1e8, n)
    ra, dec = rng.uniform(0, 360, n), rng.uniform(-90, 90, n)
    expected = qz.sky2local(gps, ra, dec, x=100.0, true_azimuth=true_azimuth)
    names = ["zenith_deg", "azimuth_deg", "u", "v", "true_azimuth_deg"][:len(expected)]
    arrays = tuple(sentinel(n) for _ in expected)
    got = qz.sky2local(gps, ra, dec, x=100.0, true_azimuth=true_azimuth, out=arrays)
    for k, name in enumerate(names):
        assert got[k] is arrays[k]
        assert_same_bits(got[k], expected[k], name)
    # None in the tuple: a new array there; a mapping by the outputs' names.
    v = sentinel(n)
    got = qz.sky2local(gps, ra, dec, x=100.0, true_azimuth=true_azimuth,
                       out=(None,) * 3 + (v,) + (None,) * (len(expected) - 4))
    assert got[3] is v and got[0] is not None
    mapped = {"u": sentinel(n), names[-1]: sentinel(n)}
    got = qz.sky2local(gps, ra, dec, x=100.0, true_azimuth=true_azimuth, out=mapped)
    assert got[2] is mapped["u"] and got[-1] is mapped[names[-1]]
    for k, name in enumerate(names):
        assert_same_bits(got[k], expected[k], name)


U = np.linspace(0.1, 0.5, 6)
BIG = np.zeros(20)


def strided():
    return np.empty(12)[::2]


def read_only():
    a = np.empty(6)
    a.flags.writeable = False
    return a


# (what, the keyword arguments of showers beside gps, u, v, out=, the message).
REFUSED = [
    ("an unknown key", {"ra": np.empty(6)}, r"out has the key 'ra', which is not an output"),
    ("a key of the other road", {"sgl_deg": np.empty(6), "frame": "of-date"},
     r"out has the key 'sgl_deg', which is not an output"),
    ("a key that is no text", {0: np.empty(6)}, r"out has the key 0"),
    ("another shape", {"ra_deg": np.empty(5)}, r"out\['ra_deg'\] has the shape \(5,\), not the "
     r"arguments' broadcast shape \(6,\)"),
    ("a shape that would broadcast", {"ra_deg": np.empty((1, 6))}, r"has the shape \(1, 6\)"),
    ("float32", {"dec_deg": np.empty(6, np.float32)}, r"out\['dec_deg'\] has dtype float32"),
    ("big-endian float64", {"dec_deg": np.empty(6, ">f8")}, r"native byte order"),
    ("integers", {"dec_deg": np.empty(6, np.int64)}, r"has dtype int64"),
    ("a strided view", {"gal_l_deg": "strided"}, r"out\['gal_l_deg'\] is not C-contiguous"),
    ("read-only", {"gal_b_deg": "read-only"}, r"out\['gal_b_deg'\] is not writeable"),
    ("a list", {"ra_deg": [0.0] * 6}, r"out\['ra_deg'\] must be a numpy.ndarray of float64, "
     r"not list"),
    ("a masked array", {"ra_deg": np.ma.masked_array(np.empty(6))}, r"not MaskedArray"),
    ("the input u itself", {"ra_deg": U}, r"out\['ra_deg'\] shares memory with the argument u"),
    ("a view overlapping the input x", {"ra_deg": BIG[4:10], "x": BIG[:6]},
     r"shares memory with the argument x"),
    ("one array for two keys", {"ra_deg": BIG[10:16], "dec_deg": BIG[10:16]},
     r"out\['dec_deg'\] shares memory with the array given for ra_deg"),
    ("two overlapping views", {"ra_deg": BIG[10:16], "dec_deg": BIG[12:18]},
     r"shares memory with the array given for ra_deg"),
]


@pytest.mark.parametrize("what, given, message", REFUSED, ids=[r[0] for r in REFUSED])
def test_refused_out_names_the_key_and_writes_nothing(what, given, message):
    given = dict(given)
    kwargs = {k: given.pop(k) for k in ("frame", "x") if k in given}
    makers = {"strided": strided, "read-only": read_only}
    out = {k: makers[a]() if isinstance(a, str) else a for k, a in given.items()}
    # A good array listed first: the refusal must come before anything is written to it.
    good = {"zenith_deg": sentinel(6)}
    before = BIG.copy()
    with pytest.raises(ValueError, match=message):
        qz.showers(1000000000, U, 0.1, **kwargs, out={**good, **out})
    assert_same_bits(good["zenith_deg"], sentinel(6), what)
    assert_same_bits(BIG, before, what)


@pytest.mark.parametrize("function, out, message", [
    (lambda out: qz.showers(1000000000, U, 0.1, out=out), [np.empty(6)] * 11,
     "out must be a mapping of output names to arrays, not list"),
    (lambda out: qz.showers(1000000000, U, 0.1, out=out), np.empty(6), "not ndarray"),
    (lambda out: qz.sky2local(1e9, 10.0, U, out=out), (np.empty(6),) * 5,
     r"out holds 5 arrays for the 4 outputs \(zenith_deg, azimuth_deg, u, v\)"),
    (lambda out: qz.sky2local(1e9, 10.0, U, out=out), "zenith",
     "or a tuple of one array \\(or None\\) per output, not str"),
    (lambda out: qz.sky2local(1e9, 10.0, U, out=out), (np.empty(6), np.empty(3), None, None),
     r"out\[1\] has the shape \(3,\)"),
    (lambda out: qz.sky2local(1e9, 10.0, U, out=out), {"true_azimuth_deg": np.empty(6)},
     "out has the key 'true_azimuth_deg', which is not an output"),
])
def test_refused_containers(function, out, message):
    with pytest.raises(ValueError, match=message):
        function(out)


def test_frames_and_dask_with_out(rng):
    pd = pytest.importorskip("pandas")
    e = events(rng, 20)
    index = pd.Index(np.arange(100, 120), name="event")
    frame = pd.DataFrame(e, index=index)
    expected = qz.showers(**e)
    # as_frame and keep without out=: the outputs in one block of columns, the same bits.
    for table in (qz.showers(frame, as_frame=True), qz.showers(frame, keep=True)):
        assert list(table.index) == list(index)
        for key in expected:
            assert_same_bits(table[key].to_numpy(), expected[key], key)
    local = qz.sky2local(e["gps"].astype(float), 10.0, e["u"] * 90, true_azimuth=True)
    table = qz.sky2local(e["gps"].astype(float), 10.0, e["u"] * 90, true_azimuth=True,
                         as_frame=True)
    assert list(table.columns) == ["zenith_deg", "azimuth_deg", "u", "v", "true_azimuth_deg"]
    for k, key in enumerate(table.columns):
        assert_same_bits(table[key].to_numpy(), local[k], key)
    # With out=: written in place, and the table the same.
    out = {"ra_deg": sentinel(20)}
    table = qz.showers(frame, as_frame=True, out=out)
    assert_same_bits(out["ra_deg"], expected["ra_deg"])
    assert_same_bits(table["ra_deg"].to_numpy(), expected["ra_deg"])
    da = pytest.importorskip("dask.array")
    with pytest.raises(TypeError, match="out= writes numpy arrays in place"):
        qz.showers(da.from_array(e["gps"], chunks=7), e["u"], e["v"], out=out)
    lazy = qz.showers(da.from_array(e["gps"], chunks=7), da.from_array(e["u"], chunks=7), e["v"])
    for key in expected:
        assert_same_bits(lazy[key].compute(), qz.showers(e["gps"], e["u"], e["v"])[key], key)


class Bar:
    """A stand-in tqdm bar (test_progress has the full one)."""

    def __init__(self, **kwargs):
        pass

    def update(self, n):
        pass

    def close(self):
        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


def test_progress_pieces_write_into_the_callers_arrays(rng, monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", types.SimpleNamespace(tqdm=Bar))
    monkeypatch.setattr(_progress, "PIECE", 16)
    e = events(rng, 50)
    expected = qz.showers(**e)
    out = {"ra_deg": sentinel(50), "sgb_deg": sentinel(50)}
    got = qz.showers(**e, progress=True, out=out)
    for key in expected:
        assert_same_bits(got[key], expected[key], key)
    assert got["ra_deg"] is out["ra_deg"] and got["sgb_deg"] is out["sgb_deg"]
    # An out= that the pieces cannot view goes to the whole call, which refuses it.
    with pytest.raises(ValueError, match=r"out\['ra_deg'\] is not C-contiguous"):
        qz.showers(**e, progress=True, out={"ra_deg": np.empty(100)[::2]})
    with pytest.raises(ValueError, match="shares memory with the argument u"):
        qz.showers(**e, progress=True, out={"ra_deg": e["u"]})


@pytest.mark.parametrize("frame", ["icrs", "of-date"])
def test_scramble_out_is_filled_in_place_with_the_same_bits(rng, frame, monkeypatch):
    e = events(rng, 12)
    args = (e["gps"].astype(float), e["u"], e["v"])
    expected = qz.scramble(*args, n=5, seed=7, frame=frame, x=e["x"])
    out = {k: sentinel((5, 12)) for k in expected}
    got = qz.scramble(*args, n=5, seed=7, frame=frame, x=e["x"], out=out)
    for key in expected:
        assert got[key] is out[key]
        assert_same_bits(got[key], expected[key], key)
    # The sets in pieces of two (progress=True), each into its rows of the same arrays.
    monkeypatch.setitem(sys.modules, "tqdm", types.SimpleNamespace(tqdm=Bar))
    monkeypatch.setattr(_progress, "PIECE", 24)
    again = {"ra_deg": sentinel((5, 12))}
    got = qz.scramble(*args, n=5, seed=7, frame=frame, x=e["x"], progress=True, out=again)
    assert got["ra_deg"] is again["ra_deg"]
    for key in expected:
        assert_same_bits(got[key], expected[key], key)
    with pytest.raises(ValueError, match=r"out\['dec_deg'\] has the shape \(12,\), not \(n,\) "
                                         r"\+ the events' broadcast shape \(5, 12\)"):
        qz.scramble(*args, n=5, seed=7, frame=frame, progress=True,
                    out={"dec_deg": np.empty(12)})
    with pytest.raises(ValueError, match="shares memory with the argument u"):
        qz.scramble(*args, n=1, seed=7, frame=frame, out={"ra_deg": e["u"].reshape(1, 12)})
