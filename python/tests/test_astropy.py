"""The galactic frame against astropy's, an independent implementation (IAU 1958 frame as
astropy realises it from FK5 J2000; ERFA underneath); the ICRS road with the IERS table against
astropy's AltAz -> ICRS with the same table.

Measured on 2 x 10^5 directions uniform on the sphere and at the poles: radec2gal differs from
astropy's FK5 (J2000) -> Galactic by at most 9.2 milliarcseconds (the library's pole and node
are rounded to 1e-5 degree), and from ICRS -> Galactic by at most 25 mas (the frame bias between
ICRS and FK5 J2000 added). The tolerances are 10 and 30 mas."""

import os
import warnings

import numpy as np
import pytest

if os.environ.get("QZC_REQUIRE_ASTROPY"):  # the ci presets: a missing astropy fails
    import astropy
else:
    astropy = pytest.importorskip(
        "astropy", reason="astropy (Debian python3-astropy) is not installed: the galactic frame is not compared")
import astropy.units as u  # noqa: E402
from astropy.coordinates import SkyCoord  # noqa: E402

import qzcoordinates as qz  # noqa: E402

FK5_TOLERANCE_ARCSEC = 0.010
ICRS_TOLERANCE_ARCSEC = 0.030


def directions(rng, n=200000):
    ra = rng.uniform(0, 24, n)
    dec = np.degrees(np.arcsin(rng.uniform(-1, 1, n)))
    # The celestial poles, the galactic poles and the galactic centre.
    ra = np.concatenate([ra, [0.0, 7.3, 12.857313, 0.857313, 17.761124]])
    dec = np.concatenate([dec, [90.0, -90.0, 27.12825, -27.12825, -28.936175]])
    return ra, dec


@pytest.mark.parametrize("frame, tolerance", [("fk5", FK5_TOLERANCE_ARCSEC), ("icrs", ICRS_TOLERANCE_ARCSEC)])
def test_radec2gal_agrees_with_astropy(rng, frame, tolerance):
    ra, dec = directions(rng)
    l, b = qz.radec2gal(ra, dec)
    theirs = SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame=frame).galactic
    ours = SkyCoord(l=l * u.deg, b=b * u.deg, frame="galactic")
    separation = theirs.separation(ours).arcsec
    assert separation.max() < tolerance
    # gal2radec takes astropy's galactic coordinates back to the same equatorial direction.
    ra2, dec2 = qz.gal2radec(theirs.l.deg, theirs.b.deg)
    back = SkyCoord(ra=ra2 * 15 * u.deg, dec=dec2 * u.deg, frame=frame)
    assert back.separation(SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame=frame)).arcsec.max() < tolerance


# --- The ICRS road with the IERS table, against astropy with the same table ---------------------

def eop_comparison(n_instants=300, n_directions=4, seed=1980):
    """azel2icrs at the site, no Earth orientation given on either side, against astropy's AltAz
    -> ICRS (pressure 0) with its IERS-B table, the same file the library loads: the separations
    (arcsec) with the table, and those of the library without a table (DUT1 = 0, no polar
    motion), at pseudo-random instants 1980-2022 (fractional GPS seconds, each its own)."""
    from astropy.coordinates import ICRS, AltAz, EarthLocation
    from astropy.time import Time
    from astropy.utils import iers

    if not os.path.exists(iers.IERS_B_FILE):
        pytest.skip("astropy's bundled eopc04_IAU2000.62-now is not installed")
    rng = np.random.default_rng(seed)
    last = qz.ISO2GPS("2022-11-28 00:00:00")  # the file ends 2022-11-29
    gps = np.repeat(rng.uniform(0.0, float(last), n_instants), n_directions)
    az = rng.uniform(0, 360, gps.size)
    el = np.degrees(np.arcsin(rng.uniform(0.05, 1, gps.size)))
    lat, lon, height = -35.25, -69.25, 1400.0
    with iers.conf.set_temp("auto_download", False), iers.conf.set_temp("auto_max_age", None), \
            iers.earth_orientation_table.set(iers.IERS_B.open()), warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the leap-second file's age
        whole = np.floor(gps)
        t = Time(whole, gps - whole, format="gps").utc
        frame = AltAz(obstime=t, location=EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, height * u.m),
                      pressure=0 * u.hPa)
        theirs = SkyCoord(az=(az + 180) % 360 * u.deg, alt=el * u.deg, frame=frame).transform_to(ICRS())
    qz.load_eop(iers.IERS_B_FILE)
    try:
        ra, dec = qz.azel2icrs(lat, lon, height, az, el, gps)
        qz.unload_eop()
        ra0, dec0 = qz.azel2icrs(lat, lon, height, az, el, gps)
    finally:
        qz.load_eop()
    with_table = theirs.separation(SkyCoord(ra=ra * u.deg, dec=dec * u.deg)).arcsec
    without = theirs.separation(SkyCoord(ra=ra0 * u.deg, dec=dec0 * u.deg)).arcsec
    return with_table, without


def test_the_icrs_road_with_the_iers_table_agrees_with_astropy():
    # Within 1 mas at every instant (measured: 1.9 uas at most, 0.20 uas median, the same
    # ERFA chain on both sides fed the same interpolated values); without the table the
    # library is off by arcseconds (measured: up to 11.7, median 2.6 arcsec).
    with_table, without = eop_comparison()
    print(f"with the table: max {with_table.max() * 1e6:.3f} uas, median {np.median(with_table) * 1e6:.3f} uas; "
          f"without: max {without.max():.2f} arcsec, median {np.median(without):.2f} arcsec")
    assert with_table.max() < 1e-3
    assert np.median(without) > 0.5


def test_the_interpolation_is_astropys():
    # The table's values themselves, through the road: the library given astropy's own
    # IERS_B.ut1_utc and pm_xy at the instants gives what it gives by default, so the two
    # interpolations agree to well within 1 us and 1 uas (tests/eop/test_eop_astropy.py
    # compares the values directly: the same doubles).
    from astropy.time import Time
    from astropy.utils import iers

    if not os.path.exists(iers.IERS_B_FILE):
        pytest.skip("astropy's bundled eopc04_IAU2000.62-now is not installed")
    rng = np.random.default_rng(7)
    gps = rng.uniform(0.0, float(qz.ISO2GPS("2022-11-28 00:00:00")), 500)
    with iers.conf.set_temp("auto_download", False), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        table = iers.IERS_B.open()
        whole = np.floor(gps)
        t = Time(whole, gps - whole, format="gps").utc
        dut1 = table.ut1_utc(t).to_value(u.s)
        xp, yp = (c.to_value(u.arcsec) for c in table.pm_xy(t))
    qz.load_eop(iers.IERS_B_FILE)
    try:
        ra, dec = qz.quarn2icrs(0.0, 0.0, gps, 0.3, -0.2)
        ra_a, dec_a = qz.quarn2icrs(0.0, 0.0, gps, 0.3, -0.2, dut1=dut1, xp=xp, yp=yp)
    finally:
        qz.load_eop()
    # 1 us of UT1 is 15 uas of the sky; 1 uas of the pole 1 uas.
    separation = SkyCoord(ra=ra * u.deg, dec=dec * u.deg).separation(SkyCoord(ra=ra_a * u.deg, dec=dec_a * u.deg))
    assert separation.arcsec.max() < 1e-6


# --- The true-horizon azimuth and horizontal showers, against astropy's AltAz -------------------

def test_true_azimuth_and_horizontal_showers_are_astropys():
    # showers()' true_azimuth is astropy's AltAz az (from north towards east) of the ICRS
    # direction showers() gives, seen from the core (its latitude and longitude, 1400 m), with
    # the same IERS table on both sides; sky2local gives it back. Showers built from angles at
    # a zenith of exactly 90 deg lie on astropy's horizon: those an ulp or two past the unit
    # circle exactly, those an ulp or two inside within 5 mas (the zenith angle asin(sqrt(s))).
    from astropy.coordinates import ICRS, AltAz, EarthLocation
    from astropy.time import Time
    from astropy.utils import iers

    if not os.path.exists(iers.IERS_B_FILE):
        pytest.skip("astropy's bundled eopc04_IAU2000.62-now is not installed")
    rng = np.random.default_rng(31)
    n = 400
    gps = rng.uniform(1.0e9, float(qz.ISO2GPS("2022-11-28 00:00:00")), n)
    x, y = rng.uniform(-1e4, 1e4, n), rng.uniform(-1e4, 1e4, n)
    phi = rng.uniform(-np.pi, np.pi, n)
    sin_zenith = np.sin(np.radians(rng.uniform(10, 80, n)))
    sin_zenith[: n // 2] = np.sin(np.pi / 2)  # horizontal: u^2 + v^2 = 1 up to rounding
    su, sv = sin_zenith * np.cos(phi), sin_zenith * np.sin(phi)
    past = su**2 + sv**2 > 1
    assert np.any(past)  # the case of the horizontal half
    lat, lon = np.empty(n), np.empty(n)
    for i in range(n):  # the core's geodetic position, that of the library's site plane
        lat[i], lon[i], _, _ = qz.quarn2azel(x[i], y[i], 0.0, 0.0)
    qz.load_eop(iers.IERS_B_FILE)
    try:
        sky = qz.showers(gps, su, sv, x, y)
        back = qz.sky2local(gps, sky["ra_deg"], sky["dec_deg"], x=x, y=y, true_azimuth=True)
    finally:
        qz.load_eop()
    assert np.all(np.isfinite(sky["ra_deg"])) and np.all(sky["zenith_deg"][past] == 90)
    with iers.conf.set_temp("auto_download", False), iers.conf.set_temp("auto_max_age", None), \
            iers.earth_orientation_table.set(iers.IERS_B.open()), warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the leap-second file's age
        whole = np.floor(gps)
        t = Time(whole, gps - whole, format="gps").utc
        frame = AltAz(obstime=t, location=EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, 1400 * u.m),
                      pressure=0 * u.hPa)
        seen = SkyCoord(ra=sky["ra_deg"] * u.deg, dec=sky["dec_deg"] * u.deg).transform_to(frame)
        horizon = SkyCoord(az=sky["true_azimuth_deg"] * u.deg, alt=np.zeros(n) * u.deg,
                           frame=frame).transform_to(ICRS())
    # 1 mas of the sky is 1 mas / sin(zenith) of azimuth, 1.02 mas at 80 deg.
    turn = (sky["true_azimuth_deg"] - seen.az.deg + 180) % 360 - 180
    sin_z = np.cos(seen.alt.rad)
    assert np.max(np.abs(turn) * 3600 * sin_z) < 1e-3
    assert np.all((sky["true_azimuth_deg"] >= 0) & (sky["true_azimuth_deg"] < 360))
    assert np.max(np.abs(seen.alt.deg[past])) * 3600 < 1e-3
    assert np.max(np.abs(seen.alt.deg[: n // 2])) * 3600 < 6e-3
    assert horizon[past].separation(SkyCoord(ra=sky["ra_deg"][past] * u.deg,
                                             dec=sky["dec_deg"][past] * u.deg)).arcsec.max() < 1e-3
    # The way back: the same azimuth (0.01 mas), and the showers' zenith angles.
    assert np.max(np.abs((back[4] - sky["true_azimuth_deg"] + 180) % 360 - 180)) * 3600 < 1e-5
    assert np.max(np.abs(back[0] - sky["zenith_deg"])) * 3600 < 1e-3
