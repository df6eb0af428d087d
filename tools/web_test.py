#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs tovix-table.js (the command line compiled to WebAssembly) under node and the native
tovix-table on a table of cases and fails unless both give the same stdout, stderr and exit
status, byte for byte. tools/web.sh --test runs it after the build (CI's web stage).

Left out: the cases that need a save's file time set on purpose (a save written moments ago,
which a read waits for; a time in the future): emscripten's file system under node keeps whole
seconds where the native program sees nanoseconds, so those cannot be made alike. The history
dated by file times is in, with times set to whole seconds.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIME_LIMIT = 120  # seconds for one run of either program


def make_fixtures(work: str) -> None:
    examples = os.path.join(ROOT, "examples")
    for name in ("sample.eug", "sample-later.eug"):
        shutil.copy(os.path.join(examples, name), work)
    os.makedirs(os.path.join(work, "config"))
    shutil.copy(os.path.join(examples, "config", "text.csv"), os.path.join(work, "config"))
    with open(os.path.join(work, "sample.eug"), "rb") as f:
        sample = f.read()
    with open(os.path.join(work, "lf.eug"), "wb") as f:
        f.write(sample.replace(b"\r\n", b"\n"))
    with open(os.path.join(work, "notasave.eug"), "wb") as f:
        f.write(b"hello\r\n")
    with open(os.path.join(work, "empty.eug"), "wb") as f:
        pass
    with open(os.path.join(work, "nul.eug"), "wb") as f:
        f.write(sample[:2000] + b"\0" + sample[2000:])
    with open(os.path.join(work, "badfigure.eug"), "wb") as f:
        at = sample.index(b"badboy = ")
        f.write(sample[:at] + b"badboy = x1" + sample[at + 10:])
    # A save without a game date in its header: the history is dated by file times.
    with open(os.path.join(work, "nodate.eug"), "wb") as f:
        start = sample.index(b"\tdate = {")
        end = sample.index(b"\r\n", start) + 2
        f.write(sample[:start] + sample[end:])
    os.makedirs(os.path.join(work, "folder.eug"))
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_sample.py"), "--out",
                    os.path.join(work, "campaign"), "--campaign", "3"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_sample.py"), "--countries",
                    "20000", "--save", os.path.join(work, "many.eug"), "--names",
                    os.path.join(work, "many.csv")], check=True, stdout=subprocess.DEVNULL)
    # Whole seconds, long past: no read waits for a writer, and both programs see one time.
    for dirpath, _, files in os.walk(work):
        for i, name in enumerate(sorted(files)):
            t = 1700000000 + i * 3600
            os.utime(os.path.join(dirpath, name), (t, t))


CASES = [
    ("aligned", ["sample.eug"]),
    ("aligned, names", ["--names", "config/text.csv", "sample.eug"]),
    ("tsv", ["--tsv", "sample.eug"]),
    ("csv", ["--csv", "sample.eug"]),
    ("tsv utf8", ["--tsv", "--utf8", "sample.eug"]),
    ("csv utf8, names", ["--csv", "--utf8", "--names", "config/text.csv", "sample.eug"]),
    ("decimal comma", ["--decimal", ",", "sample.eug"]),
    ("csv decimal comma", ["--csv", "--decimal", ",", "sample.eug"]),
    ("presses", ["--tsv", "--sort", "Treasury", "--sort", "Treasury", "--sort", "3",
                 "--sort", "Country", "sample.eug"]),
    ("every column pressed", ["--csv"] + sum((["--sort", str(c)] for c in range(12)), [])
     + ["sample.eug"]),
    ("marks", ["--mark", "MIN", "--mark", "alh", "--sort", "Inflation", "sample.eug"]),
    ("since", ["--since", "sample.eug", "sample-later.eug"]),
    ("since tsv", ["--tsv", "--since", "sample.eug", "sample-later.eug"]),
    ("since csv marked", ["--csv", "--utf8", "--mark", "MIN", "--since", "sample.eug",
                          "sample-later.eug"]),
    ("since reversed", ["--since", "sample-later.eug", "sample.eug"]),
    ("history", ["--history", "sample-later.eug", "sample.eug"]),
    ("history tsv", ["--history", "--tsv", "campaign/campaign-3.eug", "campaign/campaign-1.eug",
                     "campaign/campaign-2.eug"]),
    ("history column", ["--history", "--column", "Treasury", "campaign/campaign-2.eug",
                        "campaign/campaign-1.eug", "campaign/campaign-3.eug"]),
    ("history csv column", ["--history", "--csv", "--column", "Inflation", "sample.eug",
                            "sample-later.eug"]),
    ("history by file time", ["--history", "nodate.eug", "sample.eug"]),
    ("history, copies and failures", ["--history", "sample.eug", "./sample.eug", "missing.eug",
                                      "notasave.eug", "sample-later.eug"]),
    ("LF line ends", ["--tsv", "lf.eug"]),
    ("20,000 countries", ["--tsv", "--names", "many.csv", "many.eug"]),
    ("20,000 countries aligned", ["--sort", "Treasury", "--names", "many.csv", "many.eug"]),
    ("no such file", ["missing.eug"]),
    ("a folder", ["folder.eug"]),
    ("not a save", ["notasave.eug"]),
    ("empty", ["empty.eug"]),
    ("NUL byte", ["--tsv", "nul.eug"]),
    ("bad figure", ["badfigure.eug"]),
    ("since, old missing", ["--since", "missing.eug", "sample.eug"]),
    ("since, bad old", ["--since", "badfigure.eug", "sample.eug"]),
    ("missing names", ["--names", "nothere.csv", "sample.eug"]),
    ("bad option", ["--frobnicate", "sample.eug"]),
    ("bad column", ["--sort", "12", "sample.eug"]),
    ("history with marks", ["--history", "--mark", "MIN", "sample.eug"]),
    ("no save", []),
    ("help", ["--help"]),
]


def run(cmd: list[str], cwd: str) -> tuple[bytes, bytes, int]:
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return b"", b"(no end within the time limit)", -1
    return p.stdout, p.stderr, p.returncode


def first_difference(a: bytes, b: bytes) -> str:
    i = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
    return f"at byte {i}: native {a[i:i + 60]!r}, web {b[i:i + 60]!r}"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--native", required=True, help="the native tovix-table")
    parser.add_argument("--web", required=True, help="tovix-table.js")
    args = parser.parse_args()
    native = os.path.abspath(args.native)
    web = ["node", "--no-experimental-fetch", os.path.abspath(args.web)]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="tovix-web-") as work:
        make_fixtures(work)
        for name, options in CASES:
            expected = run([native, *options], work)
            actual = run([*web, *options], work)
            problems = []
            for label, e, a in (("stdout", expected[0], actual[0]),
                                ("stderr", expected[1], actual[1])):
                if e != a:
                    problems.append(f"{label} differs {first_difference(e, a)}")
            if expected[2] != actual[2]:
                problems.append(f"exit status: native {expected[2]}, web {actual[2]}")
            if expected[2] < 0:
                problems.append("the native run did not end")
            status = "ok" if not problems else "FAILED"
            print(f"{status:6} {name} (exit {expected[2]}, {len(expected[0])} bytes)")
            for p in problems:
                print("       " + p)
            failures += bool(problems)
    print(f"{len(CASES) - failures} of {len(CASES)} cases alike")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
