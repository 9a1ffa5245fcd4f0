"""python -m qzcoordinates: the qzc tool, with the arguments given (python -m qzcoordinates
showers examples/showers.csv, python -m qzcoordinates --version). pip installs the tool beside
the module and a `qzc` command that comes here; a build tree links it there too."""

import os
import pathlib
import shutil
import sys


def _is_program(path):
    # A compiled program, not a script (pip's `qzc` command is a script that comes back here).
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF" and os.access(path, os.X_OK)
    except OSError:
        return False


def tool():
    """The path of the qzc program: beside the module, else QZC_TOOL, else a qzc on PATH; or
    None."""
    for candidate in (pathlib.Path(__file__).resolve().parent / "qzc", os.environ.get("QZC_TOOL"),
                      shutil.which("qzc")):
        if candidate and _is_program(candidate):
            return str(candidate)
    return None


def main(argv=None):
    args = sys.argv[1:] if argv is None else list(argv)
    path = tool()
    if path is None:
        print("qzcoordinates: the qzc tool is not installed beside the module (pip install . "
              "puts it there; or name it with QZC_TOOL)", file=sys.stderr)
        return 2
    sys.stdout.flush()
    sys.stderr.flush()
    os.execv(path, ["qzc", *args])
    return 0  # not reached: the process is qzc's now


if __name__ == "__main__":
    sys.exit(main())
