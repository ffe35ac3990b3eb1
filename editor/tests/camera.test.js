// The camera view: a scenario played in the page gives its frames (each
// frame's tick, time and size from the scenario, its calls from the draw
// records tarvex-sim writes), and a frame painted on a canvas shows the
// records' strokes in their colours at their places, scaled to fit; the
// pane shows the frames and moves between them.

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { openEditor } = require('./browser');
const { repo } = require('./support');

const sim = path.resolve(process.env.FENDRAKE_SIM || path.join(repo, 'build/dev/bin/tarvex-sim'));
const mask = [...fs.readFileSync(path.join(repo, 'assets/Fendrake/UtopiaStadium_P.bmp'))];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-camera-'));
const BACKGROUND = [0x12, 0x14, 0x1a, 255];
// How far a pixel's points may lie from a point that falls in it: twice half its diagonal.
const PIXEL_REACH = Math.SQRT2 + 0.01;

// The native run's draw records, read here on their own: per frame, its
// strokes as { from, to, width, rgba }, in the order drawn.
function nativeStrokes(file) {
  const out = path.join(scratch, path.basename(file, '.json') + '.draws');
  const run = spawnSync(sim, ['run', file, '--draws', out], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const frames = [];
  let rgba = [255, 255, 255, 255];
  for (const line of fs.readFileSync(out, 'utf8').split('\n').filter(Boolean)) {
    const record = JSON.parse(line);
    frames[record.frame] ??= [];
    if (record.op === 'SetColor') rgba = record.rgba;
    else frames[record.frame].push({ from: record.from, to: record.to, width: record.width ?? 1, rgba });
  }
  return frames;
}

function distanceToSegment([px, py], { from: [ax, ay], to: [bx, by] }) {
  const dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
  const t = length ? Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / length)) : 0;
  return Math.hypot(px - ax - t * dx, py - ay - t * dy);
}

// The strokes near a point, found through a grid of cells: a frame has tens of thousands.
function strokeGrid(strokes) {
  const CELL = 64, cells = new Map();
  for (const stroke of strokes) {
    const reach = stroke.width;
    const [x0, x1] = [Math.min(stroke.from[0], stroke.to[0]) - reach, Math.max(stroke.from[0], stroke.to[0]) + reach];
    const [y0, y1] = [Math.min(stroke.from[1], stroke.to[1]) - reach, Math.max(stroke.from[1], stroke.to[1]) + reach];
    for (let cy = Math.floor(y0 / CELL); cy <= Math.floor(y1 / CELL); ++cy) {
      for (let cx = Math.floor(x0 / CELL); cx <= Math.floor(x1 / CELL); ++cx) {
        const key = `${cx},${cy}`;
        if (!cells.has(key)) cells.set(key, []);
        cells.get(key).push(stroke);
      }
    }
  }
  // The strokes that come within `radius` of p (their width taken in).
  return (p, radius) => {
    const found = new Set();
    for (let cy = Math.floor((p[1] - radius) / CELL); cy <= Math.floor((p[1] + radius) / CELL); ++cy) {
      for (let cx = Math.floor((p[0] - radius) / CELL); cx <= Math.floor((p[0] + radius) / CELL); ++cx) {
        for (const s of cells.get(`${cx},${cy}`) || []) if (distanceToSegment(p, s) < radius + s.width) found.add(s);
      }
    }
    return [...found];
  };
}

// Places in the frame whose colour is known whatever the order of drawing:
// a stroke's middle with no stroke of another colour within `near` frame
// pixels, one of each colour the frame has, and a place no stroke comes near.
function knownPlaces(strokes, width, height, near) {
  const nearby = strokeGrid(strokes);
  const places = [];
  const colours = new Set();
  for (const stroke of strokes) {
    const key = stroke.rgba.join();
    if (colours.has(key)) continue;
    const middle = [(stroke.from[0] + stroke.to[0]) / 2, (stroke.from[1] + stroke.to[1]) / 2];
    // Its middle's pixel lies wholly inside it: every point of that pixel is within 1.42 of the middle.
    if (Math.hypot(stroke.to[0] - stroke.from[0], stroke.to[1] - stroke.from[1]) < 2 * PIXEL_REACH || stroke.width < 2 * PIXEL_REACH) continue;
    if (middle[0] < near || middle[1] < near || middle[0] > width - near || middle[1] > height - near) continue;
    if (nearby(middle, near).some((s) => s.rgba.join() !== key)) continue;
    colours.add(key);
    places.push({ at: middle, rgba: stroke.rgba });
  }
  const STEP = 40;
  for (let y = STEP; y < height && places.length === colours.size; y += STEP) {
    for (let x = STEP; x < width; x += STEP) {
      if (!nearby([x, y], near).length) { places.push({ at: [x, y], rgba: BACKGROUND }); break; }
    }
  }
  return places;
}

// How much of `rgba` over the ground a pixel shows (the share that fits best) and how far off it is then.
function coverage(got, rgba) {
  const d = [0, 1, 2].map((k) => rgba[k] - BACKGROUND[k]);
  const along = d.reduce((sum, v) => sum + v * v, 0);
  const share = along ? Math.min(1, Math.max(0, [0, 1, 2].reduce((sum, k) => sum + (got[k] - BACKGROUND[k]) * d[k], 0) / along)) : 1;
  return { share, off: Math.max(...[0, 1, 2].map((k) => Math.abs(got[k] - BACKGROUND[k] - share * d[k]))) };
}

let editor, page;
before(async () => {
  editor = await openEditor();
  page = editor.page;
});
after(async () => { await editor.close(); fs.rmSync(scratch, { recursive: true, force: true }); });

// The sample mask for the scenarios of scenarios/ (data folder `..`); tests/data/play's own for its own.
function filesFor(file) {
  if (path.dirname(file) === path.join(repo, 'scenarios')) return { '../assets/Fendrake/UtopiaStadium_P.bmp': mask };
  return { 'assets/Fendrake/UtopiaStadium_P.bmp': [...fs.readFileSync(path.join(path.dirname(file), 'assets/Fendrake/UtopiaStadium_P.bmp'))] };
}

// Plays the scenario in the page and keeps its frames there, as window.played.
async function playInPage(file) {
  return page.evaluate((text, given) => {
    const files = Object.fromEntries(Object.entries(given).map(([p, b]) => [p, new Uint8Array(b)]));
    const played = fendrakeEditor.playScenario(text, files);
    window.played = fendrakeEditor.cameraFrames(played.draws, text);
    return window.played.map(({ index, tick, time, width, height, ops }) =>
      ({ index, tick, time, width, height, lines: ops.filter((op) => op.kind === 'line').length, colours: ops.filter((op) => op.kind === 'colour').length }));
  }, fs.readFileSync(file, 'utf8'), filesFor(file));
}

test('the frames of a played scenario: tick, time and size from the scenario, the calls from its records', async () => {
  const rows = [
    ['scenarios/builtin.json', [{ index: 0, tick: 600, time: 5, width: 1920, height: 1080 }]],
    ['scenarios/team-boxes.json', null],
    // A frame at tick 239 of 120 a second, given as 1.9916666666666667 s.
    ['tests/data/play/overlay.json', null],
  ];
  for (const [name, expected] of rows) {
    const file = path.join(repo, name);
    const scenario = JSON.parse(fs.readFileSync(file, 'utf8'));
    const frames = await playInPage(file);
    const native = nativeStrokes(file);
    const perSecond = scenario.ticksPerSecond ?? 120;
    const [width, height] = scenario.canvas ?? [1920, 1080];
    const wanted = expected ?? [...scenario.frames].sort((a, b) => a - b).map((time, index) =>
      ({ index, tick: Math.round(time * perSecond), time: Math.round(time * perSecond) / perSecond, width, height }));
    assert.ok(wanted.length >= 1);
    assert.deepEqual(frames.map(({ lines, colours, ...f }) => f), wanted, name);
    assert.deepEqual(frames.map((f) => f.lines), wanted.map((f, i) => (native[i] || []).length), name);
    assert.ok(frames[0].lines > 0 && frames[0].colours > 0, `${name} draws strokes`);
  }
});

test('a frame painted shows its strokes in their colours at their places, at full size and scaled to fit', async () => {
  const file = path.join(repo, 'scenarios/builtin.json');
  await playInPage(file);
  const [strokes] = nativeStrokes(file);
  const { width, height } = { width: 1920, height: 1080 };
  // A canvas the frame's size; one half as wide and taller, where it is drawn at half size in the middle.
  const rows = [
    { canvas: [1920, 1080], scale: 1, offset: [0, 0], near: 4 },
    { canvas: [960, 700], scale: 0.5, offset: [0, 80], near: 6 },
  ];
  for (const { canvas, scale, offset, near } of rows) {
    const places = knownPlaces(strokes, width, height, near);
    assert.ok(places.length >= 3, `red, blue and the ground at least: ${places.length}`);
    const pixels = places.map(({ at }) => [Math.floor(at[0] * scale + offset[0]), Math.floor(at[1] * scale + offset[1])]);
    // Outside the frame, the canvas is left as it was: a row above it.
    if (offset[1]) pixels.push([canvas[0] / 2, offset[1] / 2]);
    const read = await page.evaluate(([w, h], asked) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const ctx = c.getContext('2d');
      fendrakeEditor.paintFrame(ctx, window.played[0]);
      return asked.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data));
    }, canvas, pixels);
    places.forEach(({ at, rgba }, i) => {
      const got = read[i];
      if (scale === 1) {
        // A stroke 3 pixels wide covers its middle's pixel whole.
        assert.ok(got.every((v, k) => Math.abs(v - rgba[k]) <= 2), `${at} on ${canvas}: ${got}, not ${rgba}`);
      } else {
        // At half size the strokes cover part of the pixel: it is their colour over the ground, mostly theirs.
        const c = coverage(got, rgba);
        assert.ok(c.share >= 0.3 && c.off <= 8, `${at} on ${canvas}: ${got}, not ${rgba} over the ground (${JSON.stringify(c)})`);
      }
    });
    if (offset[1]) assert.deepEqual(read[read.length - 1], [0, 0, 0, 0], 'outside the frame');
  }
  assert.deepEqual(editor.errors, []);
});

test('draw records that are not tarvex-sim\'s are refused, naming the line', async () => {
  const scenario = '{"frames": [1]}';
  const rows = [
    ['{"frame":0,"op":"SetColor","rgba":[1,2,3,4]}\nnot json\n', scenario, /^draw records, line 2: /],
    ['{"frame":1,"op":"SetColor","rgba":[1,2,3,4]}\n', scenario, /^draw records, line 1: frame 1 is not one the scenario draws$/],
    ['{"frame":0,"op":"Fill"}\n', scenario, /^draw records, line 1: no SetColor or DrawLine call$/],
    ['', '{"frames": [1]', /^the scenario: /],
  ];
  for (const [records, text, message] of rows) {
    const thrown = await page.evaluate((r, t) => {
      try { fendrakeEditor.cameraFrames(r, t); } catch (e) { return e.message; }
      return null;
    }, records, text);
    assert.match(String(thrown), message);
  }
});

test('the camera pane lists the frames, paints the one chosen and closes with Escape', async () => {
  // One scenario's frames all look alike (the overlay stands still), so two scenarios' frames are shown.
  const frames = [...await playInPage(path.join(repo, 'scenarios/builtin.json'))];
  await page.evaluate(() => { window.first = window.played; });
  frames.push(...await playInPage(path.join(repo, 'scenarios/team-boxes.json')));
  await page.evaluate(() => { window.pane = fendrakeEditor.showCamera([...window.first, ...window.played]); });
  const shown = () => page.evaluate(() => {
    const canvas = document.getElementById('camera-canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    // The pane's picture by its pixels: a digest to tell two frames apart, and how many are the ground.
    let hash = 0, ground = 0;
    for (let i = 0; i < data.length; i += 4) {
      hash = (hash * 31 + data[i] * 7 + data[i + 1] * 3 + data[i + 2]) >>> 0;
      if (data[i] === 0x12 && data[i + 1] === 0x14 && data[i + 2] === 0x1a) ++ground;
    }
    return { hidden: document.getElementById('camera').hidden, options: document.getElementById('camera-frame').options.length,
      value: document.getElementById('camera-frame').value, hash, ground, pixels: data.length / 4, aspect: canvas.width / canvas.height };
  });
  const first = await shown();
  assert.equal(first.hidden, false);
  assert.equal(first.options, frames.length);
  assert.equal(first.value, '0');
  assert.ok(Math.abs(first.aspect - frames[0].width / frames[0].height) < 0.02, `the frame's shape: ${first.aspect}`);
  assert.ok(first.ground > 0 && first.ground < first.pixels, 'the ground and strokes over it');
  await page.select('#camera-frame', '1');
  const second = await shown();
  assert.equal(second.value, '1');
  assert.notEqual(second.hash, first.hash, 'the other frame painted');
  await page.focus('#camera-frame');
  await page.keyboard.press('Escape');
  assert.equal((await shown()).hidden, true);
  assert.deepEqual(editor.errors, []);
});
