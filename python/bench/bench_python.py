#!/usr/bin/env python3
"""ns per element of qzcoordinates against astropy and against the C++ loop.

    PYTHONPATH=build/default/python python3 python/bench/bench_python.py \
        --cpp build/default/bench/bench_arrays

times radec2gal, azel2radec (a distinct instant per element), showers on both roads, and the
ICRS road's azel2icrs and sky2local (distinct instants over four years) on 10^6 elements
(best of --repeat runs), the same conversions through astropy on the same inputs, and, with
--cpp, the C++ loop over arrays of the same distributions (bench/bench_arrays.cpp). astropy's
horizontal conversions cost about 0.15 ms per element, so they run on the first --astropy-n
elements (10^4 by default; the cost per element is flat from there on). One scalar call on
plain Python floats (icrs2gal's fast path) is timed beside pyerfa's erfa.icrs2g, the ratio
printed. The ICRS road keeps the
slowly varying context of the instants it meets in nodes for the life of the process: its
first call in the process pays for them (about 0.1 s for four years of instants), the best of
the runs does not; both are printed. --scaling N times showers on 10^7 showers (both roads,
a covariance, best of --repeat) on one thread and on N (set_num_threads) and prints the ratio,
in place of the rest. --one-core times, in place of the rest, showers() on the ICRS road on one
core (the process pinned to one CPU, one thread) writing into out= arrays, at distinct
instants, against astropy's AltAz -> ICRS on the same showers (an obstime array of as many
distinct instants) in the same process, and prints the ratio (the aim: 300x or more); beside
it the bare batch call on the same arrays (the test module _scalar, where built) shows what the
Python layer adds, and --cpp-icrs BENCH_ICRS the C++ benchmark BM_showers2sky_icrs on the same
CPU. --smoke runs everything on a few elements, to show that the script still works; its
figures mean nothing.

    PYTHONPATH=build/default/python python3 python/bench/bench_python.py --one-core \
        --cpp-icrs build/default/bench/bench_icrs
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import qzcoordinates as qz

SITE_LAT, SITE_LON = -35.25, -69.25


def inputs(n, seed=1):
    """The distributions of bench_arrays.cpp: ra in hours and dec uniform on the sphere; az,
    el above 30 degrees at distinct instants over 2019; showers of 2019-2022 below 60 degrees."""
    rng = np.random.default_rng(seed)
    sin_zenith = 0.866 * np.sqrt(rng.uniform(0, 1, n))
    phi = rng.uniform(0, 2 * np.pi, n)
    return {
        "ra": rng.uniform(0, 24, n),
        "dec": np.degrees(np.arcsin(rng.uniform(-1, 1, n))),
        "az": rng.uniform(0, 360, n),
        "el": rng.uniform(30, 90, n),
        "jd": 2458484.5 + rng.uniform(0, 365, n),
        "gps": (1230422418 + rng.uniform(0, 126230400, n)).astype(np.uint32),
        "u": sin_zenith * np.cos(phi),
        "v": sin_zenith * np.sin(phi),
    }


def timed_ns(f, n, repeat):
    """Wall times of `repeat` calls of f in ns per element: (the best, the first)."""
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times) / n * 1e9, times[0] / n * 1e9


def best_ns(f, n, repeat):
    """Best wall time of `repeat` calls of f, in ns per element."""
    return timed_ns(f, n, repeat)[0]


def qz_cases(d):
    gps = d["gps"].astype(float)
    return {
        "radec2gal": lambda: qz.radec2gal(d["ra"], d["dec"]),
        "azel2radec": lambda: qz.azel2radec(SITE_LAT, SITE_LON, d["az"], d["el"], d["jd"]),
        "showers": lambda: qz.showers(d["gps"], d["u"], d["v"], 0, 0, 1e-4, 1e-4, 1e-5,
                                      frame="of-date"),
        # The ICRS road, first the call that meets the instants first (it pays for the nodes).
        "azel2icrs": lambda: qz.azel2icrs(SITE_LAT, SITE_LON, 1400.0, d["az"], d["el"], gps),
        "showers_icrs": lambda: qz.showers(d["gps"], d["u"], d["v"], 0, 0, 1e-4, 1e-4, 1e-5),
        "sky2local": lambda: qz.sky2local(gps, d["ra"] * 15, d["dec"]),
    }


def offline_astropy():
    """astropy's units, AltAz, SkyCoord, ICRS, Time and the site's EarthLocation, astropy told
    to stay offline (its bundled IERS-B table serves, with a warning where it ends; the timing
    does not depend on it); None without astropy."""
    try:
        import astropy.units as u
        from astropy.coordinates import AltAz, EarthLocation, SkyCoord, ICRS
        from astropy.time import Time
        from astropy.utils import iers
        from astropy.utils.data import conf as data_conf
    except ImportError:
        return None
    data_conf.allow_internet = False
    iers.conf.auto_download = False
    iers.conf.iers_degraded_accuracy = "warn"
    site = EarthLocation.from_geodetic(SITE_LON * u.deg, SITE_LAT * u.deg, 1400 * u.m)
    return u, AltAz, SkyCoord, ICRS, Time, site


def astropy_cases(d, m):
    """The same conversions through astropy on the first m elements, or None without astropy."""
    modules = offline_astropy()
    if modules is None:
        return None
    u, AltAz, SkyCoord, ICRS, Time, site = modules
    ra, dec = d["ra"][:m], d["dec"][:m]
    az, el, jd = d["az"][:m], d["el"][:m], d["jd"][:m]
    gps, uu, vv = d["gps"][:m], d["u"][:m], d["v"][:m]

    def radec2gal():
        g = SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame="icrs").galactic
        return g.l.deg, g.b.deg

    def azel2radec():
        # astropy counts azimuth from the north towards the east.
        frame = AltAz(obstime=Time(jd, format="jd", scale="utc"), location=site)
        c = SkyCoord(az=(az + 180) % 360 * u.deg, alt=el * u.deg, frame=frame).transform_to(ICRS())
        return c.ra.hour, c.dec.deg

    def showers(supergalactic=False):
        s = np.hypot(uu, vv)
        zenith, phi = np.arcsin(s), np.arctan2(vv, uu)
        frame = AltAz(obstime=Time(gps.astype(float), format="gps"), location=site)
        c = SkyCoord(az=(np.pi / 2 - phi) * u.rad, alt=(np.pi / 2 - zenith) * u.rad, frame=frame)
        eq = c.transform_to(ICRS())
        gal = eq.galactic
        cp, sp = np.cos(phi), np.sin(phi)
        dphi = np.sqrt(cp * cp * 1e-4 + sp * sp * 1e-4 - 2 * sp * cp * 1e-5) / np.sin(zenith)
        dtheta = np.sqrt(cp * cp * 1e-4 + sp * sp * 1e-4 + 2 * sp * cp * 1e-5) / np.cos(zenith)
        out = (np.degrees(zenith), np.degrees(phi), eq.ra.deg, eq.dec.deg, gal.l.deg, gal.b.deg,
               np.degrees(dphi), np.degrees(dtheta))
        if supergalactic:
            sg = eq.supergalactic
            out += (sg.sgl.deg, sg.sgb.deg)
        return out

    def azel2icrs():
        # The ICRS road's own job: AltAz -> ICRS at the showers' distinct instants.
        frame = AltAz(obstime=Time(gps.astype(float), format="gps"), location=site)
        c = SkyCoord(az=(az + 180) % 360 * u.deg, alt=el * u.deg, frame=frame).transform_to(ICRS())
        return c.ra.deg, c.dec.deg

    def sky2local():
        frame = AltAz(obstime=Time(gps.astype(float), format="gps"), location=site)
        h = SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame="icrs").transform_to(frame)
        zenith, azimuth = np.pi / 2 - h.alt.rad, np.pi / 2 - h.az.rad
        return (np.degrees(zenith), np.degrees(azimuth), np.sin(zenith) * np.cos(azimuth),
                np.sin(zenith) * np.sin(azimuth))

    return {"radec2gal": radec2gal, "azel2radec": azel2radec, "showers": showers,
            "azel2icrs": azel2icrs, "showers_icrs": lambda: showers(True), "sky2local": sky2local}


def scalar_calls(calls, repeat):
    """One call on plain Python floats, in ns: qzcoordinates' icrs2gal (its fast path) and
    pyerfa's ufunc erfa.icrs2g on the same direction (radians), best of `repeat` runs of
    `calls` calls each, in this one process; None for erfa without pyerfa."""
    ra, dec = 10.0, 20.0
    ours = best_ns(lambda: [qz.icrs2gal(ra, dec) for _ in range(calls)], calls, repeat)
    try:
        import erfa
    except ImportError:
        return ours, None
    ra_rad, dec_rad = np.radians(ra).item(), np.radians(dec).item()
    theirs = best_ns(lambda: [erfa.icrs2g(ra_rad, dec_rad) for _ in range(calls)], calls, repeat)
    return ours, theirs


def cpp_figures(binary, repeat):
    """ns per element of bench_arrays' loops, the best of `repeat` runs as for the Python side,
    by benchmark name without BM_ and _array."""
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={repeat}",
                          "--benchmark_filter=(_array|_records)$"],
                         check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = b["run_name"].removeprefix("BM_").removesuffix("_array")
            figures[name] = min(figures.get(name, float("inf")), b["ns_per_element"] * 1e9)
    return figures


def scaling(threads, n, repeat):
    """showers on n showers on 1 and on `threads` threads: wall ms and the ratio, per road."""
    d = inputs(n, seed=2)
    print(f"showers on {n} showers, best of {repeat} (ms)")
    print(f"{'road':<10}{'1 thread':>10}{f'{threads} threads':>12}{'ratio':>8}")
    for frame in ("of-date", "icrs"):
        call = lambda: qz.showers(d["gps"], d["u"], d["v"], 0, 0, 1e-4, 1e-4, 1e-5, frame=frame)
        ms = {}
        for count in (1, threads):
            qz.set_num_threads(count)
            call()  # the ICRS road's nodes over the span, and the pool's threads, once
            ms[count] = best_ns(call, n, repeat) * n / 1e6
        qz.set_num_threads(0)
        print(f"{frame:<10}{ms[1]:>10.0f}{ms[threads]:>12.0f}{ms[1] / ms[threads]:>7.2f}x")
    return 0


def pin_to_one_cpu(cpu):
    """The process on one CPU (the lowest it may run on, or `cpu`) and the library on one
    thread; returns the CPU."""
    cpu = min(os.sched_getaffinity(0)) if cpu is None else cpu
    os.sched_setaffinity(0, {cpu})
    qz.set_num_threads(1)
    return cpu


def bare_batch_call():
    """The test module's bare showers2sky (_scalar, built beside the package in testing/), or
    None where it is not built."""
    testing = pathlib.Path(qz.__file__).resolve().parent.parent / "testing"
    if testing.is_dir() and str(testing) not in sys.path:
        sys.path.append(str(testing))
    try:
        import _scalar
    except ImportError:
        return None
    return getattr(_scalar, "showers2sky", None)


def astropy_altaz_to_icrs(d, m):
    """astropy's AltAz -> ICRS of the first m showers at their own instants (the AltAz frame's
    obstime an array of them), as a function to time; None without astropy."""
    modules = offline_astropy()
    if modules is None:
        return None
    u, AltAz, SkyCoord, ICRS, Time, site = modules
    gps, uu, vv = d["gps"][:m], d["u"][:m], d["v"][:m]
    # The site plane's x, y are east and north at the origin (to 1e-5 degree): astropy's
    # azimuth from the north towards the east is 90 deg - phi.
    zenith, phi = np.arcsin(np.hypot(uu, vv)), np.arctan2(vv, uu)

    def call():
        frame = AltAz(obstime=Time(gps.astype(float), format="gps"), location=site)
        c = SkyCoord(az=(np.pi / 2 - phi) * u.rad, alt=(np.pi / 2 - zenith) * u.rad, frame=frame)
        icrs = c.transform_to(ICRS())
        return icrs.ra.deg, icrs.dec.deg

    return call


def bm_showers2sky_icrs(binary, cpu, repeat):
    """ns per shower of bench_icrs' BM_showers2sky_icrs (the median of `repeat` repetitions),
    pinned to `cpu` on one thread."""
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "icrs.json"
        subprocess.run(["taskset", "-c", str(cpu), binary, "--benchmark_filter=^BM_showers2sky_icrs$",
                        f"--benchmark_repetitions={repeat}", f"--benchmark_out={path}",
                        "--benchmark_out_format=json"], check=True, capture_output=True,
                       env=dict(os.environ, QZC_NUM_THREADS="1"))
        runs = json.loads(path.read_text())["benchmarks"]
    times = [b["real_time"] / b["showers"] for b in runs if b.get("run_type") == "iteration"]
    return statistics.median(times)


def one_core(args):
    """showers() on the ICRS road with out= on one core against astropy's AltAz -> ICRS, and
    against the bare batch call; medians of --repeat interleaved runs."""
    cpu = pin_to_one_cpu(args.cpu)
    warnings.simplefilter("ignore", qz.EarthOrientationWarning)  # past astropy's bundled table
    n, m = args.n, min(args.n, args.astropy_n)
    d = inputs(n)
    bare = bare_batch_call()
    cov = (1e-4, 1e-4, 1e-5)
    sizes = {n: d} if m == n else {n: d, m: {k: a[:m] for k, a in d.items()}}
    rows = {}
    for size, e in sizes.items():
        out = qz.showers(e["gps"], e["u"], e["v"], 0, 0, *cov)  # the nodes of its instants, once
        # The bare call without the true azimuth too: the outputs of BM_showers2sky_icrs.
        ten = {k: a for k, a in out.items() if k != "true_azimuth_deg"}
        times = {"ours": [], "bare": [], "ten": []}
        for _ in range(args.repeat):
            t = time.perf_counter()
            qz.showers(e["gps"], e["u"], e["v"], 0, 0, *cov, out=out)
            times["ours"].append(time.perf_counter() - t)
            if bare is not None:
                for key, outputs in (("bare", out), ("ten", ten)):
                    t = time.perf_counter()
                    bare(e["gps"], e["u"], e["v"], *cov, outputs, True, 1)
                    times[key].append(time.perf_counter() - t)
        rows[size] = {k: statistics.median(v) / size * 1e9 for k, v in times.items() if v}
    print(f"showers() on the ICRS road, every output, the core at the origin, out= arrays, "
          f"on CPU {cpu} with one thread, medians of {args.repeat} (ns per shower)")
    print(f"{'showers':>10}{'showers()':>11}{'bare call':>11}{'Python adds':>21}"
          f"{'bare, no true azimuth':>23}")
    for size, r in rows.items():
        if "bare" not in r:
            print(f"{size:>10}{r['ours']:>11.1f}")
            continue
        adds = r["ours"] - r["bare"]
        print(f"{size:>10}{r['ours']:>11.1f}{r['bare']:>11.1f}{adds:>11.1f} ns ({adds / r['bare']:+.1%})"
              f"{r['ten']:>23.1f}")
    if bare is None:
        print("(the bare batch call is in the test module _scalar, which is not built here)")
    if args.cpp_icrs:
        print(f"C++ BM_showers2sky_icrs on CPU {cpu} (blocks of 64 of 4096 showers, no true "
              f"azimuth): {bm_showers2sky_icrs(args.cpp_icrs, cpu, args.repeat):.1f} ns per shower")
    call = astropy_altaz_to_icrs(d, m)
    if call is None:
        print("astropy is not installed: no comparison")
        return 0
    # Alternating with showers() on the same m showers, so that both meet the same load.
    e = sizes[m]
    out = qz.showers(e["gps"], e["u"], e["v"], 0, 0, *cov)
    ours, theirs = [], []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for _ in range(max(1, min(args.repeat, 5))):
            t = time.perf_counter()
            call()
            theirs.append(time.perf_counter() - t)
            for _ in range(3):
                t = time.perf_counter()
                qz.showers(e["gps"], e["u"], e["v"], 0, 0, *cov, out=out)
                ours.append(time.perf_counter() - t)
    astropy_ns, ours_ns = statistics.median(theirs) / m * 1e9, statistics.median(ours) / m * 1e9
    print(f"astropy AltAz -> ICRS on the first {m} showers ({len(np.unique(e['gps']))} distinct "
          f"instants), alternating with showers() on them: {astropy_ns / 1000:.1f} us against "
          f"{ours_ns:.1f} ns per shower, showers() {astropy_ns / ours_ns:.0f}x faster (aim: 300x)")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=10**6, help="elements for qzcoordinates")
    parser.add_argument("--astropy-n", type=int, default=10**4,
                        help="elements for astropy's horizontal conversions")
    parser.add_argument("--repeat", type=int, default=5, help="runs of each; the best counts")
    parser.add_argument("--cpp", help="path of bench_arrays, for the C++ figures")
    parser.add_argument("--smoke", action="store_true", help="a few elements, one run")
    parser.add_argument("--scaling", type=int, metavar="N",
                        help="showers on 10^7 showers on 1 and N threads, and nothing else")
    parser.add_argument("--one-core", action="store_true",
                        help="showers() on the ICRS road on one CPU with out= against astropy, "
                             "and nothing else")
    parser.add_argument("--cpu", type=int, help="the CPU of --one-core (default: the lowest "
                                                "the process may run on)")
    parser.add_argument("--cpp-icrs", help="path of bench_icrs, for --one-core's C++ figure")
    args = parser.parse_args()
    if args.one_core:
        if args.smoke:
            args.n, args.astropy_n, args.repeat = 2000, 50, 1
        return one_core(args)
    if args.scaling:
        return scaling(args.scaling, 2000 if args.smoke else 10**7, 1 if args.smoke else args.repeat)
    if args.smoke:
        args.n, args.astropy_n, args.repeat = 2000, 50, 1

    d = inputs(args.n)
    timings = {name: timed_ns(f, args.n, args.repeat) for name, f in qz_cases(d).items()}
    ours = {name: t[0] for name, t in timings.items()}
    theirs = {}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for name in ours:
            m = args.n if name == "radec2gal" else min(args.n, args.astropy_n)
            cases = astropy_cases(d, m)
            if cases is None:
                break
            theirs[name] = best_ns(cases[name], m, max(1, min(args.repeat, 3)))
    cpp = cpp_figures(args.cpp, args.repeat) if args.cpp else {}

    print(f"ns per element; qzcoordinates on {args.n} elements, best of {args.repeat}")
    print(f"{'function':<14}{'qzcoordinates':>15}{'C++ loop':>10}{'ratio':>7}{'astropy':>11}{'speed-up':>10}")
    for name, t in ours.items():
        c = cpp.get(name)
        a = theirs.get(name)
        print(f"{name:<14}{t:>15.1f}"
              + (f"{c:>10.1f}{t / c:>7.2f}" if c else f"{'-':>10}{'-':>7}")
              + (f"{a:>11.1f}{a / t:>9.1f}x" if a else f"{'-':>11}{'-':>10}"))
    if not theirs:
        print("astropy is not installed: no comparison")
    ours, theirs_scalar = scalar_calls(100 if args.smoke else 20000, args.repeat)
    print(f"one scalar call, plain floats: icrs2gal {ours:.0f} ns"
          + (f", erfa.icrs2g {theirs_scalar:.0f} ns, ratio {ours / theirs_scalar:.2f}"
             if theirs_scalar else " (pyerfa is not installed: no comparison)"))
    first, best = timings["azel2icrs"][1], timings["azel2icrs"][0]
    print(f"azel2icrs, the first call of the process (its instants' nodes computed): {first:.1f} ns"
          f" per element" + (f", {theirs['azel2icrs'] / first:.1f}x astropy" if theirs else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
