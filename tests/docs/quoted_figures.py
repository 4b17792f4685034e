"""Checks that every measured figure the README and docs/ quote from a recorded run is in
that run's file, so that a page cannot drift from its results.

A quotation is marked by a comment line naming the file:

    <!-- figures: bench/results/after.txt -->

and runs to the next blank line (a table or a paragraph). Every decimal figure in it (a number
with a fractional part: times, ratios) must occur in the file as a number of its own; whole
numbers (sizes, bit lengths, counts) are not figures, and a number after ≤ or ≥ is a goal: neither
is checked. A marker naming a
file that does not exist fails too.

Usage: quoted_figures.py SOURCE_DIR"""

import pathlib
import re
import sys

MARKER = re.compile(r"^<!-- figures: (\S+) -->$")
FIGURE = re.compile(r"(?<![\w.])\d+\.\d+(?![\w.])")
GOAL = re.compile(r"[≤≥]\s*\d+(\.\d+)?")


def quotations(text):
    """(line number, results file, the quoted lines) for each marker of a page."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        m = MARKER.match(line.strip())
        if not m:
            continue
        block = []
        for quoted in lines[i + 1:]:
            if not quoted.strip():
                break
            block.append(quoted)
        yield i + 1, m.group(1), block


def main():
    source = pathlib.Path(sys.argv[1])
    pages = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    passed = failed = 0
    for page in pages:
        for line, name, block in quotations(page.read_text(encoding="utf-8")):
            results = source / name
            where = f"{page.relative_to(source)} line {line}"
            if not results.is_file():
                print(f"FAIL: {where} quotes {name}, which does not exist")
                failed += 1
                continue
            recorded = set(FIGURE.findall(results.read_text(encoding="utf-8")))
            quoted = GOAL.sub("", "\n".join(block))
            missing = [f for f in FIGURE.findall(quoted) if f not in recorded]
            if not block or missing:
                print(f"FAIL: {where}: not in {name}: {', '.join(missing) or 'nothing quoted'}")
                failed += 1
            else:
                passed += 1
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
