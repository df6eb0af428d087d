// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the binding (tovix-web.js) as a page would and prints what it answered as one JSON
// object; tools/web_test.py compares each answer with the native tovix-table's output.
//   node web_binding_test.cjs MODULE.js WORKDIR
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, work] = process.argv.slice(2);
const read = (name) => new Uint8Array(fs.readFileSync(path.join(work, name)));
// The bytes of an export as text, a byte-order mark kept.
const text = (bytes) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
const time = (name) => Math.floor(fs.statSync(path.join(work, name)).mtimeMs / 1000);

function tableOf(t) {
  const rows = [];
  for (let r = 0; r < t.rowCount(); ++r) {
    const cells = [];
    for (let c = 1; c < 12; ++c) cells.push(t.cell(r, c));
    rows.push(cells.join('\t'));
  }
  return rows;
}

function rowOf(t, tag) {
  for (let r = 0; r < t.rowCount(); ++r) if (t.cell(r, 1) === tag) return r;
  return -1;
}

function shownNames(t) {
  const names = [];
  for (let r = 0; r < t.rowCount(); ++r) if (t.shows(r)) names.push(t.cell(r, 2));
  return names;
}

require(path.resolve(modulePath))({ wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')) })
  .then((tovix) => {
    const out = {};
    const names = read('config/text.csv');
    const open = (save, sameSave = false, t = new tovix.Table()) => {
      if (!sameSave) t.setNames(names);
      out[`load ${save}${sameSave ? ' again' : ''}`] = t.load(read(save), save, time(save), sameSave);
      return t;
    };

    let t = open('sample.eug');
    out.headers = Array.from({ length: 12 }, (_, c) => tovix.Table.header(c));
    out.tsv = text(t.export('tsv', '', ''));
    out.csv = text(t.export('csv', '', ''));
    out.json = text(t.export('json', '', ''));
    out.spreadsheet = text(t.export('spreadsheet', ';', ','));
    t.pressHeader(4);
    t.pressHeader(4);
    t.pressHeader(3);
    out.presses = text(t.export('tsv', '', ''));
    t.mark('min');
    t.pressMark(rowOf(t, 'ALH'));
    out.marks = text(t.export('tsv', '', ''));
    out.markedRows = Array.from({ length: t.rowCount() }, (_, r) => t.marked(r)).filter((m) => m).length;
    out.sortMark = t.sortMark();
    // The page's screen of rows in one call: the same texts and facts as the calls per cell.
    out.screen = t.rows(1, 3).map((r) => [r.row, r.cells.join('\t'), r.marked, r.major, r.isNew]);
    out.screenByCell = [1, 2, 3].map((r) => [r, tableOf(t)[r] ? ['', ...tableOf(t)[r].split('\t')].join('\t') : '', t.marked(r), t.major(r), false]);
    out.screenPastEnd = t.rows(t.rowCount() - 1, 10).length;
    out.minAt = t.shownIndexOf('MIN');
    out.aligns = Array.from({ length: 12 }, (_, c) => tovix.Table.align(c));
    out.kinds = ['sample.eug', 'config/text.csv', 'notasave.eug', 'many.csv'].map((n) => tovix.Table.kindOf(read(n)));
    out.dates = ['sample.eug', 'nodate.eug', 'notasave.eug'].map((n) => tovix.Table.dateOf(read(n)));
    out.saveNameAndDate = [t.saveName(), t.saveDate()];
    out.majors = Array.from({ length: t.rowCount() }, (_, r) => (t.major(r) ? 'yes' : 'no'));
    t.setDecimal(',');
    out.cellsComma = tableOf(t);
    for (const text of ['bo', 'bö', 'ma', 'ÆØÅ', '\u4e00']) {
      t.setFilter(text);
      out[`filter ${text}`] = shownNames(t);
      out[`shown ${text}`] = [t.shownCount(), t.rows(0, 100).map((r) => r.cells[2]).join('|')];
    }
    out.filteredExport = text(t.export('csv', '', ''));
    t.delete();

    t = open('sample.eug');
    open('sample-later.eug', true, t);
    out.changes = [];
    for (let r = 0; r < t.rowCount(); ++r) {
      const line = [t.cell(r, 1), t.isNew(r) ? 'new' : ''];
      for (let c = 3; c < 12; ++c) line.push(t.change(r, c));
      out.changes.push(line);
    }
    out.gone = t.gone();
    out.goneTip = t.goneTip();
    out.screenChanges = t.rows(0, t.rowCount()).map((r) =>
      r.changes.map((c, column) => (c === null ? t.change(r.row, column).trend : c.trend + (c.good ? '+' : '-') + c.text)),
    );
    out.changesByCell = Array.from({ length: t.rowCount() }, (_, r) =>
      Array.from({ length: 12 }, (_, column) => {
        const c = t.change(r, column);
        return c.trend === 'same' ? 'same' : c.trend + (c.good ? '+' : '-') + c.text;
      }),
    );
    out.history = text(t.historyExport('tsv', -1));
    out.historyTreasury = text(t.historyExport('csv', 4));
    out.historyOrder = t.historyOrder();
    out.chart = t.chart(4);
    out.chartAgain = t.chart(4);
    out.chartIncome = t.chart(5);
    out.valueTicks = tovix.Table.valueTicks(1, 2, 6, true);
    out.gameDateTicks = tovix.Table.gameDateTicks(out.chart[0].points[0].time,
                                                  out.chart[0].points[1].time, 3);
    out.gameDayText = [tovix.Table.gameDayText(out.chart[0].points[0].time, false),
                       tovix.Table.gameDayText(out.chart[0].points[0].time, true)];
    open('sample-later.eug', true, t);
    out.historyCountAfterSameAgain = t.historyCount();
    t.delete();

    t = open('sample.eug');
    out['load notasave.eug'] = t.load(read('notasave.eug'), 'notasave.eug', 0, true);
    out['load badfigure.eug'] = t.load(read('badfigure.eug'), 'badfigure.eug', 0, true);
    out.keptAfterFailures = text(t.export('tsv', '', ''));
    open('lf.eug', false, t);
    out.lf = text(t.export('tsv', '', ''));
    open('nul.eug', false, t);
    out.nul = text(t.export('tsv', '', ''));
    out['names of a bad table'] = t.setNames(new Uint8Array([0xff, 0xfe, 0]));
    t.delete();

    t = new tovix.Table();
    t.setNames(read('many.csv'));
    const texts = [];
    t.setProgress((s) => texts.push(s));
    out['load many.eug'] = t.load(read('many.eug'), 'many.eug', 0, false);
    // Some of the scanner's texts, as they come, and "Finished!" last.
    out.progress = [texts[0], texts[texts.length - 1],
                    texts.slice(0, -1).every((s) => /^(Finding Country \.\.\.|Extracting [A-Z0-9]{3}\.\.\.)$/.test(s))];
    out.many = text(t.export('tsv', '', ''));
    t.delete();
    process.stdout.write(JSON.stringify(out));
  });
