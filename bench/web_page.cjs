// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium: for each save given (with its name table), the time from the
// drop until the first screen of rows is painted, and the part of it after the scan. Each save
// is dropped RUNS times on a fresh page: the first drop runs the module's unoptimised code in
// a new worker, as a player's first drop does; the later ones are a save dropped again. Prints
// one JSON object: {saves: [{save, times: [{drop, scan, screen}]}]} in milliseconds.
//   node bench/web_page.cjs SITE RUNS SAVE.eug[:NAMES.csv] ...   (bench/web.py --page runs it)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serveSite, launch, dropFiles, afterOpen } = require('../tools/webpage/site.cjs');

const [site, runs, ...saves] = process.argv.slice(2);

(async () => {
  // The saves linked into one folder, from which the page's drops are made.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tovix-page-bench-'));
  const server = await serveSite(site, folder);
  const browser = await launch();
  const results = [];
  try {
    for (const [i, given] of saves.entries()) {
      const [save, names] = given.split(':');
      const files = [];
      for (const [j, file] of [save, names].filter((f) => f).entries()) {
        const name = `${i}-${j}-${path.basename(file)}`;
        fs.symlinkSync(path.resolve(file), path.join(folder, name));
        files.push({ file: name, as: path.basename(file) });
      }
      const page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
      const times = [];
      for (let run = 0; run < Number(runs); ++run) {
        await page.evaluate(() => performance.clearMeasures());
        await afterOpen(page, () => dropFiles(page, folder, run === 0 ? files : files.slice(0, 1)), 600000);
        const measures = await page.waitForFunction(
          () => {
            const drop = performance.getEntriesByName('tovix-drop-to-screen')[0];
            const screen = performance.getEntriesByName('tovix-first-screen')[0];
            return drop && screen && { drop: drop.duration, screen: screen.duration };
          },
          null,
          { timeout: 20000 },
        );
        const { drop, screen } = await measures.jsonValue();
        times.push({ drop, scan: drop - screen, screen });
      }
      results.push({ save: path.basename(save), rows: await page.$$eval('#rows .row', (r) => r.length), times });
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.stdout.write(JSON.stringify({ saves: results }));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
