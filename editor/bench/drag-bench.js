// The editor under the hand, in headless Chromium with real input events (a
// benchmark: it prints figures and asserts nothing). The page marks the main
// thread's work of each pointer event and key ('pointer-down', 'pointer-move',
// 'pointer-up', 'key'); a move's work includes the per-team view of the part
// the move changed, so each frame shows the zone where it is.
//   - dragging a zone with 20 and with 1,000 zones: p95 of a pointer move;
//   - one 50,000-point polygon: select, a drag move, release, undo;
//   - a pan over 1,000 zones: a frame's work on the view and the outlines,
//     then again over a 2048 by 2560 tracing picture placed as a mask;
//   - opening a 1,000-zone file (the module's read and the whole redraw);
//   - the zones traced from a 4096 by 5120 mask of an anti-aliased flower of
//     five petals with three round holes (a polygon, its holes joined by
//     bridges; a disc alone would come back as one circle): a press inside
//     the largest selects it, then a drag move and the release; and the
//     page's longest task while that mask opens and traces in its workers.
//
//   node editor/bench/drag-bench.js [moves]     (after the web preset's build)

'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openEditor } = require('../tests/browser');
const { bmp24 } = require('../tests/support');

const percentile = (values, p) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };
const ms = (v) => `${v.toFixed(1)} ms`;

(async () => {
  const moves = Number(process.argv[2]) || 120;
  const { page, close } = await openEditor({ width: 1500, height: 1000 });
  try {
    const screenOf = async (x, y) => page.evaluate((x, y) => fendrakeEditor.screenOf(x, y), x, y);
    const taken = (name) => page.evaluate((name) => {
      const out = performance.getEntriesByName(name, 'measure').map((e) => e.duration);
      performance.clearMeasures(name);
      return out;
    }, name);
    const clear = () => page.evaluate(() => performance.clearMeasures());
    // Presses on (x, y) and drags by (dx, dy) world units in `steps` real moves, each awaited as a frame.
    const drag = async (x, y, dx, dy, steps) => {
      const a = await screenOf(x, y), b = await screenOf(x + dx, y + dy);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      for (let i = 1; i <= steps; ++i) {
        const t = i / steps;
        await page.mouse.move(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      }
      await page.mouse.up();
    };

    const zones20 = fs.readFileSync(path.join(__dirname, 'zones-20.json'), 'utf8');
    await page.evaluate((text) => fendrakeEditor.load(text), zones20);
    const at20 = JSON.parse(zones20).zones[0];
    const inside = (zone) => zone.rect ? [(zone.rect[0] + zone.rect[2]) / 2, (zone.rect[1] + zone.rect[3]) / 2]
      : zone.circle ? [zone.circle[0], zone.circle[1]] : zone.polygon.reduce((s, p) => [s[0] + p[0] / zone.polygon.length, s[1] + p[1] / zone.polygon.length], [0, 0]);
    const [x20, y20] = inside(at20);
    await clear();
    await drag(x20, y20, 600, 400, moves);
    const move20 = await taken('pointer-move');

    // 1,000 small zones over the field, the one dragged among them.
    const many = JSON.stringify({ zones: Array.from({ length: 1000 }, (_, i) => {
      const x = -4000 + (i % 40) * 200, y = -5000 + Math.floor(i / 40) * 400;
      return i % 2 ? { rule: 'both', rect: [x, y, x + 120, y + 200] } : { rule: 'own-half', polygon: [[x, y], [x + 150, y + 30], [x + 60, y + 220]] };
    }) });
    const opens = [];
    for (let i = 0; i < 5; ++i) {
      opens.push(await page.evaluate((text) => {
        const start = performance.now();
        fendrakeEditor.load(text + ' '.repeat(Math.random() * 10 | 0));
        return performance.now() - start;
      }, many));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    }
    await clear();
    await drag(-4000 + 200 * 21 + 60, -5000 + 400 * 12 + 100, 500, 300, moves);
    const move1000 = await taken('pointer-move');

    // A pan with space held, zoomed in twice: each frame moves the view's pixels and asks the module for those that come into sight.
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    const panFrames = async () => {
      await clear();
      const from = await screenOf(0, 0);
      await page.keyboard.down(' ');
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      for (let i = 1; i <= 30; ++i) {
        await page.mouse.move(from.x + i * 4, from.y + i * 3);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      }
      await page.mouse.up();
      await page.keyboard.up(' ');
      return taken('view-frame');
    };
    const pan = await panFrames();
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-bench-'));
    const tracingFile = path.join(scratch, 'tracing.bmp');
    fs.writeFileSync(tracingFile, bmp24(2048, 2560, (x, y) => ((x * 7919) ^ (y * 104729)) & 0xffffff));
    await (await page.$('#open-trace')).uploadFile(tracingFile);
    await page.waitForFunction(() => !document.getElementById('trace-panel').hidden);
    await page.select('#trace-place', 'mask');
    const panTracing = await panFrames();
    await page.click('#clear-trace');
    await page.keyboard.press('0');

    // One 50,000-point polygon.
    const ring = Array.from({ length: 50000 }, (_, i) => { const a = (2 * Math.PI * i) / 50000; return [Math.round(1000 + 800 * Math.cos(a)), Math.round(2000 + 800 * Math.sin(a))]; });
    await page.evaluate((text) => fendrakeEditor.load(text), JSON.stringify({ zones: [{ rule: 'own-half', polygon: ring }] }));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await clear();
    await drag(1000, 2000, 300, 200, 30);
    const select = await taken('pointer-down'), moveBig = await taken('pointer-move'), release = await taken('pointer-up');
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    const undo = await taken('key');

    // A blue flower of radius 850 to 1150 pixels with three holes on the field's green, anti-aliased at its
    // edges, traced as a player traces it.
    const discFile = path.join(scratch, 'flower.bmp');
    const holes = [[1700, 2300], [2400, 2300], [2048, 2900]];
    fs.writeFileSync(discFile, bmp24(4096, 5120, (x, y) => {
      const dx = x + 0.5 - 2048, dy = y + 0.5 - 2560;
      const edge = 1000 + 150 * Math.sin(5 * Math.atan2(dy, dx));
      let cover = Math.min(1, Math.max(0, edge + 0.5 - Math.hypot(dx, dy)));
      for (const [hx, hy] of holes) cover = Math.min(cover, Math.min(1, Math.max(0, Math.hypot(x + 0.5 - hx, y + 0.5 - hy) - 119.5)));
      return Math.round(255 * cover) | (Math.round(40 * (1 - cover)) << 8);
    }));
    // The page's longest task while the mask opens and traces in its workers (Chromium's long tasks, 50 ms and over).
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(e.duration); }).observe({ type: 'longtask' });
    });
    await (await page.$('#open-mask')).uploadFile(discFile);
    await page.waitForFunction(() => !document.getElementById('mask-banner').hidden, { timeout: 120000 });
    await page.click('#mask-trace');
    await page.waitForFunction(() => document.getElementById('mask-banner').hidden, { timeout: 120000 });
    const longTasks = await page.evaluate(() => window.longTasks);
    fs.rmSync(scratch, { recursive: true, force: true });
    const traced = JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones;
    const corners = (zone) => (zone.polygon || []).length;
    const largest = traced.reduce((a, b) => (corners(b) > corners(a) ? b : a));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await clear();
    await drag(2048, 2000, 300, 200, moves);
    const selectDisc = await taken('pointer-down'), moveDisc = await taken('pointer-move'), releaseDisc = await taken('pointer-up');

    console.log(`drag a zone among 20 zones: pointer move p95 ${ms(percentile(move20, 95))}, median ${ms(percentile(move20, 50))} over ${move20.length} moves`);
    console.log(`drag a zone among 1000 zones: pointer move p95 ${ms(percentile(move1000, 95))}, median ${ms(percentile(move1000, 50))} over ${move1000.length} moves`);
    console.log(`pan over 1000 zones at four times the fitted zoom: view and outlines a frame p95 ${ms(percentile(pan, 95))}, median ${ms(percentile(pan, 50))} over ${pan.length} frames`);
    console.log(`the same pan over a 2048x2560 tracing picture placed as a mask: p95 ${ms(percentile(panTracing, 95))}, median ${ms(percentile(panTracing, 50))} over ${panTracing.length} frames`);
    console.log(`50000-point polygon: select ${ms(Math.max(...select))}, drag move p95 ${ms(percentile(moveBig, 95))} over ${moveBig.length} moves, ` +
      `release ${ms(Math.max(...release))}, undo ${ms(Math.max(...undo))}`);
    console.log(`the anti-aliased flower traced (zones traced: ${traced.length}, the largest of ${corners(largest)} corners): select ${ms(Math.max(...selectDisc))}, ` +
      `drag move p95 ${ms(percentile(moveDisc, 95))}, median ${ms(percentile(moveDisc, 50))} over ${moveDisc.length} moves, release ${ms(Math.max(...releaseDisc))}`);
    console.log(`the same flower opened and traced in workers: the page's longest task ${longTasks.length ? ms(Math.max(...longTasks)) : 'under 50 ms'} (${longTasks.length} tasks of 50 ms or more)`);
    console.log(`open a 1000-zone file: median ${ms(percentile(opens, 50))}, slowest ${ms(Math.max(...opens))} over ${opens.length} opens`);
  } finally {
    await close();
  }
})();
