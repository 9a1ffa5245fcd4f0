#!/usr/bin/env python3
"""Time of the exposure functions of qzcoordinates, beside the C++ benchmark bench_exposure.

    PYTHONPATH=build/default/python python3 python/bench/bench_exposure.py

times exposure_map of ten years of uptime on a HEALPix map of nside 64 (both frames, all
threads: healpy's pixel centres and the C++ sums), scramble of 100000 showers x 20 sets (both
roads, one thread and all) and rayleigh of a million right ascensions; best of --repeat runs.
The uptime and the showers are those of bench/bench_exposure.cpp in kind (not bit for bit).
--smoke runs everything small, once, to show that the script still works.
"""

import argparse
import time

import numpy as np

import qzcoordinates as qz


def best_seconds(f, repeat):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t)
    return best


def ten_years(rng):
    """Runs of 2 to 30 hours with gaps of up to 6 hours from 2015, efficiencies 0.8 to 1."""
    rows, eta, t = [], [], 1104537617.0
    while t < 1104537617 + 10 * 31557600.0:
        length = 3600 * (2 + 28 * rng.uniform())
        rows.append((t, t + length))
        eta.append(0.8 + 0.2 * rng.uniform())
        t += length + 3600 * 6 * rng.uniform()
    return np.array(rows), np.array(eta)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--smoke", action="store_true", help="small sizes, one run")
    args = parser.parse_args()
    nside, events, sets, repeat = (8, 1000, 2, 1) if args.smoke else (64, 100000, 20, args.repeat)

    rng = np.random.default_rng(1)
    uptime, eta = ten_years(rng)
    for frame in ("of-date", "icrs"):
        s = best_seconds(lambda: qz.exposure_map(nside, 60, uptime, frame=frame, efficiency=eta,
                                                 area_km2=3000), repeat)
        print(f"exposure_map nside {nside}, {len(uptime)} intervals, {frame:7s}: {s * 1e3:8.1f} ms")

    s = np.sqrt(rng.uniform(0, 0.75, events))
    phi = rng.uniform(0, 2 * np.pi, events)
    gps = np.floor(1230422418 + 126230400 * rng.uniform(0, 1, events))
    u, v = s * np.cos(phi), s * np.sin(phi)
    for frame in ("of-date", "icrs"):
        qz.scramble(gps, u, v, 1, 0, frame=frame)  # the ICRS road's nodes of the span
        for threads in (1, None):
            t = best_seconds(lambda: qz.scramble(gps, u, v, sets, 1, frame=frame,
                                                 threads=threads), repeat)
            print(f"scramble {events} x {sets}, {frame:7s}, threads {threads or 'all':>3}: "
                  f"{events * sets / t / 1e6:6.2f} M/s")

    ra = rng.uniform(0, 360, 10 * events)
    t = best_seconds(lambda: qz.rayleigh(ra), repeat)
    print(f"rayleigh of {ra.size}: {ra.size / t / 1e6:.1f} M/s")


if __name__ == "__main__":
    main()
