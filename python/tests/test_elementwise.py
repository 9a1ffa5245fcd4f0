"""Every vectorised function gives, element by element, the bits of one call of the library's
scalar function (the test-only module _scalar calls each once, through pybind11's own argument
conversion), over ordinary values, the edges of each integer type, and NaN, infinities, -0.0
and huge values mixed into every argument."""

import numpy as np
import pytest

import qzcoordinates as qz
import _scalar as S

from conftest import assert_same_bits

N = 400
INT32 = np.iinfo(np.int32)
UINT32 = np.iinfo(np.uint32)
INT64 = np.iinfo(np.int64)
SPECIAL = [np.nan, np.inf, -np.inf, 0.0, -0.0, 1e300, -1e300, 5e-324, 1e-300]


def reals(lo, hi, special=True):
    def make(rng):
        v = rng.uniform(lo, hi, N)
        if special:
            v[rng.choice(N, len(SPECIAL), replace=False)] = SPECIAL
        return v
    return make


def checked(lo, hi):
    """Values of an argument the module checks against its range (test_ranges): within it, with
    the specials that lie there and NaN, which passes."""
    inside = [x for x in SPECIAL if np.isnan(x) or lo <= x <= hi]

    def make(rng):
        v = rng.uniform(lo, hi, N)
        v[rng.choice(N, len(inside), replace=False)] = inside
        return v
    return make


def ints(lo, hi, dtype=np.int32, edges=()):
    def make(rng):
        v = rng.integers(lo, hi, N, endpoint=True).astype(dtype)
        v[rng.choice(N, len(edges), replace=False)] = edges
        return v
    return make


def choice(values):
    return lambda rng: np.asarray(values)[rng.integers(0, len(values), N)]


GPS32 = ints(-10**9, 2 * 10**9, np.int32, [INT32.min, INT32.max, 0, -1, 46828800, 1167264017, 1167264018])
GPSU32 = ints(0, UINT32.max, np.uint32, [0, UINT32.max, 2**31, 2**31 - 1, 1167264017, 1167264018])
ELLIPSOID = ints(1, 23, np.int32, [1, 23])
DEC = checked(-90, 90)
RA_HOURS = checked(0, 24)
# Zone texts that are zones (UTMtoLL refuses the others, see test_units); lower-case bands are
# read as upper case, where the library would take them as northern.
ZONES = choice(["19H", "19N", "60X", "1C", "32V", "9J", "09J", "31N", "60M"])
GALACTIC = choice([2000])
ANY_EQUINOX = choice([2000, 1950, 2100, 0, -4000, INT32.max])

# name: (vectorised call, scalar call, argument makers)
CASES = {
    "LLtoUTM": (qz.LLtoUTM, S.LLtoUTM, [ELLIPSOID, checked(-80, 84), reals(-400, 400)]),
    "UTMtoLL": (qz.UTMtoLL, S.UTMtoLL, [ELLIPSOID, checked(0, 1e7), checked(1e5, 9e5), ZONES]),
    "ne2xy": (qz.ne2xy, S.ne2xy, [checked(6.0e6, 6.2e6), checked(4.0e5, 5.5e5)]),
    "xy2ne": (qz.xy2ne, S.xy2ne, [reals(-2e4, 2e4), reals(-2e4, 2e4)]),
    "xy2ne_uncertain": (qz.xy2ne, S.xy2ne, [reals(-2e4, 2e4), reals(-2e4, 2e4), reals(-5, 5), reals(-5, 5)]),
    "Leap": (qz.Leap, S.Leap, [GPS32]),
    "UNIXsecond": (qz.UNIXsecond, S.UNIXsecond, [GPS32]),
    "UTCDate": (qz.UTCDate, S.UTCDate, [GPS32]),
    "GPS2ISO": (qz.GPS2ISO, S.GPS2ISO, [ints(-7 * 10**10, 3 * 10**11, np.int64,
                                             [INT64.min, INT64.max, 0, -1, 1167264017, 1167264018])]),
    "gps2jd": (qz.gps2jd, S.gps2jd, [GPSU32]),
    "gps2jd_jd": (lambda g: qz.gps2jd(g, split=False), S.gps2jd_jd, [GPSU32]),
    "date2jd": (qz.date2jd, S.date2jd,
                [ints(-5000, 5000, edges=[INT32.min, INT32.max]), ints(-20, 30, edges=[INT32.min, INT32.max]),
                 reals(-40, 40)]),
    "date2jd_hours": (qz.date2jd, S.date2jd_hours,
                      [ints(-5000, 5000, edges=[INT32.min, INT32.max]), ints(-20, 30), ints(-40, 40, edges=[INT32.min]),
                       reals(-30, 30)]),
    "jd2date": (qz.jd2date, S.jd2date, [reals(-1e9, 5e9)]),
    "ct2lst": (qz.ct2lst, S.ct2lst, [reals(-360, 360), reals(-1e5, 1e5), reals(2.4e6, 2.5e6)]),
    "radec2azel": (qz.radec2azel, S.radec2azel,
                   [reals(-90, 90), reals(-180, 180), RA_HOURS, DEC, reals(0, 2e4), reals(2.44e6, 2.45e6)]),
    "azel2radec": (qz.azel2radec, S.azel2radec,
                   [reals(-90, 90), reals(-180, 180), reals(-400, 400), reals(-90, 90), reals(0, 2e4), reals(2.44e6, 2.45e6)]),
    "radec2gal": (qz.radec2gal, S.radec2gal, [RA_HOURS, DEC, GALACTIC]),
    "gal2radec": (qz.gal2radec, S.gal2radec, [reals(-400, 400), reals(-90, 90), GALACTIC]),
    "radec2ecl": (qz.radec2ecl, S.radec2ecl, [RA_HOURS, DEC, ANY_EQUINOX]),
    "ecl2radec": (qz.ecl2radec, S.ecl2radec, [reals(-400, 400), reals(-90, 90), ANY_EQUINOX]),
    "gal2ecl": (qz.gal2ecl, S.gal2ecl, [reals(-400, 400), reals(-90, 90), ANY_EQUINOX]),
    "ecl2gal": (qz.ecl2gal, S.ecl2gal, [reals(-400, 400), reals(-90, 90), ANY_EQUINOX]),
    "quarn2radec": (qz.quarn2radec, S.quarn2radec,
                    [reals(-2e4, 2e4), reals(-2e4, 2e4), GPSU32, reals(0, 1.7), reals(-7, 7)]),
    "quarn2gal": (qz.quarn2gal, S.quarn2gal,
                  [reals(-2e4, 2e4), reals(-2e4, 2e4), GPSU32, reals(0, 1.7), reals(-7, 7), GALACTIC]),
}

# The ICRS road: a GPS second is a float there (fractions count, and |gps| > 1e10 gives NaN), and
# the Earth orientation arguments, given, reach the scalar call as (dut1, xp, yp).
GPS_REAL = reals(-2e9, 5e9)


def with_eop(vectorised, scalar, count):
    """The call with dut1, xp, yp as its last three arguments, on both sides."""
    return (lambda *a: vectorised(*a[:count], dut1=a[count], xp=a[count + 1], yp=a[count + 2]),
            lambda *a: scalar(*a[:count], (a[count], a[count + 1], a[count + 2])))


EOP = [checked(-0.9, 0.9), checked(-1, 1), checked(-1, 1)]
OBSERVER = [reals(-90, 90), reals(-180, 180), reals(-500, 5000)]
ICRS_CASES = {
    "azel2icrs": (qz.azel2icrs, S.azel2icrs, OBSERVER + [reals(-400, 400), reals(-90, 90), GPS_REAL]),
    "icrs2azel": (qz.icrs2azel, S.icrs2azel, OBSERVER + [reals(-400, 400), DEC, GPS_REAL]),
    "quarn2icrs": (qz.quarn2icrs, S.quarn2icrs,
                   [reals(-2e4, 2e4), reals(-2e4, 2e4), GPS_REAL, reals(-0.8, 0.8), reals(-0.8, 0.8)]),
    "icrs2quarn": (qz.icrs2quarn, S.icrs2quarn,
                   [reals(-2e4, 2e4), reals(-2e4, 2e4), GPS_REAL, reals(-400, 400), DEC]),
}
for _name, (_v, _s, _makers) in list(ICRS_CASES.items()):
    CASES[_name] = (_v, _s, _makers)
    CASES[_name + "_eop"] = with_eop(_v, _s, len(_makers)) + (_makers + EOP,)
CASES.update({
    "quarn2azel": (qz.quarn2azel, S.quarn2azel, [reals(-2e4, 2e4), reals(-2e4, 2e4), reals(-1, 1), reals(-1, 1)]),
    "azel2quarn": (qz.azel2quarn, S.azel2quarn, [reals(-2e4, 2e4), reals(-2e4, 2e4), reals(-400, 400), reals(-90, 90)]),
})
for _name in ("icrs2gal", "gal2icrs", "icrs2supergal", "supergal2icrs", "gal2supergal", "supergal2gal"):
    CASES[_name] = (getattr(qz, _name), getattr(S, _name),
                    [reals(-400, 400), DEC if _name.startswith("icrs") else reals(-90, 90)])


@pytest.mark.parametrize("name", CASES)
def test_each_element_is_the_scalar_call(name, rng):
    vectorised, scalar, makers = CASES[name]
    args = [make(rng) for make in makers]
    got = vectorised(*args)
    got = got if isinstance(got, tuple) else (got,)
    expected = []
    for i in range(N):
        r = scalar(*[a[i].item() for a in args])
        expected.append(r if isinstance(r, tuple) else (r,))
    assert len(got) == len(expected[0])
    for k, out in enumerate(got):
        assert out.shape == (N,)
        column = [e[k] for e in expected]
        if out.dtype.kind == "U":
            assert out.tolist() == column, f"{name} output {k}"
        else:
            assert_same_bits(out, column, f"{name} output {k}")


def test_icrs_arguments_by_name_and_broadcast():
    # The unit in the names of the new functions' keywords; a broadcast GPS second (a map at
    # one instant) gives what distinct calls give.
    ra = np.linspace(0, 350, 36)
    u, v, zenith, azimuth = qz.icrs2quarn(0.0, 0.0, 1e9, ra_deg=ra, dec_deg=-30.0)
    for i in (0, 17, 35):
        assert (u[i], v[i], zenith[i], azimuth[i]) == S.icrs2quarn(0.0, 0.0, 1e9, ra[i], -30.0)
    ra2, dec2 = qz.azel2icrs(-35.25, -69.25, height_m=1400.0, az_deg=[[0.0], [90.0]], el_deg=[45, 60, 90], gps=1e9)
    assert ra2.shape == (2, 3)
    assert isinstance(qz.icrs2gal(ra_deg=10.0, dec_deg=20.0)[0], np.float64)


def test_output_types_follow_the_library():
    g = np.array([0, 1000000000], dtype=np.int64)
    assert qz.Leap(g).dtype == np.int32
    assert qz.UNIXsecond(g).dtype == np.int64
    year, month, day = qz.jd2date(np.array([2451545.0]))
    assert (year.dtype, month.dtype, day.dtype) == (np.int32, np.int32, np.float64)
    assert qz.LLtoUTM(23, [-35.25], [-69.25])[2].dtype.kind == "U"


# The fast path of plain Python floats and ints (no array made): the array road's bits, types
# and refusals. A numpy float64 argument takes the array road.
FAST = {
    "icrs2gal": (qz.icrs2gal, [(10.0, 20.0), (0, -90), (359.9, 90.0), (-30.5, 1)]),
    "gal2icrs": (qz.gal2icrs, [(10.0, 20.0), (400.0, -95.0), (2**62, 3)]),
    "icrs2supergal": (qz.icrs2supergal, [(123.0, -45.0)]),
    "supergal2icrs": (qz.supergal2icrs, [(123.0, -45.0)]),
    "gal2supergal": (qz.gal2supergal, [(1.0, 2.0)]),
    "supergal2gal": (qz.supergal2gal, [(1.0, 2.0)]),
    "radec2gal": (qz.radec2gal, [(12.0, 30.0), (0, 0), (24, -90), (12.0, 30.0, 2000)]),
    "gal2radec": (qz.gal2radec, [(33.0, 44.0, 2000)]),
    "radec2ecl": (qz.radec2ecl, [(5.0, 10.0), (5.0, 10.0, 1950)]),
    "ecl2radec": (qz.ecl2radec, [(5.0, 10.0, 2100)]),
    "gal2ecl": (qz.gal2ecl, [(5.0, -10.0)]),
    "radec2azel": (qz.radec2azel, [(-35.25, -69.25, 12.0, -30.0, 2455818.5), (-35, -69, 0, 0, 2455818, 0.5)]),
    "azel2radec": (qz.azel2radec, [(-35.25, -69.25, 10.0, 45.0, 0.5, 2455818.0)]),
    "ecl2gal": (qz.ecl2gal, [(5.0, -10.0)]),
}


@pytest.mark.parametrize("name", FAST)
def test_plain_numbers_give_the_array_road_s_bits(name):
    f, cases = FAST[name]
    for args in cases + [(np.nan, 10.0) + cases[0][2:], (10.0, np.nan) + cases[0][2:]]:
        fast = f(*args)
        road = f(*[np.array(a) for a in args])  # 0-d arrays: the array road
        assert all(type(x) is np.float64 for x in fast), (name, args)
        for x, y in zip(fast, road):
            assert_same_bits(np.array([x]), [y], f"{name}{args}")


def test_plain_numbers_are_refused_as_arrays_are():
    with pytest.raises(ValueError, match=r"icrs2gal: dec_deg = 95.0 is outside -90 to 90"):
        qz.icrs2gal(10.0, 95.0)
    with pytest.raises(ValueError, match=r"radec2gal: ra_hours = 200.0 is outside 0 to 24 hours"):
        qz.radec2gal(200.0, 0.0)
    with pytest.raises(ValueError, match=r"the only equinox possible is 2000 \(radec2gal got 1950\)"):
        qz.radec2gal(1.0, 2.0, 1950)
    with pytest.raises(TypeError, match=r"equinox must be integers"):
        qz.radec2gal(1.0, 2.0, 2000.0)
    with pytest.raises(TypeError, match=r"ra_deg must be real numbers"):
        qz.icrs2gal(2**70, 0.0)  # beyond int64: an object array, refused
    assert qz.icrs2gal(True, 0.0) == qz.icrs2gal(1.0, 0.0)  # a bool takes the array road
