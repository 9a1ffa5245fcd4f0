"""The Python examples of the README and of docs/ run as written and print what they show."""

import os
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


EXAMPLE = re.compile(r"<!-- python-example.*?-->\s*```python\n(.*?)```\s*```text\n(.*?)```", re.S)


def test_the_examples_print_what_the_pages_show():
    pages = [SOURCE / "README.md"] + sorted((SOURCE / "docs").glob("*.md"))
    found = {page.name: EXAMPLE.findall(page.read_text(encoding="utf-8")) for page in pages}
    assert found["README.md"], "the README has no marked Python example followed by its output"
    assert found["python.md"], "docs/python.md has no marked Python example followed by its output"
    for name, examples in found.items():
        for code, shown in examples:
            run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                 check=True)
            assert run.stdout == shown, f"{name}: an example prints otherwise than shown"


LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*```.*?^\s*```", re.S | re.M)


def anchors(page):
    """The anchors GitHub gives the headings of a page outside its code blocks."""
    text = FENCE.sub("", page.read_text(encoding="utf-8"))
    titles = re.findall(r"^#{1,6}\s+(.*?)\s*$", text, re.M)
    return {re.sub(r"[^\w\- ]", "", re.sub(r"[`*_]", "", t).lower()).replace(" ", "-")
            for t in titles}


def test_every_link_of_the_pages_names_a_file_and_heading_that_exist():
    pages = [SOURCE / "README.md"] + sorted((SOURCE / "docs").glob("*.md"))
    broken = []
    for page in pages:
        for target in LINK.findall(FENCE.sub("", page.read_text(encoding="utf-8"))):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            named = (page.parent / path).resolve() if path else page
            if not named.exists():
                broken.append(f"{page.name}: {target} (no such file)")
            elif anchor and named.suffix == ".md" and anchor not in anchors(named):
                broken.append(f"{page.name}: {target} (no such heading)")
    assert not broken, "\n".join(broken)
