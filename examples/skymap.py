#!/usr/bin/env python3
"""Draws showers on a galactic or equatorial sky map: the sample (examples/showers.csv) unless
--input names another CSV, written to skymap.png in the current directory unless --output names
a file.

    PYTHONPATH=build/default/python python3 examples/skymap.py [--input CSV] [--output FILE]
        [--frame galactic|equatorial] [--dpi DPI] [--size WxH]

Reads the CSV with numpy (the columns gps, u and v; x, y, cov_uu, cov_vv and cov_uv are used when
present), turns each shower's direction cosines, core and GPS second into galactic coordinates
on the ICRS with qzcoordinates.showers (its default road: the IAU 2006/2000A chain at each core,
l in [0, 360)), and draws them with qzcoordinates.skymap, coloured by zenith angle, over the
array's field of view (zenith angles below 60 degrees). --frame equatorial draws their ICRS
right ascension and declination instead; --dpi (150 by default, 300 for print) and --size (in
inches, 10x5.6 by default) set the picture's. A missing or unreadable input ends the run with
one line on standard error. The picture of docs/python.md is `--output docs/skymap.png`.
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


REQUIRED = ("gps", "u", "v")
OPTIONAL = ("x", "y", "cov_uu", "cov_vv", "cov_uv")


def size(text):
    """"10x5.6" as (10.0, 5.6) inches."""
    try:
        width, height = (float(v) for v in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not WIDTHxHEIGHT in inches") from None
    if not (width > 0 and height > 0):
        raise argparse.ArgumentTypeError(f"{text!r}: the width and height must be positive")
    return width, height


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--input", default=HERE / "showers.csv", type=pathlib.Path,
                        help="CSV of showers with at least gps, u, v (default: the sample)")
    parser.add_argument("--output", default=pathlib.Path("skymap.png"), type=pathlib.Path,
                        help="the PNG to write (default: skymap.png in the current directory)")
    parser.add_argument("--frame", default="galactic", choices=["galactic", "equatorial"],
                        help="the map's coordinates (default: galactic)")
    parser.add_argument("--dpi", default=150.0, type=float, help="dots per inch (default 150)")
    parser.add_argument("--size", default="10x5.6", type=size,
                        help="width x height in inches (default 10x5.6)")
    args = parser.parse_args()

    try:
        data = np.atleast_1d(np.genfromtxt(args.input, delimiter=",", names=True, dtype=None,
                                           encoding="utf-8"))  # per-column types: gps stays an integer
    except (OSError, ValueError) as error:  # one line, no traceback
        reason = "no such file" if not args.input.exists() else str(error).splitlines()[0]
        print(f"{parser.prog}: {args.input}: {reason}", file=sys.stderr)
        sys.exit(2)
    columns = data.dtype.names or ()
    missing = [name for name in REQUIRED if name not in columns]
    if missing:
        parser.error(f"{args.input}: no column {', '.join(missing)} (it needs gps, u, v; "
                     f"it has {', '.join(columns) or 'none'})")
    given = {name: data[name] for name in OPTIONAL if name in columns}
    sky = qz.showers(data["gps"].astype(np.uint32), data["u"], data["v"], **given, frame="icrs")

    if args.frame == "equatorial":
        lon, lat, what = sky["ra_deg"], sky["dec_deg"], "equatorial coordinates (ra, dec), ICRS"
    else:
        lon, lat = sky["gal_l_deg"], sky["gal_b_deg"]
        what = "galactic coordinates (l, b) on the ICRS"
    ax = qz.skymap(lon, lat, frame=args.frame, figsize=args.size, c=sky["zenith_deg"],
                   colorbar_label="zenith angle (degrees)", zenith_max_deg=60.0,
                   title=f"{len(data)} sample showers, {what}")
    ax.figure.savefig(args.output, dpi=args.dpi, bbox_inches="tight")
    plt.close(ax.figure)
    print(f"{args.output}: {len(data)} showers")


if __name__ == "__main__":
    main()
