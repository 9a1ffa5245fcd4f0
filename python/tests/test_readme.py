"""The README's Python examples run as written and print what the README shows."""

import os
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


def test_the_readme_examples_print_what_the_readme_shows():
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    found = re.findall(r"<!-- python-example.*?-->\s*```python\n(.*?)```\s*```text\n(.*?)```", readme, re.S)
    assert found, "the README has no marked Python example followed by its output"
    for code, shown in found:
        run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
        assert run.stdout == shown
