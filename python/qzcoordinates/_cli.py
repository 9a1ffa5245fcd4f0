"""The command line behind `qzc map`, `qzc report` and `qzc exposure --fits`:

    python3 -m qzcoordinates._cli map --showers FILE --zenith-max DEG --out PREFIX ...
    python3 -m qzcoordinates._cli report --showers FILE --zenith-max DEG --out PAGE.html ...
    python3 -m qzcoordinates._cli exposure --values FILE --fits FILE --unit U --zenith-max DEG

(the last is what qzc exposure --fits runs on the map it computed: float64 values in RING order).

Exit status 0, or 2 with one line on standard error for wrong usage, an unreadable input or a
missing dependency (healpy, matplotlib)."""

import argparse
import csv
import sys
import time

import numpy as np


class _Usage(Exception):
    pass


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise _Usage(message)


def _read_columns(path, names, command):
    """The named columns of a CSV with a header row, as float64 arrays."""
    try:
        stream = sys.stdin if path == "-" else open(path, newline="", encoding="utf-8")
    except OSError as error:
        raise _Usage(f"cannot read {path}: {error.strerror}") from None
    with stream:
        reader = csv.reader(stream)
        header = next(reader, None)
        if header is None:
            raise _Usage(f"{path}: empty file")
        header = [h.strip() for h in header]
        where = {}
        for name in names:
            if name in header:
                where[name] = header.index(name)
        rows = {name: [] for name in where}
        for line, row in enumerate(reader, start=2):
            for name, k in where.items():
                try:
                    rows[name].append(float(row[k]) if row[k].strip() else float("nan"))
                except (IndexError, ValueError):
                    raise _Usage(f"{path}:{line}: bad {name} value") from None
    return {name: np.asarray(v, dtype=float) for name, v in rows.items()}


def _uptime(path):
    if path is None:
        return None, None
    cols = _read_columns(path, ["start_gps", "end_gps", "efficiency"], "uptime")
    if "start_gps" not in cols or "end_gps" not in cols:
        raise _Usage(f"{path}: the uptime file needs the columns start_gps and end_gps")
    return np.column_stack([cols["start_gps"], cols["end_gps"]]), cols.get("efficiency")


def _exposure_map(qz, args, coord, gps):
    """The exposure map of the options, in the map's frame (galactic: at the pixels' ICRS
    directions). Without an uptime the ICRS map takes the epochs of its equator from the
    showers' span of gps."""
    import healpy
    from . import _core
    from ._exposure import SITE_LATITUDE_DEG, _julian_year
    uptime, efficiency = _uptime(args.uptime)
    epoch = None
    if uptime is None and args.frame == "icrs":
        gps = gps[np.isfinite(gps)] if gps is not None else None
        if gps is None or not gps.size:
            raise _Usage(f"{args.showers}: a map on the ICRS without --uptime needs the showers' "
                         "gps column (the epochs of its equator)")
        epoch = (_julian_year(gps.min()), _julian_year(gps.max()))
    if coord == "C":
        return qz.exposure_map(args.nside, args.zenith_max, uptime, frame=args.frame,
                               efficiency=efficiency, epoch=epoch,
                               progress=uptime is not None and _terminal(args))
    l, b = healpy.pix2ang(args.nside, np.arange(healpy.nside2npix(args.nside)), lonlat=True)
    ra, dec = qz.gal2icrs(l, b)
    if uptime is None:
        return _core._icrs_exposure(np.ascontiguousarray(ra, dtype=float),
                                    np.ascontiguousarray(dec, dtype=float),
                                    float(args.zenith_max), epoch[0], epoch[1],
                                    float(SITE_LATITUDE_DEG), None)
    return qz.exposure_at(ra, dec, args.zenith_max, uptime, frame="icrs", efficiency=efficiency)


_START = time.monotonic()


def _terminal(args):
    """Whether the run draws its progress and summary: standard error a terminal, no --quiet."""
    return not args.quiet and sys.stderr.isatty()


def _summary(command, args, rows_in, rows_out):
    """qzc's closing line of a long run on a terminal: rows in, out, bad, time, rate (the
    showers without a sky direction or past the zenith cut are not counted as bad: they are
    left out of the maps, not refused)."""
    if not _terminal(args):
        return
    seconds = time.monotonic() - _START
    rate = rows_in / seconds if seconds > 0 else 0.0
    print(f"qzc {command}: {rows_in} rows in, {rows_out} out, 0 bad, {seconds:.1f} s, "
          f"{rate:.0f} rows/s", file=sys.stderr)


def _common(parser, out_help):
    parser.add_argument("--zenith-max", type=float, required=True, dest="zenith_max")
    parser.add_argument("--uptime")
    parser.add_argument("--nside", type=int, default=16)
    parser.add_argument("--frame", choices=["icrs", "of-date"], default="icrs")
    parser.add_argument("--out", required=True, help=out_help)
    parser.add_argument("--quiet", action="store_true")


def _map(qz, args):
    import healpy
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    coord = {"C": "C", "G": "G"}[args.coord]
    if coord == "G" and args.frame != "icrs":
        raise _Usage("--coord G needs --frame icrs")
    cols = _read_columns(args.showers, ["gps", "ra_deg", "dec_deg", "gal_l_deg", "gal_b_deg"],
                         "map")
    lon, lat = ("ra_deg", "dec_deg") if coord == "C" else ("gal_l_deg", "gal_b_deg")
    if lon not in cols or lat not in cols:
        raise _Usage(f"{args.showers}: the showers need the columns {lon} and {lat} "
                     "(the output of qzc showers)")
    ok = np.isfinite(cols[lon]) & np.isfinite(cols[lat])
    exposure = _exposure_map(qz, args, coord, cols.get("gps"))
    maps = qz.excess_maps(cols[lon][ok] % 360.0, cols[lat][ok], exposure, args.radius)
    counts = qz.counts_map(args.nside, cols[lon][ok] % 360.0, cols[lat][ok])
    stack = [counts, exposure, maps["significance"]]
    if args.nest:
        stack = [healpy.reorder(m, r2n=True) for m in stack]
    qz.write_map(args.out + ".fits", stack, nest=args.nest, coord=coord,
                 unit=["counts", "relative" if args.uptime is None else "relative", "sigma"],
                 column_names=["COUNTS", "EXPOSURE", "SIGNIFICANCE"], overwrite=True,
                 extra_header=[("RADIUS", args.radius, "disc radius of SIGNIFICANCE, deg"),
                               ("ZENMAX", args.zenith_max, "zenith cut, deg")])
    fig = plt.figure(figsize=(8, 5))
    s = maps["significance"]
    healpy.mollview(np.where(np.isfinite(s), s, healpy.UNSEEN), fig=fig.number, unit="sigma",
                    title=f"Li & Ma significance, r = {args.radius:g} deg")
    fig.savefig(args.out + ".png", dpi=80)
    print(f"{args.out}.fits {args.out}.png: {int(ok.sum())} showers, nside {args.nside}")
    _summary("map", args, ok.size, int(ok.sum()))


def _report(qz, args):
    cols = _read_columns(args.showers, ["gps", "u", "v", "x", "y"], "report")
    for name in ("gps", "u", "v"):
        if name not in cols:
            raise _Usage(f"{args.showers}: the showers need the columns gps, u and v")
    uptime, _ = _uptime(args.uptime)
    x, y = cols.get("x", 0.0), cols.get("y", 0.0)
    r = qz.report(args.out, cols["gps"], cols["u"], cols["v"], args.zenith_max, uptime=uptime,
                  x=x, y=y, nside=args.nside, radius_deg=args.radius, frame=args.frame)
    print(f"{args.out}: {r['count']} showers")
    _summary("report", args, len(cols["gps"]), r["count"])


def _exposure(qz, args):
    """The map qzc exposure computed, float64 in RING order in a file, as FITS."""
    import healpy
    values = np.fromfile(args.values, dtype=np.float64)
    if not healpy.isnpixok(values.size):
        raise _Usage(f"{args.values}: {values.size} values are no HEALPix map")
    qz.write_map(args.fits, values, coord="C", unit=args.unit, column_names=["EXPOSURE"],
                 overwrite=True, extra_header=[("ZENMAX", args.zenith_max, "zenith cut, deg")])


def main(argv=None):
    parser = _Parser(prog="qzc")
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("map")
    p.add_argument("--showers", required=True)
    p.add_argument("--radius", type=float, default=20.0)
    p.add_argument("--coord", choices=["C", "G"], default="C")
    p.add_argument("--nest", action="store_true")
    _common(p, "PREFIX of PREFIX.fits and PREFIX.png")
    p = commands.add_parser("report")
    p.add_argument("--showers", required=True)
    p.add_argument("--radius", type=float, default=20.0)
    _common(p, "the HTML page")
    p = commands.add_parser("exposure")  # what qzc exposure --fits hands over
    p.add_argument("--values", required=True)
    p.add_argument("--fits", required=True)
    p.add_argument("--unit", required=True)
    p.add_argument("--zenith-max", type=float, required=True, dest="zenith_max")
    command = (sys.argv[1:] if argv is None else argv)[:1]
    name = f"qzc {command[0]}" if command else "qzc"
    try:
        args = parser.parse_args(argv)
        try:
            import healpy  # noqa: F401
            import matplotlib  # noqa: F401
        except ImportError as error:
            raise _Usage(f"needs healpy and matplotlib (Debian python3-healpy, "
                         f"python3-matplotlib): {error}") from None
        import qzcoordinates as qz
        {"map": _map, "report": _report, "exposure": _exposure}[args.command](qz, args)
    except _Usage as error:
        print(f"{name}: {error}", file=sys.stderr)
        return 2
    except (ValueError, OSError) as error:
        print(f"{name}: {error}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
