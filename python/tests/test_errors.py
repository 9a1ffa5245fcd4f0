"""Errors name the problem: an unknown keyword, a missing argument or DataFrame column, a unit
text the record does not know; pybind11's "incompatible function arguments" list of overloads
never reaches a user, and every public function has a real signature."""

import inspect

import numpy as np
import pytest

import qzcoordinates as qz

GPS = 1000000000
PUBLIC_FUNCTIONS = [n for n in qz.__all__
                    if callable(getattr(qz, n)) and not isinstance(getattr(qz, n), type)]


@pytest.mark.parametrize("call, message", [
    (lambda: qz.showers(GPS, 0.1, 0.0, foo=1), r"^showers\(\): got an unexpected keyword argument 'foo'$"),
    (lambda: qz.showers(GPS, 0.1), r"^showers\(\): missing a required argument: 'v'$"),
    (lambda: qz.scramble([GPS] * 3, 0.1, 0.1, n=2), r"^scramble\(\): missing a required argument: 'seed'$"),
    (lambda: qz.sky2local(GPS, 10.0, 20.0, frme="icrs"), r"unexpected keyword argument 'frme'"),
    (lambda: qz.icrs2gal(10.0), r"^icrs2gal\(\) missing 1 required positional argument: 'dec_deg'$"),
    (lambda: qz.icrs2gal(10.0, 20.0, ra=1), r"^icrs2gal\(\) got an unexpected keyword argument 'ra'$"),
    (lambda: qz.LLtoUTM(-35.0, -69.0), r"missing 1 required positional argument: 'lon_deg'"),
    (lambda: qz.exposure_at(10.0, 20.0, 60.0, [(GPS, GPS + 60)], "icrs"), r"takes 4 positional arguments"),
])
def test_a_wrong_call_is_named_in_python_s_own_words(call, message):
    with pytest.raises(TypeError, match=message) as error:
        call()
    assert "incompatible function arguments" not in str(error.value)


def test_a_missing_dataframe_column_is_named():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"gps": [GPS], "v": [0.1]})
    with pytest.raises(TypeError, match=r"^showers: the DataFrame has no column 'u' .*its columns: gps, v$"):
        qz.showers(frame)
    with pytest.raises(TypeError, match=r"scramble: the DataFrame has no keyword argument 'n'"):
        qz.scramble(pd.DataFrame({"gps": [GPS], "u": [0.1], "v": [0.1]}))
    with pytest.raises(TypeError, match=r"showers\(\) got an unexpected keyword argument 'foo'"):
        qz.showers(pd.DataFrame({"gps": [GPS], "u": [0.1], "v": [0.1]}), foo=1)


def test_a_nullable_float_column_reads_na_as_nan():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"gps": [GPS, GPS], "u": [0.1, 0.2],
                          "v": pd.array([0.1, None], dtype="Float64")})
    sky = qz.showers(frame, as_frame=True)
    plain = qz.showers([GPS, GPS], [0.1, 0.2], [0.1, np.nan])
    np.testing.assert_array_equal(sky["ra_deg"].to_numpy(), plain["ra_deg"])
    assert np.isnan(sky["ra_deg"].iloc[1]) and np.isfinite(sky["ra_deg"].iloc[0])
    zenith = qz.sky2local(pd.Series([GPS, GPS], dtype="Float64"),
                          ra_deg=pd.Series([10.0, None], dtype="Float64"), dec_deg=20.0)[0]
    assert np.isfinite(zenith[0]) and np.isnan(zenith[1])


@pytest.mark.parametrize("name", PUBLIC_FUNCTIONS)
def test_every_public_function_has_its_signature(name):
    function = getattr(qz, name)
    parameters = inspect.signature(function).parameters  # raised ValueError for compiled ones
    head = (function.__doc__ or "").split("\n", 1)[0]
    if head.startswith(name + "("):  # the docstring's call is the signature
        names = [p.split("=")[0].split(":")[0].strip(" *") for p in
                 head[len(name) + 1:head.rindex(") ->")].split(",")]
        assert [n for n in names if n] == list(parameters)


@pytest.mark.parametrize("unit, degrees", [("deg", True), ("degrees", True), ("rad", False),
                                           ("radians", False)])
def test_the_record_takes_the_unit_texts_it_knows(unit, degrees):
    s = qz.TShowerParams()
    s.fU, s.fV = 0.5, 0.0
    assert s.Theta(unit) == pytest.approx(30.0 if degrees else np.pi / 6)


@pytest.mark.parametrize("method", ["Theta", "Phi", "LocalTheta", "LocalPhi", "dTheta", "dPhi"])
def test_the_record_refuses_a_unit_text_it_would_read_as_radians(method):
    # C++ reads any text without "deg" as radians: "DEG" gave 0.5236 for 30 degrees.
    with pytest.raises(ValueError, match=r"TShowerParams\.%s: unit 'DEG' is neither degrees" % method):
        getattr(qz.TShowerParams(), method)("DEG")
