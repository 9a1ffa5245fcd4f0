"""The sky map: what it draws, and the example that draws the picture of docs/python.md."""

import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

matplotlib = pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.colors import to_rgba  # noqa: E402

import qzcoordinates as qz  # noqa: E402

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


def orange_fill(ax):
    """Whether the map holds a filled area of the field of view's orange."""
    orange = np.array(to_rgba("tab:orange", 0.18))
    return any(len(c.get_facecolor()) and np.allclose(c.get_facecolor()[0], orange)
               for c in ax.collections)


def test_field_of_view():
    site_lat = qz.UTMtoLL(23, *qz.xy2ne(0.0, 0.0), "19H")[0]  # the plane's origin, -35.25
    assert site_lat == pytest.approx(-35.25, abs=1e-5)
    assert qz.field_of_view_dec() == (-90.0, site_lat + 60.0)
    assert qz.field_of_view_dec(30.0, latitude_deg=-35.25) == (-65.25, -5.25)
    assert qz.field_of_view_dec(70.0, latitude_deg=40.0) == (-30.0, 90.0)


def test_skymap_draws_the_points_the_lines_and_the_field(tmp_path):
    l = np.array([0.0, 90.0, 200.0, np.nan, -30.0])
    b = np.array([0.0, 45.0, -60.0, 10.0, np.nan])
    ax = qz.skymap(l, b, c=[1.0, 2.0, 3.0, 4.0, 5.0], colorbar_label="energy", title="test")
    assert ax.name == "hammer" and ax.get_title() == "test"
    points = ax.collections[-1].get_offsets()
    # Only finite points; l grows to the left: l = 90 lies at x = -90 degrees, l = 200 at +160.
    np.testing.assert_allclose(np.degrees(points), [[0, 0], [-90, 45], [160, -60]], atol=1e-12)
    labels = {t.get_label() for t in ax.get_legend().get_texts()} | {t.get_text() for t in ax.get_legend().get_texts()}
    assert {"galactic plane", "celestial equator", "galactic centre"} <= labels
    assert any(text.startswith("field of view: zenith < 60°") for text in labels)
    assert len(ax.child_axes) == 1  # its colour bar, beside it
    ax.figure.savefig(tmp_path / "map.png")
    assert (tmp_path / "map.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    plt.close(ax.figure)
    # Without the field of view, on an Axes of the caller's.
    fig = plt.figure()
    mine = fig.add_subplot(projection="hammer")
    assert qz.skymap([10.0], [20.0], ax=mine, fov=False) is mine
    assert not any(t.get_text().startswith("field of view") for t in mine.get_legend().get_texts())
    plt.close(fig)
    with pytest.raises(ValueError, match=r"lon_deg \(l\) and lat_deg \(b\) hold 2 and 1 values"):
        qz.skymap([1.0, 2.0], [3.0])


def test_skymap_draws_an_exposure_or_counts_in_place_of_the_band():
    labels = lambda ax: {t.get_text() for t in ax.get_legend().get_texts()}  # noqa: E731
    # Sommers' exposure needs no healpy: shaded, with its colour bar and no uniform band.
    ax = qz.skymap([10.0], [20.0], exposure="sommers", exposure_label="omega")
    assert not any(t.startswith("field of view") for t in labels(ax))
    assert len(ax.child_axes) == 1 and ax.child_axes[0].get_ylabel() == "omega"
    mesh = ax.collections[0]
    values = mesh.get_array()
    # Masked where the array never looks (the north), at most Sommers' maximum elsewhere.
    assert values.mask.any() and 0.5 < values.max() <= qz.exposure(-90.0, 60) + 1e-12
    plt.close(ax.figure)
    ax = qz.skymap([10.0], [20.0], exposure="sommers", exposure_style="contours")
    assert any("0.1 to 0.9 of its maximum" in t for t in labels(ax))
    assert len(ax.child_axes) == 0
    plt.close(ax.figure)
    with pytest.raises(ValueError, match="exposure_style"):
        qz.skymap([1.0], [2.0], exposure="sommers", exposure_style="dots")
    with pytest.raises(ValueError, match='HEALPix map or "sommers"'):
        qz.skymap([1.0], [2.0], exposure="uniform")

    healpy = pytest.importorskip("healpy", reason="healpy (python3-healpy) is not installed")
    # A map with one hot pixel: it is drawn where that pixel lies on the galactic map.
    exposure = np.zeros(healpy.nside2npix(8))
    ra, dec = 266.40499, -28.93617  # the galactic centre (ICRS)
    exposure[healpy.ang2pix(8, ra, dec, lonlat=True)] = 1.0
    ax = qz.skymap(exposure=exposure)
    values = ax.collections[0].get_array().reshape(360, 720)
    x, y = np.meshgrid((np.linspace(-180, 180, 721)[:-1] + 0.25), np.linspace(-90, 90, 361)[:-1] + 0.25)
    hot = ~values.mask & (values > 0)
    assert hot.any()
    assert np.abs(x[hot]).max() < 8 and np.abs(y[hot]).max() < 8  # within a pixel of (0, 0)
    plt.close(ax.figure)
    counts = qz.counts_map(4, [ra, ra], [dec, dec])
    ax = qz.skymap([0.0], [0.0], counts=counts, counts_label="showers")
    assert ax.child_axes[0].get_ylabel() == "showers"
    # The field of view's edge stays with counts, its band does not: an orange fill beneath
    # changed every pixel's colour.
    assert any(t.startswith("field of view") for t in labels(ax))
    assert not orange_fill(ax)
    plt.close(ax.figure)
    ax = qz.skymap([0.0], [0.0])
    assert orange_fill(ax)
    plt.close(ax.figure)
    with pytest.raises(ValueError, match="HEALPix map"):
        qz.skymap(counts=np.zeros(100))
    with pytest.raises(ValueError, match="counts must be a HEALPix map, not 'sommers'"):
        qz.skymap(counts="sommers")


def test_the_example_draws_the_sample_showers(tmp_path):
    out = tmp_path / "skymap.png"
    run = subprocess.run([sys.executable, str(SOURCE / "examples" / "skymap.py"), "--output", str(out)],
                         check=True, capture_output=True, text=True)
    assert run.stdout.strip() == f"{out}: 3000 showers"
    png = out.read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
    assert width > 600 and height > 300


def run_example(*args, cwd):
    return subprocess.run([sys.executable, str(SOURCE / "examples" / "skymap.py"), *args], cwd=cwd,
                          capture_output=True, text=True)


def test_the_example_writes_to_the_current_directory_by_default(tmp_path):
    # Never over the tracked docs/skymap.png, unless --output says so.
    tracked = SOURCE / "docs" / "skymap.png"
    before = tracked.stat().st_mtime_ns, tracked.read_bytes()
    run = run_example(cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "skymap.png: 3000 showers"
    assert (tmp_path / "skymap.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert (tracked.stat().st_mtime_ns, tracked.read_bytes()) == before


def test_the_example_needs_only_gps_u_and_v(tmp_path):
    (tmp_path / "plain.csv").write_text("gps,u,v\n1230470096,-0.766039,0.141134\n1230536913,0.475290,0.370687\n")
    run = run_example("--input", "plain.csv", "--output", "plain.png", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "plain.png: 2 showers"
    (tmp_path / "one.csv").write_text("v,u,gps,x\n0.1,0.2,1000000000,5\n")  # one row, any order
    assert run_example("--input", "one.csv", cwd=tmp_path).stdout.strip() == "skymap.png: 1 showers"
    (tmp_path / "bad.csv").write_text("gps,u\n1000000000,0.5\n")
    run = run_example("--input", "bad.csv", "--output", "bad.png", cwd=tmp_path)
    assert run.returncode == 2
    assert "bad.csv: no column v (it needs gps, u, v; it has gps, u)" in run.stderr
    assert not (tmp_path / "bad.png").exists()


def test_the_equatorial_map_draws_ra_and_dec():
    # ra grows to the left as l does: ra = 90 at x = -90 degrees; the galactic centre is marked
    # where gal2icrs puts it (266.4, -28.9); the field of view is a band of declinations.
    ax = qz.skymap([0.0, 90.0, 200.0], [0.0, 45.0, -60.0], frame="equatorial")
    points = ax.collections[-1].get_offsets()
    np.testing.assert_allclose(np.degrees(points), [[0, 0], [-90, 45], [160, -60]], atol=1e-12)
    centre = [line for line in ax.get_lines() if line.get_label() == "galactic centre"][0]
    x, y = np.degrees(centre.get_xdata()[0]), np.degrees(centre.get_ydata()[0])
    assert (x, y) == pytest.approx((-(266.40499 - 360), -28.93617), abs=1e-3)
    assert [t.get_text() for t in ax.get_xticklabels()][4] == "2h"  # x = -30 degrees
    plt.close(ax.figure)
    with pytest.raises(ValueError, match='frame must be "galactic" or "equatorial"'):
        qz.skymap(frame="icrs")
    with pytest.raises(ValueError, match=r"lon_deg \(ra\) and lat_deg \(dec\) hold 2 and 1 values"):
        qz.skymap([1.0, 2.0], [3.0], frame="equatorial")


def test_two_colour_bars_sit_beside_the_map_one_after_the_other(tmp_path):
    healpy = pytest.importorskip("healpy", reason="healpy (python3-healpy) is not installed")
    counts = np.ones(healpy.nside2npix(4))
    ax = qz.skymap([10.0, 20.0], [0.0, 5.0], c=[1.0, 2.0], counts=counts, figsize=(8, 4.5), dpi=50)
    assert tuple(ax.figure.get_size_inches()) == (8, 4.5) and ax.figure.dpi == 50
    ax.figure.canvas.draw()
    map_box = ax.get_window_extent()
    first, second = [a.get_window_extent() for a in ax.child_axes]
    # Right of the map, near it, and the second right of the first, within a tenth of the
    # map's width of each.
    assert map_box.x1 < first.x0 < map_box.x1 + 0.1 * map_box.width
    assert first.x1 < second.x0 < first.x1 + 0.15 * map_box.width
    plt.close(ax.figure)


@pytest.mark.parametrize("example", ["skymap.py", "exposure.py"])
def test_an_example_says_in_one_line_that_its_input_is_missing(tmp_path, example):
    run = subprocess.run([sys.executable, str(SOURCE / "examples" / example), "--input", "missing.csv"],
                         cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 2
    assert run.stderr == f"{example}: missing.csv: no such file\n"


def test_the_example_takes_the_frame_dpi_and_size(tmp_path):
    run = run_example("--frame", "equatorial", "--dpi", "40", "--size", "6x3", "--output", "eq.png",
                      cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    png = (tmp_path / "eq.png").read_bytes()
    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
    assert 150 < width < 320 and 80 < height < 200  # about 6 x 3 in at 40 dpi, trimmed tight
    run = run_example("--size", "6", cwd=tmp_path)
    assert run.returncode == 2 and "'6' is not WIDTHxHEIGHT in inches" in run.stderr
