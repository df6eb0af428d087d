#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times `tovix-table --history` on a campaign of 100 generated saves of about 5 MB against 100
runs of `tovix-table` on the same saves, less the start of those 100 processes, and measures
the peak memory of the history as the number of saves grows.

    python3 bench/history.py [--build build-perf] [--scratch /tmp/tovix-history] [--runs 5]

The saves are one generated save (tools/gen_sample.py, fixed seed) written 100 times, each a
month later by its header's date and a few bytes longer, so that no two are the same save and
no two have the same size (the history then hashes no text). `--same-size` pads them to one
size instead, so that every text is hashed to tell them apart: the dearest case of the check
for copies.

Each pass times, one after the other: the history of the 100 saves in one process; the 100
saves each in a process of its own; 100 processes on a save that is only its header (the cost
of starting a process and of the name table, which the history pays once). The medians of the
passes are printed, with the ratio of the history to "100 runs less their starts". Timings on
a shared machine are noisy: run it twice before taking a figure for the program's.

Last, the peak memory of the long form (a line per save and country, TSV and aligned) against
`--column` (a line per country) on 40 saves of 4,033 countries each (about 6.5 MB a save).
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(ROOT, "tools", "gen_sample.py")
MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august",
          "september", "october", "november", "december"]
SAVES = 100
# The campaign for the peak memory of the long form against --column.
MANY_SAVES = 40
MANY_COUNTRIES = 4033


def campaign(scratch: str, same_size: bool, kind: str = "", saves: int = SAVES,
             generate: tuple[str, ...] = ("--target-mb", "5", "--country-kb", "24")
             ) -> tuple[list[str], str, str]:
    """The saves, the header-only save and the name table, generated when missing: `saves` saves
    made from one that `generate` (the generator's arguments) describes, named after `kind`."""
    os.makedirs(scratch, exist_ok=True)
    base = os.path.join(scratch, f"base{kind}.eug")
    names = os.path.join(scratch, f"base{kind}.csv")
    if not os.path.exists(base):
        subprocess.run([sys.executable, GENERATOR, *generate, "--save", base, "--names", names],
                       check=True)
    with open(base, "rb") as f:
        text = f.read()
    first_line_end = text.index(b"\r\n") + 2
    header_end = text.index(b"\r\n}\r\n") + 5
    header = text[first_line_end:header_end].split(b"\r\n")
    rest = text[header_end:]
    kind = ("same" if same_size else "grow") + kind
    paths = []
    for i in range(saves):
        date = (f"\tdate = {{ year = {1450 + i // 12} month = {MONTHS[i % 12]} day = 1 }}"
                .encode())
        lines = [date if line.startswith(b"\tdate = {") else line for line in header]
        padding = (saves - len(MONTHS[i % 12]) if same_size else i) + 1
        body = b"header = {\r\n" + b"\r\n".join(lines) + rest + b" " * padding + b"\r\n"
        path = os.path.join(scratch, f"{kind}-{i:03}.eug")
        if not os.path.exists(path) or os.path.getsize(path) != len(body):
            with open(path, "wb") as f:
                f.write(body)
        paths.append(path)
    tiny = os.path.join(scratch, "header-only.eug")
    with open(tiny, "wb") as f:
        f.write(b"header = {\r\n}\r\n")
    # Old enough that no read waits for the writer to leave the file alone.
    past = time.time() - 3600
    for path in paths + [tiny]:
        os.utime(path, (past, past))
    return paths, tiny, names


def timed(cmd: list[str]) -> tuple[float, int]:
    """Seconds and peak resident KiB of one process, its output discarded."""
    start = time.perf_counter()
    process = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{cmd[0]} failed: {process.stderr.read().decode(errors='replace')}")
    return seconds, usage.ru_maxrss


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-perf")
    parser.add_argument("--scratch", default="/tmp/tovix-history")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--same-size", action="store_true")
    args = parser.parse_args()

    table = os.path.join(args.build, "tools", "tovix-table", "tovix-table")
    paths, tiny, names = campaign(args.scratch, args.same_size)
    megabytes = sum(os.path.getsize(p) for p in paths) / 1e6
    print(f"{len(paths)} saves, {megabytes:.0f} MB in all, {args.runs} passes")

    history_cmd = [table, "--history", "--tsv", "--names", names]
    history, singles, starts = [], [], []
    for _ in range(args.runs):
        history.append(timed(history_cmd + paths)[0])
        singles.append(sum(timed([table, "--tsv", "--names", names, p])[0] for p in paths))
        starts.append(sum(timed([table, "--tsv", "--names", names, tiny])[0] for _ in paths))
    h, s, t = (statistics.median(x) for x in (history, singles, starts))
    print(f"history of {len(paths)} saves, one process:   {h * 1000:8.0f} ms")
    print(f"{len(paths)} runs, a process each:              {s * 1000:8.0f} ms")
    print(f"{len(paths)} process starts (header-only save): {t * 1000:8.0f} ms")
    print(f"history / (runs - starts):              {h / (s - t):8.2f}")

    print("peak memory (MiB):")
    print(f"  one save alone:      {timed([table, '--tsv', '--names', names, paths[0]])[1] / 1024:6.1f}")
    for count in (1, 10, len(paths)):
        rss = timed(history_cmd + paths[:count])[1]
        print(f"  history of {count:3} saves: {rss / 1024:6.1f}")

    # The long form writes a line per save and country; --column one per country. On saves of
    # many countries the lines outweigh the saves' texts, so the long form must write them as it
    # goes to stay near --column.
    many, _, many_names = campaign(args.scratch, False, f"-{MANY_COUNTRIES}", MANY_SAVES,
                                   ("--countries", str(MANY_COUNTRIES)))
    print(f"peak memory (MiB), {len(many)} saves of {MANY_COUNTRIES} countries:")
    peaks = {}
    for form, extra in (("long form, TSV", ["--tsv"]), ("long form, aligned", []),
                        ("--column bb, TSV", ["--column", "bb", "--tsv"])):
        peaks[form] = timed([table, "--history", *extra, "--names", many_names] + many)[1] / 1024
        print(f"  {form + ':':20} {peaks[form]:6.1f}")
    print(f"  long form / --column: {peaks['long form, TSV'] / peaks['--column bb, TSV']:6.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
