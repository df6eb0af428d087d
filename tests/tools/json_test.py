#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tovix-table --json read back by Python's json, as a data tool reads it.

Usage: json_test.py TOVIX_TABLE WORK_DIR [EMULATOR...]
Every figure must read back as the double the save's token stands for (float() of the token,
-1 for a token that is no number), every text as the save's Windows-1252 decoded, and the keys
must be the same fixed ones in every object.
"""
import json
import math
import os
import subprocess
import sys
import time
import unittest

EXE = sys.argv[1]
WORK = sys.argv[2]
EMULATOR = sys.argv[3:]

KEYS = ["marked", "tag", "country", "bb", "treasury", "income", "inflation_fraction", "land",
        "naval", "stability", "trade", "infra", "major"]
FIGURES = ["bb", "treasury", "income", "inflation_fraction", "land", "naval", "stability",
           "trade", "infra"]


def block(tag, treasury="120.5", income="15.25", inflation="0.025", badboy="3", major="yes"):
    return (b"country = {\r\n tag = " + tag + b"\r\n badboy = " + badboy.encode() +
            b"\r\n major = " + major.encode() + b"\r\n treasury = " + treasury.encode() +
            b"\r\n income = " + income.encode() + b"\r\n inflation = " + inflation.encode() +
            b"\r\n technology = {\r\n  land = { level = 5 }\r\n  naval = { level = 4 }\r\n"
            b"  stability = { level = -1 }\r\n  trade = { level = 2 }\r\n"
            b"  infra = { level = 3 }\r\n }\r\n}\r\n")


def save(blocks, date=None):
    head = b"header = {\r\n"
    if date:
        head += b"\tdate = { " + date.encode() + b" }\r\n"
    return head + b"}\r\n" + b"".join(blocks)


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    # Saved an hour ago: a save written just now is read twice, a pause apart, and one whose
    # quoted tag leaves a block open would count as still being written.
    then = time.time() - 3600
    os.utime(path, (then, then))
    return path


def run(*args):
    result = subprocess.run(EMULATOR + [EXE, "--json"] + list(args), capture_output=True)
    return result.returncode, result.stdout, result.stderr


def number(token):
    """What a figure token stands for: the value of its leading run of digits, points and minus
    signs (the scanner's token), or -1 when that is no decimal number."""
    run = token[:len(token) - len(token.lstrip("-.0123456789"))]
    try:
        return float(run)
    except ValueError:
        return -1.0


def same(a, b):
    return a == b and math.copysign(1, a) == math.copysign(1, b)


# Tokens as the game may write them, and ones it should not.
TOKENS = ["5.", ".5", "007", "-0", "1.2.3", "-", "--5", "0.1", "14.6", "123456789.123456789",
          "0.30000000000000004", "-1648.25", "1e3", "nan"]
# A tag is any three bytes: quote, backslash and control characters must be escaped, and
# Windows-1252 decoded (0x81 is unassigned there and stands for U+0081).
ODD_TAGS = [b'"\\\x01', b"\xe9\x81\t", b"\x80\x9f\x7f"]


class JsonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        blocks = [block(b"T%02d" % i, treasury=t, income=t, inflation=t)
                  for i, t in enumerate(TOKENS)]
        blocks += [block(tag, major="no") for tag in ODD_TAGS]
        cls.save = write("tokens.eug", save(blocks, "year = 1650 month = march day = 2"))
        cls.names = write("text.csv", b"MIN;Ming;\r\nT00;B\xf6burg \"x\" \\ y;\r\nREB;Rebels;\r\n")

    def load(self, *args):
        status, out, err = run(*args)
        self.assertEqual(status, 0, err)
        # Parsed as numbers, every figure as a float, so that -0 keeps its sign.
        return json.loads(out.decode("utf-8"), parse_int=float), err

    def test_figures_read_back_to_the_saves_values(self):
        table, _ = self.load("--names", self.names, self.save)
        self.assertEqual(table["format"], 1)
        self.assertEqual(table["date"], "1650-03-02")
        self.assertEqual(table["save"], self.save)
        countries = {c["tag"]: c for c in table["countries"]}
        for i, token in enumerate(TOKENS):
            country = countries["T%02d" % i]
            for key in ("treasury", "income", "inflation_fraction"):
                self.assertTrue(same(country[key], number(token)),
                                f"{key} of {token!r}: {country[key]!r}")
            self.assertEqual(country["bb"], 3)
            self.assertEqual(country["stability"], -1)
            self.assertIs(country["major"], True)
            self.assertIs(country["marked"], False)
        self.assertEqual(countries["T00"]["country"], 'B\u00f6burg "x" \\ y')

    def test_every_object_has_the_same_keys_in_the_tables_order(self):
        table, _ = self.load("--mark", "t05", "--sort", "Treasury", self.save)
        countries = table["countries"]
        self.assertEqual(len(countries), len(TOKENS) + len(ODD_TAGS))
        for country in countries:
            self.assertEqual(list(country), KEYS)
        self.assertEqual(countries[0]["tag"], "T05")
        self.assertIs(countries[0]["marked"], True)
        treasuries = [c["treasury"] for c in countries[1:]]
        self.assertEqual(treasuries, sorted(treasuries))

    def test_tags_of_any_bytes_are_decoded_and_escaped(self):
        status, out, _ = run(self.save)
        self.assertEqual(status, 0)
        text = out.decode("utf-8")
        tags = [c["tag"] for c in json.loads(text)["countries"]]
        for tag in ODD_TAGS:
            self.assertIn(tag.decode("cp1252", errors="ignore") if tag != b"\xe9\x81\t"
                          else "\u00e9\u0081\t", tags)
        self.assertIn('"\\"\\\\\\u0001"', text)
        # No control character stands raw in the text, not even C1 or DEL.
        for line in text.splitlines():
            self.assertFalse(any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f for c in line), line)

    def test_changes_since_an_earlier_save(self):
        old = write("old.eug", save([block(b"AAA", treasury="100"), block(b"GON")],
                                    "year = 1650 month = 1 day = 1"))
        now = write("now.eug", save([block(b"AAA", treasury="100.1"), block(b"NEW")]))
        table, err = self.load("--since", old, now)
        self.assertEqual(err, b"")
        self.assertEqual(table["since"], {"save": old, "date": "1650-01-01"})
        self.assertIsNone(table["date"])
        rows = {c["tag"]: c for c in table["countries"]}
        self.assertEqual(list(rows), ["AAA", "NEW", "GON"])
        self.assertIsNone(rows["AAA"]["status"])
        self.assertEqual(rows["AAA"]["treasury"], 100.1)
        self.assertEqual(rows["AAA"]["was"]["treasury"], 100)
        self.assertEqual(list(rows["AAA"]["was"]), FIGURES)
        self.assertEqual((rows["NEW"]["status"], rows["NEW"]["was"]), ("new", None))
        self.assertEqual(rows["GON"]["status"], "gone")
        self.assertTrue(all(rows["GON"][key] is None for key in FIGURES))
        self.assertEqual(rows["GON"]["was"]["treasury"], 120.5)
        for row in rows.values():
            self.assertEqual(list(row), KEYS + ["status", "was"])

    def test_history(self):
        a = write("a.eug", save([block(b"AAA", treasury="5.")], "year = 1650 month = 1 day = 1"))
        b = write("b.eug", save([block(b"AAA", treasury=".5"), block(b"BBB", treasury="-0")],
                                "year = 1651 month = 1 day = 1"))
        history, _ = self.load("--history", b, a)
        saves = history["saves"]
        self.assertEqual(history["format"], 1)
        self.assertEqual([(s["save"], s["path"], s["date"], s["date_from"]) for s in saves],
                         [("a.eug", a, "1650-01-01", "game"), ("b.eug", b, "1651-01-01", "game")])
        self.assertEqual([c["treasury"] for c in saves[1]["countries"]], [0.5, -0.0])
        self.assertTrue(same(saves[1]["countries"][1]["treasury"], -0.0))
        self.assertEqual(list(saves[0]["countries"][0]), ["tag", "country"] + FIGURES)

    def test_a_large_table_is_whole(self):
        # Many pieces of output: the text is still one JSON value.
        path = write("large.eug", save([block(b"%03d" % (i % 1000)) for i in range(3000)]))
        table, _ = self.load(path)
        self.assertEqual(len(table["countries"]), 3000)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
