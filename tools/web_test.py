#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs tovix-table.js (the command line compiled to WebAssembly) under node and the native
tovix-table on a table of cases and fails unless both give the same stdout, stderr and exit
status, byte for byte; then drives the binding (tovix-web.js, tools/web_binding_test.cjs) as a
page would, under node with code generation from strings forbidden, and compares its answers
with the native tovix-table's outputs. tools/web.sh --test runs it after the build (CI's web
stage).

Left out: the cases that need a save's file time set on purpose (a save written moments ago,
which a read waits for; a time in the future): emscripten's file system under node keeps whole
seconds where the native program sees nanoseconds, so those cannot be made alike. The history
dated by file times is in, with times set to whole seconds.
"""
import argparse
import json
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
    ("JSON", ["--json", "--names", "config/text.csv", "--mark", "MIN", "sample.eug"]),
    ("JSON of the changes", ["--json", "--since", "sample.eug", "sample-later.eug"]),
    ("JSON history", ["--history", "--json", "sample.eug", "sample-later.eug"]),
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


def binding_checks(native: str, module: str, work: str) -> list[tuple[str, bool, str]]:
    """(name, passed, detail) for every answer of the binding."""
    p = subprocess.run(["node", "--no-experimental-fetch", "--disallow-code-generation-from-strings",
                        os.path.join(ROOT, "tools", "web_binding_test.cjs"), module, work],
                       capture_output=True, timeout=TIME_LIMIT)
    if p.returncode != 0:
        return [("the binding's run", False, p.stderr.decode(errors="replace")[-2000:])]
    got = json.loads(p.stdout)

    def out(*options: str) -> str:
        return run([native, *options], work)[0].decode("utf-8")

    def err(*options: str) -> str:
        return run([native, *options], work)[1].decode("utf-8").rstrip("\n")

    names = ["--names", "config/text.csv"]
    presses = ["--sort", "4", "--sort", "4", "--sort", "3"]
    marks = presses + ["--mark", "min", "--mark", "ALH"]
    checks = []

    def same(name: str, actual, expected) -> None:
        detail = "" if actual == expected else f"binding {str(actual)[:300]!r}, native {str(expected)[:300]!r}"
        checks.append((name, actual == expected, detail))

    def fields(text: str) -> list[list[str]]:
        return [line.split("\t") for line in text.splitlines()]

    sample_tsv = out("--tsv", "--utf8", *names, "sample.eug")
    for key in ("load sample.eug", "load sample-later.eug again", "load lf.eug", "load many.eug"):
        same(key, got[key], {"status": 0, "message": "", "warning": ""})
    same("load nul.eug", got["load nul.eug"],
         {"status": 0, "message": "", "warning": err("--tsv", "nul.eug")})
    same("headers", got["headers"][1:], fields(sample_tsv)[0][1:12])
    same("export tsv", got["tsv"], sample_tsv)
    same("export csv", got["csv"], out("--csv", "--utf8", *names, "sample.eug"))
    same("export json", got["json"], out("--json", *names, "sample.eug"))
    same("spreadsheet csv: byte-order mark, ';' and ','",
         (got["spreadsheet"][:1], got["spreadsheet"].splitlines()[1].count(";") >= 12,
          "," in got["spreadsheet"].splitlines()[1]), ("\ufeff", True, True))
    same("header presses", got["presses"], out("--tsv", "--utf8", *names, *presses, "sample.eug"))
    marked_tsv = out("--tsv", "--utf8", *names, *marks, "sample.eug")
    same("marks", got["marks"], marked_tsv)
    same("marked rows", got["markedRows"], 2)
    same("majors", got["majors"], [f[12] for f in fields(marked_tsv)[1:]])
    presses_bb = [int(f[3]) for f in fields(out("--tsv", "--utf8", *names, *presses, "sample.eug"))[1:]]
    same("sort mark: BB, ascending", (got["sortMark"], presses_bb == sorted(presses_bb)),
         ({"column": 3, "ascending": True}, True))
    same("a screen of rows in one call", got["screen"], got["screenByCell"])
    same("a screen past the end", got["screenPastEnd"], 1)
    same("where MIN is shown", got["minAt"], [f[1] for f in fields(marked_tsv)[1:]].index("MIN"))
    same("alignment", got["aligns"], ["left", "center", "left"] + ["center"] * 9)
    same("kinds by content", got["kinds"], ["save", "names", "save", "names"])
    same("game dates", got["dates"], ["1647-03-02", "", ""])
    same("save name and date", got["saveNameAndDate"], ["sample.eug", "1647-03-02"])
    same("cell texts, decimal comma", got["cellsComma"],
         ["\t".join(f[1:12]) for f in
          fields(out("--tsv", "--utf8", "--decimal", ",", *names, *marks, "sample.eug"))[1:]])
    marked_names = [f[2] for f in fields(marked_tsv)[1:3]]
    same("filter bo", ("Böburg" in got["filter bo"], got["filter bo"][:2]), (True, marked_names))
    same("filter bö", "Bormark" in got["filter bö"], True)
    same("filter of a character no save holds", got["filter \u4e00"], marked_names)
    for text in ("bo", "ma", "\u4e00"):
        same(f"rows shown by the filter {text}", got[f"shown {text}"],
             [len(got[f"filter {text}"]), "|".join(got[f"filter {text}"])])
    same("export of the filtered rows", got["filteredExport"],
         "".join(out("--csv", "--utf8", *names, *marks, "sample.eug").splitlines(True)[:3]))

    since = fields(out("--tsv", "--utf8", *names, "--since", "sample.eug", "sample-later.eug"))[1:]
    expected_changes, expected_gone = [], []
    for f in since:
        if f[13] == "gone":
            expected_gone.append(f[1])
        else:
            expected_changes.append([f[1], f[13], *f[14:23]])
    actual_changes, good_news = [], True
    for line in got["changes"]:
        deltas = []
        for column, change in zip(range(3, 12), line[2:]):
            text = change["text"]
            delta = text[text.rindex("(") + 1:-1] if text else ""
            deltas.append(delta)
            if change["trend"] != "same":
                rising = change["trend"] == "rise"
                good_news &= change["good"] == (rising != (column in (3, 6)))
                good_news &= delta.startswith("+" if rising else "-")
        actual_changes.append([line[0], line[1], *deltas])
    same("changes between two saves", actual_changes, expected_changes)
    same("good and bad news", good_news, True)
    same("gone countries", [g["tag"] for g in got["gone"]], expected_gone)
    same("the Tag header's tooltip", got["goneTip"], "Gone since the previous table: " + ", ".join(
        f"{g['tag']} ({g['name']})" if g["name"] else g["tag"] for g in got["gone"]))
    same("changes in a screen of rows", got["screenChanges"], got["changesByCell"])
    history = out("--history", "--tsv", "--utf8", "sample.eug", "sample-later.eug")
    same("history", got["history"], history)
    same("history of one figure", got["historyTreasury"],
         out("--history", "--csv", "--utf8", "--column", "4", "sample.eug", "sample-later.eug"))
    same("history order", got["historyOrder"], "game")
    latest = [f for f in fields(history)[1:] if f[0] == "sample-later.eug"]
    top = sorted(latest, key=lambda f: -float(f[6]))[:5]
    same("chart's countries", [c["tag"] for c in got["chart"]], [f[3] for f in top])
    same("chart's points", all(len(c["points"]) == 2 and
                               abs(c["points"][1]["value"] - float(f[6])) <= 0.5 and
                               c["points"][0]["time"] < c["points"][1]["time"]
                               for c, f in zip(got["chart"], top)), True)
    okabe_ito = ["#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9"]
    same("chart's colours: the palette's, in its order", [c["colour"] for c in got["chart"]],
         okabe_ito[:len(got["chart"])])
    same("chart's colours: a country keeps its colour",
         {c["tag"]: c["colour"] for c in got["chartAgain"]},
         {c["tag"]: c["colour"] for c in got["chart"]})
    colour_of = {c["tag"]: c["colour"] for c in got["chart"]}
    same("chart's colours: kept in another figure, never shared",
         (all(colour_of.get(c["tag"], c["colour"]) == c["colour"] for c in got["chartIncome"]),
          len({(c["colour"], c["dash"]) for c in got["chartIncome"]}) == len(got["chartIncome"])),
         (True, True))
    same("whole-number ticks", [t["label"] for t in got["valueTicks"]["ticks"]], ["1", "2"])
    same("game date ticks", [(t["label"], t["shortLabel"]) for t in got["gameDateTicks"]["ticks"]],
         [("May 1647", "May 1647"), ("July 1647", "Jul 1647")])
    same("a game day in words", got["gameDayText"], ["2 March 1647", "2 Mar 1647"])
    same("the same save again adds no point", got["historyCountAfterSameAgain"], 2)
    same("not a save", got["load notasave.eug"],
         {"status": 2, "message": err("notasave.eug"), "warning": ""})
    same("an error in the save", got["load badfigure.eug"],
         {"status": run([native, "badfigure.eug"], work)[2], "message": err("badfigure.eug"),
          "warning": ""})
    same("the table stays after failures", got["keptAfterFailures"], sample_tsv)
    same("LF line ends", got["lf"], out("--tsv", "--utf8", *names, "lf.eug"))
    same("NUL byte", got["nul"], out("--tsv", "--utf8", *names, "nul.eug"))
    same("progress texts", got["progress"], ["Finding Country ...", "Finished!", True])
    same("20,000 countries", got["many"], out("--tsv", "--utf8", "--names", "many.csv", "many.eug"))
    return checks


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--native", required=True, help="the native tovix-table")
    parser.add_argument("--web", required=True, help="tovix-table.js")
    parser.add_argument("--binding", required=True, help="tovix-web.js")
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
        checks = binding_checks(native, os.path.abspath(args.binding), work)
        for name, passed, detail in checks:
            print(f"{'ok' if passed else 'FAILED':6} binding: {name}")
            if detail:
                print("       " + detail)
        wrong = sum(not passed for _, passed, _ in checks)
        print(f"{len(checks) - wrong} of {len(checks)} answers of the binding alike")
    return 1 if failures or wrong else 0


if __name__ == "__main__":
    sys.exit(main())
