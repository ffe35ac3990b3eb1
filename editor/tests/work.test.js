// Nothing the player makes is lost, and the page fits the window: refused
// edits, undo with the side panel's boxes, stored work that cannot be read,
// two pages on one storage, a full storage, comments and names of an opened
// file, and the field and the panel at several window sizes. Each test opens
// the page afresh in headless Chromium.

'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { openEditor } = require('./browser');
const { maskTool, loadModule } = require('./support');

const WORK_KEY = 'fendrake-editor-work';

async function withEditor(options, body) {
  const editor = await openEditor(options);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-work-'));
  const cdp = await editor.page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch });
  try {
    await body(editor, scratch);
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}
const zonesOf = (page) => page.evaluate(() => JSON.parse(fendrakeEditor.zonesText()).zones);
const messageOf = (page) => page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
async function typeInto(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.type(String(value));
  await page.keyboard.press('Tab');
}
async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
}
async function waitForFile(dir, name) {
  const file = path.join(dir, name);
  for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
  return fs.readFileSync(file, 'utf8');
}

test('after undoing a delete, a typed coordinate changes the zone its box shows', () => withEditor({}, async ({ page }) => {
  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [
    { rule: 'both', rect: [0, 0, 100, 100] }, { rule: 'both', rect: [200, 200, 300, 300] }] })));
  await page.click('#zone-list li:nth-child(2)');
  await page.click('#zone-delete');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  const shown = await page.$eval('#zone-coords input', (e) => e.value);
  const zones = await zonesOf(page);
  const index = zones.findIndex((z) => String(z.rect[0]) === shown);
  assert.ok(index >= 0, `the box shows ${shown}, a zone's x0`);
  await typeInto(page, '#zone-coords input', 250);
  assert.equal((await zonesOf(page))[index].rect[0], 250, 'the zone the box showed changed');
  assert.deepEqual((await zonesOf(page))[1 - index], zones[1 - index], 'the other zone did not');

  // Inside a text box Ctrl+Z takes back the typing, not a zone edit.
  await page.click('#zone-name');
  await page.keyboard.type('abc');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  assert.equal((await zonesOf(page))[index].rect[0], 250);
}));

test('an out-of-range value and a 1,001st zone are refused, and the stored work still loads', () => withEditor({}, async ({ page }) => {
  const zones = Array.from({ length: 1000 }, (_, i) => ({ rule: 'both', circle: [i, 0, 5] }));
  await page.evaluate((text) => fendrakeEditor.load(text), JSON.stringify({ zones }));
  await page.click('#zone-list li:nth-child(1)');
  await typeInto(page, '#zone-coords input', 2000000);
  assert.match(await messageOf(page), /zones\[0\]\.circle\[0\]: 2000000 is outside -1000000 to 1000000/);
  assert.equal(await page.$eval('#zone-coords input', (e) => e.value), '0', 'the box shows the value in force');

  await page.click('#tool-rect');
  const box = await (await page.$('#overlay')).boundingBox();
  await page.mouse.move(box.x + box.width * 0.6, box.y + box.height * 0.6);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.7, box.y + box.height * 0.7, { steps: 4 });
  await page.mouse.up();
  assert.match(await messageOf(page), /1001 zones are more than the limit of 1000/);
  assert.equal((await zonesOf(page)).length, 1000);

  await reload(page);
  assert.equal((await zonesOf(page)).length, 1000);
  assert.equal(await page.$('#stored-aside:not([hidden])'), null, 'nothing was set aside');
}));

test('stored work that cannot be read survives a reload and an edit, and can be saved', () => withEditor({}, async ({ page }, scratch) => {
  const unreadable = '{"zones": [{"rule": "own-half", "rect": [0, 0, 2000000, 10]}]}';
  await page.evaluate((key, value) => localStorage.setItem(key, value), WORK_KEY, unreadable);
  await reload(page);
  assert.match(await page.$eval('#stored-aside-text', (e) => e.textContent), /could not be read.*2000000/);
  await page.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 64, 64]}]}'));
  await reload(page);
  assert.equal(await page.$('#stored-aside[hidden]'), null, 'still offered after an edit and a reload');
  await page.click('#aside-save');
  assert.equal(JSON.parse(await waitForFile(scratch, 'unreadable-work.json')).text ?? unreadable, unreadable);
  await page.click('#aside-discard');
  await reload(page);
  assert.notEqual(await page.$('#stored-aside[hidden]'), null, 'gone once discarded');
  assert.equal((await zonesOf(page)).length, 1, 'the newer work was stored beside it');
}));

test('an edit in another page makes this one ask before it stores', () => withEditor({}, async ({ page, browser }) => {
  const other = await browser.newPage();
  await other.goto(page.url());
  await other.waitForSelector('body[data-ready="true"]');
  await page.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 64, 64]}]}'));
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  await other.waitForFunction(() => /Another page changed/.test(document.getElementById('ask').textContent));
  const theirs = await page.evaluate((key) => localStorage.getItem(key), WORK_KEY);
  await other.evaluate(() => fendrakeEditor.load('{"zones": []}'));
  await other.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.equal(await other.evaluate((key) => localStorage.getItem(key), WORK_KEY), theirs, 'nothing stored over the other page\'s work');
  await other.evaluate(() => [...document.querySelectorAll('#ask-actions button')].find((b) => /Take/.test(b.textContent)).click());
  assert.equal((await zonesOf(other)).length, 1);
}));

test('a full storage says so and the work stays in the page', () => withEditor({}, async ({ page }) => {
  await page.evaluate(() => {
    // Ever smaller blocks, until not one more character fits.
    let i = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1) {
      try { for (;;) localStorage.setItem(`filler-${i++}`, 'x'.repeat(size)); } catch (e) { /* full at this size */ }
    }
  });
  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: Array.from({ length: 400 }, (_, i) => ({ rule: 'both', circle: [i, 0, 5] })) })));
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.match(await messageOf(page), /could not be kept in this browser: the browser's storage is full/);
  assert.equal((await zonesOf(page)).length, 400);
}));

test('an opened file keeps its comments and its name when saved', () => withEditor({}, async ({ page }, scratch) => {
  const file = path.join(scratch, 'goal mouths.json');
  fs.writeFileSync(file, JSON.stringify({ comment: 'for the cup', zones: [{ comment: ['kept', 1], rule: 'own-half', rect: [-880, 4480, 880, 5120] }] }));
  await (await page.$('#open-zones')).uploadFile(file);
  await page.waitForFunction(() => /Opened/.test(document.getElementById('message').textContent));
  fs.rmSync(file);
  await page.click('#save-zones');
  const saved = JSON.parse(await waitForFile(scratch, 'goal mouths.json'));
  assert.equal(saved.comment, 'for the cup');
  assert.deepEqual(saved.zones[0].comment, ['kept', 1]);
  assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), fs.readFileSync(file, 'utf8'));
}));

test('files that build refuses are refused in its words, and Save BMP writes nothing for them', () => withEditor({}, async ({ page }, scratch) => {
  await page.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 64, 64]}]}'));
  const before = await zonesOf(page);
  const files = [
    ['not UTF-8.json', Buffer.concat([Buffer.from('{"zones": [{"name": "'), Buffer.from([0xff, 0xfe]), Buffer.from('", "rule": "both", "rect": [0, 0, 9, 9]}]}')])],
    ['too large.json', Buffer.from(`{"zones": [], "comment": "${'x'.repeat(5 << 20)}"}`)],
  ];
  for (const [name, bytes] of files) {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    const native = spawnSync(maskTool, ['build', name, '-o', 'x.bmp'], { cwd: scratch, encoding: 'utf8' });
    const line = native.stderr.replace(/^fendrake-mask: /, '').trim();
    await page.evaluate(() => { document.getElementById('message').hidden = true; });
    await (await page.$('#open-zones')).uploadFile(file);
    await page.waitForFunction(() => /not opened/.test(document.getElementById('message').textContent));
    assert.ok((await messageOf(page)).includes(line), `${await messageOf(page)} holds ${line}`);
    assert.deepEqual(await zonesOf(page), before);
    fs.rmSync(file);
  }

  await page.evaluate(() => fendrakeEditor.load('{"size": [64, 80], "zones": [{"rule": "both", "rect": [5000, 0, 6000, 10]}]}'));
  await page.click('#save-bmp');
  assert.match(await messageOf(page), /No mask written: zones\.json: zones\[0\]: marks no pixel of the 64 by 80 mask/);
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(fs.readdirSync(scratch).filter((f) => f.endsWith('.bmp')), []);
}));

for (const [width, height] of [[1000, 700], [1366, 768], [800, 1100]]) {
  test(`at ${width} by ${height} the whole field and the side panel are reachable`, () => withEditor({ width, height }, async ({ page }) => {
    // A list longer than any window: the panel must scroll, not push past the window's edge.
    await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: Array.from({ length: 60 }, (_, i) => ({ rule: 'both', circle: [i * 10, 0, 5] })) })));
    // The problems arrive from the survey and lengthen the panel: measure once they are in.
    await page.waitForFunction(() => !/checking/.test(document.getElementById('problems').textContent));
    const box = (selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; });
    const frame = await box('#frame'), field = await box('#overlay');
    assert.ok(frame.left >= 0 && frame.top >= 0 && frame.right <= width && frame.bottom <= height, `frame ${JSON.stringify(frame)}`);
    assert.ok(field.left > frame.left && field.bottom < frame.bottom, 'the frame lies outside the field');
    assert.ok(field.bottom - field.top > 200, 'the field is not squeezed away');
    // The panel scrolls on its own: its last part comes into view inside the window.
    await page.$eval('#hover', (e) => e.scrollIntoView());
    const hover = await box('#hover'), header = await box('header');
    assert.ok(hover.top >= header.bottom && hover.bottom <= height && hover.right <= width, `readout ${JSON.stringify(hover)}`);
    assert.deepEqual(await box('#frame'), frame, 'the field did not move');
  }));
}

test('the field shows each team\'s colours as soon as the page is ready, with and without stored work', () => withEditor({}, async ({ page }) => {
  const BLUE = [40, 110, 255], ORANGE = [255, 130, 20], GRASS = [38, 92, 52];
  // Two frames after ready: the layout observer's first call comes after the first paint.
  const viewAfterFrames = (points) => page.evaluate((points) => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
    const c = document.getElementById('view').getContext('2d');
    done(points.map(([x, y]) => { const p = fendrakeEditor.viewPixelOf(x, y); return Array.from(c.getImageData(p.x, p.y, 1, 1).data); }));
  }))), points);
  const grass = [[3500, -4500], [-3000, 3000]];
  assert.deepEqual(await viewAfterFrames(grass), [[...GRASS, 255], [...GRASS, 255]], 'a fresh page');

  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [{ rule: 'own-half', rect: [500, -4000, 1500, -3000] }] })));
  await reload(page);
  assert.deepEqual(await viewAfterFrames([[1000, -3500], [1000, 3500], ...grass]),
    [[...BLUE, 255], [...ORANGE, 255], [...GRASS, 255], [...GRASS, 255]], 'stored work after a reload');
}));

test('a fresh page shows no error, but what to do first, until a zone is drawn', () => withEditor({}, async ({ page }) => {
  const problems = () => page.$eval('#problems', (list) => [...list.children].map((li) => [li.className, li.textContent]));
  const first = await problems();
  assert.equal(first.length, 1);
  assert.equal(first[0][0], 'first-use');
  assert.match(first[0][1], /^No zones yet: draw one with Rectangle, Circle or Polygon/);
  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [{ rule: 'both', rect: [0, 0, 800, 800] }] })));
  await page.waitForFunction(() => !/checking|No zones yet/.test(document.getElementById('problems').textContent));
  assert.ok((await problems()).every(([kind]) => kind !== 'first-use'));
}));

test('a typed value that would leave a zone marking no pixel is refused at once, in Save BMP\'s words', () => withEditor({}, async ({ page }) => {
  await page.evaluate(() => fendrakeEditor.load('{"size": [64, 80], "zones": [{"rule": "both", "rect": [0, 0, 640, 640]}]}'));
  const before = await zonesOf(page);
  await page.click('#zone-list li:nth-child(1)');
  // x1 typed equal to x0: a rect of no width, between pixel centres.
  await typeInto(page, '#zone-coords label:nth-child(3) input', 0);
  assert.match(await messageOf(page), /zones\[0\]: marks no pixel of the 64 by 80 mask/);
  assert.deepEqual(await zonesOf(page), before);
  assert.equal(await page.$eval('#zone-coords label:nth-child(3) input', (e) => e.value), '640', 'the box shows the value in force');
  // A narrow rect that still holds a column of centres is taken.
  await typeInto(page, '#zone-coords label:nth-child(3) input', 40);
  assert.deepEqual((await zonesOf(page))[0].rect, [0, 0, 40, 640]);
}));

test('a rule picked from its box gives the keys back to the field: Ctrl+Z takes the pick back', () => withEditor({}, async ({ page }) => {
  await page.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 640, 640]}]}'));
  await page.click('#zone-list li:nth-child(1)');
  await page.focus('#zone-rule');
  await page.select('#zone-rule', 'own-half');
  assert.equal((await zonesOf(page))[0].rule, 'own-half');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'field');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  assert.equal((await zonesOf(page))[0].rule, 'both');
}));

// A drag with the mouse between two world points, through the page's own events.
async function dragWorld(page, from, to) {
  const a = await page.evaluate((p) => fendrakeEditor.screenOf(...p), from);
  const b = await page.evaluate((p) => fendrakeEditor.screenOf(...p), to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
}
async function ctrl(page, key, times = 1) {
  for (let i = 0; i < times; ++i) {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
  }
}
const askOf = (page) => page.$eval('#ask', (e) => (e.hidden ? '' : e.textContent));

test('work drawn while another page\'s question is unanswered is kept through a reload, both versions offered', () => withEditor({}, async ({ page, browser }) => {
  const other = await browser.newPage();
  await other.goto(page.url());
  await other.waitForSelector('body[data-ready="true"]');
  await other.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 64, 64]}]}'));
  await other.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  const theirs = await other.evaluate((key) => localStorage.getItem(key), WORK_KEY);
  await page.bringToFront();
  await page.waitForFunction(() => /Which work should be kept/.test(document.getElementById('ask').textContent));

  await page.click('#tool-rect');
  await dragWorld(page, [-2000, -2000], [-1000, -1000]);
  const mine = await zonesOf(page);
  assert.equal(mine.length, 1);
  await reload(page);
  assert.deepEqual(await zonesOf(page), mine, 'the rectangle drawn before the reload is shown');
  assert.match(await askOf(page), /Which work should be kept/);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), WORK_KEY), theirs, 'nothing stored over the other page\'s work');

  await page.evaluate(() => [...document.querySelectorAll('#ask-actions button')].find((b) => /Take/.test(b.textContent)).click());
  assert.deepEqual(await zonesOf(page), await zonesOf(other), 'the other page\'s version is offered');
  await ctrl(page, 'z');
  assert.deepEqual(await zonesOf(page), mine, 'and this page\'s one is an undo away');
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => /unanswered/.test(k))), [], 'nothing is left apart once answered');
}));

test('three edits, a reload and three Ctrl+Z give the work as it was before them; Ctrl+Y gives them back', () => withEditor({}, async ({ page }) => {
  await page.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 640, 640]}]}'));
  const before = await page.evaluate(() => fendrakeEditor.zonesText());
  await page.click('#tool-rect');
  await dragWorld(page, [-2000, -2000], [-1000, -1000]);
  await page.click('#tool-select');
  await dragWorld(page, [-1500, -1500], [-1500, 1500]);
  await typeInto(page, '#zone-name', 'moved');
  const edited = await page.evaluate(() => fendrakeEditor.zonesText());
  assert.equal(JSON.parse(edited).zones.length, 2);
  await reload(page);
  assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), edited);
  await page.evaluate(() => document.activeElement.blur());
  await ctrl(page, 'z', 3);
  assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), before);
  await ctrl(page, 'y', 3);
  assert.equal(await page.evaluate(() => fendrakeEditor.zonesText()), edited);
}));

test('a history too large for the storage loses its oldest steps, not the work', () => withEditor({}, async ({ page }) => {
  // The storage filled, then a room of ROOM characters made: the work with
  // both opens' texts in its history (4 texts) does not fit, with the newest alone (3) it does.
  const ROOM = 1 << 20, text = (c) => JSON.stringify({ comment: c.repeat(ROOM / 3.5), zones: [] });
  await page.evaluate((room) => {
    let i = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1) {
      try { for (;;) localStorage.setItem(`filler-${i++}`, 'x'.repeat(size)); } catch (e) { /* full at this size */ }
    }
    localStorage.removeItem(Object.keys(localStorage).find((k) => localStorage.getItem(k).length === room));
  }, ROOM);
  // Which of the two texts is shown, without printing a megabyte when it is neither.
  const texts = [];
  const shown = () => page.evaluate((texts) => { const t = fendrakeEditor.zonesText(); const i = texts.indexOf(t); return i >= 0 ? i : t.slice(0, 40); }, texts);
  for (const c of ['a', 'b']) {
    await page.evaluate((t) => fendrakeEditor.load(t), text(c));
    texts.push(await page.evaluate(() => fendrakeEditor.zonesText()));
  }
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  assert.doesNotMatch(await messageOf(page), /could not be kept/);
  await reload(page);
  assert.equal(await shown(), 1);
  await ctrl(page, 'z');
  assert.equal(await shown(), 0, 'the newest step is kept');
  await ctrl(page, 'z');
  assert.equal(await shown(), 0, 'the oldest was dropped');
}));

test('a box\'s own Ctrl+Z stops at its committed value, so that Tab does not save what came before it', () => withEditor({}, async ({ page }) => {
  await page.evaluate(() => fendrakeEditor.load('{"zones": [{"rule": "both", "rect": [0, 0, 640, 640]}]}'));
  await page.click('#zone-list li:nth-child(1)');
  await page.click('#zone-name');
  await page.keyboard.type('goal');
  await page.keyboard.press('Tab');
  assert.equal((await zonesOf(page))[0].name, 'goal');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'zone-name');
  const box = () => page.$eval('#zone-name', (e) => e.value);
  // [keys, the box's value after them]
  const steps = [[['^z'], 'goal'], [['End', 's'], 'goals'], [['^z'], 'goal'], [['^z'], 'goal'], [['^y'], 'goals'], [['^z', '^z'], 'goal']];
  for (const [keys, value] of steps) {
    for (const key of keys) {
      if (key.startsWith('^')) await ctrl(page, key.slice(1));
      else await page.keyboard.press(key);
    }
    assert.equal(await box(), value, `after ${keys.join(' ')}`);
  }
  await page.keyboard.press('Tab');
  assert.equal((await zonesOf(page))[0].name, 'goal');
}));

test('each rule\'s meaning, in the module\'s words, shows where the rule is chosen', () => withEditor({}, async ({ page }) => {
  const { rules } = (await loadModule()).facts();
  const options = (id) => page.$$eval(`#${id} option`, (list) => list.map((o) => o.textContent));
  assert.deepEqual(await options('new-rule'), rules.map((r) => `${r.name}: ${r.description}`), 'the New zones list, before any zone exists');
  assert.equal(await page.$eval('#new-rule-meaning', (e) => e.textContent), rules[0].description);
  assert.equal(await page.$eval('#new-rule', (e) => e.getAttribute('aria-describedby')), 'new-rule-meaning');

  await page.evaluate((rule) => fendrakeEditor.load(JSON.stringify({ zones: [{ rule, rect: [0, 0, 640, 640] }] })), rules[0].name);
  await page.click('#zone-list li:nth-child(1)');
  const meaning = () => page.$eval('#zone-rule-meaning', (e) => (e.offsetParent ? e.textContent : 'not shown'));
  assert.equal(await meaning(), rules[0].description);
  // The next rule picked with the keys: its meaning under the box.
  await page.focus('#zone-rule');
  await page.keyboard.press('ArrowDown');
  assert.equal((await zonesOf(page))[0].rule, rules[1].name);
  assert.equal(await meaning(), rules[1].description);
}));

test('the wheel zooms over the frame too, and zoomed in the field\'s edge is drawn where it is', () => withEditor({ width: 1000, height: 700 }, async ({ page }) => {
  // The wheel over the frame's top right corner, off the field box: it zooms about that point.
  const corner = await page.$eval('#frame', (f) => { const r = f.getBoundingClientRect(); return { x: r.right - 2, y: r.top + 2 }; });
  const fitted = await page.evaluate(() => fendrakeEditor.camera());
  await page.mouse.move(corner.x, corner.y);
  for (let i = 0; i < 4; ++i) await page.mouse.wheel({ deltaY: -300 });
  const camera = await page.evaluate(() => fendrakeEditor.camera());
  assert.ok(camera.units < fitted.units / 4, `zoomed in: ${fitted.units} to ${camera.units} units a pixel`);
  // Past the field's right edge the outlines canvas covers the box; inside it, nothing covers the view.
  const outlines = (x, y) => page.evaluate((x, y) => new Promise((done) => requestAnimationFrame(() => {
    const p = fendrakeEditor.viewPixelOf(x, y);
    done(Array.from(document.getElementById('outlines').getContext('2d').getImageData(p.x, p.y, 1, 1).data));
  })), x, y);
  const step = 10 * camera.units, y = camera.y0 + 200 * camera.units;
  assert.equal((await outlines(4096 + step, y))[3], 255, 'past the edge');
  assert.equal((await outlines(4096 - step, y))[3], 0, 'inside the field');
  assert.match(await page.$eval('#frame', (e) => e.style.background), /rgba/, 'the frame, off the field\'s edges now, is dimmed');
}));
