#!/usr/bin/env python3
"""The `$ qzc ...` samples of the pages print what the pages show.

A sample is a fenced block whose first line starts with "$ ": each "$ " line is a shell command,
the lines after it (up to the next "$ " line or the fence) what it prints, standard output first,
then standard error. Every command of a page runs in order in one scratch directory (a command
may write a file that a later one reads), with `examples` there naming the tree's, the built
qzc first on PATH and the environment's own tables left out (QZC_EOP, QZC_LEAP_SECONDS), so
that the build's defaults answer, as the pages say. Nothing is normalised: the progress and
summary lines, the only output that depends on time, go to a terminal only. Run by CTest as
doc_samples:

    doc_samples_check.py --qzc build/default/tools/qzc/qzc --source . docs/command-line.md ...
"""
import argparse
import difflib
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```[^\n]*\n(.*?)^```", re.S | re.M)


def samples(text):
    """(command, expected output) of every sample of a page, in order."""
    found = []
    for block in FENCE.findall(text):
        if not block.startswith("$ "):
            continue
        for chunk in re.split(r"^\$ ", block, flags=re.M)[1:]:
            command, _, shown = chunk.partition("\n")
            found.append((command, shown))
    return found


def run(command, cwd, env):
    done = subprocess.run(["sh", "-c", command], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=120)
    return done.stdout + done.stderr, done.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qzc", required=True, help="the qzc executable")
    parser.add_argument("--source", required=True, help="the source tree (its examples/)")
    parser.add_argument("pages", nargs="+", help="the pages, relative to --source")
    args = parser.parse_args()
    source = pathlib.Path(args.source).resolve()
    env = {k: v for k, v in os.environ.items() if k not in ("QZC_EOP", "QZC_LEAP_SECONDS")}
    env["PATH"] = str(pathlib.Path(args.qzc).resolve().parent) + os.pathsep + env.get("PATH", "")
    env["LC_ALL"] = "C.UTF-8"
    failures = 0
    for page in args.pages:
        found = samples((source / page).read_text(encoding="utf-8"))
        if not found:
            print(f"{page}: no `$ qzc` sample", file=sys.stderr)
            failures += 1
            continue
        with tempfile.TemporaryDirectory() as scratch:
            os.symlink(source / "examples", pathlib.Path(scratch) / "examples")
            for command, shown in found:
                printed, status = run(command, scratch, env)
                if printed == shown:
                    continue
                failures += 1
                diff = "".join(difflib.unified_diff(shown.splitlines(True), printed.splitlines(True),
                                                    "the page", "printed"))
                print(f"{page}: `$ {command}` (exit status {status}) prints otherwise than "
                      f"shown:\n{diff}", file=sys.stderr)
        print(f"{page}: {len(found)} samples checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
