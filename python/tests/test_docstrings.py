"""The Examples of every public docstring of qzcoordinates run and print what they show.

Each public function, class and method (the package's __all__ and the classes' members) is one
doctest; numpy's print options are fixed so that the outputs do not depend on the user's."""

import doctest
import inspect
import os

import numpy as np
import pytest

import qzcoordinates as qz


def _documented():
    """(name, object) of every public entity whose docstring is checked."""
    found = [("qzcoordinates", qz)]
    for name in qz.__all__:
        obj = getattr(qz, name)
        found.append((name, obj))
        if inspect.isclass(obj) and obj.__module__.startswith("qzcoordinates"):
            for member, value in vars(obj).items():
                if not member.startswith("_") and getattr(value, "__doc__", None):
                    found.append((f"{name}.{member}", value))
    try:
        import qzcoordinates.dask as qzd  # optional: needs python3-dask
    except ImportError:
        return found
    found += [(f"dask.{name}", getattr(qzd, name)) for name in qzd.__all__]
    return found


ENTITIES = _documented()
# Constants, the global instance and the warning class carry no examples of their own.
PLAIN = {"WGS84", "QuarnUTMZone", "gQZSky", "LeapExpiryWarning", "EarthOrientationWarning"}
# Their printed numbers are those of the ICRS road with astropy's bundled IERS series in use
# (the default where python3-astropy is installed): the test puts that series in use.
NEEDS_EOP = {"showers", "sky2local", "azel2icrs", "quarn2icrs", "icrs2quarn", "scramble"}
# Their examples need healpy (optional: the module works without it).
NEEDS_HEALPY = {"exposure_map", "counts_map", "smooth_map", "excess_maps", "significance_map",
                "dipole", "power_spectrum", "write_map", "read_map", "report"}
FLAGS = doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS


def _examples(name, obj):
    doc = getattr(obj, "__doc__", None) or ""
    return doctest.DocTestParser().get_doctest(doc, {}, name, None, 0)


@pytest.mark.parametrize("name, obj", ENTITIES, ids=[n for n, _ in ENTITIES])
def test_the_examples_run_and_print_what_they_show(name, obj, tmp_path, monkeypatch):
    if name in NEEDS_HEALPY:
        pytest.importorskip("healpy", reason="healpy (python3-healpy) is not installed")
    if name == "skymap":
        pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")
    if name in NEEDS_EOP:
        iers = pytest.importorskip("astropy.utils.iers", reason="astropy (python3-astropy) is not installed")
        qz.load_eop(iers.IERS_B_FILE)  # the table the examples' numbers were drawn with
    monkeypatch.chdir(tmp_path)  # an example that writes a file writes it here
    test = _examples(name, obj)
    test.globs = {"np": np, "qz": qz}
    saved = np.get_printoptions()
    np.set_printoptions(precision=6, suppress=True, linewidth=75, legacy=False)
    try:
        runner = doctest.DocTestRunner(optionflags=FLAGS)
        runner.run(test)
        outcome = runner.summarize(verbose=False)
    finally:
        np.set_printoptions(**saved)
        qz.load_eop()
    assert outcome.failed == 0, f"{name}: {outcome.failed} of {outcome.attempted} examples fail"


def test_every_public_function_and_class_shows_an_example():
    missing = [name for name, obj in ENTITIES
               if ("." not in name or name.startswith("dask.")) and name not in PLAIN and name != "qzcoordinates"
               and not _examples(name, obj).examples]
    assert missing == []


def test_every_public_function_has_numpy_sections():
    # Returns and Examples everywhere; Parameters wherever the call takes any.
    def complete(doc):
        takes = "()" not in doc.splitlines()[0]
        return ("Returns\n" in doc and "Examples\n" in doc
                and (not takes or "Parameters\n" in doc))

    lacking = [name for name, obj in ENTITIES
               if ("." not in name or name.startswith("dask.")) and name not in PLAIN and name != "qzcoordinates"
               and not inspect.isclass(obj) and not complete(obj.__doc__)]
    assert lacking == []
