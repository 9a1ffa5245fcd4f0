#!/usr/bin/env python3
"""The Markdown pages of the C++ reference, made from the README and docs/*.md for Doxygen.

    make_pages.py SOURCE_DIR OUTPUT_DIR

Writes into OUTPUT_DIR:
  README.md       the README, the reference's main page;
  conventions.md  the README's section "Units, origins and senses" as a page of its own (the
                  README is its one source: nothing here is kept by hand);
  NAME.md         a copy of each docs/NAME.md.

Doxygen 1.9 gives a Markdown heading no anchor that a link can name, and reads a link to another
page's section as a plain URL. So every heading outside code blocks gets the label GitHub gives
it ({#slug}, prefixed by "readme-" or the page's name, as Doxygen's labels share one space
with its groups), and the links are rewritten:
"(#slug)" and "(docs/NAME.md#slug)" to "@ref" links, "(docs/NAME.md)" and "(docs/IMAGE.png)" to
the copies beside the page (Doxygen finds the images in IMAGE_PATH, docs/).
"""

import pathlib
import re
import sys

SECTION = "Units, origins and senses"
PAGES = ["accuracy", "accuracy-icrs", "exposure", "performance", "thread-safety", "architecture"]
FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*$")


def slug(title):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, blanks to hyphens."""
    text = re.sub(r"[`*_]", "", title).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def label_headings(lines, prefix):
    """Appends {#label} to every heading outside fenced code; returns the lines and the slugs."""
    out, seen, inside = [], {}, False
    for line in lines:
        if FENCE.match(line):
            inside = not inside
        match = None if inside else HEADING.match(line)
        if match and "{#" not in line:
            base = slug(match.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            name = base if count == 0 else f"{base}-{count}"
            # No code span in a heading: Doxygen's tree of pages would show its <tt> tags.
            title = match.group(2).replace("`", "")
            line = f"{match.group(1)} {title} {{#{prefix}{name}}}"
        out.append(line)
    return out


def rewrite_links(text, prefix):
    """Links of the README and of docs/ in the form Doxygen resolves."""
    def to_page(match):
        page, anchor = match.group(1), match.group(2)
        if anchor:
            return f"](@ref {page}-{anchor})"
        return f"]({page}.md)"

    text = re.sub(r"\]\((?:docs/)?(" + "|".join(map(re.escape, PAGES)) + r")\.md(?:#([\w-]+))?\)",
                  to_page, text)
    text = re.sub(r"\]\(#([\w-]+)\)", lambda m: f"](@ref {prefix}{m.group(1)})", text)
    text = re.sub(r"\]\(docs/([\w.-]+\.png)\)", r"](\1)", text)
    return text


def section(readme, title):
    """The lines of the README's section `## title`, up to the next heading of its level."""
    lines = readme.splitlines()
    start = lines.index(f"## {title}")
    end = next((k for k in range(start + 1, len(lines)) if lines[k].startswith("## ")), len(lines))
    return lines[start + 1:end]


def main():
    source, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    output.mkdir(parents=True, exist_ok=True)
    readme = (source / "README.md").read_text(encoding="utf-8")

    lines = label_headings(readme.splitlines(), "readme-")
    (output / "README.md").write_text(rewrite_links("\n".join(lines) + "\n", "readme-"),
                                      encoding="utf-8")

    body = label_headings(section(readme, SECTION), "conventions-")
    page = [f"# {SECTION} {{#conventions}}", "",
            "The one table of every function's units, angle origins and senses; it is the "
            "README's section of the same name.", ""] + body
    (output / "conventions.md").write_text(rewrite_links("\n".join(page) + "\n", "readme-"),
                                           encoding="utf-8")

    for name in PAGES:
        text = (source / "docs" / f"{name}.md").read_text(encoding="utf-8").splitlines()
        first = HEADING.match(text[0])
        text[0] = f"# {first.group(2)} {{#{name}}}"
        lines = [text[0]] + label_headings(text[1:], f"{name}-")
        (output / f"{name}.md").write_text(rewrite_links("\n".join(lines) + "\n", f"{name}-"),
                                           encoding="utf-8")


if __name__ == "__main__":
    main()
