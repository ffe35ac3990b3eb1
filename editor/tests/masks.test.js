// A mask picture the player already has, opened and traced by the module under node, against the
// native tool on the same file: `openMask` reports what `fendrake-mask check --json` reports, and
// `traceMask` gives the text `fendrake-mask trace` writes, byte for byte, or refuses as it refuses.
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
const { maskTool, loadModule, repo, bmp24 } = require('./support');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-masks-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));


const field = 0x002800, blue = 0x0000ff, red = 0xff0000, both = 0xff00ff;
// Pixels of either rule or both at random, every way they can meet.
function noise(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) >>> 0;
    return [blue, red, both, field, field, field][(state >>> 16) % 6];
  };
}

// Masks written here, then the pictures of the image layer's differential corpus at an odd size
// (each format and variant the layer reads, and files cut short).
const written = [
  ['noise.bmp', bmp24(61, 47, noise(7))],
  ['ring-with-island.bmp', bmp24(33, 29, (x, y) => {
    const ring = x > 2 && x < 30 && y > 2 && y < 26 && !(x > 6 && x < 26 && y > 6 && y < 22);
    return ring || (x > 12 && x < 20 && y > 12 && y < 16) ? blue : x === y ? red : field;
  })],
  ['specks.bmp', bmp24(300, 80, (x, y) => (x < 120 && y < 40 && x % 2 === 0 && y % 2 === 0 ? red : field))],
  ['not-a-picture.bmp', Buffer.from('BM but nothing after')],
];
const corpus = (folder) =>
  fs.readdirSync(path.join(repo, folder)).filter((name) => /\.(bmp|png|gif|jpg)$/.test(name) && !/16x12/.test(name))
    .map((name) => path.join(repo, folder, name));
const files = [
  path.join(repo, 'assets/Fendrake/UtopiaStadium_P.bmp'),
  ...written.map(([name, bytes]) => {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    return file;
  }),
  ...corpus('tests/differential/corpus'),
];

// The module's picture libraries are built from Debian's sources, of the installed -dev packages'
// versions or, when a version's source is not to be had, the nearest one that is; the native tool
// links the installed packages. These tests are what shows whether the two decode alike, and a
// difference names both sides' versions.
function libraryVersions() {
  const file = path.join(repo, '.deps/web/versions');
  const built = fs.existsSync(file)
    ? fs.readFileSync(file, 'utf8').trim().split('\n').map((line) => line.split(' '))
    : [];
  const module = built.length
    ? built.map(([, , source, version]) => `${source} ${version}`).join(', ')
    : `unknown (${path.relative(repo, file)} is missing)`;
  const devs = built.length ? built.map(([dev]) => dev) : ['zlib1g-dev', 'libpng-dev', 'libjpeg62-turbo-dev', 'libgif-dev'];
  const installed = spawnSync('dpkg-query', ['-W', '-f=${Package} ${source:Package} ${source:Version}\n', ...devs],
    { encoding: 'utf8' }).stdout.trim().split('\n').map((line) => line.split(' '))
    .sort((a, b) => devs.indexOf(a[0]) - devs.indexOf(b[0]));
  const native = installed.map(([dev, source, version]) => `${source} ${version} (${dev})`).join(', ');
  const same = built.length > 0 && built.every(([, , source, version]) =>
    installed.some(([, s, v]) => s === source && v === version));
  return { same, text: `the module's picture libraries are built from ${module}; the native fendrake-mask's are ${native}` };
}
const versions = libraryVersions();
if (!versions.same) console.log(`${versions.text}: the tests below show whether they decode alike`);

for (const file of files) {
  const name = path.relative(repo, file).startsWith('..') ? path.basename(file) : path.relative(repo, file);
  test(`module and fendrake-mask agree on ${name}`, async () => {
    try {
      await moduleAndToolAgree(file);
    } catch (error) {
      throw new Error(`the module and fendrake-mask differ on ${name}: ${versions.text}\n${error.message}`,
        { cause: error });
    }
  });
}

// The same report and the same trace, or the same refusal, from the module and the tool.
async function moduleAndToolAgree(file) {
  const module = await loadModule();
  const bytes = new Uint8Array(fs.readFileSync(file));

  const check = spawnSync(maskTool, ['check', '--json', file], { encoding: 'utf8' });
  const opened = module.openMask(bytes, file);
  assert.equal(opened.error, undefined);
  const { descriptions, ...report } = JSON.parse(opened.json);
  assert.deepEqual(report, JSON.parse(check.stdout));
  assert.equal(opened.opened, report.decodable);
  assert.equal(descriptions.length, report.problems.length);

  const zones = path.join(scratch, `${path.basename(file)}.zones.json`);
  fs.rmSync(zones, { force: true });
  const traced = spawnSync(maskTool, ['trace', file, '-o', zones], { encoding: 'utf8' });
  const module_ = module.traceMask(bytes, file);
  if (traced.status === 0) {
    assert.equal(module_.error, undefined);
    assert.equal(module_.text, fs.readFileSync(zones, 'utf8'));
  } else {
    // Refused alike: the tool's line is the module's message after the program's name.
    assert.ok(module_.error, 'the module traced what the tool refused');
    assert.ok(traced.stderr.startsWith(`fendrake-mask: ${module_.error}`), `${traced.stderr}\n${module_.error}`);
    assert.equal(fs.existsSync(zones), false);
  }
}

test('the module views and probes the opened mask as the plug-in reads it, one quarter mirrored into four', async () => {
  const module = await loadModule();
  // 512 by 640: 8 world units a pixel. Blue (own-half) at pixel (10, 20), red at (100, 200), both at (300, 500).
  const mask = bmp24(512, 640, (x, y) =>
    x === 10 && y === 20 ? blue : x === 100 && y === 200 ? red : x === 300 && y === 500 ? both : field);
  assert.equal(module.openMask(new Uint8Array(mask), 'probe.bmp').opened, true);
  const probes = [
    // [world X, Y, blue car demolished, orange car demolished]: the blue team's home is Y < 0.
    [84, 164, false, true], [-84, 164, false, true], [84, -164, true, false], [-84, -164, true, false],
    [804, 1604, true, false], [-804, -1604, false, true],
    [2404, 4004, true, true], [-2404, 4004, true, true], [2404, -4004, true, true],
    [44, 44, false, false], [5000, 100, false, false],
  ];
  for (const [x, y, blueCar, orangeCar] of probes) {
    const answer = module.maskProbe(x, y);
    assert.deepEqual([answer.blue, answer.orange], [blueCar, orangeCar], `at ${x}, ${y}`);
  }
  // A view of the whole field, 64 world units a pixel: the both-rules pixel shows in all four quarters.
  const view = module.maskView(-4096, -5120, 8, 1024, 1280, 0);
  const at = (x, y) => view.hits[Math.floor((y + 5120) / 8) * 1024 + Math.floor((x + 4096) / 8)];
  for (const [x, y] of [[2404, 4004], [-2404, 4004], [2404, -4004], [-2404, -4004]]) assert.equal(at(x, y) & 3, 3);
  assert.equal(at(44, 44) & 3, 0);
});

test('a file over the size the editor opens is refused with the reason, and the mask opened stays', async () => {
  const module = await loadModule();
  assert.equal(module.openMask(new Uint8Array(bmp24(8, 8, () => blue)), 'small.bmp').opened, true);
  const large = new Uint8Array(100_000_001);
  large.set(Buffer.from('BM'));
  for (const call of ['openMask', 'traceMask']) {
    const refused = module[call](large, 'large.bmp');
    assert.match(refused.error, /^large\.bmp: the file is 100000001 bytes, more than the 100 MB the editor opens$/);
  }
  // Blue marks own-half zones: an orange car at home (Y > 0) is demolished there.
  assert.equal(module.maskProbe(4, 4).orange, true);
});
