#!/usr/bin/env python3
"""An end-to-end check of the exposure: isotropic showers from a growing array with a zenith
acceptance, weighted by the exposure the library computes for them, look isotropic.

    PYTHONPATH=build/default/python python3 examples/exposure_isotropy.py [--events N] [--seed S]

The array has two periods: a 10 x 10 km grid of 1.5 km cells for the first 120 days, then a
20 x 10 km one (twice the area) for 120 more; the uptime is runs of random length with gaps,
and the zenith efficiency falls linearly from 1 at the vertical to 0.3 at the 60-degree cut.
Each shower: a time drawn in proportion to the array's area during the uptime, a core drawn
uniformly over the array of its period, a direction isotropic on the flat array (density
cos(theta) per solid angle) kept with the efficiency, put on the ICRS by showers() at its
core. The footprint exposure of the same array (exposure_at with footprint= and acceptance=)
then gives:
  - the first harmonic in right ascension of the showers weighted by 1/exposure, whose
    chance probability is that of isotropy;
  - the declination distribution, compared bin by bin with the exposure's own (chi-squared);
    the same with the exposure of one observer and no acceptance shows what a wrong
    exposure gives.
"""

import argparse

import numpy as np

import qzcoordinates as qz

ZENITH_MAX_DEG = 60.0
ACCEPTANCE = np.array([[0.0, 1.0], [60.0, 0.3]])
G0 = 1230000000.0  # 2018-12-28
DAY = 86400.0
DEC_EDGES = np.arange(-90.0, 31.0, 5.0)


def _grid(nx, ny, cell):
    """Stations (x, y, area_km2) at the centres of an nx x ny grid of square cells."""
    x = (np.arange(nx) - (nx - 1) / 2) * cell
    y = (np.arange(ny) - (ny - 1) / 2) * cell
    xx, yy = np.meshgrid(x, y, indexing="ij")
    return np.column_stack([xx.ravel(), yy.ravel(), np.full(xx.size, cell * cell / 1e6)])


def array_and_uptime(rng):
    """The footprint's two periods and the uptime runs, each within one period."""
    cell = 1500.0
    periods = [(G0, G0 + 120 * DAY, _grid(7, 7, cell)),
               (G0 + 120 * DAY, G0 + 240 * DAY, _grid(14, 7, cell))]
    runs = []
    for start, end, _ in periods:
        t = start
        while True:
            length = np.floor(rng.uniform(2, 30) * 3600)
            if t + length > end:
                break
            runs.append([t, t + length])
            t += length + np.floor(rng.uniform(0.5, 20) * 3600)
    return periods, np.array(runs), cell


def simulate(events, seed):
    """The showers: ra, dec (ICRS, degrees), and the array, uptime and cell they came from."""
    rng = np.random.default_rng(seed)
    periods, uptime, cell = array_and_uptime(rng)
    period_of = np.searchsorted([p[0] for p in periods], uptime[:, 0], side="right") - 1
    area = np.array([periods[p][2][:, 2].sum() for p in period_of])
    weight = area * (uptime[:, 1] - uptime[:, 0])
    run = rng.choice(len(uptime), size=events, p=weight / weight.sum())
    # Whole seconds, as showers() takes them (the runs start and end on whole seconds).
    gps = np.floor(rng.uniform(uptime[run, 0], uptime[run, 1])).astype(np.uint32)
    x = np.empty(events)
    y = np.empty(events)
    for p, (_, _, stations) in enumerate(periods):
        mine = period_of[run] == p
        pick = rng.integers(0, len(stations), size=mine.sum())
        x[mine] = stations[pick, 0] + rng.uniform(-cell / 2, cell / 2, mine.sum())
        y[mine] = stations[pick, 1] + rng.uniform(-cell / 2, cell / 2, mine.sum())
    # Isotropic on a flat array: sin^2(theta) uniform below the cut; kept with eps(theta).
    theta = np.arcsin(np.sqrt(rng.uniform(0, 1, events)) * np.sin(np.radians(ZENITH_MAX_DEG)))
    eps = np.interp(np.degrees(theta), ACCEPTANCE[:, 0], ACCEPTANCE[:, 1])
    kept = rng.uniform(0, 1, events) < eps
    phi = rng.uniform(0, 2 * np.pi, events)
    u, v = np.sin(theta) * np.cos(phi), np.sin(theta) * np.sin(phi)
    sky = qz.showers(gps[kept], u[kept], v[kept], x[kept], y[kept], frame="icrs")
    return sky["ra_deg"], sky["dec_deg"], periods, uptime


def declination_chi2(dec, exposure):
    """Chi-squared and degrees of freedom of the declination histogram against the one that
    the exposure function exposure(ra, dec) predicts (its mean over ra times cos(dec))."""
    fine = np.linspace(-90.0, 30.0, 481)
    ra = np.arange(0.0, 360.0, 5.0)
    mean = exposure(ra[None, :], fine[:, None]).mean(axis=1) * np.cos(np.radians(fine))
    cumulative = np.concatenate([[0.0], np.cumsum((mean[1:] + mean[:-1]) / 2)])
    expected = np.diff(np.interp(DEC_EDGES, fine, cumulative))
    expected *= len(dec) / expected.sum()
    counts, _ = np.histogram(dec, DEC_EDGES)
    used = expected > 5
    chi2 = float((((counts[used] - expected[used]) ** 2) / expected[used]).sum())
    return chi2, int(used.sum()) - 1


def check(events, seed):
    """The figures of the check, a dict."""
    ra, dec, periods, uptime = simulate(events, seed)
    footprint = lambda r, d: qz.exposure_at(r, d, ZENITH_MAX_DEG, uptime, footprint=periods,  # noqa: E731
                                            acceptance=ACCEPTANCE, relative=True)
    single = lambda r, d: qz.exposure_at(r, d, ZENITH_MAX_DEG, uptime)  # noqa: E731
    weighted = qz.rayleigh(ra, weights=1 / footprint(ra, dec))
    plain = qz.rayleigh(ra)
    chi2, dof = declination_chi2(dec, footprint)
    wrong, _ = declination_chi2(dec, single)
    return {"events": len(ra), "runs": len(uptime), "plain": plain, "weighted": weighted,
            "chi2": chi2, "dof": dof, "chi2_single_observer": wrong}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--events", type=int, default=1000000, help="showers drawn")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    f = check(args.events, args.seed)
    w, p = f["weighted"], f["plain"]
    print(f"{f['events']} showers kept over {f['runs']} runs")
    print(f"first harmonic, plain: r = {p.amplitude:.5f}, P = {p.probability:.3g}")
    print(f"first harmonic, weighted by 1/exposure: r = {w.amplitude:.5f} "
          f"(sigma {w.sigma:.5f}), P = {w.probability:.3g}")
    print(f"declination, footprint exposure: chi2 = {f['chi2']:.1f} for {f['dof']} dof")
    print(f"declination, one observer without acceptance: chi2 = "
          f"{f['chi2_single_observer']:.1f} for {f['dof']} dof")


if __name__ == "__main__":
    main()
