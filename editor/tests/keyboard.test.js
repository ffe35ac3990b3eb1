// The page with the keyboard alone: Tab reaches every file chooser, and on
// the field a cursor moved by the arrows presses and lets go as the mouse
// does, so that a rectangle is drawn and its corner dragged by keys.

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openEditor } = require('./browser');

let editor, page;
before(async () => {
  editor = await openEditor();
  page = editor.page;
  await page.evaluate(() => fendrakeEditor.load('{"zones": []}'));
});
after(() => editor.close());

const focused = () => page.evaluate(() => document.activeElement.id);
// Tab pressed until the focus is on `id`; the ids met on the way, in order.
async function tabTo(id, most = 60) {
  const met = [];
  for (let i = 0; i < most; ++i) {
    await page.keyboard.press('Tab');
    met.push(await focused());
    if (met[met.length - 1] === id) return met;
  }
  assert.fail(`Tab never reached #${id}: ${met.join(' ')}`);
}
const zones = async () => JSON.parse(await page.evaluate(() => fendrakeEditor.zonesText())).zones;
async function keys(...names) { for (const name of names) await page.keyboard.press(name); }

test('Tab reaches each file chooser in reading order, and Enter on it opens the chooser', async () => {
  await page.evaluate(() => document.activeElement.blur());
  const met = await tabTo('field');
  const choosers = ['open-zones-button', 'open-trace-button', 'open-mask-button'];
  const at = choosers.map((id) => met.indexOf(id));
  assert.ok(at.every((i) => i >= 0), `every chooser met: ${met.join(' ')}`);
  assert.deepEqual([...at].sort((a, b) => a - b), at, 'in the order they are shown');
  // Which input each chooser belongs to: the one clicked.
  await page.evaluate((ids) => { window.chosen = []; for (const id of ids) document.getElementById(id).addEventListener('click', () => window.chosen.push(id)); },
    choosers.map((id) => id.replace('-button', '')));
  for (const id of choosers) {
    await page.focus(`#${id}`);
    const waiting = page.waitForFileChooser({ timeout: 5000 });
    // The browser is told to hand over its chooser before the key is pressed: one round trip after asking.
    await page.evaluate(() => 0);
    await page.keyboard.press('Enter');
    const chooser = await waiting;
    assert.equal(await page.evaluate(() => window.chosen.pop()), id.replace('-button', ''));
    await chooser.cancel();
  }
  // A focused control shows a ring of 2 px or more.
  await page.focus('#open-zones-button');
  const ring = await page.$eval('#open-zones-button', (e) => { const s = getComputedStyle(e); return [s.outlineStyle, parseFloat(s.outlineWidth)]; });
  assert.notEqual(ring[0], 'none');
  assert.ok(ring[1] >= 2, `outline ${ring[1]} px`);
});

test('a rectangle drawn and its corner moved with keys only', async () => {
  // Snapped to a grid of 64 world units.
  await page.$eval('#grid', (e) => { e.value = ''; });
  await page.focus('#grid');
  await page.keyboard.type('64');
  await keys('r');  // a key typed into a box is the box's: the tool stays as it is
  assert.equal(await page.$eval('#tool-rect', (e) => e.classList.contains('active')), false);
  await page.focus('#tool-rect');
  await keys('Enter');
  await page.evaluate(() => document.activeElement.blur());
  await tabTo('field');
  // The cursor stands on the grid in the middle of the fitted view: the field's centre, 0, 0.
  await page.waitForFunction(() => /Keyboard cursor at X 0, Y 0/.test(document.getElementById('field-description').textContent));
  // Shift: ten steps, away from the axes (a point within 8 screen pixels of one lands on it, as the mouse's does).
  await page.keyboard.down('Shift');
  await keys('ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown');
  await page.keyboard.up('Shift');
  // Enter, three steps right, ten down and one up, Enter: the rectangle from 1280, 1280 to 1472, 1856.
  await keys('Enter', 'ArrowRight', 'ArrowRight', 'ArrowRight');
  await page.keyboard.down('Shift');
  await keys('ArrowDown');
  await page.keyboard.up('Shift');
  await keys('ArrowUp', 'Enter');
  assert.deepEqual(await zones(), [{ rule: await page.$eval('#new-rule', (e) => e.value), rect: [1280, 1280, 1472, 1856] }]);
  // The readout follows the cursor as it follows the mouse, at the next frame.
  await page.waitForFunction(() => /a click places X 1472, Y 1856/.test(document.getElementById('hover').textContent), { timeout: 5000 });

  // Select (V), then the far corner dragged: Enter on it, two steps left, one down, Enter.
  await keys('v');
  await keys('Enter', 'ArrowLeft', 'ArrowLeft', 'ArrowDown', 'Enter');
  assert.deepEqual((await zones())[0].rect, [1280, 1280, 1344, 1920]);
  // Escape puts the cursor away: the arrows nudge the selected zone again.
  await keys('Escape');
  await page.waitForFunction(() => !/Keyboard cursor/.test(document.getElementById('field-description').textContent));
  await keys('ArrowRight');
  assert.deepEqual((await zones())[0].rect, [1344, 1280, 1408, 1920]);
  // What was done is said in the live region.
  assert.match(await page.$eval('#announce', (e) => e.textContent), /Selected: .*rectangle|Selected: /);
  assert.deepEqual(editor.errors, []);
});

test('a polygon drawn with keys: a click a corner, and two on one spot close it', async () => {
  await page.evaluate(() => fendrakeEditor.load('{"zones": []}'));
  await page.focus('#tool-polygon');
  await keys('Enter');
  await page.evaluate(() => document.activeElement.blur());
  await tabTo('field');
  await page.waitForFunction(() => /Keyboard cursor at/.test(document.getElementById('field-description').textContent));
  // Corners where the cursor stands, ten steps (Shift) to the right of it, and ten down from that.
  const [x, y] = (await page.$eval('#field-description', (e) => e.textContent)).match(/Keyboard cursor at X (-?\d+), Y (-?\d+)/).slice(1).map(Number);
  const step = 10 * Number(await page.$eval('#grid', (e) => e.value));
  await keys('Enter', 'Enter');
  for (const arrow of ['ArrowRight', 'ArrowDown']) {
    await page.keyboard.down('Shift');
    await keys(arrow);
    await page.keyboard.up('Shift');
    await keys('Enter', 'Enter');
  }
  assert.deepEqual(await zones(), [], 'open until closed');
  await keys('Enter', 'Enter');
  assert.deepEqual((await zones()).map((z) => z.polygon), [[[x, y], [x + step, y], [x + step, y + step]]]);
  // A refusal is said in the live region in the words the bar shows.
  await page.$eval('#pic-width', (e) => { e.value = '0'; e.dispatchEvent(new Event('change')); });
  const shown = await page.$eval('#message-text', (e) => e.textContent);
  assert.match(shown, /^Not changed: /);
  assert.equal((await page.$eval('#announce', (e) => e.textContent)).trim(), shown);
});

test('the zone list is one Tab stop whose arrows select each zone', async () => {
  await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [
    { rule: 'both', circle: [0, 0, 100] }, { rule: 'own-half', circle: [500, 500, 100] }, { rule: 'both', circle: [900, 900, 100] }] })));
  await page.focus('#zone-list');
  const selected = () => page.$$eval('#zone-list [aria-selected="true"]', (items) => items.map((e) => e.id));
  await keys('Home');
  assert.deepEqual(await selected(), ['zone-item-0']);
  await keys('ArrowDown', 'ArrowDown');
  assert.deepEqual(await selected(), ['zone-item-2']);
  assert.equal(await page.$eval('#zone-list', (e) => e.getAttribute('aria-activedescendant')), 'zone-item-2');
  await keys('ArrowUp');
  assert.deepEqual(await selected(), ['zone-item-1']);
  // The zones did not move: the list's arrows are not the nudge.
  assert.deepEqual((await zones()).map((z) => z.circle), [[0, 0, 100], [500, 500, 100], [900, 900, 100]]);
  await keys('Tab');
  assert.notEqual(await focused(), 'zone-list');
});
