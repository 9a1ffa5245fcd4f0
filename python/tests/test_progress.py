"""progress=True on the long calls: the work in pieces under a tqdm bar, the same bits as one
call, and silently one call where tqdm is not installed. A stand-in tqdm records what the bar
is told, so nothing here depends on a terminal or on timing."""

import sys
import types

import numpy as np
import pytest

import qzcoordinates as qz
from qzcoordinates import _progress

from conftest import assert_same_bits


class Bar:
    """The part of tqdm.tqdm the calls use, recording the updates."""
    made = []

    def __init__(self, total, unit, desc, unit_scale):
        self.total, self.unit, self.desc, self.done, self.closed = total, unit, desc, 0, False
        Bar.made.append(self)

    def update(self, n):
        self.done += n

    def close(self):
        self.closed = True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


@pytest.fixture
def bar(monkeypatch):
    """A stand-in tqdm, and pieces small enough that the test's arrays make several."""
    Bar.made = []
    monkeypatch.setitem(sys.modules, "tqdm", types.SimpleNamespace(tqdm=Bar))
    monkeypatch.setattr(_progress, "PIECE", 1000)
    return Bar.made


def events(n, seed=2):
    rng = np.random.default_rng(seed)
    s = np.sqrt(rng.random(n)) * 0.8
    a = rng.random(n) * 2 * np.pi
    return {"gps": rng.integers(1230000000, 1356000000, n).astype(np.uint32),
            "u": s * np.cos(a), "v": s * np.sin(a), "x": rng.uniform(-1e4, 1e4, n),
            "cov_uu": np.full(n, 1e-4), "cov_vv": np.full(n, 1e-4), "cov_uv": np.zeros(n)}


def test_showers_in_pieces_are_the_whole(bar):
    e = events(4500)
    for frame in ("icrs", "of-date"):
        whole = qz.showers(**e, frame=frame)
        got = qz.showers(**e, frame=frame, progress=True)
        assert list(got) == list(whole)
        for key in whole:
            assert_same_bits(got[key], whole[key], key)
    assert [(b.total, b.done, b.closed, b.unit) for b in bar] == [(4500, 4500, True, "row")] * 2
    # Broadcast and two-dimensional arguments keep their shape; a DataFrame its index.
    grid = qz.showers(e["gps"][:60, None], e["u"][:30], 0.1, progress=True)
    assert_same_bits(grid["ra_deg"], qz.showers(e["gps"][:60, None], e["u"][:30], 0.1)["ra_deg"])
    assert grid["ra_deg"].shape == (60, 30) and bar[-1].done == 1800


def test_scramble_in_pieces_of_sets_is_the_whole(bar):
    e = events(300)
    whole = qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 9, 5, x=e["x"])
    got = qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 9, 5, x=e["x"], progress=True)
    for key in whole:
        assert_same_bits(got[key], whole[key], key)
    assert (bar[0].total, bar[0].done, bar[0].unit) == (9, 9, "set")
    later = qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 4, 5, x=e["x"], first_set=5,
                        progress=True)
    assert_same_bits(later["ra_deg"], whole["ra_deg"][5:])


def test_exposure_map_in_pieces_is_the_whole(bar):
    pytest.importorskip("healpy")
    day = [[1230000000.0, 1230086400.0]]
    whole = qz.exposure_map(16, 60.0, day, efficiency=[0.5])
    assert_same_bits(qz.exposure_map(16, 60.0, day, efficiency=[0.5], progress=True), whole)
    assert (bar[0].total, bar[0].done, bar[0].unit) == (3072, 3072, "pixel")


def test_quantities_and_masks_run_whole_under_the_bar(bar):
    u = pytest.importorskip("astropy.units")
    e = events(2500)
    got = qz.showers(e["gps"], e["u"] * u.one, e["v"], x=e["x"] / 1000 * u.km, progress=True)
    assert_same_bits(got["ra_deg"], qz.showers(e["gps"], e["u"], e["v"], x=e["x"])["ra_deg"])
    masked = np.ma.masked_array(e["u"], mask=np.arange(2500) % 7 == 0)
    sky = qz.showers(e["gps"], masked, e["v"], progress=True)
    assert np.ma.isMaskedArray(sky["ra_deg"]) and sky["ra_deg"].mask.sum() == 358
    assert all(b.closed for b in bar)


def test_without_tqdm_the_calls_run_silently(monkeypatch, capsys):
    monkeypatch.setitem(sys.modules, "tqdm", None)  # import tqdm raises ImportError
    monkeypatch.setattr(_progress, "PIECE", 1000)
    e = events(2500)
    assert_same_bits(qz.showers(**e, progress=True)["dec_deg"], qz.showers(**e)["dec_deg"])
    sets = qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 3, 1, progress=True)
    assert_same_bits(sets["dec_deg"], qz.scramble(e["gps"] * 1.0, e["u"], e["v"], 3, 1)["dec_deg"])
    assert capsys.readouterr() == ("", "")
