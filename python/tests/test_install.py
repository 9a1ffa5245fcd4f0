"""The installed package works on its own: installed into a prefix that is then moved, it
imports with only its site-packages directory on the path and finds the library by its RPATH."""

import os
import pathlib
import subprocess
import sys

import pytest

import qzcoordinates as qz

NEEDED = ("QZC_BUILD_DIR", "QZC_PYTHON_INSTALL_DIR", "QZC_CMAKE")


@pytest.mark.skipif(any(k not in os.environ for k in NEEDED), reason="run by CTest, which names the build tree")
def test_the_installed_package_imports_from_a_moved_prefix(tmp_path):
    stage = tmp_path / "stage"
    subprocess.run([os.environ["QZC_CMAKE"], "--install", os.environ["QZC_BUILD_DIR"], "--prefix", str(stage)],
                   check=True, capture_output=True)
    prefix = tmp_path / "moved"
    stage.rename(prefix)
    site = prefix / os.environ["QZC_PYTHON_INSTALL_DIR"]
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(site)
    code = ("import qzcoordinates as q; print(q.__file__); print(repr(q.radec2gal(12.0, 30.0)[0]));"
            "print(*{line.split()[-1] for line in open('/proc/self/maps') if 'libQZCoordinates' in line})")
    run = subprocess.run([sys.executable, "-c", code], env=env, cwd=tmp_path, check=True, capture_output=True,
                         text=True)  # not the build tree, which -c would put first on the path
    where, value, library = run.stdout.splitlines()
    assert pathlib.Path(where).is_relative_to(site)
    assert pathlib.Path(library).is_relative_to(prefix), "the module loaded a library outside the prefix"
    assert not list(prefix.rglob("_scalar*")), "the tests' scalar reference was installed"
    assert value == repr(qz.radec2gal(12.0, 30.0)[0])
