#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The core in WebAssembly against the native one: on the generated saves of bench/run.sh (5, 50
and 200 MB, 20,000 countries) the native tovix-table, tovix-table.js under node (both whole
runs: start, read, scan, sort, the TSV written to /dev/null) and the binding's load in one node
process (bytes in memory to the sorted table), each the median of RUNS (the load's first run
apart); then the largest save the
module takes, probed with saves made in memory. Prints a Markdown table.

    python3 bench/web.py [--build build] [--web build-web] [--scratch /tmp/tovix-bench] [--runs 5]

Needs both builds (cmake --build build --target tovix-table; sh tools/web.sh --build-only).
Timings on a shared machine are noisy.

With --page it times the page in headless Chromium instead (bench/web_page.cjs; Debian's
chromium and tools/webpage's npm packages): on the same saves, each dropped with its name table
on a fresh page and then dropped again, the time from the drop until the first screen of rows
is painted, and the part of it after the scan. Goal: that part within 0.3 s for 20,000
countries.
"""
import argparse
import importlib.util
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NODE = ["node", "--no-experimental-fetch"]


def bench_run():
    found = importlib.util.spec_from_file_location("bench_run", os.path.join(ROOT, "bench", "run.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def whole_runs(cmd: list[str], runs: int) -> float:
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True, timeout=600)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build")
    parser.add_argument("--web", default="build-web")
    parser.add_argument("--scratch", default="/tmp/tovix-bench")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--limits", default="1536,2560",
                        help="MiB of the saves made in memory for the probe of the largest")
    parser.add_argument("--page", action="store_true", help="time the page in headless Chromium")
    args = parser.parse_args()
    os.makedirs(args.scratch, exist_ok=True)
    if args.page:
        return page(args)
    native = os.path.join(args.build, "tools", "tovix-table", "tovix-table")
    cli = os.path.join(args.web, "tools", "tovix-table", "tovix-table.js")
    binding = os.path.join(args.web, "src", "web", "tovix-web.js")
    run = bench_run()
    print("| Save | native tovix-table | tovix-table.js (node) | ratio | binding's load | ratio "
          "| binding's first load |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for label, stem, options in run.SAVES:
        if stem == "lf50":
            continue
        save, names = run.generate(args.scratch, stem, options)
        table = ["--tsv", "--names", names, save]
        t_native = whole_runs([native, *table], args.runs)
        t_cli = whole_runs([*NODE, cli, *table], args.runs)
        p = subprocess.run([*NODE, os.path.join(ROOT, "bench", "web_load.cjs"), binding, save,
                            names, str(args.runs)], capture_output=True, check=True, timeout=600)
        # The first load runs the module's baseline code and grows its memory; the later ones
        # run optimised code, as a page does from its second save on.
        times = json.loads(p.stdout)["times"]
        t_load = statistics.median(times[1:] or times)
        print(f"| {label} | {t_native:.0f} ms | {t_cli:.0f} ms | {t_cli / t_native:.2f} | "
              f"{t_load:.0f} ms | {t_load / t_native:.2f} | {times[0]:.0f} ms |", flush=True)
    print()
    print("| Save made in memory | outcome |")
    print("|---:|---|")
    for megabytes in args.limits.split(","):
        p = subprocess.run([*NODE, "--max-old-space-size=8192",
                            os.path.join(ROOT, "bench", "web_load.cjs"), binding,
                            f"synthetic:{megabytes}", "", "1"], capture_output=True, timeout=900)
        outcome = p.stdout.decode() or p.stderr.decode().strip().splitlines()[-1]
        print(f"| {megabytes} MiB | {outcome} |", flush=True)
    return 0


PAGE_GOAL_MS = 300  # the first screen of 20,000 countries after the scan


def page(args) -> int:
    run = bench_run()
    saves = [(label, *run.generate(args.scratch, stem, options))
             for label, stem, options in run.SAVES if stem != "lf50"]
    p = subprocess.run(["node", os.path.join(ROOT, "bench", "web_page.cjs"),
                        os.path.join(args.web, "site"), str(args.runs),
                        *(f"{save}:{names}" for _, save, names in saves)],
                       capture_output=True, check=True, timeout=3600)
    results = json.loads(p.stdout)["saves"]
    print("| Save | drop to first screen, first drop | of it after the scan | drop again "
          "(median) | of it after the scan |")
    print("|---|---:|---:|---:|---:|")
    worst = 0.0
    for (label, _, _), result in zip(saves, results):
        first, later = result["times"][0], result["times"][1:] or result["times"]
        drop = statistics.median(t["drop"] for t in later)
        screen = statistics.median(t["screen"] for t in later)
        if "20,000" in label:
            worst = max(first["screen"], screen)
        print(f"| {label} | {first['drop']:.0f} ms | {first['screen']:.0f} ms | {drop:.0f} ms | "
              f"{screen:.0f} ms |", flush=True)
    print()
    print(f"20,000 countries, first screen after the scan: {worst:.0f} ms "
          f"(goal {PAGE_GOAL_MS} ms): {'met' if worst <= PAGE_GOAL_MS else 'NOT met'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
