#!/usr/bin/env python3
"""The ICRS road of the library (QZCIcrs.h) against astropy's AltAz <-> ICRS, Galactic and
Supergalactic frames, on seeded pseudo-random samples.

    compare_astropy.py --points BUILD/tests/icrs/icrs_points --check
    compare_astropy.py --points BUILD/tests/icrs/icrs_points --report docs/accuracy-icrs.md

--check fails (exit status 1) when a deviation exceeds its tolerance; --report writes the
measurement as Markdown (`cmake --build --preset default --target accuracy-icrs-report`).

astropy is held to the same inputs as the library: no refraction (pressure 0), UT1 - UTC set
on every Time (Time.delta_ut1_utc), the polar motion of every sample handed to astropy's
transforms in place of its IERS table (astropy.coordinates.erfa_astrom.get_polar_motion, the
one place its AltAz transforms read it), and no download of IERS tables; where the Earth
orientation is left to the IERS table, both sides read astropy's bundled EOP 14 C04 series. astropy's azimuth
runs from the north through the east, the library's from the south through the west.
"""

import argparse
import os
import subprocess
import sys
import time
import warnings

import numpy as np

from astropy.utils import iers

iers.conf.auto_download = False  # before anything asks astropy for a table

import astropy  # noqa: E402
import astropy.coordinates.erfa_astrom as erfa_astrom  # noqa: E402
import astropy.units as u  # noqa: E402
import erfa  # noqa: E402
from astropy.coordinates import ICRS, AltAz, EarthLocation, SkyCoord  # noqa: E402
from astropy.time import Time  # noqa: E402

GPS_2050 = 2208643218.0  # 2050-01-01 00:00:00 UTC
GPS_2022_11_28 = 1353628818.0  # 2022-11-28 00:00:00 UTC, the day before the bundled table's last
ASTROPY_EOP = iers.IERS_B_FILE  # astropy's bundled EOP 14 C04 series, from astropy itself
SITE = (-35.25, -69.25, 1400.0)
MAS = 1e-3  # arcsec
ARCSEC = np.pi / 180 / 3600

# The tolerances of --check, arcseconds: the targets of the ICRS road.
TOLERANCE = {
    "azel2icrs": 1 * MAS,
    "icrs2azel": 1 * MAS,
    "quarn2icrs": 1 * MAS,
    "near the Sun": 1 * MAS,
    "iers table": 1 * MAS,
    # ERFA's galactic pole and node are the IAU 1958 system's rounded to 1e-5 deg (Hipparcos);
    # astropy carries more digits from the B1950 definition: 9.2 mas apart.
    "galactic": 10 * MAS,
    "supergalactic": 0.1 * MAS,
}


class PolarMotion:
    """Hands astropy's frame transforms the given polar motion (arcsec) instead of its IERS
    table, and counts the calls, so that a transform that did not read it is noticed."""

    def __init__(self, xp, yp):
        self.xp = np.asarray(xp) * ARCSEC
        self.yp = np.asarray(yp) * ARCSEC
        self.calls = 0

    def __call__(self, time):
        if time.shape != self.xp.shape:
            raise AssertionError(f"polar motion asked for shape {time.shape}, given {self.xp.shape}")
        self.calls += 1
        return self.xp, self.yp

    def __enter__(self):
        self.saved = erfa_astrom.get_polar_motion
        erfa_astrom.get_polar_motion = self
        return self

    def __exit__(self, *exc):
        erfa_astrom.get_polar_motion = self.saved


def obstime(gps, dut1):
    """astropy's Time of fractional GPS seconds (exact to the nanosecond: whole and fraction
    kept apart), on the UTC scale, with UT1 - UTC given."""
    whole = np.floor(gps)
    t = Time(whole, gps - whole, format="gps").utc
    t.delta_ut1_utc = dut1
    return t


def location(lat, lon, height):
    return EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, height * u.m)


def astropy_to_icrs(lat, lon, height, az, el, gps, dut1, xp, yp):
    """ICRS (ra, dec) in degrees of the library's horizontal directions, and the seconds spent."""
    start = time.perf_counter()
    with PolarMotion(xp, yp) as pm, warnings.catch_warnings():
        warnings.simplefilter("ignore")  # leap-second table age, dubious years
        frame = AltAz(obstime=obstime(gps, dut1), location=location(lat, lon, height), pressure=0 * u.hPa)
        c = SkyCoord(az=np.mod(az + 180, 360) * u.deg, alt=el * u.deg, frame=frame).transform_to(ICRS())
    if pm.calls == 0:
        raise AssertionError("astropy's AltAz -> ICRS did not ask for the polar motion")
    return c.ra.deg, c.dec.deg, time.perf_counter() - start


def astropy_to_icrs_with_iers_b(lat, lon, height, az, el, gps):
    """ICRS (ra, dec) in degrees of the library's horizontal directions, astropy taking UT1 - UTC
    and polar motion from its bundled IERS-B table (the EOP 14 C04 series)."""
    with iers.conf.set_temp("auto_max_age", None), iers.earth_orientation_table.set(iers.IERS_B.open()), \
            warnings.catch_warnings():
        warnings.simplefilter("ignore")
        whole = np.floor(gps)
        t = Time(whole, gps - whole, format="gps").utc
        frame = AltAz(obstime=t, location=location(lat, lon, height), pressure=0 * u.hPa)
        c = SkyCoord(az=np.mod(az + 180, 360) * u.deg, alt=el * u.deg, frame=frame).transform_to(ICRS())
    return c.ra.deg, c.dec.deg


def astropy_to_altaz(lat, lon, height, ra, dec, gps, dut1, xp, yp):
    """The library's horizontal (az from the south through the west, el) of ICRS directions."""
    with PolarMotion(xp, yp) as pm, warnings.catch_warnings():
        warnings.simplefilter("ignore")
        frame = AltAz(obstime=obstime(gps, dut1), location=location(lat, lon, height), pressure=0 * u.hPa)
        c = SkyCoord(ra=ra * u.deg, dec=dec * u.deg, frame="icrs").transform_to(frame)
    if pm.calls == 0:
        raise AssertionError("astropy's ICRS -> AltAz did not ask for the polar motion")
    return np.mod(c.az.deg + 180, 360), c.alt.deg


def separation_arcsec(lon1, lat1, lon2, lat2):
    """Angle between directions given in degrees, in arcseconds (vector form, full precision)."""
    def vec(lon, lat):
        lon, lat = np.radians(lon), np.radians(lat)
        return np.stack([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)], axis=-1)

    a, b = vec(lon1, lat1), vec(lon2, lat2)
    cross = np.linalg.norm(np.cross(a, b), axis=-1)
    return np.degrees(np.arctan2(cross, np.einsum("...i,...i", a, b))) * 3600


def sun_direction(gps):
    """ICRS (ra, dec) of the Sun seen from the geocentre, degrees: near enough to measure
    elongations of a degree (eraEpv00's heliocentric Earth, TT for TDB)."""
    t = Time(np.floor(gps), gps - np.floor(gps), format="gps").tt
    pvh, _ = erfa.epv00(t.jd1, t.jd2)
    ra, dec = erfa.c2s(-pvh["p"])
    return np.degrees(ra) % 360, np.degrees(dec)


def run_points(exe, lines, eop=None):
    """Runs icrs_points on the lines, after loading the IERS file `eop` when given ("none":
    no table); returns the rows of numbers and ns per call."""
    first = [f"eop {eop}"] if eop else []
    out = subprocess.run([exe], input="\n".join(first + lines) + "\n", capture_output=True, text=True, check=True)
    rows = out.stdout.strip().split("\n")
    if not rows[-1].startswith("time "):
        raise AssertionError(f"icrs_points: no time line in {rows[-3:]}")
    table = np.array([[float(x) for x in r.split()] for r in rows[:-1]])
    if len(table) != len(lines):
        raise AssertionError(f"icrs_points: {len(table)} rows for {len(lines)} lines")
    return table, float(rows[-1].split()[1])


def fmt(values):
    return [repr(float(v)) for v in values]


class Samples:
    """The instants and Earth orientation of a sample: 1980 to 2050 (or a given span),
    fractional GPS seconds, DUT1 within 0.9 s, polar motion within half an arcsecond."""

    def __init__(self, rng, n, first=0.0, last=GPS_2050):
        self.n = n
        self.gps = rng.uniform(first, last, n)
        self.dut1 = rng.uniform(-0.9, 0.9, n)
        self.xp = rng.uniform(-0.3, 0.5, n)
        self.yp = rng.uniform(-0.1, 0.6, n)

    def eop(self, i):
        return fmt([self.dut1[i], self.xp[i], self.yp[i]])


def above_horizon(rng, n):
    """Directions uniform on the sky above the horizon: az (library's), el, degrees."""
    return rng.uniform(0, 360, n), np.degrees(np.arcsin(rng.uniform(0, 1, n)))


class Row:
    def __init__(self, key, quantity, inputs, deviation, excluded=""):
        self.key, self.quantity, self.inputs = key, quantity, inputs
        self.deviation = np.asarray(deviation)
        self.excluded = excluded

    @property
    def worst(self):
        return float(np.max(self.deviation)) if self.deviation.size else float("nan")

    @property
    def typical(self):
        return float(np.median(self.deviation)) if self.deviation.size else float("nan")


def measure(exe, seed, scale):
    rng = np.random.default_rng(seed)
    rows, timing = [], []

    # azel2icrs at the site and anywhere, over the sky above the horizon.
    for where, n in (("site", int(20000 * scale)), ("anywhere", int(5000 * scale))):
        s = Samples(rng, n)
        az, el = above_horizon(rng, n)
        if where == "site":
            lat, lon, h = (np.full(n, v) for v in SITE)
        else:
            lat = np.degrees(np.arcsin(rng.uniform(-1, 1, n)))
            lon, h = rng.uniform(-180, 180, n), rng.uniform(0, 5000, n)
        lines = [" ".join(["azel2icrs"] + fmt([lat[i], lon[i], h[i], az[i], el[i], s.gps[i]]) + s.eop(i))
                 for i in range(n)]
        ours, ns = run_points(exe, lines)
        ra, dec, seconds = astropy_to_icrs(lat, lon, h, az, el, s.gps, s.dut1, s.xp, s.yp)
        sun_ra, sun_dec = sun_direction(s.gps)
        near = separation_arcsec(ra, dec, sun_ra, sun_dec) < 0.5 * 3600
        text = ("the site (1400 m)" if where == "site" else "any latitude and longitude, 0 to 5000 m")
        rows.append(Row("azel2icrs", f"azel2icrs - astropy AltAz -> ICRS, {where}",
                        f"{n} pseudo-random instants 1980 to 2050 (fractional GPS seconds, DUT1 within 0.9 s, "
                        f"polar motion within 0.5 arcsec), one direction above the horizon each (uniform on "
                        f"the sky), {text}",
                        separation_arcsec(ours[~near, 0], ours[~near, 1], ra[~near], dec[~near]),
                        f"{int(near.sum())} within 0.5 deg of the Sun"))
        if where == "site":
            timing.append(("azel2icrs at the site, instants 1980 to 2050", n, seconds / n * 1e9, ns))
            site = (lat, lon, h, ra, dec, s)

    # icrs2azel of those ICRS directions.
    lat, lon, h, ra, dec, s = site
    lines = [" ".join(["icrs2azel"] + fmt([lat[i], lon[i], h[i], ra[i], dec[i], s.gps[i]]) + s.eop(i))
             for i in range(s.n)]
    ours, _ = run_points(exe, lines)
    az, el = astropy_to_altaz(lat, lon, h, ra, dec, s.gps, s.dut1, s.xp, s.yp)
    rows.append(Row("icrs2azel", "icrs2azel - astropy ICRS -> AltAz, site",
                    "the ICRS directions of the row before, at the same instants",
                    separation_arcsec(ours[:, 0], ours[:, 1], az, el)))

    # quarn2icrs: astropy given the core and the horizontal direction of the library's
    # quarn2azel (its frame is measured against GeographicLib in accuracy.md).
    n = int(5000 * scale)
    s = Samples(rng, n)
    x, y = rng.uniform(-20000, 20000, n), rng.uniform(-20000, 20000, n)
    sz, phi = np.sqrt(rng.uniform(0, 1, n)), rng.uniform(-np.pi, np.pi, n)
    uu, vv = sz * np.cos(phi), sz * np.sin(phi)
    lines = [" ".join(["quarn2icrs"] + fmt([x[i], y[i], s.gps[i], uu[i], vv[i]]) + s.eop(i)) for i in range(n)]
    ours, _ = run_points(exe, lines)
    ra, dec, _ = astropy_to_icrs(ours[:, 2], ours[:, 3], np.full(n, 1400.0), ours[:, 4], ours[:, 5],
                                 s.gps, s.dut1, s.xp, s.yp)
    rows.append(Row("quarn2icrs", "quarn2icrs - astropy AltAz -> ICRS of quarn2azel's direction at the core",
                    f"{n} pseudo-random showers 1980 to 2050 (as above), cores within 20 km of the site-plane "
                    f"origin, zenith angles 0 to 90 deg", separation_arcsec(ours[:, 0], ours[:, 1], ra, dec)))

    # Near the Sun, both ways: directions at elongations from 0.05 to 10 deg.
    n = int(6000 * scale)
    s = Samples(rng, n)
    sun_ra, sun_dec = sun_direction(s.gps)
    elongation = 10 ** rng.uniform(np.log10(0.05), 1, n)
    # Offsets from the Sun's direction: turn the pole of the Sun's frame by the elongation.
    pa = rng.uniform(0, 2 * np.pi, n)
    ra_r, dec_r = np.radians(sun_ra), np.radians(sun_dec)
    e_r = np.radians(elongation)
    dec_p = np.arcsin(np.sin(dec_r) * np.cos(e_r) + np.cos(dec_r) * np.sin(e_r) * np.cos(pa))
    ra_p = ra_r + np.arctan2(np.sin(pa) * np.sin(e_r) * np.cos(dec_r), np.cos(e_r) - np.sin(dec_r) * np.sin(dec_p))
    ra, dec = np.degrees(ra_p) % 360, np.degrees(dec_p)
    lat, lon, h = (np.full(n, v) for v in SITE)
    lines = [" ".join(["icrs2azel"] + fmt([lat[i], lon[i], h[i], ra[i], dec[i], s.gps[i]]) + s.eop(i))
             for i in range(n)]
    ours, _ = run_points(exe, lines)
    az, el = astropy_to_altaz(lat, lon, h, ra, dec, s.gps, s.dut1, s.xp, s.yp)
    forward = separation_arcsec(ours[:, 0], ours[:, 1], az, el)
    lines = [" ".join(["azel2icrs"] + fmt([lat[i], lon[i], h[i], az[i], el[i], s.gps[i]]) + s.eop(i))
             for i in range(n)]
    ours, _ = run_points(exe, lines)
    ra2, dec2, _ = astropy_to_icrs(lat, lon, h, az, el, s.gps, s.dut1, s.xp, s.yp)
    backward = separation_arcsec(ours[:, 0], ours[:, 1], ra2, dec2)
    for lo, hi, key in ((0.3, 1, "near the Sun"), (1, 10, "near the Sun"), (0.05, 0.3, None)):
        band = (elongation >= lo) & (elongation < hi)
        inputs = (f"{int(band.sum())} ICRS directions {lo} to {hi} deg from the Sun's centre at pseudo-random "
                  f"instants 1980 to 2050, seen from the site (above or below the horizon)")
        disc = " (within the Sun's disc, 0.27 deg: see below)" if key is None else ""
        rows.append(Row(key, f"icrs2azel - astropy, {lo} to {hi} deg from the Sun{disc}", inputs, forward[band]))
        rows.append(Row(key, f"azel2icrs - astropy, {lo} to {hi} deg from the Sun{disc}", inputs, backward[band]))

    # Galactic and supergalactic. ERFA's galactic frame (the library's) is the IAU 1958 system
    # with the Hipparcos pole and node applied to the ICRS; astropy applies the same numbers to
    # FK5 J2000 and reaches the ICRS through the frame bias, some 20 mas. So the definition is
    # compared on the same numbers taken as FK5 J2000, and the ICRS frames for the record.
    n = int(100000 * scale)
    ra, dec = rng.uniform(0, 360, n), np.degrees(np.arcsin(rng.uniform(-1, 1, n)))
    icrs = SkyCoord(ra=ra * u.deg, dec=dec * u.deg, frame="icrs")
    fk5 = SkyCoord(ra=ra * u.deg, dec=dec * u.deg, frame="fk5", equinox="J2000")
    gal = SkyCoord(l=ra * u.deg, b=dec * u.deg, frame="galactic")
    inputs = f"{n} pseudo-random directions uniform on the sphere"
    ours, _ = run_points(exe, [f"icrs2gal {a!r} {b!r}" for a, b in zip(ra, dec)])
    theirs = fk5.galactic
    rows.append(Row("galactic", "icrs2gal - astropy FK5 (J2000) -> Galactic of the same numbers", inputs,
                    separation_arcsec(ours[:, 0], ours[:, 1], theirs.l.deg, theirs.b.deg)))
    theirs = icrs.galactic
    rows.append(Row(None, "icrs2gal - astropy ICRS -> Galactic (astropy's frame bias: see below)", inputs,
                    separation_arcsec(ours[:, 0], ours[:, 1], theirs.l.deg, theirs.b.deg)))
    ours, _ = run_points(exe, [f"gal2supergal {a!r} {b!r}" for a, b in zip(ra, dec)])
    theirs = gal.supergalactic
    rows.append(Row("supergalactic", "gal2supergal - astropy Galactic -> Supergalactic", inputs,
                    separation_arcsec(ours[:, 0], ours[:, 1], theirs.sgl.deg, theirs.sgb.deg)))
    ours, _ = run_points(exe, [f"icrs2supergal {a!r} {b!r}" for a, b in zip(ra, dec)])
    theirs = icrs.supergalactic
    rows.append(Row(None, "icrs2supergal - astropy ICRS -> Supergalactic (astropy's frame bias)", inputs,
                    separation_arcsec(ours[:, 0], ours[:, 1], theirs.sgl.deg, theirs.sgb.deg)))

    # The IERS table as the default: no Earth orientation given on either side, the library
    # with astropy's bundled EOP 14 C04 series loaded, astropy with the same file as its IERS-B
    # table; and the library without a table (DUT1 = 0, no polar motion), what it costs.
    if os.path.exists(ASTROPY_EOP):
        n = int(4000 * scale)
        gps = rng.uniform(0.0, GPS_2022_11_28, n)
        az, el = above_horizon(rng, n)
        lat, lon, h = (np.full(n, v) for v in SITE)
        points = [" ".join(["azel2icrs"] + fmt([*SITE, az[i], el[i], gps[i]])) for i in range(n)]
        ra, dec = astropy_to_icrs_with_iers_b(lat, lon, h, az, el, gps)
        inputs = (f"{n} pseudo-random instants 1980-01-06 to 2022-11-28 (fractional GPS seconds), one "
                  f"direction above the horizon each, the site; no Earth orientation given on either side")
        for path, key, what in ((ASTROPY_EOP, "iers table", "with astropy's bundled EOP 14 C04 series loaded"),
                                ("none", None, "without a table (DUT1 = 0, no polar motion)")):
            ours = run_points(exe, points, eop=path)[0]
            rows.append(Row(key, f"azel2icrs {what} - astropy AltAz -> ICRS with the same file as its IERS-B "
                            f"table", inputs, separation_arcsec(ours[:, 0], ours[:, 1], ra, dec)))

    # Timing: a month of showers at the site, as a run of data comes.
    n = int(20000 * scale)
    s = Samples(rng, n, 1388102418.0, 1388102418.0 + 30 * 86400)
    az, el = above_horizon(rng, n)
    lines = [" ".join(["azel2icrs"] + fmt([*SITE, az[i], el[i], s.gps[i]]) + s.eop(i)) for i in range(n)]
    _, ns = run_points(exe, lines)
    lat, lon, h = (np.full(n, v) for v in SITE)
    _, _, seconds = astropy_to_icrs(lat, lon, h, az, el, s.gps, s.dut1, s.xp, s.yp)
    timing.append(("azel2icrs at the site, instants within 30 days of 2024", n, seconds / n * 1e9, ns))
    return rows, timing


def with_unit(arcsec):
    if not np.isfinite(arcsec):
        return "-"
    for size, name in ((1, "arcsec"), (1e-3, "mas"), (1e-6, "µas")):
        if arcsec >= size:
            return f"{arcsec / size:.3g} {name}"
    return f"{arcsec * 1e9:.3g} nas" if arcsec > 0 else "0"


def report(rows, timing, seed):
    lines = [
        "# Accuracy of the ICRS road against astropy",
        "",
        f"Generated by `tests/icrs/compare_astropy.py` (seed {seed}) against astropy {astropy.__version__} "
        f"(pyerfa {erfa.__version__}, ERFA {erfa.version.erfa_version}); do not edit by hand. Regenerate with",
        "",
        "```sh",
        "cmake --preset default && cmake --build --preset default --target accuracy-icrs-report",
        "```",
        "",
        "The library's `QZCIcrs.h` against astropy's `AltAz` <-> `ICRS` with pressure 0 (no refraction), "
        "the same UT1 - UTC (`Time.delta_ut1_utc`) and the same polar motion (handed to astropy's "
        "transforms in place of its IERS table), one instant per direction: astropy computes its "
        "full context (`erfa.apco`) for each. The library's azimuth (from the south through the west) "
        "is turned into astropy's (from the north through the east). *Worst* is the largest "
        "great-circle separation, *typical* the median. `ctest -L crosscheck` runs the same "
        "comparison (test `icrs_astropy`, smaller samples) and fails beyond 1 mas. Against ERFA's "
        "uncached chain and GeographicLib see [accuracy.md](accuracy.md#the-icrs-road).",
        "",
        "| Quantity | Inputs | Samples | Worst | Typical (median) |",
        "|---|---|---:|---:|---:|",
    ]
    for r in rows:
        note = f" ({r.excluded}, left out)" if r.excluded else ""
        lines.append(f"| {r.quantity} | {r.inputs}{note} | {r.deviation.size} | {with_unit(r.worst)} | "
                     f"{with_unit(r.typical)} |")
    lines += [
        "",
        "Within the Sun's disc both sides damp the light deflection, which grows without bound "
        "towards the Sun's centre, but at different depths: ERFA's `eraLdsun` (the library) from "
        "1e-6 / em^2 in 1 - cos(elongation), astropy from 1e-6, so they part there by up to the "
        "figures above. Outside the disc they agree.",
        "",
        "The galactic frame of the library is ERFA's, the IAU 1958 system with the Hipparcos pole "
        "and node (ra 192.85948, dec 27.12825 deg, l of the celestial pole 122.93192 deg) applied to "
        "the ICRS. astropy applies the same system to FK5 J2000, with the pole and node carried to "
        "more digits from their B1950 definition (9 mas from the rounded ones), and reaches the "
        "ICRS through the frame bias between FK5 and the ICRS, some 20 mas more: so its ICRS -> "
        "Galactic parts from ERFA's by up to 25 mas, and so does its Supergalactic, which is "
        "defined on Galactic exactly as the library's is.",
        "",
        "The batch road of the showers (`showers2sky`, `qzc showers`, Python `showers()`) on the "
        "ICRS takes galactic and supergalactic coordinates from the ICRS vector itself (one 3x3 "
        "product each) rather than from `icrs2gal`'s restart at the rounded degrees, and the "
        "uncertainties from the direction cosines without trigonometry (cos phi = u / sqrt(s), "
        "sin theta = sqrt(s), cos theta = sqrt(1 - s), s = u^2 + v^2). Both change only the last "
        "bits: against `icrs2gal` and `icrs2supergal` of its own right ascension and declination "
        "the latitudes within 5 (supergalactic 9) units in the last place of 90 deg (2^-46 deg, "
        "1.4e-14 deg) and the longitudes along the sky (times cos b) within 2 of 360 deg (2^-44 "
        "deg), measured over 2e7 directions and 1e5 near the poles and the 0/360 wraps of both "
        "frames (`tests/test_icrs_sky.cpp`); the uncertainties within 3 ulps times the condition "
        "of their formulas (`tests/test_shower_errors.cpp`). These two leave right ascension, "
        "declination, the local angles and the true azimuth as they were (the frame at a core, "
        "below, moves those at cores away from the origin). Over the 3000 rows of the bundled "
        "sample `examples/showers.csv` (`qzc showers`, the README's demo) these two change 2982 "
        "rows: l by up to 1 ulp of 360 deg along the sky, b by up to 4 "
        "ulps of 90 deg, sgl by 1.3 and sgb by 7; dzenith and dazimuth by up to 2.8 and 2.3 ulps "
        "of their values (median 0.8).",
        "",
        "The frame at a core: for cores within 100 km of the site plane's origin in x and y, "
        "`quarn2icrs` and `icrs2quarn` take the local frame from a field fitted once over that square "
        "(`QZCIcrs.h`). Against the frame built exactly at each core the ICRS direction departs by at "
        "most 1.4e-15 rad (3e-7 mas; `tests/test_site_field.cpp`, over a grid of the square with its "
        "edges and corners, held to 0.001 mas), right ascension and declination by a few units in the "
        "last place: far below what parts the road from astropy above. At the origin and beyond the "
        "square the frame is the exact one, bit for bit.",
        "",
        "## Cost",
        "",
        "The time per direction of astropy's AltAz -> ICRS on arrays of the inputs above "
        "(including its `Time` and frame set-up) and of the library's `azel2icrs` in the program "
        "`icrs_points` (a fresh process: every node of the context computed for the first time, "
        "about 45 µs each, one and a half per day of data). An instant days away from every "
        "other needs 18 nodes of its own (0.8 ms), so for instants spread over 70 years the "
        "library's figure is mostly those nodes; a run of showers meets each node once. `bench/bench_icrs.cpp` times the library in steady state.",
        "",
        "| Inputs | Samples | astropy per direction | library per direction | astropy / library |",
        "|---|---:|---:|---:|---:|",
    ]
    for what, n, theirs, ours in timing:
        ratio = theirs / ours
        ratio_text = f"{ratio:.0f}" if ratio >= 10 else f"{ratio:.1f}"
        lines.append(f"| {what} | {n} | {theirs / 1e3:.1f} µs | {ours / 1e3:.2f} µs | {ratio_text} |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--points", required=True, help="the icrs_points program")
    parser.add_argument("--check", action="store_true", help="fail beyond the tolerances")
    parser.add_argument("--report", help="write the Markdown report here")
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--scale", type=float, default=1.0, help="sample sizes relative to the report's")
    args = parser.parse_args()
    rows, timing = measure(args.points, args.seed, args.scale)
    for r in rows:
        print(f"{r.quantity}: worst {with_unit(r.worst)}, typical {with_unit(r.typical)}, {r.deviation.size} samples")
    for what, n, theirs, ours in timing:
        print(f"{what}: astropy {theirs / 1e3:.1f} µs, library {ours / 1e3:.2f} µs per direction")
    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            f.write(report(rows, timing, args.seed))
    if args.check:
        failed = [r for r in rows if r.key is not None and not r.worst <= TOLERANCE[r.key]]
        for r in failed:
            print(f"FAILED: {r.quantity}: worst {with_unit(r.worst)} above {with_unit(TOLERANCE[r.key])}")
        if failed:
            return 1
        print(f"{len(rows)} comparisons within their tolerances")
    return 0


if __name__ == "__main__":
    sys.exit(main())
