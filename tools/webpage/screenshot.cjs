// SPDX-License-Identifier: GPL-3.0-or-later
// The README's picture of the page (docs/web.png), taken in headless Chromium: the sample save
// and the same game saved later, with the name table, dropped at once; sorted by treasury, two
// countries marked.
//   node tools/webpage/screenshot.cjs [SITE] [OUT.png]   (after sh tools/web.sh --build-only)
'use strict';
const path = require('node:path');
const { serveSite, launch, dropFiles, afterOpen } = require('./site.cjs');

const ROOT = path.resolve(__dirname, '..', '..');
const site = process.argv[2] || path.join(ROOT, 'build-web', 'site');
const out = process.argv[3] || path.join(ROOT, 'docs', 'web.png');

(async () => {
  const examples = path.join(ROOT, 'examples');
  const server = await serveSite(site, examples);
  const browser = await launch();
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 560 }, locale: 'en-US' });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
    await afterOpen(page, () => dropFiles(page, examples, ['sample.eug', 'sample-later.eug', 'config/text.csv']));
    await page.click('#head button[data-column="4"]');
    await page.click('#head button[data-column="4"]');
    for (const tag of ['MIN', 'ELO']) {
      await page.click(`#rows .row:has(> .cell:nth-child(2):text-is("${tag}")) .mark`);
    }
    // Back to the top, where the marked countries stand (a click scrolls its row into view).
    await page.evaluate(() => {
      document.getElementById('viewport').scrollTop = 0;
    });
    await page.waitForFunction(() => document.querySelectorAll('#rows .row.marked').length === 2);
    await page.focus('#grid');
    await page.mouse.move(0, 0);
    await page.screenshot({ path: out });
    console.log(`Wrote ${out}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
