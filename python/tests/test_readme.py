"""The README's Python example runs as written and prints what the README shows."""

import os
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(os.environ.get("QZC_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


def test_the_readme_example_prints_what_the_readme_shows():
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    found = re.search(r"<!-- python-example.*?-->\s*```python\n(.*?)```\s*```text\n(.*?)```", readme, re.S)
    assert found, "the README has no marked Python example followed by its output"
    code, shown = found.groups()
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert run.stdout == shown
