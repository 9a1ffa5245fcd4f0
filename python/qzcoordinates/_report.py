"""A run report: one self-contained HTML page of a run's showers, with its figures embedded as
PNG data URIs (matplotlib, healpy), readable offline in any browser."""

import base64
import html
import io
import math

import numpy as np

from . import _core
from ._anisotropy import dipole, excess_maps, harmonic
from ._exposure import exposure_map, _healpy, _julian_year
from ._tables import showers

_STYLE = """body{font-family:sans-serif;margin:24px;max-width:1100px;color:#222;background:#fff}
h1{font-size:24px}h2{font-size:18px;border-bottom:1px solid #ccc;margin-top:28px}
table{border-collapse:collapse;margin:8px 0}td,th{border:1px solid #bbb;padding:3px 8px;
text-align:left;font-size:13px}img{max-width:100%;display:block;margin:6px 0}
.row{display:flex;gap:12px;flex-wrap:wrap}.row img{max-width:540px}"""


def _png(fig):
    import matplotlib.pyplot as plt
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=80, bbox_inches="tight")
    plt.close(fig)
    return "data:image/png;base64," + base64.b64encode(buffer.getvalue()).decode("ascii")


def _img(uri, alt):
    return f'<img alt="{html.escape(alt)}" src="{uri}">'


def _table(rows, head=None):
    cells = ""
    if head:
        cells += "<tr>" + "".join(f"<th>{html.escape(str(h))}</th>" for h in head) + "</tr>"
    for row in rows:
        cells += "<tr>" + "".join(f"<td>{html.escape(str(c))}</td>" for c in row) + "</tr>"
    return f"<table>{cells}</table>"


def _sky(healpy, m, title, unit):
    import matplotlib.pyplot as plt
    fig = plt.figure(figsize=(7, 4))
    healpy.mollview(np.where(np.isfinite(m), m, healpy.UNSEEN), fig=fig.number, title=title,
                    unit=unit, cmap="viridis")
    healpy.graticule(dpar=30, dmer=60)
    return _png(fig)


def report(path, gps, u, v, zenith_max_deg, uptime=None, x=0.0, y=0.0, nside=16,
           radius_deg=20.0, frame="icrs", title="Run report"):
    """Write a run report: one self-contained HTML page (figures as PNG data URIs).

    The page shows the events' rate against time; the zenith and azimuth distributions against
    the acceptance (sin(2 theta) within the cut, uniform in azimuth); the sky maps of counts
    and exposure; the Li & Ma significance map on a disc of radius_deg; the first and second
    harmonics in right ascension with their P-values; the dipole (Aublin & Parizot moments)
    with its uncertainty; the leap-second and IERS tables in use and the versions.

    Parameters
    ----------
    path : str or os.PathLike
        The HTML file written.
    gps : array_like
        GPS seconds of the showers.
    u, v : array_like
        Direction cosines along the site plane's x and y.
    zenith_max_deg : float
        Zenith cut, DEGREES; showers beyond it are left out.
    uptime : array_like, shape (n, 2), optional
        Rows [start_gps, end_gps) of GPS seconds; None: uniform in sidereal time (Sommers).
    x, y : array_like
        Cores, metres.
    nside : int
        HEALPix resolution of the maps.
    radius_deg : float
        Disc radius of the significance map, degrees.
    frame : {"icrs", "of-date"}
        The frame of the sky maps.
    title : str
        The page's title.

    Returns
    -------
    dict
        The numbers shown: "count", "first", "second" (harmonic()), "dipole" (dipole()).

    Examples
    --------
    >>> rng = np.random.default_rng(1)
    >>> n = 400
    >>> gps = 1230000000.0 + np.sort(rng.uniform(0, 864000, n))
    >>> th, ph = np.radians(rng.uniform(0, 55, n)), rng.uniform(-np.pi, np.pi, n)
    >>> r = qz.report("run.html", gps, np.sin(th) * np.cos(ph), np.sin(th) * np.sin(ph), 60.0,
    ...               nside=4)
    >>> r["count"], open("run.html").read().startswith("<!DOCTYPE html>")
    (400, True)
    """
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    healpy = _healpy()

    gps = np.asarray(gps, dtype=float).ravel()
    sky = showers(gps.astype(np.uint32), u, v, x=x, y=y, frame=frame)
    keep = np.isfinite(sky["ra_deg"]) & (sky["zenith_deg"] <= zenith_max_deg)
    ra, dec = sky["ra_deg"][keep], sky["dec_deg"][keep]
    zen, az = sky["zenith_deg"][keep], sky["azimuth_deg"][keep]
    t = gps[keep]
    # Without an uptime the ICRS map needs the epochs of its equator: the events' own span.
    epoch = (_julian_year(t.min()), _julian_year(t.max())) if (
        uptime is None and frame == "icrs" and t.size) else None
    exposure = exposure_map(nside, zenith_max_deg, uptime, frame=frame, epoch=epoch)
    counts = np.bincount(healpy.ang2pix(nside, ra, dec, lonlat=True),
                         minlength=exposure.size).astype(float)
    maps = excess_maps(ra, dec, exposure, radius_deg)
    first, second = harmonic(ra, 1), harmonic(ra, 2)
    fit = dipole(ra, dec, exposure)

    figures = []
    fig, ax = plt.subplots(figsize=(7, 3))
    hours = (t - t.min()) / 3600 if t.size else t
    bins = max(10, min(100, int(math.sqrt(max(t.size, 1)))))
    ax.hist(hours, bins=bins, color="#4477aa")
    ax.set_xlabel(f"hours since GPS {t.min():.0f}" if t.size else "hours")
    ax.set_ylabel("events per bin")
    ax.set_title("Rate against time")
    figures.append(("rate", _png(fig)))

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(9, 3))
    edges = np.linspace(0, zenith_max_deg, 19)
    a1.hist(zen, bins=edges, color="#4477aa", label="events")
    th = np.radians(edges)
    # Acceptance ∝ cos θ on the solid angle sin θ dθ: the share of each bin is the difference
    # of sin^2.
    share = np.diff(np.sin(th) ** 2) / np.sin(th[-1]) ** 2
    a1.step(edges[1:], share * zen.size, where="pre", color="#cc6677", label="acceptance")
    a1.set_xlabel("zenith (deg)")
    a1.legend()
    edges = np.linspace(-180, 180, 19)
    a2.hist(az, bins=edges, color="#4477aa", label="events")
    a2.axhline(az.size / 18, color="#cc6677", label="uniform")
    a2.set_xlabel("azimuth from x towards y (deg)")
    a2.legend()
    fig.suptitle("Zenith and azimuth against the acceptance")
    figures.append(("zenith and azimuth", _png(fig)))

    sky_figures = [("counts", _sky(healpy, counts, "Counts", "events per pixel")),
                   ("exposure", _sky(healpy, exposure, "Exposure", "relative")),
                   ("significance", _sky(healpy, maps["significance"],
                                         f"Li & Ma significance, r = {radius_deg:g} deg",
                                         "sigma"))]

    fig, ax = plt.subplots(figsize=(7, 3))
    edges = np.linspace(0, 360, 25)
    ax.hist(ra, bins=edges, color="#4477aa", label="events")
    grid = np.linspace(0, 360, 361)
    mean = ra.size / 24
    for h, colour in ((first, "#cc6677"), (second, "#117733")):
        k = h["order"]
        ax.plot(grid, mean * (1 + h["amplitude"] * np.cos(np.radians(k * (grid - h["phase_deg"])))),
                color=colour, label=f"harmonic {k}")
    ax.set_xlabel("right ascension (deg)")
    ax.legend()
    ax.set_title("Harmonics in right ascension")
    figures.append(("harmonics", _png(fig)))

    leap = _core.leap_seconds_info()
    from . import eop_info, __version__
    eop = eop_info()
    versions = [("qzcoordinates / libQZCoordinates", __version__), ("numpy", np.__version__),
                ("healpy", healpy.__version__), ("matplotlib", matplotlib.__version__)]
    body = [f"<h1>{html.escape(title)}</h1>",
            _table([("events (within the cut)", int(keep.sum())), ("frame", frame),
                    ("zenith cut (deg)", zenith_max_deg), ("nside", nside),
                    ("uptime", "uniform in sidereal time" if uptime is None else
                     f"{len(np.atleast_2d(uptime))} intervals")]),
            "<h2>Rate</h2>", _img(figures[0][1], "rate against time"),
            "<h2>Zenith and azimuth</h2>", _img(figures[1][1], "zenith and azimuth"),
            "<h2>Sky</h2>", '<div class="row">',
            *[_img(uri, name) for name, uri in sky_figures], "</div>",
            "<h2>Harmonics in right ascension</h2>", _img(figures[2][1], "harmonics"),
            _table([(h["order"], f"{h['amplitude']:.4f}", f"{h['sigma']:.4f}",
                     f"{h['phase_deg']:.1f}", f"{h['probability']:.3g}")
                    for h in (first, second)],
                   ["order", "amplitude", "sigma", "phase (deg)", "P(isotropy)"]),
            "<h2>Dipole</h2>",
            _table([("amplitude", f"{fit['amplitude']:.4f} ± {fit['sigma_amplitude']:.4f}"),
                    ("right ascension (deg)", f"{fit['ra_deg']:.1f} ± {fit['sigma_ra_deg']:.1f}"),
                    ("declination (deg)", f"{fit['dec_deg']:.1f} ± {fit['sigma_dec_deg']:.1f}"),
                    ("P(isotropy)", f"{fit['probability']:.3g}"),
                    ("method", "exposure-weighted moments (Aublin & Parizot 2005)")]),
            "<h2>Tables and versions</h2>",
            _table([("leap seconds", f"{leap.get('source')}, expires {leap.get('expiry')}"),
                    ("IERS Earth orientation", f"{eop.get('source')} ({eop.get('kind')})")]
                   + versions)]
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
            f"{html.escape(title)}</title><style>{_STYLE}</style></head><body>\n"
            + "\n".join(body) + "\n</body></html>\n")
    with open(path, "w", encoding="utf-8") as out:
        out.write(page)
    return {"count": int(keep.sum()), "first": first, "second": second, "dipole": fit}
