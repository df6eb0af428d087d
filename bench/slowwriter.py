#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures how tovix-table fares against a writer that pauses in the middle of writing a save,
as a game may that formats its save while it writes it.

    python3 bench/slowwriter.py [--table PATH] [--rounds N] [--pauses 10,20,30,40,100]

A writer thread writes a save again and again (resting 300 ms after each), each time in two
halves with a pause between them, either emptying the file first ("truncating") or writing over it in place ("in place"),
and alternates between two versions: 40 countries with badboy 1 and 36 countries with badboy
2 (about 4 MB of padding lines makes the "large" save, which tovix-table reads while it scans
it). Meanwhile tovix-table reads the save, N times per row: on its own (SAVE), or as the OLD
save of --since beside a quiet NEW one. Every run that exits 0 must show one version whole: all
its countries, all with the same badboy. Prints, per row, how many runs showed a whole table,
how many were refused (a message and a nonzero exit: "Cannot open file" while the game writes),
and how many exited 0 with a short or mixed table, which must be none.

With --slow-write it measures instead one slow write call: a separate writer process at a low
priority (niceness WRITER_NICE from the environment, 5 by default; at 19 a busy machine starves
it for seconds inside one call, which no reader can tell from a finished save) writes a 32 MB save over in place with one pwrite, again and again, while
--busy CPU loops (3 by default) keep the machine busy, so that the call takes 60 ms and more and
the file's times, stamped when it begins, stay as they are while its bytes change. It prints how
long the writes took and, over --rounds runs of tovix-table, how many were whole, refused and
short or mixed.

This is a measurement, not a test: whether a run meets the pause is left to timing.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def country(tag: str, badboy: int) -> str:
    lines = ["country = {", f" tag = {tag}", f" badboy = {badboy}", " major = no",
             " treasury = 100.5", " income = 12.25", " inflation = 0.025", " technology = {",
             "  land = { level = 5 }", "  naval = { level = 4 }", "  stability = { level = 1 }",
             "  trade = { level = 2 }", "  infra = { level = 3 }", " }", "}"]
    return "\r\n".join(lines) + "\r\n"


def save(count: int, badboy: int, padding: int) -> bytes:
    """A save of `count` countries, each followed by `padding` bytes of lines the scan skips."""
    pad = ""
    if padding:
        line = " history = { event = 1 }\r\n"
        pad = line * (padding // len(line))
    text = "header = {\r\n}\r\n" + "".join(
        country(f"C{i:02d}", badboy) + pad for i in range(count))
    return text.encode("ascii")


class Writer(threading.Thread):
    """Writes `versions` in turn into `path`, each in two halves `pause` seconds apart, resting
    `rest` seconds after each (a game saves now and then, not all the time)."""

    rest = 0.3

    def __init__(self, path: str, versions: list[bytes], pause: float, truncating: bool):
        super().__init__(daemon=True)
        self.path, self.versions, self.pause, self.truncating = path, versions, pause, truncating
        self.stop = threading.Event()

    def run(self) -> None:
        turn = 0
        while not self.stop.is_set():
            text = self.versions[turn % len(self.versions)]
            half = len(text) // 2
            with open(self.path, "wb" if self.truncating else "r+b") as f:
                f.write(text[:half])
                f.flush()
                time.sleep(self.pause)
                f.write(text[half:])
                if not self.truncating:
                    f.truncate()
            turn += 1
            time.sleep(self.rest)


def judge(stdout: bytes, counts: dict[int, int], since: bool) -> bool:
    """Whether a table that tovix-table gave shows one version whole. Columns: Marked, Tag,
    Country, BB, ..., Major, then with --since Status and BB change. With --since the table is
    the quiet save's (badboy 9) and the version read shows in the changes: 9 - its badboy."""
    rows = [line.split(b"\t") for line in stdout.splitlines()[1:]]
    if since:
        rows = [r for r in rows if r[13] != b"new"]
        badboys = {9 - int(r[14]) if r[14] else 9 for r in rows}
    else:
        badboys = {int(r[3]) for r in rows}
    return len(badboys) == 1 and counts.get(badboys.pop()) == len(rows)


def measure(table: str, work: str, size: str, mode: str, target: str, pause_ms: int,
            rounds: int) -> tuple[int, int, int]:
    padding = 100_000 if size == "large" else 0
    versions = [save(40, 1, padding), save(36, 2, padding)]
    counts = {1: 40, 2: 36}
    path = os.path.join(work, f"{size}.eug")
    with open(path, "wb") as f:
        f.write(versions[0])
    quiet = os.path.join(work, "quiet.eug")
    with open(quiet, "wb") as f:
        f.write(save(40, 9, 0))
    time.sleep(0.3)
    writer = Writer(path, versions, pause_ms / 1000, mode == "truncating")
    writer.start()
    whole = refused = bad = 0
    try:
        for _ in range(rounds):
            if target == "SAVE":
                cmd = [table, "--tsv", path]
            else:
                cmd = [table, "--tsv", "--since", path, quiet]
            done = subprocess.run(cmd, capture_output=True, timeout=60)
            if done.returncode != 0:
                refused += 1
            elif judge(done.stdout, counts, target != "SAVE"):
                whole += 1
            else:
                bad += 1
    finally:
        writer.stop.set()
        writer.join()
    return whole, refused, bad


SLOW_WRITER = r"""
import os, sys, time
path, rest = sys.argv[1], float(sys.argv[2])
versions = [open(p, "rb").read() for p in sys.argv[3:]]
os.nice(int(os.environ.get("WRITER_NICE", "5")))
fd = os.open(path, os.O_WRONLY)
turn = 0
while True:
    start = time.monotonic()
    os.pwrite(fd, versions[turn % len(versions)], 0)
    print(f"{time.monotonic() - start:.4f}", flush=True)
    turn += 1
    time.sleep(rest)
"""


def slow_write(table: str, work: str, rounds: int, busy: int) -> tuple[int, int, int]:
    """One slow pwrite of a 32 MB save in place, at the lowest priority beside `busy` CPU loops."""
    versions = [save(40, 1, 800_000), save(40, 2, 800_000)]
    assert len(versions[0]) == len(versions[1])
    counts = {1: 40, 2: 40}
    path = os.path.join(work, "slow.eug")
    files = []
    for i, text in enumerate(versions):
        files.append(os.path.join(work, f"version{i}.eug"))
        with open(files[-1], "wb") as f:
            f.write(text)
    with open(path, "wb") as f:
        f.write(versions[0])
    loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(busy)]
    writer = subprocess.Popen([sys.executable, "-c", SLOW_WRITER, path, "0.2", *files],
                              stdout=subprocess.PIPE, text=True)
    whole = refused = bad = 0
    try:
        time.sleep(1)
        for _ in range(rounds):
            done = subprocess.run([table, "--tsv", path], capture_output=True, timeout=60)
            if done.returncode != 0:
                refused += 1
            elif judge(done.stdout, counts, False):
                whole += 1
            else:
                bad += 1
    finally:
        writer.kill()
        for loop in loops:
            loop.kill()
    times = sorted(float(t) for t in writer.stdout.read().split())
    if times:
        print(f"{len(times)} writes of {len(versions[0]) / 1e6:.1f} MB: "
              f"{times[0] * 1000:.0f} to {times[-1] * 1000:.0f} ms, "
              f"median {times[len(times) // 2] * 1000:.0f} ms")
    return whole, refused, bad


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=os.path.join(ROOT, "build", "tools", "tovix-table",
                                                          "tovix-table"))
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--pauses", default="10,20,30,40,100")
    parser.add_argument("--slow-write", action="store_true",
                        help="one slow write call of a 32 MB save in place, on a busy machine")
    parser.add_argument("--busy", type=int, default=3, help="CPU loops beside --slow-write")
    args = parser.parse_args()
    if not os.access(args.table, os.X_OK):
        print(f"no tovix-table at {args.table} (build it, or give --table)", file=sys.stderr)
        return 1
    if args.slow_write:
        with tempfile.TemporaryDirectory(prefix="tovix-slowwriter-") as work:
            whole, refused, bad = slow_write(args.table, work, args.rounds, args.busy)
        print("| save | writer | whole | refused | short or mixed |")
        print("| --- | --- | ---: | ---: | ---: |")
        print(f"| 32 MB | one slow write in place, {args.busy} busy loops | {whole} | {refused} "
              f"| {bad} |")
        return 1 if bad else 0
    pauses = [int(p) for p in args.pauses.split(",")]
    print("| save | writer | read as | pause | whole | refused | short or mixed |")
    print("| --- | --- | --- | ---: | ---: | ---: | ---: |")
    total_bad = 0
    with tempfile.TemporaryDirectory(prefix="tovix-slowwriter-") as work:
        for size in ("small", "large"):
            for mode in ("truncating", "in place"):
                for target in ("SAVE", "OLD of --since"):
                    for pause in pauses:
                        whole, refused, bad = measure(args.table, work, size, mode, target,
                                                      pause, args.rounds)
                        total_bad += bad
                        print(f"| {size} | {mode} | {target} | {pause} ms | {whole} | "
                              f"{refused} | {bad} |", flush=True)
    print(f"short or mixed tables reported as success: {total_bad}")
    return 1 if total_bad else 0


if __name__ == "__main__":
    sys.exit(main())
