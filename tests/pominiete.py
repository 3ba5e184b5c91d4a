#!/usr/bin/env python3
"""Prints why each skipped test of the last CTest run was skipped, one line each, from that
run's log: CTest itself shows only that a test was skipped.

Usage: pominiete.py BUILD_DIRECTORY
"""

import os
import re
import sys


def reasons(log):
    """(test name, reason) for each skipped test of the log, in the log's order."""
    found = []
    for block in re.split(r"\n-{58}\n\n", log):
        name = re.search(r"^\d+/\d+ Test: (.+)$", block, re.MULTILINE)
        if name is None or "Skip regular expression found in output" not in block:
            continue
        # GoogleTest: the line after "file:line: Skipped" up to the "[  SKIPPED ]" line.
        why = re.search(r": Skipped\n(.*?)\n(?:Google Test trace:|\[  SKIPPED \])", block,
                        re.DOTALL)
        text = " ".join(why.group(1).split()) if why and why.group(1).strip() else "no reason given"
        found.append((name.group(1), text))
    return found


def main():
    path = os.path.join(sys.argv[1], "Testing", "Temporary", "LastTest.log")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            log = f.read()
    except OSError:
        return 0
    for name, why in reasons(log):
        print(f"Skipped {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
