// The Play panel under a big match, in headless Chromium (a benchmark: it
// prints figures and asserts nothing). A scenario of 64 cars for 10 minutes at
// 120 ticks a second, each car driving 61 points over the field, is opened
// with the Play panel's picker against the sample mask's zones, and:
//   - the time the worker takes to compute the whole match (the page's
//     clock from the pick until the timeline is complete), and with
//     FENDRAKE_SIM_RELEASE (a release tarvex-sim) the native run of the same
//     scenario and mask, for comparison;
//   - playing at 1× with the field drawn: the main thread's work per frame
//     (the clock's step, 'play-frame', and the frame's drawing, 'view-frame'),
//     p50 and p95, and the frames' spacing;
//   - scrubbing to points of the computed match: from the range's input
//     event to the frame that shows it, p50 and p95;
//   - a zone moved: from the edit to the new match's first chunk shown.
//
//   [FENDRAKE_SIM_RELEASE=build/clang/bin/tarvex-sim] node editor/bench/play-panel-bench.js [seconds played]

'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { openEditor } = require('../tests/browser');
const { repo } = require('../tests/support');

const percentile = (values, p) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };
const ms = (v) => `${v.toFixed(1)} ms`;

// A fixed sequence, so that every run plays the same match.
function random(seed) { return () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; }; }
function bigScenario() {
  const next = random(7), seconds = 600;
  const cars = Array.from({ length: 64 }, (_, i) => ({
    player: `P${i}`,
    team: i % 2,
    path: Array.from({ length: 61 }, (_, k) => ({ t: k * 10, at: [Math.round(-4000 + 8000 * next()), Math.round(-5000 + 10000 * next()), 17] })),
  }));
  return { dataFolder: '.', seconds, ticksPerSecond: 120, settings: { Enabled: true, 'Hurt Blue': true, 'Hurt Orange': true }, cars };
}

(async () => {
  const playSeconds = Number(process.argv[2]) || 5;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-play-bench-'));
  const file = path.join(scratch, 'big64.json');
  fs.writeFileSync(file, JSON.stringify(bigScenario()));
  const { page, close } = await openEditor({ width: 1500, height: 1000 });
  try {
    await page.evaluate((text) => fendrakeEditor.load(text), fs.readFileSync(path.join(repo, 'assets/Fendrake/UtopiaStadium_P.zones.json'), 'utf8'));
    const taken = (name) => page.evaluate((name) => {
      const out = performance.getEntriesByName(name, 'measure').map((e) => e.duration);
      performance.clearMeasures(name);
      return out;
    }, name);

    // The whole match computed in the worker.
    const started = await page.evaluate(() => performance.now());
    await (await page.$('#play-open')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('play-computed').textContent === '' && document.getElementById('play-scrub').max !== '0', { timeout: 600000, polling: 50 });
    const computed = (await page.evaluate(() => performance.now())) - started;

    // Played at 1×, the field drawn each frame.
    await page.select('#play-rate', '1');
    await page.evaluate(() => { performance.clearMeasures(); window.frameGaps = []; let last = 0; const tick = (t) => { if (last) window.frameGaps.push(t - last); last = t; if (window.frameGaps.length < 1e5) requestAnimationFrame(tick); }; requestAnimationFrame(tick); });
    await page.click('#play-play');
    await new Promise((r) => setTimeout(r, playSeconds * 1000));
    await page.click('#play-play');
    const clock = await taken('play-frame'), drawn = await taken('view-frame');
    const gaps = await page.evaluate(() => window.frameGaps.splice(0));
    const perFrame = clock.map((c, i) => c + (drawn[i] || 0));

    // Scrubs to points of the computed match, each to the frame that shows it.
    const scrubs = await page.evaluate(async () => {
      const range = document.getElementById('play-scrub'), max = Number(range.max), out = [];
      for (let i = 0; i < 40; ++i) {
        const start = performance.now();
        range.value = String(Math.floor(((i * 7919) % 40) / 40 * max));
        range.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((r) => requestAnimationFrame(() => r()));
        out.push(performance.now() - start);
      }
      return out;
    });
    const scrubWork = await taken('play-scrub');

    // A zone moved: the match thrown away and begun again, until its first part is shown.
    const restarts = [];
    for (let i = 0; i < 5; ++i) {
      restarts.push(await page.evaluate(async (i) => {
        const start = performance.now();
        fendrakeEditor.edit({ kind: 'move', index: 0, dx: i % 2 ? -16 : 16, dy: 0 });
        const range = document.getElementById('play-scrub');
        while (range.max === '0') await new Promise((r) => setTimeout(r, 5));
        return performance.now() - start;
      }, i));
    }

    console.log('64 cars, 10 minutes at 120 ticks a second (72,000 ticks):');
    console.log(`  computed in the worker: ${(computed / 1000).toFixed(2)} s`);
    const sim = process.env.FENDRAKE_SIM_RELEASE;
    if (sim) {
      const bmp = await page.evaluate(() => Array.from(fendrakeEditor.build(fendrakeEditor.zonesText())));
      fs.mkdirSync(path.join(scratch, 'assets/Fendrake'), { recursive: true });
      fs.writeFileSync(path.join(scratch, 'assets/Fendrake/UtopiaStadium_P.bmp'), Buffer.from(bmp));
      const start = process.hrtime.bigint();
      const run = spawnSync(sim, ['run', file], { encoding: 'utf8', maxBuffer: 1 << 28 });
      const native = Number(process.hrtime.bigint() - start) / 1e9;
      console.log(`  native ${path.basename(sim)} run: ${native.toFixed(2)} s (status ${run.status})`);
    }
    console.log(`played at 1× for ${playSeconds} s: ${clock.length} frames; main thread a frame p50 ${ms(percentile(perFrame, 50))}, p95 ${ms(percentile(perFrame, 95))}, max ${ms(Math.max(...perFrame))}`);
    console.log(`  frame spacing p50 ${ms(percentile(gaps, 50))}, p95 ${ms(percentile(gaps, 95))}`);
    console.log(`scrub to a point, input to the frame shown: p50 ${ms(percentile(scrubs, 50))}, p95 ${ms(percentile(scrubs, 95))}, max ${ms(Math.max(...scrubs))}; the input's own work p95 ${ms(percentile(scrubWork, 95))}`);
    console.log(`a zone moved, to the new match's first ${600} ticks shown: p50 ${ms(percentile(restarts, 50))}, max ${ms(Math.max(...restarts))}`);
  } finally {
    await close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})();
