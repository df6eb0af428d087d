#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the benchmarks of bench/run.sh (which builds the programs first) and writes the table.

Generates the saves (kept in the scratch folder for later runs while the generator is
unchanged), checks that tovix-table, the floor and the peer agree on every save, times whole
processes with hyperfine (the floor and tovix-table first, in passes over the saves, each save
after a pause, then the viewer's driver beside tovix-table, then the peer), measures peak memory
with GNU time and replaces the results part of docs/performance.md (between its two result
markers).
"""

from __future__ import annotations

import argparse
import datetime
import hashlib
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(ROOT, "tools", "gen_sample.py")
PEER = os.path.join(ROOT, "bench", "peers", "jomini", "peer.mjs")

# (label, file stem, generator options). Country blocks of about 24 KiB, as in long games.
SAVES = [
    ("5 MB", "s5", ["--target-mb", "5", "--country-kb", "24"]),
    ("50 MB", "s50", ["--target-mb", "50", "--country-kb", "24"]),
    ("200 MB", "s200", ["--target-mb", "200", "--country-kb", "24"]),
    ("20,000 countries", "many", ["--countries", "20000"]),
    # A save passed through a Unix tool: every line end must gain a CR.
    ("50 MB, LF line ends", "lf50", ["--target-mb", "50", "--country-kb", "24", "--lf"]),
]
VIEWER_SAVES = ["s5", "s50", "s200", "many"]
BEGIN = "<!-- results begin: written by bench/run.sh -->"
END = "<!-- results end -->"
MIB = 1024 * 1024

# Targets.
FLOOR_RATIO_MAX = 1.0  # ours / floor on the 50 and 200 MB saves
LIMIT_RATIO_MAX = 1.5  # ours / the copy into huge pages on the 50 and 200 MB saves
NET_MBS_MIN = 600  # MB/s after the start on the 50 and 200 MB saves
PEER_RATIO_MIN = 10.0  # peer / ours on every save
MEMORY_FACTOR, MEMORY_EXTRA_MIB = 1.3, 16  # peak <= factor x file size + extra
LINEAR_SPREAD_MAX = 1.3  # MB/s after the start, 20,000 countries vs 5 MB
VIEWER_OPEN_MAX = 2.0  # grid filled / tovix-table
VIEWER_PRESS_MAX_MS = 50.0  # a header or mark press on the 20,000-country save
VIEWER_MEMORY_MAX = 3.0  # the viewer's peak after the open / tovix-table's peak, 20,000 countries
REFRESH_MAX = 1.5  # unchanged refresh / one read of the file

SETTLE_SECONDS = 20  # the pause before each group of timed runs (see settle())
# The floor and tovix-table are timed in this many passes over all saves, each pass giving every
# save its share of the runs. The load of this shared machine changes over minutes, and a save
# timed only in a slow period would move the ratios between saves; over several passes each save
# meets the same periods.
PASSES = 3


def settle() -> None:
    """Waits before a group of timed runs. On the virtual machine of these measurements, the
    processes that start within some seconds after one that gave back hundreds of MB (the peer,
    or tovix-table on the 200 MB save) run markedly slower: tovix-table on the 20,000-country
    save took 154 ms alone and 209 ms right after the peer had read the 200 MB save, and about
    20 s later it was back to its usual time. Without the pause, the ratios between saves would
    depend on the order in which they are timed."""
    time.sleep(SETTLE_SECONDS)


def run(cmd: list[str], **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


def generate(scratch: str, stem: str, options: list[str]) -> tuple[str, str]:
    """The save and its name table, generated again only when the generator or options
    changed."""
    save = os.path.join(scratch, stem + ".eug")
    names = os.path.join(scratch, stem + ".csv")
    stamp_path = os.path.join(scratch, stem + ".stamp")
    with open(GENERATOR, "rb") as f:
        stamp = hashlib.sha256(f.read()).hexdigest() + " " + " ".join(options)
    if os.path.exists(save) and os.path.exists(stamp_path):
        with open(stamp_path) as f:
            if f.read() == stamp:
                return save, names
    print(f"generating {save} ...", flush=True)
    run([sys.executable, GENERATOR, *options, "--save", save, "--names", names])
    with open(stamp_path, "w") as f:
        f.write(stamp)
    return save, names


def ours_cmd(build: str, save: str, names: str) -> list[str]:
    return [os.path.join(build, "tools", "tovix-table", "tovix-table"), "--tsv", "--names",
            names, save]


def floor_cmd(build: str, save: str) -> list[str]:
    return [os.path.join(build, "bench", "tovix-floor"), save]


def limit_cmd(build: str, save: str, kind: str) -> list[str]:
    """The physical yardstick: the file copied into fresh memory with huge pages ("huge") or
    ordinary ones ("plain")."""
    return [os.path.join(build, "bench", f"tovix-limit-{kind}"), save]


def ours_plain_cmd(build: str, save: str, names: str) -> list[str]:
    """tovix-table with the huge-page hint left out (through env, whose own start adds about a
    millisecond)."""
    return ["env", "TOVIX_HUGE_PAGES=0", *ours_cmd(build, save, names)]


def huge_pages() -> str:
    """The machine's transparent huge page settings, as the kernel chose them."""
    chosen = []
    for name in ("enabled", "defrag"):
        try:
            with open(f"/sys/kernel/mm/transparent_hugepage/{name}") as f:
                text = f.read()
            found = re.search(r"\[(\w[\w+]*)\]", text)
            chosen.append(f"{name} {found.group(1) if found else text.strip()}")
        except OSError:
            chosen.append(f"{name} unknown")
    return "transparent huge pages: " + ", ".join(chosen)


def peer_cmd(save: str) -> list[str]:
    return ["node", PEER, save]


def check(build: str, save: str, names: str) -> int:
    """The country count, after checking that the three programs agree on it and that the
    peer's figures equal ours."""
    table = run(ours_cmd(build, save, names)).stdout.split(b"\n")
    rows = [line.split(b"\t") for line in table[1:] if line]
    ours = sorted(b"\t".join([r[1], *r[3:13]]) for r in rows)
    peer = sorted(line for line in run(peer_cmd(save)).stdout.split(b"\n") if line)
    floor = run(floor_cmd(build, save)).stdout.decode()
    floor_countries = int(re.search(r"(\d+) countries", floor).group(1))
    if not len(ours) == len(peer) == floor_countries:
        sys.exit(f"{save}: countries differ: tovix-table {len(ours)}, peer {len(peer)}, "
                 f"floor {floor_countries}")
    if ours != peer:
        diff = next(i for i, (a, b) in enumerate(zip(ours, peer)) if a != b)
        sys.exit(f"{save}: figures differ, e.g. ours {ours[diff]!r} peer {peer[diff]!r}")
    return floor_countries


def hyperfine(commands: list[list[str]], warmup: int, runs: int) -> list[float]:
    """The median wall time of each command in milliseconds (see hyperfine_times)."""
    return [statistics.median(t) * 1000 for t in hyperfine_times(commands, warmup, runs)]


def hyperfine_times(commands: list[list[str]], warmup: int, runs: int,
                    prepare: list[str] | None = None) -> list[list[float]]:
    """Each command's wall times in seconds. After the warm-up, the commands take turns, one
    hyperfine run each per round, so that a change in the load of this shared machine falls on
    all of them alike and their ratios hold; each round starts with the next command.

    `prepare`, when given, runs before every timed run (hyperfine --prepare). On this virtual
    machine memory that the guest has had free for a second or two goes back to the host (the
    balloon's free page reporting, 2 MiB blocks), and a process that takes it anew pays for it
    being faulted in there again: tovix-table and the copy into huge pages both take 0.3 to 0.5 s
    on the 200 MB save after an idle pause, and 0.07 to 0.10 s right after a process that gave
    back as much. Without a preparation, each command's time depends on what ran just before
    it; with one that takes and gives back the memory of the save (the copy into huge pages),
    every command starts in the same state."""
    shell = [" ".join(quote(a) for a in c) for c in commands]
    prepared = ["--prepare", " ".join(quote(a) for a in prepare)] if prepare else []
    times: list[list[float]] = [[] for _ in commands]
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        if warmup:
            run(["hyperfine", "-N", *prepared, "--warmup", str(warmup), "--runs", "1", *shell])
        for round_number in range(runs):
            first = round_number % len(shell)
            order = list(range(first, len(shell))) + list(range(first))
            run(["hyperfine", "-N", *prepared, "--runs", "1", "--export-json", out.name,
                 *(shell[i] for i in order)])
            with open(out.name) as f:
                for i, result in zip(order, json.load(f)["results"]):
                    times[i].extend(result["times"])
    return times


def quote(arg: str) -> str:
    return "'" + arg.replace("'", "'\\''") + "'" if re.search(r"[^\w./,=-]", arg) else arg


def peak_mib(cmd: list[str]) -> float:
    """Peak resident memory of one run, by GNU time."""
    res = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(res.stderr.decode().strip().splitlines()[-1]) / 1024


def viewer(build: str, save: str, names: str, processes: int = 3) -> dict:
    """The viewer driver's figures: medians over separate processes (each one's first open is
    a cold one), and the status texts of the process with the median open. tovix-table is timed
    on the same save after each process, so that the two are compared in the same period."""
    exe = os.path.join(build, "bench", "tovix-viewer-bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    samples = []
    table_times: list[float] = []
    for _ in range(processes):
        out = run([exe, save, names, "5"], env=env).stdout.decode()
        samples.append(dict(line.split(" ", 1) for line in out.splitlines()))
        table_times += hyperfine_times([ours_cmd(build, save, names)], 1, 3)[0]
    samples.sort(key=lambda s: float(s["open_ms"]))
    result = dict(samples[len(samples) // 2])
    for key in ("open_ms", "reopen_ms", "refresh_ms", "read_ms", "reread_ms", "header_press_ms",
                "mark_press_ms", "open_peak_mib"):
        if all(key in s for s in samples):
            result[key] = statistics.median(float(s[key]) for s in samples)
    result["table_ms"] = statistics.median(table_times) * 1000
    return result


def viewer_table(rows: list[dict], views: dict) -> list[str]:
    """The viewer's lines of the report; sets each viewed row's ratios for viewer_targets."""
    if not views:
        return []
    out = ["The viewer (tovix-viewer-bench: the real main window, offscreen; medians of 3 "
           "processes, each timing its first open and 5 refreshes and reads; tovix-table timed "
           "3 times on the same save after each of them):", ""]
    out.append("| Save | Open until the grid is filled | tovix-table | Ratio | Refresh of "
               "the unchanged file | One read into new memory | Ratio | One read into "
               "reused memory | Ratio | Status texts painted during the open |")
    out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |")
    for r in rows:
        v = views.get(r["stem"])
        if not v:
            continue
        r["open_ratio"] = v["open_ms"] / v["table_ms"]
        r["refresh_ratio"] = v["refresh_ms"] / v["read_ms"]
        out.append(
            f"| {r['label']} | {fmt(v['open_ms'])} ms | {fmt(v['table_ms'])} ms "
            f"| {r['open_ratio']:.2f} | {fmt(v['refresh_ms'], 1)} ms "
            f"| {fmt(v['read_ms'], 1)} ms | {r['refresh_ratio']:.2f} "
            f"| {fmt(v['reread_ms'], 1)} ms | {v['refresh_ms'] / v['reread_ms']:.2f} "
            f"| {v['status_seen'].strip().replace(' | ', '; ')} |")
    out.append("")
    out.append("Presses in the same processes (a header section of a figure column, each press "
               "on another one, and the mark cell of a row in view; 5 each, from the click "
               "until the grid is painted again), and the viewer's peak memory right after its "
               "first open against tovix-table's peak on the same save:")
    out.append("")
    out.append("| Save | Rows | Header press | Mark press | Viewer peak memory | tovix-table "
               "peak memory | Ratio |")
    out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
    for r in rows:
        v = views.get(r["stem"])
        if not v or "header_press_ms" not in v:
            continue
        r["header_press"], r["mark_press"] = v["header_press_ms"], v["mark_press_ms"]
        r["viewer_mem_ratio"] = v["open_peak_mib"] / r["ours_mem"]
        out.append(f"| {r['label']} | {fmt(float(v['rows']))} | {v['header_press_ms']:.1f} ms "
                   f"| {v['mark_press_ms']:.1f} ms | {fmt(v['open_peak_mib'])} MiB "
                   f"| {fmt(r['ours_mem'])} MiB | {r['viewer_mem_ratio']:.2f} |")
    out.append("")
    return out


def viewer_targets(rows: list[dict]) -> list[tuple[str, str, bool]]:
    """The viewer's targets, from the ratios that viewer_table set."""
    targets = []
    viewed = [r for r in rows if "open_ratio" in r]
    if viewed:
        targets.append((f"viewer: grid filled within {VIEWER_OPEN_MAX}x tovix-table",
                        ", ".join(f"{r['open_ratio']:.2f}" for r in viewed),
                        all(r["open_ratio"] <= VIEWER_OPEN_MAX for r in viewed)))
        targets.append((f"viewer: unchanged refresh within {REFRESH_MAX}x one read (into new "
                        "memory, as a first load reads)",
                        ", ".join(f"{r['refresh_ratio']:.2f}" for r in viewed),
                        all(r["refresh_ratio"] <= REFRESH_MAX for r in viewed)))
    many = [r for r in rows if r["stem"] == "many" and "header_press" in r]
    for r in many:
        targets.append((f"viewer: a header or mark press on {r['label']} at most "
                        f"{VIEWER_PRESS_MAX_MS:.0f} ms",
                        f"{r['header_press']:.1f} ms, {r['mark_press']:.1f} ms",
                        max(r["header_press"], r["mark_press"]) <= VIEWER_PRESS_MAX_MS))
        targets.append((f"viewer: peak memory on {r['label']} at most {VIEWER_MEMORY_MAX:.0f}x "
                        "tovix-table's", f"{r['viewer_mem_ratio']:.2f}x",
                        r["viewer_mem_ratio"] <= VIEWER_MEMORY_MAX))
    return targets


def machine() -> str:
    cpu = "unknown CPU"
    hypervisor = ""
    try:
        for line in run(["lscpu"]).stdout.decode().splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "Model name":
                cpu = value.strip()
            if key.strip() == "Hypervisor vendor":
                hypervisor = f", virtual machine ({value.strip()})"
            if key.strip() == "Flags" and "hypervisor" in value.split() and not hypervisor:
                hypervisor = ", virtual machine"
    except (OSError, subprocess.CalledProcessError):
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return (f"{cpu}, {os.cpu_count()} cores, {mem:.0f} GiB{hypervisor}; "
            f"Linux {platform.release()}")


def fmt(value: float, digits: int = 0) -> str:
    return f"{value:,.{digits}f}"


def verdict(ok: bool) -> str:
    return "met" if ok else "**not met**"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--out", required=True)
    parser.add_argument("--quick", action="store_true",
                        help="a short run compared with the results in --out, which it leaves "
                             "as they are")
    args = parser.parse_args()
    os.makedirs(args.scratch, exist_ok=True)
    if args.quick:
        return quick(args)

    # The fixed cost of a process: tovix-table on a save that holds only the header, with a name
    # table of two entries (a missing table would time the path of its error message instead).
    tiny = os.path.join(args.scratch, "header-only.eug")
    with open(tiny, "wb") as f:
        f.write(b"header = {\r\n}\r\n")
    tiny_names = os.path.join(args.scratch, "header-only.csv")
    with open(tiny_names, "wb") as f:
        f.write(b"MIN;Minimal;x\r\nREB;Rebels;x\r\n")

    rows = []
    for label, stem, options in SAVES:
        save, names = generate(args.scratch, stem, options)
        countries = check(args.build, save, names)
        print(f"{label}: {countries} countries, tovix-table, floor and peer agree", flush=True)
        rows.append(dict(label=label, stem=stem, size=os.path.getsize(save),
                         countries=countries, save=save, names=names))

    # In each pass the start, then the floor and tovix-table, each save after a pause; then the
    # viewer; the peer, whose runs take the most memory, and the peak memories last.
    start_times: list[float] = []
    for r in rows:
        r["floor_times"], r["ours_times"] = [], []
        r["huge_times"], r["plain_times"], r["ours_plain_times"] = [], [], []
    runs_per_pass = max(1, -(-args.runs // PASSES))
    for number in range(1, PASSES + 1):
        settle()
        start_times += hyperfine_times([ours_cmd(args.build, tiny, tiny_names)], 5, 20)[0]
        for r in rows:
            settle()
            floor_times, ours_times, huge_times, plain_times, ours_plain_times = hyperfine_times(
                [floor_cmd(args.build, r["save"]), ours_cmd(args.build, r["save"], r["names"]),
                 limit_cmd(args.build, r["save"], "huge"),
                 limit_cmd(args.build, r["save"], "plain"),
                 ours_plain_cmd(args.build, r["save"], r["names"])],
                2, runs_per_pass, prepare=limit_cmd(args.build, r["save"], "huge"))
            r["floor_times"] += floor_times
            r["ours_times"] += ours_times
            r["huge_times"] += huge_times
            r["plain_times"] += plain_times
            r["ours_plain_times"] += ours_plain_times
            print(f"pass {number}, {r['label']}: floor {statistics.median(floor_times) * 1000:.0f}"
                  f" ms, ours {statistics.median(ours_times) * 1000:.0f} ms", flush=True)
    ours_start = statistics.median(start_times) * 1000
    for r in rows:
        r["floor"] = statistics.median(r["floor_times"]) * 1000
        r["ours"] = statistics.median(r["ours_times"]) * 1000
        r["huge"] = statistics.median(r["huge_times"]) * 1000
        r["plain"] = statistics.median(r["plain_times"]) * 1000
        r["ours_plain"] = statistics.median(r["ours_plain_times"]) * 1000
        r["runs"] = len(r["ours_times"])

    views = {}
    settle()
    for r in rows:
        if r["stem"] in VIEWER_SAVES:
            views[r["stem"]] = viewer(args.build, r["save"], r["names"])

    for r in rows:
        r["peer"] = hyperfine([peer_cmd(r["save"])], 1, 3)[0]
        r["ours_mem"] = peak_mib(ours_cmd(args.build, r["save"], r["names"]))
        r["floor_mem"] = peak_mib(floor_cmd(args.build, r["save"]))
        r["peer_mem"] = peak_mib(peer_cmd(r["save"]))
        print(f"{r['label']}: peer {r['peer']:.0f} ms", flush=True)

    write_report(args, rows, views, ours_start)
    return 0


def saves_table(rows: list[dict], ours_start: float) -> list[str]:
    """The lines of the table of tovix-table, its yardsticks and the peer, with its heading."""
    out = [f"Measured on {datetime.date.today().isoformat()}: {machine()}; {huge_pages()}. "
           f"Medians of {rows[0]['runs']} runs in {PASSES} passes over the saves, each "
           "pass giving every save its share after 2 warm-up runs (the peer: 3 runs after "
           "1), the copies, the floor and tovix-table taking turns (each round begun by the next of "
           "them, each run after a copy of the save into huge pages, so that every run finds "
           "the memory in the same state), each save after a pause of "
           f"{SETTLE_SECONDS} s and before any run of the peer; whole processes, files in "
           "the page cache. Absolute times on this shared "
           "machine drift from run to run; the ratios are measured in the same run.", ""]
    out.append("| Save | Size | Countries | Copy into huge pages (a) | Copy into ordinary pages "
               "(b) | Floor | tovix-table | tovix-table, huge pages off | Peer (jomini) "
               "| tovix-table MB/s | MB/s after start | tovix-table / (a) | tovix-table / floor "
               "| Peer / tovix-table | Peak memory: floor, tovix-table, peer |")
    out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: "
               "| ---: | ---: | --- |")
    for r in rows:
        out.append(
            f"| {r['label']} | {fmt(r['size'] / 1e6, 1)} MB | {fmt(r['countries'])} "
            f"| {fmt(r['huge'], 1)} ms | {fmt(r['plain'])} ms "
            f"| {fmt(r['floor'])} ms | {fmt(r['ours'])} ms | {fmt(r['ours_plain'])} ms "
            f"| {fmt(r['peer'])} ms "
            f"| {fmt(r['mbs'])} | {fmt(r['net_mbs'])} | {r['ours'] / r['huge']:.2f} "
            f"| {r['ours'] / r['floor']:.2f} "
            f"| {r['peer'] / r['ours']:.1f} | {fmt(r['floor_mem'])}, {fmt(r['ours_mem'])}, "
            f"{fmt(r['peer_mem'])} MiB |")
    out.append("")
    out.append(f"tovix-table on a save of only the header line takes {ours_start:.1f} ms (the "
               "start of a process); \"MB/s after start\" leaves that time out. (a) and (b) "
               "copy the file from the page cache into fresh memory with one read per 8 MiB "
               "(`bench/limits`), (a) into memory that asks for huge pages, as tovix-table's "
               "text does; \"huge pages off\" is tovix-table with `TOVIX_HUGE_PAGES=0`, started "
               "through `env`.")
    out.append("")
    return out


def numbers(fields: dict) -> dict[str, float]:
    """The fields of a result that are numbers (the viewer driver prints texts too)."""
    out = {}
    for key, value in fields.items():
        try:
            out[key] = float(value)
        except (TypeError, ValueError):
            pass
    return out


def quick_reference(rows: list[dict], views: dict) -> str:
    """The figures that `bench/run.sh --quick` compares with, as a comment in the results."""
    ref = {"saves": {r["stem"]: {"ours_ms": round(r["ours"], 2),
                                 "limit_ratio": round(r["ours"] / r["huge"], 3)}
                     for r in rows},
           "viewer": {stem: numbers(view) for stem, view in views.items()}}
    return f"<!-- quick reference: {json.dumps(ref, sort_keys=True)} -->"


QUICK_SAVES = ["s5", "many"]
QUICK_RUNS = 10
QUICK_PAUSE_SECONDS = 5
QUICK_WORSE = 1.15  # a figure this much above the committed one is flagged


def previous_results(path: str) -> dict:
    """The committed figures that --quick compares with: the reference that a full run leaves in
    the results, or, from results written before it, tovix-table's times and the viewer's opens
    read from the tables."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return {"saves": {}, "viewer": {}}
    found = re.search(r"<!-- quick reference: (\{.*\}) -->", text)
    if found:
        return json.loads(found.group(1))
    labels = {label: stem for label, stem, _ in SAVES}
    ref: dict = {"saves": {}, "viewer": {}}
    header: list[str] = []
    for line in text.splitlines():
        if not line.startswith("|"):
            header = []
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not header:
            header = cells
            continue
        stem = labels.get(cells[0])
        if stem is None or len(cells) != len(header):
            continue
        values = {h: re.sub(r"[^\d.]", "", c) for h, c in zip(header, cells)}
        if "Open until the grid is filled" in values:
            ref["viewer"].setdefault(stem, {})["open_ms"] = float(
                values["Open until the grid is filled"])
        elif values.get("tovix-table"):
            ref["saves"].setdefault(stem, {})["ours_ms"] = float(values["tovix-table"])
    return ref


def quick(args) -> int:
    """A short run: tovix-table and the copy into huge pages taking turns on the 5 MB and the
    20,000-country saves, and the viewer's driver on them; every figure is printed beside the
    committed one, and those more than 15 % worse are flagged."""
    started = time.monotonic()
    before = previous_results(args.out)
    rows = []
    for label, stem, options in SAVES:
        if stem in QUICK_SAVES:
            save, names = generate(args.scratch, stem, options)
            rows.append(dict(label=label, stem=stem, save=save, names=names))
    comparisons: list[tuple[str, float, float | None]] = []
    for r in rows:
        time.sleep(QUICK_PAUSE_SECONDS)
        ours, huge = hyperfine_times([ours_cmd(args.build, r["save"], r["names"]),
                                      limit_cmd(args.build, r["save"], "huge")], 2, QUICK_RUNS,
                                     prepare=limit_cmd(args.build, r["save"], "huge"))
        ours_ms, huge_ms = statistics.median(ours) * 1000, statistics.median(huge) * 1000
        old = before["saves"].get(r["stem"], {})
        comparisons.append((f"{r['label']}: tovix-table ms", ours_ms, old.get("ours_ms")))
        comparisons.append((f"{r['label']}: tovix-table / copy into huge pages",
                            ours_ms / huge_ms, old.get("limit_ratio")))
    viewer_exe = os.path.join(args.build, "bench", "tovix-viewer-bench")
    if os.path.exists(viewer_exe):
        for r in rows:
            now = numbers(viewer(args.build, r["save"], r["names"]))
            old = before["viewer"].get(r["stem"], {})
            for key, value in now.items():
                if key.endswith("_ms"):
                    comparisons.append((f"{r['label']}: viewer {key}", value, old.get(key)))
    print(f"\n{huge_pages()}; compared with {args.out}\n")
    print(f"{'figure':58} {'now':>9} {'before':>9} {'ratio':>6}")
    flagged = 0
    for name, now, old in comparisons:
        if old is None or old <= 0:
            print(f"{name:58} {now:9.2f} {'-':>9} {'-':>6}")
            continue
        ratio = now / old
        worse = ratio > QUICK_WORSE
        flagged += worse
        print(f"{name:58} {now:9.2f} {old:9.2f} {ratio:6.2f}{'  WORSE' if worse else ''}")
    print(f"\n{flagged} of {len(comparisons)} figures more than {QUICK_WORSE - 1:.0%} worse; "
          f"{time.monotonic() - started:.0f} s. Timings on a shared machine are noisy: run "
          "again before taking a flag for a regression.")
    return 0


def write_report(args, rows: list[dict], views: dict, ours_start: float) -> None:
    for r in rows:
        mb = r["size"] / 1e6
        r["mbs"] = mb / (r["ours"] / 1000)
        r["net_mbs"] = mb / (max(r["ours"] - ours_start, 1e-3) / 1000)
        r["mem_limit"] = MEMORY_FACTOR * r["size"] / MIB + MEMORY_EXTRA_MIB

    out = [BEGIN, ""]
    out += saves_table(rows, ours_start)

    out += viewer_table(rows, views)

    by = {r["stem"]: r for r in rows}
    big = [by[s] for s in ("s50", "s200") if s in by]

    def spread(key: str, group: list[dict]) -> float:
        values = [r[key] for r in group]
        return max(values) / min(values)

    targets = [
        (f"tovix-table / floor at most {FLOOR_RATIO_MAX} on 50 and 200 MB",
         ", ".join(f"{r['ours'] / r['floor']:.2f}" for r in big),
         all(r["ours"] / r["floor"] <= FLOOR_RATIO_MAX for r in big)),
        (f"peer / tovix-table at least {PEER_RATIO_MIN:.0f} on every save",
         ", ".join(f"{r['peer'] / r['ours']:.1f}" for r in rows),
         all(r["peer"] / r["ours"] >= PEER_RATIO_MIN for r in rows)),
        (f"peak memory of tovix-table at most {MEMORY_FACTOR} x size + {MEMORY_EXTRA_MIB} MiB",
         ", ".join(f"{r['ours_mem']:.0f} of {r['mem_limit']:.0f} MiB" for r in rows),
         all(r["ours_mem"] <= r["mem_limit"] for r in rows)),
        (f"tovix-table / copy into huge pages at most {LIMIT_RATIO_MAX} on 50 and 200 MB",
         ", ".join(f"{r['ours'] / r['huge']:.2f}" for r in big),
         all(r["ours"] / r["huge"] <= LIMIT_RATIO_MAX for r in big)),
        (f"tovix-table at least {NET_MBS_MIN} MB/s after the start on 50 and 200 MB",
         ", ".join(f"{r['net_mbs']:.0f}" for r in big),
         all(r["net_mbs"] >= NET_MBS_MIN for r in big)),
    ]
    if "many" in by and "s5" in by:
        pair = [by["many"], by["s5"]]
        targets.append((f"20,000 small countries as fast per byte as 200 large ones (5 MB), "
                        f"within {LINEAR_SPREAD_MAX}x, after the start",
                        f"{by['many']['net_mbs']:.0f} vs {by['s5']['net_mbs']:.0f} MB/s",
                        spread("net_mbs", pair) <= LINEAR_SPREAD_MAX))
    targets += viewer_targets(rows)
    out.append("| Target | Measured | |")
    out.append("| --- | --- | --- |")
    for name, measured, ok in targets:
        out.append(f"| {name} | {measured} | {verdict(ok)} |")
    out.append("")
    out.append(quick_reference(rows, views))
    out.append(END)
    block = "\n".join(out)

    text = ""
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            text = f.read()
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + block + text[text.index(END) + len(END):]
    else:
        text = "# Performance\n\n" + block + "\n"
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    print("\n".join(out[2:-1]))


if __name__ == "__main__":
    sys.exit(main())
