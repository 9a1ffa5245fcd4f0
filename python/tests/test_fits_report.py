"""HEALPix FITS files as healpy and astropy read them, the commands qzc map, qzc report and qzc
exposure --fits, and the report page as a user sees it: rendered by headless Chromium to a
screenshot that must not be blank."""

import os
import re
import shutil
import struct
import subprocess
import zlib

import numpy as np
import pytest

import qzcoordinates as qz

healpy = pytest.importorskip("healpy", reason="healpy (python3-healpy) is not installed")
fits = pytest.importorskip("astropy.io.fits", reason="astropy (python3-astropy) is not installed")
pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")

SOURCE = os.environ.get("QZC_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.environ.get("QZC_TOOL")


@pytest.mark.parametrize("nest, coord, keyword", [(False, "C", "C"), (True, "galactic", "G"),
                                                  (False, "icrs", "C")])
def test_write_map_writes_the_convention_healpy_and_astropy_read(tmp_path, nest, coord, keyword):
    m = np.random.default_rng(1).uniform(size=(2, 192))
    path = tmp_path / "m.fits"
    qz.write_map(path, m, nest=nest, coord=coord, unit=["counts", "sigma"],
                 column_names=["COUNTS", "SIGNIFICANCE"])
    with fits.open(path) as f:
        h = f[1].header
        assert (h["PIXTYPE"], h["ORDERING"], h["NSIDE"], h["COORDSYS"]) == (
            "HEALPIX", "NESTED" if nest else "RING", 4, keyword)
        assert (h["TTYPE1"], h["TUNIT1"], h["TTYPE2"], h["TUNIT2"]) == (
            "COUNTS", "counts", "SIGNIFICANCE", "sigma")
    # healpy reads it back to RING on request, whatever the file's ordering.
    ring = healpy.read_map(str(path), field=None, nest=False)
    np.testing.assert_array_equal(ring, healpy.reorder(m, n2r=True) if nest else m)
    back, header = qz.read_map(path)
    np.testing.assert_array_equal(back, m)
    assert header["ORDERING"] == ("NESTED" if nest else "RING")
    with pytest.raises(ValueError, match="coord"):
        qz.write_map(tmp_path / "x.fits", m, coord="ecliptic")


def run(*args, cwd):
    return subprocess.run([TOOL, *args], cwd=cwd, capture_output=True, text=True, timeout=300)


needs_tool = pytest.mark.skipif(not TOOL, reason="qzc is not built")


@needs_tool
@pytest.mark.parametrize("area, unit", [(None, "relative"), (3000.0, "km2 yr sr-1")])
def test_qzc_exposure_fits_is_the_map_qzc_exposure_writes(tmp_path, area, unit):
    (tmp_path / "nights.csv").write_text("start_gps,end_gps\n1230422418,1230451218\n"
                                         "1230508818,1230537618\n")
    args = ["exposure", "--zenith-max", "60", "--nside", "8", "--uptime", "nights.csv"]
    args += [] if area is None else ["--area", str(area)]
    r = run(*args, "--fits", "e.fits", cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    m, header = qz.read_map(tmp_path / "e.fits")
    csv = np.genfromtxt(run(*args, cwd=tmp_path).stdout.splitlines(), delimiter=",", names=True)
    np.testing.assert_array_equal(m, csv["exposure"])  # the CSV's shortest digits read back
    assert (header["COORDSYS"], header["ORDERING"], header["TUNIT1"]) == ("C", "RING", unit)
    sommers = run("exposure", "--zenith-max", "60", "--nside", "4", "--frame", "of-date",
                  "--fits", "s.fits", cwd=tmp_path)
    assert sommers.returncode == 0, sommers.stderr
    # healpy's pixel centres and the library's differ by ulps (healpix2lonlat).
    np.testing.assert_allclose(qz.read_map(tmp_path / "s.fits")[0],
                               qz.exposure_map(4, 60.0, frame="of-date"), rtol=1e-12, atol=1e-15)


@needs_tool
def test_qzc_map_writes_counts_exposure_and_significance(tmp_path):
    showers = run("showers", os.path.join(SOURCE, "examples", "showers.csv"), cwd=tmp_path)
    assert showers.returncode == 0, showers.stderr
    (tmp_path / "sky.csv").write_text(showers.stdout)
    r = run("map", "--showers", "sky.csv", "--zenith-max", "60", "--nside", "8", "--radius",
            "15", "--nest", "--out", "sky", cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    m, header = qz.read_map(tmp_path / "sky.fits")
    assert m.shape == (3, 768) and header["ORDERING"] == "NESTED"
    assert [header[f"TTYPE{k}"] for k in (1, 2, 3)] == ["COUNTS", "EXPOSURE", "SIGNIFICANCE"]
    sky = np.genfromtxt(tmp_path / "sky.csv", delimiter=",", names=True)
    ok = np.isfinite(sky["ra_deg"])
    counts = healpy.reorder(qz.counts_map(8, sky["ra_deg"][ok], sky["dec_deg"][ok]), r2n=True)
    np.testing.assert_array_equal(m[0], counts)
    # Without an uptime the map's ICRS exposure is at the epochs of the showers' span: Julian
    # years of TT = GPS + 51.184 s from the GPS epoch, JD 2444244.5.
    years = 2000.0 + ((sky["gps"] + 51.184) / 86400.0 + 2444244.5 - 2451545.0) / 365.25
    exposure = qz.exposure_map(8, 60.0, epoch=(years.min(), years.max()))
    expect = qz.significance_map(8, sky["ra_deg"][ok], sky["dec_deg"][ok],
                                 healpy.reorder(exposure, r2n=True), 15.0, nest=True)
    np.testing.assert_allclose(m[2], expect, equal_nan=True, rtol=1e-12, atol=1e-9)
    assert (tmp_path / "sky.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


@needs_tool
@pytest.mark.parametrize("args, message", [
    (["map", "--zenith-max", "60", "--out", "x"], "qzc map: the following arguments"),
    (["map", "--showers", "none.csv", "--zenith-max", "60", "--out", "x"], "cannot read"),
    (["report", "--showers", "none.csv", "--zenith-max", "60"], "qzc report: "),
    (["exposure", "--zenith-max", "60", "--fits", "e.fits"], "--nside"),
])
def test_the_commands_refuse_bad_usage_with_one_line_and_status_2(tmp_path, args, message):
    r = run(*args, cwd=tmp_path)
    assert r.returncode == 2
    assert message in r.stderr and len(r.stderr.strip().splitlines()) == 1, r.stderr


def run_on_terminal(*args, cwd):
    """(status, standard error) of qzc with standard error on a pseudo-terminal."""
    import pty
    master, slave = pty.openpty()
    proc = subprocess.Popen([TOOL, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    chunks = []
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every writer of the terminal has gone
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(master)
    return proc.wait(timeout=300), b"".join(chunks).decode().replace("\r\n", "\n")


@needs_tool
def test_qzc_map_ends_with_a_summary_on_a_terminal_only(tmp_path):
    showers = run("showers", os.path.join(SOURCE, "examples", "showers.csv"), cwd=tmp_path)
    (tmp_path / "sky.csv").write_text(showers.stdout)
    rows = len(showers.stdout.splitlines()) - 1
    args = ["map", "--showers", "sky.csv", "--zenith-max", "60", "--nside", "4", "--out", "sky"]
    status, err = run_on_terminal(*args, cwd=tmp_path)
    assert status == 0, err
    summary = rf"qzc map: {rows} rows in, \d+ out, 0 bad, \d+\.\d s, \d+ rows/s\n$"
    assert re.search(summary, err), err
    status, err = run_on_terminal(*args, "--quiet", cwd=tmp_path)
    assert status == 0 and "rows/s" not in err, err
    quiet = run(*args, cwd=tmp_path)
    assert quiet.returncode == 0 and "rows/s" not in quiet.stderr, quiet.stderr


@needs_tool
def test_qzc_report_hands_the_tables_it_was_given_to_the_module(tmp_path):
    # qzc --eop FILE report: the page names FILE as the IERS table in use; a refused one is
    # qzc's own one line, before any Python runs.
    eop = os.path.abspath(os.path.join(SOURCE, "tests", "eop", "finals2000A_excerpt.txt"))
    showers = os.path.join(SOURCE, "examples", "showers.csv")
    r = run("--eop", eop, "report", "--showers", showers, "--zenith-max", "60", "--nside", "4",
            "--out", "r.html", cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert "finals2000A_excerpt.txt" in (tmp_path / "r.html").read_text()
    bad = run("--eop", "missing.txt", "report", "--showers", showers, "--zenith-max", "60",
              "--out", "r.html", cwd=tmp_path)
    assert bad.returncode == 2 and len(bad.stderr.strip().splitlines()) == 1, bad.stderr
    assert "missing.txt" in bad.stderr


def png_size_and_colours(path):
    """Width, height and the number of distinct pixel values of an 8-bit RGB(A) PNG."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels + 1
    # Distinct bytes of the rows (filters undone only in the count's sense: a blank page has
    # nearly one value whatever the filter).
    rows = [raw[r * stride + 1:(r + 1) * stride] for r in range(0, height, max(1, height // 50))]
    return width, height, len(set(b"".join(rows)))


def test_the_report_renders_in_headless_chromium(tmp_path):
    chromium = shutil.which("chromium")
    if chromium is None:
        if os.environ.get("QZC_REQUIRE_ASTROPY"):
            pytest.fail("chromium is not installed (Debian chromium)")
        pytest.skip("chromium is not installed (Debian chromium)")
    rng = np.random.default_rng(4)
    n = 3000
    gps = 1230000000.0 + np.sort(rng.uniform(0, 20 * 86400, n))
    theta = np.arcsin(np.sqrt(rng.uniform(0, 0.75, n)))
    phi = rng.uniform(-np.pi, np.pi, n)
    page = tmp_path / "run.html"
    r = qz.report(page, gps, np.sin(theta) * np.cos(phi), np.sin(theta) * np.sin(phi), 60.0,
                  nside=8)
    assert r["count"] == n
    text = page.read_text()
    assert text.count("data:image/png;base64,") == 6 and "http" not in text
    profile = tmp_path / "profile"
    profile.mkdir()
    shot = tmp_path / "run.png"
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
             "--window-size=1000,2400", f"--screenshot={shot}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    subprocess.run([chromium, *flags, page.as_uri()], capture_output=True, timeout=120,
                   check=True)
    width, height, colours = png_size_and_colours(shot)
    assert (width, height) == (1000, 2400)
    assert colours > 50  # figures and text, not a blank page
