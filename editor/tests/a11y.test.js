// The page checked by axe-core against WCAG 2.1 A and AA, as a screen reader
// and the keyboard meet it: on load, with a zone selected, with a mask
// opened, and on a phone with the side panel closed and open.

'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { openEditor } = require('./browser');
const { bmp24 } = require('./support');

const ZONES = JSON.stringify({ zones: [
  { name: 'kick-off', rule: 'both', circle: [0, 0, 400] },
  { rule: 'own-half', rect: [-2000, -3000, 1000, 800] },
] });

async function violations(page) {
  await page.addScriptTag({ path: require.resolve('axe-core') });
  const result = await page.evaluate(() => axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } }));
  return result.violations.map((v) => `${v.id}: ${v.help} at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

const states = [
  ['on load', {}, async () => {}],
  ['with a zone selected', {}, async (page) => {
    await page.evaluate((text) => fendrakeEditor.load(text), ZONES);
    await page.focus('#zone-list');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.$eval('#zone-fields', (e) => e.hidden), false, 'a zone is selected');
  }],
  ['with a mask opened', {}, async (page) => {
    const mask = bmp24(64, 80, (x, y) => (x < 10 && y < 10 ? 0x0000ff : 0x002800));
    await page.evaluate((bytes) => fendrakeEditor.openMask(bytes, 'small.bmp'), [...mask]);
    assert.equal(await page.$eval('#mask-banner', (e) => e.hidden), false, 'the mask is shown');
  }],
  ['on a 390 by 844 phone', { width: 390, height: 844, phone: true }, async (page) => {
    assert.equal(await page.evaluate(() => document.documentElement.clientWidth), 390, 'laid out at the phone\'s width');
  }],
  ['on a phone with the panel open', { width: 390, height: 844, phone: true }, async (page) => {
    await page.evaluate((text) => fendrakeEditor.load(text), ZONES);
    await page.tap('#sheet-toggle');
    await page.waitForFunction(() => getComputedStyle(document.querySelector('aside')).visibility === 'visible');
    assert.equal(await page.$eval('#sheet-toggle', (e) => e.getAttribute('aria-expanded')), 'true');
  }],
];

for (const [name, options, reach] of states) {
  test(`no WCAG 2.1 A or AA violation ${name}`, async () => {
    const editor = await openEditor(options);
    try {
      await reach(editor.page);
      assert.deepEqual(await violations(editor.page), []);
      assert.deepEqual(editor.errors, []);
    } finally {
      await editor.close();
    }
  });
}

// The rows the header's shown controls stand in, the page's width, and its smallest text.
const layout = (page) => page.evaluate(() => {
  const shown = [...document.querySelectorAll('header button, header label, header select, header input:not([hidden]), #map-name')]
    // The phone's Panel button floats over the field's corner, in no row.
    .filter((e) => e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden' && getComputedStyle(e).position !== 'fixed' && e.getBoundingClientRect().width > 1);
  const rows = new Set(shown.map((e) => { const r = e.getBoundingClientRect(); return Math.round(r.top + r.height / 2); }));
  const texts = [...document.querySelectorAll('body *')].filter((e) => e.getClientRects().length && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()));
  return { rows: [...rows].sort((a, b) => a - b), wide: document.documentElement.scrollWidth, smallest: Math.min(...texts.map((e) => parseFloat(getComputedStyle(e).fontSize))) };
});
// Rows whose middles lie within a few pixels are one row: a checkbox sits a pixel off a button.
const rowCount = (rows) => rows.filter((y, i) => !i || y - rows[i - 1] > 8).length;

test('the toolbar fits two rows at 1000 by 700, and one on a phone whose menu holds the rest', async () => {
  for (const [options, rows, width] of [[{ width: 1000, height: 700 }, 2, 1000], [{ width: 390, height: 844, phone: true }, 1, 390]]) {
    const editor = await openEditor(options);
    try {
      const shown = await layout(editor.page);
      assert.equal(rowCount(shown.rows), rows, `rows at ${width}: ${shown.rows}`);
      assert.equal(shown.wide, width, 'nothing wider than the window');
      assert.ok(shown.smallest >= 12, `text of ${shown.smallest} px`);
    } finally {
      await editor.close();
    }
  }
  // On the phone, Menu shows the files and the other tools, each reachable.
  const editor = await openEditor({ width: 390, height: 844, phone: true });
  try {
    await editor.page.tap('#menu-toggle');
    for (const id of ['open-zones-button', 'save-zones', 'open-mask-button', 'fit', 'undo']) {
      const box = await (await editor.page.$(`#${id}`)).boundingBox();
      assert.ok(box && box.x >= 0 && box.x + box.width <= 390, `#${id} shown within the window`);
    }
  } finally {
    await editor.close();
  }
});
