"""The build of `pip install .`: CMake builds libQZCoordinates and the extension qzcoordinates._core
(no tests, tools or benchmarks) and installs both into a staging folder, the library beside the
module (QZC_PYTHON_BUNDLE_LIBRARY, RPATH $ORIGIN); their files are then put into the package.
The version is the library's (project() in CMakeLists.txt), which __version__ gives at run time.

Environment: CMAKE (the cmake to run), QZC_CMAKE_ARGS (more -D arguments, split at blanks),
QZC_BUILD_JOBS (parallel jobs of the build; by default the cores this process may run on).
The qzc tool is built too and put beside the module, where `python -m qzcoordinates` and the
`qzc` command pip installs (pyproject.toml) run it.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(QZCoordinates VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)


def build_jobs(environ=os.environ):
    """The parallel jobs of the CMake build: QZC_BUILD_JOBS, else the cores this process may
    run on (its CPU affinity, which taskset and containers narrow)."""
    return environ.get("QZC_BUILD_JOBS") or str(len(os.sched_getaffinity(0)))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        temp = pathlib.Path(self.build_temp).resolve()
        build, stage = temp / "cmake", temp / "stage"
        cmake = os.environ.get("CMAKE", "cmake")
        configure = [cmake, "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DQZC_PYTHON=ON", "-DQZC_PYTHON_BUNDLE_LIBRARY=ON",
                     "-DQZC_PYTHON_INSTALL_DIR=python", "-DQZC_BUILD_TESTS=OFF",
                     "-DQZC_BUILD_TOOLS=ON", "-DQZC_BUILD_BENCHMARKS=OFF",
                     "-DQZC_BUILD_EXAMPLES=OFF", f"-DPython3_EXECUTABLE={sys.executable}"]
        configure += os.environ.get("QZC_CMAKE_ARGS", "").split()
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", str(build), "-j", build_jobs()], check=True)
        if stage.exists():
            shutil.rmtree(stage)
        subprocess.run([cmake, "--install", str(build), "--prefix", str(stage)], check=True)
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent
        package.mkdir(parents=True, exist_ok=True)
        # The compiled files: the extension, the qzc tool, and the library under its soname (the
        # name the extension asks for; a wheel holds no symbolic links, so the link's file is
        # copied).
        for path in (stage / "python" / "qzcoordinates").iterdir():
            if path.name.startswith("_core") or path.name == "qzc" or path.is_symlink():
                shutil.copy2(path, package / path.name)


setup(version=VERSION, ext_modules=[Extension("qzcoordinates._core", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
