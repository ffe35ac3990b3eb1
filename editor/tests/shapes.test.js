// The shape editor's gestures in headless Chromium with real mouse and
// keyboard events: zoom at the pointer, a corner on the field's far corner,
// snapping, Shift's square, nudging, box selection with duplicate, copy and
// paste, a polygon's corners added, removed and taken back while drawing, the
// view's pixels at known world points after a zoom, and the field's marks. It
// writes build/editor-goal-end.png, the picture in docs/editor.md.

'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openEditor } = require('./browser');
const { repo } = require('./support');

const BLUE = [40, 110, 255], ORANGE = [255, 130, 20], GRASS = [38, 92, 52];
let editor, page;

before(async () => {
  editor = await openEditor({ width: 1400, height: 1000 });
  page = editor.page;
});
after(async () => { await editor.close(); });
beforeEach(async () => {
  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [] })));
  await page.keyboard.press('0');
  await page.keyboard.press('Escape');
  await page.click('#tool-select');
});

const screenOf = (x, y) => page.evaluate((x, y) => fendrakeEditor.screenOf(x, y), x, y);
const worldAt = (p) => page.evaluate((p) => { const c = fendrakeEditor.camera(), box = document.getElementById('overlay').getBoundingClientRect(); return { x: c.x0 + (p.x - box.left) * c.units, y: c.y0 + (p.y - box.top) * c.units }; }, p);
const zonesNow = () => page.evaluate(() => JSON.parse(fendrakeEditor.zonesText()).zones);
const load = (zones) => page.evaluate((text) => fendrakeEditor.load(text), JSON.stringify({ zones }));
const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
// The browser gives the pointer in whole CSS pixels: the tests point at whole pixels.
async function zoomAt(x, y, notches) {
  const p = await screenOf(x, y);
  await page.mouse.move(Math.round(p.x), Math.round(p.y));
  for (let i = 0; i < notches; ++i) await page.mouse.wheel({ deltaY: -300 });
  await frame();
}
async function dragWorld(from, to, { shift = false, steps = 8 } = {}) {
  const a = await screenOf(...from), b = await screenOf(...to);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}
async function clickWorld(x, y, options) { const p = await screenOf(x, y); await page.mouse.click(p.x, p.y, options); }
async function withCtrl(key, commands) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key, commands ? { commands } : undefined);
  await page.keyboard.up('Control');
}
const near = (a, b, reach, what) => assert.ok(Math.abs(a - b) <= reach, `${what}: ${a} is not within ${reach} of ${b}`);

test('the wheel zooms about the pointer: the world point under it stays there', async () => {
  const at = await screenOf(1234, -2345), p = { x: Math.round(at.x), y: Math.round(at.y) };
  const before = await worldAt(p);
  await zoomAt(1234, -2345, 6);
  const camera = await page.evaluate(() => fendrakeEditor.camera());
  assert.ok(camera.units < 1, `zoomed to ${camera.units} world units a pixel`);
  const after = await worldAt(p);
  near(after.x, before.x, camera.units * 2, 'X under the pointer');
  near(after.y, before.y, camera.units * 2, 'Y under the pointer');
  await page.keyboard.press('0');
  assert.ok((await page.evaluate(() => fendrakeEditor.camera())).units > 5, '0 fits the field again');
});

test('zoomed in, a rectangle reaches the field corner at X = 4096, Y = 5120, past which the pointer lands on the edge', async () => {
  await zoomAt(4000, 5000, 8);
  await page.click('#tool-rect');
  await dragWorld([3968, 4992], [4200, 5300]);
  assert.deepEqual((await zonesNow())[0].rect, [3968, 4992, 4096, 5120]);
});

test('a corner snaps to another zone\'s corner and to the axis X = 0 within reach, and Alt places it freely', async () => {
  await load([{ rule: 'both', rect: [100, 100, 903, 701] }]);
  await zoomAt(500, 400, 3);
  const units = (await page.evaluate(() => fendrakeEditor.camera())).units;
  await page.click('#tool-rect');
  // Three pixels off the corner, three off the axis: both within reach, neither on the grid.
  await dragWorld([903 + 3 * units, 701 + 3 * units], [3 * units, 1100]);
  const drawn = (await zonesNow())[1].rect;
  assert.deepEqual(drawn, [0, 701, 903, 1104], 'X = 0 from the axis, 903 and 701 from the corner, 1104 from the grid');
  await page.keyboard.down('Alt');
  await dragWorld([200.3, 200.3], [500.7, 500.7]);
  await page.keyboard.up('Alt');
  const free = (await zonesNow())[2].rect;
  assert.ok(free[0] % 16 !== 0 || free[2] % 16 !== 0, `Alt draws off the grid: ${free}`);
});

test('Shift draws a square', async () => {
  await zoomAt(-1750, -1900, 3);
  await page.click('#tool-rect');
  await dragWorld([-2000, -2000], [-1500, -1800], { shift: true });
  const [x0, y0, x1, y1] = (await zonesNow())[0].rect;
  assert.equal(x1 - x0, y1 - y0, `a square: ${[x0, y0, x1, y1]}`);
  assert.ok(Math.abs(x1 - x0 - 500) <= 16, `the longer side, ${x1 - x0}, as dragged`);
});

test('arrows nudge the selection by one grid step, Shift by ten, and a held key is one undo step', async () => {
  await load([{ rule: 'both', rect: [0, 0, 160, 160] }]);
  await clickWorld(80, 80);
  await page.keyboard.down('ArrowRight');
  await page.keyboard.down('ArrowRight');  // held: the browser repeats it
  await page.keyboard.down('ArrowRight');
  await page.keyboard.up('ArrowRight');
  assert.deepEqual((await zonesNow())[0].rect, [48, 0, 208, 160]);
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.up('Shift');
  assert.deepEqual((await zonesNow())[0].rect, [48, -160, 208, 0]);
  await withCtrl('z');
  assert.deepEqual((await zonesNow())[0].rect, [48, 0, 208, 160], 'one undo takes back the Shift nudge');
  await withCtrl('z');
  assert.deepEqual((await zonesNow())[0].rect, [0, 0, 160, 160], 'one more takes back the three held steps');
});

test('a long polygon dragged shows where it is at each step, moves every corner by the drag to the bit, and one Ctrl+Z puts every corner back', async () => {
  // 3000 corners: enough that the drag strokes the outline made as it began, moved (view.js).
  const ring = Array.from({ length: 3000 }, (_, i) => {
    const a = (2 * Math.PI * i) / 3000;
    return [Math.round((2000 + 500 * Math.cos(a)) * 4) / 4, Math.round((2000 + 500 * Math.sin(a)) * 4) / 4];
  });
  await load([{ rule: 'own-half', polygon: ring }]);
  await clickWorld(2000, 2000);
  assert.equal(await page.$eval('#zone-fold', (e) => e.hidden), true, 'clear of the axes: no fold warning');
  // Whether the overlay draws anything (the outline, its handles) within three pixels of a world point, and the view's colour there.
  const drawnAt = (x, y) => page.evaluate((x, y) => {
    const p = fendrakeEditor.viewPixelOf(x, y), data = document.getElementById('overlay').getContext('2d').getImageData(p.x - 3, p.y - 3, 7, 7).data;
    return data.some((v, i) => i % 4 === 3 && v > 0);
  }, x, y);
  const viewAt = (x, y) => page.evaluate((x, y) => {
    const p = fendrakeEditor.viewPixelOf(x, y);
    return Array.from(document.getElementById('view').getContext('2d').getImageData(p.x, p.y, 1, 1).data.slice(0, 3));
  }, x, y);

  // Across Y = 0, mid-drag: the outline and the team's colour are where the zone is now, gone from where it was.
  const a = await screenOf(2000, 2000), b = await screenOf(2000, 200);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 10 });
  const moved = (await zonesNow())[0].polygon, dx = moved[0][0] - ring[0][0], dy = moved[0][1] - ring[0][1];
  assert.ok(Math.abs(dy + 1800) < 100 && dx === 0, `moved by ${dx}, ${dy}`);
  assert.equal(await drawnAt(2000, 2500 + dy), true, 'the outline at the new bottom of the zone');
  assert.equal(await drawnAt(2000, 2500), false, 'nothing left at its old bottom');
  // Its mirror image across X = 0, dashed and without handles, moved with it.
  assert.equal(await drawnAt(-2000, 2500 + dy), true, 'the mirror image at its new bottom');
  assert.equal(await drawnAt(-2000, 2500), false, 'nothing left at the old bottom of the mirror image');
  assert.notDeepEqual(await viewAt(2000, 2000 + dy), GRASS, 'the view coloured where the zone is');
  assert.deepEqual(await viewAt(2000, 2000), GRASS, 'grass where it was');
  await page.mouse.up();

  assert.deepEqual(moved, ring.map(([x, y]) => [x + dx, y + dy]), 'every corner moved by the same step');
  assert.deepEqual((await zonesNow())[0].polygon, moved);
  // The panel's corners (the page's own copy of the zone) are the module's, to the bit.
  const shown = (await page.$eval('#zone-points', (e) => e.value)).split('\n').map((line) => line.split(',').map(Number));
  assert.deepEqual(shown, moved.slice(0, shown.length));
  assert.equal(await page.$eval('#zone-fold', (e) => e.hidden), false, 'across Y = 0 now: the fold warning');
  await withCtrl('z');
  assert.deepEqual((await zonesNow())[0].polygon, ring, 'one undo puts every corner back');
  assert.equal(await page.$eval('#zone-fold', (e) => e.hidden), true);
});

test('a box on empty field selects the zones inside it; Ctrl+D duplicates them, Ctrl+C and Ctrl+V copy them a grid step further at each paste, and text from elsewhere pastes', async () => {
  await load([{ rule: 'both', rect: [-3000, -3000, -2800, -2800] }, { rule: 'own-half', circle: [-2500, -2500, 100] }, { rule: 'both', rect: [2000, 2000, 2200, 2200] }]);
  await dragWorld([-3200, -3200], [-2300, -2300]);
  await withCtrl('d');
  let zones = await zonesNow();
  assert.equal(zones.length, 5);
  assert.deepEqual(zones[3].rect, [-2984, -2984, -2784, -2784], 'the duplicate lies one grid step away');
  assert.deepEqual(zones[4].circle, [-2484, -2484, 100]);
  // The duplicates are selected: Delete removes both, one undo brings both back.
  await page.keyboard.press('Delete');
  assert.equal((await zonesNow()).length, 3);
  await withCtrl('z');
  assert.equal((await zonesNow()).length, 5);

  await clickWorld(2100, 2100);
  await withCtrl('c', ['Copy']);
  await withCtrl('v', ['Paste']);
  zones = await zonesNow();
  assert.equal(zones.length, 6);
  assert.deepEqual(zones[5], { rule: 'both', rect: [2016, 2016, 2216, 2216] }, 'not on top of the zone copied');
  // Pasted again, a step further, and the pasted zone is the one selected.
  await withCtrl('v', ['Paste']);
  zones = await zonesNow();
  assert.deepEqual(zones[6], { rule: 'both', rect: [2032, 2032, 2232, 2232] });
  await page.keyboard.press('Delete');
  assert.equal((await zonesNow()).length, 6);

  // A zone's line as a text editor holds it: copied from a text box, pasted onto the field.
  await page.evaluate(() => { const t = document.createElement('textarea'); t.id = 'elsewhere'; document.body.append(t); });
  await page.type('#elsewhere', '{"rule": "other-half", "polygon": [[0, 0], [300, 0], [0, 300]]}');
  await page.focus('#elsewhere');
  await withCtrl('a', ['SelectAll']);
  await withCtrl('c', ['Copy']);
  await page.evaluate(() => { document.getElementById('elsewhere').remove(); document.activeElement.blur(); });
  await withCtrl('v', ['Paste']);
  zones = await zonesNow();
  assert.equal(zones.length, 7);
  assert.deepEqual(zones[6], { rule: 'other-half', polygon: [[16, 16], [316, 16], [16, 316]] });
});

test('a polygon gains a corner from an edge\'s middle and loses one to a double-click', async () => {
  await load([{ rule: 'both', polygon: [[0, 0], [1600, 0], [0, 1600]] }]);
  await zoomAt(800, 400, 2);
  await clickWorld(300, 300);
  await dragWorld([800, 0], [800, -400]);
  assert.deepEqual((await zonesNow())[0].polygon, [[0, 0], [800, -400], [1600, 0], [0, 1600]]);
  const p = await screenOf(1600, 0);
  await page.mouse.click(p.x, p.y, { clickCount: 1 });
  await page.mouse.click(p.x, p.y, { clickCount: 2 });
  assert.deepEqual((await zonesNow())[0].polygon, [[0, 0], [800, -400], [0, 1600]]);
  await withCtrl('z');
  assert.equal((await zonesNow())[0].polygon.length, 4, 'undo brings the corner back');
});

test('Backspace while drawing a polygon takes back its last corner, not a zone', async () => {
  await load([{ rule: 'both', rect: [-100, -100, 100, 100] }]);
  await zoomAt(800, 800, 2);
  await clickWorld(50, 50);
  await page.click('#tool-polygon');
  await clickWorld(0, 0);
  await clickWorld(1600, 0);
  await clickWorld(1600, 800);
  await page.keyboard.press('Backspace');
  await clickWorld(0, 1600);
  await page.keyboard.press('Enter');
  const zones = await zonesNow();
  assert.equal(zones.length, 2, 'no zone was deleted');
  assert.deepEqual(zones[1].polygon, [[0, 0], [1600, 0], [0, 1600]]);
  // Escape drops a polygon being drawn.
  await clickWorld(200, 1000);
  await clickWorld(500, 1000);
  await page.keyboard.press('Escape');
  await clickWorld(500, 1200);
  await clickWorld(200, 1200);
  await page.keyboard.press('Escape');
  assert.equal((await zonesNow()).length, 2);
});

test('zoomed in, the view shows each world unit\'s own mask pixel', async () => {
  await load([{ rule: 'own-half', rect: [10, -700, 900, -100] }]);
  await zoomAt(10, -400, 12);
  await frame();
  const colour = (x, y) => page.evaluate((x, y) => {
    const p = fendrakeEditor.viewPixelOf(x, y);
    return Array.from(document.getElementById('view').getContext('2d').getImageData(p.x, p.y, 1, 1).data.slice(0, 3));
  }, x, y);
  assert.ok((await page.evaluate(() => fendrakeEditor.camera())).units <= 0.125, 'several screen pixels a world unit');
  // Mask column 10 (its centre 10.5 inside the zone) is marked; column 9 is not.
  assert.deepEqual(await colour(10.3, -400), BLUE, 'just inside the edge, a blue car is demolished');
  assert.deepEqual(await colour(9.7, -400), GRASS, 'just outside, grass');
  assert.deepEqual(await colour(-10.3, -400), BLUE, 'the mirror image at X < 0 too');
  assert.deepEqual(await colour(-9.7, -400), GRASS);
});

test('the field names its halves and marks its goal ends; zoomed on one, the page is pictured', async () => {
  const sample = fs.readFileSync(path.join(repo, 'assets/Fendrake/UtopiaStadium_P.zones.json'), 'utf8');
  await page.evaluate((text) => fendrakeEditor.load(text), sample);
  await page.keyboard.press('0');
  await zoomAt(0, 4900, 3);
  // Space-drag pans: the goal end, near the bottom, comes up into view.
  const before = await page.evaluate(() => fendrakeEditor.camera());
  const at = await screenOf(0, 4600);
  await page.keyboard.down(' ');
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x, at.y - 300, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up(' ');
  const after = await page.evaluate(() => fendrakeEditor.camera());
  near(after.y0 - before.y0, 300 * before.units, 1, 'the field moved with the pointer');
  assert.equal((await zonesNow()).length, 2, 'a pan draws nothing');
  await frame();
  const marked = (x, y) => page.evaluate((x, y) => {
    const p = fendrakeEditor.viewPixelOf(x, y);
    return Array.from(document.getElementById('outlines').getContext('2d').getImageData(p.x, p.y, 1, 1).data.slice(0, 3));
  }, x, y);
  // The line is four pixels thick; the goal mouths' outline runs along its middle.
  assert.deepEqual(await marked(-300, 5120 + 1.5 * after.units), ORANGE, 'the orange goal end is drawn in orange');
  await page.mouse.move(10, 10);
  await page.evaluate(() => { document.getElementById('message').hidden = true; });
  await frame();
  await page.screenshot({ path: path.join(repo, 'build/editor-goal-end.png') });
});

test('the grid box keeps to its bounds in whole world units, whatever is typed', async () => {
  for (const [typed, kept] of [['-4', '1'], ['5000', '1024'], ['2.6', '3'], ['16', '16']]) {
    await page.click('#grid', { clickCount: 3 });
    await page.keyboard.type(typed);
    await page.keyboard.press('Tab');
    assert.equal(await page.$eval('#grid', (box) => box.value), kept, `typed ${typed}`);
  }
});

test('where zones are stacked, a click again at the last click\'s point picks the next zone down; a drag moves the one picked, and a double-click on a corner still removes it', async () => {
  const quad = [[200, 200], [800, 200], [800, 600], [200, 600]];
  await load([{ rule: 'both', rect: [0, 0, 1000, 1000] }, { rule: 'both', circle: [500, 500, 300] }, { rule: 'both', polygon: quad }]);
  const selected = () => page.$$eval('#zone-list li', (items) => items.findIndex((li) => li.classList.contains('selected')));
  // Each click at (500, 400), inside all three: the top one, then each one under it, then the top one again.
  const picked = [];
  for (let i = 0; i < 4; ++i) { await clickWorld(500, 400); picked.push(await selected()); }
  assert.deepEqual(picked, [2, 1, 0, 2]);
  await clickWorld(500, 400);
  assert.equal(await selected(), 1);
  const before = await zonesNow();
  await dragWorld([500, 400], [500, 1400]);
  const after = await zonesNow();
  assert.notDeepEqual(after[1].circle, before[1].circle, 'the circle picked is the one dragged');
  assert.deepEqual([after[0], after[2]], [before[0], before[2]]);

  // The quad's corner lies inside the rectangle: a double-click there removes the corner.
  await clickWorld(300, 300);
  assert.equal(await selected(), 2);
  const p = await screenOf(200, 200);
  await page.mouse.click(p.x, p.y, { clickCount: 1 });
  await page.mouse.click(p.x, p.y, { clickCount: 2 });
  assert.deepEqual((await zonesNow())[2].polygon, quad.slice(1));
});
