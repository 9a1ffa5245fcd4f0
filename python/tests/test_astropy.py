"""The galactic frame against astropy's, an independent implementation (IAU 1958 frame as
astropy realises it from FK5 J2000; ERFA underneath).

Measured on 2 x 10^5 directions uniform on the sphere and at the poles: radec2gal differs from
astropy's FK5 (J2000) -> Galactic by at most 9.2 milliarcseconds (the library's pole and node
are rounded to 1e-5 degree), and from ICRS -> Galactic by at most 25 mas (the frame bias between
ICRS and FK5 J2000 added). The tolerances are 10 and 30 mas."""

import numpy as np
import pytest

astropy = pytest.importorskip(
    "astropy", reason="astropy (Debian python3-astropy) is not installed: the galactic frame is not compared")
import astropy.units as u  # noqa: E402
from astropy.coordinates import SkyCoord  # noqa: E402

import qzcoordinates as qz  # noqa: E402

FK5_TOLERANCE_ARCSEC = 0.010
ICRS_TOLERANCE_ARCSEC = 0.030


def directions(rng, n=200000):
    ra = rng.uniform(0, 24, n)
    dec = np.degrees(np.arcsin(rng.uniform(-1, 1, n)))
    # The celestial poles, the galactic poles and the galactic centre.
    ra = np.concatenate([ra, [0.0, 7.3, 12.857313, 0.857313, 17.761124]])
    dec = np.concatenate([dec, [90.0, -90.0, 27.12825, -27.12825, -28.936175]])
    return ra, dec


@pytest.mark.parametrize("frame, tolerance", [("fk5", FK5_TOLERANCE_ARCSEC), ("icrs", ICRS_TOLERANCE_ARCSEC)])
def test_radec2gal_agrees_with_astropy(rng, frame, tolerance):
    ra, dec = directions(rng)
    l, b = qz.radec2gal(ra, dec)
    theirs = SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame=frame).galactic
    ours = SkyCoord(l=l * u.deg, b=b * u.deg, frame="galactic")
    separation = theirs.separation(ours).arcsec
    assert separation.max() < tolerance
    # gal2radec takes astropy's galactic coordinates back to the same equatorial direction.
    ra2, dec2 = qz.gal2radec(theirs.l.deg, theirs.b.deg)
    back = SkyCoord(ra=ra2 * 15 * u.deg, dec=dec2 * u.deg, frame=frame)
    assert back.separation(SkyCoord(ra=ra * 15 * u.deg, dec=dec * u.deg, frame=frame)).arcsec.max() < tolerance
