// The tracing picture, opened from a file as a player opens it: it lies under
// the live view and shows through it, placed over the whole field or as a mask
// (one quarter from the centre, mirrored), and follows the camera.

'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openEditor } = require('./browser');
const { bmp24, loadModule } = require('./support');

const red = 0xff0000, green = 0x00ff00, yellow = 0xffff00, cyan = 0x00ffff;
// 40 by 50 pixels, a colour to each quarter of the picture.
const picture = bmp24(40, 50, (x, y) => (y < 25 ? (x < 20 ? red : green) : (x < 20 ? yellow : cyan)));
const rgbOf = (c) => [(c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff];

// What the screen, the view canvas and the tracing canvas show at a world point.
async function seenAt(page, x, y) {
  const at = await page.evaluate((x, y) => {
    const camera = fendrakeEditor.camera(), box = document.getElementById('overlay').getBoundingClientRect();
    const p = fendrakeEditor.viewPixelOf(x, y);
    const pixel = (id) => Array.from(document.getElementById(id).getContext('2d').getImageData(p.x, p.y, 1, 1).data);
    return { css: { x: box.left + (x - camera.x0) / camera.units, y: box.top + (y - camera.y0) / camera.units }, view: pixel('view'), trace: pixel('trace') };
  }, x, y);
  // The screen as Chromium composes it, decoded by Chromium.
  const shot = await page.screenshot({ clip: { x: Math.floor(at.css.x), y: Math.floor(at.css.y), width: 1, height: 1 }, encoding: 'base64' });
  const screen = await page.evaluate(async (png) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(1, 1), context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
  }, shot);
  return { view: at.view, trace: at.trace.slice(0, 3), screen };
}
const close = (a, b, reach = 3) => a.every((v, i) => Math.abs(v - b[i]) <= reach);

test('a tracing picture lies under the live view, over the whole field or as a mask, and follows the camera', async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-tracing-'));
  const editor = await openEditor();
  const { page } = editor;
  try {
    const twoFrames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // One zone near the centre: mirrored, it marks (±1000, ±1000) in every quarter.
    await page.evaluate(() => fendrakeEditor.load(JSON.stringify({ zones: [{ rule: 'own-half', rect: [500, 500, 1500, 1500] }] })));
    const facts = (await loadModule()).facts(), grass = facts.colours.grass;
    const file = path.join(scratch, 'field.bmp');
    fs.writeFileSync(file, picture);
    await (await page.$('#open-trace')).uploadFile(file);
    await page.waitForFunction(() => !document.getElementById('trace-panel').hidden);
    assert.match(await page.$eval('#trace-panel', (e) => e.textContent), /field\.bmp, 40 by 50 pixels: display only/);
    assert.equal(await page.$eval('#trace-place', (e) => e.value), 'field');
    const through = Number(await page.$eval('#trace-through', (e) => e.value)) / 100;
    assert.ok(through > 0 && through < 1);
    await twoFrames();

    // The view over the picture: the screen is the view's pixel laid over the picture's, never the other way.
    const check = async (x, y, colour, marked) => {
      const seen = await seenAt(page, x, y);
      assert.deepEqual(seen.trace, rgbOf(colour), `the picture at ${x}, ${y}`);
      const alpha = Math.round(255 * (marked ? 1 - through / 2 : 1 - through));
      assert.ok(Math.abs(seen.view[3] - alpha) <= 1, `the view's opacity at ${x}, ${y}: ${seen.view[3]}, not ${alpha}`);
      if (!marked) assert.ok(close(seen.view.slice(0, 3), grass), `grass at ${x}, ${y}`);
      const a = seen.view[3] / 255;
      const composed = seen.view.slice(0, 3).map((v, i) => v * a + seen.trace[i] * (1 - a));
      assert.ok(close(seen.screen, composed), `the screen at ${x}, ${y} is ${seen.screen}, not the view over the picture ${composed.map(Math.round)}`);
    };
    // Over the whole field: the picture's corners are the field's.
    await check(-2000, -2500, red, false);
    await check(2000, -2500, green, false);
    await check(-2000, 2500, yellow, false);
    await check(2000, 2500, cyan, false);
    await check(1000, -1000, green, true);

    // As a mask: its top-left pixel at the centre, mirrored into every quarter.
    await page.select('#trace-place', 'mask');
    await twoFrames();
    for (const [sx, sy] of [[1, 1], [-1, 1], [1, -1], [-1, -1]]) {
      await check(sx * 300, sy * 300, red, false);
      await check(sx * 3000, sy * 2000, green, false);
      await check(sx * 1000, sy * 4000, yellow, false);
      await check(sx * 3000, sy * 4000, cyan, false);
      await check(sx * 1000, sy * 1000, red, true);
    }

    // Zoomed in at the point where the picture's quarters meet, the picture moves with the field.
    const meet = await page.evaluate(() => {
      const camera = fendrakeEditor.camera(), box = document.getElementById('overlay').getBoundingClientRect();
      return { x: box.left + (2048 - camera.x0) / camera.units, y: box.top + (2560 - camera.y0) / camera.units };
    });
    await page.mouse.move(meet.x, meet.y);
    for (let i = 0; i < 4; i++) await page.mouse.wheel({ deltaY: -200 });
    await twoFrames();
    const camera = await page.evaluate(() => fendrakeEditor.camera());
    assert.ok(camera.units < facts.maskWidth / 1000, 'zoomed in');
    await check(1900, 2410, red, false);
    await check(2200, 2410, green, false);
    await check(1900, 2710, yellow, false);
    await check(2200, 2710, cyan, false);

    // A file the browser cannot show leaves the picture as it was.
    fs.writeFileSync(path.join(scratch, 'broken.png'), Buffer.from('not a picture'));
    await (await page.$('#open-trace')).uploadFile(path.join(scratch, 'broken.png'));
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.$eval('#message-text', (e) => e.textContent), /broken\.png: the browser cannot show this picture/);
    assert.match(await page.$eval('#trace-name', (e) => e.textContent), /^field\.bmp$/);

    // Shown through not at all, then removed: the view alone, opaque.
    await page.focus('#trace-through');
    await page.keyboard.press('Home');
    await twoFrames();
    assert.deepEqual((await seenAt(page, 2200, 2710)).view[3], 255);
    await page.click('#clear-trace');
    await twoFrames();
    assert.equal(await page.$eval('#trace', (e) => e.hidden), true);
    const after = await seenAt(page, 2200, 2710);
    assert.equal(after.view[3], 255);
    assert.ok(close(after.screen, grass), `grass alone after the picture is removed, not ${after.screen}`);
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
