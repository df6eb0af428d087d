// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: it owns the core (tovix-web.js) and its Table, reads the files the player
// gave, and answers the page with screens of rows. Every rule of the table is the core's; this
// script only says which file is loaded when, and carries the answers.
'use strict';
importScripts('tovix-web.js');

let tovix = null;
let table = null;
// The saves of the table shown (the one compared with, then the latest), for a name table that
// comes later: the table is read again with the names.
let shownSaves = [];

// The module's bytes fetched here and handed over, so that a server that gives .wasm another
// type than application/wasm serves the page all the same.
const ready = fetch('tovix-web.wasm')
  .then((response) => {
    if (!response.ok) throw new Error(`tovix-web.wasm: ${response.status}`);
    return response.arrayBuffer();
  })
  .then((wasmBinary) => createTovix({ wasmBinary }))
  .then((module) => {
    tovix = module;
  });

function newTable(decimal) {
  const t = new tovix.Table();
  t.setDecimal(decimal);
  t.setProgress((text) => postMessage({ op: 'progress', text }));
  return t;
}

function view(first, count) {
  return {
    rowCount: table.rowCount(),
    total: table.shownCount(),
    first,
    rows: table.rows(first, count),
    sort: table.sortMark(),
    goneTip: table.goneTip(),
    saveName: table.saveName(),
    saveDate: table.saveDate(),
  };
}

// Loads the saves in the order given (the latest last). The latest is read first on its own, so
// that a file that is no save leaves the table as it was; then, when there is one before it,
// that one and the latest again, which makes the changes known.
function loadSaves(saves) {
  const latest = saves[saves.length - 1];
  // One save of the name of the one shown is that save read again after the game saved it: the
  // triangles compare it with the table shown, as the viewer's refresh does.
  const again = saves.length === 1 && shownSaves.length > 0 && shownSaves[shownSaves.length - 1].name === latest.name;
  const outcome = table.load(latest.bytes, latest.name, latest.time, again);
  if (again && outcome.status === 0) {
    shownSaves = [shownSaves[shownSaves.length - 1], latest];
    return { outcome };
  }
  if (outcome.status !== 0) return { outcome, failed: latest.name };
  const before = saves.length > 1 ? saves[saves.length - 2] : null;
  if (before) {
    const old = table.load(before.bytes, before.name, before.time, false);
    if (old.status === 0) {
      const compared = table.load(latest.bytes, latest.name, latest.time, true);
      shownSaves = [before, latest];
      return { outcome: compared };
    }
    table.load(latest.bytes, latest.name, latest.time, false);
    shownSaves = [latest];
    return { outcome, warning: `${before.name}: ${old.message}` };
  }
  shownSaves = [latest];
  return { outcome };
}

function open(files) {
  const saves = [];
  const reply = {};
  for (const file of files) {
    const bytes = new Uint8Array(file.buffer);
    if (tovix.Table.kindOf(bytes) === 'names') {
      const message = table.setNames(bytes);
      reply.names = { name: file.name, message };
    } else {
      saves.push({ name: file.name, time: file.time, bytes, date: tovix.Table.dateOf(bytes) });
    }
  }
  // The latest save by game date; by file time when a save tells no date.
  const dated = saves.every((s) => s.date !== '');
  saves.sort((a, b) => (dated && a.date !== b.date ? (a.date < b.date ? -1 : 1) : a.time - b.time));
  if (saves.length > 0) {
    Object.assign(reply, loadSaves(saves));
  } else if (reply.names && shownSaves.length > 0) {
    Object.assign(reply, loadSaves(shownSaves));
  }
  return reply;
}

const handlers = {
  init(m) {
    table = newTable(m.decimal);
    const headers = [];
    const aligns = [];
    for (let c = 0; c < 12; ++c) {
      headers.push(tovix.Table.header(c));
      aligns.push(tovix.Table.align(c));
    }
    return { headers, aligns };
  },
  open(m) {
    const reply = open(m.files);
    // When the scan ended, on the page's clock: the page measures its first screen from here.
    reply.scanned = performance.timeOrigin + performance.now();
    return reply;
  },
  rows: () => ({}),
  pressHeader(m) {
    table.pressHeader(m.column);
    return {};
  },
  // A press on the mark cell of the country `tag`, drawn as row `row`: a press made before the
  // answer to the one before it was drawn finds its country where that one moved it.
  pressMark(m) {
    let row = m.row;
    if (table.cell(row, 1) !== m.tag) {
      const at = table.shownIndexOf(m.tag);
      if (at < 0) return {};
      row = table.rows(at, 1)[0].row;
    }
    table.pressMark(row);
    return {};
  },
  filter(m) {
    table.setFilter(m.text);
    return {};
  },
  export(m) {
    const bytes = table.export(m.format, '', m.decimal);
    return { file: bytes, format: m.format };
  },
};

onmessage = (event) => {
  const m = event.data;
  ready
    .then(() => {
      const reply = handlers[m.op](m);
      if (m.follow) reply.at = table.shownIndexOf(m.follow);
      reply.op = m.op;
      reply.id = m.id;
      if (table.rowCount() > 0 || m.op !== 'init') reply.view = view(m.first || 0, m.count || 0);
      postMessage(reply, reply.file ? [reply.file.buffer] : []);
    })
    .catch((error) => postMessage({ op: m.op, id: m.id, error: String(error) }));
};
