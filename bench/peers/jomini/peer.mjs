// SPDX-License-Identifier: GPL-3.0-or-later
// The peer of the benchmarks: reads a save with the jomini parser (Windows-1252 text) and prints
// for every country block, in file order, the eleven figures that tovix-table shows besides the
// mark and the name, formatted as tovix-table's --tsv formats them:
//
//   Tag  BB  Treasury  Income  Inflation  Land  Naval  Stability  Trade  Infra  Major
//
//   node peer.mjs SAVE > figures.tsv
//
// Only the country blocks are turned into JavaScript objects (jomini's query), the fastest way
// the library offers to reach them.
import { readFileSync, writeSync } from "node:fs";
import { Jomini } from "jomini";

// Windows-1252 code points 0x80 to 0x9F; the others are the same as in Latin-1.
const CP1252_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039,
  0x152, 0x8d, 0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc,
  0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

function encodeCp1252(text) {
  const bytes = Buffer.alloc(text.length);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    const high = CP1252_HIGH.indexOf(code);
    bytes[i] = code < 0x80 || (code >= 0xa0 && code <= 0xff) ? code : high >= 0 ? 0x80 + high : 0x3f;
  }
  return bytes;
}

// The exact decimal digits of a finite double: digits (no leading zeros) and the position of the
// point, so that the value is 0.d1d2... x 10^point. times100 scales by 100 exactly.
function exactDigits(value, times100) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(value));
  const high = view.getUint32(0);
  const biased = (high >>> 20) & 0x7ff;
  let mantissa = (BigInt(high & 0xfffff) << 32n) | BigInt(view.getUint32(4));
  let exponent = -1074;
  if (biased !== 0) {
    mantissa |= 1n << 52n;
    exponent = biased - 1075;
  }
  if (times100) mantissa *= 100n;
  if (mantissa === 0n) return null;
  if (exponent >= 0) {
    const digits = (mantissa << BigInt(exponent)).toString();
    return { digits, point: digits.length };
  }
  const digits = (mantissa * 5n ** BigInt(-exponent)).toString();
  return { digits, point: digits.length + exponent };
}

// Adds one in the last place; false when the carry runs out of the front.
function increment(digits) {
  const chars = digits.split("");
  for (let i = chars.length - 1; i >= 0; i--) {
    if (chars[i] !== "9") {
      chars[i] = String.fromCharCode(chars[i].charCodeAt(0) + 1);
      return { digits: chars.join(""), carry: false };
    }
    chars[i] = "0";
  }
  return { digits: chars.join(""), carry: true };
}

// The value with `decimals` decimals: first to 18 significant digits (ties to even), then
// halves away from zero; no minus sign on a zero result.
function fixed(value, decimals, times100 = false) {
  if (typeof value !== "number" || !Number.isFinite(value)) return String(value);
  const exact = exactDigits(value, times100);
  let scaled = "";
  if (exact) {
    let { digits, point } = exact;
    if (digits.length > 18) {
      const rest = digits.slice(18);
      const last = digits.charCodeAt(17) - 48;
      const up = rest[0] > "5" || (rest[0] === "5" && (/[1-9]/.test(rest.slice(1)) || last % 2 === 1));
      digits = digits.slice(0, 18);
      if (up) {
        const r = increment(digits);
        digits = r.digits;
        if (r.carry) {
          digits = "1" + digits.slice(1);
          point++;
        }
      }
    }
    digits = digits.replace(/0+$/, "");
    const kept = point + decimals;
    if (kept > 0) scaled = digits.slice(0, kept).padEnd(kept, "0");
    const dropped = kept >= 0 && kept < digits.length ? digits[kept] : "0";
    if (dropped >= "5") {
      const r = increment(scaled);
      scaled = r.carry ? "1" + r.digits : r.digits;
    }
  }
  const negative = value < 0 && scaled !== "";
  scaled = scaled.padStart(decimals + 1, "0");
  const integer = scaled.slice(0, scaled.length - decimals);
  const text = decimals > 0 ? `${integer}.${scaled.slice(integer.length)}` : integer;
  return (negative ? "-" : "") + text;
}

// tovix-table's --tsv escapes backslash, tab, LF and CR in its fields.
function tsvField(text) {
  return String(text).replace(/[\\\t\n\r]/g, (c) => ({ "\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r" })[c]);
}

function level(technology, name) {
  return technology?.[name]?.level ?? "";
}

const parser = await Jomini.initialize();
const data = readFileSync(process.argv[2]);
let countries = parser.parseText(data, { encoding: "windows1252" }, (q) => q.at("/country")) ?? [];
if (!Array.isArray(countries)) countries = [countries];

const lines = countries.map((c) => {
  const t = c.technology;
  return [
    tsvField(c.tag),
    c.badboy,
    fixed(c.treasury, 0),
    fixed(c.finances?.income, 1),
    `${fixed(c.inflation, 2, true)} %`,
    level(t, "land"),
    level(t, "naval"),
    level(t, "stability"),
    level(t, "trade"),
    level(t, "infra"),
    c.major === true || c.major === "yes" ? "yes" : "no",
  ].join("\t");
});
writeSync(1, encodeCp1252(lines.join("\n") + (lines.length ? "\n" : "")));
