// A mask picture the player already has, opened in the page from a file as a
// player opens it: the field, the readout and the probe answer as the module
// (and so the plug-in) reads it, one quarter mirrored into four; traced into
// zones, saved, and built again by fendrake-mask, it marks the same pixels.

'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { openEditor } = require('./browser');
const { maskTool, loadModule, bmp24 } = require('./support');

// Each pixel's rules as 1 (blue), 2 (red) or 3 (both), from an uncompressed BMP of 24 or 32 bits.
function marksOf(bytes) {
  const offset = bytes.readUInt32LE(10), width = bytes.readInt32LE(18), signed = bytes.readInt32LE(22);
  const height = Math.abs(signed), step = bytes.readUInt16LE(28) / 8, rowBytes = Math.ceil((width * step) / 4) * 4;
  const marks = [];
  for (let y = 0; y < height; y++) {
    const row = offset + (signed > 0 ? height - 1 - y : y) * rowBytes;
    for (let x = 0; x < width; x++) marks.push((bytes[row + step * x] > 127 ? 1 : 0) | (bytes[row + step * x + 2] > 127 ? 2 : 0));
  }
  return { width, height, marks };
}

const field = 0x002800, blue = 0x0000ff, red = 0xff0000, both = 0xff00ff;
// 512 by 640 pixels: 8 world units a pixel over the quarter X, Y > 0.
const mask = bmp24(512, 640, (x, y) =>
  x >= 10 && x < 30 && y >= 20 && y < 40 ? blue
    : x >= 100 && x < 140 && y >= 200 && y < 230 ? red
      : x >= 300 && x < 320 && y >= 500 && y < 530 ? both : field);

test('an opened mask is shown and probed as the plug-in reads it, then traced into zones that build the same mask', async () => {
  const module = await loadModule();
  const facts = module.facts();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-opened-'));
  const editor = await openEditor();
  const { page } = editor;
  try {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch });
    const maskFile = path.join(scratch, 'painted.bmp');
    fs.writeFileSync(maskFile, mask);
    fs.writeFileSync(path.join(scratch, 'broken.bmp'), Buffer.from('BM but nothing after'));
    const twoFrames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const before = await page.evaluate(() => fendrakeEditor.zonesText());

    // A file that does not decode: check's reason, and nothing changes.
    await (await page.$('#open-mask')).uploadFile(path.join(scratch, 'broken.bmp'));
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.$eval('#message-text', (e) => e.textContent), /not opened.*broken\.bmp/);
    assert.equal(await page.$eval('#mask-banner', (e) => e.hidden), true);
    assert.equal(await page.$eval('#mask-trace', (e) => e.disabled), true);

    await (await page.$('#open-mask')).uploadFile(maskFile);
    await page.waitForFunction(() => !document.getElementById('mask-banner').hidden);
    assert.match(await page.$eval('#mask-banner-text', (e) => e.textContent), /painted\.bmp.*not part of your zones, not stored, not undone/);
    assert.match(await page.$eval('#problems', (e) => e.textContent), /BMP.*512 by 640 pixels/);
    assert.equal(module.openMask(new Uint8Array(mask), 'painted.bmp').opened, true);

    // [world X, Y, blue car demolished, orange car demolished]: the blue team's home is Y < 0.
    const points = [
      [164, 244, false, true], [-164, 244, false, true], [164, -244, true, false], [-164, -244, true, false],
      [964, 1724, true, false], [-964, -1724, false, true],
      [2484, 4124, true, true], [-2484, 4124, true, true], [2484, -4124, true, true], [-2484, -4124, true, true],
      [44, 44, false, false], [-3000, -100, false, false],
    ];
    for (const [x, y, blueCar, orangeCar] of points) {
      const shown = await page.evaluate((x, y) => fendrakeEditor.probe(x, y), x, y);
      const expected = module.maskProbe(x, y);
      assert.deepEqual([shown.blue, shown.orange], [blueCar, orangeCar], `probe at ${x}, ${y}`);
      assert.deepEqual(shown, expected, `the page's probe is the module's at ${x}, ${y}`);

      // The mouse over the same point: the readout says the same.
      const box = await page.$eval('#overlay', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
      await page.mouse.move(box.left + ((x + facts.maskWidth) / (2 * facts.maskWidth)) * box.width,
        box.top + ((y + facts.maskHeight) / (2 * facts.maskHeight)) * box.height);
      // The mask's worker answers the readout after the move.
      const readout = `blue car: ${blueCar ? 'DEMOLISHED' : 'safe'}\\s+orange car: ${orangeCar ? 'DEMOLISHED' : 'safe'}`;
      await page.waitForFunction((readout) => new RegExp(readout).test(document.getElementById('hover').textContent), {}, readout);

      // The field shows the mask's pixels there, as the module makes them for the view in sight.
      await page.evaluate(() => fendrakeEditor.viewSettled());
      const seen = await page.evaluate((x, y) => {
        const p = fendrakeEditor.viewPixelOf(x, y), canvas = document.getElementById('view');
        const camera = fendrakeEditor.camera();
        const unit = camera.units / (canvas.width / document.getElementById('overlay').getBoundingClientRect().width);
        return { p, camera, unit, pixel: Array.from(canvas.getContext('2d').getImageData(p.x, p.y, 1, 1).data) };
      }, x, y);
      const part = module.maskView(seen.camera.x0, seen.camera.y0, seen.unit, seen.p.x + 1, seen.p.y + 1, 0);
      const at = 4 * (seen.p.y * (seen.p.x + 1) + seen.p.x);
      assert.deepEqual(seen.pixel, Array.from(part.rgba.slice(at, at + 4)), `view at ${x}, ${y}`);
    }
    assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before, 'opening a mask leaves the document');

    // Traced, replacing the document's zones: one edit, then the document's view again.
    await page.select('#mask-trace-mode', 'replace');
    await page.click('#mask-trace');
    await page.waitForFunction(() => document.getElementById('mask-banner').hidden);
    const traced = await page.evaluate(() => fendrakeEditor.zonesText());
    assert.notEqual(traced, before);
    assert.equal(JSON.parse(traced).zones.length, JSON.parse(module.traceMask(new Uint8Array(mask), 'painted.bmp').text).zones.length);
    await page.click('#save-zones');
    const saved = path.join(scratch, facts.zonesFileName);
    for (let i = 0; i < 200 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 50));
    // One spelling of a zones file: the page's save, its module's trace and the native trace, byte for byte.
    const native = path.join(scratch, 'native.json');
    execFileSync(maskTool, ['trace', maskFile, '-o', native]);
    const nativeText = fs.readFileSync(native, 'utf8');
    assert.equal(fs.readFileSync(saved, 'utf8'), nativeText, '"Save zones" after the trace writes what fendrake-mask trace writes');
    assert.equal(module.traceMask(new Uint8Array(mask), 'painted.bmp').text, nativeText);
    const rebuilt = path.join(scratch, 'rebuilt.bmp');
    execFileSync(maskTool, ['build', saved, '-o', rebuilt]);
    const original = marksOf(mask), again = marksOf(fs.readFileSync(rebuilt));
    assert.deepEqual([again.width, again.height], [original.width, original.height]);
    const differ = original.marks.reduce((n, m, i) => n + (m !== again.marks[i]), 0);
    assert.equal(differ, 0, 'pixels marked differently after the trace and build');

    // One undo takes the whole trace back; the view is the document's again.
    await page.click('#undo');
    assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before);
    // The view is painted at the next frames.
    await twoFrames();
    // The field answers for the document's zones again, not for the mask: a point the mask marks for both teams.
    assert.deepEqual(await page.evaluate(async () => { const p = await fendrakeEditor.probe(2484, 4124); return [p.blue, p.orange]; }),
      [false, false], 'after the undo the field shows the document, which marks nothing there');

    // Joined through the script call: after the document's own zones.
    await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [{ rule: 'both', circle: [-2000, -2000, 100] }] })));
    await page.evaluate((bytes) => fendrakeEditor.traceMask(bytes, 'painted.bmp', { mode: 'join' }), Array.from(mask));
    const joined = JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones;
    assert.deepEqual(joined[0].circle, [-2000, -2000, 100]);
    assert.equal(joined.length, 1 + JSON.parse(traced).zones.length);

    // A refused trace throws the module's message and leaves the zones as they were.
    const kept = await page.evaluate(() => fendrakeEditor.zonesText());
    const refusal = await page.evaluate(async (bytes) => {
      try { await fendrakeEditor.traceMask(bytes, 'broken.bmp'); return null; } catch (e) { return e.message; }
    }, Array.from(Buffer.from('BM but nothing after')));
    assert.equal(refusal, module.traceMask(new Uint8Array(Buffer.from('BM but nothing after')), 'broken.bmp').error);
    assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), kept);
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

test('a trace never takes the zones away silently: a mask that marks nothing is refused, and a replacement says what it replaced, with its undo', async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-traced-'));
  const editor = await openEditor();
  const { page } = editor;
  try {
    const blank = path.join(scratch, 'blank.bmp'), painted = path.join(scratch, 'painted.bmp');
    fs.writeFileSync(blank, bmp24(64, 80, () => field));
    fs.writeFileSync(painted, mask);
    const mine = JSON.stringify({ zones: [{ rule: 'both', circle: [-2000, -2000, 100] }, { rule: 'own-half', rect: [100, 100, 300, 400] }] });
    await page.evaluate((text) => fendrakeEditor.load(text), mine);
    const before = await page.evaluate(() => fendrakeEditor.zonesText());
    const messageText = () => page.$eval('#message-text', (e) => e.textContent);
    const showMask = async (file) => {
      await (await page.$('#open-mask')).uploadFile(file);
      await page.waitForFunction((name) => document.getElementById('mask-banner-text').textContent.includes(name), {}, path.basename(file));
    };

    // A mask that marks nothing, traced with either choice: refused with why, the zones as they were.
    await showMask(blank);
    for (const mode of ['replace', 'join']) {
      await page.select('#mask-trace-mode', mode);
      if (!(await page.$eval('#message', (e) => e.hidden))) await page.click('#message-close');
      await page.click('#mask-trace');
      await page.waitForFunction(() => !document.getElementById('message').hidden);
      assert.match(await messageText(), /^Not traced, and your zones are as they were: blank\.bmp marks no pixel for either team/);
      assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before, mode);
      assert.equal(await page.$eval('#mask-banner', (e) => e.hidden), false, 'the mask stays shown');
    }
    // The script call refuses it the same way.
    const refusal = await page.evaluate(async (bytes) => {
      try { await fendrakeEditor.traceMask(bytes, 'blank.bmp'); return null; } catch (e) { return e.message; }
    }, Array.from(fs.readFileSync(blank)));
    assert.match(refusal, /^blank\.bmp marks no pixel for either team/);
    assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before);

    // A mask that marks something, in place of two zones: the news names both counts and offers the undo.
    await showMask(painted);
    await page.select('#mask-trace-mode', 'replace');
    await page.click('#mask-trace');
    await page.waitForFunction(() => document.getElementById('mask-banner').hidden);
    const traced = JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones.length;
    assert.equal(await messageText(), `Traced painted.bmp: ${traced} zones in place of your 2 zones.`);
    const [undoButton] = await page.$$('#message-actions button');
    assert.equal(await undoButton.evaluate((b) => b.textContent), 'Undo');
    await undoButton.click();
    assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before, 'the one click gives the zones back');
    assert.equal(await page.$('#message-actions button'), null);
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

// The edges of a polygon [[x, y], ...] that it also walks the other way: a traced zone's bridges to its holes.
function bridgesOf(polygon) {
  const key = (a, b) => `${a[0]},${a[1]} ${b[0]},${b[1]}`, n = polygon.length;
  const edges = new Set(polygon.map((p, i) => key(p, polygon[(i + 1) % n])));
  return polygon.map((p, i) => [p, polygon[(i + 1) % n]]).filter(([a, b]) => (a[0] !== b[0] || a[1] !== b[1]) && edges.has(key(b, a)));
}
function distanceToEdge(p, [a, b]) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const t = Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy || 1)));
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

test('a traced disc with holes: its bridges are neither drawn nor handles, and a press on one moves the zone', async () => {
  const editor = await openEditor();
  const { page } = editor;
  try {
    // [disc radius in mask pixels]: fewer corners than the view shows edge middles for, and more.
    for (const radius of [40, 150]) {
      // A blue disc at the quarter's middle with two square holes below its centre, 8 world units a pixel.
      const cx = 256, cy = 320, side = Math.max(4, Math.round(radius / 12));
      const holes = [cx - Math.round(radius / 3), cx + Math.round(radius / 3)].map((x) => [x, cy + Math.round(radius / 2)]);
      const disc = bmp24(512, 640, (x, y) => Math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius &&
        !holes.some(([hx, hy]) => x >= hx && x < hx + side && y >= hy && y < hy + side) ? blue : field);
      await page.evaluate((bytes) => fendrakeEditor.traceMask(bytes, 'disc.bmp'), Array.from(disc));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const [zone] = JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones;
      const bridges = bridgesOf(zone.polygon);
      assert.ok(bridges.length >= 2, `the disc of radius ${radius} traces with bridges to its holes`);
      const outlines = zone.polygon.map((p, i) => [p, zone.polygon[(i + 1) % zone.polygon.length]])
        .filter((edge) => !bridges.some((b) => b[0] === edge[0] && b[1] === edge[1]));

      // Points along the bridges inside the disc, clear of every edge that is drawn and its handles.
      const margin = 12 * (await page.evaluate(() => fendrakeEditor.camera().units)), samples = [];
      for (const [a, b] of bridges) {
        for (const t of [0.25, 0.5, 0.75]) {
          const p = [a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])];
          if (Math.hypot(p[0] - 8 * cx, p[1] - 8 * cy) < 8 * radius - margin && outlines.every((e) => distanceToEdge(p, e) > margin)) samples.push(p);
        }
      }
      assert.ok(samples.length >= 2, `points along the bridges of the disc of radius ${radius}`);
      // The outlines' and the overlay's pixels there, and a pixel either side: nothing drawn.
      const drawnAt = (points) => page.evaluate((points) => points.map(([x, y]) => {
        const p = fendrakeEditor.viewPixelOf(x, y);
        return ['outlines', 'overlay'].map((id) => Array.from(document.getElementById(id).getContext('2d').getImageData(p.x - 1, p.y - 1, 3, 3).data)).flat().join(',').replace(/^(0,)*0$/, '0');
      }), points);
      const screen = async ([x, y]) => page.evaluate((x, y) => fendrakeEditor.screenOf(x, y), x, y);
      assert.deepEqual(await drawnAt(samples), samples.map(() => '0'), `the unselected disc of radius ${radius} shows no bridge`);

      // Selected by a press inside it, then pressed on a bridge's middle (where a polygon's edge middle adds a
      // corner) and dragged: the zone moves whole, its corners as many as before.
      const [first] = samples;
      const press = samples.find((p) => bridges.some(([a, b]) => Math.hypot(p[0] - (a[0] + b[0]) / 2, p[1] - (a[1] + b[1]) / 2) < 1e-6)) || first;
      const at = await screen(first);
      await page.mouse.click(at.x, at.y);
      await page.waitForFunction(() => !document.getElementById('zone-fields').hidden);
      // The pointer leaves the field, taking its snap mark and label with it.
      await page.mouse.move(1, 1);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(await drawnAt(samples), samples.map(() => '0'), `the selected disc of radius ${radius} shows no bridge`);
      const ends = bridges.flat().filter((p) => outlines.every((e) => distanceToEdge(p, e) > margin));
      assert.deepEqual(await drawnAt(ends), ends.map(() => '0'), `no handle on a bridge's end, radius ${radius}`);
      const from = await screen(press), to = await screen([press[0] + 400, press[1] + 240]);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      for (let i = 1; i <= 8; ++i) await page.mouse.move(from.x + ((to.x - from.x) * i) / 8, from.y + ((to.y - from.y) * i) / 8);
      await page.mouse.up();
      const [moved] = JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones;
      assert.equal(moved.polygon.length, zone.polygon.length, `no corner added, radius ${radius}`);
      const dx = moved.polygon[0][0] - zone.polygon[0][0], dy = moved.polygon[0][1] - zone.polygon[0][1];
      assert.ok(Math.abs(dx - 400) < 40 && Math.abs(dy - 240) < 40, `moved by the drag, radius ${radius}: ${dx}, ${dy}`);
      // Corners off the pixel lattice move by the same amount, up to the last digit written.
      const off = moved.polygon.map(([x, y], i) => Math.hypot(x - zone.polygon[i][0] - dx, y - zone.polygon[i][1] - dy));
      assert.ok(Math.max(...off) < 1e-6, `every corner moved alike, radius ${radius}: off by up to ${Math.max(...off)}`);
    }
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
  }
});

test('a large mask opens and traces in a worker: the page answers a click meanwhile, Cancel stops the trace, and closing the mask ends its worker', async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-large-'));
  const editor = await openEditor();
  const { page } = editor;
  try {
    // A blue disc of radius 1000 pixels on the field's green, anti-aliased at its edge, at build's full size.
    const large = path.join(scratch, 'large.bmp');
    fs.writeFileSync(large, bmp24(4096, 5120, (x, y) => {
      const cover = Math.min(1, Math.max(0, 1000.5 - Math.hypot(x + 0.5 - 2048, y + 0.5 - 2560)));
      return Math.round(255 * cover) | (Math.round(40 * (1 - cover)) << 8);
    }));
    const before = await page.evaluate(() => fendrakeEditor.zonesText());
    // The page's workers as Chromium lists them, once they have come or gone.
    const workersBecome = async (count) => {
      for (let i = 0; i < 200 && page.workers().length !== count; ++i) await new Promise((r) => setTimeout(r, 50));
      return page.workers().length;
    };
    const idle = await workersBecome(1);  // the survey's

    await (await page.$('#open-mask')).uploadFile(large);
    await page.waitForFunction(() => !document.getElementById('mask-busy').hidden);
    assert.match(await page.$eval('#mask-busy-text', (e) => e.textContent), /^Opening large\.bmp/);
    await page.waitForFunction(() => !document.getElementById('mask-banner').hidden, { timeout: 120000 });
    assert.equal(await workersBecome(idle + 1), idle + 1, 'the opened mask has its worker');

    // While the trace runs, a click on a tool is answered: the page's own event says what it found.
    await page.evaluate(() => document.getElementById('tool-rect').addEventListener('click', () => {
      window.clickSeen = { active: document.getElementById('tool-rect').classList.contains('active'), busy: !document.getElementById('mask-busy').hidden };
    }, { once: true }));
    await page.click('#mask-trace');
    await page.waitForFunction(() => !document.getElementById('mask-busy').hidden);
    assert.match(await page.$eval('#mask-busy-text', (e) => e.textContent), /^Tracing large\.bmp/);
    await page.click('#tool-rect');
    assert.deepEqual(await page.evaluate(() => window.clickSeen), { active: true, busy: true });

    // Cancel: the trace stops, its worker ended; the zones as they were, the mask still shown.
    await page.click('#mask-cancel');
    assert.equal(await page.$eval('#mask-busy', (e) => e.hidden), true);
    assert.match(await page.$eval('#message-text', (e) => e.textContent), /^Not traced, and your zones are as they were: the trace of large\.bmp was cancelled/);
    assert.equal(await workersBecome(idle + 1), idle + 1, 'the trace\'s worker is ended');
    assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before);
    assert.equal(await page.$eval('#mask-banner', (e) => e.hidden), false);

    // Closed, the mask's worker is ended too.
    await page.click('#mask-close');
    assert.equal(await workersBecome(idle), idle, 'the mask\'s worker is ended');
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

test('while a mask is shown, the zones drawn are plain over it, and Problems says whose problems it lists', async () => {
  const facts = (await loadModule()).facts();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-over-'));
  const editor = await openEditor();
  const { page } = editor;
  try {
    const maskFile = path.join(scratch, 'painted.bmp');
    fs.writeFileSync(maskFile, mask);
    await (await page.$('#open-mask')).uploadFile(maskFile);
    await page.waitForFunction(() => !document.getElementById('mask-banner').hidden);
    assert.match(await page.$eval('#problems-whose', (e) => e.textContent), /opened mask painted\.bmp, not of your zones/);

    // A rectangle drawn with the mouse in the blue team's half, where the mask marks nothing.
    await page.select('#new-rule', 'own-half');
    await page.click('#tool-rect');
    const a = await page.evaluate(() => fendrakeEditor.screenOf(-3000, -3000));
    const b = await page.evaluate(() => fendrakeEditor.screenOf(-2000, -2000));
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 5 });
    await page.mouse.up();
    assert.equal(JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones.length, 1, 'the drawing edits the zones');
    await page.evaluate(() => fendrakeEditor.viewSettled());
    const over = (x, y) => page.evaluate((x, y) => {
      const p = fendrakeEditor.viewPixelOf(x, y);
      return Array.from(document.getElementById('zones-over').getContext('2d').getImageData(p.x, p.y, 1, 1).data);
    }, x, y);
    const inside = await over(-2500, -2500);
    assert.deepEqual(inside.slice(0, 3), facts.colours.blueZone, 'the zone in its team\'s colour');
    assert.ok(inside[3] > 100 && inside[3] < 255, `over the mask, the mask showing through (alpha ${inside[3]})`);
    assert.equal((await over(-2500, 500))[3], 0, 'clear where no zone (nor its mirror image) is');

    await page.click('#mask-close');
    await page.waitForFunction(() => document.getElementById('mask-banner').hidden);
    assert.match(await page.$eval('#problems-whose', (e) => e.textContent), /^Of your zones/);
    assert.equal(await page.$eval('#zones-over', (e) => e.width), 0, 'no layer without a mask');
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
