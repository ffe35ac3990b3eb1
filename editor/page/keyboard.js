// The field with the keyboard alone, and what a screen reader is told. Once
// the field has the focus from the keyboard, a cursor stands on it: the
// arrows move it a grid step, Enter or Space presses the mouse button where it
// stands and the next one lets go. Presses, moves and releases are handed to
// the same handlers the mouse feeds (handlers.js), at the cursor's point, so
// that a shape drawn or a corner dragged by keys is made exactly as by the
// mouse. The mouse moving, or Escape, puts the cursor away; the arrows then
// nudge the selection as main.js does. The zone list is one stop of the Tab
// key, its arrows walking the zones.

import { $, announce } from './dom.js';
import { module, facts, zoneCount } from './document.js';
import { ui, setUi, selectedList } from './ui.js';
import { overlay, fieldSize, panBy, overlayPoint, paintOverlay, fieldProbe } from './view.js';
import { hoverSoon } from './readout.js';
import { select } from './panel.js';
import { gridStep } from './pointer.js';
import { gestures, tools, handlersInUse } from './handlers.js';

const field = $('field');
export const STEPS_WITH_SHIFT = 10;  // Shift moves the cursor, and nudges the selection, ten grid steps

// A mouse event at a world point, as the handlers read one: where it is, no
// modifier (Shift moves the cursor further, it does not square a shape).
function eventAt(p) {
  const box = overlay.getBoundingClientRect(), camera = ui.camera;
  return {
    clientX: box.left + (p.x - camera.x0) / camera.units, clientY: box.top + (p.y - camera.y0) / camera.units,
    button: 0, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false, target: overlay, preventDefault() {},
  };
}
// The three things the mouse does, dispatched as main.js dispatches them.
function press(e) { const [first] = handlersInUse(); (first.down ? first : tools[ui.tool]).down(e); }
function moveTo(e) { const [first] = handlersInUse(); if (first.move) first.move(e); }
function release(e) { const drag = ui.pointer.drag; if (drag && gestures[drag.kind].up) gestures[drag.kind].up(e, drag); }

function clampToField(p) {
  return { x: Math.min(facts.maskWidth, Math.max(-facts.maskWidth, p.x)), y: Math.min(facts.maskHeight, Math.max(-facts.maskHeight, p.y)) };
}
// The cursor comes back where it was, else in the middle of the view, on the grid.
function showCursor() {
  let p = ui.keys.last;
  if (!p) {
    const size = fieldSize(), camera = ui.camera, step = gridStep();
    p = { x: Math.round((camera.x0 + (size.width / 2) * camera.units) / step) * step, y: Math.round((camera.y0 + (size.height / 2) * camera.units) / step) * step };
  }
  placeCursor(clampToField(p));
}
export function hideCursor() {
  if (!ui.keys.cursor) return;
  if (ui.keys.pressed) release(eventAt(ui.keys.cursor));
  setUi({ keys: { cursor: null, pressed: false, clicked: null } });
  paintOverlay();
  describeSoon();
}
// The cursor at a world point: the view pans to keep it in sight, the
// handlers hear a move there, and the readouts say what happens there.
function placeCursor(p) {
  setUi({ keys: { cursor: p, last: p, clicked: null } });
  const size = fieldSize(), camera = ui.camera;
  const cx = (p.x - camera.x0) / camera.units, cy = (p.y - camera.y0) / camera.units;
  if (cx < 0 || cy < 0 || cx > size.width || cy > size.height) panBy(size.width / 2 - cx, size.height / 2 - cy);
  moveTo(eventAt(p));
  paintOverlay(ui.pointer.draft);
  describeSoon(true);
}

function keyDown(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const key = event.key, cursor = ui.keys.cursor;
  const take = () => { event.preventDefault(); event.stopPropagation(); };
  if (!cursor) {
    // An arrow with nothing to nudge, or Enter with no polygon to close, brings the cursor back.
    if ((key === 'Enter' && !ui.polygon) || (key.startsWith('Arrow') && !selectedList().length)) { take(); showCursor(); }
    return;
  }
  if (key.startsWith('Arrow')) {
    take();
    const step = ($('snap').checked ? gridStep() : 1) * (event.shiftKey ? STEPS_WITH_SHIFT : 1);
    const [dx, dy] = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[key];
    placeCursor(clampToField({ x: cursor.x + dx, y: cursor.y + dy }));
    return;
  }
  if (key === 'Enter' || key === ' ') {
    take();
    if (event.repeat) return;
    const e = eventAt(cursor), here = `${cursor.x} ${cursor.y}`;
    if (!ui.keys.pressed) { setUi({ keys: { pressed: true } }); press(e); paintOverlay(ui.pointer.draft); describeSoon(true); return; }
    setUi({ keys: { pressed: false } });
    release(e);
    // A second click where the first was, as a double-click: it closes a polygon, or takes away a corner.
    const tool = tools[ui.tool];
    if (ui.keys.clicked === here && tool.double) { tool.double(e); setUi({ keys: { clicked: null } }); } else setUi({ keys: { clicked: here } });
    paintOverlay();
    describeSoon(true);
    return;
  }
  if (key === 'Escape') {
    // A gesture under way is main.js's to cancel; with none, Escape puts the cursor away.
    if (ui.keys.pressed || ui.pointer.drag || ui.polygon) { setUi({ keys: { pressed: false, clicked: null } }); return; }
    take();
    hideCursor();
  }
}

// What a screen reader reads for the field: the tool, the selection, and
// where the cursor is and what happens there to each team's car; spoken as
// it changes when `speak`.
let describeTimer = 0, speakNext = false;
export function describeSoon(speak = false) {
  speakNext = speakNext || speak;
  clearTimeout(describeTimer);
  describeTimer = setTimeout(describe, 150);
}
function zoneWords(i) { const item = $('zone-list').children[i]; return item ? item.textContent : ''; }
async function describe() {
  const speak = speakNext;
  speakNext = false;
  const list = selectedList(), tool = document.querySelector(`[data-tool="${ui.tool}"]`);
  const parts = [`Tool: ${tool ? tool.textContent : ui.tool}. ${module.countedZones(zoneCount())}.`];
  parts.push(list.length ? `Selected: ${list.map(zoneWords).join('; ')}.` : 'Nothing selected.');
  const cursor = ui.keys.cursor;
  if (cursor) {
    let probe = fieldProbe(cursor.x, cursor.y);
    if (probe instanceof Promise) probe = await probe;
    const fate = (hit) => (hit ? 'demolished' : 'not demolished');
    const there = !probe || probe.error !== undefined || probe.cancelled ? ''
      : probe.column < 0 || probe.row < 0 ? ' Off the mask: no car is demolished here.'
        : ` Blue car ${fate(probe.blue)}, orange car ${fate(probe.orange)}.`;
    parts.push(`Keyboard cursor at X ${cursor.x}, Y ${cursor.y}${ui.keys.pressed ? ', button pressed' : ''}.${there}`);
  } else parts.push('Press Enter to place a keyboard cursor; ? lists the keys.');
  $('field-description').textContent = parts.join(' ');
  if (speak) announce(cursor ? parts.slice(1).reverse().join(' ') : parts.join(' '), true);
}

// The cursor, over whatever the handlers draw: a ring with a cross, dark-edged to show on any colour.
export function paintCursor(c, ratio) {
  const cursor = ui.keys.cursor;
  if (!cursor) return;
  const p = overlayPoint(cursor.x, cursor.y), r = 9 * ratio;
  for (const [colour, width] of [['#000', 4], ['#ff6ad5', 2]]) {
    c.strokeStyle = colour;
    c.lineWidth = width * ratio;
    c.beginPath();
    c.arc(p.x, p.y, r, 0, 2 * Math.PI);
    c.moveTo(p.x - 2 * r, p.y); c.lineTo(p.x - r / 2, p.y);
    c.moveTo(p.x + r / 2, p.y); c.lineTo(p.x + 2 * r, p.y);
    c.moveTo(p.x, p.y - 2 * r); c.lineTo(p.x, p.y - r / 2);
    c.moveTo(p.x, p.y + r / 2); c.lineTo(p.x, p.y + 2 * r);
    c.stroke();
  }
}

// The zone list, one stop of Tab: its arrows, Home and End select a zone each.
function listKeyDown(event) {
  const count = zoneCount(), at = ui.selection.index;
  const next = { ArrowDown: at + 1, ArrowUp: at < 0 ? count - 1 : at - 1, Home: 0, End: count - 1 }[event.key];
  if (next === undefined || event.ctrlKey || event.metaKey || event.altKey) return;
  event.preventDefault();
  event.stopPropagation();
  if (!count) return;
  select(Math.min(count - 1, Math.max(0, next)));
  describeSoon(true);
}

// On a narrow screen the side panel is a sheet a button slides up and down,
// and the tools past the drawing ones a menu a button opens.
function toggle(button, name) {
  const open = document.body.classList.toggle(name);
  button.setAttribute('aria-expanded', String(open));
}

export function wireKeyboard() {
  field.addEventListener('keydown', keyDown);
  // Only a focus from the keyboard shows the cursor: a click on the field focuses it too.
  field.addEventListener('focus', () => { if (field.matches(':focus-visible')) showCursor(); });
  field.addEventListener('blur', hideCursor);
  // Any pointer on the field, a mouse's, a finger's or a pen's, puts the cursor away.
  overlay.addEventListener('pointermove', hideCursor);
  overlay.addEventListener('pointerdown', hideCursor, true);
  $('zone-list').addEventListener('keydown', listKeyDown);
  // The keys list opened by its button takes the focus, and gives it back when closed (its ×, or Escape).
  $('shortcuts-open').onclick = () => { $('shortcuts').hidden = !$('shortcuts').hidden; if (!$('shortcuts').hidden) $('shortcuts-close').focus(); };
  const closeShortcuts = () => { $('shortcuts').hidden = true; $('shortcuts-open').focus(); };
  $('shortcuts-close').addEventListener('click', closeShortcuts);
  $('shortcuts').addEventListener('keydown', (event) => { if (event.key === 'Escape') { event.stopPropagation(); closeShortcuts(); } });
  $('sheet-toggle').onclick = () => toggle($('sheet-toggle'), 'sheet-open');
  $('menu-toggle').onclick = () => toggle($('menu-toggle'), 'menu-open');
  // Each file chooser is a button that clicks its hidden input: a label around one is never reached by Tab.
  document.querySelectorAll('button[data-opens]').forEach((b) => { b.onclick = () => $(b.dataset.opens).click(); });
  describeSoon();
}
