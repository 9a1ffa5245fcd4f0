"""Shared helpers of the qzcoordinates tests, which run against the package in the build tree
(CTest sets PYTHONPATH)."""

import pathlib
import sys

import numpy as np
import pytest

import qzcoordinates

# The scalar reference _scalar is built beside the package, in build/<preset>/python/testing/,
# and never installed; CTest puts it on PYTHONPATH, and so does this for a run by hand with only
# the package's directory there.
_TESTING = pathlib.Path(qzcoordinates.__file__).resolve().parent.parent / "testing"
if _TESTING.is_dir() and str(_TESTING) not in sys.path:
    sys.path.append(str(_TESTING))

try:  # astropy, where installed, must never reach for the network.
    from astropy.utils import iers
    from astropy.utils.data import conf as _astropy_data_conf

    _astropy_data_conf.allow_internet = False
    iers.conf.auto_download = False
except ImportError:
    pass


def pytest_configure(config):
    # GPS seconds past the expiry of the leap-second table are ordinary inputs of most tests;
    # test_leap_seconds, which tests the warning, turns it on where it looks for it.
    config.addinivalue_line("filterwarnings", "ignore::qzcoordinates.LeapExpiryWarning")
    # So are instants past the end of the IERS table in use (astropy's bundled series ends in
    # 2022); test_eop turns the warning on where it looks for it.
    config.addinivalue_line("filterwarnings", "ignore::qzcoordinates.EarthOrientationWarning")


def same_bits(got, expected):
    """True when two arrays hold the same values bit for bit (NaNs and the sign of zero too)."""
    got = np.ascontiguousarray(got)
    expected = np.ascontiguousarray(np.asarray(expected, dtype=got.dtype))
    return got.shape == expected.shape and got.tobytes() == expected.tobytes()


def assert_same_bits(got, expected, what=""):
    got = np.asarray(got)
    expected = np.asarray(expected, dtype=got.dtype)
    if same_bits(got, expected):
        return
    if got.dtype.kind == "f":
        differ = got.view(np.uint64) != expected.view(np.uint64)
    else:
        differ = got != expected
    i = np.flatnonzero(differ.ravel())[0] if got.shape == expected.shape else None
    detail = f"first at {i}: {got.ravel()[i]!r} != {expected.ravel()[i]!r}" if i is not None else \
        f"shapes {got.shape} and {expected.shape}"
    pytest.fail(f"{what}: not bit-identical, {detail}")


@pytest.fixture
def rng():
    return np.random.default_rng(20240601)
