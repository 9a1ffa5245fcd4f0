"""python -m qzcoordinates runs the qzc tool beside the module with the arguments given: its
output, its standard error and its exit status are the tool's own."""

import os
import subprocess
import sys

import pytest

import qzcoordinates as qz
from qzcoordinates import __main__ as entry

needs_tool = pytest.mark.skipif("QZC_TOOL" not in os.environ, reason="the qzc tool is not built")


def run(*command):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True)


@needs_tool
@pytest.mark.parametrize("args", [["--version"], ["time", "1000000000"], ["utm", "--", "89", "-69"],
                                  ["no-such-command"]])
def test_python_m_is_the_tool(args):
    ours = run(sys.executable, "-m", "qzcoordinates", *args)
    tool = run(os.environ["QZC_TOOL"], *args)
    assert (ours.returncode, ours.stdout, ours.stderr) == (tool.returncode, tool.stdout, tool.stderr)


@needs_tool
def test_the_version_is_the_module_s():
    assert run(sys.executable, "-m", "qzcoordinates", "--version").stdout.split()[:2] == \
        ["qzc", qz.__version__]


def test_a_missing_tool_is_one_line(tmp_path, monkeypatch):
    # Neither beside the module nor named nor on PATH: one line on standard error, status 2.
    monkeypatch.setattr(entry, "__file__", str(tmp_path / "__main__.py"))
    monkeypatch.setenv("QZC_TOOL", str(tmp_path / "none"))
    monkeypatch.setenv("PATH", str(tmp_path))
    assert entry.tool() is None
    assert entry.main(["--version"]) == 2


def test_pip_s_build_jobs_follow_the_cores_unless_told(monkeypatch):
    # setup.py read without running setup(): the job count it gives CMake.
    import pathlib
    import runpy
    setuptools = pytest.importorskip("setuptools")
    monkeypatch.setattr(setuptools, "setup", lambda **kwargs: None)
    source = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
    jobs = runpy.run_path(str(source / "setup.py"))["build_jobs"]
    assert jobs({}) == str(len(os.sched_getaffinity(0)))  # was 8 whatever the machine
    assert jobs({"QZC_BUILD_JOBS": "3"}) == "3"
    assert jobs({"QZC_BUILD_JOBS": ""}) == str(len(os.sched_getaffinity(0)))
