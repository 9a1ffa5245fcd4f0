#!/usr/bin/python3
"""Writes the two small IERS files of the tests from astropy's copy of the EOP 14 C04 series.

eopc04_excerpt.txt: the C04 header and the days 2016-12-15 to 2017-01-15 as they are (the leap
second at the end of 2016-12-31 inside). finals2000A_excerpt.txt: the days 2016-12-18 to
2017-01-26 in the finals2000A column layout (ReadMe.finals2000A), with values taken from the
C04 series: Bulletin B columns equal to C04 on the first ten days, Bulletin A columns offset from
C04 by a few tenths of a mas (x +0.15, y -0.12 mas, UT1-UTC +23 us) so that the choice of B over
A shows; UT1-UTC predicted (flag P) from 2017-01-11, polar motion from 2017-01-12, and the last
five days with a date only, as the end of finals2000A.all has them.

Run: /usr/bin/python3 tests/eop/make_fixtures.py   (writes beside itself)
"""
import os

from astropy.utils import iers

here = os.path.dirname(os.path.abspath(__file__))
lines = open(iers.IERS_B_FILE).read().splitlines()
rows = {}
for line in lines:
    f = line.split()
    if len(f) == 16 and f[0].isdigit():
        rows[int(f[3])] = line

with open(os.path.join(here, "eopc04_excerpt.txt"), "w") as out:
    for line in lines[:14]:
        out.write(line.rstrip() + "\n")
    for mjd in range(57737, 57769):
        out.write(rows[mjd] + "\n")

with open(os.path.join(here, "finals2000A_excerpt.txt"), "w") as out:
    for mjd in range(57740, 57780):
        f = rows[mjd].split()
        year, month, day = int(f[0]), int(f[1]), int(f[2])
        date = f"{year % 100:2d}{month:2d}{day:2d} {mjd:8.2f}"
        if mjd >= 57775:
            out.write(date + "\n")
            continue
        x, y, ut1, lod = float(f[4]), float(f[5]), float(f[6]), float(f[7])
        dx, dy = float(f[8]) * 1000, float(f[9]) * 1000
        pm = "P" if mjd >= 57765 else "I"
        ut = "P" if mjd >= 57764 else "I"
        nut = "P" if mjd >= 57765 else "I"
        a = (f"{date} {pm} {x + 0.00015:9.6f}{0.000030:9.6f} {y - 0.00012:9.6f}{0.000028:9.6f}  "
             f"{ut}{ut1 + 0.000023:10.7f}{0.0000110:10.7f} ")
        a += " " * 14 if ut == "P" else f"{lod * 1000:7.4f}{0.0080:7.4f}"
        a += f"  {nut} {dx + 0.021:9.3f}{0.040:9.3f} {dy - 0.017:9.3f}{0.040:9.3f}"
        if mjd < 57750:
            a += f"{x:10.6f}{y:10.6f}{ut1:11.7f}{dx:10.3f}{dy:10.3f}"
        out.write(a.rstrip() + "\n")
