// The editor's speed in headless Chromium, on this machine (a benchmark, not a
// test: it prints figures and asserts nothing):
//   - the per-team view's update after one edit, with the 20 zones of
//     zones-20.json: the module's view of the whole field at 8 world units a
//     display pixel, and its painting onto the canvas;
//   - the page's memory after 300 edits of a 1,000-zone document;
//   - saving a 4096 by 5120 mask of those zones (the module's build and BMP);
//   - the module's build beside the native one: compare the latter with
//     `build/release/bin/zones_bench` (BM_BuildZonesFile, the same file).
//
// On a busy machine the browser's wall-clock figures carry the other work's
// share; the same module under node is timed in processor time too.
//
//   node editor/bench/editor-bench.js [edits]     (after the web preset's build)

'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { openEditor } = require('../tests/browser');
const { loadModule } = require('../tests/support');

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

(async () => {
  const edits = Number(process.argv[2]) || 200;
  const zones = fs.readFileSync(path.join(__dirname, 'zones-20.json'), 'utf8');
  const { page, close } = await openEditor();
  try {
    await page.evaluate((text) => fendrakeEditor.load(text), zones);
    const updates = await page.evaluate((n) => fendrakeEditor.timeEdits(n), edits);
    const builds = await page.evaluate((text) => {
      const times = [];
      for (let i = 0; i < 7; ++i) {
        const start = performance.now();
        const bytes = fendrakeEditor.build(text);
        new Blob([bytes], { type: 'image/bmp' });  // what "Save BMP" hands the browser
        times.push(performance.now() - start);
      }
      return times;
    }, zones);
    // The page's memory after 300 edits of a 1,000-zone document: the history keeps edits, not copies.
    const cdp = await page.createCDPSession();
    const heap = async () => { await cdp.send('HeapProfiler.collectGarbage'); return (await cdp.send('Runtime.getHeapUsage')).usedSize; };
    const big = JSON.stringify({ zones: Array.from({ length: 1000 }, (_, i) => ({ rule: 'both', name: `zone ${i}`, polygon: [[i, 0], [i + 50, 0], [i, 50]] })) });
    await page.evaluate((text) => fendrakeEditor.load(text), big);
    const before = await heap(), moduleBefore = await page.evaluate(() => fendrakeEditor.moduleBytes());
    const editTimes = await page.evaluate(() => {
      const times = [];
      for (let i = 0; i < 300; ++i) {
        const start = performance.now();
        fendrakeEditor.edit(i % 3 === 2 ? { kind: 'move', index: i, dx: 16, dy: 0 } : { kind: 'name', index: i % 1000, value: `renamed ${i}` });
        times.push(performance.now() - start);
      }
      return times;
    });
    const after = await heap(), moduleAfter = await page.evaluate(() => fendrakeEditor.moduleBytes());
    const mib = (bytes) => (bytes / 1048576).toFixed(1);
    console.log(`300 edits of a 1000-zone document: page heap ${mib(before)} -> ${mib(after)} MiB (+${mib(after - before)}), ` +
      `module memory ${mib(moduleBefore)} -> ${mib(moduleAfter)} MiB; median edit with redraw ${median(editTimes).toFixed(1)} ms`);
    // One 100,000-point polygon: a drag step through the edit path (the module's check and move alone, and
    // with the page's redraw), and the memory after 300 name edits.
    const ring = Array.from({ length: 100000 }, (_, i) => { const a = (2 * Math.PI * i) / 100000; return [Math.round(1000 + 800 * Math.cos(a)), Math.round(2000 + 800 * Math.sin(a))]; });
    await page.evaluate((text) => fendrakeEditor.load(text), JSON.stringify({ zones: [{ rule: 'own-half', polygon: ring }] }));
    const polygonBefore = await heap();
    const polygon = await page.evaluate(() => {
      const module = [], page = [];
      for (let i = 0; i < 30; ++i) {
        let start = performance.now();
        fendrakeEditor.checkOnly({ kind: 'move', index: 0, dx: i % 2 ? -16 : 16, dy: 0 });
        module.push(performance.now() - start);
        start = performance.now();
        fendrakeEditor.edit({ kind: 'move', index: 0, dx: i % 2 ? -16 : 16, dy: 0 });
        page.push(performance.now() - start);
      }
      const names = [];
      for (let i = 0; i < 300; ++i) {
        const start = performance.now();
        fendrakeEditor.edit({ kind: 'name', index: 0, value: `ring ${i}` });
        names.push(performance.now() - start);
      }
      return { module, page, names };
    });
    const polygonAfter = await heap();
    console.log(`100000-point polygon: drag step checked and made by the module ${median(polygon.module).toFixed(2)} ms, ` +
      `with the page's redraw ${median(polygon.page).toFixed(1)} ms; 300 name edits: heap ${mib(polygonBefore)} -> ${mib(polygonAfter)} MiB, ` +
      `median edit ${median(polygon.names).toFixed(1)} ms`);
    console.log(`per-team view after one edit, 20 zones, the part it changed at the screen's resolution: median ${median(updates).toFixed(2)} ms, ` +
      `slowest ${Math.max(...updates).toFixed(2)} ms over ${edits} edits`);
    console.log(`saving a 4096 by 5120 mask of 20 zones (build and BMP): median ${median(builds).toFixed(0)} ms over ${builds.length} saves`);
  } finally {
    await close();
  }

  // Processor time of the module alone, under node. A space added to the text
  // makes each call read the zones afresh, as after an edit.
  const module = await loadModule();
  const cpu = (count, call) => {
    const times = [];
    for (let i = 0; i < count; ++i) {
      const start = process.cpuUsage();
      call(zones + ' '.repeat(i));
      const used = process.cpuUsage(start);
      times.push((used.user + used.system) / 1000);
    }
    return median(times);
  };
  const view = cpu(31, (text) => module.view(text, 'zones.json', -4096, -5120, 8, 1024, 1280, 0));
  const build = cpu(5, (text) => module.build(text, 'zones.json'));
  console.log(`module under node, processor time: view ${view.toFixed(1)} ms, build and BMP ${build.toFixed(0)} ms ` +
    '(set the build beside build/release/bin/zones_bench\'s CPU column)');
})();
