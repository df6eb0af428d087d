// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium (Debian's chromium, driven by playwright-core), as a player uses
// it: files picked and dropped, header and mark presses with the mouse and the keyboard, the
// filter, a second save, failures, hostile names, 20,000 countries, a 50 MB save, and every
// download compared byte for byte with the native tovix-table. The site is served by site.cjs,
// which gives .wasm a type other than application/wasm, as some static hosts do; every test
// fails when a request leaves the site.
//   TOVIX_SITE=build-web/site TOVIX_NATIVE=build/tools/tovix-table/tovix-table \
//     node --test tools/webpage/page_test.cjs
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { serveSite, launch, dropFiles, opens, afterOpen } = require('./site.cjs');

const ROOT = path.resolve(__dirname, '..', '..');
const SITE = path.resolve(process.env.TOVIX_SITE || path.join(ROOT, 'build-web', 'site'));
const NATIVE = path.resolve(
  process.env.TOVIX_NATIVE || path.join(ROOT, 'build', 'tools', 'tovix-table', 'tovix-table'),
);
const ROW_HEIGHT = 22;
const INVALID = 'Invalid File Type or File do not Exist!';

let work;
let browser;
let site;
let foreign;
let foreignHits = 0;

function native(...args) {
  return execFileSync(NATIVE, args, { cwd: work, maxBuffer: 1 << 30 });
}

function nativeError(...args) {
  try {
    execFileSync(NATIVE, args, { cwd: work, stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    return error.stderr.toString('utf8').trimEnd();
  }
  throw new Error(`tovix-table ${args.join(' ')} succeeded`);
}

function tsvRows(bytes) {
  return bytes.toString('utf8').split('\n').slice(1, -1).map((line) => line.split('\t'));
}

function generate(...args) {
  execFileSync('python3', [path.join(ROOT, 'tools', 'gen_sample.py'), ...args], { stdio: 'ignore' });
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tovix-page-'));
  for (const name of ['sample.eug', 'sample-later.eug']) {
    fs.copyFileSync(path.join(ROOT, 'examples', name), path.join(work, name));
  }
  fs.mkdirSync(path.join(work, 'config'));
  fs.copyFileSync(path.join(ROOT, 'examples', 'config', 'text.csv'), path.join(work, 'config', 'text.csv'));
  fs.writeFileSync(path.join(work, 'notasave.eug'), 'hello\r\n');
  const sample = fs.readFileSync(path.join(work, 'sample.eug'), 'latin1');
  const at = sample.indexOf('badboy = ');
  fs.writeFileSync(path.join(work, 'badfigure.eug'), sample.slice(0, at) + 'badboy = x1' + sample.slice(at + 10), 'latin1');
  // Names that are markup and script, and a save whose file name is.
  const names = fs.readFileSync(path.join(work, 'config', 'text.csv'), 'latin1')
    .replace('MIN;Ming;', 'MIN;<img src=x onerror="window.pwned=1">;')
    .replace(/\r\nALH;[^;]*;/, '\r\nALH;<script>window.pwned=2</script><b>bold</b>;');
  fs.writeFileSync(path.join(work, 'hostile.csv'), names, 'latin1');
  fs.copyFileSync(path.join(work, 'sample.eug'), path.join(work, '<img src=y onerror=window.pwned=3>.eug'));
  generate('--countries', '20000', '--save', path.join(work, 'many.eug'), '--names', path.join(work, 'many.csv'));
  generate('--target-mb', '50', '--save', path.join(work, 'big.eug'));
  // Times long past, a save apart; sample-later.eug the older file, so that only the game dates
  // can put it last.
  const times = { 'sample.eug': 1700007200, 'sample-later.eug': 1700000000 };
  for (const name of fs.readdirSync(work)) {
    const t = times[name] || 1700003600;
    if (fs.statSync(path.join(work, name)).isFile()) fs.utimesSync(path.join(work, name), t, t);
  }
  site = await serveSite(SITE, work);
  foreign = await new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      foreignHits += 1;
      response.writeHead(200, { 'Access-Control-Allow-Origin': '*' }).end('leaked');
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (foreign) foreign.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const origin = () => `http://127.0.0.1:${site.address().port}`;

// A fresh page whose requests are watched: every one must stay on the site.
async function openPage(t, viewport = { width: 1100, height: 800 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true, locale: 'en-US' });
  const page = await context.newPage();
  const strays = [];
  const errors = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(`${origin()}/`) && !url.startsWith('blob:')) strays.push(url);
  });
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(async () => {
    await context.close();
    assert.deepEqual(strays, [], 'requests that left the site');
    assert.deepEqual(errors, [], 'errors in the page');
  });
  await page.goto(`${origin()}/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}

// Picks files with the page's file picker (the button's input).
function pick(page, names) {
  return afterOpen(page, () => page.setInputFiles('#files', names.map((n) => path.join(work, n))));
}

// Drops files on the page, as a file manager does.
function drop(page, files, wait = true) {
  const send = () => dropFiles(page, work, files);
  return wait ? afterOpen(page, send) : send();
}

// The rows drawn: their cells' texts (the mark column as "*" or ""), and what each row shows.
function drawnRows(page) {
  return page.$$eval('#rows .row', (rows) =>
    rows.map((row) => ({
      index: Number(row.dataset.index),
      cells: Array.from(row.children, (cell, c) => (c === 0 ? (row.classList.contains('marked') ? '*' : '') : cell.textContent)),
      major: row.classList.contains('major'),
      changes: Array.from(row.children, (cell) => {
        const tri = cell.querySelector('.tri');
        return tri ? { kind: tri.className, tip: cell.title } : null;
      }),
    })),
  );
}

async function download(page, format) {
  const [file] = await Promise.all([
    page.waitForEvent('download', { timeout: 20000 }),
    page.click(`#exports button[data-format="${format}"]`),
  ]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

const NAMES = ['--names', 'config/text.csv'];

test('picked saves and name table: the latest save by game date, compared with the one before', { timeout: 90000 }, async (t) => {
  const page = await openPage(t);
  await pick(page, ['sample.eug', 'config/text.csv', 'sample-later.eug']);
  assert.equal(await page.textContent('#file'), 'sample-later.eug, 1647-08-02');
  assert.equal(await page.textContent('#progress'), 'Finished!');
  assert.equal(await page.isVisible('#message'), false);

  const expected = tsvRows(native('--tsv', '--utf8', ...NAMES, 'sample-later.eug'));
  const since = tsvRows(native('--tsv', '--utf8', ...NAMES, '--since', 'sample.eug', 'sample-later.eug'));
  const rows = await drawnRows(page);
  assert.ok(rows.length >= 20 && rows.length < expected.length + 1, `${rows.length} rows drawn`);
  for (const row of rows) {
    const want = expected[row.index];
    assert.deepEqual(row.cells, ['', ...want.slice(1, 12)]);
    assert.equal(row.major, want[12] === 'yes', `${want[1]} bold`);
    const change = since.find((f) => f[1] === want[1]);
    assert.equal(row.changes[1] !== null, change[13] === 'new', `${want[1]} new`);
    for (let c = 3; c < 12; ++c) {
      const delta = change[11 + c];
      assert.equal(row.changes[c] !== null, delta !== '', `${want[1]} column ${c}`);
      if (delta) {
        assert.match(row.changes[c].tip, /^was .+, now .+ \(.+\)$/);
        assert.ok(row.changes[c].tip.endsWith(`(${delta})`), row.changes[c].tip);
        assert.ok(row.changes[c].kind.includes(delta.startsWith('+') ? 'rise' : 'fall'));
      }
    }
  }
  const gone = since.filter((f) => f[13] === 'gone').map((f) => f[1]);
  const tip = await page.getAttribute('#head button[data-column="1"]', 'title');
  assert.ok(gone.length > 0 && gone.every((tag) => tip.includes(tag)), tip);
  assert.ok(tip.startsWith('Gone since the previous table: '), tip);
});

test('drop, header presses, marks by mouse and keyboard, and every download as tovix-table writes it', { timeout: 90000 }, async (t) => {
  const page = await openPage(t);
  await drop(page, ['sample.eug', 'config/text.csv']);
  assert.equal(await page.textContent('#file'), 'sample.eug, 1647-03-02');
  for (const column of [4, 4, 3]) await page.click(`#head button[data-column="${column}"]`);
  assert.equal(await page.$$eval('#head .chevron', (c) => c.length), 1);
  assert.notEqual(await page.getAttribute('#head button[data-column="3"]', 'aria-sort'), null);
  // A press on the mark cell with the right button marks as the left one does.
  const minRow = (await drawnRows(page)).findIndex((r) => r.cells[1] === 'MIN');
  await page.click(`#rows .row:nth-child(${minRow + 1}) .mark`, { button: 'right' });
  await page.waitForFunction(() => document.querySelector('#rows .row').children[1].textContent === 'MIN');
  // Space marks the current row's country.
  await page.focus('#grid');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const spaced = (await drawnRows(page))[2].cells[1];
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.querySelectorAll('#rows .row.marked').length === 2);

  const presses = [...NAMES, '--sort', '4', '--sort', '4', '--sort', '3', '--mark', 'MIN', '--mark', spaced];
  const csv = native('--csv', '--utf8', ...presses, 'sample.eug');
  const files = {};
  for (const format of ['csv', 'tsv', 'spreadsheet', 'json']) files[format] = await download(page, format);
  assert.equal(files.csv.name, 'sample.csv');
  assert.equal(files.tsv.name, 'sample.tsv');
  assert.equal(files.json.name, 'sample.json');
  assert.ok(files.csv.bytes.equals(csv), 'csv');
  assert.ok(files.tsv.bytes.equals(native('--tsv', '--utf8', ...presses, 'sample.eug')), 'tsv');
  assert.ok(files.json.bytes.equals(native('--json', ...presses, 'sample.eug')), 'json');
  // For a region whose decimal symbol is ".": the CSV after a byte-order mark.
  assert.ok(files.spreadsheet.bytes.equals(Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), csv])), 'spreadsheet');
  assert.match(await page.textContent('#progress'), /^exported to sample\.(csv|tsv|json)$/);
});

test('a second save keeps the marks; a file that is no save or a bad save leaves the table shown', { timeout: 90000 }, async (t) => {
  const page = await openPage(t);
  await pick(page, ['config/text.csv', 'sample.eug']);
  await page.click('#rows .row:nth-child(5) .mark');
  await page.waitForFunction(() => document.querySelectorAll('#rows .row.marked').length === 1);
  const before = await drawnRows(page);
  for (const [file, message] of [
    ['notasave.eug', INVALID],
    ['badfigure.eug', nativeError('badfigure.eug')],
  ]) {
    await drop(page, [file]);
    assert.equal(await page.textContent('#message'), message);
    // The same rows (the message above the table leaves room for fewer).
    const after = await drawnRows(page);
    assert.ok(after.length >= 20, `${after.length} rows drawn`);
    assert.deepEqual(after, before.slice(0, after.length), `the table after ${file}`);
    assert.equal(await page.textContent('#file'), 'sample.eug, 1647-03-02');
    assert.equal(await page.textContent('#progress'), `${file} could not be read`);
  }
  // Another save: no triangles, the marked country still marked and on top.
  await drop(page, ['sample-later.eug']);
  assert.equal(await page.isVisible('#message'), false);
  assert.equal(await page.textContent('#file'), 'sample-later.eug, 1647-08-02');
  let rows = await drawnRows(page);
  assert.deepEqual(rows[0].cells.slice(0, 2), ['*', before[0].cells[1]]);
  assert.equal(await page.$$eval('#rows .tri', (t) => t.length), 0);
  // The same save read again after the game saved (the same name): the triangles.
  await drop(page, [{ file: 'sample.eug', as: 'sample-later.eug' }]);
  await drop(page, ['sample-later.eug']);
  rows = await drawnRows(page);
  assert.ok((await page.$$eval('#rows .tri', (t) => t.length)) > 10);
});

test('names and file names that hold markup and script are shown as text', { timeout: 60000 }, async (t) => {
  const page = await openPage(t);
  await drop(page, ['hostile.csv', '<img src=y onerror=window.pwned=3>.eug']);
  await page.fill('#filter', '<');
  await page.waitForFunction(() => document.getElementById('shown').textContent.startsWith('2 of'));
  const names = (await drawnRows(page)).map((r) => r.cells[2]).sort();
  assert.deepEqual(names, ['<img src=x onerror="window.pwned=1">', '<script>window.pwned=2</script><b>bold</b>']);
  assert.equal(await page.textContent('#file'), '<img src=y onerror=window.pwned=3>.eug, 1647-03-02');
  assert.equal(await page.$$eval('body img, body script, #rows b, #status b', (e) => e.length), 0);
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
});

test('20,000 countries: only the rows in view are drawn, and row 15,000 scrolls into view', { timeout: 120000 }, async (t) => {
  const page = await openPage(t);
  await pick(page, ['many.eug', 'many.csv']);
  const expected = tsvRows(native('--tsv', '--utf8', '--names', 'many.csv', 'many.eug'));
  assert.equal(expected.length, 20000);
  assert.ok((await page.$$eval('#rows .row', (r) => r.length)) < 100);
  await page.evaluate((top) => {
    document.getElementById('viewport').scrollTop = top;
  }, 14999 * ROW_HEIGHT);
  const row = await page.waitForSelector('#rows .row[aria-rowindex="15000"]', { timeout: 10000 });
  assert.equal(await row.evaluate((r) => r.children[1].textContent), expected[14999][1]);
  assert.equal(await row.evaluate((r) => r.children[2].textContent), expected[14999][2]);
  assert.ok(await row.isVisible());
  // The keyboard's End reaches the last country.
  await page.focus('#grid');
  await page.keyboard.press('End');
  const last = await page.waitForSelector('#rows .row.current[aria-rowindex="20000"]', { timeout: 10000 });
  assert.equal(await last.evaluate((r) => r.children[1].textContent), expected[19999][1]);
});

test('a 50 MB save: the page answers input while the worker scans, with the viewer\'s progress texts', { timeout: 240000 }, async (t) => {
  const page = await openPage(t);
  // In the page: the progress texts, and the keystrokes that reached the filter field while the
  // worker read and scanned the save (a scan in the page itself would let none through).
  await page.evaluate(() => {
    window.texts = [];
    window.typedWhileScanning = 0;
    const progress = document.getElementById('progress');
    new MutationObserver(() => window.texts.push(progress.textContent)).observe(progress, {
      childList: true,
      characterData: true,
      subtree: true,
    });
    document.getElementById('filter').addEventListener('keydown', () => {
      if (document.getElementById('drop').getAttribute('aria-busy') === 'true') window.typedWhileScanning += 1;
    });
  });
  const before = await opens(page);
  await page.focus('#filter');
  await drop(page, ['big.eug'], false);

  // Keys while the save is read and scanned, each answered before the next is sent.
  while (await page.evaluate((n) => Number(document.body.dataset.opens || 0) === n, before)) {
    await page.keyboard.press('z');
    await page.keyboard.press('Backspace');
  }
  const { texts, typed } = await page.evaluate(() => ({ texts: window.texts, typed: window.typedWhileScanning }));
  assert.ok(typed >= 1, `${typed} keys answered during the scan`);
  assert.equal(texts[0], 'Finding Country ...');
  assert.equal(texts[texts.length - 1], 'Finished!');
  assert.ok(texts.slice(0, -1).every((s) => /^(Finding Country \.\.\.|Extracting .{3}\.\.\.)$/.test(s)), texts.join(' | '));
  assert.match(await page.textContent('#file'), /^big\.eug/);
});

test('the keyboard alone: filter, header press, marks and an export', { timeout: 60000 }, async (t) => {
  const page = await openPage(t);
  await pick(page, ['sample.eug', 'config/text.csv']);
  await page.keyboard.press('Control+f');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'filter');
  await page.keyboard.type('ma');
  await page.waitForFunction(() => document.getElementById('shown').textContent === '5 of 40 shown');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('shown').textContent === '');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'grid');
  // Tab from the grid reaches the headers; Enter presses Treasury's.
  for (let i = 0; i < 5; ++i) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Treasury');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#head button[data-column="4"] .chevron');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'grid');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const tag = await page.$eval('#rows .row.current', (r) => r.children[1].textContent);
  assert.equal(tag, (await drawnRows(page))[2].cells[1]);
  await page.keyboard.press('Space');
  await page.waitForFunction((t) => document.querySelector('#rows .row.marked')?.children[1].textContent === t, tag);
  // The current row stays with its country, now on top.
  assert.equal(await page.$eval('#rows .row.current', (r) => r.children[1].textContent), tag);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.format), 'json');
  const [file] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  const bytes = fs.readFileSync(await file.path());
  assert.ok(bytes.equals(native('--json', ...NAMES, '--sort', '4', '--mark', tag, 'sample.eug')));
});

test('the page\'s policy blocks a request to another origin', { timeout: 60000 }, async (t) => {
  const page = await openPage(t);
  const url = `http://127.0.0.1:${foreign.address().port}/leak`;
  const outcome = await page.evaluate(async (target) => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    let answer;
    try {
      await fetch(target, { mode: 'no-cors' });
      answer = 'sent';
    } catch {
      answer = 'blocked';
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    return { answer, violations };
  }, url);
  assert.deepEqual(outcome, { answer: 'blocked', violations: ['connect-src'] });
  assert.equal(foreignHits, 0);
});

test('once loaded, the page works offline', { timeout: 60000 }, async (t) => {
  const page = await openPage(t);
  await page.context().setOffline(true);
  await pick(page, ['sample.eug', 'config/text.csv']);
  assert.equal(await page.textContent('#file'), 'sample.eug, 1647-03-02');
  assert.equal((await drawnRows(page))[0].cells[2], tsvRows(native('--tsv', '--utf8', ...NAMES, 'sample.eug'))[0][2]);
});
