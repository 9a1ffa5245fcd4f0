"""Units: astropy Quantities converted to the unit each argument takes (or refused), masked arrays
kept masked, object arrays of integers converted, and the table of units, origins and senses
checked against astropy."""

import os
import pathlib
import re

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
JD_BASE, JD_DAYS = qz.gps2jd(1000000000)


@pytest.fixture
def u():
    return pytest.importorskip("astropy.units", reason="astropy (python3-astropy) is not installed")


# --- Quantities ---------------------------------------------------------------------------------

def test_a_quantity_is_converted_to_the_unit_its_argument_takes(u):
    # The zenith, with the elevation in radians: the declination is the site's latitude (the
    # unit dropped, pi/2 read as degrees, gave -88.4).
    plain = qz.azel2radec(-35.25, -69.25, 0.0, 90.0, JD_DAYS, JD_BASE)
    rad = qz.azel2radec(-35.25, -69.25, 0.0, (np.pi / 2) * u.rad, JD_DAYS, JD_BASE)
    assert rad == pytest.approx(plain, abs=1e-12)
    assert rad[1] == pytest.approx(-35.25, abs=1e-12)
    # A Quantity in the unit already taken is read as it is, bit for bit; Angle subclasses too.
    from astropy.coordinates import Latitude, Longitude
    same = qz.azel2radec(Latitude(-35.25 * u.deg), Longitude(-69.25 * u.deg, wrap_angle=180 * u.deg),
                         0.0 * u.deg, 90.0 * u.deg, JD_DAYS * u.day, JD_BASE * u.day)
    assert same == plain
    # Right ascension in degrees where HOURS are taken: showers' ra through radec2gal gives
    # showers' own l (folded into [0, 360)); read as hours (the first sample shower's 179.07
    # degrees as 179.07 hours) it gave l = 267.5, not 283.3, and is refused now.
    sky = qz.showers(np.uint32(1230470096), -0.766039, 0.141134, frame="of-date")
    l, b = qz.radec2gal(sky["ra_deg"] * u.deg, sky["dec_deg"] * u.deg)
    assert l == pytest.approx(sky["gal_l_deg"] % 360, abs=1e-9) and b == pytest.approx(sky["gal_b_deg"], abs=1e-9)
    assert l == pytest.approx(283.33, abs=0.01)
    with pytest.raises(ValueError, match=r"ra_hours = 179.06\d+ is outside 0 to 24 hours"):
        qz.radec2gal(sky["ra_deg"], sky["dec_deg"])
    assert_same_bits(qz.radec2gal(np.array([1.5, 3.0]) * u.hourangle, 10.0)[0],
                     qz.radec2gal([1.5, 3.0], 10.0)[0])
    # Radians where they are taken, metres, days, hours, seconds, dimensionless numbers.
    theta = np.array([10.0, 40.0])
    np.testing.assert_allclose(qz.quarn2radec(0.0, 0.0, 1000000000, theta * u.deg, 0.3),
                               qz.quarn2radec(0.0, 0.0, 1000000000, np.radians(theta), 0.3),
                               rtol=0, atol=1e-12)
    assert_same_bits(qz.xy2ne(1.5 * u.km, -2 * u.km)[0], qz.xy2ne(1500.0, -2000.0)[0])
    assert qz.date2jd(2000, 1, 36 * u.hour) == qz.date2jd(2000, 1, 1.5)
    assert qz.date2jd(2000, 1, 1, 90 * u.min) == qz.date2jd(2000, 1, 1, 1.5)
    assert qz.gps2jd(u.Quantity([1000000000], u.s, dtype=np.int64))[1][0] == JD_DAYS
    assert_same_bits(qz.showers(1000000000, 0.5 * u.one, 0.25, x=3 * u.km)["ra_deg"],
                     qz.showers(1000000000, 0.5, 0.25, x=3000.0)["ra_deg"])


@pytest.mark.parametrize("call, message", [
    (lambda u: qz.azel2radec(-35.25, -69.25, 0.0, 1.0 * u.m, JD_DAYS),
     r"azel2radec: el_deg takes degrees \(a Quantity in 'deg' or convertible to it\), not a Quantity in 'm'"),
    (lambda u: qz.radec2gal(12.0 * u.s, 0.0), r"radec2gal: ra_hours takes hours of right ascension \(a Quantity in 'hourangle'"),
    (lambda u: qz.quarn2radec(0.0, 0.0, 1000000000, 1.0 * u.m, 0.0), r"theta_rad takes radians"),
    (lambda u: qz.UTMtoLL(23, 6099203.0 * u.deg, 477256.0, "19H"), r"UTMtoLL: northing_m takes metres"),
    (lambda u: qz.showers(1000000000, 0.5 * u.m, 0.0), r"showers: u takes dimensionless numbers"),
    (lambda u: qz.Leap(1000000000 * u.m), r"Leap: gps takes seconds"),
    (lambda u: qz.gps2jd(1000000000.0 * u.s), r"gps2jd: gps must be integers \(uint32\), not float64"),
    (lambda u: qz.date2jd(2000 * u.year, 1, 1.5), r"date2jd: year takes plain numbers, not a Quantity \(here in 'yr'\)"),
    (lambda u: qz.radec2gal(1.0, 2.0, 2000 * u.year), r"radec2gal: equinox takes plain numbers"),
])
def test_a_quantity_of_another_kind_is_refused_naming_the_unit(u, call, message):
    with pytest.raises(TypeError, match=message):
        call(u)


def test_a_quantity_need_not_be_astropys():
    # Any object with .unit and .to_value is asked for the unit it must give; astropy is not
    # imported for it.
    class Metres:
        unit = "km"

        def __init__(self, km):
            self.km = np.asarray(km, dtype=float)

        def to_value(self, unit):
            assert unit == "m"
            return self.km * 1000

    assert_same_bits(qz.ne2xy(Metres(6099.203), Metres([477.256, 478.0]))[1], qz.ne2xy(6099203.0, [477256.0, 478000.0])[1])


# --- Masked arrays --------------------------------------------------------------------------------

def test_a_masked_array_gives_a_masked_result_with_its_mask():
    ra = np.ma.masked_array([1.0, 2.0, 3.0], mask=[False, True, False])
    l, b = qz.radec2gal(ra, 10.0)
    assert isinstance(l, np.ma.MaskedArray) and isinstance(b, np.ma.MaskedArray)
    assert list(l.mask) == [False, True, False] and list(b.mask) == [False, True, False]
    assert_same_bits(l.data, qz.radec2gal(ra.data, 10.0)[0])
    # Masks of several arguments broadcast and combine; each output has a mask of its own.
    dec = np.ma.masked_array([[0.0], [20.0]], mask=[[True], [False]])
    l, b = qz.radec2gal(ra, dec)
    assert l.shape == (2, 3)
    np.testing.assert_array_equal(l.mask, [[True, True, True], [False, True, False]])
    l.mask[1, 0] = True
    assert not b.mask[1, 0]
    # Scalars: numpy.ma.masked when masked, a masked 0-d array when not, as numpy's ufuncs give.
    assert qz.radec2gal(np.ma.masked_array(1.0, mask=True), 0.0)[0] is np.ma.masked
    kept = qz.radec2gal(np.ma.masked_array(1.0, mask=False), 0.0)[0]
    assert isinstance(kept, np.ma.MaskedArray) and not kept.mask and kept == qz.radec2gal(1.0, 0.0)[0]
    # A masked array without masked elements still gives masked arrays.
    assert isinstance(qz.Leap(np.ma.masked_array([1000000000])), np.ma.MaskedArray)


def test_masks_reach_every_kind_of_output():
    lat = np.ma.masked_array([-35.25, 10.0], mask=[False, True])
    northing, easting, zone = qz.LLtoUTM(23, lat, -69.25)
    assert list(zone.mask) == [False, True] and zone[0] == "19H"
    sky = qz.showers(1000000000, np.ma.masked_array([0.5, 0.1], mask=[True, False]), 0.0)
    assert all(list(value.mask) == [True, False] for value in sky.values())
    year, month, day = qz.jd2date(np.ma.masked_array([2451545.0, 0.0], mask=[False, True]))
    assert year.dtype == np.int32 and list(year.mask) == [False, True] and year[0] == 2000
    # A masked zone text is not looked at: it may be anything.
    lat, lon = qz.UTMtoLL(23, 6099203.0, 477256.0, np.ma.masked_array(["19H", ""], mask=[False, True]))
    assert list(lat.mask) == [False, True] and lat[0] == qz.UTMtoLL(23, 6099203.0, 477256.0, "19H")[0]


def test_the_covariance_of_a_record_takes_no_mask():
    with pytest.raises(TypeError, match="masked"):
        qz.TShowerParams().fCov = np.ma.masked_array(np.eye(8), mask=False)


# --- Object arrays of integers --------------------------------------------------------------------

def test_object_arrays_of_integers_are_integers():
    expected = qz.gps2jd(np.array([1000000000, 0, 2**32 - 1], dtype=np.uint32))
    for values in [np.array([1000000000, 0, 2**32 - 1], dtype=object),
                   np.array([np.int64(1000000000), np.uint8(0), 2**32 - 1], dtype=object)]:
        for got, want in zip(qz.gps2jd(values), expected):
            assert_same_bits(got, want)
    assert qz.Leap(np.array([True, 1000000000], dtype=object)).tolist() == [0, 15]
    assert qz.Leap(np.array([], dtype=object)).shape == (0,)


# --- Zone texts ------------------------------------------------------------------------------------

def test_zone_texts_are_read_as_qzc_reads_them():
    upper = qz.UTMtoLL(23, 6099203.0, 477256.0, "19H")
    for zone in ["19h", b"19h", np.array(["19h"], dtype=object)]:
        assert_same_bits(np.ravel(qz.UTMtoLL(23, 6099203.0, 477256.0, zone)[0]), [upper[0]])
    assert qz.UTMtoLL(23, 0.0, 500000.0, "9N") == qz.UTMtoLL(23, 0.0, 500000.0, "09N")
    for zone in ["hello", "", "19", "H", "0H", "61H", "19I", "19O", "19Z", "19B", " 19H", "+19H",
                 "-5H", "019H", "19H ", "1 9H", b"\xff9H"]:
        with pytest.raises(ValueError, match="is not a zone number 1 to 60 followed by a band letter"):
            qz.UTMtoLL(23, 6099203.0, 477256.0, zone)


# --- The table of units, origins and senses --------------------------------------------------------

def public_functions():
    return [name for name in qz.__all__ if callable(getattr(qz, name)) and not isinstance(getattr(qz, name), type)]


def test_every_function_is_in_both_tables_and_states_its_units():
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    section = re.search(r"\n## Units, origins and senses\n(.*?)\n## ", readme, re.S)
    assert section, "the README has no section 'Units, origins and senses'"
    table = section.group(1)
    docstring = qz.__doc__.split("Units, origins and senses")[1].split("Threads")[0]
    units = re.compile(r"degree|DEGREE|HOURS|hours|RADIANS|radians|metres|seconds|days")
    for name in public_functions() + ["TShowerParams", "TQZSky"]:
        if name in ("skymap", "field_of_view_dec"):
            continue  # the sky map's own module documents them
        assert re.search(rf"\b{name}\b", table), f"{name} is not in the README's table"
        assert re.search(rf"\b{name}\b", docstring), f"{name} is not in help(qzcoordinates)'s table"
        if name in ("set_num_threads", "get_num_threads"):
            assert "no unit" in getattr(qz, name).__doc__  # a thread count
            continue
        assert units.search(getattr(qz, name).__doc__), f"the docstring of {name} states no unit"


@pytest.mark.filterwarnings("ignore::astropy.utils.exceptions.AstropyWarning")
def test_the_three_azimuths_are_what_the_table_says(u):
    # Against astropy's AltAz (azimuth from the north towards the east), on directions well above
    # the horizon; the library's of-date road differs from astropy's ICRS one by minutes of arc.
    from astropy.coordinates import AltAz, EarthLocation, SkyCoord
    from astropy.time import Time
    site = EarthLocation(lat=-35.25 * u.deg, lon=-69.25 * u.deg, height=0 * u.m)
    when = Time("2011-09-14 01:46:25", scale="utc")
    frame = AltAz(obstime=when, location=site, pressure=0)
    phi = np.radians([0.0, 30.0, 90.0, 150.0, -120.0])
    sky = qz.showers(1000000000, 0.5 * np.cos(phi), 0.5 * np.sin(phi), frame="of-date")  # zenith 30 degrees
    altaz = SkyCoord(ra=sky["ra_deg"] * u.deg, dec=sky["dec_deg"] * u.deg, frame="fk5",
                     equinox=when).transform_to(frame)
    def turn(a):
        return (np.asarray(a) + 180) % 360 - 180
    # The site plane's azimuth: from x (east) towards y (north); astropy's = 90 - phi.
    assert np.abs(turn(altaz.az.deg - (90 - sky["azimuth_deg"]))).max() < 0.1
    assert np.abs(altaz.alt.deg - 60).max() < 0.1
    # The horizontal functions' azimuth: from the south towards the west; astropy's = az + 180.
    az, el = qz.radec2azel(-35.25, -69.25, sky["ra_deg"] / 15, sky["dec_deg"], JD_DAYS, JD_BASE)
    assert np.abs(turn(altaz.az.deg - (az + 180))).max() < 0.1
    # And the two of the library: az = -90 - phi, to the 2e-5 degree of the site's rounded
    # latitude and longitude against the plane's origin.
    assert np.abs(turn(az - (-90 - sky["azimuth_deg"]))).max() < 1e-4
