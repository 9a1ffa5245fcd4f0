"""Values that cannot be are refused as qzc refuses them, from the library's one table of input
ranges (QZCRanges.h): ValueError naming the function, the argument, the element and the range.
NaN passes (NaN in, NaN out), and the bounds themselves are taken."""

import os
import subprocess

import numpy as np
import pytest

import qzcoordinates as qz

GPS = 1000000000
NAN = float("nan")

# (call, message): each a value beyond its range, the element named where it is an array.
REFUSED = [
    (lambda: qz.sky2local(GPS, 10.0, 100.0), r"sky2local: dec_deg = 100.0 is outside -90 to 90 degrees"),
    (lambda: qz.sky2local(GPS, [10.0, 20.0], [0.0, -90.5]), r"dec_deg\[1\] = -90.5 is outside -90 to 90"),
    (lambda: qz.icrs2gal([[1.0, 2.0], [3.0, 4.0]], [[0.0, 0.0], [0.0, np.inf]]),
     r"icrs2gal: dec_deg\[1, 1\] = inf is outside -90 to 90 degrees \(a declination\)"),
    (lambda: qz.radec2azel(-35.0, -69.0, 1.0, 95.0, 0.5, 2.45e6), r"radec2azel: dec_deg = 95.0"),
    (lambda: qz.exposure_at([10.0], [-91.0], 60.0, [(GPS, GPS + 3600)]), r"exposure_at: dec_deg\[0\] = -91.0"),
    (lambda: qz.LLtoUTM(qz.WGS84, 89.0, -69.0),
     r"LLtoUTM: lat_deg = 89.0 is outside -80 to 84 degrees \(the latitudes of the UTM grid"),
    (lambda: qz.LLtoUTM(qz.WGS84, [-35.0, -80.5], -69.0), r"lat_deg\[1\] = -80.5 is outside -80 to 84"),
    (lambda: qz.UTMtoLL(qz.WGS84, 6.1e6, 5e6, "19H"), r"UTMtoLL: easting_m = 5000000.0 is outside 100000 to 900000 metres"),
    (lambda: qz.UTMtoLL(qz.WGS84, -1.0, 5e5, "19H"), r"UTMtoLL: northing_m = -1.0 is outside 0 to 10000000 metres"),
    (lambda: qz.ne2xy(6.1e6, [4.8e5, 99999.0]), r"ne2xy: easting_m\[1\] = 99999.0"),
    (lambda: qz.LLtoUTM(0, -35.0, -69.0), r"LLtoUTM: ellipsoidIndex = 0 is outside 1 to 23 \(a row of the ellipsoid table"),
    (lambda: qz.UTMtoLL([23, 24], 6.1e6, 5e5, "19H"), r"UTMtoLL: ellipsoidIndex\[1\] = 24 is outside 1 to 23"),
    (lambda: qz.showers(GPS, 0.1, 0.0, cov_uu=-1.0, cov_vv=1.0, cov_uv=0.0),
     r"showers: cov_uu = -1.0 is outside 0 to inf dimensionless \(a variance\)"),
    (lambda: qz.showers(GPS, 0.1, 0.0, cov_uu=1.0, cov_vv=[1.0, -1e-9]), r"cov_vv\[1\] = -1e-09"),
    (lambda: qz.showers(GPS, [0.1, 0.2], 0.0, cov_uu=1e-4, cov_vv=1e-4, cov_uv=[0.0, 2e-4]),
     r"showers: the covariance of element 1 is not positive semi-definite: cov_uv\^2 = 4e-08 is above "
     r"cov_uu \* cov_vv = 1e-08"),
    (lambda: qz.icrs2gal(10.0, 20.0) and qz.quarn2icrs(0.0, 0.0, GPS, 0.1, 0.1, dut1=5.0),
     r"quarn2icrs: dut1 = 5.0 is outside -0.9 to 0.9 seconds \(UT1 - UTC"),
    (lambda: qz.showers(GPS, 0.1, 0.0, dut1=[0.1, -0.95]), r"showers: dut1\[1\] = -0.95"),
    (lambda: qz.sky2local(GPS, 10.0, 20.0, xp=150.0), r"sky2local: xp = 150.0 is outside -1 to 1 arcseconds"),
    (lambda: qz.icrs2azel(-35.0, -69.0, 1400.0, 10.0, 20.0, GPS, yp=-2.0), r"icrs2azel: yp = -2.0"),
    (lambda: qz.radec2gal(200.0, 0.0),
     r"radec2gal: ra_hours = 200.0 is outside 0 to 24 hours \(right ascension in HOURS here: degrees / 15\)"),
    (lambda: qz.radec2ecl([1.0, -0.5], 0.0), r"radec2ecl: ra_hours\[1\] = -0.5 is outside 0 to 24 hours"),
    (lambda: qz.radec2azel(-35.0, -69.0, 25.0, 0.0, 0.5, 2.45e6), r"radec2azel: ra_hours = 25.0"),
    (lambda: qz.counts_map(2, [0.0, 10.0], [0.0, 95.0]),
     r"counts_map: dec_deg\[1\] = 95.0 is outside -90 to 90 degrees \(a declination\)"),
]


@pytest.mark.parametrize("call, message", REFUSED, ids=[m[:40] for _, m in REFUSED])
def test_an_impossible_value_is_refused_and_named(call, message):
    if "counts_map" in message:
        pytest.importorskip("healpy")
    with pytest.raises(ValueError, match=message):
        call()


def test_nan_passes_and_the_bounds_are_taken():
    assert np.isnan(qz.sky2local(GPS, 10.0, NAN)[0])
    assert np.isnan(qz.LLtoUTM(qz.WGS84, NAN, -69.0)[0])
    assert np.isnan(qz.UTMtoLL(qz.WGS84, 6.1e6, NAN, "19H")[0])
    assert np.isnan(qz.showers(GPS, 0.1, 0.0, cov_uu=NAN, cov_vv=1.0, cov_uv=5.0)["dzenith_deg"])
    assert np.isnan(qz.radec2gal(NAN, 0.0)[0])
    zenith = qz.sky2local(GPS, [0.0, 0.0], [-90.0, 90.0], dut1=0.9, xp=-1.0, yp=1.0)[0]
    assert np.isfinite(zenith).all()
    assert np.isfinite(qz.LLtoUTM([1, 23], [-80.0, 84.0], -69.0)[0]).all()
    assert np.isfinite(qz.radec2gal([0.0, 24.0], 0.0)[0]).all()
    # A singular covariance (correlation 1) written with 17 digits is a covariance.
    uu, vv = 1e-4, 3e-4
    assert np.isfinite(qz.showers(GPS, 0.3, 0.2, cov_uu=uu, cov_vv=vv, cov_uv=np.sqrt(uu * vv))["dzenith_deg"])


@pytest.mark.skipif("QZC_TOOL" not in os.environ, reason="the qzc tool is not built")
@pytest.mark.parametrize("args, python", [
    (["utm", "--", "89", "-69"], lambda: qz.LLtoUTM(qz.WGS84, 89.0, -69.0)),
    (["latlon", "6100000", "5000000", "19H"], lambda: qz.UTMtoLL(qz.WGS84, 6.1e6, 5e6, "19H")),
    (["utm", "-e", "0", "--", "-35", "-69"], lambda: qz.LLtoUTM(0, -35.0, -69.0)),
    (["local", "1000000000", "10", "100"], lambda: qz.sky2local(GPS, 10.0, 100.0)),
    (["local", "--dut1", "0.95", "1000000000", "10", "10"], lambda: qz.sky2local(GPS, 10.0, 10.0, dut1=0.95)),
])
def test_the_tool_refuses_the_same(args, python):
    run = subprocess.run([os.environ["QZC_TOOL"], *args], capture_output=True, text=True)
    assert run.returncode == 2, run.stderr
    with pytest.raises(ValueError):
        python()
