// The module and the native tool give the same mask and the same survey: each
// zones file of the table is built by `fendrake-mask build` and checked by
// `fendrake-mask check --json`, and built and surveyed by the module under node.
//
//   FENDRAKE_MASK=build/dev/bin/fendrake-mask FENDRAKE_MODULE=build/web/bin/fendrake-editor-module.js \
//     node --test editor/tests/

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { maskTool, loadModule, repo } = require('./support');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-parity-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const zones = (size, list, extra = {}) => JSON.stringify({ ...(size ? { size } : {}), ...extra, zones: list });
const cases = [
  ['sample', fs.readFileSync(path.join(repo, 'assets/Fendrake/UtopiaStadium_P.zones.json'), 'utf8')],
  ['no zones', zones([64, 80], [])],
  ['full size, every shape', zones(null, [
    { rule: 'own-half', rect: [100, 200, 900, 1300] },
    { rule: 'other-half', circle: [2500, 3000, 700] },
    { rule: 'both', name: 'kite', polygon: [[3000, 100], [4000, 900], [3300, 2200], [2900, 800]] }])],
  ['odd size', zones([333, 517], [
    { rule: 'own-half', rect: [-1234.5, 10, 777.25, 4999] },
    { rule: 'other-half', circle: [-3000, -2000, 1234.5] },
    { rule: 'both', polygon: [[0, 0], [4095, 5119], [4095, 0]] }])],
  ['one pixel', zones([1, 1], [{ rule: 'both', circle: [2048, 2560, 1] }])],
  ['across the axes', zones([512, 640], [
    { rule: 'own-half', name: 'diagonal strip', polygon: [[-3000, -3300], [-2700, -3300], [3000, 3300], [2700, 3300]] },
    { rule: 'other-half', rect: [-500, -4000, 300, -3500] },
    { rule: 'both', circle: [-10, 20, 400] }])],
  ['edges on pixel centres', zones([256, 320], [
    // Pixel centres lie at 8, 24, 40, ... world units: edges exactly on them count as inside.
    { rule: 'own-half', rect: [8, 8, 40, 24] },
    { rule: 'other-half', circle: [1000, 1000, 16] },
    { rule: 'both', polygon: [[2008, 2008], [2040, 2008], [2008, 2040]] }])],
  ['edges between pixel centres', zones([256, 320], [
    { rule: 'own-half', rect: [16, 16, 32, 32] },
    { rule: 'both', polygon: [[3000, 4000], [3000.5, 4100], [2999.5, 4100]] }])],
  ['speck and near-miss background', zones([128, 160], [{ rule: 'own-half', rect: [100, 100, 120, 120] },
    { rule: 'other-half', rect: [2000, 2000, 3000, 3000] }], { background: [10, 20, 250] })],
];

for (const [name, text] of cases) {
  test(`module and fendrake-mask agree: ${name}`, async () => {
    const module = await loadModule();
    const file = path.join(scratch, name.replace(/\W+/g, '-') + '.json');
    fs.writeFileSync(file, text);
    execFileSync(maskTool, ['build', file, '-o', file + '.bmp']);
    const native = fs.readFileSync(file + '.bmp');
    const built = module.build(text, file);
    assert.equal(built.error, undefined);
    assert.ok(Buffer.from(built.bmp).equals(native), 'the BMP bytes differ');

    const check = spawnSync(maskTool, ['check', '--json', file + '.bmp'], { encoding: 'utf8' });
    const report = JSON.parse(check.stdout);
    const surveyed = module.survey(text, file);
    assert.equal(surveyed.error, undefined);
    // The same report but for the file's name: the module's names the zones file, check's the BMP.
    const { zoneMarks, listed, file: zonesFile, ...survey } = JSON.parse(surveyed.json);
    const { file: bmpFile, ...checked } = report;
    assert.deepEqual(survey, checked);
    assert.deepEqual(zoneMarks, JSON.parse(text).zones.map(() => true));
    // Each of check's problems is listed with its advice, in check's order.
    assert.deepEqual(listed.filter((p) => p.kind).map((p) => [p.kind, p.advice]), report.problems.map((p) => [p.kind, p.advice]));
  });
}

// The panel's "a picture pixel covers ..." is the stretch that check reports of the built picture.
test('the module gives the stretch check reports for the document\'s picture size', async () => {
  const module = await loadModule();
  const [, text] = cases.find(([name]) => name === 'odd size');
  const file = path.join(scratch, 'stretch.json');
  fs.writeFileSync(file, text);
  execFileSync(maskTool, ['build', file, '-o', file + '.bmp']);
  const report = JSON.parse(spawnSync(maskTool, ['check', '--json', file + '.bmp'], { encoding: 'utf8' }).stdout);
  assert.equal(module.open(text, file).error, undefined);
  assert.deepEqual(Array.from(module.stretch()), [report.stretch.across.factor, report.stretch.down.factor]);
});

// A trace joined to the work: the work's size and comment, its zones, then the traced ones.
test('zones joined to the document keep its size and comment and come after its own', async () => {
  const module = await loadModule();
  const mine = zones([512, 640], [{ rule: 'both', circle: [-2000, -2000, 100] }], { comment: 'mine' });
  assert.equal(module.open(mine, 'mine.json').error, undefined);
  const traced = zones([64, 80], [{ rule: 'own-half', rect: [0, 0, 64, 64] }, { rule: 'other-half', rect: [100, 100, 200, 300] }]);
  const joined = JSON.parse(module.joinedText(traced, 'traced.json').text);
  assert.deepEqual(joined.size, [512, 640]);
  assert.equal(joined.comment, 'mine');
  assert.deepEqual(joined.zones.map((z) => z.circle || z.rect), [[-2000, -2000, 100], [0, 0, 64, 64], [100, 100, 200, 300]]);
  // Text the reader refuses is refused in build's words, naming the traced file.
  assert.equal(module.joinedText('{"zones": [}', 'traced.json').error, module.build('{"zones": [}', 'traced.json').error);
});

// Refused as `build` refuses it: the module's message is build's line after its program name.
const refused = [
  ['not JSON', '{"zones": [}'],
  ['unknown field', zones(null, [{ rule: 'both', rect: [0, 0, 1, 1], colour: 'red' }])],
  ['bad rule', zones(null, [{ rule: 'mine', rect: [0, 0, 1, 1] }])],
  ['text for a number', zones(null, [{ rule: 'both', circle: [0, '1', 2] }])],
  ['two shapes', zones(null, [{ rule: 'both', circle: [0, 1, 2], rect: [0, 0, 1, 1] }])],
  ['size too large', zones([4097, 10], [])],
  ['marking background', zones(null, [], { background: [255, 0, 0] })],
  ['zone beyond the field', zones([64, 80], [{ rule: 'both', rect: [0, 0, 64, 64] }, { rule: 'own-half', rect: [5000, 0, 6000, 100] }])],
  // At 256 by 320 pixel centres lie at 8, 24, 40, ...: this rect holds none.
  ['zone between pixel centres', zones([256, 320], [{ rule: 'other-half', name: 'sliver', rect: [10, 10, 20, 20] }])],
];
for (const [name, text] of refused) {
  test(`module refuses as fendrake-mask does: ${name}`, async () => {
    const module = await loadModule();
    const file = path.join(scratch, 'bad-' + name.replace(/\W+/g, '-') + '.json');
    fs.writeFileSync(file, text);
    const run = spawnSync(maskTool, ['build', file, '-o', file + '.bmp'], { encoding: 'utf8' });
    assert.equal(run.status, 2);
    const built = module.build(text, file);
    assert.equal(built.bmp, undefined);
    assert.equal(run.stderr, `fendrake-mask: ${built.error}\n`);
    assert.ok(!fs.existsSync(file + '.bmp'));
    // Opened as the document, it is refused in the same words, or builds no mask.
    const opened = module.open(text, file);
    const madeFromDocument = opened.error === undefined ? module.buildDocument() : opened;
    assert.equal(madeFromDocument.error, built.error);
  });
}

// The view: each display pixel as the plug-in reads the built mask at that point.
test('a polygon crosses itself where two edges cross, not where a hole\'s bridge walked there and back passes over another hole', async () => {
  const module = await loadModule();
  const flat = (points) => points.flat();
  // The bridge from (0, 0) to the hole at (100, 100) passes over the hole at 30..70 × 45..55.
  // The holes run the other way round from the outline, as a trace's do.
  const bridged = [[0, 0], [100, 100], [120, 100], [120, 120], [100, 120], [100, 100], [0, 0],
    [30, 45], [70, 45], [70, 55], [30, 55], [30, 45], [0, 0], [0, 200], [200, 200], [200, 0]];
  const rows = [
    ['a bow tie', [[0, 0], [100, 100], [100, 0], [0, 100]], true],
    ['a square with two holes, one bridge passing over the other hole', bridged, false],
    ['the same with one corner of the bridge moved, so it no longer retraces', bridged.map((p, i) => (i === 5 ? [101, 100] : p)), true],
  ];
  for (const [what, points, crosses] of rows) assert.equal(module.measure('polygon', flat(points)).crosses, crosses, what);
  // Walked twice, a bridge adds no area: the square less its holes.
  assert.equal(module.measure('polygon', flat(bridged)).area, 200 * 200 - 20 * 20 - 40 * 10);
});

test('view and probe read the built mask as the plug-in does', async () => {
  const module = await loadModule();
  const text = cases.find(([name]) => name === 'odd size')[1];
  const file = path.join(scratch, 'view.json');
  fs.writeFileSync(file, text);
  execFileSync(maskTool, ['build', file, '-o', file + '.bmp']);
  const bmp = fs.readFileSync(file + '.bmp');
  const width = bmp.readInt32LE(18), height = bmp.readInt32LE(22), stride = Math.ceil((width * 3) / 4) * 4;
  // The native file's pixel, 0xRRGGBB; stored bottom row first, as blue, green, red.
  const nativePixel = (c, r) => bmp.readUIntLE(bmp.readUInt32LE(10) + (height - 1 - r) * stride + c * 3, 3);
  const scale = 8;
  const view = module.view(text, 'z.json', -4096, -5120, scale, 1024, 1280, 0).hits.slice();
  const points = [[-1000, -3000], [500, 2000], [2800, 1700], [-2900, -2100], [0, 0], [4000, -100], [-4090, 5110]];
  let seen = 0;
  for (const [x, y] of points) {
    const i = Math.floor((x + 4096) / scale), j = Math.floor((y + 5120) / scale);
    const probe = module.probe(text, 'z.json', -4096 + (i + 0.5) * scale, -5120 + (j + 0.5) * scale);
    const bits = view[j * 1024 + i];
    assert.equal(probe.argb & 0xffffff, nativePixel(probe.pictureColumn, probe.pictureRow), `colour at ${x}, ${y}`);
    assert.equal(Boolean(bits & 1), probe.blue, `blue at ${x}, ${y}`);
    assert.equal(Boolean(bits & 2), probe.orange, `orange at ${x}, ${y}`);
    seen |= bits;
  }
  assert.equal(seen & 3, 3, 'the points show both teams demolished somewhere');
});
