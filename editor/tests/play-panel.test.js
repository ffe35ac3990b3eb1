// The Play panel in headless Chromium, driven as a player drives it: a car's
// path clicked across a zone with the Play tool, played, and demolished where
// `tarvex-sim run` demolishes it when given the scenario and the mask the
// panel saves; the zone deleted during play plays the match again from tick
// 0, with nobody demolished; a scenario file opened with its mask plays as
// tarvex-sim plays it.

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { repo } = require('./support');
const { openEditor } = require('./browser');

const sim = path.resolve(process.env.FENDRAKE_SIM || path.join(repo, 'build/dev/bin/tarvex-sim'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-play-panel-'));
const ZONES = JSON.stringify({ size: [256, 320], zones: [{ rule: 'both', rect: [-512, -1536, 512, -512] }] });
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

async function click(x, y) {
  const p = await page.evaluate((x, y) => fendrakeEditor.screenOf(x, y), x, y);
  await page.mouse.click(p.x, p.y);
}
async function waitForFile(name) {
  const file = path.join(scratch, name);
  for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
  return file;
}
// Played to its end at 4×, from where it stands: the console and the summary the panel shows.
async function playToEnd() {
  await page.select('#play-rate', '4');
  if ((await page.$eval('#play-play', (b) => b.textContent)) === 'Play') await page.click('#play-play');
  await page.waitForSelector('#play-summary:not([hidden])', { timeout: 60000 });
  return page.evaluate(() => ({
    lines: document.getElementById('play-console').textContent.trim().split('\n').filter(Boolean),
    summary: document.getElementById('play-summary').textContent,
  }));
}
// tarvex-sim's run of a scenario file: its console lines as printed, and its
// summary. The page plays the scenario in /scenario of the module's files,
// and the plug-in names the mask's path there.
function native(file) {
  const run = spawnSync(sim, ['run', file], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const folder = JSON.parse(fs.readFileSync(file, 'utf8')).dataFolder;
  const ours = path.resolve(path.dirname(file), folder), theirs = path.posix.resolve('/scenario', folder);
  const lines = run.stdout.split('\n').filter((l) => l.startsWith('[')).map((l) => l.replaceAll(ours + '/', theirs === '/' ? '/' : theirs + '/'));
  return { lines, summary: run.stdout.slice(run.stdout.indexOf('summary:\n')) };
}

test('a path clicked across a zone is demolished where tarvex-sim demolishes it, and a zone deleted during play plays again', async () => {
  await page.evaluate((text) => fendrakeEditor.load(text), ZONES);
  await page.click('#tool-play');
  await page.type('#play-player', 'Ada');
  await click(0, -3008);
  await click(0, 0);
  await click(1024, 0);
  // The last point dragged: its edge retimed at the path speed.
  const from = await page.evaluate(() => fendrakeEditor.screenOf(1024, 0)), to = await page.evaluate(() => fendrakeEditor.screenOf(1024, -1024));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  const played = await playToEnd();
  const demolished = played.lines.filter((l) => l.includes('Ada is not allowed, DEMOING'));
  assert.ok(demolished.length >= 1, played.lines.join('\n'));

  await page.click('#play-save');
  const scenario = await waitForFile('scenario.json'), mask = await waitForFile('UtopiaStadium_P.bmp');
  fs.mkdirSync(path.join(scratch, 'assets/Fendrake'), { recursive: true });
  fs.renameSync(mask, path.join(scratch, 'assets/Fendrake/UtopiaStadium_P.bmp'));
  const expected = native(scenario);
  assert.deepEqual(played.lines, expected.lines);
  assert.equal(played.summary, expected.summary);
  const [car] = JSON.parse(fs.readFileSync(scenario, 'utf8')).cars;
  assert.deepEqual([car.player, car.team, car.path.map((p) => p.at)], ['Ada', 0, [[0, -3008, 17], [0, 0, 17], [1024, -1024, 17]]]);
  const speed = 1400;  // the panel's path speed, as it starts
  assert.ok(Math.abs(car.path[1].t - 3008 / speed) < 1e-6 && Math.abs(car.path[2].t - car.path[1].t - Math.hypot(1024, 1024) / speed) < 1e-6, JSON.stringify(car.path));

  // Played again, and the zone deleted while it plays: back to tick 0, and nobody is demolished.
  await page.select('#play-rate', '0.25');
  await page.click('#play-play');
  await page.waitForFunction(() => Number(document.getElementById('play-scrub').value) > 0);
  await page.click('#tool-select');
  await click(0, -1024);
  await page.keyboard.press('Delete');
  assert.equal(await page.$eval('#play-scrub', (e) => e.value), '0');
  assert.equal(await page.$eval('#play-console', (e) => e.textContent), '');
  const again = await playToEnd();
  assert.equal(again.lines.filter((l) => l.includes('DEMOING')).length, 0, again.lines.join('\n'));
  assert.match(again.summary, /demolitions: 0/);
});

test('a scenario file opened with its mask plays as tarvex-sim plays it', async () => {
  const file = path.join(repo, 'scenarios/builtin.json');
  const input = await page.$('#play-open');
  await input.uploadFile(file, path.join(repo, 'assets/Fendrake/UtopiaStadium_P.bmp'));
  await page.waitForFunction(() => document.getElementById('play-car-list').children.length === 5);
  const played = await playToEnd();
  const expected = native(file);
  assert.deepEqual(played.lines, expected.lines);
  assert.equal(played.summary, expected.summary);

  // Its camera view: the frame at 5 s, with the strokes tarvex-sim's draw records have.
  const draws = path.join(scratch, 'builtin.draws');
  assert.equal(spawnSync(sim, ['run', file, '--draws', draws]).status, 0);
  const strokes = fs.readFileSync(draws, 'utf8').split('\n').filter((l) => l.includes('"DrawLine"')).length;
  await page.click('#play-camera');
  await page.waitForSelector('#camera:not([hidden]) #camera-canvas:not([hidden])', { timeout: 60000 });
  assert.equal(await page.$eval('#camera-canvas', (c) => c.getAttribute('aria-label')),
    `Frame 0: 5.00 s, tick 600, 1920 × 1080: ${strokes} strokes`);
  await page.click('#camera-close');
  assert.deepEqual(editor.errors, []);
});

// A car driven with the keys for a second: Drive, the up arrow held, Escape.
// Its path starts in the middle of its own half, heads for the other goal and
// gathers speed; the arrow drove the car, not the selection or the view.
test('a car driven with the keys records its path', async () => {
  await page.$eval('#play-player', (e) => { e.value = ''; });
  await page.type('#play-player', 'Di');
  await page.select('#play-team', '0');
  await page.click('#play-add');
  await page.click('#play-drive');
  assert.equal(await page.$eval('#play-drive', (b) => b.getAttribute('aria-pressed')), 'true');
  await page.keyboard.down('ArrowUp');
  await new Promise((r) => setTimeout(r, 1000));
  await page.keyboard.up('ArrowUp');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#play-drive', (b) => b.getAttribute('aria-pressed')), 'false');
  fs.rmSync(path.join(scratch, 'scenario.json'), { force: true });
  await page.click('#play-save');
  const car = JSON.parse(fs.readFileSync(await waitForFile('scenario.json'), 'utf8')).cars.find((c) => c.player === 'Di');
  assert.deepEqual(car.path[0].at, [0, -5120 / 2, 17]);  // the blue half runs from Y = -5120 to 0
  assert.ok(car.path.length >= 3, JSON.stringify(car.path));
  for (let i = 1; i < car.path.length; i++) {
    const [a, b] = [car.path[i - 1], car.path[i]];
    assert.ok(b.t > a.t && b.at[1] > a.at[1] && b.at[0] === 0, JSON.stringify(car.path));
  }
  // Faster at the end than at the start: it gathered speed.
  const speed = (a, b) => (b.at[1] - a.at[1]) / (b.t - a.t);
  assert.ok(speed(car.path.at(-2), car.path.at(-1)) > speed(car.path[0], car.path[1]), JSON.stringify(car.path));
  assert.deepEqual(editor.errors, []);
});
