#!/usr/bin/python3
"""kEOP against astropy's own interpolation of the same IERS files.

Runs eop_points (a small program over the library) and astropy on the same instants:
  - astropy's bundled EOP 14 C04 series read by iers.IERS_B, at every row's 0h, at random
    instants 1962-2022, at the instants around every step of UTC (leap seconds and the steps of
    1963-1972) and outside the table: UT1-UTC within 1 us, x and y within 1 uas, same status;
  - the same series at GPS seconds 1980-2022, astropy going through Time(format="gps").utc,
    the leap seconds themselves included;
  - the finals2000A excerpt of tests/eop read by iers.IERS_A (Bulletin B where filled,
    predictions flagged), every 0.05 day across it, statuses included.
Exit status 77 (CTest: skipped) when astropy or its data file is missing.

Usage: test_eop_astropy.py --points build/.../eop_points --fixtures tests/eop
"""
import argparse
import os
import subprocess
import sys
import warnings

try:
    import numpy as np
    from astropy.time import Time
    from astropy.utils import iers
except ImportError as error:
    print(f"SKIPPED: astropy cannot be imported ({error}); install python3-astropy")
    sys.exit(77)

iers.conf.auto_download = False  # no network: astropy's bundled tables only
warnings.simplefilter("ignore")  # an expired leap-second file warns; its entries are still right

TOLERANCE_S = 1e-6        # 1 us in UT1-UTC
TOLERANCE_ARCSEC = 1e-6   # 1 uas in x and y
STATUS = {iers.FROM_IERS_B: "inside", iers.FROM_IERS_A: "inside", iers.FROM_IERS_A_PREDICTION: "predicted",
          iers.TIME_BEFORE_IERS_RANGE: "before", iers.TIME_BEYOND_IERS_RANGE: "after"}


def library(points, path, queries):
    """(table description, values array n x 3, statuses) from eop_points."""
    text = "".join(f"{scale} {value!r}\n" for scale, value in queries)
    run = subprocess.run([points, path], input=text, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"eop_points failed on {path}: {run.stderr.strip()}")
    lines = run.stdout.splitlines()
    rows = [line.split() for line in lines[1:]]
    values = np.array([[float(r[0]), float(r[1]), float(r[2])] for r in rows])
    return lines[0].split(), values, [r[3] for r in rows]


def reference(table, times):
    """astropy's UT1-UTC (s), x, y (arcsec) and combined status at `times` (jd1, jd2 or a Time)."""
    if isinstance(times, Time):
        dut1, s1 = table.ut1_utc(times, return_status=True)
        x, y, s2 = table.pm_xy(times, return_status=True)
    else:
        dut1, s1 = table.ut1_utc(2400000.5, times, return_status=True)
        x, y, s2 = table.pm_xy(2400000.5, times, return_status=True)
    values = np.column_stack([dut1.to_value("s"), x.to_value("arcsec"), y.to_value("arcsec")])
    status = []
    for a, b in zip(np.atleast_1d(s1), np.atleast_1d(s2)):
        names = {STATUS[int(a)], STATUS[int(b)]}
        status.append("predicted" if "predicted" in names else names.pop())
    return values, status


def compare(label, ours, theirs, our_status, their_status):
    diff = np.abs(ours - theirs)
    worst = diff.max(axis=0)
    bad = (diff[:, 0] > TOLERANCE_S) | (diff[:, 1] > TOLERANCE_ARCSEC) | (diff[:, 2] > TOLERANCE_ARCSEC)
    bad_status = [i for i, (a, b) in enumerate(zip(our_status, their_status)) if a != b]
    print(f"{label}: {len(ours)} instants, largest differences UT1-UTC {worst[0]:.3g} s, "
          f"x {worst[1] * 1e6:.3g} uas, y {worst[2] * 1e6:.3g} uas; {int(bad.sum())} beyond 1 us / 1 uas, "
          f"{len(bad_status)} with another status")
    for i in list(np.flatnonzero(bad)[:5]) + bad_status[:5]:
        print(f"  #{i}: ours {ours[i]} {our_status[i]}, astropy {theirs[i]} {their_status[i]}")
    return not bad.any() and not bad_status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", required=True)
    parser.add_argument("--fixtures", required=True)
    args = parser.parse_args()

    c04 = iers.IERS_B_FILE
    if not os.path.exists(c04):
        print(f"SKIPPED: astropy's IERS-B file {c04} is not installed")
        return 77
    table = iers.IERS_B.open(c04)
    mjd = table["MJD"].to_value("d")
    dut1 = table["UT1_UTC"].to_value("s")
    first, last = mjd[0], mjd[-1]
    ok = True

    # --- The C04 series at MJDs --------------------------------------------------------------
    rng = np.random.default_rng(20221129)
    steps = mjd[1:][np.abs(np.diff(dut1)) > 0.05]  # the days after each step of UTC
    instants = [mjd, rng.uniform(first, last + 1, 20000)]
    for day in steps:
        instants.append(day + np.array([-0.5, -1 / 86400, -1e-9, 0.0, 1e-9, 1 / 86400, 0.5]))
    instants.append(np.array([first - 1000, first - 1e-9, last - 1e-9, last, last + 0.5, last + 1e4]))
    mjds = np.concatenate(instants)
    head, ours, our_status = library(args.points, c04, [("mjd", float(m)) for m in mjds])
    if head != ["C04", str(int(first)), str(int(last)), str(int(last)), str(len(mjd))]:
        print(f"table described as {head}, astropy has {first:.0f} to {last:.0f}, {len(mjd)} rows")
        ok = False
    theirs, their_status = reference(table, mjds)
    print(f"C04 {c04}: MJD {first:.0f} to {last:.0f}, {len(steps)} steps of UTC")
    ok &= compare("C04 at MJDs", ours, theirs, our_status, their_status)

    # --- The C04 series at GPS seconds, astropy converting to UTC itself ------------------------
    # On the day of a leap second astropy spreads the day over 86401 s (ERFA's rule), the library
    # counts the leap second as the day's end: a few 1e-8 s apart there, within the tolerance.
    leap_gps = Time(steps[steps > 44244], format="mjd", scale="utc").gps  # 0h after each leap second
    ordinary = rng.uniform(0, Time(last, format="mjd", scale="utc").gps, 5000)
    around = np.concatenate([np.round(g) + np.array([-43200, -2.5, -2, -1.5, -1, -0.5, 0, 0.5, 3600])
                             for g in leap_gps])
    for label, seconds in (("C04 at GPS seconds", ordinary), ("C04 at GPS seconds around leap seconds", around)):
        _, ours, our_status = library(args.points, c04, [("gps", float(s)) for s in seconds])
        theirs, their_status = reference(table, Time(seconds, format="gps"))
        ok &= compare(label, ours, theirs, our_status, their_status)

    # --- finals2000A: Bulletin A and B columns, predictions ----------------------------------
    finals = os.path.join(args.fixtures, "finals2000A_excerpt.txt")
    table_a = iers.IERS_A.read(file=finals)
    mjds = np.arange(57738.0, 57777.0, 0.05)
    head, ours, our_status = library(args.points, finals, [("mjd", float(m)) for m in mjds])
    observed = int(table_a.meta["predictive_mjd"]) - 1
    expected_head = ["finals2000A", f"{table_a['MJD'][0].value:.0f}", f"{table_a['MJD'][-1].value:.0f}",
                     str(observed), str(len(table_a))]
    if head != expected_head:
        print(f"finals2000A described as {head}, astropy gives {expected_head}")
        ok = False
    theirs, their_status = reference(table_a, mjds)
    ok &= compare("finals2000A excerpt", ours, theirs, our_status, their_status)

    print("agreement with astropy: " + ("good" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
