"""showers() against the shower record's own methods, bit for bit, and against the qzc tool."""

import csv
import io
import os
import pathlib
import subprocess

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

KEYS = ["zenith", "azimuth", "ra", "dec", "l", "b", "dphi", "dtheta"]


def methods(gps, u, v, x, y, cuu, cvv, cuv):
    """The eight values of one record, from its methods."""
    s = qz.TShowerParams()
    s.fGPSSecond, s.fU, s.fV, s.fX, s.fY = int(gps), float(u), float(v), float(x), float(y)
    s.fCov[1, 1], s.fCov[2, 2], s.fCov[1, 2] = cuu, cvv, cuv
    return [s.Theta("deg"), s.Phi("deg"), s.Ra(), s.Dec(), s.L(), s.B(), s.dPhi("deg"), s.dTheta("deg")]


def test_each_shower_is_the_record(rng):
    n = 600
    sin_zenith = rng.uniform(0, 1, n)
    phi = rng.uniform(-np.pi, np.pi, n)
    u, v = sin_zenith * np.cos(phi), sin_zenith * np.sin(phi)
    # A vertical shower (dphi inf or NaN), one beyond the horizon (NaN), NaN, -0.0, exact axes.
    u[:8] = [0.0, 0.0, 0.8, np.nan, -0.0, 0.5, 0.0, -1.0]
    v[:8] = [0.0, 0.0, 0.61, 0.1, -0.0, 0.0, -0.5, 0.0]
    gps = rng.integers(0, 2**32, n, dtype=np.uint64).astype(np.uint32)
    gps[:4] = [0, 2**32 - 1, 1167264017, 1167264018]
    x, y = rng.uniform(-1e4, 1e4, n), rng.uniform(-1e4, 1e4, n)
    cuu, cvv = rng.uniform(0, 1e-3, n), rng.uniform(0, 1e-3, n)
    cuv = rng.uniform(-1, 1, n) * np.sqrt(cuu * cvv)
    cvv[1] = 0.0
    cuv[2] = -1.0  # not positive semi-definite: NaN under the root
    got = qz.showers(gps, u, v, x, y, cuu, cvv, cuv)
    assert list(got) == KEYS
    expected = np.array([methods(*args) for args in zip(gps, u, v, x, y, cuu, cvv, cuv)])
    for k, key in enumerate(KEYS):
        assert_same_bits(got[key], expected[:, k], key)
    assert np.isinf(got["dphi"][0]) and np.isnan(got["dphi"][1])  # vertical, cov_vv > 0 and = 0
    assert all(np.isnan(got[key][2]) for key in KEYS if key != "azimuth")  # u^2 + v^2 > 1


def test_defaults_and_scalars():
    one = qz.showers(1000000000, 0.5, 0.0)
    assert all(isinstance(value, np.float64) for value in one.values())
    assert one["zenith"] == pytest.approx(30.0) and one["azimuth"] == 0.0
    # No covariance given: no uncertainties (NaN, as qzc showers leaves the fields empty), not 0.
    assert np.isnan(one["dphi"]) and np.isnan(one["dtheta"])
    # The sky direction refers to the plane's origin: the core changes none of the values.
    moved = qz.showers(1000000000, 0.5, 0.0, x=5000.0, y=-3000.0)
    for key in KEYS:
        assert_same_bits(moved[key], one[key], key)
    grid = qz.showers(np.array([[1000000000], [1100000000]]), [0.1, 0.2, 0.3], 0.0)
    assert grid["ra"].shape == (2, 3)


def test_a_covariance_given_in_part_reads_0_elsewhere():
    # As in qzc showers: among given covariance arguments an absent one reads 0; an explicit
    # covariance that is not positive semi-definite still gives what the record gives (NaN).
    part = qz.showers(1000000000, 0.5, 0.0, cov_vv=1e-4)
    full = qz.showers(1000000000, 0.5, 0.0, cov_uu=0.0, cov_vv=1e-4, cov_uv=0.0)
    for key in KEYS:
        assert_same_bits(part[key], full[key], key)
    assert part["dtheta"] == 0.0 and part["dphi"] == pytest.approx(np.degrees(0.01 / 0.5))
    bad = qz.showers(1000000000, 0.5, 0.0, cov_uu=-1e-4, cov_vv=1e-4, cov_uv=0.0)
    expected = methods(1000000000, 0.5, 0.0, 0.0, 0.0, -1e-4, 1e-4, 0.0)
    assert_same_bits(bad["dtheta"], expected[KEYS.index("dtheta")], "dtheta")
    assert np.isnan(bad["dtheta"])


def read_csv(text):
    rows = list(csv.DictReader(io.StringIO(text)))
    return {k: np.array([r[k] for r in rows]) for k in rows[0]}


@pytest.mark.skipif("QZC_TOOL" not in os.environ, reason="the qzc tool is not built (QZC_BUILD_TOOLS=OFF)")
def test_the_sample_showers_agree_with_qzc():
    # qzc writes the shortest text that reads back to the same double, so the columns compare
    # exactly; its streaming core is a second implementation of the same road.
    sample = pathlib.Path(os.environ["QZC_SOURCE_DIR"]) / "examples" / "showers.csv"
    tool = subprocess.run([os.environ["QZC_TOOL"], "showers", str(sample)], check=True,
                          capture_output=True, text=True).stdout
    t = read_csv(tool)
    got = qz.showers(t["gps"].astype(np.uint32), t["u"].astype(float), t["v"].astype(float),
                     t["x"].astype(float), t["y"].astype(float), t["cov_uu"].astype(float),
                     t["cov_vv"].astype(float), t["cov_uv"].astype(float))
    columns = {"zenith": "zenith_deg", "azimuth": "azimuth_deg", "ra": "ra_deg", "dec": "dec_deg",
               "l": "gal_l_deg", "b": "gal_b_deg", "dphi": "dazimuth_deg", "dtheta": "dzenith_deg"}
    assert len(t["gps"]) == 3000
    for key, column in columns.items():
        assert_same_bits(got[key], t[column].astype(float), key)
