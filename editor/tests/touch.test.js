// The editor on a touch screen, in headless Chromium with real touch events
// from the DevTools protocol: one finger pans the field, draws and moves a
// zone; two fingers zoom the field and never the page, and the finger left
// after a pinch starts nothing; a long press adds to the selection; a finger
// grabs a handle from farther than the mouse and the pen, which press as the mouse does.

'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { openEditor } = require('./browser');

let editor, page, cdp;

before(async () => {
  editor = await openEditor({ width: 1200, height: 900, touch: true });
  page = editor.page;
  cdp = await page.createCDPSession();
});
after(async () => { await editor.close(); });
beforeEach(async () => {
  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [] })));
  await page.$eval('#grid', (e) => { e.value = '64'; });
  await page.keyboard.press('0');
  await page.keyboard.press('Escape');
  await page.click('#tool-select');
});

const screenOf = (x, y) => page.evaluate((x, y) => fendrakeEditor.screenOf(x, y), x, y);
const camera = () => page.evaluate(() => fendrakeEditor.camera());
const zonesNow = () => page.evaluate(() => JSON.parse(fendrakeEditor.zonesText()).zones);
const load = (zones) => page.evaluate((text) => fendrakeEditor.load(text), JSON.stringify({ zones }));
const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Fingers down at once, each a list of screen points it passes; lifted together at the end.
async function fingers(...paths) {
  const at = (step) => paths.map((path, id) => ({ ...path[Math.min(step, path.length - 1)], id }));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  const steps = Math.max(...paths.map((p) => p.length));
  for (let step = 1; step < steps; ++step) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(step) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await frame();
}
// A straight finger path from a to b in `steps` moves.
function line(a, b, steps = 8) {
  return Array.from({ length: steps + 1 }, (_, i) => ({ x: a.x + ((b.x - a.x) * i) / steps, y: a.y + ((b.y - a.y) * i) / steps }));
}
async function dragWorld(from, to) { await fingers(line(await screenOf(...from), await screenOf(...to))); }
async function tapWorld(x, y) { const p = await screenOf(x, y); await fingers([p]); }
const offset = (p, dx, dy) => ({ x: p.x + dx, y: p.y + dy });
const near = (a, b, reach, what) => assert.ok(Math.abs(a - b) <= reach, `${what}: ${a} is not within ${reach} of ${b}`);

test('one finger on empty field pans the camera and selects nothing', async () => {
  await load([{ rule: 'both', rect: [-600, -600, -200, -200] }]);
  await page.keyboard.press('+');
  await page.keyboard.press('+');
  await tapWorld(-400, -400);
  const start = await camera();
  const from = await screenOf(400, 400);
  await fingers(line(from, offset(from, -200, -120)));
  const moved = await camera();
  near(moved.units, start.units, 0, 'units');
  near(moved.x0 - start.x0, 200 * start.units, start.units, 'x0');
  near(moved.y0 - start.y0, 120 * start.units, start.units, 'y0');
  assert.deepEqual(await zonesNow(), [{ rule: 'both', rect: [-600, -600, -200, -200] }], 'the pan moved no zone');
  // The selection made by the tap outlived the pan: Delete removes it.
  await page.keyboard.press('Delete');
  assert.deepEqual(await zonesNow(), []);
});

test('a finger draws a rectangle and a polygon, and drags a zone', async () => {
  await page.click('#tool-rect');
  await dragWorld([512, -3008], [1536, -1984]);
  assert.deepEqual((await zonesNow()).map((z) => z.rect), [[512, -3008, 1536, -1984]]);

  await page.click('#tool-polygon');
  for (const [x, y] of [[-2048, 1024], [-1024, 1024], [-1536, 2048], [-2048, 1024]]) await tapWorld(x, y);
  assert.deepEqual((await zonesNow())[1].polygon, [[-2048, 1024], [-1024, 1024], [-1536, 2048]]);

  await page.click('#tool-select');
  await dragWorld([1024, -2496], [1024 + 640, -2496 + 1280]);
  assert.deepEqual((await zonesNow())[0].rect, [512 + 640, -3008 + 1280, 1536 + 640, -1984 + 1280]);
});

test('two fingers zoom the field about their middle, never the page, and the finger left starts nothing', async () => {
  await load([{ rule: 'both', rect: [-512, -512, 512, 512] }]);
  const before = await camera();
  const middle = await screenOf(1024, 2048);
  await cdp.send('Input.synthesizePinchGesture', { x: Math.round(middle.x), y: Math.round(middle.y), scaleFactor: 2, gestureSourceType: 'touch' });
  await frame();
  const pinched = await camera();
  assert.ok(pinched.units < before.units / 1.5, `zoomed in: ${pinched.units} world units a pixel, ${before.units} before`);
  assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
  // The world point under the fingers' middle stays under it.
  const still = await screenOf(1024, 2048);
  near(still.x, middle.x, 4, 'middle x');
  near(still.y, middle.y, 4, 'middle y');

  // With Rectangle: two fingers spread, one lifts, the other goes on moving and lifts.
  await page.click('#tool-rect');
  const a = await screenOf(0, 1800), b = await screenOf(0, 2300);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...a, id: 0 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...a, id: 0 }, { ...b, id: 1 }] });
  for (let i = 1; i <= 6; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ ...offset(a, 0, -10 * i), id: 0 }, { ...offset(b, 0, 10 * i), id: 1 }] });
  }
  // A touchEnd's points are the fingers lifted; the page hears the fingers a little after the protocol answers.
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ ...offset(b, 0, 60), id: 1 }] });
  await frame();
  const spread = await camera();
  assert.ok(spread.units < pinched.units, 'spreading two fingers zooms in');
  for (let i = 1; i <= 6; ++i) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ ...offset(a, 30 * i, -60 + 30 * i), id: 0 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await frame();
  assert.deepEqual(await camera(), spread, 'the finger left neither pans nor zooms');
  assert.deepEqual(await zonesNow(), [{ rule: 'both', rect: [-512, -512, 512, 512] }], 'and draws nothing');
  assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
});

test('a long press adds the zone under it to the selection, a tap selects it alone', async () => {
  await load([
    { rule: 'both', rect: [-3000, -4000, -2000, -3000] },
    { rule: 'both', rect: [2000, -4000, 3000, -3000] },
    { rule: 'both', circle: [0, -1500, 500] },
  ]);
  const press = async (x, y, ms) => {
    const p = await screenOf(x, y);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...p, id: 0 }] });
    await sleep(ms);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await frame();
  };
  await press(-2500, -3500, 0);
  await press(0, -1500, 0);  // a tap: the circle alone
  await press(2500, -3500, 800);  // held: the right rectangle joins it
  await page.keyboard.press('Delete');
  assert.deepEqual(await zonesNow(), [{ rule: 'both', rect: [-3000, -4000, -2000, -3000] }]);
});

test('a finger grabs a handle from farther than the mouse and the pen reach', async () => {
  // A corner pressed 5 or 10 CSS pixels off, outside the zone: a finger drags
  // the corner from both; the mouse and the pen from 5 only, and from 10 draw
  // a selection box on empty field.
  const penOrMouse = async (pointerType, from, to) => {
    const send = (type, p) => cdp.send('Input.dispatchMouseEvent', { type, x: p.x, y: p.y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1, pointerType });
    await send('mousePressed', from);
    for (const p of line(from, to).slice(1)) await send('mouseMoved', p);
    await send('mouseReleased', to);
    await frame();
  };
  const cases = [['finger', 5, true], ['finger', 10, true], ['mouse', 5, true], ['mouse', 10, false], ['pen', 5, true], ['pen', 10, false]];
  for (const [by, off, grabbed] of cases) {
    await load([{ rule: 'both', rect: [-1024, -1024, 1024, 1024] }]);
    await tapWorld(0, 0);
    const corner = await screenOf(1024, 1024), to = await screenOf(2048, 2048), from = offset(corner, off, 0);
    const before = await camera();
    if (by === 'finger') await fingers(line(from, to));
    else await penOrMouse(by, from, to);
    assert.deepEqual((await zonesNow())[0].rect, grabbed ? [-1024, -1024, 2048, 2048] : [-1024, -1024, 1024, 1024], `${by} ${off} pixels off`);
    assert.deepEqual(await camera(), before, `${by}: no pan`);
  }
  assert.deepEqual(editor.errors, []);
});
