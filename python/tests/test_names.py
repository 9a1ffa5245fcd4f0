"""Parameter names say their unit: every public function's signature names an angle, a length or
a time with its unit (ra_hours, dec_deg, lat_deg, height_m, jd_days, theta_rad, ...) or by a
name of the one vocabulary whose unit is fixed (gps, x, y: qzc's CSV columns). The names of the
first releases are still taken by keyword, with a DeprecationWarning naming the new one, and give
the same bits; both names at once raise TypeError."""

import inspect
import warnings

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

# A name that ends in one of these (or is one) says its unit.
UNIT_SUFFIXES = ("deg", "hours", "rad", "m", "km2", "days", "s", "arcsec")

# Names whose unit the vocabulary fixes: qzc's CSV columns and options, the IERS's own.
VOCABULARY = {
    "gps": "GPS seconds",
    "uptime": "[start, end) intervals of GPS seconds",
    "x": "metres of the site plane", "y": "metres of the site plane",
    "dut1": "seconds (UT1 - UTC)", "xp": "arcseconds", "yp": "arcseconds",
}

# Names of no unit: numbers without dimension, calendar fields, counts, options, texts, maps,
# and matplotlib's own keywords that skymap passes on.
DIMENSIONLESS = {
    "u", "v", "cov_uu", "cov_vv", "cov_uv",                      # direction cosines
    "year", "month", "day", "equinox", "epoch",                   # calendar fields and years
    "ellipsoidIndex", "zone", "text", "path", "split", "frame",
    "n", "seed", "threads", "first_set", "sets_per_task", "nside", "nest", "lmax", "order", "method", "lst_bins",
    "n_on", "n_off", "alpha", "weights", "efficiency", "acceptance", "footprint", "exposure",
    "maps", "vertices", "isotropic", "nonfinite", "merge_overlaps", "relative", "true_azimuth",
    "as_frame", "keep", "progress", "as_skycoord", "out",          # out: numpy's, by output
    "coord", "unit", "column_names", "overwrite", "extra_header", "field", "title",
    "ax", "figsize", "dpi", "c", "s", "cmap", "colorbar_label", "fov", "exposure_style",
    "exposure_cmap", "exposure_label", "counts", "counts_cmap", "counts_label", "scatter_kwargs",
}


def _functions():
    found = [(n, getattr(qz, n)) for n in qz.__all__
             if callable(getattr(qz, n)) and not isinstance(getattr(qz, n), type)]
    try:
        import qzcoordinates.dask as qzd  # optional: needs python3-dask
    except ImportError:
        return found
    return found + [(f"dask.{n}", getattr(qzd, n)) for n in qzd.__all__]


FUNCTIONS = _functions()


def says_its_unit(name):
    return (name in VOCABULARY or name in DIMENSIONLESS
            or any(name == unit or name.endswith("_" + unit) for unit in UNIT_SUFFIXES))


def test_the_rule_tells_the_old_names_from_the_new():
    # The names of the first releases fail it, those of now pass it.
    old = ["lat", "lon", "ra", "dec", "jdDays", "jdBase", "az", "el", "theta", "phi", "l", "b",
           "northing", "easting", "dx", "lambda_", "beta", "sgl", "zenith_cut", "site_lat", "jd"]
    assert [n for n in old if says_its_unit(n)] == []
    assert all(says_its_unit(n) for n in ("lat_deg", "ra_hours", "jd_base_days", "theta_rad",
                                          "northing_m", "area_km2", "hours", "xp"))


@pytest.mark.parametrize("name, function", FUNCTIONS, ids=[n for n, _ in FUNCTIONS])
def test_every_parameter_name_says_its_unit(name, function):
    names = list(inspect.signature(function).parameters)
    assert [n for n in names if not says_its_unit(n)] == [], name


JD_BASE, JD_DAYS = 2455818.5, 0.0739
GPS = 1000000000

# (function, positional arguments, {old keyword: new keyword}): each call made by position, by
# the new keywords and by the old ones must give the same bits.
RENAMED = [
    ("LLtoUTM", (qz.WGS84, -35.25, -69.25), {"lat": "lat_deg", "lon": "lon_deg"}),
    ("UTMtoLL", (qz.WGS84, 6099203.0, 477256.0, "19H"),
     {"northing": "northing_m", "easting": "easting_m"}),
    ("ne2xy", (6100203.0, 478256.0), {"northing": "northing_m", "easting": "easting_m"}),
    ("xy2ne", (1000.0, 1000.0, 5.0, 3.0), {"dx": "dx_m", "dy": "dy_m"}),
    ("jd2date", (2451545.25,), {"jd": "jd_days"}),
    ("ct2lst", (-69.25, JD_DAYS, JD_BASE),
     {"lon": "lon_deg", "jdDays": "jd_days", "jdBase": "jd_base_days"}),
    ("radec2azel", (-35.25, -69.25, 6.0, -20.0, JD_DAYS, JD_BASE),
     {"lat": "lat_deg", "lon": "lon_deg", "ra": "ra_hours", "dec": "dec_deg", "jdDays": "jd_days",
      "jdBase": "jd_base_days"}),
    ("azel2radec", (-35.25, -69.25, 10.0, 70.0, JD_DAYS, JD_BASE),
     {"lat": "lat_deg", "lon": "lon_deg", "az": "az_deg", "el": "el_deg", "jdDays": "jd_days",
      "jdBase": "jd_base_days"}),
    ("radec2gal", (17.761124, -28.936175), {"ra": "ra_hours", "dec": "dec_deg"}),
    ("gal2radec", (10.0, 5.0), {"l": "gal_l_deg", "b": "gal_b_deg"}),
    ("radec2ecl", (6.0, 23.0), {"ra": "ra_hours", "dec": "dec_deg"}),
    ("ecl2radec", (90.0, 1.0), {"lambda_": "lambda_deg", "beta": "beta_deg"}),
    ("gal2ecl", (0.0, 90.0), {"l": "gal_l_deg", "b": "gal_b_deg"}),
    ("ecl2gal", (180.0, 0.0), {"lambda_": "lambda_deg", "beta": "beta_deg"}),
    ("quarn2radec", (10.0, -20.0, GPS, 0.3, 1.2), {"theta": "theta_rad", "phi": "phi_rad"}),
    ("quarn2gal", (10.0, -20.0, GPS, 0.3, 1.2), {"theta": "theta_rad", "phi": "phi_rad"}),
    ("azel2icrs", (-35.25, -69.25, 1400.0, 10.0, 70.0, 1e9),
     {"lat": "lat_deg", "lon": "lon_deg", "az": "az_deg", "el": "el_deg"}),
    ("icrs2azel", (-35.25, -69.25, 1400.0, 300.0, -30.0, 1e9), {"lat": "lat_deg", "lon": "lon_deg"}),
    ("azel2quarn", (0.0, 0.0, 270.0, 60.0), {"az": "az_deg", "el": "el_deg"}),
    ("gal2icrs", (10.0, 5.0), {"l": "gal_l_deg", "b": "gal_b_deg"}),
    ("gal2supergal", (137.0, 1.0), {"l": "gal_l_deg", "b": "gal_b_deg"}),
    ("supergal2icrs", (10.0, 5.0), {"sgl": "sgl_deg", "sgb": "sgb_deg"}),
    ("supergal2gal", (10.0, 5.0), {"sgl": "sgl_deg", "sgb": "sgb_deg"}),
    ("field_of_view_dec", (50.0, -30.0), {"zenith_cut": "zenith_max_deg", "site_lat": "latitude_deg"}),
]


def _by_name(name, args):
    """The positional arguments by their new names (the signature's order)."""
    return dict(zip(inspect.signature(getattr(qz, name)).parameters, args))


def _same(got, expected, what):
    got = got if isinstance(got, tuple) else (got,)
    expected = expected if isinstance(expected, tuple) else (expected,)
    assert len(got) == len(expected), what
    for g, e in zip(got, expected):
        if isinstance(e, (str, np.str_)):
            assert g == e, what
        else:
            assert_same_bits(g, e, what)


@pytest.mark.parametrize("name, args, old", RENAMED, ids=[r[0] for r in RENAMED])
def test_old_keywords_give_the_same_bits_with_a_warning_naming_the_new(name, args, old):
    function = getattr(qz, name)
    new = _by_name(name, args)
    assert set(old.values()) <= set(new), name  # each new name is a parameter
    expected = function(*args)
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # the new names and positions warn never
        _same(function(**new), expected, f"{name} by the new keywords")
    by_old = {next((o for o, n in old.items() if n == k), k): v for k, v in new.items()}
    with pytest.warns(DeprecationWarning) as caught:
        got = function(**by_old)
    _same(got, expected, f"{name} by the old keywords")
    messages = sorted(str(w.message) for w in caught if w.category is DeprecationWarning)
    assert messages == sorted(f"the {name}() keyword {o!r} is now {n!r}; {o!r} is read until "
                              f"the release after next" for o, n in old.items()), name
    assert all(w.filename == __file__ for w in caught), name  # at the caller's line


@pytest.mark.parametrize("name, args, old", RENAMED, ids=[r[0] for r in RENAMED])
def test_a_name_given_both_new_and_old_is_refused(name, args, old):
    function = getattr(qz, name)
    new = _by_name(name, args)
    first_old, first_new = next(iter(old.items()))
    with pytest.raises(TypeError, match=rf"^{name}\(\) got both '{first_new}' and "
                                        rf"'{first_old}', its old name"):
        function(**new, **{first_old: new[first_new]})


@pytest.mark.parametrize("call, message", [
    # Python's own words, with the new names, whatever the old keywords given.
    (lambda: qz.radec2gal(ra=1.0), r"^radec2gal\(\) missing 1 required positional argument: 'dec_deg'$"),
    (lambda: qz.ct2lst(lon=-69.0), r"^ct2lst\(\) missing 1 required positional argument: 'jd_days'$"),
    (lambda: qz.radec2gal(1.0, 2.0, 2000, 4), r"^radec2gal\(\) takes from 2 to 3 positional arguments but 4 were given$"),
    (lambda: qz.radec2gal(1.0, 2.0, foo=3), r"^radec2gal\(\) got an unexpected keyword argument 'foo'$"),
    (lambda: qz.radec2gal(1.0, 2.0, ra=3), r"^radec2gal\(\) got both 'ra_hours' and 'ra'"),
    (lambda: qz.LLtoUTM(qz.WGS84, -35.0, lon=-69.0, lat=-35.0), r"^LLtoUTM\(\) got both 'lat_deg' and 'lat'"),
    (lambda: qz.icrs2azel(-35.0, -69.0, 0.0, 10.0, 20.0, lat=1.0), r"^icrs2azel\(\) got both 'lat_deg'"),
    (lambda: qz.field_of_view_dec(60.0, zenith_cut=50.0), r"got multiple values for argument 'zenith_max_deg'"),
])
@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # the old keywords among them
def test_a_wrong_call_is_named_with_the_new_names(call, message):
    with pytest.raises(TypeError, match=message):
        call()


def test_old_keywords_reach_the_checks_and_the_defaults():
    # A value out of range by its old name is refused naming the argument it is now.
    with pytest.warns(DeprecationWarning), \
            pytest.raises(ValueError, match=r"^radec2gal: ra_hours = 200.0 is outside 0 to 24 hours"):
        qz.radec2gal(ra=200.0, dec=0.0)
    # The defaults are the signature's: jd_base_days 0, dx_m and dy_m none.
    assert qz.ct2lst(-69.25, JD_BASE + JD_DAYS) == qz.ct2lst(lon=-69.25, jdDays=JD_BASE + JD_DAYS)
    assert len(qz.xy2ne(1000.0, 1000.0)) == 2
    # Arrays broadcast by their old names as by the new.
    ra = np.linspace(0.0, 23.0, 4)[:, None]
    with pytest.warns(DeprecationWarning):
        l_old, _ = qz.radec2gal(ra=ra, dec=[-30.0, 0.0, 30.0])
    assert_same_bits(l_old, qz.radec2gal(ra_hours=ra, dec_deg=[-30.0, 0.0, 30.0])[0])


def test_skymap_takes_its_old_keywords():
    pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")
    import matplotlib.pyplot as plt

    def legend(ax):
        texts = [t.get_text() for t in ax.get_legend().get_texts()]
        points = ax.collections[-1].get_offsets()
        plt.close(ax.figure)
        return texts, np.asarray(points).tolist()

    new = legend(qz.skymap(lon_deg=[10.0, 200.0], lat_deg=[5.0, -40.0], zenith_max_deg=45.0,
                           latitude_deg=-30.0))
    with pytest.warns(DeprecationWarning, match="'zenith_cut' is now 'zenith_max_deg'"):
        old = legend(qz.skymap(l=[10.0, 200.0], b=[5.0, -40.0], zenith_cut=45.0, site_lat=-30.0))
    assert old == new
    assert "field of view: zenith < 45°" in new[0][0]
