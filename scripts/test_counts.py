#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Counts a CTest run's tests from its JUnit file.

    scripts/test_counts.py BUILD_DIR

Reads BUILD_DIR/junit.xml, which the test presets have CTest write
(outputJUnitFile), and the labels of BUILD_DIR's tests (ctest
--show-only=json-v1), and prints a line for the run and one for each label,
fields separated by spaces:

    all PASSED FAILED SECONDS
    label NAME PASSED SECONDS

SECONDS adds up the tests' own times. Exits 1 when the file is missing or
names no test.
"""
import argparse
import json
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def labels(build):
    """Maps each test's name to its labels."""
    shown = subprocess.run(
        ["ctest", "--test-dir", str(build), "--show-only=json-v1"],
        check=True, capture_output=True, text=True).stdout
    names = {}
    for test in json.loads(shown).get("tests", []):
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                names[test["name"]] = prop["value"]
    return names


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", metavar="BUILD_DIR", type=pathlib.Path,
                        nargs="?")
    args = parser.parse_args()
    if args.build is None:
        parser.error("a BUILD_DIR is needed")
    junit = args.build / "junit.xml"
    try:
        cases = ElementTree.parse(junit).getroot().iter("testcase")
        cases = [(c.get("name"), c.get("status"), float(c.get("time", 0)))
                 for c in cases]
    except (OSError, ElementTree.ParseError) as e:
        print(f"test_counts: {junit}: {e}", file=sys.stderr)
        return 1
    if not cases:
        print(f"test_counts: {junit} names no test", file=sys.stderr)
        return 1
    by_label = {}
    names = labels(args.build)
    for name, status, seconds in cases:
        for label in names.get(name, []):
            n, s = by_label.get(label, (0, 0.0))
            by_label[label] = (n + (status == "run"), s + seconds)
    passed = sum(status == "run" for _, status, _ in cases)
    print(f"all {passed} {len(cases) - passed} "
          f"{sum(s for _, _, s in cases):.2f}")
    for label in sorted(by_label):
        n, s = by_label[label]
        print(f"label {label} {n} {s:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
