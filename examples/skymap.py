#!/usr/bin/env python3
"""Draws the sample showers (examples/showers.csv) on a galactic sky map: docs/skymap.png.

    PYTHONPATH=build/default/python python3 examples/skymap.py [--output FILE]

Reads the CSV with numpy, turns each shower's direction cosines, core and GPS second into
galactic coordinates on the ICRS with qzcoordinates.showers (its default road: the IAU
2006/2000A chain at each core, l in [0, 360)), and draws them with qzcoordinates.skymap,
coloured by zenith angle, over the array's field of view (zenith angles below 60 degrees).
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import qzcoordinates as qz  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--input", default=HERE / "showers.csv", type=pathlib.Path)
    parser.add_argument("--output", default=HERE.parent / "docs" / "skymap.png", type=pathlib.Path)
    args = parser.parse_args()

    data = np.genfromtxt(args.input, delimiter=",", names=True,
                         dtype=None, encoding="ascii")  # per-column types: gps stays an integer
    sky = qz.showers(data["gps"].astype(np.uint32), data["u"], data["v"], data["x"], data["y"],
                     data["cov_uu"], data["cov_vv"], data["cov_uv"], frame="icrs")

    ax = qz.skymap(sky["l"], sky["b"], c=sky["zenith"], colorbar_label="zenith angle (degrees)",
                   zenith_cut=60.0, title=f"{len(data)} sample showers, galactic coordinates (l, b) on the ICRS")
    ax.figure.savefig(args.output, dpi=110, bbox_inches="tight")
    plt.close(ax.figure)
    print(f"{args.output}: {len(data)} showers")


if __name__ == "__main__":
    main()
