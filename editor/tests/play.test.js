// A scenario played in the module by playScenario and by the native
// `tarvex-sim run` gives the same console, draw records and summary, byte for
// byte, and a refused scenario the same message: every scenario of scenarios/
// and those of tests/data/play/, with their data, all in one module instance,
// one play after another.
//
//   FENDRAKE_SIM=build/dev/bin/tarvex-sim FENDRAKE_MODULE=build/web/bin/fendrake-editor-module.js \
//     node --test editor/tests/play.test.js

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { loadModule, repo } = require('./support');

const sim = path.resolve(process.env.FENDRAKE_SIM || path.join(repo, 'build/dev/bin/tarvex-sim'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-play-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// Every file under `folder`, by its path from `from`.
function filesUnder(folder, from) {
  const files = {};
  for (const entry of fs.readdirSync(folder, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    files[path.relative(from, file)] = fs.readFileSync(file);
  }
  return files;
}

// Each scenario with the files the page is given beside it. The scenarios of
// scenarios/ take the repository's root as their data folder, with the sample mask.
const examples = path.join(repo, 'scenarios');
const ours = path.join(repo, 'tests/data/play');
const cases = [
  ...fs.readdirSync(examples).filter((f) => f.endsWith('.json')).map((f) => ({
    file: path.join(examples, f),
    files: { '../assets/Fendrake/UtopiaStadium_P.bmp': fs.readFileSync(path.join(repo, 'assets/Fendrake/UtopiaStadium_P.bmp')) },
  })),
  ...fs.readdirSync(ours).filter((f) => f.endsWith('.json')).map((f) => ({
    file: path.join(ours, f), files: filesUnder(path.join(ours, 'assets'), ours),
  })),
];

// tarvex-sim's run of the scenario: with --console and --draws for those files,
// and on its own for the summary it prints when it writes no file.
function native(file) {
  const out = path.join(scratch, path.basename(file, '.json'));
  const written = spawnSync(sim, ['run', file, '--console', out + '.console', '--draws', out + '.draws'], { encoding: 'utf8' });
  const plain = spawnSync(sim, ['run', file], { encoding: 'utf8' });
  assert.equal(plain.status, written.status, plain.stderr);
  if (plain.status !== 0) return { status: plain.status, stderr: plain.stderr };
  return {
    console: fs.readFileSync(out + '.console'),
    draws: fs.readFileSync(out + '.draws'),
    summary: plain.stdout.slice(plain.stdout.indexOf('summary:\n')),
  };
}

for (const { file, files } of cases) {
  test(`playScenario and tarvex-sim agree: ${path.relative(repo, file)}`, async () => {
    const module = await loadModule();
    const expected = native(file);
    const played = module.playScenario(fs.readFileSync(file, 'utf8'), files,
      { folder: path.dirname(file), name: path.basename(file) });
    if (expected.status !== undefined) {
      assert.equal(expected.status, 1);
      assert.equal(played.console, undefined);
      assert.equal(expected.stderr, `tarvex-sim: error: ${played.error}\n`);
      return;
    }
    assert.equal(played.error, undefined);
    assert.ok(Buffer.from(played.console).equals(expected.console), 'the console differs');
    assert.ok(Buffer.from(played.draws).equals(expected.draws), 'the draw records differ');
    assert.equal(played.summary, expected.summary);
  });
}

// Without a folder the files go under /scenario, and the paths the console
// names start there; the files of one play are gone at the next.
test('playScenario places the files under /scenario by default, for one play only', async () => {
  const module = await loadModule();
  const file = path.join(ours, 'respawn-at-once.json');
  const text = fs.readFileSync(file, 'utf8');
  const expected = native(file).console.toString().replaceAll(ours + '/', '/scenario/');
  const played = module.playScenario(text, filesUnder(path.join(ours, 'assets'), ours), {});
  assert.equal(played.error, undefined);
  assert.equal(played.console, expected);
  assert.match(played.console, /^Attempting to load image at \/scenario\/assets\/Fendrake\/UtopiaStadium_P\.bmp$/m);
  // The same scenario with no files: the mask of the play before is not found.
  const alone = module.playScenario(text, {}, {});
  assert.match(alone.console, /^No map image found!$/m);
  assert.doesNotMatch(alone.console, /Attempting to load image/);
});

test('playScenario refuses files it cannot place', async () => {
  const module = await loadModule();
  const rows = [
    [{ '/etc/mask.bmp': new Uint8Array(1) }, /^files: "\/etc\/mask\.bmp" is not a path from the scenario file's folder$/],
    [{ 'assets/mask.bmp': 'not bytes' }, /^files\["assets\/mask\.bmp"\]: expected bytes/],
  ];
  for (const [files, message] of rows) assert.match(module.playScenario('{}', files, {}).error, message);
  // The module's own files are never written over, nor taken away after.
  assert.match(module.playScenario('{}', { null: new Uint8Array(1) }, { folder: '/dev' }).error, /^files: \/dev\/null is one of the module's own files$/);
  assert.match(module.playScenario('{}', { '../dev/null': new Uint8Array(1) }, {}).error, /^files: \/dev\/null is one of the module's own files$/);
  assert.match(module.playScenario('{}', {}, { folder: 'relative' }).error, /^folder: "relative" is not an absolute path$/);
});

// The page's call is the module's: in Chromium, the same bytes as tarvex-sim,
// with the default folder, and a refusal thrown with tarvex-sim's message.
test('the page plays a scenario as tarvex-sim does, and throws its refusal', async () => {
  const { openEditor } = require('./browser');
  const file = path.join(ours, 'overlay-overhead.json');
  const expected = native(file);
  const refusal = native(path.join(ours, 'refused-frame.json')).stderr;
  const files = Object.fromEntries(Object.entries(filesUnder(path.join(ours, 'assets'), ours)).map(([p, b]) => [p, [...b]]));
  const editor = await openEditor();
  try {
    // The draw records come back as their SHA-256: megabytes of them need not cross to node.
    const played = await editor.page.evaluate(async (text, given) => {
      const files = Object.fromEntries(Object.entries(given).map(([p, b]) => [p, new Uint8Array(b)]));
      const { console, draws, summary } = fendrakeEditor.playScenario(text, files);
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', draws));
      return { console, draws: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), summary };
    }, fs.readFileSync(file, 'utf8'), files);
    assert.equal(played.console, expected.console.toString().replaceAll(ours + '/', '/scenario/'));
    assert.equal(played.draws, require('node:crypto').createHash('sha256').update(expected.draws).digest('hex'));
    assert.equal(played.summary, expected.summary);
    const thrown = await editor.page.evaluate((text) => {
      try { fendrakeEditor.playScenario(text, {}, { name: 'refused-frame.json' }); } catch (e) { return e.message; }
      return null;
    }, fs.readFileSync(path.join(ours, 'refused-frame.json'), 'utf8'));
    assert.equal(refusal, `tarvex-sim: error: ${thrown}\n`.replace('/scenario/', ours + '/'));
    assert.deepEqual(editor.errors, []);
  } finally {
    await editor.close();
  }
});

// The page keeps a play's draw records whole: a scenario whose records pass
// 256 MiB (the built-in frame, 3.3 MB of records, drawn 90 times) is refused,
// saying so, at the frame that would pass them, and the module plays on after it.
test('playScenario refuses draw records past 256 MiB and plays the next scenario', async () => {
  const module = await loadModule();
  const scenario = JSON.parse(fs.readFileSync(path.join(examples, 'builtin.json'), 'utf8'));
  scenario.frames = Array.from({ length: 90 }, (_, i) => i / 10);
  const files = { '../assets/Fendrake/UtopiaStadium_P.bmp': fs.readFileSync(path.join(repo, 'assets/Fendrake/UtopiaStadium_P.bmp')) };
  const refused = module.playScenario(JSON.stringify(scenario), files, {});
  assert.equal(refused.console, undefined);
  assert.match(refused.error, /draw records pass 256 MiB, more than the page keeps; draw fewer frames, or play it with tarvex-sim run --draws FILE/);
  scenario.frames = [5];
  const played = module.playScenario(JSON.stringify(scenario), files, {});
  assert.equal(played.error, undefined);
  assert.match(played.summary, /^ {2}demolitions: 6$/m);
});

// playMatch, the Play panel's call, plays through the same code into a
// timeline: its lines are those tarvex-sim prints, its demolitions those of
// --report, each car back on the field when the respawn rule says, and the
// chunks told as it grows join into the whole.
test('playMatch gives the timeline of tarvex-sim\'s match', async () => {
  const module = await loadModule();
  for (const { file, files } of cases) {
    const report = path.join(scratch, 'timeline-report.json');
    const run = spawnSync(sim, ['run', file, '--report', report], { encoding: 'utf8' });
    if (run.status !== 0) continue;
    const text = fs.readFileSync(file, 'utf8'), scenario = JSON.parse(text), name = path.relative(repo, file);
    const chunks = [];
    const timeline = module.playMatch(text, files, { folder: path.dirname(file), name: path.basename(file), every: 100, progress: (c) => chunks.push(c) });
    assert.equal(timeline.error, undefined, name);
    assert.deepEqual(timeline.lines.map((l) => l.text), run.stdout.split('\n').filter((l) => l.startsWith('[')), name);
    assert.ok(timeline.lines.every((l) => l.tick === Math.round(l.time * timeline.ticksPerSecond)), name);
    const reported = JSON.parse(fs.readFileSync(report, 'utf8')).demolitions;
    assert.deepEqual(timeline.demolitions.map((d) => [d.car, d.tick]), reported.map((d) => [d.car, d.tick]), name);
    const respawn = Math.max(1, Math.round((scenario.respawnSeconds ?? 3) * timeline.ticksPerSecond));
    const backs = timeline.offField.map((o) => [o.car, o.from, o.back]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const wanted = timeline.demolitions.map((d) => [d.car, d.tick, Math.min(timeline.ticks, d.tick + respawn)]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    assert.deepEqual(backs, wanted, name);
    assert.equal(timeline.summary, native(file).summary, name);
    // The chunks, joined, are the timeline; `played` grows to the tick count, the summary comes last.
    assert.deepEqual(chunks.flatMap((c) => c.lines), timeline.lines, name);
    assert.deepEqual(chunks.flatMap((c) => c.demolitions), timeline.demolitions, name);
    assert.deepEqual(chunks.flatMap((c) => c.offField), timeline.offField, name);
    assert.ok(chunks.every((c, i) => !i || c.played > chunks[i - 1].played) && chunks.at(-1).played === timeline.ticks, name);
    assert.deepEqual(chunks.map((c) => c.summary !== undefined), chunks.map((c, i) => i === chunks.length - 1), name);
  }
  assert.deepEqual(Array.from(module.pathPosition([0, 0, -3000, 17, 5, 900, -4800, 17], 2.5)), [450, -3900, 17]);
});
