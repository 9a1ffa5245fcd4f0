"""One vocabulary for the shower quantities: the keys and columns of every output are the names
the inputs take (those of qzc's CSV columns), so each output feeds the next call; the old keys
are still read, with a DeprecationWarning at the caller's line."""

import warnings

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

# The names of the first releases and those of now (qzc showers' CSV columns).
RENAMED = [("zenith", "zenith_deg"), ("azimuth", "azimuth_deg"), ("ra", "ra_deg"),
           ("dec", "dec_deg"), ("l", "gal_l_deg"), ("b", "gal_b_deg"), ("sgl", "sgl_deg"),
           ("sgb", "sgb_deg"), ("dtheta", "dzenith_deg"), ("dphi", "dazimuth_deg")]


def events(n=200, seed=3):
    rng = np.random.default_rng(seed)
    s = np.sqrt(rng.random(n)) * 0.8
    a = rng.random(n) * 2 * np.pi
    return {"gps": rng.integers(1230000000, 1356000000, n).astype(np.uint32),
            "u": s * np.cos(a), "v": s * np.sin(a),
            "x": rng.uniform(-1e4, 1e4, n), "y": rng.uniform(-1e4, 1e4, n),
            "cov_uu": np.full(n, 1e-4), "cov_vv": np.full(n, 2e-4), "cov_uv": np.zeros(n)}


def test_old_keys_read_the_same_arrays_with_a_warning_at_the_callers_line():
    sky = qz.showers(**events())
    sets = qz.scramble(events()["gps"] * 1.0, events()["u"], events()["v"], n=2, seed=1)
    for result, pairs in ((sky, RENAMED), (sets, RENAMED[2:6])):
        for old, new in pairs:
            with pytest.warns(DeprecationWarning, match=f"'{old}' is now '{new}'") as caught:
                value = result[old]
            assert value is result[new], old
            assert caught[0].filename == __file__, old
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        # The new keys warn never (true_azimuth_deg came after the first releases).
        assert list(sky) == [new for _, new in RENAMED] + ["true_azimuth_deg"]
        with pytest.raises(KeyError):
            sky["nonsense"]
        with pytest.raises(KeyError):  # of the ICRS road only
            qz.showers(**events(), frame="of-date")["sgl"]


def test_every_output_feeds_the_matching_input():
    pd = pytest.importorskip("pandas")
    e = events()
    df = pd.DataFrame({k: e[k] for k in ("gps", "u", "v", "x", "y")},
                      index=pd.Index(np.arange(200) * 3 + 11, name="event"))
    sky = df.join(qz.showers(df, as_frame=True))
    zenith_deg, azimuth_deg, u, v = qz.sky2local(sky)
    expected = qz.sky2local(e["gps"] * 1.0, sky["ra_deg"].to_numpy(), sky["dec_deg"].to_numpy(),
                            x=e["x"], y=e["y"])
    for got, want in zip((zenith_deg, azimuth_deg, u, v), expected):
        assert_same_bits(got, want)
    # The way back of the way there: the shower's own direction, to rounding.
    np.testing.assert_allclose(zenith_deg, sky["zenith_deg"], rtol=0, atol=1e-8)
    np.testing.assert_allclose(u, e["u"], rtol=0, atol=1e-10)
    # keep=True: the input's columns and index, then the outputs; those that share an input's
    # name (sky2local's u, v) take its place with the outputs' values.
    kept = qz.showers(df, keep=True)
    assert list(kept.columns) == list(df.columns) + list(qz.showers(**e))
    assert kept.index.equals(df.index)
    assert_same_bits(kept["ra_deg"].to_numpy(), sky["ra_deg"].to_numpy())
    back = qz.sky2local(kept, keep=True)
    assert list(back.columns) == list(kept.columns)
    assert_same_bits(back["u"].to_numpy(), u)
    assert_same_bits(back["zenith_deg"].to_numpy(), zenith_deg)
    # A dict of columns serves as a table: showers' own dict with the events.
    assert_same_bits(qz.sky2local({**e, **qz.showers(**e)})[0], zenith_deg)
    # keep=True without a DataFrame: the array arguments given, then the outputs.
    arrays = qz.sky2local(e["gps"] * 1.0, sky["ra_deg"].to_numpy(), 10.0, keep=True)
    assert list(arrays.columns) == ["gps", "ra_deg", "dec_deg", "zenith_deg", "azimuth_deg",
                                    "u", "v"]
    assert (arrays["dec_deg"] == 10.0).all()


def test_old_named_columns_are_read_with_a_warning():
    pd = pytest.importorskip("pandas")
    e = events(50)
    sky = qz.showers(**e)
    old = pd.DataFrame({"gps": e["gps"] * 1.0, "ra": sky["ra_deg"], "dec": sky["dec_deg"]})
    with pytest.warns(DeprecationWarning, match="column 'ra' is now 'ra_deg'") as caught:
        got = qz.sky2local(old)
    assert caught[0].filename == __file__
    assert_same_bits(got[0], qz.sky2local(e["gps"] * 1.0, sky["ra_deg"], sky["dec_deg"])[0])
    # The new name wins where both are there, silently.
    both = old.assign(ra_deg=old["ra"] + 1.0, dec_deg=old["dec"])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert_same_bits(qz.sky2local(both)[0],
                         qz.sky2local(e["gps"] * 1.0, sky["ra_deg"] + 1.0, sky["dec_deg"])[0])


def test_keywords_a_function_does_not_take_are_named():
    with pytest.raises(TypeError, match=r"^scramble\(\) got an unexpected keyword argument 'keep'"):
        qz.scramble([1e9], [0.1], [0.1], n=1, seed=1, keep=True)
    with pytest.raises(TypeError, match=r"^sky2local\(\) got an unexpected keyword argument "
                                        r"'progress'"):
        qz.sky2local(1e9, 10.0, 20.0, progress=True)


def test_dask_keeps_the_columns_and_index_too():
    dd = pytest.importorskip("dask.dataframe")
    da = pytest.importorskip("dask.array")
    pd = pytest.importorskip("pandas")
    e = events(3000)
    frame = pd.DataFrame(e, index=pd.Index(np.arange(3000) + 7, name="event"))
    lazy = qz.showers(dd.from_pandas(frame, npartitions=3), keep=True)
    assert list(lazy.columns) == list(frame.columns) + list(qz.showers(**e))
    table = lazy.compute(scheduler="sync")
    assert table.index.equals(frame.index)
    assert_same_bits(table["dzenith_deg"].to_numpy(), qz.showers(**e)["dzenith_deg"])
    arrays = qz.showers(da.from_array(e["gps"], chunks=1000), e["u"], e["v"])
    with pytest.warns(DeprecationWarning):
        assert arrays["ra"] is arrays["ra_deg"]
    with pytest.raises(TypeError, match="keep=True"):
        qz.showers(da.from_array(e["gps"], chunks=1000), e["u"], e["v"], keep=True)
