#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a synthetic Europa Universalis save and the game-style country-name table.

Everything is invented by this script from a seed; the same seed and options always give the
same bytes. The output has the shape Tovix reads: a save whose first line is "header = {",
global data, province blocks and then country blocks with nested diplomacy, cities,
technology and units, in Windows form (CR LF line ends, tab indentation, Windows-1252 text);
and a semicolon-separated name table whose country stretch runs from "MIN;" to "REB;".

The checked-in sample is regenerated with:

    python3 tools/gen_sample.py --out examples

which writes examples/sample.eug and examples/config/text.csv (default seed and size), and
examples/sample-later.eug: the same game saved again some months later, with figures moved,
one country gone and one new, for the viewer's change markers.

A short campaign, for the viewer's history, is the same game saved every five months:

    python3 tools/gen_sample.py --out /tmp/campaign --campaign 6

writes campaign-1.eug (sample.eug's game) to campaign-6.eug beside the sample.

Large saves for benchmarks have country blocks padded to a chosen size with more diplomacy,
armies and history, as long-running games have, and may be written to any path:

    python3 tools/gen_sample.py --target-mb 50 --country-kb 25 --save /tmp/big.eug
    python3 tools/gen_sample.py --countries 20000 --save /tmp/many.eug --names /tmp/text.csv
    python3 tools/gen_sample.py --target-mb 50 --country-kb 24 --lf --save /tmp/lf.eug

(--lf ends the save's lines with LF alone, as a save passed through a Unix tool has them.)

The save is written block by block to the file, so large saves (many thousands of countries)
cost no more memory than the list of country identities.
"""

from __future__ import annotations

import argparse
import os
import random
import sys
from dataclasses import dataclass
from typing import BinaryIO, Iterator

DEFAULT_SEED = 1492
DEFAULT_COUNTRIES = 40
DEFAULT_PROVINCES_PER_COUNTRY = 2

ENCODING = "cp1252"
EOL = "\r\n"

# Syllables for invented names. A few carry letters outside ASCII so that the files hold
# Windows-1252 bytes (é is 0xE9, è 0xE8, ö 0xF6, å 0xE5).
NAME_HEADS = ["Al", "Bor", "Cal", "Dar", "El", "Fen", "Gal", "Har", "Is", "Kor", "Lun",
              "Mar", "Nor", "Os", "Pel", "Quar", "Ros", "Sel", "Tor", "Ul", "Var", "Wes",
              "Yr", "Zan", "Sé", "Bö", "Tå"]
NAME_MIDS = ["a", "e", "i", "o", "u", "an", "en", "or", "ar", "el", "é"]
NAME_TAILS = ["via", "ria", "land", "mark", "stan", "dor", "heim", "gard", "burg", "ia",
              "onia", "ène"]

NAME_SPACE = len(NAME_HEADS) * (len(NAME_MIDS) + 1) * len(NAME_TAILS)

CULTURES = ["northern", "western", "eastern", "southern", "coastal", "highland", "steppe"]
RELIGIONS = ["orthodox", "reformed", "sunni", "shiite", "confucian", "animist", "old_faith"]
PERSONALITIES = ["builder", "merchant", "conqueror", "diplomat", "isolationist"]
GOODS = ["grain", "wine", "wool", "cloth", "fish", "salt", "iron", "copper", "spices", "furs"]
RELATIONS = ["alliance", "royal_marriage", "vassal", "war", "trade_agreement"]
MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august",
          "september", "october", "november", "december"]


@dataclass
class Country:
    tag: str
    name: str
    in_table: bool = True


def invent_name(rng: random.Random) -> str:
    name = rng.choice(NAME_HEADS)
    if rng.random() < 0.6:
        name += rng.choice(NAME_MIDS)
    return name + rng.choice(NAME_TAILS)


def tag_from_name(name: str, taken: set[str], rng: random.Random) -> str:
    """Three capitals taken from the name where possible, as the game's tags look."""
    letters = [c for c in name.upper() if "A" <= c <= "Z"]
    candidates = ["".join(letters[:3])]
    for i in range(1, len(letters) - 1):
        candidates.append(letters[0] + letters[i] + letters[i + 1])
    for tag in candidates:
        if len(tag) == 3 and tag not in taken and tag not in ("MIN", "REB"):
            return tag
    # Many thousands of countries exhaust the names' letters; tags may then repeat, as two
    # blocks of one tag do occur in saves.
    while True:
        tag = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3))
        if tag not in ("MIN", "REB") and (tag not in taken or len(taken) >= 17000):
            return tag


def invent_countries(rng: random.Random, count: int) -> list[Country]:
    """The countries of the save in file order, with a few deliberate oddities."""
    countries = [Country("MIN", "Ming")]
    taken = {"MIN"}
    names = {"Ming"}
    while len(countries) < count:
        name = invent_name(rng)
        # Repeated names are allowed once most of the invented ones are in use.
        if name in names and len(names) < NAME_SPACE // 2:
            continue
        names.add(name)
        tag = tag_from_name(name, taken, rng)
        taken.add(tag)
        countries.append(Country(tag, name))
    if count >= 8:
        # A tag with a Windows-1252 letter, as modded games have.
        countries[5].tag = "\u00d8ST"  # Ø is 0xD8
        countries[5].name = "Østervang"
        # Two countries the name table does not know.
        countries[3].in_table = False
        countries[-2].in_table = False
    return countries[:count]


def fmt3(value: float) -> str:
    return f"{value:.3f}"


class SaveWriter:
    """Writes CR LF lines (or `eol` lines) with tab indentation, encoded as Windows-1252."""

    def __init__(self, out: BinaryIO, eol: str = EOL):
        self.out = out
        self.eol = eol
        self.depth = 0
        self.written = 0

    def line(self, text: str) -> None:
        data = ("\t" * self.depth + text + self.eol).encode(ENCODING)
        self.out.write(data)
        self.written += len(data)

    def open(self, key: str) -> None:
        self.line(f"{key} = {{")
        self.depth += 1

    def close(self) -> None:
        self.depth -= 1
        self.line("}")


def write_header(w: SaveWriter, rng: random.Random, player: str, seed: int) -> None:
    w.open("header")
    w.line("version = 103")
    w.line(f'player = "{player}"')
    w.line(f"date = {{ year = {rng.randint(1450, 1790)} month = {rng.choice(MONTHS)} "
           f"day = {rng.randint(1, 28)} }}")
    w.line(f"seed = {seed}")
    w.line("ironman = no")
    w.close()


def write_globaldata(w: SaveWriter, rng: random.Random) -> None:
    w.open("globaldata")
    w.line("startdate = { year = 1419 month = january day = 1 }")
    w.line("enddate = { year = 1820 month = december day = 30 }")
    w.open("gameoptions")
    w.line(f"difficulty = {rng.randint(0, 4)}")
    w.line("fogofwar = yes")
    w.line(f"speed = {rng.randint(1, 5)}")
    w.close()
    w.open("prices")
    for good in GOODS:
        w.line(f"{good} = {fmt3(rng.uniform(0.5, 12))}")
    w.close()
    w.close()


def write_province(w: SaveWriter, rng: random.Random, pid: int, owner: Country) -> None:
    w.open("province")
    w.line(f"id = {pid}")
    w.line(f'name = "{invent_name(rng)}"')
    w.line(f'owner = "{owner.tag}"')
    w.line(f'controller = "{owner.tag}"')
    w.line(f"culture = {rng.choice(CULTURES)}")
    w.line(f"religion = {rng.choice(RELIGIONS)}")
    w.line(f"goods = {rng.choice(GOODS)}")
    # Provinces have an income of their own; it stands before the first country block, where
    # no country's search reaches it.
    w.line(f"income = {fmt3(rng.uniform(0.5, 9))}")
    w.line(f"manpower = {rng.randint(0, 12)}")
    w.open("buildings")
    w.line(f"fortress = {rng.choice(['yes', 'no'])}")
    w.line(f"marketplace = {rng.choice(['yes', 'no'])}")
    w.close()
    w.close()


# Keywords whose first occurrence, counted from a country's own "country = {", must be the
# country's own line: the figures are read from wherever a keyword next stands.
SINGLE_KEYWORDS = ("badboy = ", "major = ", "treasury = ", "inflation = ", "technology = {",
                   "land = {", "naval = {", "stability = {", "trade = {", "infra = {")


# Bytes of one province block, for estimating how many countries fill a target size.
PROVINCE_BYTES = 390
# Bytes of a country block that is not padded.
PLAIN_COUNTRY_BYTES = 1300
# Shares of a padded block filled before its technology block and before its history block.
PAD_BEFORE_TECHNOLOGY = 0.3
PAD_BEFORE_HISTORY = 0.7


def country_block(rng: random.Random, c: Country, all_countries: list[Country],
                  first_province: int, provinces: int, negative_treasury: bool,
                  major: bool, exact: dict[str, str], pad_to: int = 0) -> list[tuple[int, str]]:
    """The block's lines as (depth, text), in the order the figures are read. `exact` gives
    the texts of chosen money figures in place of random ones. A `pad_to` above 0 adds
    diplomacy, armies and history until the block has about that many bytes."""
    lines: list[tuple[int, str]] = []
    size = [0]  # bytes so far: tabs, text and CR LF

    def add(depth: int, text: str) -> None:
        lines.append((depth, text))
        size[0] += depth + len(text) + len(EOL)

    def relation() -> None:
        other = rng.choice(all_countries)
        add(2, f"{rng.choice(RELATIONS)} = {{ tag = {other.tag} "
               f"value = {rng.randint(-200, 200)} }}")

    def army(number: int) -> None:
        add(2, "army = {")
        add(3, f'name = "{number}. Army of {c.name}"')
        add(3, f"location = {first_province}")
        add(3, "type = land")
        add(3, f"land = {{ infantry = {rng.randint(1, 20)} cavalry = {rng.randint(0, 8)} "
               f"artillery = {rng.randint(0, 4)} }}")
        add(2, "}")

    add(0, "country = {")
    add(1, f"tag = {c.tag}")
    add(1, "ai = {")
    add(2, f'personality = "{rng.choice(PERSONALITIES)}"')
    add(2, f"aggressiveness = {rng.randint(0, 5)}")
    add(1, "}")
    add(1, f"badboy = {rng.randint(0, 25) if rng.random() < 0.8 else rng.randint(26, 40)}")
    add(1, f"major = {'yes' if major else 'no'}")
    add(1, f"capital = {first_province}")
    add(1, f"culture = {rng.choice(CULTURES)}")
    add(1, f"religion = {rng.choice(RELIGIONS)}")
    treasury = fmt3(-rng.uniform(5, 400) if negative_treasury else rng.uniform(0, 2500))
    income = fmt3(rng.uniform(1, 90))
    inflation = f"{rng.uniform(0, 0.3):.4f}"
    add(1, f"treasury = {exact.get('treasury', treasury)}")
    # " income = " is searched with its leading blank, so the country's income stands inside
    # a one-line block rather than at the start of an indented line.
    add(1, f"finances = {{ income = {exact.get('income', income)} "
           f"expense = {fmt3(rng.uniform(1, 80))} }}")
    add(1, f"inflation = {exact.get('inflation', inflation)}")
    add(1, "diplomacy = {")
    for _ in range(rng.randint(1, 4)):
        relation()
    while size[0] < pad_to * PAD_BEFORE_TECHNOLOGY:
        relation()
    add(1, "}")
    add(1, "cities = {")
    for pid in range(first_province, first_province + provinces):
        add(2, f"city = {{ province = {pid} population = {rng.randint(800, 90000)} "
               f"income = {fmt3(rng.uniform(0.2, 8))} }}")
    add(1, "}")
    add(1, "technology = {")
    levels = [("land", rng.randint(0, 9)), ("naval", rng.randint(0, 9)),
              ("stability", rng.randint(-3, 3)), ("trade", rng.randint(0, 9)),
              ("infra", rng.randint(0, 9))]
    for key, level in levels:
        if rng.random() < 0.5:
            add(2, f"{key} = {{ level = {level} progress = {fmt3(rng.random())} }}")
        else:
            add(2, f"{key} = {{")
            add(3, f"level = {level}")
            add(3, f"progress = {fmt3(rng.random())}")
            add(2, "}")
    add(1, "}")
    # Units name their arms "land" and "naval", as the technology does; they stand after the
    # technology block, which the figures have already been read from.
    add(1, "units = {")
    armies = rng.randint(1, 3)
    for i in range(armies):
        army(i + 1)
    while size[0] < pad_to * PAD_BEFORE_HISTORY:
        armies += 1
        army(armies)
    if rng.random() < 0.5:
        add(2, "navy = {")
        add(3, f'name = "Fleet of {c.name}"')
        add(3, "type = naval")
        add(3, f"naval = {{ warships = {rng.randint(1, 20)} galleys = {rng.randint(0, 10)} "
               f"transports = {rng.randint(0, 10)} }}")
        add(2, "}")
    add(1, "}")
    if pad_to > 0:
        add(1, "history = {")
        while size[0] < pad_to - 8:
            add(2, f"event = {{ id = {rng.randint(1000, 9999)} "
                   f"date = {{ year = {rng.randint(1419, 1820)} month = {rng.choice(MONTHS)} "
                   f"day = {rng.randint(1, 28)} }} name = \"{invent_name(rng)}\" }}")
        add(1, "}")
    add(0, "}")
    check_block(lines)
    return lines


def check_block(lines: list[tuple[int, str]]) -> None:
    """Guards the invented filler: a keyword that strays into the wrong place would make the
    figures of this country come from somewhere else."""
    tech_end = next(i for i, (d, t) in enumerate(lines) if d == 1 and t == "units = {")
    head = " ".join(t for _, t in lines[:tech_end])
    for keyword in SINGLE_KEYWORDS:
        assert head.count(keyword) == 1, keyword
    assert head.count("country = {") == 1
    assert head.find("tag = ") == len("country = { ")
    assert head.find(" income = ") < head.find("inflation = ") < head.find("diplomacy = {")
    assert all("country = {" not in t for _, t in lines[1:])


def write_save(out: BinaryIO, rng: random.Random, seed: int, countries: list[Country],
               provinces_per_country: int, country_bytes: int = 0, eol: str = EOL) -> int:
    w = SaveWriter(out, eol)
    write_header(w, rng, countries[0].tag, seed)
    write_globaldata(w, rng)
    pid = 1
    for c in countries:
        for _ in range(provinces_per_country):
            write_province(w, rng, pid, c)
            pid += 1
    negative = set(rng.sample(range(1, len(countries)), min(2, len(countries) - 1)))
    majors = set(rng.sample(range(len(countries)), max(1, len(countries) // 8)))
    # Exact halves, where the table's rounding (away from zero) shows.
    exact = {min(negative, default=0): {"treasury": "-2.500"},
             7: {"treasury": "1234.500", "income": "12.250", "inflation": "0.1234"}}
    for i, c in enumerate(countries):
        block = country_block(rng, c, countries, 1 + i * provinces_per_country,
                              provinces_per_country, i in negative, i in majors,
                              exact.get(i, {}), country_bytes)
        for depth, text in block:
            w.depth = depth
            w.line(text)
    w.depth = 0
    w.open("events")
    w.line(f"fired = {{ {' '.join(str(rng.randint(1000, 9999)) for _ in range(8))} }}")
    w.close()
    return w.written


def name_table_lines(rng: random.Random, countries: list[Country]) -> Iterator[str]:
    """The game-style text table: a header, interface texts, the country stretch from MIN to
    REB, then texts that lie beyond REB and must not be read as names."""
    yield "#CODE;English;French;German;Spanish;x"
    # Before "MIN;": interface texts. One key begins with a country's tag to show that the
    # table's reading starts at MIN only.
    yield "LOADING;Loading...;Chargement...;Laden...;Cargando...;x"
    yield "OPEN_GAME;Open Game;Ouvrir la partie;Spiel öffnen;Abrir partida;x"
    if len(countries) > 1:
        yield f"{countries[1].tag}_DESC;A text that is no country name;;;;x"
    for c in countries:
        if not c.in_table:
            continue
        tag = c.tag
        if c is countries[min(2, len(countries) - 1)] and tag != "MIN":
            tag = tag.lower()  # the look-up ignores case
        yield f"{tag};{c.name};" + ";".join(translations(c.name)) + ";x"
    if len(countries) > 4:
        # A repeated tag: its first line gives the name.
        yield f"{countries[4].tag};Second name, never shown;;;;x"
    yield "REB;Rebels;Rebelles;Rebellen;Rebeldes;x"
    yield "PROV1;Northmoor;Nordmoor;Nordmoor;Nortemoro;x"
    if len(countries) > 3:
        yield f"{countries[3].tag};Beyond the rebels, never read;;;;x"
    yield "EVENT_END;The end;La fin;Das Ende;El fin;x"


def translations(name: str) -> list[str]:
    """French, German and Spanish forms of an invented name."""
    stem = name[:-1] if name.endswith(("a", "e")) else name
    french = name[:-2] + "ie" if name.endswith("ia") else name
    german = name[:-1] + "en" if name.endswith("ia") else name
    spanish = name if name.endswith("a") else stem + "a"
    return [french, german, spanish]


def write_name_table(out: BinaryIO, rng: random.Random, countries: list[Country]) -> None:
    for line in name_table_lines(rng, countries):
        out.write((line + EOL).encode(ENCODING))


def later_date(line: str) -> str:
    """The header's date line five months on (a day past the 28th becomes the 28th)."""
    fields = line.strip("\t{} date=").split()
    date = dict(zip(fields[0::3], fields[2::3]))
    month = MONTHS.index(date["month"]) + 5
    year = int(date["year"]) + month // 12
    day = min(int(date["day"]), 28)
    return f"\tdate = {{ year = {year} month = {MONTHS[month % 12]} day = {day} }}"


def later_save(text: str, rng: random.Random, turnover: bool = True) -> str:
    """The save `text` five months later: the header's date moves on, money and badboy move, now and then a technology
    level rises; with `turnover`, the tenth country is gone and a new one without a name stands at the end."""
    lines = text.split(EOL)
    out: list[str] = []
    block: list[str] = []
    blocks_seen = 0
    new_block: list[str] = []
    header_done = False

    def moved(line: str) -> str:
        key, _, value = line.strip("\t").partition(" = ")
        indent = line[:len(line) - len(line.lstrip("\t"))]
        if key == "badboy":
            return f"{indent}badboy = {max(0, int(value) + rng.choice([0, 0, 0, 1, 2, 3, -1]))}"
        if key == "treasury":
            return f"{indent}treasury = {fmt3(float(value) + rng.uniform(-150, 300))}"
        if key == "finances":
            income = float(value.split()[3])
            return line.replace(f"income = {value.split()[3]}",
                                f"income = {fmt3(income * rng.uniform(0.9, 1.15))}")
        if key == "inflation":
            return f"{indent}inflation = {float(value) + rng.uniform(0, 0.012):.4f}"
        if key in ("level",) or (key in ("land", "naval", "trade", "infra") and "level" in value):
            if rng.random() < 0.15:
                old = line.split("level = ")[1].split()[0]
                return line.replace(f"level = {old}", f"level = {int(old) + 1}", 1)
        return line

    for line in lines:
        if line == "}":
            header_done = True
        if line.startswith("\tdate = {") and not header_done:
            out.append(later_date(line))
            continue
        if line == "country = {":
            block = [line]
            continue
        if block:
            block.append(line)
            if line != "}":
                continue
            blocks_seen += 1
            if blocks_seen == 10 and turnover:
                block = []  # gone
                continue
            if blocks_seen == 11 and turnover:
                new_block = [b.replace(b.split(" = ")[1], "RVL") if b.strip().startswith(
                    "tag = ") else b for b in block]
            out.extend(moved(b) for b in block)
            block = []
            continue
        if line == "events = {" and new_block:
            out.extend(new_block)
        out.append(line)
    return EOL.join(out)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--countries", type=int, default=DEFAULT_COUNTRIES,
                        help="number of country blocks (at least 1)")
    parser.add_argument("--provinces", type=int, default=DEFAULT_PROVINCES_PER_COUNTRY,
                        help="province blocks per country")
    parser.add_argument("--country-kb", type=float, default=0,
                        help="pad each country block to about this many KiB (0: no padding)")
    parser.add_argument("--target-mb", type=float,
                        help="choose the number of countries so that the save has about this "
                             "many MiB (in place of --countries)")
    parser.add_argument("--out", default=".",
                        help="folder that receives sample.eug and config/text.csv")
    parser.add_argument("--save", help="write the save to this file instead (and the name "
                                       "table only where --names says)")
    parser.add_argument("--names", help="with --save: write the name table to this file")
    parser.add_argument("--lf", action="store_true",
                        help="with --save: end the save's lines with LF alone, as a save passed "
                             "through a Unix tool has them")
    parser.add_argument("--campaign", type=int, default=0,
                        help="with --out: also write campaign-1.eug to campaign-N.eug, the "
                             "sample's game saved every five months")
    args = parser.parse_args(argv)
    if args.countries < 1 or args.provinces < 1:
        parser.error("--countries and --provinces must be at least 1")
    if args.country_kb < 0:
        parser.error("--country-kb must not be negative")
    if args.names and not args.save:
        parser.error("--names goes with --save")
    if args.lf and not args.save:
        parser.error("--lf goes with --save")
    if args.campaign < 0 or (args.campaign and args.save):
        parser.error("--campaign takes a number of saves and goes with --out")
    country_bytes = round(args.country_kb * 1024)
    if args.target_mb is not None:
        if args.countries != DEFAULT_COUNTRIES:
            parser.error("--target-mb and --countries exclude each other")
        per_country = (max(country_bytes, PLAIN_COUNTRY_BYTES)
                       + args.provinces * PROVINCE_BYTES)
        args.countries = max(1, round(args.target_mb * 1024 * 1024 / per_country))

    rng = random.Random(args.seed)
    countries = invent_countries(rng, args.countries)
    if args.save:
        names_path, save_path = args.names, args.save
    else:
        os.makedirs(os.path.join(args.out, "config"), exist_ok=True)
        names_path = os.path.join(args.out, "config", "text.csv")
        save_path = os.path.join(args.out, "sample.eug")
    if names_path:
        with open(names_path, "wb") as out:
            write_name_table(out, rng, countries)
    with open(save_path, "wb") as out:
        write_save(out, rng, args.seed, countries, args.provinces, country_bytes,
                   "\n" if args.lf else EOL)
    if not args.save:
        with open(save_path, "rb") as saved:
            text = saved.read().decode(ENCODING)
        later = later_save(text, random.Random(args.seed + 1))
        with open(os.path.join(args.out, "sample-later.eug"), "wb") as out:
            out.write(later.encode(ENCODING))
        for number in range(1, args.campaign + 1):
            if number > 1:
                text = later_save(text, random.Random(args.seed + number), turnover=False)
            with open(os.path.join(args.out, f"campaign-{number}.eug"), "wb") as out:
                out.write(text.encode(ENCODING))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
