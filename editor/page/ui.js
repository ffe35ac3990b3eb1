// The page's own state beside the document: the tool in use, the pointer and
// the gesture it makes, the polygon being drawn, the selection, the camera,
// the tracing picture, the mask opened as a view and the Simplify asked
// about. As the document is changed only through apply(), this is changed
// only through setUi(): every state it hands out is frozen, so that a write
// anywhere else throws.

import { zoneCount } from './document.js';

// A set that can be read and not changed: the selection's `many`.
function readOnlySet(items) {
  const set = new Set(items);
  return Object.freeze({ has: (i) => set.has(i), get size() { return set.size; }, [Symbol.iterator]: () => set.values() });
}

export let ui = Object.freeze({
  tool: 'select',
  // `drag` the gesture under way (its `kind` names its handler in
  // handlers.js, the rest is what it keeps between events), `draft` the shape
  // it draws, `refused` the refusal its last step showed (said once however
  // many steps meet it), `space` the space bar held (a drag pans), `nudging`
  // an arrow key held (its moves one step of the history), `snap` what the
  // next click snaps to and `snapShown` whether the overlay marks it;
  // `kind` the last pointer pressed ('mouse', 'pen' or 'touch': a finger
  // reaches further) and `fingers` the fingers on the field, by pointer id,
  // where each last was ({ x, y } in CSS pixels of the window); `clicked`
  // the world point of the last click on a zone that moved nothing, where
  // a click again goes through stacked zones.
  pointer: Object.freeze({ drag: null, draft: null, refused: '', space: false, nudging: false, snap: null, snapShown: false, kind: 'mouse', fingers: Object.freeze({}), clicked: null }),
  polygon: null,  // corners of a polygon being drawn, [[x, y], ...]
  // `index` the zone whose boxes the panel shows, `many` all the selected
  // (Shift-click and a box drawn on empty field add to it).
  selection: Object.freeze({ index: -1, many: readOnlySet([]) }),
  // The world point at the field box's top left corner and the world units one
  // CSS pixel spans. Fitted, the box shows the whole field.
  camera: Object.freeze({ x0: 0, y0: 0, units: 1 }),
  tracing: Object.freeze({ picture: null, name: '', place: 'field', showThrough: 0.6 }),
  // The mask opened as a view, its worker (maskworker.js) answering its view
  // and probe, and `task` the work under way in a worker ({what, worker,
  // since}), which Cancel ends.
  mask: Object.freeze({ name: null, report: null, worker: null, task: null }),
  // The simplify edit whose changes the question bar tells, until it is
  // answered or the document changes (its words would no longer hold).
  simplifying: null,
  // The text pasted last and how many times running: each paste of it lands
  // one grid step further, so that it never hides under what it came from.
  pasted: null,
  // The keyboard's cursor on the field (keyboard.js): the world point it
  // stands on or null when put away, `last` where it stood, `pressed` Enter
  // holding the button down, `clicked` where the last click by keys was.
  keys: Object.freeze({ cursor: null, last: null, pressed: false, clicked: null }),
  // The text box with the focus (panel.js): its `element`, its value `last`
  // seen, and the values before and after (`undo`, `redo`) since the value
  // it committed, at which its own Ctrl+Z stops. Null while no box has the focus.
  box: null,
  // The Play panel (play.js): the cars in a scenario file's shape and the one
  // `selected`; the opened scenario's other fields (`base`) and the files of
  // its data folder; the match's `timeline` as far as the worker has
  // computed it, the `tick` shown (a fraction between ticks while playing),
  // whether it is `playing`, at what `rate`, and why the match was refused.
  play: Object.freeze({ cars: Object.freeze([]), selected: -1, base: null, files: null, timeline: null, computing: false, refused: '', tick: 0, playing: false, rate: 1, driving: null }),
});

// The parts whose fields a change sets one by one; the others are replaced whole.
const PARTS = new Set(['pointer', 'selection', 'camera', 'tracing', 'mask', 'keys', 'play']);

// The one way to change the state: setUi({ camera: { units: 2 } }) changes
// the camera's units and keeps the rest; `selection.many` takes any list.
export function setUi(change) {
  const next = { ...ui };
  for (const [key, value] of Object.entries(change)) {
    if (!(key in ui)) throw new Error(`the page keeps no state called ${key}`);
    if (!PARTS.has(key)) { next[key] = Array.isArray(value) ? Object.freeze([...value]) : value; continue; }
    const part = { ...ui[key], ...value };
    if (key === 'selection' && 'many' in value) part.many = readOnlySet(value.many);
    if (key === 'pointer' && part.drag) part.drag = Object.freeze({ ...part.drag });
    if (key === 'pointer' && 'fingers' in value) part.fingers = Object.freeze({ ...value.fingers });
    next[key] = Object.freeze(part);
  }
  ui = Object.freeze(next);
}
// A step of the gesture under way: its fields changed, the rest kept.
export function setDrag(change) { setUi({ pointer: { drag: { ...ui.pointer.drag, ...change } } }); }

export function isSelected(i) { return i === ui.selection.index || ui.selection.many.has(i); }
export function selectedList() {
  const all = new Set(ui.selection.many);
  if (ui.selection.index >= 0) all.add(ui.selection.index);
  return [...all].filter((i) => i < zoneCount()).sort((a, b) => a - b);
}
// The zone whose boxes the panel shows, or null.
export function selectedZoneIndex() { return ui.selection.index >= 0 && ui.selection.index < zoneCount() ? ui.selection.index : -1; }
export function maskShown() { return ui.mask.name !== null; }
export function tracingShown() { return ui.tracing.picture !== null; }
