// The side panel: the legend and the rules as the module words them, the
// picture size, the selected zone's boxes and the list of zones, and selecting.
// Every box is filled from the document after every change, undo and redo
// included; a box's edit goes through apply() like any other.

import { $, message } from './dom.js';
import { module, facts, history, apply, zoneAt, documentInfo } from './document.js';
import { shapes } from './tools.js';
import { ui, setUi, isSelected, selectedList } from './ui.js';
import { rgb, paintOverlay } from './view.js';
import { maskWorker } from './maskworker.js';

export function fillStatic() {
  const legend = $('legend');
  for (const item of facts.legend) {
    const li = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    // The field's stripes run at 45°, each stripeWidth pixels along a row: across, that over √2.
    const stripe = facts.stripeWidth / Math.SQRT2;
    swatch.style.background = item.stripes
      ? `repeating-linear-gradient(45deg, ${rgb(facts.colours.blueZone)} 0 ${stripe}px, ${rgb(facts.colours.orangeZone)} ${stripe}px ${2 * stripe}px)`
      : rgb(item.colour);
    li.append(swatch, item.text);
    legend.append(li);
  }
  // Each rule with its meaning, in the module's words, wherever it is chosen:
  // a new zone's rule is picked before any zone shows what it does.
  for (const select of [$('new-rule'), $('zone-rule')]) {
    for (const rule of facts.rules) {
      const option = document.createElement('option');
      option.value = rule.name;
      option.textContent = `${rule.name}: ${rule.description}`;
      select.append(option);
    }
    const meaning = $(`${select.id}-meaning`);
    const tell = () => { meaning.textContent = ruleMeaning(select.value); };
    select.addEventListener('change', tell);
    tell();
  }
  $('pic-width').max = facts.limits.width;
  $('pic-height').max = facts.limits.height;
  $('map-name').textContent = facts.maps.join(' · ');
}

// A box's own undo and redo walk the typing since the value it committed
// (the value it had when it got the focus, or its last change), a step a
// change of its text, and stop at that value: the browser's own undo would go
// on past it, to what the box held before, and a Tab would then save that.
const isTextBox = (e) => e instanceof HTMLTextAreaElement || (e instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'file', 'range', 'color'].includes(e.type));
function setBox(element, undo = [], redo = []) {
  setUi({ box: element ? Object.freeze({ element, last: element.value, undo: Object.freeze(undo), redo: Object.freeze(redo) }) : null });
}
export function wireBoxes() {
  const own = (event) => ui.box && ui.box.element === event.target;
  document.addEventListener('focusin', (event) => { if (isTextBox(event.target)) setBox(event.target); });
  document.addEventListener('focusout', (event) => { if (own(event)) setBox(null); });
  // Heard after the box's own handler, and so after the panel shows the value in force.
  document.addEventListener('change', (event) => { if (own(event)) setBox(event.target); });
  document.addEventListener('input', (event) => {
    const box = ui.box;
    if (own(event) && event.target.value !== box.last) setBox(box.element, [...box.undo, box.last]);
  });
  // The browser's menu's Undo and Redo, as the keys.
  document.addEventListener('beforeinput', (event) => {
    if (!own(event) || (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo')) return;
    event.preventDefault();
    boxUndo(event.inputType === 'historyRedo');
  });
}
// Undoes (or redoes) a step of the focused box's typing; nothing at its committed value.
export function boxUndo(again = false) {
  const box = ui.box;
  if (!box || !(again ? box.redo : box.undo).length) return;
  const from = again ? box.redo : box.undo, value = from[from.length - 1];
  box.element.value = value;
  if (again) setBox(box.element, [...box.undo, box.last], from.slice(0, -1));
  else setBox(box.element, from.slice(0, -1), [...box.redo, box.last]);
}

function ruleMeaning(name) { const rule = facts.rules.find((r) => r.name === name); return rule ? rule.description : ''; }

function listItem(i) {
  const zone = zoneAt(i);
  const li = document.createElement('li');
  li.textContent = `${zone.name ? zone.name + ': ' : ''}${zone.rule}, ${shapes[zone.shape].describe(zone.coords)}`;
  li.title = li.textContent;
  // The list is a listbox for a screen reader, its arrows walking the zones (keyboard.js).
  li.id = `zone-item-${i}`;
  li.setAttribute('role', 'option');
  markItem(li, i);
  li.onclick = (event) => (event.shiftKey ? toggleSelected(i) : select(i));
  return li;
}

function markItem(li, i) {
  li.className = isSelected(i) ? 'selected' : '';
  li.setAttribute('aria-selected', String(isSelected(i)));
}

// Fills the panel from the document. `which` (indices, or 'all' by default)
// says which zones changed: only their lines of the list and, when the
// selected zone is among them, its boxes are made again.
let shownZone = { index: -1, list: -1, cornersFrom: 0, marked: [], size: '' };
const CORNERS_SHOWN = 200;  // lines of a polygon's corners box
export function showPanels(which = 'all') {
  const info = documentInfo();
  $('pic-width').value = info.width;
  $('pic-height').value = info.height;
  if (shownZone.size !== `${info.width} ${info.height}`) {
    // Asked only when the size changes: a drag's every step comes through here.
    shownZone.size = `${info.width} ${info.height}`;
    const stretch = module.stretch();
    $('pic-scale').textContent = `a picture pixel covers ${stretch[0].toFixed(2)} by ${stretch[1].toFixed(2)} world units of the quarter`;
  }
  if (document.activeElement !== $('file-name')) $('file-name').value = info.name;
  const list = $('zone-list');
  const all = which === 'all' || list.children.length !== info.count;
  if (all) {
    const items = [];
    for (let i = 0; i < info.count; ++i) items.push(listItem(i));
    list.replaceChildren(...items);
  } else {
    for (const i of which) if (i < info.count) list.children[i].replaceWith(listItem(i));
    // Another selection: the lines that were or are selected change their mark, the others stay.
    for (const i of new Set([...shownZone.marked, ...selectedList()])) if (i < info.count) markItem(list.children[i], i);
  }
  if (list.children[ui.selection.index]) list.setAttribute('aria-activedescendant', list.children[ui.selection.index].id);
  else list.removeAttribute('aria-activedescendant');
  shownZone.marked = selectedList();
  if (shownZone.list !== ui.selection.index && ui.selection.index >= 0 && list.children[ui.selection.index]) list.children[ui.selection.index].scrollIntoView({ block: 'nearest' });
  const reselected = shownZone.list !== ui.selection.index;
  shownZone.list = ui.selection.index;
  const zone = ui.selection.index >= 0 && ui.selection.index < info.count ? zoneAt(ui.selection.index) : null;
  $('zone-none').hidden = !!zone;
  $('zone-fields').hidden = !zone;
  const many = selectedList().length;
  $('zone-many').hidden = many < 2;
  $('zone-many').textContent = `${module.countedZones(many)} selected: a rule chosen, a move, a turn or Delete acts on all of them; the boxes below are the last one's.`;
  // Simplify is one polygon's: the boxes below are the last selected one's, the button acts on it alone.
  $('zone-simplify').hidden = !zone || zone.shape !== 'polygon' || many > 1;
  $('undo').disabled = !history.undo.length;
  $('redo').disabled = !history.redo.length;
  if (!zone) { shownZone.index = -1; return; }
  const index = ui.selection.index;
  // The boxes of a zone that did not change stay as they are (a 100,000-corner text box costs).
  // During a drag they are filled once, when it ends.
  if (!all && !reselected && ((shownZone.index === index && !which.includes(index)) || history.group)) return;
  if (shownZone.index !== index) shownZone.cornersFrom = 0;
  shownZone.index = index;
  $('zone-name').value = zone.name;
  $('zone-name').dataset.index = index;
  $('zone-rule').value = zone.rule;
  $('zone-rule').dataset.index = index;
  $('zone-rule-meaning').textContent = ruleMeaning(zone.rule);
  $('zone-fold').hidden = !zone.foldWarning;
  $('zone-fold').textContent = zone.foldWarning;
  const coords = $('zone-coords');
  coords.replaceChildren();
  const tool = shapes[zone.shape];
  if (tool.boxes) {
    tool.boxes.forEach((label, k) => {
      const l = document.createElement('label');
      l.textContent = label + ' ';
      const input = document.createElement('input');
      input.type = 'number';
      input.step = 'any';
      input.value = zone.coords[k];
      // The box belongs to the zone it shows, whatever is selected when it changes.
      input.onchange = () => {
        const value = Number(input.value);
        const now = zoneAt(index);
        if (!now || !Number.isFinite(value) || input.value === '') { refused('not a number'); return; }
        const next = Array.from(now.coords);
        next[k] = value;
        edit({ kind: 'shape', index, shape: now.shape, coords: next, typed: true });
      };
      l.append(input);
      coords.append(l);
    });
  } else {
    // A long polygon's corners a page at a time: the box never holds more
    // than CORNERS_SHOWN lines, and its edit replaces those corners only.
    const corners = zone.coords.length / 2;
    let from = Math.min(shownZone.cornersFrom || 0, Math.max(0, corners - 1));
    const l = document.createElement('label');
    const area = document.createElement('textarea');
    area.id = 'zone-points';
    const pager = document.createElement('div');
    pager.className = 'page';
    const showPage = () => {
      const now = zoneAt(index);
      const total = now.coords.length / 2;
      from = Math.max(0, Math.min(from, total - 1));
      shownZone.cornersFrom = from;
      const to = Math.min(total, from + CORNERS_SHOWN);
      l.textContent = total > CORNERS_SHOWN ? `corners ${from + 1} to ${to} of ${total}, one "x, y" a line` : 'corners, one "x, y" a line';
      area.value = tool.toText(now.coords.subarray(2 * from, 2 * to));
      area.dataset.from = from;
      area.dataset.to = to;
      l.append(area);
      pager.hidden = total <= CORNERS_SHOWN;
    };
    const step = (by) => () => { from += by; showPage(); };
    const back = document.createElement('button'), next = document.createElement('button');
    back.textContent = '◀ earlier';
    next.textContent = 'later ▶';
    back.onclick = step(-CORNERS_SHOWN);
    next.onclick = step(CORNERS_SHOWN);
    pager.append(back, next);
    area.onchange = () => {
      const part = tool.fromText(area.value);
      if (!part) { refused('each line needs "x, y" numbers'); return; }
      const now = Array.from(zoneAt(index).coords);
      now.splice(2 * Number(area.dataset.from), 2 * (Number(area.dataset.to) - Number(area.dataset.from)), ...part);
      edit({ kind: 'shape', index, shape: 'polygon', coords: now, typed: true });
    };
    showPage();
    coords.append(l, pager);
  }
}

// An edit from a box or a gesture: refused ones leave the document and the
// boxes as they were, and say why in the module's words.
export function edit(change) {
  const error = apply(change);
  if (error) refused(error);
  return !error;
}
function refused(why) {
  message(`Not changed: ${why}`);
  showPanels();
}

// Simplify: the module says what the polygon's fewer corners change, in its
// words, and the player answers before the edit is made (one step of the history).
// The exact way builds and traces the whole picture, seconds for a long
// polygon: a worker's module (maskworker.js) works it out on a copy of the
// document, and the answer sets the corners it found, as the module's own
// simplify edit sets them, with no second search. A change of the document
// meanwhile drops the worker's answer (its words would no longer hold).
export async function askSimplify() {
  const box = $('simplify-tolerance');
  const change = { kind: 'simplify', index: ui.selection.index, tolerance: box.value === '' ? 0 : Number(box.value) };
  setUi({ simplifying: change });
  const done = await simplifiedApart(change);
  if (ui.simplifying !== change) return;
  if (done.error !== undefined) { setUi({ simplifying: null }); message(`Not simplified: ${done.error}`); return; }
  const reshape = done.shape ? { kind: 'shape', index: change.index, shape: done.shape, coords: Array.from(done.coords) } : change;
  message(`${zoneAt(change.index).label}: ${done.told.words}.`, 'ask', [
    ['Simplify', () => { setUi({ simplifying: null }); edit(reshape); }],
    ['Keep the corners', () => setUi({ simplifying: null })],
  ]);
}
// What `change` would make: { told, shape, coords } or { error }; on the
// page's own module, the edit itself then to be made, where no worker runs.
async function simplifiedApart(change) {
  let worker;
  try { worker = maskWorker(); } catch (e) {
    const told = module.simplified(change);
    return told.error !== undefined ? { error: told.error } : { told };
  }
  // The button waits with the worker: a second click would only ask again.
  const button = $('simplify');
  button.disabled = true;
  const reply = await worker.ask('simplify', { text: module.text(), name: documentInfo().name, change });
  worker.end();
  button.disabled = false;
  return reply;
}

export function select(index) {
  setUi({ selection: { index, many: index >= 0 ? [index] : [] } });
  paintOverlay();
  showPanels([]);
}
export function toggleSelected(index) {
  const many = [...ui.selection.many];
  if (isSelected(index)) {
    const left = many.filter((i) => i !== index);
    setUi({ selection: { many: left, index: ui.selection.index !== index ? ui.selection.index : left.length ? left[0] : -1 } });
  } else {
    setUi({ selection: { many: many.concat(index), index } });
  }
  paintOverlay();
  showPanels([]);
}
