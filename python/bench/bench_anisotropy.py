#!/usr/bin/env python3
"""Time of the anisotropy maps and fits of qzcoordinates, beside the C++ benchmark
bench_anisotropy.

    PYTHONPATH=build/default/python python3 python/bench/bench_anisotropy.py

times significance_map at nside 64 with r = 20 deg for 10^6 events (target 5 s on all cores)
and dipole for 10^7 events (target 1 s), best of --repeat runs, and prints each as a ratio to
its target (below 1 meets it). --smoke runs everything small, once, to show that the script
still works; its figures are not checked.
"""

import argparse

import numpy as np

import qzcoordinates as qz
from bench_exposure import best_seconds  # beside this script


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--smoke", action="store_true", help="small sizes, one run")
    args = parser.parse_args()
    nside, events, dipole_events, repeat = ((8, 1000, 1000, 1) if args.smoke else
                                            (64, 10 ** 6, 10 ** 7, args.repeat))
    rng = np.random.default_rng(1)
    exposure = qz.exposure_map(nside, 60.0, frame="of-date")
    ra = rng.uniform(0, 360, dipole_events)
    dec = np.degrees(np.arcsin(rng.uniform(-1, np.sin(np.radians(24.0)), dipole_events)))
    t = best_seconds(lambda: qz.significance_map(nside, ra[:events], dec[:events], exposure,
                                                 20.0), repeat)
    print(f"significance_map nside {nside}, r 20 deg, {events} events: {t:.3f} s, "
          f"{t / 5:.3f} of the 5 s target")
    t = best_seconds(lambda: qz.dipole(ra, dec, exposure), repeat)
    print(f"dipole, {dipole_events} events: {t:.3f} s, {t / 1:.3f} of the 1 s target")


if __name__ == "__main__":
    main()
