"""Broadcasting, layouts, types and the errors of bad arguments; NaN through every family; the
loops leave the GIL to other threads."""

import sys
import threading

import numpy as np
import pytest

import qzcoordinates as qz
import _scalar as S

from conftest import assert_same_bits


# --- Shapes -----------------------------------------------------------------------------------

def test_shapes_broadcast_as_numpy():
    ra = np.linspace(0, 24, 4)                 # (4,)
    dec = np.linspace(-80, 80, 3)[:, None]     # (3, 1)
    l, b = qz.radec2gal(ra, dec)
    assert l.shape == b.shape == (3, 4)
    R, D = np.broadcast_arrays(ra, dec)
    for i in np.ndindex(3, 4):
        assert (l[i], b[i]) == S.radec2gal(R[i], D[i], 2000)
    # Three arguments, each broadcasting along another axis.
    lst = qz.ct2lst(np.zeros((2, 1, 1)), np.arange(3.0)[:, None], np.full(5, 2451545.0))
    assert lst.shape == (2, 3, 5)


def test_scalars_give_numpy_scalars_and_empty_arrays_stay_empty():
    l, b = qz.radec2gal(12.0, 30.0)
    assert type(l) is np.float64 and type(b) is np.float64
    assert type(qz.Leap(1000000000)) is np.int32
    assert type(qz.UNIXsecond(np.array(1000000000))) is np.int64      # a 0-d array is a scalar too
    assert type(qz.LLtoUTM(23, -35.25, -69.25)[2]) is np.str_
    assert qz.LLtoUTM(23, -35.25, -69.25)[2] == "19H"
    # A shape of size one still gives an array, as numpy does.
    assert qz.radec2gal([12.0], 30.0)[0].shape == (1,)
    for shape in [(0,), (0, 3), (2, 0)]:
        l, b = qz.radec2gal(np.zeros(shape), 0.0)
        assert l.shape == shape and l.dtype == np.float64
    assert qz.LLtoUTM(23, np.zeros(0), 0.0)[2].shape == (0,)


def test_layouts_and_input_types_do_not_change_the_values(rng):
    base = rng.uniform(0, 24, (6, 8))
    dec = rng.uniform(-90, 90, (6, 8))
    expected = qz.radec2gal(base, dec)
    layouts = {
        "fortran order": np.asfortranarray(base),
        "a transposed view": base.T.copy().T,
        "every other element": np.repeat(base, 2, axis=1)[:, ::2],
        "big-endian": base.astype(">f8"),
        "a list": base.tolist(),
    }
    for what, ra in layouts.items():
        for got, want in zip(qz.radec2gal(ra, dec), expected):
            assert_same_bits(got, want, what)
    # Integers, bools and float32 are real numbers: converted to float64 first.
    assert_same_bits(qz.radec2gal(np.arange(5, dtype=np.int16), 10)[0], qz.radec2gal(np.arange(5.0), 10.0)[0])
    assert_same_bits(qz.radec2gal(np.float32(1.5), True)[0], qz.radec2gal(1.5, 1.0)[0])
    # Integer arguments take any integer type whose values fit.
    g = np.array([0, 1000000000, 2**32 - 1])
    for dtype, values in [(np.int64, g), (np.uint64, g), (np.uint32, g), (np.uint16, g[:1]), (bool, g[:1])]:
        assert_same_bits(qz.gps2jd(values.astype(dtype))[1], qz.gps2jd(values.astype(np.uint32))[1])


def test_inputs_are_left_alone():
    ra = np.array([1.0, 2.0, 3.0])
    before = ra.copy()
    l, _ = qz.radec2gal(ra, 0.0)
    assert_same_bits(ra, before)
    assert not np.shares_memory(l, ra)


# --- Errors -----------------------------------------------------------------------------------

@pytest.mark.parametrize("call, error, message", [
    (lambda: qz.radec2gal(np.zeros(3), np.zeros(4)), ValueError,
     r"radec2gal: the shapes of ra_hours \(3,\) and dec_deg \(4,\) do not broadcast together"),
    (lambda: qz.showers(np.zeros((2, 3), np.uint32), 0.1, 0.1, x=np.zeros((3, 2))), ValueError,
     r"showers: the shapes of gps \(2, 3\) and x \(3, 2\)"),
    (lambda: qz.quarn2radec(0, 0, 1.0e9, 0.1, 0.2), TypeError,
     r"quarn2radec: gps must be integers \(uint32\), not float64"),
    (lambda: qz.date2jd(2000.0, 1, 1.5), TypeError, r"date2jd: year must be integers \(int32\)"),
    (lambda: qz.date2jd(2000, 1, 1.5, 12.0), TypeError, r"date2jd: day must be integers"),
    (lambda: qz.radec2gal("12", 0.0), TypeError, r"radec2gal: ra_hours must be real numbers .*, not <U2"),
    (lambda: qz.radec2gal(1 + 2j, 0.0), TypeError, r"ra_hours must be real numbers .*, not complex128"),
    (lambda: qz.radec2gal(None, 0.0), TypeError, r"ra_hours must be real numbers .*, not object"),
    (lambda: qz.radec2gal(np.datetime64("2020-01-01"), 0.0), TypeError, r"not datetime64"),
    (lambda: qz.UTMtoLL(23, 0.0, 500000.0, 19), TypeError, r"UTMtoLL: zone must be strings"),
    (lambda: qz.UTMtoLL(23, 0.0, 500000.0, np.array(["19H", 5], dtype=object)), TypeError, r"zone must be strings"),
    (lambda: qz.gps2jd(-1), OverflowError, r"gps2jd: gps holds -1, beyond the range of uint32 \(0 to 4294967295\)"),
    (lambda: qz.gps2jd([0, 2**32]), OverflowError, r"gps holds 4294967296"),
    (lambda: qz.gps2jd(2**70), OverflowError,
     r"gps holds 1180591620717411303424, beyond the range of uint32 \(0 to 4294967295\)"),
    (lambda: qz.gps2jd(np.array([10, 1.5], dtype=object)), TypeError,
     r"gps2jd: gps must be integers \(uint32\), not objects such as element 1, 1.5 \(float\)"),
    (lambda: qz.Leap(np.array([1, "2"], dtype=object)), TypeError, r"element 1, '2' \(str\)"),
    (lambda: qz.Leap(np.array([2**31], dtype=object)), OverflowError,
     r"Leap: gps holds 2147483648, beyond the range of int32 \(-2147483648 to 2147483647\)"),
    (lambda: qz.UTMtoLL(23, 0.0, 500000.0, "hello"), ValueError,
     r"UTMtoLL: zone 'hello' \(element 0\) is not a zone number 1 to 60 followed by a band letter"),
    (lambda: qz.UTMtoLL(23, 0.0, 500000.0, ["19H", ""]), ValueError, r"zone '' \(element 1\)"),
    (lambda: qz.Leap(np.array([2**31], dtype=np.uint64)), OverflowError, r"Leap: gps holds 2147483648, beyond the range of int32"),
    (lambda: qz.radec2gal(1.0, 2.0, 1950), ValueError, r"At this time, the only equinox possible is 2000 \(radec2gal got 1950\)"),
    (lambda: qz.quarn2gal(0, 0, 0, 0.1, 0.1, [2000, 2001]), ValueError, r"the only equinox possible is 2000"),
    (lambda: qz.xy2ne(0.0, 0.0, dx_m=1.0), TypeError, r"xy2ne: give both dx_m and dy_m, or neither"),
    (lambda: qz.radec2gal([[1.0], [2.0, 3.0]], 0.0), ValueError, r"inhomogeneous"),
])
def test_bad_arguments_raise_clear_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_texts_of_every_kind_are_zones():
    expected = qz.UTMtoLL(23, 6099203.0, 477256.0, "19H")
    for zone in [b"19H", np.array(["19H"], dtype=object), np.array([b"19H"]), np.array(["19H"], dtype=">U3")]:
        assert_same_bits(np.ravel(qz.UTMtoLL(23, 6099203.0, 477256.0, zone)[0]), [expected[0]])


def test_other_equinoxes_serve_the_ecliptic():
    # Only the galactic conversions refuse them: the ecliptic takes that year's obliquity.
    e2000 = qz.radec2ecl(6.0, 0.0, 2000)
    e1950 = qz.radec2ecl(6.0, 0.0, np.array([1950]))
    assert e1950[1].shape == (1,) and e1950[1][0] != e2000[1]
    assert qz.radec2ecl(6.0, 0.0, 1950)[1] == S.radec2ecl(6.0, 0.0, 1950)[1]


# --- NaN ---------------------------------------------------------------------------------------

def test_nan_flows_through():
    nan = np.nan
    assert np.isnan(qz.radec2gal(nan, 0.0)).all() and np.isnan(qz.gal2radec(0.0, nan)).all()
    ra, dec = qz.azel2radec(-35.25, -69.25, 10.0, 45.0, nan)
    assert np.isnan(ra) and np.isfinite(dec)  # a NaN instant leaves the declination defined
    assert np.isnan(qz.radec2azel(nan, -69.25, 1.0, 45.0, 2451545.0)).all()
    assert np.isnan(qz.quarn2radec(0.0, 0.0, 1000000000, nan, 0.1)).all()
    assert np.isnan(qz.ne2xy(nan, 477256.0)).all() and np.isnan(qz.UTMtoLL(23, nan, 477256.0, "19H")).all()
    northing, easting, zone = qz.LLtoUTM(23, -35.25, nan)
    assert np.isnan(northing) and np.isnan(easting) and zone == "0H"
    year, month, day = qz.jd2date(nan)
    assert (year, month) == (0, 0) and np.isnan(day)
    sky = qz.showers(1000000000, [0.1, nan], 0.2, cov_uu=1e-4, cov_vv=1e-4, cov_uv=0.0)
    assert all(np.isfinite(v[0]) for v in sky.values())
    assert all(np.isnan(v[1]) for v in sky.values())
    # NaN in one element leaves its neighbours alone.
    l, _ = qz.radec2gal([1.0, nan, 3.0], 0.0)
    assert np.isfinite(l[[0, 2]]).all() and np.isnan(l[1])


# --- Threads -----------------------------------------------------------------------------------

GIL_CALLS = {
    # One GPS second: the range check of an integer array is a numpy reduction, which lets the
    # GIL go itself.
    "showers": lambda a: qz._core.showers(np.uint32(1000000000), a["u"], a["v"], frame="of-date"),
    "sky2local": lambda a: qz._core.sky2local(a["gps"], a["ra"], a["dec"], frame="of-date"),
    "radec2gal": lambda a: qz.radec2gal(a["ra"], a["dec"]),
}


@pytest.mark.parametrize("name", sorted(GIL_CALLS))
def test_the_loop_runs_without_the_gil(name):
    # With a switch interval far longer than the test, a thread holding the GIL keeps it until
    # it blocks or lets it go: this thread, waiting for the GIL, runs while the worker is inside
    # a call only if the call lets the GIL go, and the worker sees `ran` grow across that call.
    # No clock is read. The loop over 10^5 elements lasts milliseconds, against the microseconds
    # of numpy's own brief releases of the GIL in the call's set-up, so a call that holds the
    # GIL through its loop fails all its tries.
    n = 100000
    arrays = {"gps": np.linspace(1.0e9, 1.1e9, n), "u": np.linspace(-0.5, 0.5, n),
              "v": np.linspace(0.3, -0.3, n), "ra": np.linspace(0.0, 23.9, n),
              "dec": np.linspace(-80.0, 80.0, n)}
    call = GIL_CALLS[name]
    call(arrays)  # the module's first-call work done outside the watch
    ran, seen = [], []
    done = threading.Event()

    def work():
        try:
            for _ in range(30):
                before = len(ran)
                call(arrays)
                if len(ran) != before:
                    seen.append(True)
                    return
        finally:
            done.set()

    interval = sys.getswitchinterval()
    qz.set_num_threads(1)
    sys.setswitchinterval(100.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while not done.is_set():
            ran.append(1)
            done.wait(0.0002)  # blocks: the GIL goes to the worker
        worker.join()
    finally:
        sys.setswitchinterval(interval)
        qz.set_num_threads(0)
    assert seen, f"{name} held the GIL through every call"


def test_threads_get_the_same_results():
    ra = np.linspace(0, 24, 100000)
    expected = qz.radec2gal(ra, 10.0)
    results = [None] * 4

    def work(k):
        results[k] = qz.radec2gal(ra, 10.0)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        assert_same_bits(r[0], expected[0])
        assert_same_bits(r[1], expected[1])
