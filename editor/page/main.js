// The page's wiring: tools, the pointer, the keys, the calls for scripts, and
// the start once the module is ready.

import { $, message } from './dom.js';
import { module, facts, moduleReady, apply, beginGroup, endGroup, undo, redo, zoneCount, changed, onChange } from './document.js';
import { ui, setUi, selectedList } from './ui.js';
import { overlay, fieldSize, layOut, fit, zoomAt, panBy, cssPointOf, paintSoon, paintOverlay, paintHandlersWith, viewChanged, backChanged, viewPixelOf, fieldProbe, viewSettled } from './view.js';
import { hoverSoon } from './readout.js';
import { startSurveyWorker, scheduleProblems } from './problems.js';
import { fillStatic, showPanels, edit, select, askSimplify, wireBoxes, boxUndo } from './panel.js';
import { wireTracing } from './tracing.js';
import { storeSoon, storeNow, otherPageStored, restore, saveZones, saveBmp, openZones, openFile } from './files.js';
import { openMask, closeMask, traceMask, wireMasks } from './masks.js';
import { gridStep } from './pointer.js';
import { tools, handlersInUse, paintHandlers, cancelGesture, pointerOf } from './handlers.js';
import { wireKeyboard, paintCursor, describeSoon, STEPS_WITH_SHIFT } from './keyboard.js';
import { startDriving, fieldOf } from './drive.js';
import { parseDrawRecords, paintFrame, showCamera } from './camera.js';
import { wirePlay, paintPlay } from './play.js';

function setTool(name) {
  setUi({ tool: name, polygon: null });
  describeSoon();
  document.querySelectorAll('[data-tool]').forEach((b) => b.classList.toggle('active', b.dataset.tool === name));
  paintOverlay();
}

// Navigation: the wheel zooms at the pointer (a touchpad's pinch comes as
// Ctrl+wheel and zooms the same way); Shift+wheel, or a wheel that moves
// sideways (two fingers on a touchpad), pans; space-drag and middle-drag pan.
const WHEEL_ZOOM_RATE = 0.002;  // per pixel of wheel travel
const KEY_ZOOM = 2;
// The wheel is heard over the whole field box, its frame included.
$('frame').addEventListener('wheel', (event) => {
  event.preventDefault();
  const scale = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? fieldSize().height : 1;
  const dx = event.deltaX * scale, dy = event.deltaY * scale;
  if (event.shiftKey || (!event.ctrlKey && Math.abs(dx) > Math.abs(dy))) { panBy(-(event.shiftKey ? dy : dx), event.shiftKey ? 0 : -dy); return; }
  const at = cssPointOf(event);
  zoomAt(at.x, at.y, Math.exp(-dy * WHEEL_ZOOM_RATE * (event.ctrlKey ? 4 : 1)));
}, { passive: false });

// The pointer goes to its handler (handlers.js): the mouse's and the pen's
// to the gesture under way, else to the tool in use; fingers' through the
// handler that tells a press from a pinch. The field takes every touch
// (touch-action in editor.css), so the page itself never zooms under a pinch
// of the field and still scrolls elsewhere; a long press there opens no menu.
overlay.addEventListener('pointerdown', (event) => {
  performance.mark('pointer-down-start');
  pointerOf(event).down(event);
  performance.measure('pointer-down', 'pointer-down-start');
});
window.addEventListener('pointermove', (event) => { pointerOf(event).move(event); });
window.addEventListener('pointerup', (event) => { pointerOf(event).up(event); });
window.addEventListener('pointercancel', (event) => { pointerOf(event).cancel(event); });
overlay.addEventListener('contextmenu', (event) => { if (ui.pointer.kind === 'touch') event.preventDefault(); });
overlay.addEventListener('dblclick', (event) => {
  const tool = tools[ui.tool];
  if (tool.double) tool.double(event);
});
paintHandlersWith((c, ratio) => { paintPlay(c, ratio); paintHandlers(c, ratio); paintCursor(c, ratio); });

// Edits of every selected zone as one step; removes go from the last index down.
function editSelected(make) {
  const list = selectedList();
  if (!list.length) return false;
  return edit(list.length === 1 ? make(list[0]) : { kind: 'group', edits: list.map(make) });
}
function deleteSelected() {
  const list = selectedList().reverse();
  if (!list.length) return;
  if (edit(list.length === 1 ? { kind: 'remove', index: list[0] } : { kind: 'group', edits: list.map((index) => ({ kind: 'remove', index })) })) select(-1);
}
const ROTATE_STEP_DEGREES = 15;
function rotateSelected(degrees) { editSelected((index) => ({ kind: 'rotate', index, degrees })); }

// Copy, paste and duplicate carry zones as a zones file's text: between tabs,
// and to and from a text editor. Pasted text meets build's reader and limits.
function copyText() { const list = selectedList(); return list.length ? module.copyText(list) : null; }
function pasteText(text, offset = 0) {
  const read = module.pasteTexts(text);
  if (read.error !== undefined) { message(`Nothing pasted: ${read.error}`); return; }
  const at = zoneCount(), texts = Array.from(read.zones);
  if (!texts.length) return;
  const edits = texts.map((t, i) => ({ kind: 'insert', index: at + i, text: t }));
  if (offset) texts.forEach((t, i) => edits.push({ kind: 'move', index: at + i, dx: offset, dy: offset }));
  if (!edit({ kind: 'group', edits })) return;
  setUi({ selection: { many: texts.map((t, i) => at + i), index: at + texts.length - 1 } });
  paintOverlay();
  showPanels([]);
}
function duplicateSelected() { const text = copyText(); if (text) pasteText(text, gridStep()); }

// After every change: the view, the outlines, every box, the problems, the
// hover readout and the stored work.
onChange((which, change, dirty) => {
  const count = zoneCount();
  // Zones that come (drawn, pasted, or back by an undo) are selected.
  const inserted = change && (change.kind === 'insert' ? [change] : change.kind === 'group' ? change.edits.filter((e) => e.kind === 'insert') : []);
  const selection = ui.selection;
  let index = selection.index, many = [...selection.many];
  if (inserted && inserted.length) { many = inserted.map((e) => e.index); index = inserted[inserted.length - 1].index; }
  else if (change && change.kind === 'group' && change.edits.some((e) => e.kind === 'remove')) { many = []; index = -1; }
  else if (change && (change.kind === 'remove' || change.kind === 'open' || change.kind === 'size')) {
    if (change.kind !== 'size') many = [];
    if (change.kind === 'open' || change.index === index) index = -1;
  }
  const kept = many.filter((i) => i < count);
  if (index >= count) index = -1;
  if (index !== selection.index || kept.length !== selection.many.size || kept.some((i) => !selection.many.has(i))) setUi({ selection: { index, many: kept } });
  if ($('message').className === 'info') message('');
  if (ui.simplifying) { setUi({ simplifying: null }); message('', 'ask'); }
  // An edit that shows nowhere on the field (a name) leaves the outlines as they are.
  if (!dirty || dirty.length) backChanged(which);
  viewChanged(dirty);
  showPanels(which);
  scheduleProblems();
  hoverSoon();
  storeSoon();
  describeSoon(true);
});

function wire() {
  $('open-zones').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openFile(file);
  });
  wireTracing();
  wireBoxes();
  $('save-zones').onclick = saveZones;
  $('save-bmp').onclick = saveBmp;
  $('undo').onclick = undo;
  $('redo').onclick = redo;
  $('show').onchange = paintSoon;
  $('fit').onclick = fit;
  $('file-name').onchange = () => { if ($('file-name').value) module.rename($('file-name').value); showPanels(); storeSoon(); };
  document.querySelectorAll('[data-tool]').forEach((b) => { b.onclick = () => setTool(b.dataset.tool); });
  $('zone-name').onchange = () => edit({ kind: 'name', index: Number($('zone-name').dataset.index), value: $('zone-name').value });
  // A rule picked gives the keys back to the field: Ctrl+Z, Delete and the
  // arrows then act on the zones, not on the box again.
  $('zone-rule').onchange = () => {
    editSelected((index) => ({ kind: 'rule', index, value: $('zone-rule').value }));
    $('field').focus({ preventScroll: true });
  };
  $('zone-rotate').onclick = () => rotateSelected(Number($('rotate-by').value) || 0);
  $('simplify').onclick = askSimplify;
  document.addEventListener('copy', (event) => {
    if (typingNow()) return;
    const text = copyText();
    if (!text) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });
  document.addEventListener('cut', (event) => {
    if (typingNow()) return;
    const text = copyText();
    if (!text) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
    deleteSelected();
  });
  document.addEventListener('paste', (event) => {
    if (typingNow()) return;
    event.preventDefault();
    const text = event.clipboardData.getData('text/plain');
    const times = ui.pasted && ui.pasted.text === text ? ui.pasted.times + 1 : 1;
    setUi({ pasted: { text, times } });
    pasteText(text, times * gridStep());
  });
  $('zone-delete').onclick = deleteSelected;
  // The grid box keeps to its own bounds and whole units, whatever is typed.
  $('grid').addEventListener('change', () => {
    const box = $('grid'), typed = Math.round(Number(box.value));
    box.value = String(Number.isFinite(typed) ? Math.min(Number(box.max), Math.max(Number(box.min), typed)) : box.min);
  });
  const sizeChanged = () => edit({ kind: 'size', width: Number($('pic-width').value), height: Number($('pic-height').value) });
  $('pic-width').onchange = sizeChanged;
  $('pic-height').onchange = sizeChanged;
  window.addEventListener('storage', otherPageStored);
  window.addEventListener('pagehide', storeNow);
  new ResizeObserver(layOut).observe($('field-area'));
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', layOut);

  document.addEventListener('keyup', (event) => { if (event.key === ' ') setUi({ pointer: { space: false } }); });
  $('shortcuts-close').onclick = () => { $('shortcuts').hidden = true; };
  window.addEventListener('blur', () => { setUi({ pointer: { space: false } }); });
  document.addEventListener('keydown', (event) => {
    performance.mark('key-start');
    keyDown(event);
    performance.measure('key', 'key-start');
  });
  document.addEventListener('keyup', (event) => {
    // A nudge held down is one step of the history.
    if (event.key.startsWith('Arrow') && ui.pointer.nudging) { setUi({ pointer: { nudging: false } }); endGroup(); showPanels(); }
  });
}

function nudge(key, shift) {
  if (!selectedList().length) return;
  const step = ($('snap').checked ? gridStep() : 1) * (shift ? STEPS_WITH_SHIFT : 1);
  const [dx, dy] = { arrowleft: [-step, 0], arrowright: [step, 0], arrowup: [0, -step], arrowdown: [0, step] }[key];
  if (!ui.pointer.nudging) { setUi({ pointer: { nudging: true } }); beginGroup(); }
  editSelected((index) => ({ kind: 'move', index, dx, dy }));
}

function typingNow() {
  const active = document.activeElement;
  return /^(INPUT|TEXTAREA|SELECT)$/.test(active.tagName) && !['checkbox', 'button', 'file'].includes(active.type);
}

function keyDown(event) {
  // Inside a text box the keys edit the text, and Ctrl+Z takes back the typing.
  const typing = typingNow();
  const key = event.key.toLowerCase();
  if (event.ctrlKey || event.metaKey) {
    if (key === 's') { saveZones(); event.preventDefault(); return; }
    // A box's own undo, which stops at its committed value.
    if (typing && (key === 'z' || key === 'y')) { boxUndo(key === 'y' || event.shiftKey); event.preventDefault(); return; }
    if (typing) return;
    if (key === 'd') { duplicateSelected(); event.preventDefault(); return; }
    if (key === 'a') { setUi({ selection: { many: Array.from({ length: zoneCount() }, (_, i) => i), index: zoneCount() - 1 } }); paintOverlay(); showPanels([]); event.preventDefault(); return; }
    if (key === 'z' && !event.shiftKey) { undo(); event.preventDefault(); }
    else if (key === 'y' || (key === 'z' && event.shiftKey)) { redo(); event.preventDefault(); }
    return;
  }
  if (typing || event.altKey) return;
  // The gesture under way, then the tool, take their keys first (a polygon's Enter, Backspace, Escape).
  if (handlersInUse().some((h) => h.key && h.key(event, key))) return;
  const middle = () => zoomAt(fieldSize().width / 2, fieldSize().height / 2, key === '-' ? 1 / KEY_ZOOM : KEY_ZOOM);
  if (key === ' ') { setUi({ pointer: { space: true } }); event.preventDefault(); }
  else if (key === '0') fit();
  else if (key === '+' || key === '=' || key === '-') middle();
  else if (key.startsWith('arrow')) { event.preventDefault(); nudge(key, event.shiftKey); }
  else if (key === 'delete' || key === 'backspace') deleteSelected();
  else if (key === 'escape') { cancelGesture(); select(-1); }
  else if (key === '[' || key === ']') rotateSelected((key === '[' ? -1 : 1) * ROTATE_STEP_DEGREES);
  else if (key === '?') $('shortcuts').hidden = !$('shortcuts').hidden;
  else if (key === 'v') setTool('select');
  else if (key === 'r') setTool('rect');
  else if (key === 'c') setTool('circle');
  else if (key === 'p') setTool('polygon');
}

// --- for scripts ------------------------------------------------------------------------------
const api = {
  // The BMP bytes that `fendrake-mask build` writes for this zones file; throws build's message.
  build(text) {
    const built = module.build(text, facts.zonesFileName);
    if (built.error !== undefined) throw new Error(built.error);
    return built.bmp;
  },
  // Shows a zones file in the editor (undoable); throws, leaving the work as it was, when build refuses it.
  load(text) { const error = openZones(text, facts.zonesFileName); if (error) throw new Error(error); },
  // The zones file that "Save zones" writes.
  zonesText() { return module.text(); },
  // What happens at a world position: mask and picture pixel, and whether each team's car is
  // demolished; a promise, as the opened mask's worker answers for it while it is shown.
  probe(x, y) { return Promise.resolve(fieldProbe(x, y)); },
  // Shows a mask file's bytes as the plug-in reads them, a view only; resolves once it is shown,
  // or rejects with why it was not. Opening runs in a worker, as the button's does.
  // The worker is handed a copy: the caller's bytes stay its own.
  async openMask(bytes, name) { const error = await openMask(new Uint8Array(bytes).slice(), name); if (error) throw new Error(error); },
  closeMask,
  // Traces a mask file's bytes into zones in a worker, { mode: 'replace' or 'join' }, as one
  // undoable edit; resolves the zones file `fendrake-mask trace` writes, or rejects with the
  // refusal (or the cancel), the work as it was.
  async traceMask(bytes, name, { mode = 'replace' } = {}) {
    const result = await traceMask(new Uint8Array(bytes).slice(), name, mode);
    if (result.error) throw new Error(result.error);
    return result.text;
  },
  // Plays a tarvex-sim scenario's text in the module as `tarvex-sim run` plays it, with `files`
  // (paths from the scenario file's folder, mapped to their bytes) placed under `options.folder`
  // for this play, the scenario itself as `options.name` there; returns { console, draws, summary }:
  // the text --console writes, the bytes --draws writes and the summary it prints. Throws the
  // refusal: tarvex-sim's message for a scenario it refuses.
  playScenario(text, files, options = {}) {
    const played = module.playScenario(text, files, options);
    if (played.error !== undefined) throw new Error(played.error);
    return played;
  },
  // Resolves once the view shows every part asked of the opened mask's worker (for tests).
  viewSettled,
  // Where a world position is drawn on the view canvas, in its pixels.
  viewPixelOf,
  // Where a world position is on the page, in CSS pixels from the window's top left (for tests).
  screenOf(x, y) {
    const box = overlay.getBoundingClientRect();
    const camera = ui.camera;
    return { x: box.left + (x - camera.x0) / camera.units, y: box.top + (y - camera.y0) / camera.units };
  },
  // The camera: the world point at the field box's top left and world units a CSS pixel.
  camera() { return { ...ui.camera }; },
  // Applies one edit through the page's edit path (as a box or a drag does); throws the module's refusal.
  edit(change) { const error = apply(change); if (error) throw new Error(error); },
  // What a { kind: 'simplify', index, tolerance } edit would change, the work unchanged:
  // the module's words, corners and pixels gained and lost; throws its refusal.
  simplified(change) { const told = module.simplified(change); if (told.error !== undefined) throw new Error(told.error); return told; },
  // The module's check and making of an edit alone, undone at once, the page not redrawn (for the benchmark).
  checkOnly(change) { const done = module.apply(change); if (done.error === undefined) module.apply(done.inverse); return done.error; },
  // Bytes the module's memory holds (for the benchmark).
  moduleBytes() { return module.HEAPU8 ? module.HEAPU8.buffer.byteLength : null; },
  // Moves the first zone `edits` times through the edit path, timing each with the view's redraw (for the benchmark).
  timeEdits(edits) {
    const times = [];
    for (let i = 0; i < edits; ++i) {
      const start = performance.now();
      apply({ kind: 'move', index: 0, dx: i % 2 ? -16 : 16, dy: 0 });
      times.push(performance.now() - start);
    }
    return times;
  },
  // The play-test's two pieces, for the Play panel and for scripts. drive({ from, heading, onMove,
  // onDone }) records a path by driving a car from `from` with the keys or a gamepad, on the field,
  // until Escape or stop() (drive.js); returns { stop() }, stop() giving the path.
  drive(options) { return startDriving({ field: fieldOf(facts.maskWidth, facts.maskHeight), ...options }); },
  // The frames of a played scenario from playScenario's draws and the scenario's text; one painted
  // on a canvas's 2D context, scaled to fit; the camera pane showing them (camera.js).
  cameraFrames: parseDrawRecords,
  paintFrame,
  showCamera,
};

createFendrakeModule().then((instance) => {
  moduleReady(instance);
  fillStatic();
  wire();
  wireMasks();
  wireKeyboard();
  wirePlay();
  startSurveyWorker();
  restore();
  setTool('select');
  layOut();
  fit();
  changed('all');
  window.fendrakeEditor = api;
  document.body.dataset.ready = 'true';
});
