// Simplify in headless Chromium with real mouse and keyboard events: a
// polygon that walks a pixel staircase, opened from a file, selected on the
// field and simplified from the panel. The mask is built before and after:
// with no tolerance not one pixel changes while the corners fall, Ctrl+Z
// gives every corner back, and with a tolerance the pixels the question
// counts are those the two builds differ by. Then, in the module alone, the
// polygons whose pixels need more than the tracer's one zone: drawn in
// another quarter, round, in two parts or marking nothing.

'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openEditor } = require('./browser');
const { loadModule } = require('./support');

// A right triangle whose long side is a staircase of one-pixel steps, at a
// picture of 64 by 80 pixels (a pixel is 64 world units each way): 42 corners.
const STEPS = 20, UNIT = 64, AT = 640;
const corners = [[0, 0], [STEPS, 0]];
for (let k = 1; k <= STEPS; ++k) corners.push([STEPS - k + 1, k], [STEPS - k, k]);
const stairs = corners.map(([x, y]) => [AT + x * UNIT, AT + y * UNIT]);
const zonesFile = { size: [64, 80], zones: [{ rule: 'both', name: 'stairs', polygon: stairs }, { rule: 'own-half', rect: [3000, 4000, 3500, 4500] }] };

// The marked pixels of a BMP as `fendrake-mask build` writes it (24 or 32 bits a pixel, rows bottom up).
function marks(bytes) {
  const b = Buffer.from(bytes);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22), depth = b.readUInt16LE(28) / 8;
  const rowBytes = Math.ceil((width * depth) / 4) * 4, out = [];
  for (let y = 0; y < Math.abs(height); ++y) {
    const row = offset + (height > 0 ? Math.abs(height) - 1 - y : y) * rowBytes;
    for (let x = 0; x < width; ++x) out.push({ blue: b[row + depth * x] === 255, red: b[row + depth * x + 2] === 255 });
  }
  return out;
}
// Pixels gained and lost of each rule's colour from one build to the next.
function differences(before, after) {
  const counts = { ownHalfGained: 0, ownHalfLost: 0, otherHalfGained: 0, otherHalfLost: 0 };
  before.forEach((was, i) => {
    const now = after[i];
    if (now.blue && !was.blue) ++counts.ownHalfGained;
    if (was.blue && !now.blue) ++counts.ownHalfLost;
    if (now.red && !was.red) ++counts.otherHalfGained;
    if (was.red && !now.red) ++counts.otherHalfLost;
  });
  return counts;
}

test('Simplify gives a staircase polygon its fewest corners with not one pixel changed, undone by Ctrl+Z; a tolerance counts the pixels it moves', async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-simplify-'));
  const editor = await openEditor();
  const { page } = editor;
  try {
    const zonesNow = () => page.evaluate(() => JSON.parse(fendrakeEditor.zonesText()).zones);
    const built = () => page.evaluate(() => Array.from(fendrakeEditor.build(fendrakeEditor.zonesText())));
    const file = path.join(scratch, 'stairs.json');
    fs.writeFileSync(file, JSON.stringify(zonesFile));
    await (await page.$('#open-zones')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('zone-list').children.length === 2);

    // A rect has no Simplify; the polygon, clicked on the field, has.
    const clickWorld = async (x, y) => { const p = await page.evaluate((x, y) => fendrakeEditor.screenOf(x, y), x, y); await page.mouse.click(p.x, p.y); };
    await clickWorld(3250, 4250);
    assert.equal(await page.$eval('#zone-simplify', (e) => e.hidden), true, 'no Simplify for a rect');
    await clickWorld(AT + 3 * UNIT, AT + 3 * UNIT);
    assert.equal(await page.$eval('#zone-simplify', (e) => e.hidden), false, 'Simplify for the selected polygon');

    // Asked first, in the module's words; the work is unchanged until the answer.
    const before = await built();
    const ask = async (tolerance) => {
      await page.click('#simplify-tolerance', { clickCount: 3 });
      await page.keyboard.type(String(tolerance));
      await page.click('#simplify');
      await page.waitForFunction(() => !document.getElementById('ask').hidden);
      return page.$eval('#ask-text', (e) => e.textContent);
    };
    const answer = async (label) => {
      const [button] = await page.$$('xpath/.//div[@id="ask"]//button[text()="' + label + '"]');
      await button.click();
      await page.waitForFunction(() => document.getElementById('ask').hidden);
    };
    const exact = await ask(0);
    const told = /(\d+) corners in place of (\d+); not one pixel changes/.exec(exact);
    assert.ok(told, `the question says what changes: ${exact}`);
    assert.equal(Number(told[2]), stairs.length);
    assert.deepEqual((await zonesNow())[0].polygon, stairs, 'nothing changes before the answer');
    await answer('Simplify');

    const simplified = (await zonesNow())[0];
    assert.equal(simplified.polygon.length, Number(told[1]));
    assert.ok(simplified.polygon.length <= 4, `${simplified.polygon.length} corners for a staircase triangle`);
    assert.equal(simplified.rule, 'both');
    assert.equal(simplified.name, 'stairs');
    assert.deepEqual(await built(), before, 'the mask is the same to the last byte');

    // One step of the history: Ctrl+Z gives every corner back.
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    assert.deepEqual((await zonesNow())[0].polygon, stairs);

    // With a tolerance of a pixel the steps go, and the question counts the pixels that change.
    const loose = await ask(1);
    const counted = /(\d+) corners in place of \d+; (\d+) own-half pixels \((\d+) gained, (\d+) lost\) and (\d+) other-half pixels \((\d+) gained, (\d+) lost\) change/.exec(loose);
    assert.ok(counted, `the question counts the pixels: ${loose}`);
    await answer('Simplify');
    assert.equal((await zonesNow())[0].polygon.length, Number(counted[1]));
    const moved = differences(marks(before), marks(await built()));
    assert.deepEqual(moved, { ownHalfGained: Number(counted[3]), ownHalfLost: Number(counted[4]), otherHalfGained: Number(counted[6]), otherHalfLost: Number(counted[7]) });
    assert.ok(moved.ownHalfGained + moved.ownHalfLost > 0, 'a tolerance of a pixel moves pixels of a staircase');

    // Already the fewest: said, and nothing is made.
    const fewest = (await zonesNow())[0].polygon;
    await page.click('#simplify');
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.$eval('#message-text', (e) => e.textContent), /^Not simplified: zones\[0\] "stairs": no fewer corners/);
    assert.equal(await page.$eval('#ask', (e) => e.hidden), true);
    assert.deepEqual((await zonesNow())[0].polygon, fewest);
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

// A polygon of n corners round (cx, cy), to the hundredth of a world unit.
const round = (n, cx, cy, r) => Array.from({ length: n }, (_, i) => [cx + r * Math.cos((2 * Math.PI * i) / n), cy + r * Math.sin((2 * Math.PI * i) / n)].map((v) => Math.round(v * 100) / 100));
// Two boxes joined by a neck 40 world units high between rows of pixel centres (992 and 1056): two areas.
const twoParts = [[200, 500], [600, 500], [600, 1000], [1000, 1000], [1000, 500], [1400, 500], [1400, 1500], [1000, 1500], [1000, 1040], [600, 1040], [600, 1500], [200, 1500]];
const rows = [
  // name, size, polygon, what the simplified zone is (or the refusal)
  ['drawn where X and Y < 0, it stays there', [64, 80], stairs.map(([x, y]) => [-x, -y]), { corners: 3, quarter: [-1, -1] }],
  ['across X = 0, the folded pixels kept', [64, 80], stairs.map(([x, y]) => [x - 1000, y]), { quarter: [1, 1] }],
  ['round, it becomes the circle that marks its pixels', [256, 320], round(180, 2000, 2500, 1000), { shape: 'circle' }],
  ['two parts apart', [64, 80], twoParts, { refused: /marks 2 separate areas at 64 by 80 pixels; Simplify keeps one zone/ }],
  ['between pixel centres', [64, 80], [[0, 0], [10, 0], [0, 10]], { refused: /marks no pixel at 64 by 80 pixels/ }],
];
for (const [name, size, polygon, want] of rows) {
  test(`Simplify with no tolerance: ${name}`, async () => {
    const module = await loadModule();
    assert.equal(module.open(JSON.stringify({ size, zones: [{ rule: 'other-half', polygon }] }), 'zones.json').error, undefined);
    const before = module.build(module.text(), 'zones.json').bmp;
    const done = module.apply({ kind: 'simplify', index: 0 });
    if (want.refused) {
      assert.match(done.error, want.refused);
      assert.deepEqual(Array.from(module.zone(0).coords), polygon.flat());
      return;
    }
    assert.equal(done.error, undefined);
    const zone = module.zone(0);
    assert.equal(zone.shape, want.shape || 'polygon');
    assert.equal(zone.rule, 'other-half');
    if (want.corners) assert.equal(zone.coords.length / 2, want.corners);
    if (want.quarter) for (let i = 0; i < zone.coords.length; ++i) assert.ok(zone.coords[i] * want.quarter[i % 2] >= 0, `corner ${zone.coords.slice(i - (i % 2), i - (i % 2) + 2)}`);
    assert.deepEqual(module.build(module.text(), 'zones.json').bmp, before, 'not one pixel changes');
    assert.equal(module.apply(done.inverse).error, undefined);
    assert.deepEqual(Array.from(module.zone(0).coords), polygon.flat());
  });
}
