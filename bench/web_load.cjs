// SPDX-License-Identifier: GPL-3.0-or-later
// Times the binding's load (a save's bytes in memory to its table, scan and sort included) in
// one node process: node web_load.cjs MODULE.js SAVE NAMES RUNS; prints {rows, times (ms)}.
// With SAVE "synthetic:MB" it loads a save of about that many MiB made in memory once and prints
// the outcome: the probe of the module's largest save.
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, save, names, runs] = process.argv.slice(2);

// A save of `megabytes` MiB: the sample save, then its text again and again (every copy's
// countries are countries of the table).
function synthetic(megabytes) {
  const sample = fs.readFileSync(path.join(__dirname, '..', 'examples', 'sample.eug'));
  const bytes = new Uint8Array(megabytes * 1024 * 1024);
  let at = 0;
  for (; at + sample.length <= bytes.length; at += sample.length) bytes.set(sample, at);
  return bytes.subarray(0, at);
}

require(path.resolve(modulePath))({ wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')) })
  .then((tovix) => {
    const t = new tovix.Table();
    if (save.startsWith('synthetic:')) {
      let outcome;
      try {
        const bytes = synthetic(Number(save.slice('synthetic:'.length)));
        outcome = t.load(bytes, 'synthetic.eug', 0, false);
        outcome.rows = t.rowCount();
      } catch (e) {
        outcome = { thrown: String(e) };
      }
      process.stdout.write(JSON.stringify(outcome));
      return;
    }
    t.setNames(new Uint8Array(fs.readFileSync(names)));
    const bytes = new Uint8Array(fs.readFileSync(save));
    const times = [];
    for (let i = 0; i < Number(runs); ++i) {
      const start = process.hrtime.bigint();
      const outcome = t.load(bytes, path.basename(save), 0, false);
      times.push(Number(process.hrtime.bigint() - start) / 1e6);
      if (outcome.status !== 0) throw new Error(outcome.message);
    }
    process.stdout.write(JSON.stringify({ rows: t.rowCount(), times }));
  });
