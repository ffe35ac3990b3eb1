// The tools and the gestures, one handler each: `down`, `move`, `up`, `key`
// (true when it took the key), `paint` (over the outlines) and, for a tool,
// `double` (a double-click) and `long` (a finger's long press); any may be
// absent. A tool's `down` chooses the gesture a press makes and calls its
// `begin`, once: from then on the page's pointer and keys go to that gesture
// (its kind is in ui.pointer.drag), then to the tool in use. What a gesture
// keeps between events lives in `ui`, as all the page's state does. The
// mouse and the pen press as they are; fingers go through `fingers`, which
// makes of them presses, taps, long presses and pinches.

import { $, message } from './dom.js';
import { module, apply, beginGroup, endGroup, zoneAt, zoneCount } from './document.js';
import { shapes, zoneText } from './tools.js';
import { ui, setUi, setDrag, isSelected, selectedList } from './ui.js';
import { overlay, worldOf, panBy, placeAt, paintOverlay, askFrame, overlayPoint } from './view.js';
import { hoverSoon, showMeasure, hideMeasure } from './readout.js';
import { showPanels, edit, select, toggleSelected } from './panel.js';
import { snapped, constrained, near, hitAt, handleAt, middleAt } from './pointer.js';
import { playTool, pathPoint } from './playtool.js';

function begin(drag) { setUi({ pointer: { drag } }); }
function end() { setUi({ pointer: { drag: null, draft: null } }); hideMeasure(); }
// Escape, or a polygon finished or emptied: the gesture stops where it is, its steps kept.
export function cancelGesture() {
  setUi({ polygon: null, pointer: { drag: null, draft: null } });
  endGroup();
  hideMeasure();
}
function cancelOnEscape(event, key) {
  if (key !== 'escape') return false;
  cancelGesture();
  paintOverlay();
  return true;
}

// Where a move places its point (snapped past the zone `skip` dragged, with
// Shift's `constrain`), marked on the field and read out below it.
function follow(event, skip = -1, constrain = null) {
  const drag = ui.pointer.drag, raw = worldOf(event);
  let p = snapped(raw, event, skip);
  if (constrain && event.shiftKey) p = constrain(p);
  // The grid is everywhere: only a snap to something on the field is marked.
  const snap = p.kind && p.kind !== 'grid' ? p : null;
  setUi({ pointer: { snap } });
  if (event.target === overlay || drag) hoverSoon(raw, p);
  if (!drag && (snap || ui.pointer.snapShown)) { setUi({ pointer: { snapShown: !!snap } }); askFrame(); }
  return { raw, p };
}
// The pointer with no gesture under way: only the readouts follow it.
function hover(event) { follow(event); }

// One step of a gesture; `work` gives the module's refusal or null. A step the
// module refuses is not made: the zone stays where it was last allowed.
function step(work) {
  performance.mark('pointer-move-start');
  const error = work();
  if (error && error !== ui.pointer.refused) message(`Not changed: ${error}`);
  setUi({ pointer: { refused: error || '' } });
  performance.measure('pointer-move', 'pointer-move-start');
}
// The end of a gesture that may have edited: its steps become one entry of the history.
function finished(work) {
  performance.mark('pointer-up-start');
  endGroup();
  work();
  showPanels();
  performance.measure('pointer-up', 'pointer-up-start');
}
// The size of a zone dragged, beside the pointer; a move keeps the size, measured once.
function measureZone(index, at, keepsSize) {
  const zone = zoneAt(index);
  if (!zone) { hideMeasure(); return; }
  const known = keepsSize ? ui.pointer.drag.measured : null;
  const measured = showMeasure(zone.shape, zone.coords, at, known);
  if (keepsSize && !known) setDrag({ measured });
}

// --- gestures ---------------------------------------------------------------------------------
// A press of the middle button, or with space held, whatever the tool, or a
// finger on empty field in Select; a press meanwhile goes to the tool, as any
// press during a gesture but a polygon's. A finger's tap that does not pan
// (`deselect`) selects nothing, as a click on empty field does.
const pan = {
  begin(event, deselect = false) {
    begin({ kind: 'pan', last: { x: event.clientX, y: event.clientY }, deselect, moved: false });
  },
  move(event) {
    const { last } = ui.pointer.drag;
    panBy(event.clientX - last.x, event.clientY - last.y);
    setDrag({ last: { x: event.clientX, y: event.clientY }, moved: true });
  },
  up(event, drag) {
    end();
    if (drag.deselect && !drag.moved) select(-1);
  },
  key: cancelOnEscape,
};

// A box dragged on empty field selects the zones wholly inside it.
const box = {
  begin(raw, adding) { begin({ kind: 'box', start: raw, at: raw, adding }); },
  move(event) {
    const { raw } = follow(event);
    step(() => { setDrag({ at: raw }); paintOverlay(); hideMeasure(); return null; });
  },
  up(event, drag) {
    end();
    finished(() => {
      const inside = module.zonesIn(drag.start.x, drag.start.y, drag.at.x, drag.at.y);
      const many = drag.adding ? [...ui.selection.many, ...inside] : [...inside];
      setUi({ selection: { many, index: many.length ? Math.max(...many) : -1 } });
      paintOverlay();
      showPanels([]);
    });
  },
  key: cancelOnEscape,
  paint(c, ratio) {
    const drag = ui.pointer.drag;
    const a = overlayPoint(drag.start.x, drag.start.y), b = overlayPoint(drag.at.x, drag.at.y);
    c.setLineDash([4 * ratio, 3 * ratio]);
    c.strokeStyle = '#9bd';
    c.lineWidth = ratio;
    c.strokeRect(a.x, a.y, b.x - a.x, b.y - a.y);
    c.setLineDash([]);
  },
};

// The selected zones dragged: each step a move of all of them, the drag one
// step of the history. Let go without a move, it is a click: one again at the
// same point selects `next`, the zone under the pressed one there.
const move = {
  begin(index, raw, event, next = -1) {
    beginGroup();
    begin({ kind: 'move', index, indices: selectedList(), last: snapped(raw, event, index), at: null, raw, next, moved: false });
  },
  move(event) {
    const drag = ui.pointer.drag;
    const { p } = follow(event, drag.index);
    step(() => {
      setDrag({ at: p });
      const dx = p.x - drag.last.x, dy = p.y - drag.last.y;
      let error = null;
      if (dx || dy) {
        error = apply(drag.indices.length > 1 ? { kind: 'group', edits: drag.indices.map((index) => ({ kind: 'move', index, dx, dy })) } : { kind: 'move', index: drag.index, dx, dy });
        if (!error) setDrag({ last: p, moved: true });
      }
      measureZone(drag.index, p, true);
      return error;
    });
  },
  up(event, drag) {
    end();
    // The outline kept through the drag (view.js) is drawn afresh where the zone lies.
    finished(() => { if (drag.moved) paintOverlay(); });
    setUi({ pointer: { clicked: drag.moved ? null : drag.raw } });
    if (!drag.moved && drag.next >= 0 && drag.next !== drag.index) select(drag.next);
  },
  key: cancelOnEscape,
};

// A handle of the selected zone (a rectangle's corner, a circle's rim, a
// polygon's corner) dragged; Shift keeps a rectangle square about the opposite corner.
const handle = {
  begin(index, h, shape, opposite) { begin({ kind: 'handle', index, h, shape, opposite }); },
  move(event) {
    const drag = ui.pointer.drag, o = drag.opposite;
    const { p } = follow(event, drag.index, drag.shape === 'rect' ? (q) => constrained({ x: o[0], y: o[1] }, q, 'rect') : null);
    step(() => {
      setDrag({ at: p });
      const zone = zoneAt(drag.index);
      const change = zone && shapes[zone.shape].dragHandle(drag.index, zone, drag.h, p);
      const error = change ? apply(change) : null;
      measureZone(drag.index, p, false);
      return error;
    });
  },
  up() { end(); finished(() => {}); },
  key: cancelOnEscape,
};

// A rectangle or a circle drawn by a drag: the draft follows the pointer, the release inserts it.
const draw = {
  move(event) {
    const drag = ui.pointer.drag;
    const { p } = follow(event, -1, ui.tool === 'rect' ? (q) => constrained(drag.start, q, 'rect') : null);
    step(() => {
      const coords = shapes[ui.tool].fromDrag(drag.start, p);
      setUi({ pointer: { drag: { ...drag, at: p }, draft: coords && { shape: ui.tool, coords } } });
      const draft = ui.pointer.draft;
      paintOverlay(draft);
      if (draft) showMeasure(draft.shape, draft.coords, p); else hideMeasure();
      return null;
    });
  },
  up(event, drag) {
    end();
    finished(() => {
      const coords = shapes[ui.tool].fromDrag(drag.start, drag.at);
      const index = zoneCount();
      if (coords && edit({ kind: 'insert', index, text: zoneText($('new-rule').value, ui.tool, coords) })) select(index);
      else paintOverlay();
    });
  },
  key: cancelOnEscape,
};

// A polygon drawn a corner a click: it closes with Enter, a double-click or a
// click on its first corner; Backspace takes back its last corner, Escape the
// whole. Its corners are ui.polygon; while it is drawn, the gesture keeps
// where the next corner would go. It is the polygon tool and its gesture at once.
function finishPolygon() {
  const corners = ui.polygon || [];
  // A double-click adds its point twice.
  const unique = corners.filter((p, i) => i === 0 || p[0] !== corners[i - 1][0] || p[1] !== corners[i - 1][1]);
  setUi({ polygon: null, pointer: { drag: null } });
  if (unique.length >= 3) {
    const index = zoneCount();
    if (edit({ kind: 'insert', index, text: zoneText($('new-rule').value, 'polygon', unique.flat()) })) select(index);
  }
  paintOverlay();
}
function lastCorner() { const corners = ui.polygon; return corners && corners.length ? corners[corners.length - 1] : null; }
const polygon = {
  down(event) {
    const raw = worldOf(event), draft = ui.polygon || [], last = lastCorner();
    let p = snapped(raw, event);
    if (event.shiftKey && last) p = constrained({ x: last[0], y: last[1] }, p, 'polygon');
    if (draft.length >= 3 && near(draft[0], raw, event)) finishPolygon();
    else setUi({ polygon: draft.concat([[p.x, p.y]]) });
    begin(ui.polygon ? { kind: 'polygon', at: p } : null);
    paintOverlay();
  },
  move(event) {
    // Its corners left by a pan: the next click goes on drawing.
    if (!ui.pointer.drag) { hover(event); return; }
    const last = lastCorner();
    const { p } = follow(event, -1, last ? (q) => constrained({ x: last[0], y: last[1] }, q, 'polygon') : null);
    step(() => {
      setDrag({ at: p });
      paintOverlay();
      if (ui.polygon) showMeasure('polygon', ui.polygon.flat().concat([p.x, p.y]), p); else hideMeasure();
      return null;
    });
  },
  up() { hideMeasure(); finished(() => {}); },
  key(event, key) {
    if (!ui.polygon) return false;
    if (key === 'backspace') {
      const left = ui.polygon.slice(0, -1);
      setUi(left.length ? { polygon: left } : { polygon: null, pointer: { drag: null } });
      paintOverlay();
      event.preventDefault();
      return true;
    }
    if (key === 'enter') { finishPolygon(); return true; }
    return cancelOnEscape(event, key);
  },
  double: finishPolygon,
  paint(c, ratio) {
    if (!ui.polygon) return;
    const drag = ui.pointer.drag;
    c.strokeStyle = '#ffd860';
    c.lineWidth = 1.5 * ratio;
    c.beginPath();
    ui.polygon.forEach(([x, y], i) => { const p = overlayPoint(x, y); if (i) c.lineTo(p.x, p.y); else c.moveTo(p.x, p.y); });
    if (drag && drag.kind === 'polygon') { const p = overlayPoint(drag.at.x, drag.at.y); c.lineTo(p.x, p.y); }
    c.stroke();
  },
};

// --- fingers ----------------------------------------------------------------------------------
// A finger does nothing where it lands: a pinch's second finger may follow.
// It becomes the tool's press, where it landed, once it moves past
// TAP_SLOP_PX; a tap (the press and the release) when it lifts sooner; the
// tool's `long` press when it rests LONG_PRESS_MS; a pinch when a second finger comes.
const TAP_SLOP_PX = 5;
const LONG_PRESS_MS = 500;
// What a tool's press needs of the finger's first event, kept as it was.
function pressOf(event) {
  return Object.freeze({ clientX: event.clientX, clientY: event.clientY, pointerType: 'touch', pointerId: event.pointerId, button: 0, shiftKey: false, altKey: false });
}
// The tool's press where the finger landed; the gesture it begins takes the finger from there.
function pressTool(start) {
  setUi({ pointer: { drag: null } });
  tools[ui.tool].down(start);
}
const press = {
  begin(event) {
    const start = pressOf(event);
    const timer = setTimeout(() => press.rested(start.pointerId), LONG_PRESS_MS);
    begin({ kind: 'press', start, timer });
  },
  move(event) {
    const { start, timer } = ui.pointer.drag;
    if (Math.hypot(event.clientX - start.clientX, event.clientY - start.clientY) <= TAP_SLOP_PX) return;
    clearTimeout(timer);
    pressTool(start);
    const [first] = handlersInUse();
    if (first.move) first.move(event);
  },
  up(event, drag) {
    clearTimeout(drag.timer);
    pressTool(drag.start);
    const now = ui.pointer.drag;
    if (now) gestures[now.kind].up(event, now);
  },
  rested(id) {
    const drag = ui.pointer.drag;
    if (!drag || drag.kind !== 'press' || drag.start.pointerId !== id) return;
    setUi({ pointer: { drag: null } });
    const tool = tools[ui.tool];
    if (tool.long) tool.long(drag.start);
    else pressTool(drag.start);
  },
  key: cancelOnEscape,
};

// Two fingers zoom the field about their middle and pan it as the middle
// moves: the world point first under the middle stays under it, at the zoom
// the fingers' spread gives. Whatever the first finger began stops where it
// is: a shape being drawn is dropped, a move's steps are one step of the
// history. The finger left once one lifts does nothing until it lifts too,
// so that no drag or shape starts by surprise.
function spanOf(ids) {
  const [a, b] = ids.map((id) => ui.pointer.fingers[id]), box = overlay.getBoundingClientRect();
  return { x: (a.x + b.x) / 2 - box.left, y: (a.y + b.y) / 2 - box.top, apart: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)) };
}
const pinch = {
  begin() {
    const drag = ui.pointer.drag;
    if (drag && drag.kind === 'press') clearTimeout(drag.timer);
    endGroup();
    hideMeasure();
    const ids = Object.keys(ui.pointer.fingers).slice(0, 2), first = spanOf(ids), camera = ui.camera;
    const anchor = { x: camera.x0 + first.x * camera.units, y: camera.y0 + first.y * camera.units };
    setUi({ pointer: { drag: { kind: 'pinch', ids, first, anchor, units: camera.units }, draft: null } });
    paintOverlay();
    showPanels();
  },
  move(event) {
    const { ids, first, anchor, units } = ui.pointer.drag;
    if (!ids || !ids.includes(String(event.pointerId))) return;
    const now = spanOf(ids);
    placeAt(anchor.x, anchor.y, now.x, now.y, (units * first.apart) / now.apart);
  },
  up() {
    if (Object.keys(ui.pointer.fingers).length) setDrag({ ids: null });
    else end();
  },
  key: cancelOnEscape,
};

export const gestures = { pan, box, move, handle, draw, polygon, press, pinch, pathPoint };

// The mouse and the pen: a middle press, or a press with space held, pans
// whatever the tool; a press goes to the gesture under way when it takes
// presses (a polygon's next corner), else to the tool in use.
export const mouse = {
  down(event) {
    setUi({ pointer: { kind: event.pointerType } });
    if (event.button === 1 || (event.button === 0 && ui.pointer.space)) {
      event.preventDefault();
      pan.begin(event);
      return;
    }
    if (event.button !== 0) return;
    const [first] = handlersInUse();
    (first.down ? first : tools[ui.tool]).down(event);
  },
  move(event) {
    const [first] = handlersInUse();
    if (first.move) first.move(event);
  },
  up(event) {
    const drag = ui.pointer.drag;
    if (drag) gestures[drag.kind].up(event, drag);
  },
  cancel(event) { mouse.up(event); },
};

// Fingers on the field: the first presses, a second pinches, a third is not heard.
export const fingers = {
  down(event) {
    const held = { ...ui.pointer.fingers, [event.pointerId]: { x: event.clientX, y: event.clientY } };
    const count = Object.keys(held).length;
    if (count > 2) return;
    setUi({ pointer: { kind: 'touch', fingers: held } });
    if (count === 1) press.begin(event);
    else pinch.begin();
  },
  move(event) {
    if (!(event.pointerId in ui.pointer.fingers)) return;
    setUi({ pointer: { fingers: { ...ui.pointer.fingers, [event.pointerId]: { x: event.clientX, y: event.clientY } } } });
    const [first] = handlersInUse();
    if (first.move) first.move(event);
  },
  up(event) {
    if (!(event.pointerId in ui.pointer.fingers)) return;
    const held = { ...ui.pointer.fingers };
    delete held[event.pointerId];
    setUi({ pointer: { fingers: held } });
    const drag = ui.pointer.drag;
    if (drag) gestures[drag.kind].up(event, drag);
  },
  // The browser took the finger back: a press not yet begun is no tap.
  cancel(event) {
    const drag = ui.pointer.drag;
    if (drag && drag.kind === 'press') { clearTimeout(drag.timer); end(); }
    fingers.up(event);
  },
};
// The pointer an event's handler: fingers, or the mouse (and the pen, which is pressed as it is).
export function pointerOf(event) { return event.pointerType === 'touch' ? fingers : mouse; }

// --- tools ------------------------------------------------------------------------------------
// A double-click on the selected polygon's corner removes it.
function removeCorner(event) {
  const h = handleAt(worldOf(event), event);
  const zone = h >= 0 ? zoneAt(ui.selection.index) : null;
  if (zone && zone.shape === 'polygon') edit({ kind: 'corner-remove', index: ui.selection.index, k: h });
}

// How near the last click a click of the mouse is at the same point, in CSS pixels (a finger's, within its reach).
const SAME_CLICK_PX = 3;

// Select: a press on a handle drags it, on a polygon's edge middle adds a
// corner and drags it, on a zone selects and moves it, on empty field draws a
// box (a finger pans there instead); Shift, or a finger's long press, adds to
// the selection or takes from it.
const selectTool = {
  down(event) {
    const raw = worldOf(event), index = ui.selection.index;
    const h = event.shiftKey ? -1 : handleAt(raw, event);
    if (h >= 0) {
      const zone = zoneAt(index);
      const handles = shapes[zone.shape].handles(zone.coords);
      beginGroup();
      handle.begin(index, h, zone.shape, handles[(h + 2) % handles.length]);
      return;
    }
    const m = event.shiftKey ? -1 : middleAt(raw, event);
    if (m >= 0) {
      const p = snapped(raw, event);
      beginGroup();
      if (edit({ kind: 'corner-add', index, k: m + 1, x: p.x, y: p.y })) handle.begin(index, m + 1, 'polygon');
      else endGroup();
      return;
    }
    const hit = hitAt(raw, event);
    if (event.shiftKey) {
      if (hit >= 0) toggleSelected(hit);
      else box.begin(raw, true);
      return;
    }
    if (hit < 0 && event.pointerType === 'touch') { pan.begin(event, true); return; }
    if (hit < 0) { select(-1); box.begin(raw, false); return; }
    // A click again where the last one was, on the selected zone: a drag
    // moves that zone, whatever lies over it, and a release picks the next
    // zone down (the top one again after the lowest).
    const clicked = ui.pointer.clicked;
    if (clicked && index >= 0 && near([clicked.x, clicked.y], raw, event, event.pointerType === 'touch' ? undefined : SAME_CLICK_PX) && module.hitBelow(raw.x, raw.y, index + 1) === index) {
      const below = module.hitBelow(raw.x, raw.y, index);
      move.begin(index, raw, event, below >= 0 ? below : hit);
      return;
    }
    if (!isSelected(hit)) select(hit);
    else { setUi({ selection: { index: hit } }); showPanels([]); }
    move.begin(hit, raw, event);
  },
  long(event) { selectTool.down({ ...event, shiftKey: true }); },
  move: hover,
  double: removeCorner,
};

// Rectangle and circle: a press starts the drag that draws one.
const drawTool = {
  down(event) {
    const p = snapped(worldOf(event), event);
    begin({ kind: 'draw', start: p, at: p });
  },
  move: hover,
  double: removeCorner,
};

export const tools = { select: selectTool, rect: drawTool, circle: drawTool, polygon, play: playTool };

// The handlers that hear the pointer and the keys: the gesture under way
// first, then the tool in use (a pan while a polygon is drawn leaves its keys
// and its draft to the polygon).
export function handlersInUse() {
  const drag = ui.pointer.drag, tool = tools[ui.tool], gesture = drag && gestures[drag.kind];
  return gesture && gesture !== tool ? [gesture, tool] : [tool];
}
export function paintHandlers(c, ratio) { for (const h of handlersInUse()) if (h.paint) h.paint(c, ratio); }
