"""The IERS table of the ICRS road in Python: load_eop, eop_info, unload_eop, the table as the
default of every ICRS function and of showers(frame="icrs") and sky2local, given values
winning, EarthOrientationWarning, and the choice at import (QZC_EOP, the file configured with the
library's build).
The accuracy against astropy with the same table is in test_astropy.py."""

import os
import pathlib
import subprocess
import sys
import warnings

import numpy as np
import pytest

import qzcoordinates as qz

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
C04 = SOURCE / "tests" / "eop" / "eopc04_excerpt.txt"         # 2016-12-15 to 2017-01-15
FINALS = SOURCE / "tests" / "eop" / "finals2000A_excerpt.txt"  # 2016-12-18 to 2017-01-21
GPS_2016_12_20 = 1166227217  # 2016-12-20 00:00:00 UTC
DAY = 86400
CONFIGURED = qz.eop_info()["configured"]  # astropy's IERS_B_FILE where CMake found astropy
DEFAULT_ORIGIN = "QZC_EOP" if os.environ.get("QZC_EOP") else ("configured" if CONFIGURED else "none")


@pytest.fixture
def excerpt():
    """The C04 excerpt in use for one test, the import's choice back after it."""
    qz.load_eop(C04)
    yield
    qz.load_eop()


def c04_rows():
    """MJD -> (UT1-UTC s, x arcsec, y arcsec) of the C04 excerpt, read from the file itself."""
    rows = {}
    for line in C04.read_text().splitlines():
        f = line.split()
        if len(f) == 16 and f[0].isdigit():
            rows[int(f[3])] = (float(f[6]), float(f[4]), float(f[5]))
    return rows


def test_load_info_and_unload(excerpt):
    info = qz.eop_info()
    assert info == {"source": str(C04), "origin": "load_eop", "kind": "EOP 14 C04", "first_mjd": 57737,
                    "last_mjd": 57768, "first_utc": "2016-12-15", "last_utc": "2017-01-15",
                    "last_observed_utc": "2017-01-15", "predictions": False, "rows": 32,
                    "note": None, "tried": None, "configured": CONFIGURED}
    qz.load_eop(FINALS)  # Bulletin A predictions after 2017-01-10 (flag P)
    info = qz.eop_info()
    assert (info["kind"], info["first_utc"], info["last_utc"], info["last_observed_utc"],
            info["predictions"]) == ("finals2000A", "2016-12-18", "2017-01-21", "2017-01-10", True)
    # A refused file names itself and its line, and leaves the table in use as it was.
    with pytest.raises(ValueError, match=r"showers\.csv:2: neither"):
        qz.load_eop(SOURCE / "examples" / "showers.csv")
    with pytest.raises(ValueError, match="no-such-file"):
        qz.load_eop("/no-such-file")
    assert qz.eop_info()["kind"] == "finals2000A"
    qz.unload_eop()
    info = qz.eop_info()
    assert info["kind"] is None and info["source"] is None and info["rows"] == 0
    assert (info["origin"], info["note"]) == ("load_eop", "unloaded")
    qz.load_eop()  # the import's choice: the configured file where there is one
    assert qz.eop_info()["origin"] == DEFAULT_ORIGIN


@pytest.mark.skipif(not CONFIGURED, reason="no IERS file was configured")
def test_the_default_again_swaps_tables_without_a_gap(excerpt, monkeypatch):
    # load_eop() unloaded the table in use and then parsed astropy's series, so for that while
    # other threads converted with no table at all (thousands of differing results). While one
    # thread puts the default in use again and again, every conversion of another is that of one
    # of the two tables, never that of none; and nothing in Python unloads.
    import threading
    monkeypatch.delenv("QZC_EOP", raising=False)
    monkeypatch.setattr(qz, "unload_eop", lambda: pytest.fail("load_eop() unloaded the table"))
    gps, u, v = float(GPS_2016_12_20), 0.3, -0.4
    with_excerpt = qz.quarn2icrs(0.0, 0.0, gps, u, v)
    qz.load_eop()
    with_default = qz.quarn2icrs(0.0, 0.0, gps, u, v)
    none = qz.quarn2icrs(0.0, 0.0, gps, u, v, dut1=0.0)
    assert none != with_excerpt and none != with_default
    qz.load_eop(C04)
    wrong, done = [], threading.Event()

    def convert():
        while not done.is_set():
            got = qz.quarn2icrs(0.0, 0.0, gps, u, v)
            if got != with_excerpt and got != with_default:
                wrong.append(got)

    worker = threading.Thread(target=convert)
    worker.start()
    try:
        for _ in range(20):
            qz.load_eop()
    finally:
        done.set()
        worker.join()
    assert wrong == []
    assert qz.eop_info()["origin"] == "configured"


def test_a_path_with_a_nul_is_refused_not_cut(excerpt):
    # As open() refuses it; the library read the path up to the NUL (here the finals excerpt).
    with pytest.raises(ValueError, match="the path holds a NUL character"):
        qz.load_eop(str(FINALS) + "\0.bak")
    assert qz.eop_info()["kind"] == "EOP 14 C04"


def test_the_table_is_the_default_and_given_values_win(excerpt):
    # Instants within the excerpt, before and after the leap second of 2016-12-31: the ICRS
    # functions with no Earth orientation give what they give with the table's values, which
    # are the file's rows combined by astropy's rule (value + f * change, the leap second taken
    # out of the change of UT1 - UTC).
    rows = c04_rows()
    gps = GPS_2016_12_20 + np.array([0.25, 0.5 * DAY, 3.75 * DAY, 15.5 * DAY + 7200, 20 * DAY])
    leaps = np.where(gps >= GPS_2016_12_20 + 12 * DAY, 1, 0)  # 2017-01-01 00:00:00 UTC
    mjd = 57742 + (gps - GPS_2016_12_20 - leaps) / DAY
    day, fraction = np.floor(mjd).astype(int), mjd - np.floor(mjd)
    a = np.array([rows[d] for d in day])
    b = np.array([rows[d + 1] for d in day])
    change = b - a
    change[:, 0] -= np.round(change[:, 0])
    dut1, xp, yp = (a + fraction[:, None] * change).T
    assert dut1[0] == pytest.approx(-0.3965694, abs=1e-7) and 0.5 < dut1[-1] < 0.6

    x, y, u, v = -3000.0, 2000.0, np.array([0.3, -0.1, 0.5, 0.0, -0.6]), np.array([-0.4, 0.5, 0.2, 0.0, 0.1])
    ra, dec = qz.quarn2icrs(x, y, gps, u, v)
    ra_t, dec_t = qz.quarn2icrs(x, y, gps, u, v, dut1=dut1, xp=xp, yp=yp)
    assert np.allclose(ra, ra_t, rtol=0, atol=1e-10) and np.allclose(dec, dec_t, rtol=0, atol=1e-10)
    az, el = qz.icrs2azel(-35.25, -69.25, 1400.0, ra, dec, gps)
    az_t, el_t = qz.icrs2azel(-35.25, -69.25, 1400.0, ra, dec, gps, dut1=dut1, xp=xp, yp=yp)
    assert np.allclose(az, az_t, rtol=0, atol=1e-10) and np.allclose(el, el_t, rtol=0, atol=1e-10)
    back = qz.icrs2quarn(x, y, gps, ra, dec)
    assert np.allclose(back[0], u, rtol=0, atol=1e-12) and np.allclose(back[1], v, rtol=0, atol=1e-12)
    # The batch calls: showers at the records' whole seconds, sky2local at the instants.
    whole = np.floor(gps).astype(np.uint32)
    sky = qz.showers(whole, u, v, x=x, y=y)
    ra_w, dec_w = qz.quarn2icrs(x, y, whole.astype(float), u, v)
    assert np.allclose(sky["ra_deg"], ra_w, rtol=0, atol=1e-10) and np.allclose(sky["dec_deg"], dec_w, rtol=0, atol=1e-10)
    local = qz.sky2local(gps, ra, dec, x=x, y=y)
    assert np.allclose(local[2], u, rtol=0, atol=1e-12) and np.allclose(local[3], v, rtol=0, atol=1e-12)

    # Given values win, bit for bit as with no table; with none the sky moves by UT1 - UTC.
    given = dict(dut1=0.1, xp=0.0, yp=0.2)
    with_table = qz.quarn2icrs(x, y, gps, u, v, **given), qz.showers(whole, u, v, x=x, y=y, **given)["ra_deg"]
    qz.unload_eop()
    assert np.array_equal(with_table[0], qz.quarn2icrs(x, y, gps, u, v, **given))
    assert np.array_equal(with_table[1], qz.showers(whole, u, v, x=x, y=y, **given)["ra_deg"])
    ra_0, _ = qz.quarn2icrs(x, y, gps, u, v)
    assert np.all(np.abs(ra_0 - ra) * 3600 > 0.3)  # |UT1 - UTC| >= 0.39 s, 15 arcsec a second


# Each call of the module that may warn, by the road it takes from here: the compiled function
# itself, or through the package's Python wrappers (the DataFrame front of showers and
# sky2local); the name of what it needs beyond numpy.
WARNING_CALLS = {
    "quarn2icrs": (None, lambda t: qz.quarn2icrs(0.0, 0.0, t, 0.1, 0.2)),
    "showers": (None, lambda t: qz.showers(t, 0.1, 0.2)),
    "showers-frame": ("pandas", lambda t: qz.showers(np.full(3, t), 0.1, 0.2, as_frame=True)),
    "sky2local": (None, lambda t: qz.sky2local(float(t), 10.0, 20.0)),
    "sky2local-north": (None, lambda t: qz.sky2local(float(t), 10.0, 20.0, true_azimuth=True)),
}


@pytest.mark.parametrize("name", list(WARNING_CALLS))
@pytest.mark.parametrize("past", ["eop", "leap"])
def test_every_warning_names_the_callers_line(excerpt, name, past):
    needs, call = WARNING_CALLS[name]
    if needs:
        pytest.importorskip(needs)
    qz.load_leap_seconds()  # both warnings armed again
    qz.load_eop(C04)
    category = qz.EarthOrientationWarning if past == "eop" else qz.LeapExpiryWarning
    instant = GPS_2016_12_20 + 400 * DAY if past == "eop" else 2 * 10**9  # 2043, past both
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call(instant)
    mine = [w for w in caught if issubclass(w.category, category)]
    assert len(mine) == 1
    assert (mine[0].filename, mine[0].lineno) == (__file__, call.__code__.co_firstlineno)


def test_an_instant_outside_the_table_warns_once(excerpt):
    inside, after, before = GPS_2016_12_20, GPS_2016_12_20 + 400 * DAY, GPS_2016_12_20 - 400 * DAY
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.simplefilter("ignore", qz.LeapExpiryWarning)
        qz.azel2icrs(-35.25, -69.25, 1400.0, 10.0, 50.0, [inside, inside + DAY])
        qz.showers(after, 0.1, 0.2, dut1=0.3)  # given: nothing held
        qz.showers(after, 0.1, 0.2, frame="of-date")  # no Earth orientation on that road
        assert caught == []
        for _ in range(3):
            qz.quarn2icrs(0.0, 0.0, [inside, after], 0.1, 0.2)
        qz.sky2local([before, np.nan], 10.0, 20.0)  # nor again, from another function
        assert len(caught) == 1
        assert issubclass(caught[0].category, qz.EarthOrientationWarning)
        assert issubclass(qz.EarthOrientationWarning, UserWarning)
        assert caught[0].filename == __file__  # the caller's line
        message = str(caught[0].message)
        assert "after the last row (2017-01-15)" in message and str(C04) in message and "load_eop" in message
        qz.load_eop(C04)  # a load re-arms it
        qz.sky2local(before, 10.0, 20.0)
        assert len(caught) == 2 and "before the first row (2016-12-15)" in str(caught[1].message)
        qz.unload_eop()  # no table: the zeros are the documented default, no warning
        qz.quarn2icrs(0.0, 0.0, after, 0.1, 0.2)
        assert len(caught) == 2


@pytest.mark.parametrize("call, warns", [
    (lambda t: qz.scramble([GPS_2016_12_20, t], 0.1, 0.2, 2, seed=3), True),
    (lambda t: qz.exposure_at(0.0, -35.0, 60.0, [[GPS_2016_12_20, t]]), True),
    (lambda t: qz.scramble([GPS_2016_12_20, t], 0.1, 0.2, 2, seed=3, frame="of-date"), False),
    (lambda t: qz.exposure_at(0.0, -35.0, 60.0, [[GPS_2016_12_20, t]], frame="of-date"), False),
], ids=["scramble", "exposure_at", "scramble-of-date", "exposure_at-of-date"])
def test_scramble_and_the_exposure_warn_as_showers_does(excerpt, call, warns):
    """Their ICRS roads take UT1 from the table in use, so they warn outside it as showers does."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.simplefilter("ignore", qz.LeapExpiryWarning)
        call(GPS_2016_12_20 + DAY)
        assert caught == []
        call(GPS_2016_12_20 + 400 * DAY)
        assert len(caught) == (1 if warns else 0)
        if warns:
            assert issubclass(caught[0].category, qz.EarthOrientationWarning)
            assert "after the last row (2017-01-15)" in str(caught[0].message)


@pytest.mark.parametrize("variable, origin, kind", [
    (str(C04), "QZC_EOP", "EOP 14 C04"),
    ("none", "QZC_EOP", None),
    (None, DEFAULT_ORIGIN, "EOP 14 C04" if CONFIGURED and os.path.exists(CONFIGURED) else None),
])
def test_the_table_at_import(variable, origin, kind):
    env = {k: val for k, val in os.environ.items() if k != "QZC_EOP"}
    if variable is not None:
        env["QZC_EOP"] = variable
    code = "import qzcoordinates as q; i = q.eop_info(); print(i['origin'], i['kind'], sep='|')"
    run = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    assert run.stdout.strip() == f"{origin}|{kind}"


def test_a_refused_qzc_eop_fails_the_import():
    env = dict(os.environ, QZC_EOP=str(SOURCE / "examples" / "showers.csv"))
    run = subprocess.run([sys.executable, "-c", "import qzcoordinates"], env=env, capture_output=True, text=True)
    assert run.returncode != 0
    assert "QZC_EOP names an IERS file that is refused" in run.stderr and "showers.csv:2:" in run.stderr


def test_what_is_not_a_regular_file_is_refused_unread(tmp_path):
    # A FIFO without a writer would block a reader forever: load_eop refuses it at once, the
    # table in use stays, and QZC_EOP naming one fails the import in the same way.
    fifo = tmp_path / "eop.fifo"
    os.mkfifo(fifo)
    before = qz.eop_info()
    with pytest.raises(ValueError, match=r"eop\.fifo: not a regular file"):
        qz.load_eop(fifo)
    assert qz.eop_info() == before
    env = dict(os.environ, QZC_EOP=str(fifo))
    run = subprocess.run([sys.executable, "-c", "import qzcoordinates"], env=env, capture_output=True,
                         text=True, timeout=120)
    assert run.returncode != 0 and "not a regular file" in run.stderr


def test_the_default_is_the_librarys(tmp_path):
    # One choice for C++, qzc and Python: with QZC_EOP unset the module's table is the file the
    # library was configured with, which is what qzc eop prints too.
    env = {k: val for k, val in os.environ.items() if k != "QZC_EOP"}
    code = "import qzcoordinates as q; i = q.eop_info(); print(i['origin'], i['source'] or i['tried'], sep='|')"
    run = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    if CONFIGURED:
        assert run.stdout.strip() == f"configured|{CONFIGURED}"
    else:
        assert run.stdout.strip() == "none|None"
