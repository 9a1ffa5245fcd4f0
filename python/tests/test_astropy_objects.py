"""astropy's objects as arguments: Time wherever a GPS second is taken (astropy's own scales and
leap seconds), SkyCoord wherever ra_deg, dec_deg are (ICRS, or transformed by astropy), and
showers(..., as_skycoord=True); astropy stays unimported until the caller passes one."""

import os
import subprocess
import sys

import numpy as np
import pytest

if os.environ.get("QZC_REQUIRE_ASTROPY"):  # the ci presets: a missing astropy fails
    import astropy  # noqa: F401
else:
    pytest.importorskip("astropy")
import astropy.units as u  # noqa: E402
from astropy.coordinates import FK5, Galactic, SkyCoord  # noqa: E402
from astropy.time import Time  # noqa: E402

import qzcoordinates as qz  # noqa: E402

from conftest import assert_same_bits  # noqa: E402

# Instants around the leap second at the end of 2016, GPS seconds from first principles:
# 13510 days from 1980-01-06 to 2017-01-01, and GPS - UTC = 17 s before it, 18 s after.
INSTANTS = [
    ("2016-12-31T23:59:59", "utc", 13510 * 86400 + 16, "2016-12-31 23:59:59"),
    ("2016-12-31T23:59:60", "utc", 13510 * 86400 + 17, "2016-12-31 23:59:60"),
    ("2017-01-01T00:00:00", "utc", 13510 * 86400 + 18, "2017-01-01 00:00:00"),
    # The same instant in other scales: TAI = UTC + 37 s, TT = TAI + 32.184 s.
    ("2017-01-01T00:00:37", "tai", 13510 * 86400 + 18, "2017-01-01 00:00:00"),
    ("2017-01-01T00:01:09.184", "tt", 13510 * 86400 + 18, "2017-01-01 00:00:00"),
]


@pytest.mark.parametrize("text, scale, gps, iso", INSTANTS)
def test_a_time_is_its_gps_second(text, scale, gps, iso):
    t = Time(text, scale=scale)
    assert qz.GPS2ISO(t) == iso
    assert qz.Leap(t) == qz.Leap(gps) and qz.gps2jd(t) == qz.gps2jd(gps)
    assert qz.UTCDate(t) == qz.UTCDate(gps) and qz.UNIXsecond(t) == qz.UNIXsecond(gps)
    assert_same_bits(qz.showers(t, 0.3, 0.1)["ra_deg"], qz.showers(gps, 0.3, 0.1)["ra_deg"])
    assert_same_bits(qz.quarn2radec(0.0, 0.0, t, 0.5, 0.2)[0],
                     qz.quarn2radec(0.0, 0.0, gps, 0.5, 0.2)[0])


def test_times_in_arrays_keywords_and_fractions():
    gps = np.array([1230000000, 1230003600, 1230007200])
    t = Time(gps, format="gps")
    assert_same_bits(qz.showers(gps=t, u=0.2, v=0.1)["dec_deg"],
                     qz.showers(gps.astype(np.uint32), 0.2, 0.1)["dec_deg"])
    # The ICRS functions take the fraction of a second; the record's whole second refuses it.
    half = Time(1230000000.5, format="gps")
    assert_same_bits(qz.icrs2quarn(0.0, 0.0, half, 83.6, 22.0)[0],
                     qz.icrs2quarn(0.0, 0.0, 1230000000.5, 83.6, 22.0)[0])
    assert_same_bits(qz.sky2local(half, 83.6, 22.0)[0], qz.sky2local(1230000000.5, 83.6, 22.0)[0])
    with pytest.raises(ValueError, match=r"showers: gps is a Time .* between whole seconds"):
        qz.showers(half, 0.1, 0.1)
    # Uptime intervals as Time.
    rows = Time([[1230000000, 1230086400]], format="gps")
    assert_same_bits(qz.exposure_at(10.0, -30.0, 60.0, rows),
                     qz.exposure_at(10.0, -30.0, 60.0, [[1230000000.0, 1230086400.0]]))


def test_a_skycoord_is_ra_deg_and_dec_deg_on_the_icrs():
    ra, dec = np.array([83.633, 266.4, 10.0]), np.array([22.0145, -29.0, -80.0])
    c = SkyCoord(ra * u.deg, dec * u.deg, frame="icrs")
    assert_same_bits(qz.icrs2gal(c)[0], qz.icrs2gal(ra, dec)[0])
    assert_same_bits(qz.icrs2supergal(ra_deg=c)[1], qz.icrs2supergal(ra, dec)[1])
    assert_same_bits(qz.sky2local(1230000000.0, c)[0], qz.sky2local(1230000000.0, ra, dec)[0])
    assert_same_bits(qz.icrs2azel(-35.25, -69.25, 1400.0, c, 1230000000.0)[1],
                     qz.icrs2azel(-35.25, -69.25, 1400.0, ra, dec, 1230000000.0)[1])
    day = [[1230000000.0, 1230086400.0]]
    assert_same_bits(qz.exposure_at(c, 60.0, day), qz.exposure_at(ra, dec, 60.0, day))
    assert qz.rayleigh(c).amplitude == qz.rayleigh(ra).amplitude
    # Other frames, transformed by astropy: the galactic pole and FK5 J2000 within 30 mas.
    pole = SkyCoord(l=0 * u.deg, b=90 * u.deg, frame=Galactic)
    assert qz.icrs2gal(pole)[1] == pytest.approx(90.0, abs=30e-3 / 3600)
    fk5 = SkyCoord(ra * u.deg, dec * u.deg, frame=FK5(equinox="J2000"))
    got = SkyCoord(*qz.icrs2gal(fk5), unit="deg", frame=Galactic)
    assert np.all(got.separation(fk5.galactic).arcsec < 0.030)
    # The of-date road takes no SkyCoord, and one SkyCoord gives both angles.
    with pytest.raises(ValueError, match="SkyCoord gives ICRS directions"):
        qz.sky2local(1230000000.0, c, "of-date")
    with pytest.raises(ValueError, match="SkyCoord gives ICRS directions"):
        qz.exposure_at(c, 60.0, day, frame="of-date")
    with pytest.raises(TypeError, match="gives dec_deg too"):
        qz.icrs2gal(ra_deg=c, dec_deg=dec)


def test_as_skycoord_gives_quantities_and_the_icrs_skycoord():
    sky = qz.showers(1230000000, [0.3, 0.1], [0.1, -0.2], as_skycoord=True)
    plain = qz.showers(1230000000, [0.3, 0.1], [0.1, -0.2])
    assert list(sky) == list(plain) + ["skycoord"]
    for key in plain:
        assert sky[key].unit == u.deg
        assert_same_bits(sky[key].to_value(u.deg), plain[key])
    assert sky["skycoord"].frame.name == "icrs"
    assert_same_bits(sky["skycoord"].ra.deg, plain["ra_deg"])
    masked = qz.showers(1230000000, np.ma.masked_array([0.3, 0.1], mask=[False, True]), 0.1,
                        as_skycoord=True)
    assert np.isfinite(masked["ra_deg"][0].value) and np.isnan(masked["ra_deg"][1].value)
    with pytest.raises(ValueError, match="as_skycoord serves frame"):
        qz.showers(1230000000, 0.3, 0.1, frame="of-date", as_skycoord=True)
    with pytest.raises(ValueError, match="one or the other"):
        qz.showers(1230000000, 0.3, 0.1, as_skycoord=True, as_frame=True)


def test_astropy_is_imported_only_by_its_objects():
    script = ("import sys, qzcoordinates as qz\n"
              "qz.showers(1230000000, 0.3, 0.1); qz.icrs2gal(1.0, 2.0); qz.Leap(1230000000)\n"
              "qz.sky2local(1230000000.0, 10.0, 20.0); qz.exposure_at(1.0, 2.0, 60.0, [[0, 1]])\n"
              "print(sorted(m for m in sys.modules if m.split('.')[0] == 'astropy'))\n")
    out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True,
                         text=True, env=dict(os.environ, QZC_EOP="none")).stdout
    assert out.strip() == "[]"
