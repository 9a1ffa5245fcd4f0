"""The exposure in Python: Sommers' omega against its closed form, the uptime exposure against a
brute-force time integral (of date through the library's sidereal time, ICRS through ERFA),
HEALPix maps and pixel centres against healpy (and qzc exposure), time scrambling, and the
first harmonic on injected dipoles."""

import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
ORIGIN_LAT, ORIGIN_LON = -35.2500060828694, -69.25000732259448  # TExposureOptions' observer

# Two nights of eight hours in January 2019 and one of four hours at half efficiency.
NIGHTS = np.array([[1231551378, 1231580178], [1231637778, 1231666578], [1231724178, 1231738578]],
                  dtype=float)
NIGHT_ETA = np.array([1.0, 1.0, 0.5])


def sommers(dec_deg, zenith_max_deg, lat_deg):
    """Sommers (2001) eq. for omega(dec), divided by pi: numpy, from the paper."""
    a0, d, tm = np.radians(lat_deg), np.radians(dec_deg), np.radians(zenith_max_deg)
    xi = (np.cos(tm) - np.sin(a0) * np.sin(d)) / (np.cos(a0) * np.cos(d))
    am = np.where(xi > 1, 0.0, np.where(xi < -1, np.pi, np.arccos(np.clip(xi, -1, 1))))
    return (np.cos(a0) * np.cos(d) * np.sin(am) + am * np.sin(a0) * np.sin(d)) / np.pi


def healpy_or_skip():
    return pytest.importorskip("healpy", reason="healpy (python3-healpy) is not installed")


# --- Sommers ---------------------------------------------------------------------------------------

def test_exposure_is_sommers_closed_form():
    dec = np.linspace(-89.9, 89.9, 1999)
    for cut, lat in [(60, -35.25), (30, -35.25), (80, 45.0), (45, 0.0)]:
        np.testing.assert_allclose(qz.exposure(dec, cut, lat), sommers(dec, cut, lat),
                                   rtol=1e-12, atol=1e-15)
    assert qz.exposure(-35.25, 60) == pytest.approx(sommers(-35.25, 60, -35.25), rel=1e-14)
    assert isinstance(qz.exposure(0.0, 60), np.float64)
    # Broadcasting: 3 cuts against 4 declinations.
    grid = qz.exposure([-60.0, -30.0, 0.0, 30.0], np.array([[20.0], [40.0], [60.0]]))
    assert grid.shape == (3, 4)
    assert grid[2, 3] == 0.0 and grid[2, 0] > grid[0, 0]
    assert np.isnan(qz.exposure([np.nan, 0.0], [60, np.nan])).all()  # NaN in, NaN out
    with pytest.raises(ValueError, match=r"dec_deg\[1\] = 91.0 is outside -90 to 90 degrees"):
        qz.exposure([np.nan, 91.0], 60)
    assert np.isnan(qz.exposure(0.0, 95.0))
    with pytest.raises(TypeError, match="dec_deg"):
        qz.exposure("south", 60)


# --- Uptime ------------------------------------------------------------------------------------------

def brute_force_of_date(ra_deg, dec_deg, uptime, eta, cut_deg, step=2.0):
    """Mean over the uptime of eta cos(theta) within the cut: midpoints every `step` seconds,
    hour angles from the library's ct2lst of gps2jd's UTC days."""
    total, weight = np.zeros(np.shape(ra_deg)), 0.0
    lat = np.radians(ORIGIN_LAT)
    d, cut = np.radians(dec_deg), np.cos(np.radians(cut_deg))
    for (start, end), e in zip(uptime, eta):
        seconds = np.arange(start, end, step)
        jd_base, jd_days = qz.gps2jd(seconds.astype(np.uint32))
        lst = qz.ct2lst(ORIGIN_LON, jd_days + step / 2 / 86400, jd_base)
        h = np.radians(lst[:, None] * 15.0 - np.ravel(ra_deg)[None, :])
        cos_theta = np.sin(lat) * np.sin(np.ravel(d)) + np.cos(lat) * np.cos(np.ravel(d)) * np.cos(h)
        total += e * np.where(cos_theta >= cut, cos_theta, 0.0).sum(axis=0).reshape(np.shape(ra_deg)) * step
        weight += end - start
    return total / weight


def brute_force_icrs(ra_deg, dec_deg, uptime, eta, cut_deg, step=2.0):
    """The same on the ICRS through ERFA: the direction turned to the CIRS of each instant
    (eraC2i06a), the hour angle from the Earth rotation angle (eraEra00, UT1 = UTC)."""
    erfa = pytest.importorskip("erfa", reason="python3-erfa is not installed")
    lat, lon = np.radians(ORIGIN_LAT), np.radians(ORIGIN_LON)
    p = np.stack([np.cos(np.radians(dec_deg)) * np.cos(np.radians(ra_deg)),
                  np.cos(np.radians(dec_deg)) * np.sin(np.radians(ra_deg)),
                  np.sin(np.radians(dec_deg))], axis=-1)
    cut = np.cos(np.radians(cut_deg))
    total, weight = np.zeros(np.shape(ra_deg)), 0.0
    for (start, end), e in zip(uptime, eta):
        t = np.arange(start, end, step) + step / 2
        # Julian dates from the GPS epoch (JD 2444244.5): UTC 18 leap seconds behind in 2019,
        # TT = GPS + 51.184 s.
        era = erfa.era00(2444244.5, (t - 18) / 86400)
        rc2i = erfa.c2i06a(2444244.5, (t[::900] + 51.184) / 86400)  # every 30 minutes
        rc2i = np.repeat(rc2i, 900, axis=0)[: len(t)]
        c = np.einsum("tij,pj->tpi", rc2i, p)
        ha = era[:, None] + lon - np.arctan2(c[..., 1], c[..., 0])
        sin_d = c[..., 2]
        cos_theta = np.sin(lat) * sin_d + np.cos(lat) * np.sqrt(1 - sin_d ** 2) * np.cos(ha)
        total += e * np.where(cos_theta >= cut, cos_theta, 0.0).sum(axis=0) * step
        weight += end - start
    return total / weight


@pytest.mark.parametrize("frame", ["of-date", "icrs"])
def test_exposure_map_matches_a_brute_force_integral(frame):
    healpy = healpy_or_skip()
    nside = 4
    ra, dec = healpy.pix2ang(nside, np.arange(healpy.nside2npix(nside)), lonlat=True)
    got = qz.exposure_map(nside, 60, NIGHTS, frame=frame, efficiency=NIGHT_ETA)
    assert got.shape == (192,)
    brute = (brute_force_of_date if frame == "of-date" else brute_force_icrs)(
        ra, dec, NIGHTS, NIGHT_ETA, 60)
    # The coverage's bins (1 s) and the 2-s midpoints each move the edges of the cut by about a
    # second of the 72000 s: some 1e-5 of cos(theta).
    np.testing.assert_allclose(got, brute, atol=5e-5, rtol=0)
    assert (got > 0.2).sum() > 30 and (got == 0).sum() > 30
    # The map is exposure_at at healpy's centres, bit for bit.
    assert_same_bits(got, qz.exposure_at(ra, dec, 60, NIGHTS, frame=frame, efficiency=NIGHT_ETA),
                     "exposure_map")


def test_exposure_map_without_uptime_is_sommers():
    healpy = healpy_or_skip()
    for nest in (False, True):
        _, dec = healpy.pix2ang(8, np.arange(768), nest=nest, lonlat=True)
        assert_same_bits(qz.exposure_map(8, 55, nest=nest, frame="of-date"),
                         qz.exposure(dec, 55, -35.25), "sommers")
    _, dec = healpy.pix2ang(8, np.arange(768), lonlat=True)
    np.testing.assert_allclose(qz.exposure_map(8, 55, latitude_deg=10.0, frame="of-date"),
                               sommers(dec, 55, 10.0), atol=1e-14)
    # Uptime spread evenly over whole sidereal days (100 of them) gives Sommers' omega too.
    sidereal_day = 86164.0905
    even = qz.exposure_map(8, 55, [[1.2e9, 1.2e9 + 100 * sidereal_day]], frame="of-date")
    np.testing.assert_allclose(even, qz.exposure(dec, 55, ORIGIN_LAT), atol=2e-6)


def test_absolute_map_integrates_to_the_total_exposure():
    healpy_or_skip()
    nside, area, cut = 32, 3000.0, 60.0
    got = qz.exposure_map(nside, cut, NIGHTS, frame="icrs", efficiency=NIGHT_ETA, area_km2=area)
    pixel_sr = 4 * np.pi / got.size
    years = (NIGHT_ETA * (NIGHTS[:, 1] - NIGHTS[:, 0])).sum() / 31557600
    expected = area * years * np.pi * np.sin(np.radians(cut)) ** 2  # km^2 sr yr
    assert got.sum() * pixel_sr == pytest.approx(expected, rel=1e-4)


def test_exposure_at_arguments_and_errors():
    e = qz.exposure_at(np.array([[10.0], [200.0]]), [-60.0, -30.0, 0.0], 60, NIGHTS, frame="of-date")
    assert e.shape == (2, 3)
    scalar = qz.exposure_at(10.0, -30.0, 60, NIGHTS)
    assert isinstance(scalar, np.float64)
    # Threads change nothing; the default frame is the ICRS.
    ra = np.linspace(0, 360, 1000)
    one = qz.exposure_at(ra, -40.0, 60, NIGHTS, threads=1)
    assert_same_bits(qz.exposure_at(ra, -40.0, 60, NIGHTS, frame="icrs", threads=5), one, "threads")
    assert not np.array_equal(one, qz.exposure_at(ra, -40.0, 60, NIGHTS, frame="of-date"))
    # No uptime is refused rather than giving NaN (relative) or 0 (absolute) everywhere, and
    # so are empty rows, overlapping ones (unless merged) and absurd efficiencies.
    empty = np.zeros((0, 2))
    with pytest.raises(ValueError, match="no uptime"):
        qz.exposure_at(0.0, -30.0, 60, empty)
    with pytest.raises(ValueError, match="no uptime"):
        qz.exposure_at(0.0, -30.0, 60, empty, area_km2=1.0)
    g0 = 1000000000.0
    with pytest.raises(ValueError, match="interval 1 is empty"):
        qz.exposure_at(0.0, -30.0, 60, [[g0, g0 + 10], [g0 + 20, g0 + 20]])
    with pytest.raises(ValueError, match="interval 0 is reversed"):
        qz.exposure_at(0.0, -30.0, 60, [[g0 + 10, g0]])
    with pytest.raises(ValueError, match="efficiency 0"):
        qz.exposure_at(0.0, -30.0, 60, [[g0, g0 + 10]], efficiency=[1e300])
    with pytest.raises(ValueError, match=r"shape \(n, 2\)"):
        qz.exposure_at(0.0, 0.0, 60, [1.0, 2.0])
    with pytest.raises(ValueError, match="efficiency holds 2 values for 3"):
        qz.exposure_at(0.0, 0.0, 60, NIGHTS, efficiency=[1.0, 1.0])
    with pytest.raises(ValueError, match="interval"):
        qz.exposure_at(0.0, 0.0, 60, [[10.0, 5.0]])
    with pytest.raises(ValueError, match='frame must be "icrs" or "of-date"'):
        qz.exposure_at(0.0, 0.0, 60, NIGHTS, frame="galactic")
    with pytest.raises(ValueError):
        qz.exposure_at(0.0, 0.0, 60, NIGHTS, area_km2=-1.0)
    with pytest.raises(ValueError, match="threads"):
        qz.exposure_at(0.0, 0.0, 60, NIGHTS, threads=-1)
    with pytest.raises(TypeError, match="uptime"):
        qz.exposure_at(0.0, 0.0, 60, [["a", "b"]])
    with pytest.raises(ValueError, match="area_km2, efficiency, acceptance and footprint need an"):
        qz.exposure_map(4, 60, area_km2=10.0)
    with pytest.raises(ValueError, match="frame"):
        qz.exposure_map(4, 60, frame="ofdate")


def test_exposure_map_on_the_icrs_without_uptime_takes_an_epoch():
    """Uniform coverage on the ICRS: the declination on the equator of the epoch, so the map has
    a first harmonic in right ascension that grows with the years since J2000.0 (near ra 180
    deg: the pole precesses towards ra 0 h), and no NaN weights where omega > 0. Without an
    epoch it refuses rather than give the ICRS declinations' omega."""
    healpy = healpy_or_skip()
    nside = 32
    ra, dec = healpy.pix2ang(nside, np.arange(healpy.nside2npix(nside)), lonlat=True)
    with pytest.raises(ValueError, match="epoch="):
        qz.exposure_map(nside, 60)
    for bad in [(2020.0, 2010.0), 1700.0, (1.0, 2.0, 3.0), float("nan")]:
        with pytest.raises(ValueError, match="epoch"):
            qz.exposure_map(nside, 60, epoch=bad)
    with pytest.raises(ValueError, match="no epoch"):
        qz.exposure_map(nside, 60, NIGHTS, epoch=2019.0)
    with pytest.raises(ValueError, match="epoch is for the ICRS"):
        qz.exposure_map(nside, 60, frame="of-date", epoch=2019.0)
    amplitude = {}
    for year in (2005.0, 2019.0, 2029.0):
        m = qz.exposure_map(nside, 60, epoch=year)
        assert np.all(np.isfinite(m)) and m.max() <= 1
        r = qz.rayleigh(ra, weights=m)
        assert abs(r.phase_deg - 180) < 10
        amplitude[year] = r.amplitude
    # 50.3 arcsec a year of general precession tilts the pole by 20.0 arcsec a year towards
    # ra 0 h: the harmonic is near linear in the years since 2000.
    assert 0.3e-3 < amplitude[2005.0] < 0.7e-3
    assert 1.5e-3 < amplitude[2019.0] < 2.2e-3
    assert 2.5e-3 < amplitude[2029.0] < 3.4e-3
    # J2000.0: the ICRS declinations' omega within the frame bias and nutation (the pole within
    # 20 mas + 17 arcsec, 8.3e-5 rad, where omega changes up to about 2 per radian); a span: the
    # mean of its epochs, near the middle one's.
    np.testing.assert_allclose(qz.exposure_map(nside, 60, epoch=2000.0), qz.exposure(dec, 60),
                               rtol=0, atol=2e-4)
    np.testing.assert_allclose(qz.exposure_map(nside, 60, epoch=(2014.0, 2016.0)),
                               qz.exposure_map(nside, 60, epoch=2015.0), rtol=0, atol=1e-4)


def test_without_healpy_the_maps_say_where_to_get_it(monkeypatch):
    monkeypatch.setitem(sys.modules, "healpy", None)  # import healpy raises ImportError
    with pytest.raises(ImportError, match="python3-healpy"):
        qz.exposure_map(4, 60)
    with pytest.raises(ImportError, match="python3-healpy"):
        qz.counts_map(4, [0.0], [0.0])
    assert qz.exposure(0.0, 60) > 0  # the rest works without it


def test_counts_map():
    healpy = healpy_or_skip()
    rng = np.random.default_rng(5)
    ra, dec = rng.uniform(0, 360, 5000), np.degrees(np.arcsin(rng.uniform(-1, 1, 5000)))
    ra[:3] = np.nan
    dec[3] = np.nan
    counts = qz.counts_map(8, ra, dec)
    assert counts.shape == (768,) and counts.sum() == 4996
    pixel = healpy.ang2pix(8, ra[10], dec[10], lonlat=True)
    assert counts[pixel] == np.sum(healpy.ang2pix(8, ra[4:], dec[4:], lonlat=True) == pixel)
    weighted = qz.counts_map(8, ra, dec, weights=np.full(5000, 0.5), nest=True)
    assert weighted.sum() == pytest.approx(2498.0)
    with pytest.raises(ValueError, match="ra_deg and dec_deg"):
        qz.counts_map(8, [1.0, 2.0], [3.0])


# --- Pixel centres of qzc exposure against healpy ------------------------------------------------

def qzc_rows(*args):
    tool = os.environ.get("QZC_TOOL")
    if not tool:
        pytest.skip("QZC_TOOL is not set (the tool is not built)")
    run = subprocess.run([tool, "exposure", *args], check=True, capture_output=True, text=True)
    lines = run.stdout.splitlines()
    return lines[0].split(","), np.array([[float(f) for f in line.split(",")] for line in lines[1:]])


@pytest.mark.parametrize("nside", [1, 2, 3, 5, 8, 13, 64])
def test_qzc_pixel_centres_are_healpys(nside):
    healpy = healpy_or_skip()
    header, rows = qzc_rows("--zenith-max", "60", "--nside", str(nside), "--frame", "of-date")
    assert header == ["pixel", "ra_deg", "dec_deg", "exposure"]
    npix = healpy.nside2npix(nside)
    assert_same_bits(rows[:, 0], np.arange(npix, dtype=float), "pixels")
    lon, lat = healpy.pix2ang(nside, np.arange(npix), lonlat=True)
    dlon = np.abs((rows[:, 1] - lon + 180) % 360 - 180)
    assert dlon.max() < 1e-12 and np.abs(rows[:, 2] - lat).max() < 1e-12
    # Its exposure column is exposure_map's, to the ulps of the centres.
    np.testing.assert_allclose(rows[:, 3], qz.exposure_map(nside, 60, frame="of-date"), rtol=0,
                               atol=1e-14)


def test_qzc_exposure_of_an_uptime_file_is_exposure_map(tmp_path):
    healpy_or_skip()
    path = tmp_path / "uptime.csv"
    path.write_text("start_gps,end_gps,efficiency\n" +
                    "".join(f"{a:.0f},{b:.0f},{e}\n" for (a, b), e in zip(NIGHTS, NIGHT_ETA)))
    for frame in ("icrs", "of-date"):
        _, rows = qzc_rows("--zenith-max", "60", "--nside", "8", "--uptime", str(path),
                           "--frame", frame, "--area", "3000")
        expected = qz.exposure_map(8, 60, NIGHTS, frame=frame, efficiency=NIGHT_ETA, area_km2=3000)
        np.testing.assert_allclose(rows[:, 3], expected, rtol=1e-12, atol=1e-9)


# --- Scrambling ----------------------------------------------------------------------------------

def isotropic_events(rng, n):
    s = np.sqrt(rng.uniform(0, 0.75, n))
    phi = rng.uniform(-np.pi, np.pi, n)
    return (np.floor(rng.uniform(1.23e9, 1.35e9, n)), s * np.cos(phi), s * np.sin(phi),
            rng.uniform(-12000, 12000, n), rng.uniform(-12000, 12000, n))


@pytest.mark.parametrize("frame", ["icrs", "of-date"])
def test_scramble_is_reproducible_by_seed_on_any_thread_count(rng, frame):
    gps, u, v, x, y = isotropic_events(rng, 3000)
    first = qz.scramble(gps, u, v, 5, 42, frame=frame, x=x, y=y, threads=1)
    assert list(first) == ["ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg"]
    assert all(a.shape == (5, 3000) and a.dtype == np.float64 for a in first.values())
    for threads in (None, 3, 16):
        again = qz.scramble(gps, u, v, 5, 42, frame=frame, x=x, y=y, threads=threads)
        for key in first:
            assert_same_bits(again[key], first[key], f"{key} on {threads} threads")
    other = qz.scramble(gps, u, v, 5, 43, frame=frame, x=x, y=y)
    assert np.mean(other["ra_deg"] == first["ra_deg"]) < 0.01
    assert np.all((first["ra_deg"] >= 0) & (first["ra_deg"] <= 360))
    if frame == "icrs":
        assert np.all((first["gal_l_deg"] >= 0) & (first["gal_l_deg"] < 360))
    else:
        assert np.all((first["gal_l_deg"] >= -180) & (first["gal_l_deg"] <= 180))


def test_scramble_of_date_is_what_showers_gives(rng):
    # One GPS second for all: whichever is drawn, each scrambled event is its own shower.
    _, u, v, _, _ = isotropic_events(rng, 500)
    gps = np.full(500, 1230470096.0)
    got = qz.scramble(gps, u, v, 2, 7, frame="of-date")
    sky = qz.showers(gps.astype(np.uint32), u, v, frame="of-date")
    for key in ("ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg"):
        assert_same_bits(got[key][1], sky[key], key)
    # The ICRS road sees the same showers within the frames' difference in 2019 (the precession
    # since 2000, 0.27 deg at most, less near the pole) and the exact site-plane frame there.
    icrs = qz.scramble(gps, u, v, 1, 7)
    sep = np.degrees(np.arccos(np.clip(
        np.sin(np.radians(icrs["dec_deg"][0])) * np.sin(np.radians(sky["dec_deg"])) +
        np.cos(np.radians(icrs["dec_deg"][0])) * np.cos(np.radians(sky["dec_deg"])) *
        np.cos(np.radians(icrs["ra_deg"][0] - sky["ra_deg"])), -1, 1)))
    assert sep.max() < 0.35 and sep.mean() > 0.1


def test_scramble_shapes_nan_and_errors():
    got = qz.scramble(np.array([[1.2e9, 1.21e9, 1.22e9], [1.23e9, 1.24e9, 1.25e9]]), 0.1, 0.2, 4, 1)
    assert got["ra_deg"].shape == (4, 2, 3)
    bad = qz.scramble([1.2e9, 1.3e9], [0.9, 0.1], [0.9, 0.1], 3, 1, frame="of-date")
    assert np.isnan(bad["ra_deg"][:, 0]).all() and np.isfinite(bad["dec_deg"][:, 1]).all()
    assert qz.scramble([], [], [], 3, 1)["ra_deg"].shape == (3, 0)
    with pytest.raises(ValueError, match="frame"):
        qz.scramble([1.2e9], [0.1], [0.1], 1, 1, frame="ICRS")
    with pytest.raises(ValueError, match="shapes of"):
        qz.scramble([1.2e9, 1.3e9], [0.1, 0.2, 0.3], 0.1, 1, 1)
    with pytest.raises(ValueError, match="scramble: seed must be a whole number from 0 to"):
        qz.scramble([1.2e9], [0.1], [0.1], 1, -1)  # the seed is unsigned


# --- First harmonic -------------------------------------------------------------------------------

def dipole(rng, n, amplitude, phase_deg, exposure_amplitude=0.0, exposure_phase_deg=0.0):
    """Right ascensions with density (1 + r cos(a - phase)) (1 + e cos(a - exposure phase))."""
    out = np.empty(0)
    while out.size < n:
        a = rng.uniform(0, 360, 2 * n)
        f = (1 + amplitude * np.cos(np.radians(a - phase_deg))) * \
            (1 + exposure_amplitude * np.cos(np.radians(a - exposure_phase_deg)))
        keep = rng.uniform(0, (1 + amplitude) * (1 + exposure_amplitude), a.size) < f
        out = np.concatenate([out, a[keep]])
    return out[:n]


def test_rayleigh_recovers_an_injected_dipole(rng):
    ra = dipole(rng, 200000, 0.05, 130.0)
    r = qz.rayleigh(ra)
    assert isinstance(r, qz.Rayleigh) and r.count == 200000 and r.effective_count == 200000
    assert r.sigma == pytest.approx(np.sqrt(2 / 200000), rel=1e-12)
    assert abs(r.amplitude - 0.05) < 3 * r.sigma
    assert abs(r.phase_deg - 130.0) < np.degrees(3 * r.sigma / 0.05)
    assert r.probability == pytest.approx(np.exp(-r.k0)) and r.probability < 1e-20
    assert r.a == pytest.approx(2 * np.mean(np.cos(np.radians(ra))), rel=1e-9)
    assert "Rayleigh(amplitude=" in repr(r)
    # Under an exposure modulated by 30 %, the weights 1/exposure give the dipole back.
    ra = dipole(rng, 200000, 0.05, 130.0, 0.3, 20.0)
    w = 1 / (1 + 0.3 * np.cos(np.radians(ra - 20.0)))
    plain, weighted = qz.rayleigh(ra), qz.rayleigh(ra, weights=w)
    assert abs(plain.amplitude - 0.05) > 10 * plain.sigma
    assert abs(weighted.amplitude - 0.05) < 3 * weighted.sigma
    assert abs(weighted.phase_deg - 130.0) < np.degrees(3 * weighted.sigma / 0.05)
    assert weighted.effective_count < 200000


def test_rayleigh_bad_input_is_refused_or_left_out_with_a_warning():
    with pytest.raises(ValueError, match="weight 1 is negative"):
        qz.rayleigh([10.0, 20.0], weights=[1.0, -1.0])
    assert np.isnan(qz.rayleigh([]).amplitude)
    with pytest.raises(ValueError, match="1 of 2 events .* index 1"):
        qz.rayleigh([10.0, np.nan])
    ra = np.full(9, 40.0)
    w = np.ones(9)
    w[[2, 4, 5, 6, 7, 8]] = [np.nan, np.inf, np.nan, np.nan, np.nan, np.nan]
    with pytest.raises(ValueError, match="6 of 9 events"):
        qz.rayleigh(ra, weights=w)
    with pytest.warns(RuntimeWarning, match=r"left out 6 events .*first indices 2, 4, 5, 6, 7\)"):
        r = qz.rayleigh(ra, weights=w, nonfinite="omit")
    assert r.count == 3 and r.left_out == 6 and r.phase_deg == pytest.approx(40.0)
    with pytest.raises(ValueError, match="nonfinite"):
        qz.rayleigh(ra, nonfinite="drop")
    assert qz.rayleigh([[0.0, 90.0], [180.0, 270.0]]).amplitude == pytest.approx(0, abs=1e-15)
    assert qz.rayleigh([30.0, 30.0], weights=2.0).phase_deg == pytest.approx(30.0)
    with pytest.raises(ValueError, match="shapes of"):
        qz.rayleigh([1.0, 2.0, 3.0], weights=[1.0, 2.0])


# --- The example --------------------------------------------------------------------------------

def test_the_example_draws_the_exposure_of_the_sample(tmp_path):
    healpy_or_skip()
    pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")
    run = subprocess.run([sys.executable, str(SOURCE / "examples" / "exposure.py"), "--nside", "16",
                          "--sets", "5"], check=True, capture_output=True, text=True, cwd=tmp_path)
    assert run.stdout.startswith("exposure.png: 3000 showers, uptime 1441.1 days, nside 16")
    png = (tmp_path / "exposure.png").read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert int.from_bytes(png[16:20], "big") > 600


# --- The exposure of a real array -------------------------------------------------------------

def test_isotropic_showers_of_a_growing_array_weighted_by_their_exposure_look_isotropic():
    # examples/exposure_isotropy.py, small and seeded: the same draws on every run.
    sys.path.insert(0, str(SOURCE / "examples"))
    try:
        import exposure_isotropy
    finally:
        sys.path.pop(0)
    f = exposure_isotropy.check(30000, seed=1)
    assert f["events"] > 15000
    # The weighted first harmonic is that of isotropy; the declinations follow the footprint
    # exposure with its acceptance (chi-squared within 5 sigma of its mean), and not that of
    # one observer with full efficiency.
    assert f["weighted"].probability > 1e-3
    assert f["chi2"] < f["dof"] + 5 * np.sqrt(2 * f["dof"])
    assert f["chi2_single_observer"] > 10 * f["dof"]


def test_exposure_at_cores_acceptance_and_footprint_arguments():
    day = [[1000000000.0, 1000086400.0]]
    # Cores broadcast with the directions; x alone means y = 0.
    ra = np.array([[0.0], [90.0]])
    at = qz.exposure_at(ra, -30.0, 60, day, x=[0.0, 5000.0, -5000.0])
    assert at.shape == (2, 3)
    assert at[0, 0] == qz.exposure_at(0.0, -30.0, 60, day, x=0.0, y=0.0)
    assert np.isnan(qz.exposure_at(0.0, -30.0, 60, day, x=2e5))
    # A footprint of one station of 1 km^2 at the origin, absolute, is area_km2=1 at the
    # origin observer; relative it is the plain relative exposure (up to the split of the
    # station's longitude, a hair off the observer's, between two bins of the coverage).
    one = [[0.0, 0.0, 1.0]]
    dec = np.linspace(-80, 20, 11)
    assert np.allclose(qz.exposure_at(10.0, dec, 60, day, footprint=one),
                       qz.exposure_at(10.0, dec, 60, day, area_km2=1.0), rtol=1e-7, atol=1e-15)
    assert np.allclose(qz.exposure_at(10.0, dec, 60, day, footprint=one, relative=True),
                       qz.exposure_at(10.0, dec, 60, day), rtol=1e-7, atol=1e-15)
    # Periods of the footprint, and areas per row.
    rows = [[1e9, 1e9 + 3600], [1e9 + 7200, 1e9 + 9000]]
    periods = [(1e9 - 10, 1e9 + 5000, one), (1e9 + 5000, 1e9 + 10000, [[0.0, 0.0, 3.0]])]
    assert np.allclose(qz.exposure_at(10.0, dec, 60, rows, footprint=periods),
                       qz.exposure_at(10.0, dec, 60, rows, area_km2=[1.0, 3.0]), rtol=1e-7,
                       atol=1e-15)
    with pytest.raises(ValueError, match="not within the periods"):
        qz.exposure_at(0.0, 0.0, 60, [[1e9, 2e9]], footprint=periods)
    with pytest.raises(ValueError, match="area_km2 holds 1 values for 2"):
        qz.exposure_at(0.0, 0.0, 60, rows, area_km2=[1.0])
    with pytest.raises(ValueError, match="shape \\(n, 3\\)"):
        qz.exposure_at(0.0, 0.0, 60, day, footprint=[[0.0, 0.0]])
    with pytest.raises(ValueError, match="exclude each other"):
        qz.exposure_at(0.0, 0.0, 60, day, footprint=one, x=0.0)
    with pytest.raises(ValueError, match="acceptance zenith 1 is below"):
        qz.exposure_at(0.0, 0.0, 60, day, acceptance=[[10.0, 1.0], [5.0, 1.0]])
    with pytest.raises(ValueError, match="shape \\(n, 2\\), rows \\(zenith_deg"):
        qz.exposure_at(0.0, 0.0, 60, day, acceptance=[1.0, 2.0])
    # Overlaps: refused naming the pair, or merged.
    g0 = 1000000000.0
    overlap = [[g0, g0 + 86400], [g0 + 43200, g0 + 86400]]
    with pytest.raises(ValueError, match="intervals 0 and 1 overlap"):
        qz.exposure_at(0.0, -30.0, 60, overlap, area_km2=3000.0)
    merged = qz.exposure_at(0.0, -30.0, 60, overlap, area_km2=3000.0, merge_overlaps=True)
    assert merged == qz.exposure_at(0.0, -30.0, 60, overlap[:1], area_km2=3000.0)
    # The cells of a polygon.
    cells = qz.polygon_cells([[0, 0], [3000, 0], [3000, 2000], [0, 2000]], 500.0)
    assert cells.shape == (24, 3) and cells[:, 2].sum() == pytest.approx(6.0)
    with pytest.raises(ValueError, match="at least 3 vertices"):
        qz.polygon_cells([[0, 0], [1, 1]], 1.0)


def test_exposure_map_passes_the_array_on():
    healpy = healpy_or_skip()
    day = [[1000000000.0, 1000086400.0]]
    stations = qz.polygon_cells([[-5000, -5000], [5000, -5000], [5000, 5000], [-5000, 5000]], 2500)
    acceptance = [[0.0, 1.0], [60.0, 0.5]]
    m = qz.exposure_map(4, 60, day, footprint=stations, acceptance=acceptance)
    ra, dec = healpy.pix2ang(4, np.arange(192), lonlat=True)
    assert_same_bits(m, qz.exposure_at(ra, dec, 60, day, footprint=stations,
                                       acceptance=acceptance), "exposure_map")
    with pytest.raises(ValueError, match="need an uptime"):
        qz.exposure_map(4, 60, footprint=stations)
