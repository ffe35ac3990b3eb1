// The document and its history. The zones file lives in the module, which
// checks every edit by the reader's own rules before it makes it and gives back
// the edit that undoes it; the history keeps those edits, never copies of the
// document. Every change, a drag's each step included, comes through apply().

import { message } from './dom.js';

export let module = null;  // the WebAssembly module, once it is ready
export let facts = null;   // everything the C++ decides that the page shows: sizes, limits, rules, words, colours
export function moduleReady(instance) {
  module = instance;
  facts = module.facts();
}

export const history = { undo: [], redo: [], group: null };
const listeners = [];

// Applies an edit; returns null, or the module's message when it refused it
// (the document is then as it was).
export function apply(edit) {
  const done = module.apply(edit);
  if (done.error !== undefined) return done.error;
  const entry = { edits: [edit], inverses: [done.inverse] };
  if (history.group) {
    history.group.edits.push(edit);
    history.group.inverses.push(done.inverse);
  } else {
    history.undo.push(entry);
  }
  history.redo.length = 0;
  changed(done.changed, edit, done.dirty, movesOnly([edit]), shiftsOf(edit));
  return null;
}
// Whether edits only move zones: what the page derives from a zone's shape
// (its bridges) then still holds.
function movesOnly(edits) { return edits.every((e) => e.kind === 'move' || (e.kind === 'group' && movesOnly(e.edits))); }

// What moves make of each zone, index to [dx, dy]; null for any other edit.
function shiftsOf(edit) {
  if (!movesOnly([edit])) return null;
  const shifts = new Map();
  const add = (e) => {
    if (e.kind === 'group') { e.edits.forEach(add); return; }
    const was = shifts.get(e.index) || [0, 0];
    shifts.set(e.index, [was[0] + e.dx, was[1] + e.dy]);
  };
  add(edit);
  return shifts;
}

// A drag: its steps are kept as one entry, undone together.
export function beginGroup() { history.group = { edits: [], inverses: [] }; }
export function endGroup() {
  const group = history.group;
  history.group = null;
  if (group && group.edits.length) history.undo.push(joinMoves(group));
}
// A drag's moves of the same zones, undone each by a move, are kept as one
// move each way: undoing a long drag then costs one pass over the points.
// Steps of 1/64 of a world unit add without rounding, so the sum is exact.
function joinMoves(group) {
  const moves = (list) => list.every((e) => e.kind === 'move' && e.index === list[0].index);
  if (group.edits.length < 2 || !moves(group.edits) || !moves(group.inverses)) return group;
  const sum = (list, key) => list.reduce((total, e) => total + e[key], 0);
  const dx = sum(group.edits, 'dx'), dy = sum(group.edits, 'dy');
  if (dx !== -sum(group.inverses, 'dx') || dy !== -sum(group.inverses, 'dy')) return group;
  const index = group.edits[0].index;
  return { edits: [{ kind: 'move', index, dx, dy }], inverses: [{ kind: 'move', index, dx: -dx, dy: -dy }] };
}

// Runs the inverses of an entry, newest first, and keeps their own inverses
// for the way back. The module made each inverse, so none is refused.
function replay(entry) {
  const back = { edits: [], inverses: [] };
  let touched = [], dirty = [];
  for (let i = entry.inverses.length - 1; i >= 0; --i) {
    const done = module.apply(entry.inverses[i]);
    if (done.error !== undefined) { message(done.error); break; }
    back.edits.unshift(entry.inverses[i]);
    back.inverses.unshift(done.inverse);
    touched = done.changed === 'all' || touched === 'all' ? 'all' : touched.concat(done.changed);
    dirty = joinDirty(dirty, done.dirty);
  }
  return { back, touched, dirty, moved: movesOnly(back.edits) };
}
export function undo() {
  endGroup();
  const entry = history.undo.pop();
  if (!entry) return;
  const { back, touched, dirty, moved } = replay(entry);
  history.redo.push(back);
  changed(touched, entry.inverses[0], dirty, moved);
}
export function redo() {
  const entry = history.redo.pop();
  if (!entry) return;
  const { back, touched, dirty, moved } = replay(entry);
  history.undo.push(back);
  changed(touched, entry.inverses[entry.inverses.length - 1], dirty, moved);
}

// The history as it is stored with the work (files.js), through editsJson: a
// drag under way counted as done, a file's bytes as their UTF-8 text (the module
// accepted them, so they are UTF-8; a byte order mark is kept, as the module
// reads it). `undoKept` of the undo entries are kept, the newest ones: the
// storage's limit drops the oldest first.
const utf8 = new TextDecoder(undefined, { ignoreBOM: true });  // UTF-8, as a TextDecoder is by default
function plain(key, value) {
  if (!ArrayBuffer.isView(value)) return value;
  return key === 'text' ? utf8.decode(value) : Array.from(value);
}
export function storedHistory(undoKept = Infinity, withRedo = true) {
  const undoList = history.group && history.group.edits.length ? history.undo.concat([history.group]) : history.undo;
  const kept = undoKept >= undoList.length ? undoList : undoList.slice(undoList.length - undoKept);
  return { undo: kept, redo: withRedo ? history.redo : [] };
}
// JSON of what holds edits, their bytes as the history stores them.
export function editsJson(value) { return JSON.stringify(value, plain); }
export function historyLength() { return history.undo.length + (history.group && history.group.edits.length ? 1 : 0); }
// The history stored with work just opened; anything not shaped as the page
// stores it is left out, and the history starts empty.
export function restoreHistory(stored) {
  const entry = (e) => e && Array.isArray(e.edits) && Array.isArray(e.inverses) && e.edits.length === e.inverses.length && e.edits.length > 0;
  const list = (l) => (Array.isArray(l) && l.every(entry) ? l : []);
  history.group = null;
  history.undo = list(stored && stored.undo);
  history.redo = list(stored && stored.redo);
}

// The document's zones as the page draws them, fetched once per change.
const zoneCache = new Map();
export function zoneAt(index) {
  if (!zoneCache.has(index)) zoneCache.set(index, module.zone(index));
  return zoneCache.get(index);
}
// What the page derives from a zone's shape alone, `make(zone)` under its
// `key`, kept while the zone is only moved: a drag's every step does not find it again.
const shapeCache = new Map();
export function zoneShape(index, key, make) {
  if (!shapeCache.has(index)) shapeCache.set(index, new Map());
  const kept = shapeCache.get(index);
  if (!kept.has(key)) kept.set(key, make(zoneAt(index)));
  return kept.get(key);
}
export function zoneCount() { return module.info().count; }
export function documentInfo() { return module.info(); }

// The part of the view an edit may have changed, as the module gives it: a
// box of the shared quarter [x0, y0, x1, y1], [] for none, null (or nothing)
// for the whole view. Two edits' parts join into their common box.
function joinDirty(a, b) {
  if (!a || !b) return null;
  if (!a.length) return b;
  if (!b.length) return a;
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])];
}

// A zone fetched before a move, moved here: fetching a long polygon from the
// module costs a third of a drag's frame (5 ms for 50,000 corners), adding
// the move to its corners a fraction of a millisecond. The module adds the
// same doubles (MoveZone), so the corners are the module's to the bit; what
// depends on where the zone lies beyond its corners (the fold's words) is
// fetched when read. The corners are moved in place: a copy of them costs
// more than the move, and the zone object they came in is no longer handed out.
function movedZone(zone, index, dx, dy) {
  const coords = zone.coords, points = zone.shape === 'circle' ? 2 : coords.length;
  for (let i = 0; i < points; i += 2) { coords[i] += dx; coords[i + 1] += dy; }
  const box = zone.box && [zone.box[0] + dx, zone.box[1] + dy, zone.box[2] + dx, zone.box[3] + dy];
  let fetched = null;
  const fold = (key) => (fetched || (fetched = module.zone(index)))[key];
  const moved = { name: zone.name, rule: zone.rule, shape: zone.shape, coords, label: zone.label, box };
  Object.defineProperties(moved, { foldWarning: { get: () => fold('foldWarning'), enumerable: true }, foldNote: { get: () => fold('foldNote'), enumerable: true } });
  if (zone.crosses !== undefined) moved.crosses = zone.crosses;
  return moved;
}

// `shifts`: the zones the edit only moved, and by how much (shiftsOf).
export function changed(which, edit, dirty = null, moved = false, shifts = null) {
  if (which === 'all') { zoneCache.clear(); if (!moved) shapeCache.clear(); }
  else {
    for (const index of which) {
      const shift = shifts && shifts.get(index), zone = zoneCache.get(index);
      if (shift && zone) zoneCache.set(index, movedZone(zone, index, shift[0], shift[1]));
      else zoneCache.delete(index);
      if (!moved) shapeCache.delete(index);
    }
  }
  for (const listener of listeners) listener(which, edit, dirty);
}
export function onChange(listener) { listeners.push(listener); }
