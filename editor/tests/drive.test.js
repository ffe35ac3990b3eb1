// A car driven live records a scenario car's path: keys held in Chromium
// while recording move the car the way they say, and take nothing from the
// page (no nudge of the selected zone); keys pressed when not recording
// drive nothing and act as before. The motion and the thinning of its
// samples are stepped with a fixed time step under node.

'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openEditor } = require('./browser');
const { repo } = require('./support');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ZONES = '{"zones": [{"rule": "own-half", "rect": [-512, -512, 512, 512]}]}';

// drive.js's own code, imported as the page imports it: it imports nothing.
let drive;
before(async () => {
  const source = fs.readFileSync(path.join(repo, 'editor/page/drive.js'), 'utf8');
  drive = await import('data:text/javascript;base64,' + Buffer.from(source).toString('base64'));
});

// Runs `seconds` of one input from `car`, a step at a time; the car at the end.
function run(car, input, seconds, field, dt = 1 / 60) {
  for (let t = 0; t < seconds - dt / 2; t += dt) car = drive.driveStep(car, input, dt, field);
  return car;
}
const still = (x, y, heading = 0) => ({ x, y, heading, speed: 0, steer: 0 });

test('the motion: speeds up to the top speed, brakes and backs, turns only when rolling, keeps to the field', () => {
  const field = drive.fieldOf(4096, 5120);
  const flat = run(still(-4000, 0), { throttle: 1, steer: 0 }, 4, field);
  assert.equal(flat.speed, drive.TOP_SPEED);
  assert.equal(flat.heading, 0);
  assert.ok(flat.y === 0 && flat.x > -4000 + drive.TOP_SPEED, `straight along +X: ${flat.x}, ${flat.y}`);
  // Back held from full speed: a stop well within a second, then backwards, no faster than reverse.
  const braked = run(flat, { throttle: -1, steer: 0 }, 0.5, field);
  assert.ok(braked.speed <= 0, `stopped by then: ${braked.speed}`);
  const backing = run(braked, { throttle: -1, steer: 0 }, 3, field);
  assert.equal(backing.speed, -drive.REVERSE_SPEED);
  // Let go, it rolls to a stop.
  assert.equal(run(flat, { throttle: 0, steer: 0 }, 4, field).speed, 0);
  // Steering without moving turns nothing; rolling right turns the heading up (clockwise on the field).
  assert.equal(run(still(0, 0, 1), { throttle: 0, steer: 1 }, 1, field).heading, 1);
  const right = run(still(0, 0), { throttle: 1, steer: 1 }, 1, field);
  assert.ok(right.heading > 0.5 && right.y > 0, `turned right: ${right.heading}`);
  assert.ok(run(still(0, 0), { throttle: 1, steer: -1 }, 1, field).heading < -0.5);
  // The walls: a side, an end line beside the goal, and the goal's mouth, which lets the car in.
  // Head on, the car stops at the wall (a rounding's worth of speed left along it).
  const stopped = (c) => Math.abs(c.speed) < 1e-6;
  const rows = [
    ['side wall', still(3900, 0), 0, (c) => c.x === 4096 && stopped(c)],
    ['end line beside the goal', still(2000, 5000), Math.PI / 2, (c) => c.y === 5120 && stopped(c)],
    ['into the goal', still(0, 5000), Math.PI / 2, (c) => c.y === 5120 + 880 && stopped(c)],
    // At a slant it scrapes along the wall, slower, and goes on.
    ['along a wall', still(3900, 0), 0.6, (c) => c.x === 4096 && c.y > 800 && c.speed > 0 && c.speed < drive.TOP_SPEED * 0.7],
  ];
  for (const [name, from, heading, ok] of rows) {
    const end = run({ ...from, heading }, { throttle: 1, steer: 0 }, 3, field);
    assert.ok(ok(end), `${name}: ${JSON.stringify(end)}`);
  }
});

test('the samples thinned: a few points a second straight, more in a turn, none while standing', () => {
  const field = drive.fieldOf(4096, 5120), dt = 1 / 60;
  const recorder = new drive.PathRecorder([-4000, -1000, 17], 0);
  let car = still(-4000, -1000), t = 0;
  const phases = [[{ throttle: 1, steer: 0 }, 4], [{ throttle: 0, steer: 0 }, 6], [{ throttle: 1, steer: 1 }, 2]];
  const kept = [];
  for (const [input, seconds] of phases) {
    const before = recorder.path.length;
    for (let s = 0; s < seconds - dt / 2; s += dt) {
      car = drive.driveStep(car, input, dt, field);
      t += dt;
      recorder.add(t, car.x, car.y, car.heading);
    }
    kept.push(recorder.path.length - before);
  }
  const path = recorder.finish(t, car.x, car.y, car.heading);
  // 4 s straight at 4 a second; the roll to a stop, then standing still for seconds, adds no more
  // than the roll did, plus the moment it moved off; the turn keeps a point each 0.2 radians.
  assert.ok(kept[0] >= 14 && kept[0] <= 17, `straight: ${kept[0]}`);
  assert.ok(kept[1] <= 14, `rolling and standing: ${kept[1]}`);
  assert.ok(kept[2] >= 12 && kept[2] <= 30, `turning: ${kept[2]}`);
  assert.deepEqual(path[0], { t: 0, at: [-4000, -1000, 17] });
  for (let i = 1; i < path.length; ++i) assert.ok(path[i].t > path[i - 1].t, `times increase at ${i}`);
  assert.ok(path.every((p) => p.at[2] === 17));
  // The point where the car moved off after standing: the same place as the one before it.
  const left = path.findIndex((p, i) => i > 0 && p.at[0] === path[i - 1].at[0] && p.at[1] === path[i - 1].at[1]);
  assert.ok(left > 0 && path[left].t - path[left - 1].t > 2, 'the stop is kept as two points at one place');
  assert.deepEqual(path[path.length - 1].at.slice(0, 2), [Math.round(car.x * 10) / 10, Math.round(car.y * 10) / 10]);
});

let editor, page;
before(async () => {
  editor = await openEditor();
  page = editor.page;
  await page.evaluate((zones) => fendrakeEditor.load(zones), ZONES);
});
after(() => editor.close());

async function holdKeys(steps) {
  for (const [keys, ms] of steps) {
    for (const key of keys) await page.keyboard.down(key);
    await sleep(ms);
  }
  for (const [keys] of steps) for (const key of keys) await page.keyboard.up(key);
}
const zonesText = () => page.evaluate(() => fendrakeEditor.zonesText());

// Facing +Y (down the editor's field), the car's right hand is -X.
const rows = [
  { name: 'arrows', forward: 'ArrowUp', turn: 'ArrowRight', side: -1 },
  { name: 'WASD', forward: 'KeyW', turn: 'KeyA', side: 1 },
];
for (const { name, forward, turn, side } of rows) {
  test(`${name} held while recording drive forward, then turn; the page hears none of them`, async () => {
    // The zone selected: an arrow not held by the drive would nudge it.
    await page.click('#field');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    const zonesBefore = await zonesText();
    await page.evaluate(() => {
      window.moves = [];
      window.drive = fendrakeEditor.drive({
        from: [100, -3000, 17], heading: Math.PI / 2,
        onMove: (at, heading) => window.moves.push([...at, heading]),
        onDone: (p) => { window.path = p; },
      });
    });
    await holdKeys([[[forward], 1000], [[turn], 700]]);
    await page.keyboard.press('Escape');
    const { path, moves, recording } = await page.evaluate(() => ({ path: window.path, moves: window.moves.length, recording: window.drive.recording }));
    assert.equal(recording, false, 'Escape ended the drive');
    assert.equal(await zonesText(), zonesBefore, 'no key nudged the zone');
    assert.deepEqual(path[0], { t: 0, at: [100, -3000, 17] });
    for (let i = 1; i < path.length; ++i) assert.ok(path[i].t > path[i - 1].t, `times increase at ${i}`);
    const end = path[path.length - 1];
    assert.ok(end.t > 1.2 && end.t < 3, `about the time the keys were held: ${end.t}`);
    // A second ahead first: straight along +Y, hundreds of units; then round to the car's right
    // (or left): off to that side, still going on along +Y.
    const straight = path.slice(0, path.findIndex((p) => p.at[0] !== 100));
    assert.ok(straight.length >= 3 && straight[straight.length - 1].at[1] > -3000 + 300, JSON.stringify(path));
    assert.ok((end.at[0] - 100) * side > 50, `turned to the side: ${end.at}`);
    assert.ok(end.at[1] > straight[straight.length - 1].at[1]);
    assert.ok(path.length * 2 < moves, `thinned: ${path.length} points of ${moves} frames`);
    // Not recording, the keys drive nothing, and the arrows nudge the zone as before.
    await holdKeys([[[forward], 200]]);
    assert.equal(await page.evaluate(() => window.moves.length), moves);
    if (forward === 'ArrowUp') assert.notEqual(await zonesText(), zonesBefore, 'the arrows nudge again');
    await page.evaluate((zones) => fendrakeEditor.load(zones), ZONES);
    assert.deepEqual(editor.errors, []);
  });
}

test('stop() ends a drive as Escape does, with the path; a new drive ends the one under way', async () => {
  const ended = await page.evaluate(() => {
    const done = [];
    const first = fendrakeEditor.drive({ from: [0, 0, 17], onDone: (p) => done.push(['first', p.length]) });
    fendrakeEditor.drive({ from: [5, 5, 17], onDone: (p) => done.push(['second', p.length]) }).stop();
    return { done, first: first.recording };
  });
  assert.deepEqual(ended, { done: [['first', 1], ['second', 1]], first: false });
});

// Chromium has no gamepad here: the page is handed one, as navigator.getGamepads() hands it in the
// standard mapping (its left stick a little right, the right trigger held).
test('a gamepad drives too: the right trigger ahead, the left stick steering', async () => {
  const path = await page.evaluate(async () => {
    const buttons = Array.from({ length: 17 }, () => ({ value: 0, pressed: false }));
    buttons[7] = { value: 1, pressed: true };
    const pad = { id: 'test pad', mapping: 'standard', connected: true, axes: [0.6, 0, 0, 0], buttons };
    const real = navigator.getGamepads;
    navigator.getGamepads = () => [null, pad];
    try {
      const drive = fendrakeEditor.drive({ from: [0, 0, 17], heading: 0 });
      await new Promise((resolve) => setTimeout(resolve, 800));
      return drive.stop();
    } finally {
      navigator.getGamepads = real;
    }
  });
  const end = path[path.length - 1];
  // Heading +X, a right turn bends towards +Y.
  assert.ok(end.at[0] > 100 && end.at[1] > 5, `ahead and to the right: ${end.at}`);
});
