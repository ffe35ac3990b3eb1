// The page's wiring: tools, the mouse, the keys, the calls for scripts, and
// the start once the module is ready.

const pointer = { drag: null };
let tool = 'select';
let polygonDraft = null;  // corners of a polygon being drawn

function setTool(name) {
  tool = name;
  polygonDraft = null;
  document.querySelectorAll('[data-tool]').forEach((b) => b.classList.toggle('active', b.dataset.tool === name));
  paintOverlay();
}

function snapped(p) {
  if (!$('snap').checked) return { x: exact(p.x), y: exact(p.y) };
  const grid = Math.max(1, Math.round(Number($('grid').value)) || 1);
  return { x: Math.round(p.x / grid) * grid, y: Math.round(p.y / grid) * grid };
}
const HANDLE_REACH_PX = 7;
function near(a, b) { const reach = HANDLE_REACH_PX * unitsPerCssPixel(); return Math.abs(a[0] - b.x) <= reach && Math.abs(a[1] - b.y) <= reach; }
function handleAt(p) {
  const zone = selection.index >= 0 && selection.index < zoneCount() ? zoneAt(selection.index) : null;
  return zone ? shapes[zone.shape].handles(zone.coords).findIndex((h) => near(h, p)) : -1;
}

overlay.addEventListener('mousedown', (event) => {
  if (event.button !== 0) return;
  const raw = worldOf(event), p = snapped(raw);
  if (tool === 'select') {
    const h = handleAt(raw);
    if (h >= 0) { beginGroup(); pointer.drag = { kind: 'handle', index: selection.index, h }; return; }
    const hit = module.hit(raw.x, raw.y);
    select(hit);
    if (hit >= 0) { beginGroup(); pointer.drag = { kind: 'move', index: hit, last: p }; }
  } else if (tool === 'polygon') {
    if (!polygonDraft) polygonDraft = [];
    if (polygonDraft.length >= 3 && near(polygonDraft[0], raw)) finishPolygon();
    else polygonDraft.push([p.x, p.y]);
    pointer.drag = polygonDraft ? { kind: 'polygon-next', at: p } : null;
    paintOverlay();
  } else {
    pointer.drag = { kind: 'draw', start: p, at: p };
  }
});

let dragRefused = '';
window.addEventListener('mousemove', (event) => {
  const raw = worldOf(event), p = snapped(raw);
  if (event.target === overlay) showHover(raw);
  const drag = pointer.drag;
  if (!drag) return;
  let error = null;
  if (drag.kind === 'draw') {
    drag.at = p;
    const coords = shapes[tool].fromDrag(drag.start, p);
    paintOverlay(coords && { shape: tool, coords });
  } else if (drag.kind === 'polygon-next') {
    drag.at = p;
    paintOverlay();
  } else if (drag.kind === 'move') {
    const dx = p.x - drag.last.x, dy = p.y - drag.last.y;
    if (dx || dy) {
      error = apply({ kind: 'move', index: drag.index, dx, dy });
      if (!error) drag.last = p;
    }
  } else if (drag.kind === 'handle') {
    const zone = zoneAt(drag.index);
    const change = zone && shapes[zone.shape].dragHandle(drag.index, zone, drag.h, p);
    if (change) error = apply(change);
  }
  // A step the module refuses is not made: the zone stays where it was last allowed.
  if (error && error !== dragRefused) message(`Not changed: ${error}`);
  dragRefused = error || '';
});

window.addEventListener('mouseup', () => {
  const drag = pointer.drag;
  if (!drag) return;
  pointer.drag = null;
  endGroup();
  if (drag.kind === 'draw') {
    const coords = shapes[tool].fromDrag(drag.start, drag.at);
    if (!coords) { paintOverlay(); return; }
    const index = zoneCount();
    if (edit({ kind: 'insert', index, text: zoneText($('new-rule').value, tool, coords) })) select(index);
    else paintOverlay();
  } else if (drag.kind === 'polygon-next') {
    pointer.drag = { kind: 'polygon-next', at: drag.at };
  }
  showPanels();
});

overlay.addEventListener('dblclick', () => { if (tool === 'polygon') finishPolygon(); });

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

function deleteSelected() {
  if (selection.index < 0 || selection.index >= zoneCount()) return;
  edit({ kind: 'remove', index: selection.index });
}

// After every change: the view, the outlines, every box, the problems, the
// hover readout and the stored work.
onChange((which, change) => {
  const count = zoneCount();
  if (change && change.kind === 'insert') selection.index = change.index;
  else if (change && change.kind === 'remove' && change.index === selection.index) selection.index = -1;
  if (selection.index >= count) selection.index = -1;
  if ($('message').className === 'info') message('');
  paintView();
  paintOverlay();
  showPanels(which);
  scheduleProblems();
  showHover();
  storeSoon();
});

function wire() {
  $('open-zones').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openFile(file);
  });
  $('open-trace').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    const trace = $('trace');
    trace.onload = () => {
      trace.hidden = false;
      $('trace-label').hidden = false;
      $('trace-label').textContent = `Tracing picture, display only (stretched over the field by the browser): ${file.name}`;
      $('clear-trace').hidden = false;
    };
    trace.onerror = () => message(`${file.name}: the browser cannot show this picture.`);
    trace.src = URL.createObjectURL(file);
  });
  $('clear-trace').onclick = () => { $('trace').hidden = true; $('trace-label').hidden = true; $('clear-trace').hidden = true; };
  $('save-zones').onclick = saveZones;
  $('save-bmp').onclick = saveBmp;
  $('undo').onclick = undo;
  $('redo').onclick = redo;
  $('show').onchange = paintView;
  $('file-name').onchange = () => { if ($('file-name').value) module.rename($('file-name').value); showPanels(); storeSoon(); };
  document.querySelectorAll('[data-tool]').forEach((b) => { b.onclick = () => setTool(b.dataset.tool); });
  $('zone-name').onchange = () => edit({ kind: 'name', index: Number($('zone-name').dataset.index), value: $('zone-name').value });
  $('zone-rule').onchange = () => edit({ kind: 'rule', index: Number($('zone-rule').dataset.index), value: $('zone-rule').value });
  $('zone-delete').onclick = deleteSelected;
  const sizeChanged = () => edit({ kind: 'size', width: Number($('pic-width').value), height: Number($('pic-height').value) });
  $('pic-width').onchange = sizeChanged;
  $('pic-height').onchange = sizeChanged;
  window.addEventListener('storage', otherPageStored);
  window.addEventListener('pagehide', storeNow);
  new ResizeObserver(layOut).observe($('field-area'));
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', layOut);

  document.addEventListener('keydown', (event) => {
    // Inside a text box the browser's own undo takes back the typing.
    const typing = /^(INPUT|TEXTAREA|SELECT)$/.test(document.activeElement.tagName) && document.activeElement.type !== 'checkbox';
    const key = event.key.toLowerCase();
    if (event.ctrlKey || event.metaKey) {
      if (key === 's') { saveZones(); event.preventDefault(); return; }
      if (typing) return;
      if (key === 'z' && !event.shiftKey) { undo(); event.preventDefault(); }
      else if (key === 'y' || (key === 'z' && event.shiftKey)) { redo(); event.preventDefault(); }
      return;
    }
    if (typing) return;
    if (key === 'delete' || key === 'backspace') deleteSelected();
    else if (key === 'enter' && polygonDraft) finishPolygon();
    else if (key === 'escape') { polygonDraft = null; pointer.drag = null; endGroup(); select(-1); }
    else if (key === 'v') setTool('select');
    else if (key === 'r') setTool('rect');
    else if (key === 'c') setTool('circle');
    else if (key === 'p') setTool('polygon');
  });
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
  view.width = facts.viewWidth;
  view.height = facts.viewHeight;
  fillStatic();
  wire();
  wireMasks();
  startSurveyWorker();
  restore();
  setTool('select');
  layOut();
  changed('all');
  window.fendrakeEditor = api;
  document.body.dataset.ready = 'true';
});
