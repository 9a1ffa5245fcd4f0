#!/usr/bin/env python3
"""Draws the exposure of the sample showers' period with the showers over it: exposure.png.

    PYTHONPATH=build/default/python python3 examples/exposure.py [--input CSV] [--output FILE]
        [--nside N] [--sets N] [--dpi DPI]

The uptime is taken as the span of the showers' GPS seconds, [first, last + 1): the sample
(examples/showers.csv) has about two showers a day, too few for gaps between them to mark
runs. Its exposure is computed on a HEALPix map (qzcoordinates.exposure_map, healpy's pixel
centres) and drawn on a galactic Hammer-Aitoff map (qzcoordinates.skymap) with the showers over
it. Both are on the ICRS road, the default of qzcoordinates.showers and of the exposure. The first
harmonic in right ascension is given plain and weighted by the inverse of the exposure at each
shower's own core, beside that of time-scrambled sets of the same showers.
"""

import argparse
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import qzcoordinates as qz  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ZENITH_MAX_DEG = 60.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--input", default=HERE / "showers.csv", type=pathlib.Path)
    parser.add_argument("--output", default=pathlib.Path("exposure.png"), type=pathlib.Path,
                        help="the picture (default: exposure.png in the current directory)")
    parser.add_argument("--nside", default=64, type=int, help="HEALPix resolution of the map")
    parser.add_argument("--sets", default=100, type=int, help="scrambled sets")
    parser.add_argument("--dpi", default=150.0, type=float, help="dots per inch (default 150)")
    args = parser.parse_args()

    try:
        data = np.genfromtxt(args.input, delimiter=",", names=True,
                             dtype=None, encoding="ascii")  # per-column types: gps stays an integer
    except (OSError, ValueError) as error:  # one line, no traceback
        reason = "no such file" if not args.input.exists() else str(error).splitlines()[0]
        print(f"{parser.prog}: {args.input}: {reason}", file=sys.stderr)
        sys.exit(2)
    gps = data["gps"].astype(np.uint32)
    sky = qz.showers(gps, data["u"], data["v"], data["x"], data["y"], frame="icrs")
    uptime = [[float(gps.min()), float(gps.max()) + 1.0]]

    exposure = qz.exposure_map(args.nside, ZENITH_MAX_DEG, uptime, frame="icrs")
    # Each shower's exposure seen from its own core, where showers() put it on the sky: from
    # the origin a shower near the edge of the field of view can have none.
    at_showers = qz.exposure_at(sky["ra_deg"], sky["dec_deg"], ZENITH_MAX_DEG, uptime,
                                frame="icrs", x=data["x"], y=data["y"])
    plain = qz.rayleigh(sky["ra_deg"])
    weighted = qz.rayleigh(sky["ra_deg"], weights=1.0 / at_showers)
    scrambled = qz.scramble(gps.astype(float), data["u"], data["v"], args.sets, seed=1,
                            frame="icrs", x=data["x"], y=data["y"])
    amplitudes = np.array([qz.rayleigh(ra).amplitude for ra in scrambled["ra_deg"]])

    days = (uptime[0][1] - uptime[0][0]) / 86400
    ax = qz.skymap(sky["gal_l_deg"], sky["gal_b_deg"], s=3.0, color="black", exposure=exposure,
                   exposure_label="relative exposure (mean cos θ)", zenith_max_deg=ZENITH_MAX_DEG,
                   title=f"{len(gps)} sample showers over the exposure of their {days:.0f} days "
                         f"(zenith < {ZENITH_MAX_DEG:g}°), galactic coordinates")
    ax.text(0.5, -0.3,
            f"first harmonic in right ascension: r = {plain.amplitude:.3f} at "
            f"{plain.phase_deg:.0f}° (P = {plain.probability:.2f}); weighted by 1/exposure "
            f"r = {weighted.amplitude:.3f} (P = {weighted.probability:.2f}); "
            f"{args.sets} scrambled sets: r = {amplitudes.mean():.3f} ± {amplitudes.std():.3f}",
            transform=ax.transAxes, ha="center", fontsize=8)
    ax.figure.savefig(args.output, dpi=args.dpi, bbox_inches="tight")
    plt.close(ax.figure)
    print(f"{args.output}: {len(gps)} showers, uptime {days:.1f} days, nside {args.nside}, "
          f"r = {plain.amplitude:.4f}")


if __name__ == "__main__":
    main()
