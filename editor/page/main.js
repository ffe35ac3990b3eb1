// The page's wiring: tools, the mouse, the keys, the calls for scripts, and
// the start once the module is ready.

const pointer = { drag: null, draft: null, space: false };
let tool = 'select';
let polygonDraft = null;  // corners of a polygon being drawn

function setTool(name) {
  tool = name;
  polygonDraft = null;
  document.querySelectorAll('[data-tool]').forEach((b) => b.classList.toggle('active', b.dataset.tool === name));
  paintOverlay();
}

// Where a click places a point: the module snaps it to another zone's corner
// or edge, the axes, the field's sides and ends or the grid, within
// SNAP_REACH_PX of the pointer; Alt, or the switch off, places it freely.
const SNAP_REACH_PX = 8;
function gridStep() { return Math.max(1, Math.round(Number($('grid').value)) || 1); }
function snapped(raw, event = {}, skip = -1) {
  if (event.altKey || !$('snap').checked) return { x: exact(raw.x), y: exact(raw.y), what: '' };
  const s = module.snap(raw.x, raw.y, SNAP_REACH_PX * camera.units, gridStep(), skip);
  return { x: exact(s.x), y: exact(s.y), what: s.what, kind: s.kind };
}
// Shift: a rectangle's sides equal, a polygon's next edge at a multiple of 45 degrees.
function constrained(from, p, kind) {
  const dx = p.x - from.x, dy = p.y - from.y;
  if (kind === 'rect') {
    const side = Math.max(Math.abs(dx), Math.abs(dy));
    return { ...p, x: from.x + Math.sign(dx || 1) * side, y: from.y + Math.sign(dy || 1) * side };
  }
  const angle = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
  const length = dx * Math.cos(angle) + dy * Math.sin(angle);
  return { ...p, x: exact(from.x + length * Math.cos(angle)), y: exact(from.y + length * Math.sin(angle)) };
}
const HANDLE_REACH_PX = 7;
function near(a, b) { const reach = HANDLE_REACH_PX * unitsPerCssPixel(); return Math.abs(a[0] - b.x) <= reach && Math.abs(a[1] - b.y) <= reach; }
function handleAt(p) {
  const zone = selection.index >= 0 && selection.index < zoneCount() ? zoneAt(selection.index) : null;
  return zone ? shapes[zone.shape].handles(zone.coords).findIndex((h) => near(h, p)) : -1;
}

// Navigation: the wheel zooms at the pointer (a touchpad's pinch comes as
// Ctrl+wheel and zooms the same way); Shift+wheel, or a wheel that moves
// sideways (two fingers on a touchpad), pans; space-drag and middle-drag pan.
const WHEEL_ZOOM_RATE = 0.002;  // per pixel of wheel travel
const KEY_ZOOM = 2;
overlay.addEventListener('wheel', (event) => {
  event.preventDefault();
  const scale = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? fieldCss.height : 1;
  const dx = event.deltaX * scale, dy = event.deltaY * scale;
  if (event.shiftKey || (!event.ctrlKey && Math.abs(dx) > Math.abs(dy))) { panBy(-(event.shiftKey ? dy : dx), event.shiftKey ? 0 : -dy); return; }
  const at = cssPointOf(event);
  zoomAt(at.x, at.y, Math.exp(-dy * WHEEL_ZOOM_RATE * (event.ctrlKey ? 4 : 1)));
}, { passive: false });

overlay.addEventListener('mousedown', (event) => {
  if (event.button === 1 || (event.button === 0 && pointer.space)) {
    event.preventDefault();
    pointer.drag = { kind: 'pan', last: { x: event.clientX, y: event.clientY } };
    return;
  }
  if (event.button !== 0) return;
  performance.mark('pointer-down-start');
  pressed(event);
  performance.measure('pointer-down', 'pointer-down-start');
});
function pressed(event) {
  const raw = worldOf(event);
  let p = snapped(raw, event);
  if (tool === 'select') {
    const h = event.shiftKey ? -1 : handleAt(raw);
    if (h >= 0) {
      const zone = zoneAt(selection.index);
      const handles = shapes[zone.shape].handles(zone.coords);
      beginGroup();
      pointer.drag = { kind: 'handle', index: selection.index, h, shape: zone.shape, opposite: handles[(h + 2) % handles.length] };
      return;
    }
    // A polygon's edge middle: a new corner there, dragged at once.
    const m = event.shiftKey ? -1 : middleAt(raw);
    if (m >= 0) {
      beginGroup();
      if (edit({ kind: 'corner-add', index: selection.index, k: m + 1, x: p.x, y: p.y })) pointer.drag = { kind: 'handle', index: selection.index, h: m + 1, shape: 'polygon' };
      else endGroup();
      return;
    }
    const hit = module.hit(raw.x, raw.y);
    if (event.shiftKey) {
      if (hit >= 0) toggleSelected(hit);
      else pointer.drag = { kind: 'box', start: raw, at: raw, adding: true };
      return;
    }
    if (hit < 0) { select(-1); pointer.drag = { kind: 'box', start: raw, at: raw, adding: false }; return; }
    if (!isSelected(hit)) select(hit);
    else { selection.index = hit; showPanels([]); }
    beginGroup();
    pointer.drag = { kind: 'move', index: hit, indices: selectedList(), last: snapped(raw, event, hit) };
  } else if (tool === 'polygon') {
    if (!polygonDraft) polygonDraft = [];
    const last = polygonDraft[polygonDraft.length - 1];
    if (event.shiftKey && last) p = constrained({ x: last[0], y: last[1] }, p, 'polygon');
    if (polygonDraft.length >= 3 && near(polygonDraft[0], raw)) finishPolygon();
    else polygonDraft.push([p.x, p.y]);
    pointer.drag = polygonDraft ? { kind: 'polygon-next', at: p } : null;
    paintOverlay();
  } else {
    pointer.drag = { kind: 'draw', start: p, at: p };
  }
}

let dragRefused = '';
window.addEventListener('mousemove', (event) => {
  const drag = pointer.drag;
  if (drag && drag.kind === 'pan') {
    panBy(event.clientX - drag.last.x, event.clientY - drag.last.y);
    drag.last = { x: event.clientX, y: event.clientY };
    return;
  }
  const raw = worldOf(event);
  let p = snapped(raw, event, drag && (drag.kind === 'move' || drag.kind === 'handle') ? drag.index : -1);
  if (drag && event.shiftKey) {
    if (drag.kind === 'draw' && tool === 'rect') p = constrained(drag.start, p, 'rect');
    else if (drag.kind === 'polygon-next' && polygonDraft && polygonDraft.length) { const l = polygonDraft[polygonDraft.length - 1]; p = constrained({ x: l[0], y: l[1] }, p, 'polygon'); }
    else if (drag.kind === 'handle' && drag.shape === 'rect') { const o = drag.opposite; p = constrained({ x: o[0], y: o[1] }, p, 'rect'); }
  }
  // The grid is everywhere: only a snap to something on the field is marked.
  pointer.snap = p.kind && p.kind !== 'grid' ? p : null;
  if (event.target === overlay || drag) hoverSoon(raw, p);
  if (!drag) { if (pointer.snap || pointer.snapShown) { pointer.snapShown = !!pointer.snap; askFrame(); } return; }
  performance.mark('pointer-move-start');
  let error = null;
  if (drag.kind === 'draw') {
    drag.at = p;
    const coords = shapes[tool].fromDrag(drag.start, p);
    pointer.draft = coords && { shape: tool, coords };
    paintOverlay(pointer.draft);
  } else if (drag.kind === 'polygon-next') {
    drag.at = p;
    paintOverlay();
  } else if (drag.kind === 'box') {
    drag.at = raw;
    paintOverlay();
  } else if (drag.kind === 'move') {
    drag.at = p;
    const dx = p.x - drag.last.x, dy = p.y - drag.last.y;
    if (dx || dy) {
      error = apply(drag.indices.length > 1 ? { kind: 'group', edits: drag.indices.map((index) => ({ kind: 'move', index, dx, dy })) } : { kind: 'move', index: drag.index, dx, dy });
      if (!error) drag.last = p;
    }
  } else if (drag.kind === 'handle') {
    drag.at = p;
    const zone = zoneAt(drag.index);
    const change = zone && shapes[zone.shape].dragHandle(drag.index, zone, drag.h, p);
    if (change) error = apply(change);
  }
  showMeasure(drag);
  // A step the module refuses is not made: the zone stays where it was last allowed.
  if (error && error !== dragRefused) message(`Not changed: ${error}`);
  dragRefused = error || '';
  performance.measure('pointer-move', 'pointer-move-start');
});

// The readout follows the pointer once a frame.
let hoverWanted = null;
let placeAt = null;  // where a click places a point, as snapped
function hoverSoon(p, place = placeAt) {
  placeAt = place;
  if (!hoverWanted) requestAnimationFrame(() => { const at = hoverWanted; hoverWanted = null; showHover(at); });
  hoverWanted = p;
}

// The size of what is being drawn or dragged, as the module measures it, beside the pointer.
// One formatter for every move: making one per number costs a millisecond a move.
const measureFormat = new Intl.NumberFormat('en');
function showMeasure(drag) {
  const box = $('measure');
  let shape = null, coords = null;
  if (drag && drag.kind === 'draw' && pointer.draft) ({ shape, coords } = pointer.draft);
  else if (drag && (drag.kind === 'move' || drag.kind === 'handle')) { const z = zoneAt(drag.index); if (z) ({ shape, coords } = z); }
  else if (drag && drag.kind === 'polygon-next' && polygonDraft) { shape = 'polygon'; coords = polygonDraft.flat().concat([drag.at.x, drag.at.y]); }
  if (!shape) { box.hidden = true; return; }
  // A move keeps the size: it is measured once, when the drag begins.
  const m = drag.kind === 'move' && drag.measured ? drag.measured : module.measure(shape, coords);
  if (drag.kind === 'move') drag.measured = m;
  const round = (v) => measureFormat.format(Math.round(v * 10) / 10);
  const parts = [];
  if (m.radius !== undefined) parts.push(`radius ${round(m.radius)}`);
  else if (m.width !== undefined) parts.push(`${round(m.width)} × ${round(m.height)}`);
  if (m.area !== undefined) parts.push(`area ${round(m.area)}`);
  if (m.crosses) parts.push('crosses itself: the crossed parts are holes');
  box.textContent = parts.join(', ');
  const at = overlayPoint(drag.at ? drag.at.x : coords[0], drag.at ? drag.at.y : coords[1]), ratio = devicePerCss();
  box.style.left = `${at.x / ratio + 14}px`;
  box.style.top = `${at.y / ratio + 14}px`;
  box.hidden = !parts.length;
}

window.addEventListener('mouseup', () => {
  const drag = pointer.drag;
  if (!drag) return;
  pointer.drag = null;
  pointer.draft = null;
  $('measure').hidden = true;
  if (drag.kind === 'pan') return;
  performance.mark('pointer-up-start');
  endGroup();
  if (drag.kind === 'box') {
    // The zones wholly inside the box drawn on empty field.
    const inside = module.zonesIn(drag.start.x, drag.start.y, drag.at.x, drag.at.y);
    if (!drag.adding) selection.many.clear();
    for (const i of inside) selection.many.add(i);
    selection.index = selection.many.size ? Math.max(...selection.many) : -1;
    paintOverlay();
    showPanels([]);
  } else if (drag.kind === 'draw') {
    const coords = shapes[tool].fromDrag(drag.start, drag.at);
    if (!coords) { paintOverlay(); return; }
    const index = zoneCount();
    if (edit({ kind: 'insert', index, text: zoneText($('new-rule').value, tool, coords) })) select(index);
    else paintOverlay();
  } else if (drag.kind === 'polygon-next') {
    pointer.drag = { kind: 'polygon-next', at: drag.at };
  }
  showPanels();
  performance.measure('pointer-up', 'pointer-up-start');
});

overlay.addEventListener('dblclick', (event) => {
  if (tool === 'polygon') { finishPolygon(); return; }
  // A double-click on a polygon's corner removes it.
  const h = handleAt(worldOf(event));
  const zone = h >= 0 ? zoneAt(selection.index) : null;
  if (zone && zone.shape === 'polygon') edit({ kind: 'corner-remove', index: selection.index, k: h });
});

function finishPolygon() {
  const corners = polygonDraft || [];
  // A double-click adds its point twice.
  const unique = corners.filter((p, i) => i === 0 || p[0] !== corners[i - 1][0] || p[1] !== corners[i - 1][1]);
  polygonDraft = null;
  pointer.drag = null;
  if (unique.length >= 3) {
    const index = zoneCount();
    if (edit({ kind: 'insert', index, text: zoneText($('new-rule').value, 'polygon', unique.flat()) })) select(index);
  }
  paintOverlay();
}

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
  selection.many = new Set(texts.map((t, i) => at + i));
  selection.index = at + texts.length - 1;
  paintOverlay();
  showPanels([]);
}
function duplicateSelected() { const text = copyText(); if (text) pasteText(text, gridStep()); }

// A polygon's edge middles, where a press adds a corner.
function middleAt(p) {
  const zone = selection.index >= 0 && selection.index < zoneCount() ? zoneAt(selection.index) : null;
  if (!zone || zone.shape !== 'polygon') return -1;
  const k = zone.coords, n = k.length / 2;
  for (let i = 0; i < n; ++i) {
    const j = (i + 1) % n;
    if (near([(k[2 * i] + k[2 * j]) / 2, (k[2 * i + 1] + k[2 * j + 1]) / 2], p)) return i;
  }
  return -1;
}

// After every change: the view, the outlines, every box, the problems, the
// hover readout and the stored work.
onChange((which, change, dirty) => {
  const count = zoneCount();
  // Zones that come (drawn, pasted, or back by an undo) are selected.
  const inserted = change && (change.kind === 'insert' ? [change] : change.kind === 'group' ? change.edits.filter((e) => e.kind === 'insert') : []);
  if (inserted && inserted.length) { selection.many = new Set(inserted.map((e) => e.index)); selection.index = inserted[inserted.length - 1].index; }
  else if (change && change.kind === 'group' && change.edits.some((e) => e.kind === 'remove')) { selection.many.clear(); selection.index = -1; }
  else if (change && (change.kind === 'remove' || change.kind === 'open' || change.kind === 'size')) {
    if (change.kind !== 'size') selection.many.clear();
    if (change.kind === 'open' || change.index === selection.index) selection.index = -1;
  }
  for (const i of selection.many) if (i >= count) selection.many.delete(i);
  if (selection.index >= count) selection.index = -1;
  if ($('message').className === 'info') message('');
  // An edit that shows nowhere on the field (a name) leaves the outlines as they are.
  if (!dirty || dirty.length) backChanged(which);
  viewChanged(dirty);
  showPanels(which);
  scheduleProblems();
  hoverSoon(hoverAt);
  storeSoon();
});

function wire() {
  $('open-zones').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openFile(file);
  });
  wireTracing();
  $('save-zones').onclick = saveZones;
  $('save-bmp').onclick = saveBmp;
  $('undo').onclick = undo;
  $('redo').onclick = redo;
  $('show').onchange = paintSoon;
  $('fit').onclick = fit;
  $('file-name').onchange = () => { if ($('file-name').value) module.rename($('file-name').value); showPanels(); storeSoon(); };
  document.querySelectorAll('[data-tool]').forEach((b) => { b.onclick = () => setTool(b.dataset.tool); });
  $('zone-name').onchange = () => edit({ kind: 'name', index: Number($('zone-name').dataset.index), value: $('zone-name').value });
  $('zone-rule').onchange = () => editSelected((index) => ({ kind: 'rule', index, value: $('zone-rule').value }));
  $('zone-rotate').onclick = () => rotateSelected(Number($('rotate-by').value) || 0);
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
    pasteText(event.clipboardData.getData('text/plain'));
  });
  $('zone-delete').onclick = deleteSelected;
  const sizeChanged = () => edit({ kind: 'size', width: Number($('pic-width').value), height: Number($('pic-height').value) });
  $('pic-width').onchange = sizeChanged;
  $('pic-height').onchange = sizeChanged;
  window.addEventListener('storage', otherPageStored);
  window.addEventListener('pagehide', storeNow);
  new ResizeObserver(layOut).observe($('field-area'));
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', layOut);

  document.addEventListener('keyup', (event) => { if (event.key === ' ') pointer.space = false; });
  $('shortcuts-close').onclick = () => { $('shortcuts').hidden = true; };
  window.addEventListener('blur', () => { pointer.space = false; });
  document.addEventListener('keydown', (event) => {
    performance.mark('key-start');
    keyDown(event);
    performance.measure('key', 'key-start');
  });
  document.addEventListener('keyup', (event) => {
    // A nudge held down is one step of the history.
    if (event.key.startsWith('Arrow') && nudging) { nudging = false; endGroup(); showPanels(); }
  });
}

const NUDGE_STEPS_WITH_SHIFT = 10;
let nudging = false;
function nudge(key, shift) {
  if (!selectedList().length) return;
  const step = ($('snap').checked ? gridStep() : 1) * (shift ? NUDGE_STEPS_WITH_SHIFT : 1);
  const [dx, dy] = { arrowleft: [-step, 0], arrowright: [step, 0], arrowup: [0, -step], arrowdown: [0, step] }[key];
  if (!nudging) { nudging = true; beginGroup(); }
  editSelected((index) => ({ kind: 'move', index, dx, dy }));
}

function typingNow() {
  const active = document.activeElement;
  return /^(INPUT|TEXTAREA|SELECT)$/.test(active.tagName) && !['checkbox', 'button', 'file'].includes(active.type);
}

function keyDown(event) {
  // Inside a text box the keys edit the text, and the browser's own undo takes back the typing.
  const typing = typingNow();
  const key = event.key.toLowerCase();
  if (event.ctrlKey || event.metaKey) {
    if (key === 's') { saveZones(); event.preventDefault(); return; }
    if (typing) return;
    if (key === 'd') { duplicateSelected(); event.preventDefault(); return; }
    if (key === 'a') { selection.many = new Set(Array.from({ length: zoneCount() }, (_, i) => i)); selection.index = zoneCount() - 1; paintOverlay(); showPanels([]); event.preventDefault(); return; }
    if (key === 'z' && !event.shiftKey) { undo(); event.preventDefault(); }
    else if (key === 'y' || (key === 'z' && event.shiftKey)) { redo(); event.preventDefault(); }
    return;
  }
  if (typing || event.altKey) return;
  const middle = () => zoomAt(fieldCss.width / 2, fieldCss.height / 2, key === '-' ? 1 / KEY_ZOOM : KEY_ZOOM);
  if (key === ' ') { pointer.space = true; event.preventDefault(); }
  else if (key === '0') fit();
  else if (key === '+' || key === '=' || key === '-') middle();
  else if (key.startsWith('arrow')) { event.preventDefault(); nudge(key, event.shiftKey); }
  else if (key === 'backspace' && polygonDraft) {
    // The last corner of the polygon being drawn, not a zone.
    polygonDraft.pop();
    if (!polygonDraft.length) { polygonDraft = null; pointer.drag = null; }
    paintOverlay();
    event.preventDefault();
  } else if (key === 'delete' || key === 'backspace') deleteSelected();
  else if (key === 'enter' && polygonDraft) finishPolygon();
  else if (key === 'escape') {
    const drawing = polygonDraft || pointer.drag;
    polygonDraft = null; pointer.drag = null; pointer.draft = null; endGroup();
    $('measure').hidden = true;
    if (!drawing) select(-1); else paintOverlay();
  }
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
  // What happens at a world position: mask and picture pixel, and whether each team's car is demolished.
  probe(x, y) { return fieldProbe(x, y); },
  // Shows a mask file's bytes as the plug-in reads them, a view only; throws why it was not shown.
  openMask(bytes, name) { const error = openMask(new Uint8Array(bytes), name); if (error) throw new Error(error); },
  closeMask,
  // Traces a mask file's bytes into zones, { mode: 'replace' or 'join' }, as one undoable edit;
  // gives the zones file `fendrake-mask trace` writes, or throws the refusal, the work as it was.
  traceMask(bytes, name, { mode = 'replace' } = {}) {
    const result = traceMask(new Uint8Array(bytes), name, mode);
    if (result.error) throw new Error(result.error);
    return result.text;
  },
  // Where a world position is drawn on the view canvas, in its pixels.
  viewPixelOf,
  // Where a world position is on the page, in CSS pixels from the window's top left (for tests).
  screenOf(x, y) {
    const box = overlay.getBoundingClientRect();
    return { x: box.left + (x - camera.x0) / camera.units, y: box.top + (y - camera.y0) / camera.units };
  },
  // The camera: the world point at the field box's top left and world units a CSS pixel.
  camera() { return { ...camera }; },
  // Applies one edit through the page's edit path (as a box or a drag does); throws the module's refusal.
  edit(change) { const error = apply(change); if (error) throw new Error(error); },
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
};

createFendrakeModule().then((instance) => {
  module = instance;
  facts = module.facts();
  fieldMarks = module.fieldMarks();
  fillStatic();
  wire();
  wireMasks();
  startSurveyWorker();
  restore();
  setTool('select');
  layOut();
  fit();
  changed('all');
  window.fendrakeEditor = api;
  document.body.dataset.ready = 'true';
});
