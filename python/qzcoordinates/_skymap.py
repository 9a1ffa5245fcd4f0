"""A sky map in galactic or equatorial coordinates: Hammer-Aitoff, the longitude (l, or ra)
increasing to the left as the sky is seen from inside, l = 0 (ra = 0) at the centre.

The map's own lines (the field of view, the celestial equator) are drawn in the galactic frame
of the ICRS road (gal2icrs, icrs2gal), which showers() gives by default; the fixed road's
galactic frame (radec2gal) lies within a fraction of an arcsecond of it, far below what the map
shows, so showers(..., frame="of-date")["gal_l_deg"], ["gal_b_deg"] may be drawn on it as
well."""

import numpy as np

from . import _core
from ._signatures import taking_old_names


def _site_latitude():
    """Latitude (degrees) of the site plane's origin on WGS-84."""
    northing, easting = _core.xy2ne(0.0, 0.0)
    return float(_core.UTMtoLL(_core.WGS84, northing, easting, _core.QuarnUTMZone)[0])


@taking_old_names
def field_of_view_dec(zenith_max_deg=60.0, latitude_deg=None):
    """The band of declinations the array sees.

    Parameters
    ----------
    zenith_max_deg : float
        Zenith cut, degrees.
    latitude_deg : float, optional
        Latitude of the site, degrees; None: the site plane's origin (-35.25).

    Returns
    -------
    dec_min, dec_max : float
        The declinations, degrees, that pass within zenith_max_deg of the zenith, clipped to
        [-90, 90]. The array sees every right ascension of that band once a day.

    Examples
    --------
    >>> print(qz.field_of_view_dec(60.0, latitude_deg=-35.25))
    (-90.0, 24.75)
    """
    if latitude_deg is None:
        latitude_deg = _site_latitude()
    return max(-90.0, latitude_deg - zenith_max_deg), min(90.0, latitude_deg + zenith_max_deg)


def _plot_x(l):
    """Galactic longitude (degrees) to the map's x (radians): folded into (-180, 180] and
    mirrored, so that l grows to the left as the sky is seen from inside."""
    l = np.asarray(l, dtype=float)
    return -np.radians(np.mod(l + 180.0, 360.0) - 180.0)


def _split_at_wrap(x, y):
    """Breaks a line where it jumps across the map's edge, so that it is not drawn across."""
    jumps = np.abs(np.diff(x)) > np.pi
    x = np.insert(x, np.flatnonzero(jumps) + 1, np.nan)
    y = np.insert(y, np.flatnonzero(jumps) + 1, np.nan)
    return x, y


# The grid on which backgrounds are sampled: cell centres of the map's x (mirrored galactic
# longitude) and y (latitude), radians, 0.5 deg apart.
_GRID_X = np.linspace(-np.pi, np.pi, 721)
_GRID_Y = np.linspace(-np.pi / 2, np.pi / 2, 361)


def _grid_radec(frame):
    """Cell centres of the background grid (x, y radians, 2-d) and their equatorial ra, dec in
    degrees. On a galactic map the maps' frames (ICRS, or of the date as the shower record's
    galactic coordinates take it) are both reached through radec2gal's J2000 galactic frame:
    within 0.1 arcsec of the ICRS one, and the frame in which the points of showers() are
    drawn. On an equatorial map the grid is ra, dec itself."""
    cx = (_GRID_X[:-1] + _GRID_X[1:]) / 2
    cy = (_GRID_Y[:-1] + _GRID_Y[1:]) / 2
    gx, gy = np.meshgrid(cx, cy)
    if frame == "equatorial":
        return gx, gy, np.mod(-np.degrees(gx), 360.0), np.degrees(gy)
    ra_hours, dec = _core.gal2radec(-np.degrees(gx), np.degrees(gy))
    return gx, gy, 15.0 * ra_hours, dec


def _sample_background(values, nest, zenith_cut, site_lat, what, frame):
    """A background (a HEALPix map, or "sommers") on the grid: (gx, gy, values)."""
    gx, gy, ra, dec = _grid_radec(frame)
    if isinstance(values, str):
        if values != "sommers" or what != "exposure":
            allowed = ' or "sommers"' if what == "exposure" else ""
            raise ValueError(f"skymap: {what} must be a HEALPix map{allowed}, not {values!r}")
        lat = _site_latitude() if site_lat is None else site_lat
        return gx, gy, _core.exposure(dec, zenith_cut, lat)
    from ._exposure import _healpy

    healpy = _healpy()
    values = np.asarray(values, dtype=float)
    if values.ndim != 1 or not healpy.isnpixok(values.size):
        raise ValueError(f"skymap: {what} must be a HEALPix map (12 nside^2 values), not an "
                         f"array of shape {values.shape}")
    nside = healpy.npix2nside(values.size)
    return gx, gy, values[healpy.ang2pix(nside, ra, dec, nest=nest, lonlat=True)]


def _colormap(cmap):
    """A colour map by name or object; None: the light part of YlOrBr (up to 0.7 of it), under
    which dark points stay visible."""
    import matplotlib
    from matplotlib.colors import ListedColormap

    if cmap is None:
        return ListedColormap(matplotlib.colormaps["YlOrBr"](np.linspace(0.0, 0.7, 256)),
                              name="YlOrBr_light")
    return matplotlib.colormaps[cmap] if isinstance(cmap, str) else cmap


def _colorbar(ax, mappable, label):
    """A colour bar beside the map, the first right of it and each further one right of the
    one before, each as tall as the map's middle: placed in the map's own axes coordinates,
    so they stay with the map whatever room the figure leaves around it."""
    placed = getattr(ax, "_qzc_colorbars", 0)
    cax = ax.inset_axes([1.02 + 0.11 * placed, 0.15, 0.018, 0.7])
    ax._qzc_colorbars = placed + 1
    bar = ax.figure.colorbar(mappable, cax=cax, orientation="vertical")
    bar.ax.tick_params(labelsize=8)
    if label:
        bar.set_label(label, fontsize=9)
    return bar


def _draw_background(ax, gx, gy, values, style, cmap, label, handles):
    """Shading (zero left blank, with a colour bar) or contours at tenths of the maximum."""
    from matplotlib.lines import Line2D

    cmap = _colormap(cmap)
    peak = np.nanmax(values) if np.isfinite(values).any() else 0.0
    if not peak > 0:
        return
    if style == "shade":
        shown = np.ma.masked_where(~(values > 0), values)
        mesh = ax.pcolormesh(_GRID_X, _GRID_Y, shown, cmap=cmap, shading="flat", zorder=0,
                             rasterized=True)
        _colorbar(ax, mesh, label)
    elif style == "contours":
        fractions = np.array([0.1, 0.3, 0.5, 0.7, 0.9])
        colours = cmap(0.35 + 0.6 * fractions)
        lines = ax.contour(gx, gy, values, levels=peak * fractions, colors=colours,
                           linewidths=1.0, zorder=1)
        ax.clabel(lines, fmt=lambda v: f"{v / peak:.1f}", fontsize=7, inline_spacing=2)
        handles.append(Line2D([], [], color=colours[2], linewidth=1.0,
                              label=f"{label or 'exposure'}: 0.1 to 0.9 of its maximum"))
    else:
        raise ValueError(f'skymap: exposure_style must be "shade" or "contours", not {style!r}')


@taking_old_names
def skymap(lon_deg=None, lat_deg=None, *, frame="galactic", ax=None, figsize=(10, 5.6), dpi=None,
           c=None, s=4.0, cmap="viridis", colorbar_label=None, fov=True, zenith_max_deg=60.0,
           latitude_deg=None,
           title=None, exposure=None, exposure_style="shade", exposure_cmap=None,
           exposure_label="relative exposure", counts=None, counts_cmap="Blues",
           counts_label="events per pixel", nest=False, **scatter_kwargs):
    """Draw directions on a Hammer-Aitoff map, galactic or equatorial, and return the Axes.

    The map also draws the galactic plane and the celestial equator (ICRS dec = 0, through
    icrs2gal and gal2icrs), and marks the galactic centre; the longitude (l, or ra) grows to
    the left, with 0 at the centre. matplotlib is imported on the first call; with no display,
    use the Agg backend.

    Parameters
    ----------
    lon_deg, lat_deg : array_like, optional
        The directions in degrees (any shape; NaN points are left out): galactic longitude and
        latitude, e.g. showers(...)["gal_l_deg"] and ["gal_b_deg"], or with
        frame="equatorial" ICRS right ascension and declination in DEGREES, e.g.
        showers(...)["ra_deg"] and ["dec_deg"]. Longitudes
        in [0, 360) or [-180, 180] alike fold onto the map. None draws no points.
    frame : {"galactic", "equatorial"}
        The map's coordinates: galactic (l, b) or equatorial (ra, dec, ICRS).
    ax : matplotlib.axes.Axes, optional
        An Axes with projection="hammer"; None makes a new figure of figsize inches at dpi.
    figsize : (float, float)
        Width and height of the new figure, inches (10 x 5.6 by default).
    dpi : float, optional
        Dots per inch of the new figure (matplotlib's default when None); savefig's own dpi
        sets that of the file.
    c, cmap, s, colorbar_label
        Colour values (with a colour bar labelled colorbar_label), colour map and marker size
        of the points.
    fov : bool
        Shade the array's field of view: the declinations within zenith_max_deg degrees of the
        zenith of latitude latitude_deg (field_of_view_dec), with its edge. Under counts only its
        edge is drawn, so the counts' colours stay their own.
    zenith_max_deg : float
        Zenith cut of the field of view and of exposure="sommers", degrees.
    latitude_deg : float, optional
        Latitude of the site, degrees; None: the site plane's origin.
    title : str, optional
        The title; None leaves it empty.
    exposure : array_like or "sommers", optional
        In place of the uniform band, an exposure: a HEALPix map in equatorial coordinates
        (exposure_map(); RING ordering unless nest) or "sommers" (exposure() of zenith_max_deg
        and latitude_deg, no healpy needed).
    exposure_style : {"shade", "contours"}
        "shade": colour map exposure_cmap (by default the light part of YlOrBr; zero left
        blank) with a colour bar labelled exposure_label; "contours": at 0.1 to 0.9 of its
        maximum.
    exposure_cmap, exposure_label
        Colour map and colour-bar label of the shaded exposure.
    counts : array_like, optional
        A HEALPix map of event counts in equatorial coordinates (counts_map()), shaded with
        counts_cmap (empty pixels blank) under the points, with a colour bar labelled
        counts_label.
    counts_cmap, counts_label
        Colour map and colour-bar label of the counts.
    nest : bool
        The HEALPix maps are in NESTED ordering. HEALPix maps are sampled every 0.5 degree of
        the map (healpy.ang2pix) and need healpy.
    **scatter_kwargs
        Passed to Axes.scatter.

    Returns
    -------
    matplotlib.axes.Axes
        The map's Axes; its colour bars sit right of it, one beside the other.

    Raises
    ------
    ValueError
        lon_deg and lat_deg of different sizes, a background that is not a HEALPix map, an unknown frame
        or exposure_style.

    Examples
    --------
    >>> import matplotlib
    >>> matplotlib.use("Agg")
    >>> sky = qz.showers([1000000000, 1000003600], [0.5, -0.2], [0.1, 0.3])
    >>> ax = qz.skymap(sky["gal_l_deg"], sky["gal_b_deg"], exposure="sommers", title="2 showers")
    >>> ax.figure.savefig("skymap.png")
    >>> ax = qz.skymap(sky["ra_deg"], sky["dec_deg"], frame="equatorial", dpi=200)
    """
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch

    if frame not in ("galactic", "equatorial"):
        raise ValueError(f'skymap: frame must be "galactic" or "equatorial", not {frame!r}')
    equatorial = frame == "equatorial"
    l = np.asarray([] if lon_deg is None else lon_deg, dtype=float).ravel()
    b = np.asarray([] if lat_deg is None else lat_deg, dtype=float).ravel()
    if l.shape != b.shape:
        names = "lon_deg (ra) and lat_deg (dec)" if equatorial else "lon_deg (l) and lat_deg (b)"
        raise ValueError(f"skymap: {names} hold {l.size} and {b.size} values")

    if ax is None:
        fig = plt.figure(figsize=figsize, dpi=dpi)
        ax = fig.add_subplot(projection="hammer")
    handles = []

    if counts is not None:
        gx, gy, values = _sample_background(counts, nest, zenith_max_deg, latitude_deg, "counts",
                                            frame)
        _draw_background(ax, gx, gy, values, "shade", counts_cmap, counts_label, handles)
    if exposure is not None:
        gx, gy, values = _sample_background(exposure, nest, zenith_max_deg, latitude_deg, "exposure",
                                            frame)
        _draw_background(ax, gx, gy, values, exposure_style, exposure_cmap, exposure_label,
                         handles)
    elif fov:
        dec_min, dec_max = field_of_view_dec(zenith_max_deg, latitude_deg)
        gx, gy = np.meshgrid(_GRID_X, _GRID_Y)
        if equatorial:
            dec = np.degrees(gy)
        else:
            _, dec = _core.gal2icrs(-np.degrees(gx), np.degrees(gy))
        inside = ((dec >= dec_min) & (dec <= dec_max)).astype(float)
        label = (f"field of view: zenith < {zenith_max_deg:g}°"
                 f" ({dec_min:.1f}° ≤ dec ≤ {dec_max:.1f}°)")
        if counts is None:
            ax.contourf(gx, gy, inside, levels=[0.5, 1.5], colors=["tab:orange"], alpha=0.18)
            handles.append(Patch(facecolor="tab:orange", alpha=0.3, edgecolor="tab:orange",
                                 label=label))
        else:  # the edge alone: a band beneath would change the counts' colours
            handles.append(Line2D([], [], color="tab:orange", linewidth=0.8, label=label))
        ax.contour(gx, gy, inside, levels=[0.5], colors=["tab:orange"], linewidths=0.8)

    # After the backgrounds: pcolormesh takes the grid away.
    ax.grid(True, color="0.75", linewidth=0.5)
    line = np.linspace(0.0, 360.0, 2881)
    if equatorial:
        pr, pd = _core.gal2icrs(line, 0.0)
        px, py = _split_at_wrap(_plot_x(pr), np.radians(pd))
        plane, = ax.plot(px, py, color="tab:purple", linewidth=1.0, label="galactic plane")
        equator, = ax.plot(np.linspace(-np.pi, np.pi, 2), [0.0, 0.0], color="tab:blue",
                           linewidth=1.0, linestyle="--", label="celestial equator")
        cra, cdec = _core.gal2icrs(0.0, 0.0)
        centre_xy = (_plot_x(cra), np.radians(cdec))
    else:
        plane, = ax.plot(np.linspace(-np.pi, np.pi, 2), [0.0, 0.0], color="tab:purple",
                         linewidth=1.0, label="galactic plane")
        el, eb = _core.icrs2gal(line, 0.0)
        ex, ey = _split_at_wrap(_plot_x(el), np.radians(eb))
        equator, = ax.plot(ex, ey, color="tab:blue", linewidth=1.0, linestyle="--",
                           label="celestial equator")
        centre_xy = (0.0, 0.0)
    centre, = ax.plot([centre_xy[0]], [centre_xy[1]], marker="+", markersize=10,
                      color="tab:purple", linestyle="none", label="galactic centre")
    handles += [plane, equator, centre]

    ok = np.isfinite(l) & np.isfinite(b)
    colours = None if c is None else np.asarray(c, dtype=float).ravel()[ok]
    if colours is not None:
        scatter_kwargs.setdefault("cmap", cmap)
    points = ax.scatter(_plot_x(l[ok]), np.radians(b[ok]), c=colours, s=s, linewidths=0,
                        zorder=3, **scatter_kwargs)
    if colours is not None:
        _colorbar(ax, points, colorbar_label)

    ticks = np.arange(-150, 151, 30)
    ax.set_xticks(np.radians(ticks))
    if equatorial:  # right ascension in hours, as on star charts
        ax.set_xticklabels([f"{((-t) % 360) // 15:d}h" for t in ticks], fontsize=8)
    else:
        ax.set_xticklabels([f"{(-t) % 360:d}°" for t in ticks], fontsize=8)
    ax.tick_params(axis="y", labelsize=8)
    # Below the map, where it hides nothing.
    ax.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.1), ncol=2, fontsize=8,
              frameon=False)
    if title:
        ax.set_title(title, pad=14)
    return ax
