#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a test of the build folder given has no time limit (CTest's TIMEOUT property).

    python3 tools/test_limits.py BUILD_DIR

A test without one that hangs holds the whole run up until CI gives up on it.
"""
import json
import subprocess
import sys


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    listing = subprocess.run(
        ["ctest", "--test-dir", sys.argv[1], "--show-only=json-v1"],
        check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing).get("tests", [])
    unlimited = [t["name"] for t in tests
                 if not any(p.get("name") == "TIMEOUT" for p in t.get("properties", []))]
    for name in unlimited:
        print(f"test without a time limit: {name}", file=sys.stderr)
    if not tests:
        print("no tests found", file=sys.stderr)
        return 1
    return 1 if unlimited else 0


if __name__ == "__main__":
    sys.exit(main())
