// SPDX-License-Identifier: GPL-3.0-or-later
// The page: what it shows and where, and the player's presses. It keeps only its own state (the
// rows in view, the current row, the file names); the worker (worker.js) holds the core, which
// reads the saves and gives every text, order and filter, so no rule of the table is here.

const ROW_HEIGHT = 22; // px, as .row in tovix.css
const OVERSCAN = 8; // rows drawn beyond the viewport on each side

const $ = (id) => document.getElementById(id);
const grid = $('grid');
const head = $('head');
const viewport = $('viewport');
const spacer = $('spacer');
const rowsBox = $('rows');
const filterField = $('filter');
const filePicker = $('files');

// The user's decimal symbol, as the viewer takes the system's.
const decimal =
  new Intl.NumberFormat().formatToParts(1.5).find((part) => part.type === 'decimal')?.value || '.';

const worker = new Worker('worker.js');
let nextId = 1;
const waiting = new Map();
let headers = [];
let aligns = [];
let shown = null; // the worker's last view: {rowCount, total, first, rows, sort, goneTip, saveName, saveDate}
let current = 0; // the current row among the rows shown
let rowsAsked = false; // a screen of rows is on its way
let rowsAgain = false; // the viewport moved meanwhile
const notes = { progress: null, file: null, shown: null, warning: null }; // the texts shown

function ask(op, args = {}, transfer = []) {
  const id = nextId++;
  const { first, count } = screen();
  worker.postMessage({ op, id, first, count, ...args }, transfer);
  return new Promise((resolve) => waiting.set(id, resolve));
}

worker.onmessage = (event) => {
  const m = event.data;
  if (m.op === 'progress') {
    setStatus('progress', m.text);
    return;
  }
  const resolve = waiting.get(m.id);
  waiting.delete(m.id);
  if (m.error) showMessage(m.error);
  if (m.view) {
    shown = m.view;
    draw();
  }
  if (resolve) resolve(m);
};

// The height of the rows' part of the viewport, below the header that stays on top.
function rowsHeight() {
  return Math.max(0, viewport.clientHeight - head.offsetHeight);
}

// The rows in view (from top to end), and the screen to ask for: those with a few beyond them.
function screen() {
  const top = Math.floor(viewport.scrollTop / ROW_HEIGHT);
  const end = top + Math.ceil((rowsHeight() || window.innerHeight) / ROW_HEIGHT);
  const first = Math.max(0, top - OVERSCAN);
  return { top, end, first, count: end + OVERSCAN - first };
}

function askRows() {
  if (rowsAsked) {
    rowsAgain = true;
    return;
  }
  rowsAsked = true;
  ask('rows').then(() => {
    rowsAsked = false;
    if (rowsAgain) {
      rowsAgain = false;
      askRows();
    }
  });
}

function setStatus(part, text) {
  if (notes[part] === text) return;
  notes[part] = text;
  $(part).textContent = text;
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

function cell(className, text) {
  const div = document.createElement('div');
  div.className = className;
  div.textContent = text;
  return div;
}

function triangle(kind, tip, host) {
  const span = document.createElement('span');
  span.className = `tri ${kind}`;
  host.appendChild(span);
  host.title = tip;
}

function drawHeader() {
  const sort = shown ? shown.sort : { column: -1 };
  const focused = head.contains(document.activeElement) ? document.activeElement.dataset.column : null;
  head.replaceChildren();
  headers.forEach((text, c) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = `cell ${aligns[c]}`;
    button.setAttribute('role', 'columnheader');
    button.dataset.column = c;
    button.textContent = text;
    if (c === 1 && shown && shown.goneTip) button.title = shown.goneTip;
    if (c === sort.column && c > 0) {
      const chevron = document.createElement('span');
      chevron.className = `chevron ${sort.ascending ? 'up' : 'down'}`;
      button.appendChild(chevron);
      button.setAttribute('aria-sort', sort.ascending ? 'ascending' : 'descending');
    }
    if (c === 0) button.setAttribute('aria-label', 'Marked');
    head.appendChild(button);
    if (focused === String(c)) button.focus();
  });
}

function drawRows() {
  const fragment = document.createDocumentFragment();
  shown.rows.forEach((row, i) => {
    const index = shown.first + i;
    const line = document.createElement('div');
    line.className = 'row';
    line.setAttribute('role', 'row');
    line.setAttribute('aria-rowindex', index + 1);
    line.dataset.index = index;
    line.dataset.row = row.row;
    if (row.marked) line.classList.add('marked');
    if (row.major) line.classList.add('major');
    if (index === current) line.classList.add('current');
    row.cells.forEach((text, c) => {
      const div = cell(c === 0 ? 'cell mark' : `cell ${aligns[c]}`, text);
      div.setAttribute('role', 'gridcell');
      if (c === 1 && row.isNew) triangle('new', 'New since the previous table', div);
      const change = row.changes[c];
      if (change) triangle(`${change.trend} ${change.good ? 'good' : 'bad'}`, change.text, div);
      line.appendChild(div);
    });
    fragment.appendChild(line);
  });
  rowsBox.style.transform = `translateY(${shown.first * ROW_HEIGHT}px)`;
  rowsBox.replaceChildren(fragment);
}

let drawnHeader = '';

function draw() {
  const has = shown.rowCount > 0;
  grid.hidden = !has;
  $('empty').hidden = has;
  for (const button of document.querySelectorAll('#exports button')) button.disabled = !has;
  if (!has) return;
  // The viewport's layout is read before anything is written, so that it is worked out once.
  const view = screen();
  spacer.style.height = `${shown.total * ROW_HEIGHT}px`;
  current = Math.min(current, Math.max(shown.total - 1, 0));
  const header = JSON.stringify([shown.sort, shown.goneTip]);
  if (header !== drawnHeader) {
    drawnHeader = header;
    drawHeader();
  }
  drawRows();
  setStatus('file', shown.saveDate ? `${shown.saveName}, ${shown.saveDate}` : shown.saveName);
  setStatus('shown', filterField.value ? `${shown.total} of ${shown.rowCount} shown` : '');
  askIfOutside(view);
}

// Asks for a new screen when the rows drawn no longer cover those in view (a screen holds
// OVERSCAN rows beyond each side of the view, so a scroll by fewer asks for nothing).
function askIfOutside({ top, end }) {
  const drawnEnd = shown.first + shown.rows.length;
  const none = shown.rows.length === 0 && shown.total > 0; // asked for beyond a shorter table
  if (none || top < shown.first || Math.min(end, shown.total) > drawnEnd) askRows();
}

async function openFiles(list) {
  performance.mark('tovix-open');
  try {
    await readAndOpen(list);
  } finally {
    // How many opens have ended, for scripts that drive the page.
    document.body.dataset.opens = Number(document.body.dataset.opens || 0) + 1;
  }
}

async function readAndOpen(list) {
  const files = await Promise.all(
    Array.from(list, async (f) => ({
      name: f.name,
      time: Math.floor(f.lastModified / 1000),
      buffer: await f.arrayBuffer(),
    })),
  );
  if (files.length === 0) return;
  // Busy while the worker reads and scans: the page itself goes on answering.
  $('drop').setAttribute('aria-busy', 'true');
  const reply = await ask('open', { files }, files.map((f) => f.buffer));
  $('drop').removeAttribute('aria-busy');
  const problems = [];
  if (reply.names && reply.names.message) problems.push(`${reply.names.name}: ${reply.names.message}`);
  if (reply.failed) {
    problems.unshift(reply.outcome.message);
    setStatus('progress', `${reply.failed} could not be read`);
  } else if (reply.outcome) {
    current = 0;
    viewport.scrollTop = 0;
    askRows();
    const warnings = [reply.outcome.warning, reply.warning].filter((w) => w);
    setStatus('warning', warnings.join('\n'));
    // For the benchmark: from the scan's end, and from the drop, until the first screen of rows
    // has been painted (the task after the next frame).
    const scanned = reply.scanned - performance.timeOrigin;
    requestAnimationFrame(() =>
      setTimeout(() => {
        const end = performance.now();
        performance.measure('tovix-first-screen', { start: scanned, end });
        performance.measure('tovix-drop-to-screen', { start: 'tovix-open', end });
      }),
    );
    grid.focus();
  }
  showMessage(problems.join('\n'));
}

// Makes row `index` the current one, scrolled into view unless `scroll` is false.
function moveTo(index, scroll = true) {
  if (!shown || shown.total === 0) return;
  current = Math.max(0, Math.min(index, shown.total - 1));
  const top = scroll ? current * ROW_HEIGHT : viewport.scrollTop;
  if (top < viewport.scrollTop) viewport.scrollTop = top;
  else if (top + ROW_HEIGHT > viewport.scrollTop + rowsHeight()) {
    viewport.scrollTop = top + ROW_HEIGHT - rowsHeight();
  }
  for (const line of rowsBox.children) {
    line.classList.toggle('current', Number(line.dataset.index) === current);
  }
  askRows();
}

// What a press on the mark cell of a drawn row sends.
function markOf(line) {
  return { row: Number(line.dataset.row), tag: line.children[1].firstChild?.textContent ?? '' };
}

// A press that may move the current country: the current row follows it, and the view stays
// where it was, as the viewer's grid does.
async function pressKeepingCurrent(op, args) {
  const line = rowsBox.querySelector('.row.current');
  const tag = line ? line.children[1].firstChild?.textContent : '';
  const reply = await ask(op, { ...args, follow: tag });
  if (reply.at >= 0) moveTo(reply.at, false);
}

function pageRows() {
  return Math.max(1, Math.floor(rowsHeight() / ROW_HEIGHT) - 1);
}

grid.addEventListener('keydown', (event) => {
  if (!shown || event.target !== grid) return;
  const moves = {
    ArrowDown: current + 1,
    ArrowUp: current - 1,
    PageDown: current + pageRows(),
    PageUp: current - pageRows(),
    Home: 0,
    End: shown.total - 1,
  };
  if (event.key in moves) {
    moveTo(moves[event.key]);
  } else if (event.key === ' ') {
    const line = rowsBox.querySelector('.row.current');
    if (line) pressKeepingCurrent('pressMark', markOf(line));
  } else {
    return;
  }
  event.preventDefault();
});

// A press on a header or on a mark cell, with any mouse button, does the press and nothing else.
head.addEventListener('mousedown', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  event.preventDefault();
  pressKeepingCurrent('pressHeader', { column: Number(button.dataset.column) });
});
head.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (button && event.detail === 0) pressKeepingCurrent('pressHeader', { column: Number(button.dataset.column) });
});
rowsBox.addEventListener('mousedown', (event) => {
  const line = event.target.closest('.row');
  if (!line) return;
  if (event.target.closest('.mark')) {
    event.preventDefault();
    grid.focus();
    pressKeepingCurrent('pressMark', markOf(line));
  } else {
    moveTo(Number(line.dataset.index));
  }
});
for (const box of [head, rowsBox]) {
  box.addEventListener('contextmenu', (event) => {
    if (box === head || event.target.closest('.mark')) event.preventDefault();
  });
}
// Scrolling within the rows drawn beyond the view costs nothing; past them, a new screen.
viewport.addEventListener('scroll', () => {
  if (shown) askIfOutside(screen());
});
window.addEventListener('resize', () => {
  if (shown) draw();
});

filterField.addEventListener('input', () => ask('filter', { text: filterField.value }));
filterField.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    filterField.value = '';
    ask('filter', { text: '' });
    grid.focus();
    event.preventDefault();
  } else if (event.key === 'ArrowDown' || event.key === 'Enter') {
    grid.focus();
    event.preventDefault();
  }
});

$('open').addEventListener('click', () => filePicker.click());
filePicker.addEventListener('change', () => {
  openFiles(filePicker.files).finally(() => {
    filePicker.value = '';
  });
});

document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  if (event.key === 'f' || event.key === 'F') {
    filterField.focus();
    filterField.select();
  } else if (event.key === 'o' || event.key === 'O') {
    filePicker.click();
  } else {
    return;
  }
  event.preventDefault();
});

// Drops anywhere on the page.
const dropZone = $('drop');
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  dropZone.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) dropZone.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  if (event.dataTransfer && event.dataTransfer.files.length > 0) openFiles(event.dataTransfer.files);
});

const EXTENSIONS = { csv: '.csv', tsv: '.tsv', spreadsheet: '.csv', json: '.json' };
for (const button of document.querySelectorAll('#exports button')) {
  button.addEventListener('click', async () => {
    const format = button.dataset.format;
    const reply = await ask('export', { format, decimal });
    const type = format === 'json' ? 'application/json' : 'text/plain';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([reply.file], { type }));
    link.download = (shown.saveName.replace(/\.[^.]*$/, '') || 'tovix') + EXTENSIONS[format];
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    setStatus('progress', `exported to ${link.download}`);
  });
}

ask('init', { decimal }).then((reply) => {
  headers = reply.headers;
  aligns = reply.aligns;
  setStatus('progress', '');
  document.body.dataset.ready = 'true';
});
