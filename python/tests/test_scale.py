"""At scale: the library's threads under the vectorised functions (the same bits on any count),
pandas DataFrames in and out of the batch functions, and dask arrays and DataFrames on dask's
local scheduler (the cluster of processes is test_dask_cluster.py)."""

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

N = 60000  # several blocks of the pool (8192 elements each) and a short last one


@pytest.fixture
def threads():
    """Restores the automatic count after a test that sets one."""
    yield
    qz.set_num_threads(0)


def events(n=N, seed=5):
    rng = np.random.default_rng(seed)
    s = np.sqrt(rng.random(n)) * 0.9
    a = rng.random(n) * 2 * np.pi
    u, v = s * np.cos(a), s * np.sin(a)
    u[::997] = np.nan
    return {
        "gps": rng.integers(1230000000, 1356000000, n).astype(np.uint32),
        "u": u, "v": v,
        "x": rng.uniform(-1e4, 1e4, n), "y": rng.uniform(-1e4, 1e4, n),
        # Variances of at least 1e-6 against |cov_uv| below 5e-7: positive semi-definite.
        "cov_uu": 1e-6 + rng.random(n) * 1e-4, "cov_vv": 1e-6 + rng.random(n) * 1e-4,
        "cov_uv": (rng.random(n) - 0.5) * 1e-6,
    }


def outputs(result):
    values = result.values() if isinstance(result, dict) else result
    return [np.asarray(v) for v in values]


# Each vectorised function on 1, 2, 3 and 8 threads: the one-thread result bit for bit, with
# strided and broadcast arguments among the arrays.
CALLS = {
    "showers icrs": lambda e: qz.showers(**e),
    "showers of-date": lambda e: qz.showers(**e, frame="of-date"),
    "sky2local": lambda e: qz.sky2local(e["gps"] + 0.25, e["x"][::-1] % 360, e["u"] * 90,
                                        x=e["x"], y=3.0),
    "azel2icrs": lambda e: qz.azel2icrs(-35.25, -69.25, 1400.0, e["x"] % 360, e["v"] * 90,
                                        e["gps"].astype(float)),
    "quarn2icrs": lambda e: qz.quarn2icrs(e["x"], e["y"], e["gps"].astype(float), e["u"], e["v"]),
    "icrs2quarn": lambda e: qz.icrs2quarn(e["x"][::2], e["y"][::2], e["gps"][::2] * 1.0,
                                          e["x"][1::2] % 360, e["v"][1::2] * 90),
    "radec2gal": lambda e: qz.radec2gal(e["x"] % 24, e["u"] * 90),
    "azel2radec": lambda e: qz.azel2radec(-35.25, -69.25, e["x"] % 360, e["v"] * 90,
                                          e["y"] * 1e-3 + 8000.0, 2451545.0),
    "quarn2radec": lambda e: qz.quarn2radec(0.0, 0.0, e["gps"], np.abs(e["u"]), e["v"]),
    "gps2jd": lambda e: qz.gps2jd(e["gps"]),
    "scramble": lambda e: qz.scramble(e["gps"][:5000] * 1.0, e["u"][:5000], e["v"][:5000], 3, 11),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_the_same_bits_on_any_thread_count(name, threads):
    e = events()
    qz.set_num_threads(1)
    one = outputs(CALLS[name](e))
    for n in (2, 3, 8):
        qz.set_num_threads(n)
        assert qz.get_num_threads() == n
        for got, expected in zip(outputs(CALLS[name](e)), one):
            assert_same_bits(got, expected)


def test_thread_count_setting(threads, monkeypatch):
    qz.set_num_threads(3)
    assert qz.get_num_threads() == 3
    with pytest.raises(ValueError, match="set_num_threads"):
        qz.set_num_threads(-1)
    assert qz.get_num_threads() == 3
    qz.set_num_threads(0)
    monkeypatch.setenv("QZC_NUM_THREADS", "2")
    assert qz.get_num_threads() == 2


@pytest.mark.parametrize("n", [1025, 10**6, 2**31, 2**40, 2**70, -(2**40), 1.5, "2", None])
def test_a_count_out_of_range_is_a_value_error_naming_it(threads, n):
    # Not a silent 1024, nor pybind11's "incompatible function arguments".
    qz.set_num_threads(3)
    with pytest.raises(ValueError, match=r"set_num_threads: n must be a whole number from 0 to 1024"):
        qz.set_num_threads(n)
    assert qz.get_num_threads() == 3
    gps, u, v = [1e9, 1e9 + 10], [0.1, 0.2], [0.0, 0.1]
    for name, value in (("n", n), ("seed", n), ("first_set", n), ("threads", n)):
        if name == "seed" and isinstance(n, int) and 0 <= n < 2**64:
            continue  # a seed may be any 64-bit number
        if name in ("n", "first_set") and isinstance(n, int) and 0 <= n < 2**63:
            continue  # a count of sets (a large one is a MemoryError)
        if name == "threads" and n is None:
            continue  # the automatic count
        args = {"n": 1, "seed": 1, name: value}
        with pytest.raises(ValueError, match=f"scramble: {name} must be a whole number"):
            qz.scramble(gps, u, v, **args)
    with pytest.raises(ValueError, match="scramble: n must be a whole number from 0 to"):
        qz.scramble(gps, u, v, n=-1, seed=1)


def test_the_environment_is_read_once_and_a_wrong_one_refused(threads, monkeypatch):
    monkeypatch.setenv("QZC_NUM_THREADS", "3")
    qz.set_num_threads(0)
    assert qz.get_num_threads() == 3
    monkeypatch.setenv("QZC_NUM_THREADS", "5")
    assert qz.get_num_threads() == 3  # read again at set_num_threads only
    qz.set_num_threads(0)
    assert qz.get_num_threads() == 5
    for wrong in ("0", "-1", "abc", "1025"):
        monkeypatch.setenv("QZC_NUM_THREADS", wrong)
        qz.set_num_threads(0)
        message = f"QZC_NUM_THREADS '{wrong}' is not a whole number from 1 to 1024"
        with pytest.raises(ValueError, match=message):
            qz.get_num_threads()
        with pytest.raises(ValueError, match=message):
            qz.radec2gal(np.linspace(0, 24, 20000), 10.0)
        qz.set_num_threads(2)  # a count of its own: the environment is not needed
        assert qz.radec2gal(np.linspace(0, 24, 20000), 10.0)[0].shape == (20000,)


# --- pandas -----------------------------------------------------------------------------------

def test_a_dataframe_gives_its_columns_by_name_and_as_frame_keeps_its_index():
    pd = pytest.importorskip("pandas")
    e = events(3000)
    frame = pd.DataFrame(e, index=pd.Index(np.arange(3000) * 7 + 100, name="event"))
    frame = frame.rename(columns={"gps": " GPS "})  # names match without case or blanks
    frame["note"] = "kept out"
    expected = qz.showers(**e)
    got = qz.showers(frame)
    assert list(got) == list(expected)
    for key in expected:
        assert_same_bits(got[key], expected[key])
    table = qz.showers(frame, frame="of-date", as_frame=True)
    assert table.index.equals(frame.index)
    assert list(table.columns) == list(qz.showers(**e, frame="of-date"))
    assert_same_bits(table["ra_deg"].to_numpy(), qz.showers(**e, frame="of-date")["ra_deg"])
    # A keyword beside the DataFrame wins over its column; absent columns take the defaults.
    assert_same_bits(qz.showers(frame, x=0.0)["ra_deg"], qz.showers(**{**e, "x": 0.0})["ra_deg"])
    bare = frame[[" GPS ", "u", "v"]]
    assert np.isnan(qz.showers(bare)["dazimuth_deg"]).all()
    assert_same_bits(qz.showers(bare)["ra_deg"], qz.showers(e["gps"], e["u"], e["v"])["ra_deg"])
    with pytest.raises(TypeError, match="by keyword"):
        qz.showers(frame, 0.1)


def test_sky2local_and_scramble_as_frames():
    pd = pytest.importorskip("pandas")
    e = events(500)
    sky = pd.DataFrame({"gps": e["gps"] * 1.0, "ra_deg": e["x"] % 360, "dec_deg": e["u"] * 90,
                        "x": e["x"]}, index=list(range(1000, 1500)))
    table = qz.sky2local(sky, as_frame=True)
    assert list(table.columns) == ["zenith_deg", "azimuth_deg", "u", "v"]
    assert table.index.equals(sky.index)
    for column, value in zip(table.columns, qz.sky2local(sky["gps"].to_numpy(),
                                                         sky["ra_deg"].to_numpy(),
                                                         sky["dec_deg"].to_numpy(),
                                                         x=sky["x"].to_numpy())):
        assert_same_bits(table[column].to_numpy(), value)
    # Series arguments: their index is the frame's.
    series = qz.sky2local(sky["gps"], sky["ra_deg"], sky["dec_deg"], as_frame=True)
    assert series.index.equals(sky.index)
    sets = qz.scramble(pd.DataFrame({"gps": e["gps"] * 1.0, "u": e["u"], "v": e["v"]}), n=3,
                       seed=4, as_frame=True)
    assert sets.index.names == ["set", "event"] and len(sets) == 1500
    assert_same_bits(sets["dec_deg"].to_numpy(), qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 3, 4)
                     ["dec_deg"].reshape(-1))


def test_scramble_in_pieces_is_the_whole():
    e = events(2000)
    for frame in ("icrs", "of-date"):
        whole = qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 7, 21, frame=frame, x=e["x"])
        for first in (0, 2, 6):
            part = qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 7 - first, 21, frame=frame,
                               x=e["x"], first_set=first)
            for key in whole:
                assert_same_bits(part[key], whole[key][first:])


# --- dask, on its local scheduler ---------------------------------------------------------------

def test_dask_arrays_and_dataframes_give_the_in_process_bits():
    da = pytest.importorskip("dask.array")
    dd = pytest.importorskip("dask.dataframe")
    import dask
    pd = pytest.importorskip("pandas")
    e = events(20000)
    expected = qz.showers(**e)
    lazy = qz.showers(**{k: da.from_array(v, chunks=3000) for k, v in e.items()})
    assert set(lazy) == set(expected)
    assert lazy["ra_deg"].chunks == ((3000,) * 6 + (2000,),)
    (computed,) = dask.compute(lazy, scheduler="threads")
    for key in expected:
        assert_same_bits(computed[key], expected[key])
    # Mixed: a dask column, numpy columns and a number.
    mixed = qz.dask.sky2local(da.from_array(e["gps"] * 1.0, chunks=7000), e["x"] % 360, 10.0)
    assert isinstance(mixed, tuple) and len(mixed) == 4
    for got, want in zip(dask.compute(*mixed, scheduler="sync"),
                         qz.sky2local(e["gps"] * 1.0, e["x"] % 360, 10.0)):
        assert_same_bits(got, want)
    # A dask DataFrame: a dask DataFrame of the outputs, the partitions' index kept, its
    # metadata the in-process function's on an empty frame (nothing computed to know it).
    frame = pd.DataFrame(e, index=np.arange(20000) + 5)
    ddf = dd.from_pandas(frame, npartitions=4)
    sky = qz.showers(ddf, frame="of-date")
    assert isinstance(sky, dd.DataFrame)
    assert list(sky.columns) == list(qz.showers(**e, frame="of-date"))
    assert (sky.dtypes == np.float64).all()
    table = sky.compute(scheduler="sync")
    assert table.index.equals(frame.index)
    assert_same_bits(table["gal_l_deg"].to_numpy(), qz.showers(**e, frame="of-date")["gal_l_deg"])
    # The scramble in tasks of sets.
    sets = qz.dask.scramble(e["gps"][:3000] * 1.0, da.from_array(e["u"][:3000], chunks=1000),
                            e["v"][:3000], 5, 8, sets_per_task=2)
    assert sets["ra_deg"].shape == (5, 3000) and sets["ra_deg"].chunks[0] == (2, 2, 1)
    whole = qz.scramble(e["gps"][:3000] * 1.0, e["u"][:3000], e["v"][:3000], 5, 8)
    for key, value in dask.compute(sets, scheduler="sync")[0].items():
        assert_same_bits(value, whole[key])
