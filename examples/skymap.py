#!/usr/bin/env python3
"""Draws showers on a galactic sky map: the sample (examples/showers.csv) unless --input names
another CSV, written to skymap.png in the current directory unless --output names a file.

    PYTHONPATH=build/default/python python3 examples/skymap.py [--input CSV] [--output FILE]

Reads the CSV with numpy (the columns gps, u and v; x, y, cov_uu, cov_vv and cov_uv are used when
present), turns each shower's direction cosines, core and GPS second into galactic coordinates
on the ICRS with qzcoordinates.showers (its default road: the IAU 2006/2000A chain at each core,
l in [0, 360)), and draws them with qzcoordinates.skymap, coloured by zenith angle, over the
array's field of view (zenith angles below 60 degrees). The README's picture is
`--output docs/skymap.png`.
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import qzcoordinates as qz  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent


REQUIRED = ("gps", "u", "v")
OPTIONAL = ("x", "y", "cov_uu", "cov_vv", "cov_uv")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--input", default=HERE / "showers.csv", type=pathlib.Path,
                        help="CSV of showers with at least gps, u, v (default: the sample)")
    parser.add_argument("--output", default=pathlib.Path("skymap.png"), type=pathlib.Path,
                        help="the PNG to write (default: skymap.png in the current directory)")
    args = parser.parse_args()

    data = np.atleast_1d(np.genfromtxt(args.input, delimiter=",", names=True, dtype=None,
                                       encoding="utf-8"))  # per-column types: gps stays an integer
    columns = data.dtype.names or ()
    missing = [name for name in REQUIRED if name not in columns]
    if missing:
        parser.error(f"{args.input}: no column {', '.join(missing)} (it needs gps, u, v; "
                     f"it has {', '.join(columns) or 'none'})")
    given = {name: data[name] for name in OPTIONAL if name in columns}
    sky = qz.showers(data["gps"].astype(np.uint32), data["u"], data["v"], **given, frame="icrs")

    ax = qz.skymap(sky["l"], sky["b"], c=sky["zenith"], colorbar_label="zenith angle (degrees)",
                   zenith_cut=60.0, title=f"{len(data)} sample showers, galactic coordinates (l, b) on the ICRS")
    ax.figure.savefig(args.output, dpi=110, bbox_inches="tight")
    plt.close(ax.figure)
    print(f"{args.output}: {len(data)} showers")


if __name__ == "__main__":
    main()
