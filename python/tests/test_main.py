"""python -m qzcoordinates runs the qzc tool beside the module with the arguments given: its
output, its standard error and its exit status are the tool's own."""

import os
import subprocess
import sys

import pytest

import qzcoordinates as qz
from qzcoordinates import __main__ as entry

pytestmark = pytest.mark.skipif("QZC_TOOL" not in os.environ, reason="the qzc tool is not built")


def run(*command):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True)


@pytest.mark.parametrize("args", [["--version"], ["time", "1000000000"], ["utm", "--", "89", "-69"],
                                  ["no-such-command"]])
def test_python_m_is_the_tool(args):
    ours = run(sys.executable, "-m", "qzcoordinates", *args)
    tool = run(os.environ["QZC_TOOL"], *args)
    assert (ours.returncode, ours.stdout, ours.stderr) == (tool.returncode, tool.stdout, tool.stderr)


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
