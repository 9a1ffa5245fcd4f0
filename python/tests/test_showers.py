"""showers() and sky2local() against the library, bit for bit: the of-date road against the shower
record's own methods, the ICRS road against the scalar functions (through the test-only module
_scalar), both against the qzc tool; and a few points of the ICRS road against astropy."""

import csv
import io
import os
import pathlib
import subprocess

import numpy as np
import pytest

import qzcoordinates as qz
import _scalar as S

from conftest import assert_same_bits

# The keys are qzc showers' columns, in its order.
KEYS = ["zenith_deg", "azimuth_deg", "ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg",
        "dzenith_deg", "dazimuth_deg"]
KEYS_ICRS = ["zenith_deg", "azimuth_deg", "ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg",
             "sgl_deg", "sgb_deg", "dzenith_deg", "dazimuth_deg", "true_azimuth_deg"]


def methods(gps, u, v, x, y, cuu, cvv, cuv):
    """The eight values of one record, from its methods."""
    s = qz.TShowerParams()
    s.fGPSSecond, s.fU, s.fV, s.fX, s.fY = int(gps), float(u), float(v), float(x), float(y)
    s.fCov[1, 1], s.fCov[2, 2], s.fCov[1, 2] = cuu, cvv, cuv
    return [s.Theta("deg"), s.Phi("deg"), s.Ra(), s.Dec(), s.L(), s.B(), s.dTheta("deg"), s.dPhi("deg")]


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
    cvv[1] = cuv[1] = 0.0
    cuv[2] = np.nan  # NaN passes the covariance check, and gives NaN
    got = qz.showers(gps, u, v, x, y, cuu, cvv, cuv, frame="of-date")
    assert list(got) == KEYS
    expected = np.array([methods(*args) for args in zip(gps, u, v, x, y, cuu, cvv, cuv)])
    for k, key in enumerate(KEYS):
        assert_same_bits(got[key], expected[:, k], key)
    assert np.isinf(got["dazimuth_deg"][0]) and np.isnan(got["dazimuth_deg"][1])  # vertical, cov_vv > 0 and = 0
    assert all(np.isnan(got[key][2]) for key in KEYS if key != "azimuth_deg")  # u^2 + v^2 > 1


def test_defaults_and_scalars():
    one = qz.showers(1000000000, 0.5, 0.0)
    assert list(one) == KEYS_ICRS  # the ICRS road by default
    assert all(isinstance(value, np.float64) for value in one.values())
    assert one["zenith_deg"] == pytest.approx(30.0) and one["azimuth_deg"] == 0.0
    # No covariance given: no uncertainties (NaN, as qzc showers leaves the fields empty), not 0.
    assert np.isnan(one["dazimuth_deg"]) and np.isnan(one["dzenith_deg"])
    again = qz.showers(1000000000, 0.5, 0.0, frame="icrs")
    for key in one:
        assert_same_bits(again[key], one[key], key)
    # The of-date road refers to the plane's origin: the core changes none of its values; the
    # ICRS road takes the sky at the core.
    of_date = qz.showers(1000000000, 0.5, 0.0, frame="of-date")
    moved_of_date = qz.showers(1000000000, 0.5, 0.0, x=5000.0, y=-3000.0, frame="of-date")
    for key in of_date:
        assert_same_bits(moved_of_date[key], of_date[key], key)
    moved = qz.showers(1000000000, 0.5, 0.0, x=5000.0, y=-3000.0)
    assert moved["ra_deg"] != one["ra_deg"] and moved["zenith_deg"] == one["zenith_deg"]
    grid = qz.showers(np.array([[1000000000], [1100000000]]), [0.1, 0.2, 0.3], 0.0)
    assert grid["ra_deg"].shape == grid["sgb_deg"].shape == (2, 3)


def test_frames_and_earth_orientation_are_checked():
    for frame in ("ICRS", "of_date", "fk5", 1, None):
        with pytest.raises(ValueError, match="frame must be"):
            qz.showers(1000000000, 0.5, 0.0, frame=frame)
        with pytest.raises(ValueError, match="frame must be"):
            qz.sky2local(1e9, 10.0, -20.0, frame=frame)
    for function, args in ((qz.showers, (1000000000, 0.5, 0.0)), (qz.sky2local, (1e9, 10.0, -20.0))):
        with pytest.raises(ValueError, match="serve frame=\"icrs\" only"):
            function(*args, frame="of-date", dut1=0.1)
    with pytest.raises(TypeError):
        qz.showers(1000000000, 0.5, 0.0, dut1="0.1")


def icrs_expected(gps, u, v, x, y, eop=None):
    """ra, dec, l, b, sgl, sgb of one shower from the scalar functions."""
    ra, dec = S.quarn2icrs(float(x), float(y), float(gps), float(u), float(v), eop)
    return (ra, dec) + S.icrs2gal(ra, dec) + S.icrs2supergal(ra, dec)


# The stated last-bit changes of the ICRS road: galactic and supergalactic from the ICRS vector
# against icrs2gal / icrs2supergal of the rounded degrees (latitude within 5, supergalactic 9,
# ulps of 90 deg; longitude along the sky within 2 ulps of 360 deg, across the wrap), and the
# uncertainties without trigonometry against the record's (3 ulps times the condition of the
# quadratic form under the root and, for the zenith angle's, of 1 - u^2 - v^2).
ULP90, ULP360 = 2.0**-46, 2.0**-44


def assert_near_frames(got, want, what):
    lon, lat = (got[k] for k in ("gal_l_deg", "gal_b_deg")) if what == "galactic" else \
        (got[k] for k in ("sgl_deg", "sgb_deg"))
    want_lon, want_lat = want
    assert np.array_equal(np.isnan(lat), np.isnan(want_lat)), what
    ok = ~np.isnan(want_lat)
    ulps = 5 if what == "galactic" else 9
    assert np.all(np.abs(lat[ok] - want_lat[ok]) <= ulps * ULP90), what
    gap = np.abs(lon[ok] - want_lon[ok])
    gap = np.minimum(gap, 360 - gap) * np.cos(np.radians(want_lat[ok]))
    assert np.all(gap <= 2 * ULP360) and np.all((lon[ok] >= 0) & (lon[ok] < 360)), what


def assert_near_errors(got, want, u, v, c11, c22, c12, zenith, what):
    got, want = np.broadcast_arrays(np.asarray(got, float), np.asarray(want, float))
    same = (got == want) | (np.isnan(got) & np.isnan(want))
    a, b = (c11, c22) if zenith else (c22, c11)
    cross = 2 * u * v * c12 * (1 if zenith else -1)
    with np.errstate(divide="ignore", invalid="ignore"):
        condition = (u * u * a + v * v * b + np.abs(cross)) / (u * u * a + v * v * b + cross)
        if zenith:
            condition = condition + 1 / (1 - u * u - v * v)
        near = np.abs(got - want) <= 3 * np.finfo(float).eps * condition * np.abs(want)
    assert np.all(same | (np.isfinite(want) & near)), what


def test_each_shower_is_the_scalar_icrs_road(rng):
    n = 400
    sin_zenith = np.sqrt(rng.uniform(0, 1, n))
    phi = rng.uniform(-np.pi, np.pi, n)
    u, v = sin_zenith * np.cos(phi), sin_zenith * np.sin(phi)
    u[:4], v[:4] = [0.0, 0.8, np.nan, -0.0], [0.0, 0.61, 0.1, -0.0]
    gps = rng.integers(0, 2**32, n, dtype=np.uint64).astype(np.uint32)
    gps[:3] = [0, 2**32 - 1, 1167264017]
    x, y = rng.uniform(-1e4, 1e4, n), rng.uniform(-1e4, 1e4, n)
    dut1 = rng.uniform(-0.9, 0.9, n)
    for eop in (None, "per element", "dut1 only"):
        kwargs = {} if eop is None else {"dut1": dut1} if eop == "dut1 only" else \
            {"dut1": dut1, "xp": 0.2, "yp": rng.uniform(0, 0.5, n)}
        got = qz.showers(gps, u, v, x, y, 1e-4, 2e-4, 0.0, **kwargs)
        assert list(got) == KEYS_ICRS
        expected = []
        for i in range(n):
            e = None if eop is None else (dut1[i], kwargs.get("xp", 0.0),
                                          kwargs["yp"][i] if "yp" in kwargs else 0.0)
            expected.append(icrs_expected(gps[i], u[i], v[i], x[i], y[i], e))
        expected = np.array(expected)
        for k, key in enumerate(["ra_deg", "dec_deg"]):
            assert_same_bits(got[key], expected[:, k], f"{key} ({eop})")
        assert_near_frames(got, (expected[:, 2], expected[:, 3]), "galactic")
        assert_near_frames(got, (expected[:, 4], expected[:, 5]), "supergalactic")
        local = qz.showers(gps, u, v, x, y, 1e-4, 2e-4, 0.0, frame="of-date")
        for key in ("zenith_deg", "azimuth_deg"):
            assert_same_bits(got[key], local[key], key)
        assert_near_errors(got["dzenith_deg"], local["dzenith_deg"], u, v, 1e-4, 2e-4, 0.0, True,
                           "dzenith")
        assert_near_errors(got["dazimuth_deg"], local["dazimuth_deg"], u, v, 1e-4, 2e-4, 0.0,
                           False, "dazimuth")
        assert all(np.isnan(got[key][1]) for key in KEYS_ICRS if key != "azimuth_deg")  # u^2 + v^2 > 1
        finite = np.isfinite(got["gal_l_deg"])
        assert np.all((got["gal_l_deg"][finite] >= 0) & (got["gal_l_deg"][finite] < 360))


def test_sky2local_is_icrs2quarn_and_the_way_back(rng):
    n = 300
    gps = 1230422418 + rng.uniform(0, 126230400, n)
    ra, dec = rng.uniform(0, 360, n), np.degrees(np.arcsin(rng.uniform(-1, 1, n)))
    x, y = rng.uniform(-1e4, 1e4, n), rng.uniform(-1e4, 1e4, n)
    zenith, azimuth, u, v = qz.sky2local(gps, ra, dec, x=x, y=y, dut1=0.3)
    expected = np.array([S.icrs2quarn(x[i], y[i], gps[i], ra[i], dec[i], (0.3, 0.0, 0.0))
                         for i in range(n)])
    for out, k in ((u, 0), (v, 1), (zenith, 2), (azimuth, 3)):
        assert_same_bits(out, expected[:, k], f"output {k}")
    assert np.any(zenith > 90) and np.all((zenith >= 0) & (zenith <= 180))
    # Positional ra, dec as the issue writes them; the sky of showers comes back on both roads
    # (the of-date road at the plane's origin, where it takes the sky).
    g = np.floor(gps).astype(np.uint32)
    r, a = 0.9 * np.sqrt(rng.uniform(0, 1, n)), rng.uniform(-np.pi, np.pi, n)
    su, sv = r * np.cos(a), r * np.sin(a)
    for frame, cx, cy in (("icrs", x, y), ("of-date", 0.0, 0.0)):
        sky = qz.showers(g, su, sv, cx, cy, frame=frame)
        _, _, bu, bv = qz.sky2local(g, sky["ra_deg"], sky["dec_deg"], frame, cx, cy)
        assert np.allclose(bu, su, atol=1e-10, rtol=0) and np.allclose(bv, sv, atol=1e-10, rtol=0)
    assert np.all(np.isnan(qz.sky2local(1e9 + 0.5, 10.0, -20.0, frame="of-date")))


def test_the_icrs_road_against_astropy():
    # A few showers at the site-plane origin through astropy's AltAz -> ICRS, Galactic and
    # Supergalactic (pressure 0, no Earth orientation, as the library given zeros): within 1 mas,
    # 30 mas for the galactic frames (ERFA's, on the ICRS, against astropy's on FK5 with its
    # frame bias: up to 25 mas apart, docs/accuracy-icrs.md).
    pytest.importorskip("astropy")
    import astropy.units as au
    from astropy.coordinates import AltAz, EarthLocation, Galactic, ICRS, SkyCoord, Supergalactic
    from astropy.time import Time
    from astropy.utils import iers
    gps = np.array([1000000000, 1230470096, 1400000000], dtype=np.uint32)
    u, v = np.array([0.5, -0.766039, 0.0]), np.array([0.0, 0.141134, -0.3])
    sky = qz.showers(gps, u, v, dut1=0.0)  # no Earth orientation: xp and yp read 0 too
    lat, lon, az, el = qz.quarn2azel(0.0, 0.0, u, v)  # the true horizon at the origin
    site = EarthLocation.from_geodetic(lon * au.deg, lat * au.deg, 1400 * au.m)
    with iers.conf.set_temp("auto_download", False), iers.conf.set_temp("iers_degraded_accuracy", "ignore"):
        t = Time(gps.astype(float), format="gps")
        t.delta_ut1_utc = 0.0
        frame = AltAz(obstime=t, location=site, pressure=0 * au.hPa)
        import astropy.coordinates.erfa_astrom as ea
        saved = ea.get_polar_motion
        ea.get_polar_motion = lambda time: (np.zeros(time.shape), np.zeros(time.shape))
        try:
            c = SkyCoord(az=(az + 180) % 360 * au.deg, alt=el * au.deg, frame=frame).transform_to(ICRS())
        finally:
            ea.get_polar_motion = saved
    mas = 1 / 3.6e6
    assert np.all(c.separation(SkyCoord(sky["ra_deg"] * au.deg, sky["dec_deg"] * au.deg)).deg < 1 * mas)
    gal, sgal = c.transform_to(Galactic()), c.transform_to(Supergalactic())
    assert np.all(gal.separation(SkyCoord(sky["gal_l_deg"] * au.deg, sky["gal_b_deg"] * au.deg, frame="galactic")).deg < 30 * mas)
    assert np.all(sgal.separation(SkyCoord(sgl=sky["sgl_deg"] * au.deg, sgb=sky["sgb_deg"] * au.deg,
                                           frame="supergalactic")).deg < 30 * mas)


def test_a_covariance_given_in_part_reads_0_elsewhere():
    # As in qzc showers: among given covariance arguments an absent one reads 0; a covariance
    # that is not positive semi-definite is refused as qzc refuses its row (test_ranges).
    part = qz.showers(1000000000, 0.5, 0.0, cov_vv=1e-4)
    full = qz.showers(1000000000, 0.5, 0.0, cov_uu=0.0, cov_vv=1e-4, cov_uv=0.0)
    for key in KEYS:
        assert_same_bits(part[key], full[key], key)
    assert part["dzenith_deg"] == 0.0 and part["dazimuth_deg"] == pytest.approx(np.degrees(0.01 / 0.5))
    with pytest.raises(ValueError, match="cov_uu = -0.0001 is outside 0 to inf"):
        qz.showers(1000000000, 0.5, 0.0, cov_uu=-1e-4, cov_vv=1e-4, cov_uv=0.0)
    with pytest.raises(ValueError, match="not positive semi-definite"):
        qz.showers(1000000000, 0.5, 0.0, cov_uv=1e-4)  # absent variances read 0


def read_csv(text):
    rows = list(csv.DictReader(io.StringIO(text)))
    return {k: np.array([r[k] for r in rows]) for k in rows[0]}


@pytest.mark.skipif("QZC_TOOL" not in os.environ, reason="the qzc tool is not built (QZC_BUILD_TOOLS=OFF)")
@pytest.mark.parametrize("frame", ["icrs", "of-date"])
def test_the_sample_showers_agree_with_qzc(frame):
    # qzc writes the shortest text that reads back to the same double, so the columns compare
    # exactly; its streaming core is a second implementation of the same road.
    sample = pathlib.Path(os.environ["QZC_SOURCE_DIR"]) / "examples" / "showers.csv"
    tool = subprocess.run([os.environ["QZC_TOOL"], "showers", "--frame", frame, str(sample)],
                          check=True, capture_output=True, text=True).stdout
    t = read_csv(tool)
    got = qz.showers(t["gps"].astype(np.uint32), t["u"].astype(float), t["v"].astype(float),
                     t["x"].astype(float), t["y"].astype(float), t["cov_uu"].astype(float),
                     t["cov_vv"].astype(float), t["cov_uv"].astype(float), frame=frame)
    # One vocabulary: the module's keys are the tool's added columns, in the tool's order.
    added = tool.splitlines()[0].split(",")[len(t) - len(got):]
    assert len(t["gps"]) == 3000 and list(got) == added == (KEYS_ICRS if frame == "icrs" else KEYS)
    for key in got:
        assert_same_bits(got[key], t[key].astype(float), key)
