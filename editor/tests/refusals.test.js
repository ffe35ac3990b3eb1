// An edit that would leave a zone `fendrake-mask build` refuses is refused by the module in build's
// words: each row's edit, applied to the document, against build of the zones file the edit would
// make, so that the module's checks on its own values and the reader cannot drift apart.
//
//   FENDRAKE_MASK=build/dev/bin/fendrake-mask FENDRAKE_MODULE=build/web/bin/fendrake-editor-module.js \
//     node --test editor/tests/

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { maskTool, loadModule } = require('./support');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-refusals-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const start = () => [
  { rule: 'both', polygon: [[0, 0], [100, 0], [100, 100]] },
  { rule: 'own-half', rect: [0, 0, 10, 10] },
  { rule: 'other-half', circle: [500, 500, 50] },
];
// Each row: the edit, and the zones file it would make from `start` (a number that is not finite
// is written as null, as JSON.stringify writes it).
const withZone = (index, zone) => ({ zones: Object.assign(start(), { [index]: zone }) });
const rows = [
  ['bad rule', { kind: 'rule', index: 1, value: 'mine' }, withZone(1, { rule: 'mine', rect: [0, 0, 10, 10] })],
  ['size too large', { kind: 'size', width: 4097, height: 10 }, { size: [4097, 10], zones: start() }],
  ['size not whole', { kind: 'size', width: 64.5, height: 80 }, { size: [64.5, 80], zones: start() }],
  ['size zero', { kind: 'size', width: 64, height: 0 }, { size: [64, 0], zones: start() }],
  ['size not finite', { kind: 'size', width: NaN, height: 80 }, { size: [NaN, 80], zones: start() }],
  ['too few polygon points', { kind: 'shape', index: 0, shape: 'polygon', coords: [0, 0, 100, 0] },
    withZone(0, { rule: 'both', polygon: [[0, 0], [100, 0]] })],
  ['corner removed from a triangle', { kind: 'corner-remove', index: 0, k: 1 },
    withZone(0, { rule: 'both', polygon: [[0, 0], [100, 100]] })],
  ['rect of three numbers', { kind: 'shape', index: 1, shape: 'rect', coords: [0, 0, 10] },
    withZone(1, { rule: 'own-half', rect: [0, 0, 10] })],
  ['coordinate not finite', { kind: 'shape', index: 1, shape: 'rect', coords: [0, 0, NaN, 10] },
    withZone(1, { rule: 'own-half', rect: [0, 0, NaN, 10] })],
  ['moved by a number not finite', { kind: 'move', index: 2, dx: Infinity, dy: 0 },
    withZone(2, { rule: 'other-half', circle: [Infinity, 500, 50] })],
  ['corner not finite', { kind: 'point', index: 0, k: 2, x: 0, y: NaN },
    withZone(0, { rule: 'both', polygon: [[0, 0], [100, 0], [0, NaN]] })],
  ['moved past the limit', { kind: 'move', index: 1, dx: 999995, dy: 0 },
    withZone(1, { rule: 'own-half', rect: [999995, 0, 1000005, 10] })],
  ['negative radius', { kind: 'shape', index: 2, shape: 'circle', coords: [500, 500, -1] },
    withZone(2, { rule: 'other-half', circle: [500, 500, -1] })],
  ['bad zone inserted', { kind: 'insert', index: 3, text: '{"rule": "both", "rect": [0, 0, 1]}' },
    { zones: [...start(), { rule: 'both', rect: [0, 0, 1] }] }],
];

for (const [name, edit, made] of rows) {
  test(`an edit is refused as build refuses its zones: ${name}`, async () => {
    const module = await loadModule();
    const file = path.join(scratch, name.replace(/\W+/g, '-') + '.json');
    fs.writeFileSync(file, JSON.stringify(made));
    const run = spawnSync(maskTool, ['build', file, '-o', file + '.bmp'], { encoding: 'utf8' });
    assert.equal(run.status, 2, run.stderr);

    // The document as it was before the edit, under the same file name.
    assert.equal(module.open(JSON.stringify({ zones: start() }), file).error, undefined);
    const before = module.text();
    const done = module.apply(edit);
    assert.equal(run.stderr, `fendrake-mask: ${done.error}\n`);
    assert.equal(module.text(), before, 'a refused edit changed the document');
  });
}
