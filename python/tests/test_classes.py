"""The shower record, the sky point calculator and the date texts, for scalar use; the site's
constants."""

import copy
import datetime
import gc
import math

import numpy as np
import pytest

import qzcoordinates as qz

FIELDS = ["fPar0", "fU", "fV", "fX", "fY", "fPar5", "fPar6", "fPar7", "fAux1", "fAux2", "fAux3",
          "fAux4", "fAux5", "fAux6", "fAux7", "fAux8", "fAux9", "fAux10", "fAux11"]


# --- TShowerParams -------------------------------------------------------------------------------

def test_a_new_record_is_zero():
    s = qz.TShowerParams()
    assert all(getattr(s, f) == 0.0 for f in FIELDS)
    assert s.fFlag is False and s.fGPSSecond == 0
    assert s.fCov.shape == (8, 8) and s.fCov.dtype == np.float64 and not s.fCov.any()
    assert (s.Phi("rad"), s.Theta("rad"), s.W(), s.W(0.01)) == (0.0, 0.0, 1.0, 1.0)
    assert (s.Northing(), s.Easting()) == qz.xy2ne(0.0, 0.0)


def test_fields_are_attributes():
    s = qz.TShowerParams()
    for k, f in enumerate(FIELDS):
        setattr(s, f, k + 0.5)
    s.fFlag, s.fGPSSecond = True, 4294967295
    assert [getattr(s, f) for f in FIELDS] == [k + 0.5 for k in range(len(FIELDS))]
    assert s.fFlag is True and s.fGPSSecond == 4294967295
    with pytest.raises(TypeError):
        s.fGPSSecond = -1  # an unsigned 32-bit field


def test_a_record_pickles_with_every_field():
    import pickle
    s = qz.TShowerParams()
    for k, f in enumerate(FIELDS):
        setattr(s, f, (k + 1) / 7)
    s.fFlag, s.fGPSSecond = True, 4294967295
    s.fCov = np.arange(64.0).reshape(8, 8) * np.pi
    s.fCov[7, 0] = -0.0
    s.fCov[0, 7] = np.nan
    for protocol in range(0, pickle.HIGHEST_PROTOCOL + 1):  # 0 and 1 aborted the interpreter
        t = pickle.loads(pickle.dumps(s, protocol=protocol))
        assert isinstance(t, qz.TShowerParams)
        assert [getattr(t, f) for f in FIELDS] == [getattr(s, f) for f in FIELDS]
        assert t.fFlag is True and t.fGPSSecond == 4294967295
        assert t.fCov.tobytes() == s.fCov.tobytes()  # NaN and -0.0 kept
        assert t.dTheta("deg") == s.dTheta("deg") and t.Ra() == s.Ra()
    # Lists of records pickle too, as a pool of workers passes them.
    many = pickle.loads(pickle.dumps([s, qz.TShowerParams()]))
    assert many[0].fU == s.fU and many[1].fU == 0.0


def test_a_record_made_by_new_alone_is_zero():
    # __new__ without __init__ (as copyreg and pickle's old protocols make them) read memory
    # never initialised.
    t = qz.TShowerParams.__new__(qz.TShowerParams)
    assert [getattr(t, f) for f in FIELDS] == [0.0] * len(FIELDS)
    assert t.fFlag is False and t.fGPSSecond == 0
    assert not t.fCov.any()
    t.fU, t.fGPSSecond = 0.5, 1000000000
    assert t.Theta("deg") == pytest.approx(30.0, abs=1e-12)
    t.__init__()
    assert t.fU == 0.0
    other = qz.TShowerParams()
    other.fV = 0.25
    u = qz.TShowerParams.__new__(qz.TShowerParams)
    u.__init__(other)
    assert u.fV == 0.25 and qz.TShowerParams(other).fV == 0.25
    # The calculator and its date likewise: the default site, a date of zeros.
    sky = qz.TQZSky.__new__(qz.TQZSky)
    assert (sky.fRA, sky.fDec) == (qz.TQZSky().fRA, qz.TQZSky().fDec)
    date = qz.TQZSky.Date.__new__(qz.TQZSky.Date)
    assert (date.year, date.month, date.day, date.hour) == (0, 0, 0, 0.0)
    date.__init__(2000, 1, 1, 12.0)
    assert qz.TQZSky().ut2jd(date) == 2451545.0


def test_the_version_is_the_librarys():
    # The project's own version (CMakeLists.txt), as kQZC::Version() gives it.
    import os
    import pathlib
    import re
    source = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
    declared = re.search(r"project\(QZCoordinates VERSION (\d+\.\d+\.\d+)",
                         (source / "CMakeLists.txt").read_text()).group(1)
    assert qz.__version__ == declared


def test_the_covariance_is_a_writable_view():
    s = qz.TShowerParams()
    s.fU = 0.5
    cov = s.fCov
    cov[1, 1] = cov[2, 2] = 1e-4
    # u = 0.5, v = 0 (phi = 0, theta = 30 deg): dPhi = sqrt(C22)/sin(theta), dTheta = sqrt(C11)/cos(theta).
    assert s.dPhi("rad") == pytest.approx(0.02, rel=1e-15)
    assert s.dTheta("rad") == pytest.approx(0.01 / math.cos(math.radians(30)), rel=1e-15)
    assert s.dPhi("deg") == s.dPhi("rad") * 57.29577951308232
    s.fCov[2, 1] = 5e-5  # the lower triangle is never read
    assert s.dTheta("rad") == pytest.approx(0.01 / math.cos(math.radians(30)), rel=1e-15)
    # The view keeps the record alive.
    view = qz.TShowerParams().fCov
    gc.collect()
    view[3, 4] = 7.0
    assert view[3, 4] == 7.0
    # Assignment copies anything that broadcasts to 8 x 8.
    s.fCov = np.eye(8)
    assert cov[1, 1] == 1.0 and cov[1, 2] == 0.0
    s.fCov = 0
    assert not cov.any()
    with pytest.raises(ValueError, match="8 x 8"):
        s.fCov = np.zeros((3, 8, 8))
    with pytest.raises(ValueError):
        s.fCov = np.zeros(7)


def test_methods_follow_the_record():
    s = qz.TShowerParams()
    s.fU, s.fV = 0.8, 0.61  # u^2 + v^2 = 1.0121
    assert math.isnan(s.W()) and math.isnan(s.W(0.01)) and s.fU == 0.8
    assert s.W(0.05) == 0.0 and s.fU == 0.8 / math.sqrt(1.0121) and s.fV == 0.61 / math.sqrt(1.0121)
    s = qz.TShowerParams()
    s.fX = 10000.0  # vertical shower at a core 10 km along x: leans towards -x
    assert s.LocalPhi("deg") == 180.0
    assert s.LocalTheta("deg") == pytest.approx(math.degrees(2 * 7.853e-8 * 1e4), rel=1e-6)
    s.fU, s.fGPSSecond = 0.5, 1000000000
    assert (s.Ra(), s.Dec()) == qz.quarn2radec(0.0, 0.0, 1000000000, s.Theta("rad"), s.Phi("rad"))
    assert s.B() == qz.quarn2gal(0.0, 0.0, 1000000000, s.Theta("rad"), s.Phi("rad"))[1]


def test_copies_are_independent():
    s = qz.TShowerParams()
    s.fU, s.fCov[1, 1] = 0.25, 3.0
    for c in (copy.copy(s), copy.deepcopy(s), qz.TShowerParams(s)):
        assert c.fU == 0.25 and c.fCov[1, 1] == 3.0
        c.fU, c.fCov[1, 1] = 0.0, 0.0
        assert s.fU == 0.25 and s.fCov[1, 1] == 3.0
    assert "fU=0.25" in repr(s)


# --- TQZSky ------------------------------------------------------------------------------------------

def test_the_sky_point_of_j2000_noon():
    # 2000-01-01 12:00 UT, the zenith of the default site (the calculator's worked case).
    sky = qz.TQZSky()
    assert (sky.fLong, sky.fLat) == (69.25, -35.25)
    sky.SetPoint(2000, 1, 1, 12, 0, 0, 0.0, 90.0)
    assert sky.fJD == 2451545.0
    assert (sky.fDate.year, sky.fDate.month, sky.fDate.day, sky.fDate.hour) == (2000, 1, 1, 12.0)
    for field, value, tolerance in [("fDeltaPsi", -0.0038769, 1e-7), ("fDeltaEps", -0.0016012, 1e-7),
                                    ("fEps", 23.43781, 1e-5), ("fSunLong", 280.3815, 1e-4),
                                    ("fGST", 18.69712, 1e-5), ("fRA", 211.2067, 1e-4),
                                    ("fDec", -35.25, 1e-9), ("fGalL", -40.547, 1e-3), ("fGalB", 25.250, 1e-3)]:
        assert getattr(sky, field) == pytest.approx(value, abs=tolerance), field
    # The same instant as a Unix second, and as a vertical shower.
    unix = qz.TQZSky()
    unix.SetPoint(946728000, 0.0, 0.0)
    assert unix.fRA == pytest.approx(sky.fRA, abs=1e-9) and unix.fAz == -90.0
    shower = qz.TShowerParams()
    shower.fGPSSecond = 946728000 - 315964800 + 13  # the same UTC second, 13 leap seconds in 2000
    from_shower = qz.TQZSky()
    from_shower.SetPoint(shower)
    assert (from_shower.fAlt, from_shower.fAz) == (90.0, -90.0)
    assert from_shower.fJD == unix.fJD


def test_the_calculator_steps():
    sky = qz.TQZSky()
    assert sky.ut2jd(qz.TQZSky.Date(1582, 10, 15, 0.0)) == 2299160.5
    assert sky.ut2jd(qz.TQZSky.Date(1582, 10, 4)) == 2299159.5
    sky.fRA, sky.fDec = 282.85, 0.0  # the ascending node of the galactic plane
    sky.eq2gal()
    assert sky.fGalL == pytest.approx(32.933, abs=1e-9) and sky.fGalB == pytest.approx(0.0, abs=1e-12)
    sky.fDate.year = 1999  # fDate is the object's own, not a copy
    assert sky.fDate.year == 1999


def test_the_global_calculator():
    assert isinstance(qz.gQZSky, qz.TQZSky)
    assert (qz.gQZSky.fLong, qz.gQZSky.fLat) == (69.25, -35.25)
    qz.gQZSky.SetPoint(2011, 9, 14, 1, 46, 25, 10.0, 50.0)
    from qzcoordinates import _core
    assert _core.gQZSky.fAz == 10.0  # one object, whichever way it is reached


# --- Texts -----------------------------------------------------------------------------------------

def test_utc_date_texts():
    assert qz.UTCDate(0) == "Sun Jan  6 00:00:00 1980"
    assert qz.UTCDate(np.int32(1000000000)) == "Wed Sep 14 01:46:25 2011"
    # Against Python's datetime, after the last leap second (18 of them).
    for gps in (1300000000, 2000000000):
        t = datetime.datetime(1980, 1, 6, tzinfo=datetime.timezone.utc) + datetime.timedelta(seconds=gps - 18)
        assert qz.UTCDate(gps) == t.strftime("%a %b %e %H:%M:%S %Y")
    with pytest.raises(TypeError, match="gps must be integers"):
        qz.UTCDate(1.0e9)
    texts = qz.UTCDate([[0], [1000000000]])  # arrays too, element by element
    assert texts.shape == (2, 1) and texts.dtype == np.dtype("<U24")
    assert texts[1, 0] == "Wed Sep 14 01:46:25 2011"


@pytest.mark.parametrize("text, gps", [
    ("2011-09-14 01:46:25", 1000000000),
    ("2011/09/14T01:46:25", 1000000000),
    ("2015-07-01 00:00:00", 1119744017),     # the second after a leap second
    ("2011-09-14 01:46:", 999999975),        # 17 characters: the second reads 0
    ("1980-01-06 00:00:00", 0),
])
def test_date_texts_to_gps(text, gps):
    got = qz.StringDate2GPS(text)
    assert type(got) is np.int64 and got == gps


@pytest.mark.parametrize("text, message", [
    ("2011-09-14 01:46", r"^StringDate2GPS: text '2011-09-14 01:46' is shorter than the 17 "
                         r"characters of a date text YYYY-MM-DD hh:mm:ss"),  # 16 characters
    ("hello", r"^StringDate2GPS: text 'hello' is shorter than the 17 characters"),
    ("1979-12-31 23:59:59", r"^This year is previous to 1980 when GPS starts!!!$"),
    ("1980-01-05 00:00:00", r"."),                                          # before the epoch
])
def test_date_texts_that_the_library_refuses(text, message):
    with pytest.raises(ValueError, match=message):
        qz.StringDate2GPS(text)


# --- The site's constants ------------------------------------------------------------------------

def test_the_site_constants_are_the_library_s():
    assert type(qz.WGS84) is int and qz.WGS84 == 23
    assert type(qz.QuarnUTMZone) is str and qz.QuarnUTMZone == "19H"
    # The site plane's origin, read in that zone on that row, is the site, and lies in that zone.
    lat, lon = qz.UTMtoLL(qz.WGS84, *qz.xy2ne(0.0, 0.0), qz.QuarnUTMZone)
    assert (lat, lon) == pytest.approx((-35.25, -69.25), abs=1e-4)
    assert qz.LLtoUTM(qz.WGS84, lat, lon)[2] == qz.QuarnUTMZone
