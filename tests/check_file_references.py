"""Every file that a comment or a document names exists.

Scans the sources, the tests, the tools, the Python module and the documents for paths of the
tree (src/..., tests/..., docs/..., and the others at the top) and for the bare names of the
project's own files (SiteFrame.cpp, test_exposure.cpp, cmd_local.cpp, ...), and fails naming
each one that no file of the tree answers. A path may be written from the top of the tree,
from the directory of the file that names it, or from one of the top directories (the map of
the tree names python/bench/bench_python.py as bench/bench_python.py in the row of python/);
"src/TimeScale.*" names the files that begin so. Names that an #include <...> gives are the
system's; a name made by the build from NAME.in counts as NAME.in, and a program or library
that the CMakeLists.txt of its directory adds (tools/qzc/qzc) as made.

Usage: python3 check_file_references.py SOURCE_DIR
"""
import os
import re
import sys

TOP = ("src", "include", "tests", "bench", "docs", "tools", "python", "examples", "cmake", "fuzz")
SCANNED = (".cpp", ".h", ".py", ".md", ".cmake", ".dox", ".txt", ".in", ".toml")
SKIPPED_DIRS = (".git", "__pycache__")

PATH = re.compile(r"(?<![\w./-])((?:%s)/[\w./+-]*[\w/])(\.\*)?" % "|".join(TOP))
# The project's own file names: CamelCase units and headers, and the test_, bench_ and cmd_
# files of the tests, benchmarks and tool.
BARE = re.compile(r"(?<![\w./-])((?:[A-Z][\w-]*|(?:test|bench|cmd)_[\w-]+)\.(?:cpp|h|py|md|dox))"
                  r"(?![\w/-])")
INCLUDE = re.compile(r"#include\s*<([^>]+)>")


def tree(root):
    for directory, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith("build") and d not in SKIPPED_DIRS]
        for name in names:
            yield os.path.join(directory, name)


def main(root):
    every = list(tree(root))
    names = {os.path.basename(p) for p in every}
    scanned = [p for p in every
               if p.endswith(SCANNED) and not os.path.basename(p).startswith(".")]
    texts = {p: open(p, encoding="utf-8", errors="replace").read() for p in scanned}
    system = {os.path.basename(m) for t in texts.values() for m in INCLUDE.findall(t)}

    def exists(path, glob, where):
        bases = [root, os.path.dirname(where)] + [os.path.join(root, t) for t in TOP]
        for base in bases:
            full = os.path.normpath(os.path.join(base, path))
            if glob:
                folder, stem = os.path.split(full)
                if os.path.isdir(folder) and any(n.startswith(stem + ".")
                                                 for n in os.listdir(folder)):
                    return True
            elif os.path.exists(full) or os.path.exists(full + ".in") or built(full):
                return True
        return False

    def built(full):
        """A program or library the CMakeLists.txt of its directory makes (tools/qzc/qzc)."""
        folder, name = os.path.split(full)
        lists = os.path.join(folder, "CMakeLists.txt")
        return os.path.isfile(lists) and re.search(
            r"add_(?:executable|library)\(\s*%s\b" % re.escape(name),
            open(lists, encoding="utf-8", errors="replace").read()) is not None

    missing = []
    for where, text in sorted(texts.items()):
        shown = os.path.relpath(where, root)
        for number, line in enumerate(text.splitlines(), 1):
            for m in PATH.finditer(line):
                path = m.group(1).rstrip(".")
                stem = os.path.basename(path.rstrip("/")).split(".")[0]
                if any(c in path for c in "*{<$") or stem.isupper():  # a pattern, a placeholder
                    continue
                if not exists(path, m.group(2) is not None, where):
                    missing.append(f"{shown}:{number}: {path}")
            for m in BARE.finditer(line):
                name = m.group(1)
                if name in names or name + ".in" in names or name in system:
                    continue
                if name.split(".")[0].isupper():  # a placeholder: NAME.md, IMAGE.png
                    continue
                missing.append(f"{shown}:{number}: {name}")
    for line in missing:
        print(line)
    print(f"{len(texts)} files scanned, {len(missing)} names of files that do not exist")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
