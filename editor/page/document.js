// The document and its history. The zones file lives in the module, which
// checks every edit by the reader's own rules before it makes it and gives back
// the edit that undoes it; the history keeps those edits, never copies of the
// document. Every change, a drag's each step included, comes through apply().

const $ = (id) => document.getElementById(id);
let module = null;  // the WebAssembly module, once it is ready
let facts = null;   // everything the C++ decides that the page shows: sizes, limits, rules, words, colours

const history = { undo: [], redo: [], group: null };
const listeners = [];

// Applies an edit; returns null, or the module's message when it refused it
// (the document is then as it was).
function apply(edit) {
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
  changed(done.changed, edit);
  return null;
}

// A drag: its steps are kept as one entry, undone together.
function beginGroup() { history.group = { edits: [], inverses: [] }; }
function endGroup() {
  const group = history.group;
  history.group = null;
  if (group && group.edits.length) history.undo.push(group);
}

// Runs the inverses of an entry, newest first, and keeps their own inverses
// for the way back. The module made each inverse, so none is refused.
function replay(entry) {
  const back = { edits: [], inverses: [] };
  let touched = [];
  for (let i = entry.inverses.length - 1; i >= 0; --i) {
    const done = module.apply(entry.inverses[i]);
    if (done.error !== undefined) { message(done.error); break; }
    back.edits.unshift(entry.inverses[i]);
    back.inverses.unshift(done.inverse);
    touched = done.changed === 'all' || touched === 'all' ? 'all' : touched.concat(done.changed);
  }
  return { back, touched };
}
function undo() {
  endGroup();
  const entry = history.undo.pop();
  if (!entry) return;
  const { back, touched } = replay(entry);
  history.redo.push(back);
  changed(touched, entry.inverses[0]);
}
function redo() {
  const entry = history.redo.pop();
  if (!entry) return;
  const { back, touched } = replay(entry);
  history.undo.push(back);
  changed(touched, entry.inverses[entry.inverses.length - 1]);
}

// The document's zones as the page draws them, fetched once per change.
const zoneCache = new Map();
function zoneAt(index) {
  if (!zoneCache.has(index)) zoneCache.set(index, module.zone(index));
  return zoneCache.get(index);
}
function zoneCount() { return module.info().count; }
function documentInfo() { return module.info(); }

function changed(which, edit) {
  if (which === 'all') zoneCache.clear();
  else for (const index of which) zoneCache.delete(index);
  for (const listener of listeners) listener(which, edit);
}
function onChange(listener) { listeners.push(listener); }
