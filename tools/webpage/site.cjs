// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's tests, its screenshot and its benchmark share: a static server of the site
// (with .wasm given a type other than application/wasm, as some hosts do, and the files of a
// second folder under /fixtures/, from which a page makes the files it drops), Debian's
// headless chromium, and a drop of files on the page as a file manager makes it.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/octet-stream', // not application/wasm, on purpose
};

// Serves `site` at / and `fixtures` at /fixtures/ on 127.0.0.1, a free port; resolves to the
// server.
function serveSite(site, fixtures) {
  const roots = [path.resolve(site), path.resolve(fixtures)];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const inFixtures = url.pathname.startsWith('/fixtures/');
    const root = roots[inFixtures ? 1 : 0];
    const name = inFixtures ? url.pathname.slice('/fixtures/'.length) : url.pathname.slice(1) || 'index.html';
    const file = path.resolve(root, decodeURIComponent(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Debian's chromium, headless, with a fresh profile: playwright gives each launch a new
// --user-data-dir of its own.
function launch() {
  return chromium.launch({
    executablePath: process.env.TOVIX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Drops files of the fixtures' folder on the page: File objects (each named as `as` says, with
// the file's time) in a DataTransfer, sent as dragover and drop events.
function dropFiles(page, fixtures, files) {
  const list = files.map((f) => (typeof f === 'string' ? { file: f, as: path.basename(f) } : { ...f }));
  for (const f of list) f.time = fs.statSync(path.join(fixtures, f.file)).mtimeMs;
  return page.evaluate(async (items) => {
    const transfer = new DataTransfer();
    for (const item of items) {
      const blob = await (await fetch(`/fixtures/${encodeURIComponent(item.file)}`)).blob();
      transfer.items.add(new File([blob], item.as, { lastModified: item.time }));
    }
    const target = document.getElementById('drop');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, list);
}

// How many opens of files the page has ended.
function opens(page) {
  return page.evaluate(() => Number(document.body.dataset.opens || 0));
}

// Runs `action` and waits until the page has ended one more open.
async function afterOpen(page, action, timeout = 120000) {
  const before = await opens(page);
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.opens || 0) > n, before, { timeout });
}

module.exports = { serveSite, launch, dropFiles, opens, afterOpen };
