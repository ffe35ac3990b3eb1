// The Play panel: cars of a match against the mask being made, played by the
// stand-in host and the plug-in in the module, as `tarvex-sim run` plays
// them. The match is computed in a worker (playworker.js) into a timeline,
// told as it grows; the page's clock runs over it (ticks += seconds ×
// speed × ticks a second) and draws each frame what the timeline says of that
// tick: the cars where their paths put them unless they are off the field,
// the demolitions so far, the console lines so far. Any change (the zones,
// the mask shown, a car, a setting) throws the match away and plays it again
// from tick 0: what is shown is always the match of what is on screen.

import { $, message } from './dom.js';
import { module, facts, onChange } from './document.js';
import { ui, setUi, maskShown } from './ui.js';
import { askFrame, overlayPoint, paintOverlay } from './view.js';
import { openMask } from './masks.js';
import { playInWorker, drawsInWorker } from './playworker.js';
import { startDriving, fieldOf, CAR_HEIGHT } from './drive.js';
import { parseDrawRecords, showCamera } from './camera.js';
import { addCar, setCars, TEAM_COLOURS } from './playtool.js';
import { download } from './files.js';

export const RATES = [0.25, 0.5, 1, 2, 4];
// A change that comes with others (a drag's steps) is played once they pause this long.
const RESTART_QUIET_MS = 150;
// How often the worker tells the match's progress, in ticks of the match.
const CHUNK_TICKS = 600;
// Screen pixels of what the field shows of the match: a demolition's cross, a car's label beside it.
const DEMOLITION_MARK_PX = 5, LABEL_INSET_PX = 9, LABEL_RISE_PX = 4, CAR_RADIUS_PX = 5;
const MS_PER_SECOND = 1e3;

let stopWorker = null, run = 0, clockAsked = 0, lastNow = 0, restartTimer = 0;
// What the shown timeline's lookups need, made once per timeline.
const offSpans = new WeakMap();
const flatPaths = new WeakMap();

// The scenario's fields the panel does not show, from the scenario opened.
function base() { return ui.play.base || {}; }
function settings() {
  const out = {};
  document.querySelectorAll('#play-settings input[data-setting]').forEach((box) => { out[box.dataset.setting] = box.checked; });
  return out;
}
// The scenario as played and saved: its data folder holds the mask at `maskPath`.
export function scenarioObject(dataFolder = base().dataFolder ?? '.') {
  return { ...base(), dataFolder, seconds: Number($('play-seconds').value), settings: settings(), cars: ui.play.cars };
}
function maskPath(dataFolder) { return `${dataFolder}/assets/Fendrake/${facts.maskFileName}`.replace(/^\.\//, ''); }
async function maskBytes() {
  if (maskShown()) {
    const reply = await ui.mask.worker.ask('bytes');
    return reply.bytes ? { bytes: reply.bytes } : { error: reply.error || 'the opened mask is gone' };
  }
  const built = module.buildDocument();
  return built.error !== undefined ? { error: built.error } : { bytes: new Uint8Array(built.bmp) };
}

// The files of a play of `scenario`: the opened scenario's, and the mask shown or built in its place.
async function playFiles(scenario) {
  const mask = await maskBytes();
  if (mask.error) return { error: `No mask to play against: ${mask.error}` };
  const files = { ...(ui.play.files || {}) };
  for (const [path, bytes] of Object.entries(files)) files[path] = bytes.slice();
  files[maskPath(scenario.dataFolder)] = mask.bytes;
  return files;
}

// --- the match ---------------------------------------------------------------------------------
// Each start is a run of its own: what an ended run still tells is not heard.
function stopMatch() { ++run; if (stopWorker) stopWorker(); stopWorker = null; }
// Plays the match again from tick 0 with what is on screen now.
export async function startMatch() {
  stopMatch();
  setUi({ play: { timeline: null, tick: 0, computing: true, refused: '' } });
  show();
  const mine = run, stamp = Symbol('match');
  const scenario = scenarioObject(), files = await playFiles(scenario);
  if (mine !== run) return;  // stopped, or started again, meanwhile
  if (files.error) { refuse(files.error); return; }
  stopWorker = playInWorker(JSON.stringify(scenario), files, CHUNK_TICKS, {
    chunk: (part) => { if (mine === run) grow(part, stamp); },
    done: (why) => {
      if (mine !== run) return;
      setUi({ play: { computing: false } });
      if (why) refuse(why);
      show();
    },
  });
}
function refuse(why) {
  stopMatch();
  setUi({ play: { computing: false, playing: false, refused: why } });
  message(`The match was not played: ${why}`);
  show();
}
function grow(part, stamp) {
  const was = ui.play.timeline;
  const joined = !was ? { ...part, stamp } : {
    ...was, played: part.played, summary: part.summary,
    lines: was.lines.concat(part.lines), demolitions: was.demolitions.concat(part.demolitions), offField: was.offField.concat(part.offField),
  };
  for (const key of ['lines', 'demolitions', 'offField']) Object.freeze(joined[key]);
  setUi({ play: { timeline: Object.freeze(joined) } });
  show();
  if (ui.play.playing) runClock();
}
// After a change: the match played again, at once if one was shown.
function restart() {
  if (!ui.play.timeline && !ui.play.computing) return;
  clearTimeout(restartTimer);
  stopMatch();
  setUi({ play: { timeline: null, tick: 0 } });
  show();
  restartTimer = setTimeout(startMatch, RESTART_QUIET_MS);
}

// For each car, the ticks it is off the field: [from, back), back Infinity
// while the timeline has not seen it back yet.
function spansOf(timeline) {
  let spans = offSpans.get(timeline);
  if (spans) return spans;
  spans = ui.play.cars.map(() => []);
  const back = new Map(timeline.offField.map((o) => [`${o.car} ${o.from}`, o.back]));
  for (const d of timeline.demolitions) if (spans[d.car]) spans[d.car].push([d.tick, back.get(`${d.car} ${d.tick}`) ?? Infinity]);
  offSpans.set(timeline, spans);
  return spans;
}
// Whether car i is on the field at `tick`: demolished in tick d, it is still
// drawn there (where the mark is) and gone from d + 1 until it is back.
function onField(timeline, i, tick) { return !spansOf(timeline)[i].some(([from, back]) => tick > from && tick < back); }
function flatPath(car) {
  let flat = flatPaths.get(car);
  if (!flat) { flat = new Float64Array(car.path.flatMap((p) => [p.t, ...p.at])); flatPaths.set(car, flat); }
  return flat;
}

// --- the clock ---------------------------------------------------------------------------------
function shownTick() { return Math.floor(ui.play.tick); }
function computedTicks() { const t = ui.play.timeline; return t ? t.played : 0; }
function runClock() {
  if (clockAsked) return;
  lastNow = performance.now();
  clockAsked = requestAnimationFrame(clockFrame);
}
function clockFrame(now) {
  clockAsked = 0;
  performance.mark('play-frame-start');
  clockStep(now);
  performance.measure('play-frame', 'play-frame-start');
}
function clockStep(now) {
  if (!ui.play.playing) return;
  const timeline = ui.play.timeline;
  if (!timeline) { runClock(); return; }
  const ticks = ui.play.tick + ((now - lastNow) / MS_PER_SECOND) * ui.play.rate * timeline.ticksPerSecond;
  lastNow = now;
  const ended = timeline.played >= timeline.ticks && ticks >= timeline.ticks;
  // Ahead of the worker, the clock waits for it.
  setUi({ play: { tick: Math.min(ticks, timeline.played), playing: !ended } });
  show();
  if (!ended) clockAsked = requestAnimationFrame(clockFrame);
}
// A scrub's work, marked as the clock's is.
function scrubbed() {
  performance.mark('play-scrub-start');
  scrub();
  performance.measure('play-scrub', 'play-scrub-start');
}
function playPause() {
  if (ui.play.playing) { setUi({ play: { playing: false } }); show(); return; }
  const timeline = ui.play.timeline;
  if (timeline && timeline.played >= timeline.ticks && shownTick() >= timeline.ticks) setUi({ play: { tick: 0 } });
  setUi({ play: { playing: true } });
  if (!timeline && !ui.play.computing) startMatch();
  runClock();
  show();
}
function stepTick() {
  setUi({ play: { playing: false } });
  if (!ui.play.timeline && !ui.play.computing) { startMatch(); return; }
  setUi({ play: { tick: Math.min(shownTick() + 1, computedTicks()) } });
  show();
}
function scrub() {
  if (!ui.play.timeline && !ui.play.computing) startMatch();
  setUi({ play: { tick: Math.min(Number($('play-scrub').value), computedTicks()) } });
  show();
}

// --- what the panel shows ------------------------------------------------------------------------
let linesShown = -1, shownStamp = null;
// Lines up to the tick shown: found by halving, as they come in tick order.
function linesUpTo(lines, tick) {
  let lo = 0, hi = lines.length;
  while (lo < hi) { const mid = (lo + hi) >> 1; if (lines[mid].tick <= tick) lo = mid + 1; else hi = mid; }
  return lo;
}
export function show() {
  const play = ui.play, timeline = play.timeline, tick = shownTick();
  $('play-play').textContent = play.playing ? 'Pause' : 'Play';
  $('play-play').setAttribute('aria-pressed', String(play.playing));
  const scrubber = $('play-scrub');
  scrubber.max = String(timeline ? timeline.ticks : 0);
  scrubber.value = String(tick);
  const perSecond = timeline ? timeline.ticksPerSecond : 1;
  $('play-time').textContent = timeline ? `${(tick / perSecond).toFixed(2)} s of ${(timeline.ticks / perSecond).toFixed(2)} s, tick ${tick}` : '';
  $('play-computed').textContent = play.refused ? play.refused
    : play.computing ? `computing: ${timeline ? Math.floor((100 * timeline.played) / Math.max(1, timeline.ticks)) : 0}%` : '';
  // The console grows by its new lines; a step back writes it again.
  const lines = timeline ? timeline.lines : [], count = linesUpTo(lines, tick), out = $('play-console');
  if (shownStamp !== (timeline && timeline.stamp) || count < linesShown) { out.textContent = ''; linesShown = 0; shownStamp = timeline && timeline.stamp; }
  if (count > linesShown) {
    out.append(lines.slice(linesShown, count).map((l) => l.text + '\n').join(''));
    linesShown = count;
    out.scrollTop = out.scrollHeight;
  }
  const ended = timeline && timeline.summary !== undefined && tick >= timeline.ticks;
  $('play-summary').hidden = !ended;
  $('play-summary').textContent = ended ? timeline.summary : '';
  showCars();
  askFrame();
}
function showCars() {
  const list = $('play-car-list');
  const wanted = ui.play.cars.map((car) => `${car.player ?? '(no player)'}, ${car.team ? 'orange' : 'blue'}: ${car.path.length} points${car.path.length ? `, ${car.path[car.path.length - 1].t.toFixed(2)} s` : ''}`);
  const key = `${ui.play.selected}\n${wanted.join('\n')}`;
  if (list.dataset.shown === key) return;
  list.dataset.shown = key;
  // Each car a button, so that the keys select it as the mouse does.
  list.replaceChildren(...wanted.map((text, i) => {
    const li = document.createElement('li'), button = document.createElement('button');
    button.textContent = text;
    button.setAttribute('aria-pressed', String(i === ui.play.selected));
    button.onclick = () => { setUi({ play: { selected: i } }); show(); paintOverlay(); };
    li.append(button);
    return li;
  }));
}

// The cars at the tick shown, with their names, and the demolitions so far: over the zones.
export function paintPlay(c, ratio) {
  playChanged();
  const timeline = ui.play.timeline, tick = shownTick();
  if (!ui.play.cars.length) return;
  const time = timeline ? tick / timeline.ticksPerSecond : 0;
  c.font = `${11 * ratio}px sans-serif`;
  c.lineWidth = 2 * ratio;
  if (timeline) {
    c.strokeStyle = '#ff3b3b';
    c.beginPath();
    const r = DEMOLITION_MARK_PX * ratio;
    for (const d of timeline.demolitions) {
      if (d.tick > tick) break;
      const p = overlayPoint(d.at[0], d.at[1]);
      c.moveTo(p.x - r, p.y - r); c.lineTo(p.x + r, p.y + r); c.moveTo(p.x + r, p.y - r); c.lineTo(p.x - r, p.y + r);
    }
    c.stroke();
  }
  const driven = ui.play.driving;
  ui.play.cars.forEach((car, i) => {
    const drivenHere = driven && driven.car === i;
    if (!drivenHere && (!car.path.length || (timeline && !onField(timeline, i, tick)))) return;
    const at = drivenHere ? driven.at : module.pathPosition(flatPath(car), time), p = overlayPoint(at[0], at[1]);
    c.fillStyle = TEAM_COLOURS[car.team ? 1 : 0];
    c.beginPath();
    c.arc(p.x, p.y, CAR_RADIUS_PX * ratio, 0, 2 * Math.PI);
    c.fill();
    c.strokeStyle = '#000';
    c.stroke();
    c.fillStyle = '#fff';
    c.fillText(car.player ?? '(no player)', p.x + LABEL_INSET_PX * ratio, p.y - LABEL_RISE_PX * ratio);
  });
}

// --- driving and the camera ----------------------------------------------------------------------
// The selected car (a new one with none selected) driven from its path's
// start, or from the middle of its own half facing the other goal, its path
// the drive once Escape or Drive again ends it.
let drive = null;
function driveCar() {
  if (drive) { drive.stop(); return; }
  if (!ui.play.cars[ui.play.selected]) addCar();
  const index = ui.play.selected, car = ui.play.cars[index], own = car.team ? 1 : -1;
  const from = car.path.length ? car.path[0].at : [0, (own * facts.maskHeight) / 2, CAR_HEIGHT];
  setUi({ play: { playing: false, driving: Object.freeze({ car: index, at: from }) } });
  $('play-drive').setAttribute('aria-pressed', 'true');
  message('Driving: the arrow keys or WASD, or a gamepad; Escape ends the drive.', 'info');
  drive = startDriving({
    from, heading: -own * Math.PI / 2, field: fieldOf(facts.maskWidth, facts.maskHeight),
    onMove: (at) => { setUi({ play: { driving: Object.freeze({ car: index, at }) } }); paintOverlay(); },
    onDone: (path) => {
      drive = null;
      setUi({ play: { driving: null } });
      $('play-drive').setAttribute('aria-pressed', 'false');
      if (ui.play.cars[index] && path.length) setCars(ui.play.cars.map((c, i) => (i === index ? { ...c, path } : c)), index);
      message(`Drove ${path.length} points of ${ui.play.cars[index]?.player ?? 'the car'}'s path.`, 'info');
      show();
      paintOverlay();
    },
  });
}

// The overlay frames the plug-in draws through the scenario's camera: those
// of an opened scenario, or one at the time shown.
async function cameraView() {
  const scenario = scenarioObject();
  const ticksPerSecond = ui.play.timeline ? ui.play.timeline.ticksPerSecond : scenario.ticksPerSecond;
  if (!scenario.frames || !scenario.frames.length) scenario.frames = [ticksPerSecond ? shownTick() / ticksPerSecond : 0];
  const files = await playFiles(scenario);
  if (files.error) { message(files.error); return; }
  const text = JSON.stringify(scenario);
  try {
    const frames = parseDrawRecords(await drawsInWorker(text, files), text);
    showCamera(frames);
    if (!frames.some((frame) => frame.ops.length)) message('The plug-in drew nothing: tick "Draw Debug Rendering" to see its overlay.', 'info');
  } catch (e) {
    message(`No camera view: ${e.message}`);
  }
}

// --- files ---------------------------------------------------------------------------------------
// The scenario with its data folder beside it, and the mask to put in that
// folder's assets/Fendrake/: `tarvex-sim run scenario.json` plays them as the page does.
async function saveScenario() {
  const mask = await maskBytes();
  if (mask.error) { message(`No scenario saved: ${mask.error}`); return; }
  download('scenario.json', JSON.stringify(scenarioObject('.'), null, 2) + '\n', 'application/json');
  download(facts.maskFileName, mask.bytes, 'image/bmp');
}
// A scenario file and the files of its data folder, picked together: the
// mask among them is opened as the mask shown (the one played), the rest are
// placed in the data folder by name.
async function openScenario(list) {
  const picked = [...list], file = picked.find((f) => /\.json$/i.test(f.name));
  if (!file) { message('No scenario opened: pick a scenario file (.json), with the files of its data folder.'); return; }
  let scenario;
  try { scenario = JSON.parse(await file.text()); } catch (e) { message(`${file.name} was not opened: ${e.message}`); return; }
  if (!scenario || typeof scenario !== 'object' || Array.isArray(scenario)) { message(`${file.name} was not opened: it is no scenario.`); return; }
  const { cars = [], settings: wanted = {}, seconds, ...rest } = scenario;
  const folder = rest.dataFolder ?? '.', files = {};
  for (const other of picked) {
    if (other === file) continue;
    if (other.name === facts.maskFileName) {
      const error = await openMask(other, other.name);
      if (error) message(`The mask ${other.name} was not opened: ${error}`);
    } else files[`${folder}/${other.webkitRelativePath || other.name}`] = new Uint8Array(await other.arrayBuffer());
  }
  document.querySelectorAll('#play-settings input[data-setting]').forEach((box) => {
    if (box.dataset.setting in wanted) box.checked = !!wanted[box.dataset.setting];
  });
  if (seconds !== undefined) $('play-seconds').value = String(seconds);
  setUi({ play: { base: Object.freeze(rest), files: Object.freeze(files) } });
  setCars(Array.isArray(cars) ? cars.map((car) => ({ player: car.player ?? null, team: car.team ?? 0, path: Array.isArray(car.path) ? car.path.map((p) => ({ t: p.t ?? 0, at: p.at })) : [] })) : [], -1);
  message(`Opened ${file.name}: ${ui.play.cars.length} cars.`, 'info');
  startMatch();
}

export function wirePlay() {
  $('play-rate').replaceChildren(...RATES.map((rate) => {
    const option = document.createElement('option');
    option.value = String(rate);
    option.textContent = `${{ 0.25: '¼', 0.5: '½' }[rate] || rate}×`;
    option.selected = rate === 1;
    return option;
  }));
  $('play-rate').onchange = () => { setUi({ play: { rate: Number($('play-rate').value) } }); };
  $('play-add').onclick = () => { addCar(); show(); paintOverlay(); };
  $('play-delete').onclick = () => {
    if (!ui.play.cars[ui.play.selected]) return;
    setCars(ui.play.cars.filter((car, i) => i !== ui.play.selected), -1);
    paintOverlay();
  };
  $('play-play').onclick = playPause;
  $('play-step').onclick = stepTick;
  $('play-drive').onclick = driveCar;
  $('play-camera').onclick = cameraView;
  $('play-scrub').addEventListener('input', scrubbed);
  $('play-save').onclick = saveScenario;
  $('play-open').addEventListener('change', (event) => {
    const list = event.target.files;
    openScenario([...list]).finally(() => { event.target.value = ''; });
  });
  $('play-seconds').onchange = restart;
  document.querySelectorAll('#play-settings input[data-setting]').forEach((box) => { box.onchange = restart; });
  onChange(restart);
  show();
}

// Cars changed by the tool or the panel, or a mask opened or closed: the
// list, and the match again. Seen where every such change ends, the overlay's paint.
let lastCars = null, lastMask = null;
function playChanged() {
  showCars();
  if (ui.play.cars === lastCars && ui.mask.name === lastMask) return;
  lastCars = ui.play.cars;
  lastMask = ui.mask.name;
  restart();
}
