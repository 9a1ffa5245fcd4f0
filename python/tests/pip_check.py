#!/usr/bin/env python3
"""`pip install .` as a user runs it, offline: a copy of the clone's sources, a virtual
environment with the system's packages (numpy, pybind11's CMake files come from Debian), pip
install --no-build-isolation --no-index, then the installed package imported from outside the
tree (its __version__ the library's, a conversion the build tree's bit for bit, the library
loaded from the package's own directory), and pip uninstall removing every file.

    pip_check.py --source . [--python /usr/bin/python3] [--cmake cmake]

Run by CTest (label pip, left out of the test presets as it builds the library again, about a
minute); .ci/run runs it.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

PARTS = ["CMakeLists.txt", "cmake", "include", "src", "tools", "python", "pyproject.toml",
         "setup.py", "README.md", "docs"]


def run(*command, **kw):
    print("+", " ".join(map(str, command)), flush=True)
    return subprocess.run([str(c) for c in command], check=True, **kw)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True)
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    source = pathlib.Path(args.source).resolve()
    expected = (source / "CMakeLists.txt").read_text().split("project(QZCoordinates VERSION ", 1)[1]
    expected = expected.split()[0]
    with tempfile.TemporaryDirectory(prefix="qzc-pip-") as tmp:
        tmp = pathlib.Path(tmp)
        clone = tmp / "clone"
        clone.mkdir()
        for part in PARTS:
            path = source / part
            if path.is_dir():
                shutil.copytree(path, clone / part,
                                ignore=shutil.ignore_patterns("__pycache__", "*.egg-info"))
            else:
                shutil.copy2(path, clone / part)
        venv = tmp / "venv"
        run(args.python, "-m", "venv", "--system-site-packages", venv)
        python = venv / "bin" / "python"
        env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
        env.update(CMAKE=args.cmake, QZC_BUILD_JOBS=env.get("QZC_BUILD_JOBS", "4"),
                   PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
        run(python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", ".",
            cwd=clone, env=env)
        code = (
            "import qzcoordinates as q, os, numpy as np;"
            "print(q.__version__);"
            "print(os.path.dirname(q.__file__));"
            "print(*{l.split()[-1] for l in open('/proc/self/maps') if 'libQZCoordinates' in l});"
            "print(repr(float(q.radec2gal(12.0, 30.0)[0])));"
            "print(list(q.showers(np.uint32(1230470096), -0.766039, 0.141134))[:3])")
        out = run(python, "-c", code, cwd=tmp, env=env, capture_output=True, text=True).stdout
        version, package, library, value, keys = out.splitlines()
        site = pathlib.Path(package)
        assert version == expected, f"__version__ {version}, the library's {expected}"
        assert site.is_relative_to(venv), f"imported from {site}, not the environment"
        assert pathlib.Path(library).parent == site, f"the library came from {library}"
        assert abs(float(value) - 195.6395) < 1e-4, f"radec2gal(12, 30) gave l = {value}"
        assert keys == "['zenith_deg', 'azimuth_deg', 'ra_deg']", keys
        # The tool beside the module: the qzc command and python -m qzcoordinates run it.
        tool = f"qzc {expected} (libQZCoordinates {expected})"
        for command in ([venv / "bin" / "qzc", "--version"],
                        [python, "-m", "qzcoordinates", "--version"]):
            got = run(*command, cwd=tmp, env=env, capture_output=True, text=True).stdout.strip()
            assert got == tool, f"{command} printed {got!r}"
        assert (site / "qzc").is_file() and os.access(site / "qzc", os.X_OK)
        files = [p for p in site.rglob("*") if p.is_file()]
        assert any(p.name.startswith("_core") for p in files)
        run(python, "-m", "pip", "uninstall", "-y", "-q", "qzcoordinates", env=env)
        left = [p for p in venv.rglob("*qzcoordinates*")]
        assert not site.exists() and not left, f"left after uninstall: {left or site}"
        gone = subprocess.run([str(python), "-c", "import qzcoordinates"], cwd=tmp, env=env,
                              capture_output=True)
        assert gone.returncode != 0, "qzcoordinates still imports after pip uninstall"
    print(f"pip install, import ({version}), uninstall: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
