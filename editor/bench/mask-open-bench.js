// Opening a painted 4096 by 5120 BMP mask in the editor's module, in headless Chromium, to its
// per-team view (a benchmark, not a test: it prints figures and asserts nothing): the module's
// openMask (decode with the image layer's decoders, the plug-in's stretch, check's survey) and
// maskView of the whole field at 8 world units a display pixel; then its traceMask of the same file.
// The module is the page's own script, loaded into a blank page. The same calls under node are
// timed in processor time too, which a busy machine does not inflate.
//
//   node editor/bench/mask-open-bench.js [runs]     (after the web preset's build)

'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { modulePath, loadModule } = require('../tests/support');

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// A blue disc of radius 1000 on the field's green, anti-aliased at its edge, as a 24-bit BMP.
function paintedDisc() {
  const width = 4096, height = 5120, radius = 1000, rowBytes = width * 3;
  const bytes = new Uint8Array(54 + rowBytes * height);
  const view = new DataView(bytes.buffer);
  bytes[0] = 0x42; bytes[1] = 0x4d;
  view.setUint32(2, bytes.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  view.setUint32(34, rowBytes * height, true);
  for (let y = 0; y < height; y++) {
    const row = 54 + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; x++) {
      const cover = Math.min(1, Math.max(0, radius + 0.5 - Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2)));
      bytes[row + 3 * x] = Math.round(255 * cover);
      bytes[row + 3 * x + 1] = Math.round(40 * (1 - cover));
    }
  }
  return bytes;
}

(async () => {
  const runs = Number(process.argv[2]) || 5;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.FENDRAKE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
  });
  try {
    const page = await browser.newPage();
    await page.goto('about:blank');
    await page.addScriptTag({ path: modulePath });
    await page.evaluate(`window.paintedDisc = ${paintedDisc.toString()}`);
    const times = await page.evaluate(async (count) => {
      const module = await createFendrakeModule();
      const bytes = paintedDisc();
      const open = [], trace = [];
      for (let i = 0; i < count; i++) {
        let start = performance.now();
        const opened = module.openMask(bytes, 'disc.bmp');
        const view = module.maskView(-4096, -5120, 8, 1024, 1280, 0);
        if (!opened.opened || view.error) throw new Error('the mask did not open');
        open.push(performance.now() - start);
        start = performance.now();
        if (module.traceMask(bytes, 'disc.bmp').error) throw new Error('the mask did not trace');
        trace.push(performance.now() - start);
      }
      return { open, trace };
    }, runs);
    console.log(`Chromium: opening a 4096 by 5120 BMP to its per-team view: median ${median(times.open).toFixed(0)} ms, ` +
      `slowest ${Math.max(...times.open).toFixed(0)} ms over ${runs} runs`);
    console.log(`Chromium: tracing it: median ${median(times.trace).toFixed(0)} ms over ${runs} runs`);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  const module = await loadModule();
  const bytes = paintedDisc();
  const cpu = (call) => {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const start = process.cpuUsage();
      call();
      const used = process.cpuUsage(start);
      times.push((used.user + used.system) / 1000);
    }
    return median(times);
  };
  const open = cpu(() => { module.openMask(bytes, 'disc.bmp'); module.maskView(-4096, -5120, 8, 1024, 1280, 0); });
  const trace = cpu(() => module.traceMask(bytes, 'disc.bmp'));
  console.log(`node, processor time: opening to the view ${open.toFixed(0)} ms, tracing ${trace.toFixed(0)} ms (medians)`);
})().catch((e) => { console.error(e); process.exit(1); });
