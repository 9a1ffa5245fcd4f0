"""The leap-second table of the module and the date texts.

The table: the freshest at import (or the one QZC_LEAP_SECONDS names), lists loaded at run time
(one with an invented leap second at the end of 2027-06-30, written here), refused lists, and
the one LeapExpiryWarning past the expiry. The texts: GPS2ISO and ISO2GPS as qzc time writes
and reads them (23:59:60 for an inserted second, invalid texts refused), UTCDate and
StringDate2GPS as the library's older readings, over arrays."""

import datetime
import os
import subprocess
import sys
import warnings

import numpy as np
import pytest

import qzcoordinates as qz
import _scalar as S

# The IERS entries of leap-seconds.list, 1972 to 2017: NTP second of the 00:00:00 UTC of each
# change, and TAI - UTC from then on.
IERS_ENTRIES = [
    (2272060800, 10), (2287785600, 11), (2303683200, 12), (2335219200, 13), (2366755200, 14),
    (2398291200, 15), (2429913600, 16), (2461449600, 17), (2492985600, 18), (2524521600, 19),
    (2571782400, 20), (2603318400, 21), (2634854400, 22), (2698012800, 23), (2776982400, 24),
    (2840140800, 25), (2871676800, 26), (2918937600, 27), (2950473600, 28), (2982009600, 29),
    (3029443200, 30), (3076704000, 31), (3124137600, 32), (3345062400, 33), (3439756800, 34),
    (3550089600, 35), (3644697600, 36), (3692217600, 37),
]
NTP_EPOCH = datetime.datetime(1900, 1, 1)
GPS_EPOCH = datetime.datetime(1980, 1, 6)
NTP_2027_07_01 = int((datetime.datetime(2027, 7, 1) - NTP_EPOCH).total_seconds())
NTP_2028_06_28 = int((datetime.datetime(2028, 6, 28) - NTP_EPOCH).total_seconds())

# 2027-06-30 23:59:60 with the invented list: the UTC count of 2027-07-01 since the GPS epoch
# plus the 18 leap seconds before it.
FUTURE = int((datetime.datetime(2027, 7, 1) - GPS_EPOCH).total_seconds()) + 18


def leap_list(extra=(), expiry=NTP_2028_06_28, lines=""):
    """A leap-seconds.list in the IERS layout, without a hash line."""
    text = "#\ta list written by test_leap_seconds\n#$\t3960835200\n#@\t%d\n#\n" % expiry
    for ntp, tai in IERS_ENTRIES + list(extra):
        text += "%d\t%d\n" % (ntp, tai)
    return text + lines


def utc_text(gps, leap):
    """The UTC text of a GPS second that is not a leap second, by Python's datetime."""
    return (GPS_EPOCH + datetime.timedelta(seconds=int(gps) - leap)).strftime("%Y-%m-%d %H:%M:%S")


@pytest.fixture
def future_list(tmp_path):
    path = tmp_path / "future.list"
    path.write_text(leap_list([(NTP_2027_07_01, 38)]))
    yield path
    qz.load_leap_seconds()  # the start-up choice again


# --- The table in use ------------------------------------------------------------------------------

def test_the_table_at_import_is_the_freshest_of_the_compiled_in_and_the_system_list():
    info = qz.leap_seconds_info()
    assert info["source"] in ("compiled-in", "/usr/share/zoneinfo/leap-seconds.list")
    assert info["expiry"] >= "2026-06-28 00:00:00"
    assert info["considered"][0] == "compiled-in: expires 2026-06-28 00:00:00"
    assert info["considered"][-1] == "in use: " + info["source"]
    # The 18 steps since the GPS epoch are the IERS entries from 1981 on.
    for k, (ntp, tai) in enumerate(IERS_ENTRIES[10:]):
        utc, gps, leap = info["steps"][k]
        midnight = NTP_EPOCH + datetime.timedelta(seconds=ntp)
        assert utc == midnight.strftime("%Y-%m-%d %H:%M:%S")
        assert (gps, leap) == (int((midnight - GPS_EPOCH).total_seconds()) + k + 1, tai - 19)
    assert qz.leap_seconds_info()["expiry_gps"] >= 1466640018


def test_an_invented_leap_second_moves_every_function_after_it_and_not_before(future_list):
    # Before the step, its leap second, then one second and one day after it.
    gps = np.array([FUTURE - 1000, FUTURE - 1, FUTURE, FUTURE + 1, FUTURE + 86401])
    after = slice(3, None)

    def everything(seconds):
        base, days = qz.gps2jd(seconds)
        sky = qz.showers(seconds, 0.5, 0.0, frame="of-date")  # UTC alone: TT does not step
        return {
            "Leap": qz.Leap(seconds), "UNIXsecond": qz.UNIXsecond(seconds), "days": days,
            "UTCDate": qz.UTCDate(seconds), "GPS2ISO": qz.GPS2ISO(seconds), "ra": sky["ra_deg"],
            "quarn2radec": qz.quarn2radec(0.0, 0.0, seconds, 0.5, 0.0)[0],
        }

    old, old_earlier = everything(gps), everything(gps - 1)
    qz.load_leap_seconds(future_list)
    info = qz.leap_seconds_info()
    assert info["source"] == str(future_list)
    assert info["expiry"] == "2028-06-28 00:00:00" and not info["hash_verified"]
    assert info["steps"][-1] == ("2027-07-01 00:00:00", FUTURE + 1, 19)
    new = everything(gps)
    for name in old:
        assert (new[name][:2] == old[name][:2]).all(), name
        # The leap second itself: only its text shows it; the others give what they gave without
        # the list (its Unix second is that of the next midnight).
        assert name == "GPS2ISO" or new[name][2] == old[name][2], name
    assert (new["Leap"][after] == old["Leap"][after] + 1).all()
    for name in ("UNIXsecond", "days", "UTCDate", "GPS2ISO", "ra", "quarn2radec"):
        # After the step every instant is that of one second earlier without the list.
        assert (new[name][after] == old_earlier[name][after]).all(), name
    assert (new["UNIXsecond"][after] == old["UNIXsecond"][after] - 1).all()
    assert new["GPS2ISO"].tolist() == [utc_text(FUTURE - 1000, 18), "2027-06-30 23:59:59",
                                       "2027-06-30 23:59:60", "2027-07-01 00:00:00",
                                       "2027-07-02 00:00:00"]
    assert new["UTCDate"][2] == new["UTCDate"][3] == "Thu Jul  1 00:00:00 2027"
    # Texts back to GPS seconds.
    assert qz.ISO2GPS(new["GPS2ISO"]).tolist() == gps.tolist()
    assert qz.StringDate2GPS(["2027-06-30 23:59:59", "2027-07-01 00:00:00"]).tolist() == \
        [FUTURE - 1, FUTURE + 1]
    qz.load_leap_seconds()
    with pytest.raises(ValueError, match="has second 60 but no leap second was inserted there"):
        qz.ISO2GPS("2027-06-30 23:59:60")
    assert qz.StringDate2GPS("2027-07-01 00:00:00") == FUTURE


@pytest.mark.parametrize("name, text, reason", [
    ("not a list", "gps,u,v\n1000000000,0.5,0\n", r":1: not an entry"),
    ("step of 2 s", leap_list([(NTP_2027_07_01, 39)]), r"TAI-UTC steps from 37 to 39 s"),
    ("not midnight", leap_list([(NTP_2027_07_01 + 1, 38)]), r"is not at 00:00:00 UTC"),
    ("an IERS entry moved", leap_list().replace("3550089600\t35", "3534364800\t35"),
     r"differs from entry 26 of the compiled-in table"),
    ("no expiry", leap_list([(NTP_2027_07_01, 38)]).replace("#@\t%d\n" % NTP_2028_06_28, ""),
     r"no expiry date"),
    ("wrong hash", leap_list(lines="#h\t01234567 89abcdef 01234567 89abcdef 01234567\n"), r"hash"),
    ("missing", None, r"cannot open: No such file or directory"),
])
def test_a_refused_list_raises_and_leaves_the_table(tmp_path, name, text, reason):
    path = tmp_path / "bad.list"
    if text is not None:
        path.write_text(text)
    before = qz.leap_seconds_info()
    with pytest.raises(ValueError, match=reason) as refused:
        qz.load_leap_seconds(path)
    assert str(path) in str(refused.value)
    assert qz.leap_seconds_info() == before


def test_a_path_with_a_nul_is_refused_not_cut(future_list):
    # As open() refuses it; the library read the path up to the NUL, a file other than the one
    # named (here a valid list).
    before = qz.leap_seconds_info()
    with pytest.raises(ValueError, match="the path holds a NUL character"):
        qz.load_leap_seconds(str(future_list) + "\0.bak")
    assert qz.leap_seconds_info() == before
    with pytest.raises(ValueError):
        open(str(future_list) + "\0.bak")


def run_python(code, **env):
    full = dict(os.environ)
    full.pop("QZC_LEAP_SECONDS", None)
    full.update(env)
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=full)


def test_the_variable_names_the_list_at_import(future_list, tmp_path):
    code = "import qzcoordinates as qz; print(qz.leap_seconds_info()['source'], qz.GPS2ISO(%d))" % FUTURE
    named = run_python(code, QZC_LEAP_SECONDS=str(future_list))
    assert named.returncode == 0, named.stderr
    assert named.stdout == "%s 2027-06-30 23:59:60\n" % future_list
    assert run_python(code, QZC_LEAP_SECONDS="").stdout.split()[0] in (
        "compiled-in", "/usr/share/zoneinfo/leap-seconds.list")
    bad = tmp_path / "bad.list"
    bad.write_text(leap_list([(NTP_2027_07_01, 39)]))
    refused = run_python(code, QZC_LEAP_SECONDS=str(bad))
    assert refused.returncode != 0 and refused.stdout == ""
    assert ("ValueError: QZC_LEAP_SECONDS names a leap-seconds.list that is refused: %s:" % bad) in \
        refused.stderr


# --- The expiry warning ----------------------------------------------------------------------------

PAST = 2000000000  # 2043: past every table's expiry


@pytest.mark.parametrize("call", [
    lambda: qz.Leap([0, PAST]),
    lambda: qz.UNIXsecond(PAST),
    lambda: qz.gps2jd(np.array([[PAST], [0]], dtype=np.uint32)),
    lambda: qz.quarn2radec(0.0, 0.0, PAST, 0.1, 0.0),
    lambda: qz.quarn2gal(0.0, 0.0, [0, PAST], 0.1, 0.0),
    lambda: qz.showers([0, PAST], 0.1, 0.0),
    lambda: qz.UTCDate(PAST),
    lambda: qz.GPS2ISO(10**10),
    lambda: qz.ISO2GPS(["2011-09-14 01:46:25", "2040-01-01 00:00:00"]),
    lambda: qz.StringDate2GPS("2040-01-01 00:00:00"),
    lambda: qz.scramble([1.2e9, PAST], 0.1, 0.0, 2, seed=1),
    lambda: qz.scramble([1.2e9, PAST], 0.1, 0.0, 2, seed=1, frame="of-date"),
    lambda: qz.exposure_at(0.0, -35.0, 60.0, [[1.2e9, 1.2e9 + 3600], [PAST, PAST + 60]]),
], ids=["Leap", "UNIXsecond", "gps2jd", "quarn2radec", "quarn2gal", "showers", "UTCDate",
        "GPS2ISO", "ISO2GPS", "StringDate2GPS", "scramble", "scramble-of-date", "exposure_at"])
def test_an_instant_past_the_expiry_warns_once(call):
    qz.load_leap_seconds()  # the warning may be given again
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.simplefilter("ignore", qz.EarthOrientationWarning)  # test_eop's
        qz.Leap(np.arange(0, qz.leap_seconds_info()["expiry_gps"], 10**6))  # none past it
        assert caught == []
        for _ in range(3):
            result = call()
        assert len(caught) == 1
        qz.showers(np.full(1000, PAST), 0.1, 0.0)  # nor from another function after it
    assert len(caught) == 1
    warning = caught[0]
    assert issubclass(warning.category, qz.LeapExpiryWarning)
    assert issubclass(qz.LeapExpiryWarning, UserWarning)
    assert warning.filename == __file__  # the caller's line
    text = str(warning.message)
    for part in ("is past " + qz.leap_seconds_info()["expiry"], "load_leap_seconds(FILE)",
                 "QZC_LEAP_SECONDS"):
        assert part in text
    assert result is not None  # the results are given all the same


def test_the_warning_as_an_error_raises():
    qz.load_leap_seconds()
    with warnings.catch_warnings():
        warnings.simplefilter("error", qz.LeapExpiryWarning)
        with pytest.raises(qz.LeapExpiryWarning, match="GPS second 2000000000 "):
            qz.GPS2ISO(PAST)


# --- GPS2ISO and ISO2GPS ---------------------------------------------------------------------------

def gps_around_every_leap_second():
    steps = [gps for _, gps, _ in qz.leap_seconds_info()["steps"]]
    return np.array([g + d for g in steps for d in range(-3, 3)], dtype=np.int64)


def test_iso_texts_around_every_leap_second_are_datetime_s_with_23_59_60():
    qz.load_leap_seconds()
    gps = gps_around_every_leap_second()
    texts = qz.GPS2ISO(gps)
    assert texts.dtype == np.dtype("<U19") and texts.shape == gps.shape
    for g, text in zip(gps.tolist(), texts.tolist()):
        leap = int(qz.Leap(int(g)))
        if int(qz.Leap(int(g) + 1)) > leap:  # the inserted second
            assert text == utc_text(g - 1, leap)[:17] + "60", g
        else:
            assert text == utc_text(g, leap), g
    assert (qz.ISO2GPS(texts) == gps).all()
    assert qz.ISO2GPS(texts.reshape(-1, 6)).shape == (len(gps) // 6, 6)


def test_iso_texts_are_astropy_s():
    astropy_time = pytest.importorskip("astropy.time", reason="astropy is not installed")
    qz.load_leap_seconds()
    rng = np.random.default_rng(7)
    gps = np.concatenate([gps_around_every_leap_second(), rng.integers(0, 1466640018, 2000)])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # astropy's own notes on its bundled tables
        expected = astropy_time.Time(gps.astype(np.float64), format="gps", precision=0).utc.iso
    assert qz.GPS2ISO(gps).tolist() == list(expected)


@pytest.mark.parametrize("text, reason", [
    ("2011-13-45 99:99:99", "is not a valid date and time"),
    ("2011-02-29 00:00:00", "is not a valid date and time"),
    ("2015-12-31 23:59:60", "has second 60 but no leap second was inserted there"),
    ("2015-06-30 23:59:58 ", "is not of the form YYYY-MM-DD hh:mm:ss"),
    ("2011-09-14", "is not of the form"),
    ("1980-01-05 23:59:59", "is before the GPS epoch, 1980-01-06 00:00:00"),
])
def test_iso_texts_that_are_refused(text, reason):
    with pytest.raises(ValueError, match="^ISO2GPS: UTC date '%s' %s" % (text, reason)):
        qz.ISO2GPS(text)
    # In an array: the first bad text, its index and why.
    with pytest.raises(ValueError, match=r"^ISO2GPS: UTC date '%s' at index \(1, 0\) %s" % (text, reason)):
        qz.ISO2GPS([["2016-12-31 23:59:60", "2011-09-14T01:46:25"], [text, "bad too"]])


# --- UTCDate and StringDate2GPS over arrays --------------------------------------------------------

def test_the_older_texts_over_arrays_are_the_library_s_element_by_element(rng):
    qz.load_leap_seconds()
    gps = np.concatenate([gps_around_every_leap_second(),
                          rng.integers(np.iinfo(np.int32).min, np.iinfo(np.int32).max, 2000)])
    gps = gps.astype(np.int32)
    dates = qz.UTCDate(gps)
    assert dates.tolist() == [S.UTCDate(g) for g in gps.tolist()]
    # The inserted second reads as the midnight after it, as its Unix second does.
    assert qz.UTCDate(1167264017) == qz.UTCDate(1167264018) == "Sun Jan  1 00:00:00 2017"
    # StringDate2GPS: hostile texts that the library reads all the same.
    texts = ["2011-09-14 01:46:25", "2011/09/14T01:46:25", "2011- 9-14  1: 6: 5", "2011-13-45 99:99:99",
             "2016-12-31 23:59:60", "2011-09-14 01:46:", "2011+09-14 -1:46:+5", "2011-0x-1y 0z:4w:2v"]
    got = qz.StringDate2GPS(np.array(texts).reshape(2, 4))
    assert got.dtype == np.int64 and got.shape == (2, 4)
    assert got.ravel().tolist() == [S.StringDate2GPS(t) for t in texts]
    # Unchecked: a thirteenth month and 23:59:60 roll over, as the library has them.
    assert got[0, 3] == qz.ISO2GPS("2012-02-18 04:40:39")
    assert got[1, 0] == qz.ISO2GPS("2017-01-01 00:00:00")
    assert qz.StringDate2GPS([b"2011-09-14 01:46:25"]).tolist() == [1000000000]


@pytest.mark.parametrize("text, message", [
    ("1979-12-31 23:59:59", r"This year is previous to 1980 when GPS starts!!!$"),
    ("1980-01-05 00:00:00", r"date2gps: the instant precedes the GPS epoch"),
])
def test_the_older_reader_refuses_what_the_library_refuses(text, message):
    with pytest.raises(ValueError, match="^" + message) as scalar:
        qz.StringDate2GPS(text)
    assert str(scalar.value) == S.StringDate2GPS(text)
    with pytest.raises(ValueError, match=r"^StringDate2GPS: text '%s' at index 2: " % text):
        qz.StringDate2GPS(["2011-09-14 01:46:25", "2011-09-14 01:46:26", text, "1979"])


def test_a_short_date_text_is_named_not_the_substr_message():
    # std::string::substr's "basic_string::substr: __pos (which is 8) > this->size()" reached
    # the user; the text and what a date text holds are named instead, for one and for many.
    for call in (lambda: qz.StringDate2GPS("hello"),
                 lambda: qz.StringDate2GPS(["2011-09-14 01:46:25", "2011-09-14 01:46"])):
        with pytest.raises(ValueError, match=r"^StringDate2GPS: text '[^']*'( at index 1)? is shorter "
                                             r"than the 17 characters of a date text") as error:
            call()
        assert "substr" not in str(error.value) and "__pos" not in str(error.value)
