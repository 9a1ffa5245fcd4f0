"""Anisotropy maps and fits on simulated sets with known injections: disc sums as
healpy.query_disc, Li & Ma against scipy's Poisson likelihood, pixel significances N(0, 1)
under isotropy and a hotspot found where it was put, a 10 % dipole toward (100, -30) under the
site's exposure recovered within its uncertainty by both estimators, the East-West method and
the second harmonic, C_l of a dipole against scrambled references, and the P-values uniform
under isotropy. Fixed seeds, small sets, low nside."""

import math
import os

# healpy's OpenMP threads wait spinning for each other when ctest -j keeps every core busy: a
# map2alm of nside 8 then takes 0.3 s in place of 0.1 ms. One thread, set before healpy loads.
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import pytest  # noqa: E402

import qzcoordinates as qz  # noqa: E402

healpy = pytest.importorskip("healpy", reason="healpy (python3-healpy) is not installed")
stats = pytest.importorskip("scipy.stats", reason="scipy (python3-scipy) is not installed")

ZENITH_MAX = 60.0
DIPOLE_RA, DIPOLE_DEC, DIPOLE_AMPLITUDE = 100.0, -30.0, 0.10


def unit(ra_deg, dec_deg):
    ra, dec = np.radians(ra_deg), np.radians(dec_deg)
    return np.stack([np.cos(dec) * np.cos(ra), np.cos(dec) * np.sin(ra), np.sin(dec)], axis=-1)


def draw(rng, n, dipole=0.0, latitude=qz._exposure.SITE_LATITUDE_DEG, zenith_max=ZENITH_MAX):
    """n directions of the flux 1 + D . n under Sommers' exposure, by rejection."""
    d = dipole * unit(DIPOLE_RA, DIPOLE_DEC)
    top = qz.exposure(np.linspace(-90, 90, 2001), zenith_max, latitude).max() * (1 + dipole)
    ra, dec = [], []
    while sum(map(len, ra)) < n:
        r = rng.uniform(0, 360, 4 * n)
        s = np.degrees(np.arcsin(rng.uniform(-1, 1, 4 * n)))
        p = qz.exposure(s, zenith_max, latitude) * (1 + unit(r, s) @ d)
        keep = rng.uniform(0, top, r.size) < p
        ra.append(r[keep])
        dec.append(s[keep])
    return np.concatenate(ra)[:n], np.concatenate(dec)[:n]


# --- Maps -------------------------------------------------------------------------------------

@pytest.mark.parametrize("nside, radius", [(8, 10.0), (16, 20.0), (4, 75.0)])
def test_smoothing_sums_the_pixels_of_healpy_query_disc(nside, radius):
    rng = np.random.default_rng(nside)
    m = rng.uniform(size=healpy.nside2npix(nside))
    smooth = qz.smooth_map(m, radius)
    expect = [m[healpy.query_disc(nside, healpy.pix2vec(nside, p), np.radians(radius))].sum()
              for p in range(m.size)]
    np.testing.assert_allclose(smooth, expect, rtol=1e-12)
    nested = qz.smooth_map(healpy.reorder(m, r2n=True), radius, nest=True)
    np.testing.assert_allclose(healpy.reorder(nested, n2r=True), smooth, rtol=1e-12)


def test_lima_is_the_signed_root_of_the_poisson_likelihood_ratio():
    on = np.array([3.0, 50.0, 130.0, 80.0, 1000.0])
    off = np.array([10.0, 400.0, 1000.0, 1000.0, 9000.0])
    alpha = np.array([0.5, 0.1, 0.1, 0.1, 0.125])
    n = on + off
    mu_on, mu_off = alpha * n / (1 + alpha), n / (1 + alpha)
    ts = 2 * (stats.poisson.logpmf(on, on) + stats.poisson.logpmf(off, off)
              - stats.poisson.logpmf(on, mu_on) - stats.poisson.logpmf(off, mu_off))
    np.testing.assert_allclose(qz.lima(on, off, alpha), np.sign(on - alpha * off) * np.sqrt(ts),
                               rtol=1e-9)
    assert np.isnan(qz.lima([-1.0, 1.0], [1.0, 1.0], [0.5, 0.0])).all()


def test_pixel_significances_are_standard_normal_under_isotropy():
    # Pixels more than two radii apart are independent within a set; the sets are independent.
    nside, radius = 16, 10.0
    exposure = qz.exposure_map(nside, ZENITH_MAX, frame="of-date")
    rng = np.random.default_rng(7)
    pixels = np.flatnonzero(exposure > 0.3 * exposure.max())
    chosen = []
    for p in rng.permutation(pixels):
        v = healpy.pix2vec(nside, p)
        if all(np.dot(v, healpy.pix2vec(nside, q)) < np.cos(np.radians(2.2 * radius))
               for q in chosen):
            chosen.append(p)
    assert len(chosen) >= 10
    values = []
    for _ in range(100):
        ra, dec = draw(rng, 20000)
        values.append(qz.significance_map(nside, ra, dec, exposure, radius)[chosen])
    values = np.concatenate(values)
    # Moments and tails (a KS test would see the steps of the Poisson counts instead).
    n = values.size
    assert abs(values.mean()) < 4 / math.sqrt(n)
    assert abs(values.std() - 1) < 4 / math.sqrt(2 * n)
    for k in (1, 2):
        tail = 2 * stats.norm.sf(k)
        assert abs(np.mean(np.abs(values) > k) - tail) < 4 * math.sqrt(tail * (1 - tail) / n), k


def test_an_injected_hotspot_is_found_where_it_was_put():
    nside, radius = 32, 5.0
    exposure = qz.exposure_map(nside, ZENITH_MAX, frame="of-date")
    rng = np.random.default_rng(3)
    ra, dec = draw(rng, 30000)
    spot = unit(250.0, -45.0)
    near = np.flatnonzero(unit(ra, dec) @ spot > np.cos(np.radians(3.0)))
    extra = rng.choice(near, size=120)  # directions near the spot drawn again: an excess there
    m = qz.excess_maps(np.concatenate([ra, ra[extra]]), np.concatenate([dec, dec[extra]]),
                       exposure, radius)
    best = np.nanargmax(m["significance"])
    assert np.degrees(np.arccos(np.dot(healpy.pix2vec(nside, best), spot))) < radius
    assert m["significance"][best] > 5
    assert m["excess"][best] > 0.3
    # Flux of a relative exposure: events per unit of exposure per steradian on the disc.
    disc = healpy.query_disc(nside, healpy.pix2vec(nside, best), np.radians(radius))
    expect_flux = m["counts"][best] / (exposure[disc].sum() * healpy.nside2pixarea(nside))
    assert m["flux"][best] == pytest.approx(expect_flux, rel=1e-12)


def test_the_functions_refuse_empty_sets_and_empty_exposures():
    e = qz.exposure_map(4, ZENITH_MAX, frame="of-date")
    for call, message in ((lambda: qz.harmonic([]), "no events"),
                          (lambda: qz.east_west([], [], []), "no events"),
                          (lambda: qz.dipole([], [], e), "no events"),
                          (lambda: qz.dipole([1.0], [2.0], np.zeros(192)), "not 0 everywhere"),
                          (lambda: qz.dipole([1.0], [np.nan], e), "1 directions are NaN"),
                          (lambda: qz._core._disc_sums(2 ** 40, 1.0, np.zeros((1, 12))),
                           "nside must be 1 to 1024")):
        with pytest.raises(ValueError, match=message):
            call()


def test_maps_refuse_nan_weights_naming_them():
    e = qz.exposure_map(4, ZENITH_MAX, frame="of-date")
    with pytest.raises(ValueError, match=r"2 weights are NaN or infinite \(the first at index 1, 3\)"):
        qz.excess_maps([1.0, 2.0, 3.0, 4.0], [0.0, 0.0, 0.0, 0.0], e, 10.0,
                       weights=[1.0, np.nan, 1.0, np.inf])
    with pytest.raises(ValueError, match="nside 8"):
        qz.significance_map(8, [1.0], [0.0], e, 10.0)


# --- Dipole -----------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def dipole_set():
    return draw(np.random.default_rng(28), 200000, dipole=DIPOLE_AMPLITUDE)


def within(fit, expect_vector, level=0.999):
    diff = fit["vector"] - expect_vector
    return float(diff @ np.linalg.solve(fit["covariance"], diff)) < stats.chi2.ppf(level, 3)


def test_a_ten_percent_dipole_comes_back_within_its_uncertainty(dipole_set):
    exposure = qz.exposure_map(32, ZENITH_MAX, frame="of-date")
    fit = qz.dipole(*dipole_set, exposure)
    truth = DIPOLE_AMPLITUDE * unit(DIPOLE_RA, DIPOLE_DEC)
    assert within(fit, truth)
    assert abs(fit["amplitude"] - DIPOLE_AMPLITUDE) < 3 * fit["sigma_amplitude"]
    assert abs((fit["ra_deg"] - DIPOLE_RA + 180) % 360 - 180) < 3 * fit["sigma_ra_deg"]
    assert abs(fit["dec_deg"] - DIPOLE_DEC) < 3 * fit["sigma_dec_deg"]
    assert fit["probability"] < 1e-6
    # Weights of 1 change nothing; the thread count changes no bit.
    same = qz.dipole(*dipole_set, exposure, weights=np.ones(len(dipole_set[0])), threads=1)
    np.testing.assert_array_equal(same["vector"], fit["vector"])


def test_sommers_estimator_on_a_whole_sky_exposure():
    # From the equator with a horizon cut every declination but the poles is seen.
    e = qz.exposure_map(32, 90.0, latitude_deg=0.0, frame="of-date")
    e = np.maximum(e, 1e-3)  # the two polar rings' centres sit next to the exposure's zeros
    rng = np.random.default_rng(5)
    ra, dec = draw(rng, 100000, dipole=DIPOLE_AMPLITUDE, latitude=0.0, zenith_max=90.0)
    fit = qz.dipole(ra, dec, e, method="sommers")
    assert within(fit, DIPOLE_AMPLITUDE * unit(DIPOLE_RA, DIPOLE_DEC))
    with pytest.raises(ValueError, match="whole sky"):
        qz.dipole(ra, dec, qz.exposure_map(8, ZENITH_MAX, frame="of-date"), method="sommers")


def test_the_fits_refuse_nan_and_infinite_weights():
    e = qz.exposure_map(4, ZENITH_MAX, frame="of-date")
    w = np.ones(10)
    w[[2, 7]] = np.nan, -np.inf
    for fit in (lambda: qz.dipole(np.zeros(10), np.zeros(10), e, weights=w),
                lambda: qz.harmonic(np.zeros(10), order=2, weights=w),
                lambda: qz.east_west(np.full(10, 1e9), np.zeros(10), np.ones(10), weights=w)):
        with pytest.raises(ValueError, match=r"2 weights .* index 2, 7"):
            fit()


# --- Harmonics, East-West and C_l ----------------------------------------------------------

def test_the_second_harmonic_finds_an_injected_quadrupole_in_right_ascension():
    rng = np.random.default_rng(9)
    ra = rng.uniform(0, 360, 400000)
    keep = rng.uniform(0, 1.2, ra.size) < 1 + 0.2 * np.cos(2 * np.radians(ra - 40.0))
    h = qz.harmonic(ra[keep], order=2)
    assert abs(h["amplitude"] - 0.2) < 3 * h["sigma"]
    assert abs(h["phase_deg"] - 40.0) < math.degrees(3 * h["sigma"] / 0.2) / 2
    assert qz.harmonic(ra[keep], order=1)["probability"] > 1e-3  # no first harmonic put in


def simulated_showers(rng, n, dipole):
    """Showers of a year, isotropic in the local sky within the cut (dN ∝ sin θ cos θ), kept
    with the probability (1 + D . n) / (1 + |D|) of their ICRS direction."""
    gps = rng.uniform(1230000000, 1230000000 + 31557600, 3 * n)
    theta = np.arcsin(np.sqrt(rng.uniform(0, np.sin(np.radians(ZENITH_MAX)) ** 2, 3 * n)))
    phi = rng.uniform(-np.pi, np.pi, 3 * n)
    u, v = np.sin(theta) * np.cos(phi), np.sin(theta) * np.sin(phi)
    ra, dec = qz.quarn2icrs(0.0, 0.0, gps, u, v, dut1=0.0, xp=0.0, yp=0.0)
    p = (1 + unit(ra, dec) @ (dipole * unit(DIPOLE_RA, DIPOLE_DEC))) / (1 + dipole)
    keep = np.flatnonzero(rng.uniform(size=p.size) < p)[:n]
    return gps[keep], np.degrees(phi[keep]), np.degrees(theta[keep]), ra[keep], dec[keep]


def test_east_west_recovers_the_equatorial_dipole():
    rng = np.random.default_rng(11)
    gps, az, zen, ra, dec = simulated_showers(rng, 60000, 3 * DIPOLE_AMPLITUDE)
    ew = qz.east_west(gps, az, zen, dec_deg=dec)
    d_perp = 3 * DIPOLE_AMPLITUDE * math.cos(math.radians(DIPOLE_DEC))
    assert abs(ew["d_perp"] - d_perp) < 3 * ew["sigma_d_perp"]
    assert abs((ew["ra_deg"] - DIPOLE_RA + 180) % 360 - 180) < math.degrees(
        3 * ew["sigma_d_perp"] / d_perp)
    assert ew["probability"] < 1e-4
    # The Rayleigh amplitude in right ascension it predicts, against the direct one.
    direct = qz.rayleigh(ra)
    assert abs(ew["ra_amplitude"] - direct.amplitude) < 3 * math.hypot(
        ew["sigma_ra_amplitude"], direct.sigma)


def test_the_harmonics_in_right_ascension_and_azimuth_recover_the_dipole():
    rng = np.random.default_rng(17)
    gps, az, zen, ra, dec = simulated_showers(rng, 150000, DIPOLE_AMPLITUDE)
    fit = qz.dipole_harmonics(ra, dec, az, zen, latitude_deg=-35.25)
    assert within(fit, DIPOLE_AMPLITUDE * unit(DIPOLE_RA, DIPOLE_DEC))
    assert abs(fit["amplitude"] - DIPOLE_AMPLITUDE) < 3 * fit["sigma_amplitude"]
    # The moments' fit of the same events agrees within the two uncertainties.
    moments = qz.dipole(ra, dec, qz.exposure_map(16, ZENITH_MAX, frame="of-date"))
    diff = fit["vector"] - moments["vector"]
    assert float(diff @ np.linalg.solve(fit["covariance"] + moments["covariance"], diff)) < \
        stats.chi2.ppf(0.999, 3)


def test_p_values_are_uniform_under_isotropy():
    rng = np.random.default_rng(21)
    e = qz.exposure_map(8, ZENITH_MAX, frame="of-date")
    gps, az, zen, ra, dec = simulated_showers(rng, 100 * 300, 0.0)
    p = {"dipole": [], "harmonics": [], "first": [], "second": [], "east-west": []}
    for k in range(100):
        s = slice(300 * k, 300 * (k + 1))
        p["dipole"].append(qz.dipole(ra[s], dec[s], e)["probability"])
        p["harmonics"].append(qz.dipole_harmonics(ra[s], dec[s], az[s], zen[s])["probability"])
        p["first"].append(qz.harmonic(ra[s], order=1)["probability"])
        p["second"].append(qz.harmonic(ra[s], order=2)["probability"])
        p["east-west"].append(qz.east_west(gps[s], az[s], zen[s])["probability"])
    for name, values in p.items():
        assert stats.kstest(values, "uniform").pvalue > 0.001, name


def test_power_spectrum_shows_a_dipole_against_scrambled_references():
    rng = np.random.default_rng(13)
    e = qz.exposure_map(16, ZENITH_MAX, frame="of-date")
    ra, dec = draw(rng, 20000, dipole=3 * DIPOLE_AMPLITUDE)
    iso = [draw(rng, 20000) for _ in range(10)]
    ps = qz.power_spectrum(ra, dec, e, isotropic=([r for r, _ in iso], [d for _, d in iso]),
                           lmax=8)
    assert ps["probability"][1] == pytest.approx(1 / 11)
    assert ps["cl"][1] > ps["cl_isotropic_mean"][1] + 10 * ps["cl_isotropic_std"][1]
    # From scramble(): the reference sets' shape (n, N) as scramble gives it.
    gps, az, zen, sra, sdec = simulated_showers(rng, 3000, 0.0)
    u = np.sin(np.radians(zen)) * np.cos(np.radians(az))
    v = np.sin(np.radians(zen)) * np.sin(np.radians(az))
    sets = qz.scramble(gps, u, v, n=5, seed=1)
    ps = qz.power_spectrum(sra, sdec, e, isotropic=(sets["ra_deg"], sets["dec_deg"]), lmax=4)
    assert ps["cl_isotropic_mean"].shape == (5,) and (ps["probability"] > 0).all()
