// The page in headless Chromium, driven with the mouse as a player drives it:
// shapes drawn, rules set, both files saved; the saved BMP is what
// `fendrake-mask build` makes of the saved zones, `check` finds the zones
// drawn, the per-team view shows each team's zones at known world points, and
// a broken zones file leaves the work as it was.

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { maskTool, repo } = require('./support');
const { openEditor } = require('./browser');

const BLUE = [40, 110, 255], ORANGE = [255, 130, 20], GRASS = [38, 92, 52];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-editor-'));
let editor, page;

before(async () => {
  editor = await openEditor({ width: 1500, height: 1400 });
  page = editor.page;
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch });
});
after(async () => {
  await editor.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Screen position of a world point on the field.
async function screenOf(x, y) {
  const box = await (await page.$('#overlay')).boundingBox();
  return { x: box.x + ((x + 4096) / 8192) * box.width, y: box.y + ((y + 5120) / 10240) * box.height };
}
async function drag(from, to) {
  const a = await screenOf(...from), b = await screenOf(...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 6 });
  await page.mouse.up();
}
async function click(x, y) {
  const p = await screenOf(x, y);
  await page.mouse.click(p.x, p.y);
}
const zonesNow = () => page.evaluate(() => JSON.parse(fendrakeEditor.zonesText()).zones);
async function viewColour(x, y) {
  return page.evaluate((x, y) => {
    const p = fendrakeEditor.viewPixelOf(x, y);
    return Array.from(document.getElementById('view').getContext('2d').getImageData(p.x, p.y, 1, 1).data.slice(0, 3));
  }, x, y);
}
async function waitForFile(name) {
  const file = path.join(scratch, name);
  for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
  return fs.readFileSync(file);
}

test('shapes drawn with the mouse are saved as zones and as the BMP that fendrake-mask builds', async () => {
  await page.evaluate(() => fendrakeEditor.load('{"zones": []}'));
  // A smaller picture, typed into the side panel.
  await page.$eval('#pic-width', (e) => { e.value = '512'; e.dispatchEvent(new Event('change')); });
  await page.$eval('#pic-height', (e) => { e.value = '640'; e.dispatchEvent(new Event('change')); });
  // A grid coarser than a screen pixel, so that each corner lands where it is aimed.
  await page.$eval('#grid', (e) => { e.value = '64'; });

  await page.click('#tool-rect');
  await drag([512, -4032], [1536, -3008]);
  await page.select('#zone-rule', 'own-half');
  await page.click('#tool-circle');
  await drag([-2048, 2048], [-1408, 2048]);
  await page.select('#zone-rule', 'other-half');
  await page.click('#tool-polygon');
  for (const [x, y] of [[1536, 1024], [3008, 1024], [2240, 2368]]) await click(x, y);
  await page.keyboard.press('Enter');
  await page.select('#zone-rule', 'both');
  await page.$eval('#zone-name', (e) => { e.value = 'triangle'; e.dispatchEvent(new Event('change')); });

  assert.deepEqual(await zonesNow(), [
    { rule: 'own-half', rect: [512, -4032, 1536, -3008] },
    { rule: 'other-half', circle: [-2048, 2048, 640] },
    { name: 'triangle', rule: 'both', polygon: [[1536, 1024], [3008, 1024], [2240, 2368]] },
  ]);

  await page.click('#save-zones');
  await page.click('#save-bmp');
  const savedZones = await waitForFile('zones.json');
  const savedBmp = await waitForFile('UtopiaStadium_P.bmp');
  execFileSync(maskTool, ['build', path.join(scratch, 'zones.json'), '-o', path.join(scratch, 'native.bmp')]);
  assert.ok(fs.readFileSync(path.join(scratch, 'native.bmp')).equals(savedBmp), 'saved BMP differs from fendrake-mask build');
  assert.equal(JSON.parse(savedZones).size.join(), '512,640');

  const check = JSON.parse(spawnSync(maskTool, ['check', '--json', path.join(scratch, 'UtopiaStadium_P.bmp')], { encoding: 'utf8' }).stdout);
  assert.equal(check.zoneCount, 3);
  assert.deepEqual(check.zones.map((z) => z.rule).sort(), ['both', 'other-half', 'own-half']);
  const rect = check.zones.find((z) => z.rule === 'own-half').bbox;
  assert.ok(rect[0] >= 504 && rect[0] <= 520 && rect[3] >= 4024 && rect[3] <= 4040, `own-half zone at ${rect}`);
});

test('the per-team view shows where each team is demolished', async () => {
  const cases = [
    // world point, colour: own-half rect in the blue half, mirrored into the orange half
    [[1000, -3500], BLUE], [[-1000, -3500], BLUE], [[1000, 3500], ORANGE],
    // other-half circle: a blue car at Y > 0 is in its other half
    [[-2000, 2000], BLUE], [[2000, -2000], ORANGE],
    [[3500, -4500], GRASS], [[0, 300], GRASS],
  ];
  for (const [[x, y], colour] of cases) assert.deepEqual(await viewColour(x, y), colour, `view at ${x}, ${y}`);
  const both = await page.evaluate(() => fendrakeEditor.probe(2300, 1400));
  assert.deepEqual([both.blue, both.orange], [true, true]);
  assert.ok([BLUE.join(), ORANGE.join()].includes((await viewColour(2300, -1400)).join()));

  const hoverAt = await screenOf(-2048, 2048);
  await page.mouse.move(hoverAt.x, hoverAt.y);
  const hover = await page.$eval('#hover', (e) => e.textContent);
  assert.match(hover, /blue car: DEMOLISHED/);
  assert.match(hover, /orange car: safe/);
  await page.screenshot({ path: path.join(repo, 'build/editor.png') });
});

test('a broken zones file is refused with build\'s message and the work stays', async () => {
  const before = await zonesNow();
  const broken = '{"zones": [{"rule": "own-half", "rect": [0, 0, "ten", 10]}]}';
  fs.writeFileSync(path.join(scratch, 'zones.json'), broken);
  const native = spawnSync(maskTool, ['build', 'zones.json', '-o', 'x.bmp'], { cwd: scratch, encoding: 'utf8' });
  const line = native.stderr.replace(/^fendrake-mask: /, '').trim();

  const thrown = await page.evaluate((text) => { try { fendrakeEditor.build(text); return null; } catch (e) { return e.message; } }, broken);
  assert.equal(thrown, line);
  await (await page.$('#open-zones')).uploadFile(path.join(scratch, 'zones.json'));
  await page.waitForFunction(() => !document.getElementById('message').hidden && /not opened/.test(document.getElementById('message').textContent));
  assert.match(await page.$eval('#message', (e) => e.textContent), /zones\[0\]\.rect\[2\]/);
  assert.deepEqual(await zonesNow(), before);
});

test('undo, redo and a reload keep the work', async () => {
  const drawn = await zonesNow();
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  assert.equal((await zonesNow()).length, drawn.length, 'undoing the name keeps the zone');
  assert.equal((await zonesNow())[2].name, undefined);
  await page.click('#redo');
  assert.deepEqual(await zonesNow(), drawn);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await zonesNow(), drawn);
  assert.deepEqual(editor.errors, []);
});
