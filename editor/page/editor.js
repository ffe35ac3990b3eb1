// The mask editor's page. It keeps the zones the player draws and shows what
// the module computes from them: the per-team view, the hover readout, the
// problems, the saved BMP and the saved zones file. Nothing shown as a result
// or saved is computed here; the outlines drawn over the view are handles for
// the mouse.
'use strict';
(function () {
  // The view: the whole field from above, X to the right, Y down, as
  // `fendrake-mask preview` draws it.
  const UNITS_PER_PIXEL = 8;
  const FIELD_X = 4096, FIELD_Y = 5120;
  const VIEW_W = (2 * FIELD_X) / UNITS_PER_PIXEL, VIEW_H = (2 * FIELD_Y) / UNITS_PER_PIXEL;
  const DEFAULT = { size: [4096, 5120], background: [0, 40, 0], zones: [] };
  const STORAGE_KEY = 'fendrake-editor-work';
  const FILE_NAME = 'zones.json';
  // The half frames' width, in view pixels, as the preview draws them.
  const FRAME = 6;
  const HANDLE_PX = 7;

  const $ = (id) => document.getElementById(id);
  const view = $('view'), overlay = $('overlay');
  const viewContext = view.getContext('2d'), overlayContext = overlay.getContext('2d');
  let module = null;

  // --- the work: zones as the zones file holds them -------------------------------------------
  let work = clone(DEFAULT);
  let selected = -1;
  const undoStack = [], redoStack = [];
  let tool = 'select';
  let drag = null;          // what the mouse is doing
  let polygonDraft = null;  // corners of a polygon being drawn
  let lastRead = null;      // the module's reading of the work

  function clone(value) { return JSON.parse(JSON.stringify(value)); }
  function workText(w = work) { return JSON.stringify({ size: w.size, background: w.background, zones: w.zones }); }

  // Every change goes through here: kept for undo, stored, shown.
  function commit(change) {
    if ($('message').className === 'info') message('');
    undoStack.push(workText());
    redoStack.length = 0;
    change();
    store();
    refresh();
  }
  function store() {
    try { localStorage.setItem(STORAGE_KEY, workText()); } catch (e) { /* storage full or off: the work stays here */ }
  }
  function restore(text) {
    work = fromText(text);
    if (selected >= work.zones.length) selected = -1;
    store();
    refresh();
  }
  function undo() { if (undoStack.length) { redoStack.push(workText()); restore(undoStack.pop()); } }
  function redo() { if (redoStack.length) { undoStack.push(workText()); restore(redoStack.pop()); } }

  // The work from a zones file's text as the module reads it (its values,
  // its defaults); throws the module's message.
  function fromText(text, name = FILE_NAME) {
    const read = module.read(text, name);
    if (read.error !== undefined) throw new Error(read.error);
    const canonical = JSON.parse(read.text);
    return { size: canonical.size, background: canonical.background, zones: canonical.zones };
  }

  // --- geometry of the page --------------------------------------------------------------------
  function worldOf(event) {
    const box = overlay.getBoundingClientRect();
    return {
      x: ((event.clientX - box.left) / box.width) * 2 * FIELD_X - FIELD_X,
      y: ((event.clientY - box.top) / box.height) * 2 * FIELD_Y - FIELD_Y,
    };
  }
  function snapped(p) {
    if (!$('snap').checked) return { x: round(p.x), y: round(p.y) };
    const grid = Math.max(1, Number($('grid').value) || 1);
    return { x: Math.round(p.x / grid) * grid, y: Math.round(p.y / grid) * grid };
  }
  function round(v) { return Math.round(v * 100) / 100; }
  const px = (x) => ((x + FIELD_X) / (2 * FIELD_X)) * VIEW_W;
  const py = (y) => ((y + FIELD_Y) / (2 * FIELD_Y)) * VIEW_H;
  function unitsPerScreenPixel() { return (2 * FIELD_X) / overlay.getBoundingClientRect().width; }

  // Handles and hit tests for the mouse only: what is marked comes from the module.
  function handlesOf(zone) {
    if (zone.rect) {
      const [x0, y0, x1, y1] = zone.rect;
      return [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
    }
    if (zone.circle) return [[zone.circle[0] + zone.circle[2], zone.circle[1]]];
    return zone.polygon;
  }
  function inside(zone, p) {
    if (zone.rect) {
      const [x0, y0, x1, y1] = zone.rect;
      return p.x >= Math.min(x0, x1) && p.x <= Math.max(x0, x1) && p.y >= Math.min(y0, y1) && p.y <= Math.max(y0, y1);
    }
    if (zone.circle) return Math.hypot(p.x - zone.circle[0], p.y - zone.circle[1]) <= zone.circle[2];
    let odd = false;
    const pts = zone.polygon;
    for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
      const [ax, ay] = pts[j], [bx, by] = pts[i];
      if ((ay > p.y) !== (by > p.y) && p.x < ax + ((p.y - ay) * (bx - ax)) / (by - ay)) odd = !odd;
    }
    return odd;
  }
  function moved(zone, dx, dy) {
    const z = clone(zone);
    if (z.rect) z.rect = [z.rect[0] + dx, z.rect[1] + dy, z.rect[2] + dx, z.rect[3] + dy];
    else if (z.circle) z.circle = [z.circle[0] + dx, z.circle[1] + dy, z.circle[2]];
    else z.polygon = z.polygon.map(([x, y]) => [x + dx, y + dy]);
    return z;
  }
  function withHandle(zone, index, p) {
    const z = clone(zone);
    if (z.rect) {
      const corners = handlesOf(zone);
      const opposite = corners[(index + 2) % 4];
      z.rect = [Math.min(p.x, opposite[0]), Math.min(p.y, opposite[1]), Math.max(p.x, opposite[0]), Math.max(p.y, opposite[1])];
    } else if (z.circle) {
      z.circle[2] = round(Math.hypot(p.x - z.circle[0], p.y - z.circle[1]));
    } else {
      z.polygon[index] = [p.x, p.y];
    }
    return z;
  }

  // --- the view, from the module ---------------------------------------------------------------
  function paintView() {
    const show = { both: 0, blue: 1, orange: 2 }[$('show').value];
    const result = module.view(workText(), FILE_NAME, -FIELD_X, -FIELD_Y, UNITS_PER_PIXEL, VIEW_W, VIEW_H, show);
    if (result.error !== undefined) return;
    // A copy: the module's memory may move at its next call.
    viewContext.putImageData(new ImageData(new Uint8ClampedArray(result.rgba), VIEW_W, VIEW_H), 0, 0);
  }

  function tracePath(context, zone, mx, my) {
    context.beginPath();
    if (zone.rect) {
      const [x0, y0, x1, y1] = zone.rect;
      context.rect(px(mx * x0), py(my * y0), px(mx * x1) - px(mx * x0), py(my * y1) - py(my * y0));
    } else if (zone.circle) {
      context.arc(px(mx * zone.circle[0]), py(my * zone.circle[1]), (zone.circle[2] / (2 * FIELD_X)) * VIEW_W, 0, 2 * Math.PI);
    } else {
      zone.polygon.forEach(([x, y], i) => (i ? context.lineTo(px(mx * x), py(my * y)) : context.moveTo(px(mx * x), py(my * y))));
      context.closePath();
    }
  }

  function paintOverlay(preview) {
    const c = overlayContext;
    c.clearRect(0, 0, VIEW_W, VIEW_H);
    const shapes = work.zones.map((z, i) => ({ z, i }));
    if (preview) shapes.push({ z: preview, i: -2 });
    for (const { z, i } of shapes) {
      c.lineWidth = i === selected ? 2.5 : 1.5;
      c.strokeStyle = i === selected ? '#ffd860' : '#ffffff';
      c.setLineDash([]);
      tracePath(c, z, 1, 1);
      c.stroke();
      // Where the plug-in applies it too: the three mirrored copies.
      c.setLineDash([5, 4]);
      c.lineWidth = 1;
      c.strokeStyle = i === selected ? '#ffd860aa' : '#ffffffaa';
      for (const [mx, my] of [[-1, 1], [1, -1], [-1, -1]]) { tracePath(c, z, mx, my); c.stroke(); }
    }
    c.setLineDash([]);
    if (selected >= 0 && work.zones[selected]) {
      c.fillStyle = '#ffd860';
      for (const [x, y] of handlesOf(work.zones[selected])) c.fillRect(px(x) - 3, py(y) - 3, 7, 7);
    }
    if (polygonDraft) {
      c.strokeStyle = '#ffd860';
      c.beginPath();
      polygonDraft.forEach(([x, y], i) => (i ? c.lineTo(px(x), py(y)) : c.moveTo(px(x), py(y))));
      if (drag && drag.kind === 'polygon-next') c.lineTo(px(drag.at.x), py(drag.at.y));
      c.stroke();
    }
    // Each half framed in its team's darker colour, and the halfway line, as the preview draws them.
    c.lineWidth = FRAME;
    c.strokeStyle = 'rgb(16, 40, 120)';
    c.strokeRect(FRAME / 2, FRAME / 2, VIEW_W - FRAME, VIEW_H / 2 - FRAME / 2);
    c.strokeStyle = 'rgb(140, 62, 0)';
    c.strokeRect(FRAME / 2, VIEW_H / 2, VIEW_W - FRAME, VIEW_H / 2 - FRAME / 2);
    c.fillStyle = 'rgb(240, 240, 240)';
    c.fillRect(0, VIEW_H / 2 - 1, VIEW_W, 2);
    // Scale bar: 1000 world units.
    const bar = (1000 / (2 * FIELD_X)) * VIEW_W;
    c.fillStyle = '#000a';
    c.fillRect(VIEW_W - bar - 30, VIEW_H - 44, bar + 20, 30);
    c.fillStyle = '#fff';
    c.fillRect(VIEW_W - bar - 20, VIEW_H - 22, bar, 3);
    c.font = '12px sans-serif';
    c.fillText('1000 world units', VIEW_W - bar - 20, VIEW_H - 28);
  }

  // --- panels ----------------------------------------------------------------------------------
  function describe(zone) {
    if (zone.rect) return 'rect ' + zone.rect.join(', ');
    if (zone.circle) return 'circle ' + zone.circle.join(', ');
    return 'polygon of ' + zone.polygon.length + ' corners';
  }
  function foldNote(i) {
    const info = lastRead && lastRead.zones && lastRead.zones[i];
    return info && info.foldChangesOutline
      ? 'crosses X = 0 or Y = 0 and is not its own mirror there: the plug-in adds its mirror image over it'
      : '';
  }

  function showPanels() {
    $('pic-width').value = work.size[0];
    $('pic-height').value = work.size[1];
    $('pic-scale').textContent = `a picture pixel covers ${round(FIELD_X / work.size[0])} by ${round(FIELD_Y / work.size[1])} world units of the quarter`;
    const list = $('zone-list');
    list.replaceChildren(...work.zones.map((z, i) => {
      const li = document.createElement('li');
      li.textContent = `${z.name ? z.name + ': ' : ''}${z.rule}, ${describe(z)}`;
      if (i === selected) li.className = 'selected';
      li.onclick = () => { selected = i; refresh(); };
      return li;
    }));
    const zone = work.zones[selected];
    $('zone-none').hidden = !!zone;
    $('zone-fields').hidden = !zone;
    if (!zone) return;
    if (document.activeElement !== $('zone-name')) $('zone-name').value = zone.name || '';
    $('zone-rule').value = zone.rule;
    const fold = foldNote(selected);
    $('zone-fold').hidden = !fold;
    $('zone-fold').textContent = fold;
    const coords = $('zone-coords');
    if (coords.contains(document.activeElement)) return;
    coords.replaceChildren();
    const field = (label, value, set) => {
      const l = document.createElement('label');
      l.textContent = label + ' ';
      const input = document.createElement('input');
      input.type = 'number';
      input.step = 'any';
      input.value = value;
      input.onchange = () => { const v = Number(input.value); if (Number.isFinite(v)) editSelected((z) => set(z, v)); };
      l.append(input);
      coords.append(l);
    };
    if (zone.rect) ['x0', 'y0', 'x1', 'y1'].forEach((n, k) => field(n, zone.rect[k], (z, v) => { z.rect[k] = v; }));
    else if (zone.circle) ['centre X', 'centre Y', 'radius'].forEach((n, k) => field(n, zone.circle[k], (z, v) => { z.circle[k] = v; }));
    else {
      const l = document.createElement('label');
      l.textContent = 'corners, one "x, y" a line';
      const area = document.createElement('textarea');
      area.id = 'zone-points';
      area.value = zone.polygon.map((p) => p.join(', ')).join('\n');
      area.onchange = () => {
        const points = area.value.trim().split('\n').map((line) => line.split(',').map((v) => Number(v.trim())));
        if (points.length >= 3 && points.every((p) => p.length === 2 && p.every(Number.isFinite))) editSelected((z) => { z.polygon = points; });
        else message('A polygon needs at least 3 lines of "x, y" numbers; the corners are unchanged.');
      };
      l.append(area);
      coords.append(l);
    }
  }

  function editSelected(change) {
    if (!work.zones[selected]) return;
    commit(() => { const z = clone(work.zones[selected]); change(z); work.zones[selected] = z; });
  }

  // The problems that build and check would report, from the module. The
  // survey makes the whole picture and the working raster, which takes a while
  // at full size: a worker runs it on the same module, so drawing never waits.
  let problemsTimer = 0, surveyAsked = 0, surveyWorker = null;
  function startSurveyWorker() {
    try {
      const source = document.getElementById('fendrake-module').textContent + `
        const ready = createFendrakeModule();
        onmessage = async (event) => {
          const module = await ready;
          const result = module.survey(event.data.text, event.data.name);
          postMessage({ id: event.data.id, error: result.error, json: result.json });
        };`;
      surveyWorker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      surveyWorker.onmessage = (event) => { if (event.data.id === surveyAsked) showProblems(event.data); };
      surveyWorker.onerror = () => { surveyWorker = null; };
    } catch (e) {
      surveyWorker = null;  // a browser that refuses workers here: the survey runs on the page
    }
  }
  function scheduleProblems() {
    clearTimeout(problemsTimer);
    $('problems').replaceChildren(item('checking…', ''));
    problemsTimer = setTimeout(() => {
      const text = workText();
      ++surveyAsked;
      if (surveyWorker) surveyWorker.postMessage({ id: surveyAsked, text, name: FILE_NAME });
      else showProblems(module.survey(text, FILE_NAME));
    }, 250);
  }
  function item(text, kind) { const li = document.createElement('li'); li.textContent = text; li.className = kind; return li; }
  function showProblems(result) {
    const items = [];
    if (result.error !== undefined && result.error !== null) { $('problems').replaceChildren(item(result.error, 'error')); return; }
    const survey = JSON.parse(result.json);
    const name = (i) => `zones[${i}]${work.zones[i] && work.zones[i].name ? ' "' + work.zones[i].name + '"' : ''}`;
    survey.zoneMarks.forEach((marks, i) => {
      if (!marks) items.push(item(`${name(i)} marks no pixel at ${work.size[0]} by ${work.size[1]}: it is smaller than a picture pixel or off the field`, 'error'));
    });
    work.zones.forEach((z, i) => { const note = foldNote(i); if (note) items.push(item(`${name(i)} ${note}`, 'warning')); });
    // Each problem in check's own words, with its advice.
    survey.problems.forEach((p, i) => {
      const text = `${p.kind}: ${survey.descriptions[i]}` + (p.advice ? ` (${p.advice})` : '');
      items.push(item(text, p.kind === 'empty' || p.kind === 'white' ? 'error' : 'warning'));
    });
    items.push(item(`check: ${survey.zoneCount} zone${survey.zoneCount === 1 ? '' : 's'} in the built mask`, ''));
    $('problems').replaceChildren(...items);
  }

  function refresh(preview) {
    lastRead = module.read(workText(), FILE_NAME);
    paintView();
    paintOverlay(preview);
    showPanels();
    scheduleProblems();
    $('undo').disabled = !undoStack.length;
    $('redo').disabled = !redoStack.length;
  }

  function message(text, info) {
    const bar = $('message');
    bar.textContent = text;
    bar.className = info ? 'info' : '';
    bar.hidden = !text;
  }

  function setTool(name) {
    tool = name;
    polygonDraft = null;
    document.querySelectorAll('[data-tool]').forEach((b) => b.classList.toggle('active', b.dataset.tool === name));
    paintOverlay();
  }

  // --- the mouse -------------------------------------------------------------------------------
  function handleAt(p) {
    const zone = work.zones[selected];
    if (!zone) return -1;
    const reach = HANDLE_PX * unitsPerScreenPixel();
    return handlesOf(zone).findIndex(([x, y]) => Math.abs(x - p.x) <= reach && Math.abs(y - p.y) <= reach);
  }

  overlay.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    const raw = worldOf(event), p = snapped(raw);
    if (tool === 'select') {
      const handle = handleAt(raw);
      if (handle >= 0) { drag = { kind: 'handle', index: handle, start: p, before: clone(work.zones[selected]) }; return; }
      let hit = -1;
      for (let i = work.zones.length - 1; i >= 0; --i) if (inside(work.zones[i], raw)) { hit = i; break; }
      selected = hit;
      drag = hit >= 0 ? { kind: 'move', start: p, before: clone(work.zones[hit]) } : null;
      refresh();
    } else if (tool === 'rect' || tool === 'circle') {
      drag = { kind: tool, start: p, at: p };
    } else if (tool === 'polygon') {
      if (!polygonDraft) polygonDraft = [];
      const first = polygonDraft[0];
      const reach = HANDLE_PX * unitsPerScreenPixel();
      if (first && polygonDraft.length >= 3 && Math.abs(first[0] - raw.x) <= reach && Math.abs(first[1] - raw.y) <= reach) finishPolygon();
      else polygonDraft.push([p.x, p.y]);
      drag = { kind: 'polygon-next', at: p };
      paintOverlay();
    }
  });

  function draftOf(d) {
    const rule = $('new-rule').value;
    if (d.kind === 'rect') {
      return { rule, rect: [Math.min(d.start.x, d.at.x), Math.min(d.start.y, d.at.y), Math.max(d.start.x, d.at.x), Math.max(d.start.y, d.at.y)] };
    }
    return { rule, circle: [d.start.x, d.start.y, round(Math.hypot(d.at.x - d.start.x, d.at.y - d.start.y))] };
  }

  window.addEventListener('mousemove', (event) => {
    const raw = worldOf(event), p = snapped(raw);
    if (event.target === overlay) showHover(raw);
    if (!drag) return;
    if (drag.kind === 'rect' || drag.kind === 'circle') { drag.at = p; paintOverlay(draftOf(drag)); }
    else if (drag.kind === 'polygon-next') { drag.at = p; paintOverlay(); }
    else if (drag.kind === 'move') {
      work.zones[selected] = moved(drag.before, p.x - drag.start.x, p.y - drag.start.y);
      refreshLive();
    } else if (drag.kind === 'handle') {
      work.zones[selected] = withHandle(drag.before, drag.index, p);
      refreshLive();
    }
  });

  // While dragging, the view follows the mouse; the edit is committed once, on release.
  function refreshLive() { paintView(); paintOverlay(); }

  window.addEventListener('mouseup', () => {
    if (!drag) return;
    const d = drag;
    drag = null;
    if (d.kind === 'rect' || d.kind === 'circle') {
      const zone = draftOf(d);
      const empty = zone.rect ? zone.rect[0] === zone.rect[2] || zone.rect[1] === zone.rect[3] : zone.circle[2] === 0;
      if (empty) { paintOverlay(); return; }
      commit(() => { work.zones.push(zone); selected = work.zones.length - 1; });
    } else if (d.kind === 'move' || d.kind === 'handle') {
      const after = work.zones[selected];
      if (JSON.stringify(after) === JSON.stringify(d.before)) return;
      work.zones[selected] = d.before;
      commit(() => { work.zones[selected] = after; });
    } else if (d.kind === 'polygon-next') {
      drag = { kind: 'polygon-next', at: d.at };
    }
  });

  overlay.addEventListener('dblclick', () => { if (tool === 'polygon') finishPolygon(); });

  function finishPolygon() {
    const corners = polygonDraft || [];
    // A double-click adds its point twice.
    const unique = corners.filter((p, i) => i === 0 || p[0] !== corners[i - 1][0] || p[1] !== corners[i - 1][1]);
    polygonDraft = null;
    drag = null;
    if (unique.length >= 3) commit(() => { work.zones.push({ rule: $('new-rule').value, polygon: unique }); selected = work.zones.length - 1; });
    else paintOverlay();
  }

  function showHover(p) {
    const probe = module.probe(workText(), FILE_NAME, p.x, p.y);
    if (probe.error !== undefined) return;
    const fate = (hit) => (hit ? 'DEMOLISHED' : 'safe');
    $('hover').textContent =
      `world X ${p.x.toFixed(1)}, Y ${p.y.toFixed(1)}\n` +
      (probe.column < 0 || probe.row < 0
        ? 'off the mask: no car is demolished here\n'
        : `mask pixel (${probe.column}, ${probe.row}); picture pixel ` +
          (probe.pictureColumn < 0 || probe.pictureRow < 0 ? 'none (reads 0)\n' : `(${probe.pictureColumn}, ${probe.pictureRow})\n`)) +
      `blue car: ${fate(probe.blue)}\norange car: ${fate(probe.orange)}`;
  }

  // --- files -----------------------------------------------------------------------------------
  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  function saveZones() {
    const read = module.read(workText(), FILE_NAME);
    if (read.error !== undefined) { message(read.error); return; }
    download(FILE_NAME, read.text, 'application/json');
  }
  function saveBmp() {
    try { download('UtopiaStadium_P.bmp', api.build(workText()), 'image/bmp'); } catch (e) { message(e.message); }
  }
  function load(text, name) {
    let loaded;
    try { loaded = fromText(text, name); } catch (e) {
      message(`${name} was not opened, and your work is as it was: ${e.message}`);
      throw e;
    }
    commit(() => { work = loaded; selected = -1; });
    message(`Opened ${name}: ${loaded.zones.length} zone${loaded.zones.length === 1 ? '' : 's'}.`, true);
  }

  $('open-zones').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    try { load(await file.text(), file.name); } catch (e) { /* shown by load */ }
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
  $('show').onchange = () => paintView();

  document.querySelectorAll('[data-tool]').forEach((b) => { b.onclick = () => setTool(b.dataset.tool); });
  $('zone-name').onchange = () => editSelected((z) => { if ($('zone-name').value) z.name = $('zone-name').value; else delete z.name; });
  $('zone-rule').onchange = () => editSelected((z) => { z.rule = $('zone-rule').value; });
  $('zone-delete').onclick = deleteSelected;
  const sizeChanged = () => {
    const w = Math.round(Number($('pic-width').value)), h = Math.round(Number($('pic-height').value));
    if (!(w >= 1 && w <= FIELD_X && h >= 1 && h <= FIELD_Y)) { message(`The picture size must be 1 to ${FIELD_X} by 1 to ${FIELD_Y} pixels.`); showPanels(); return; }
    commit(() => { work.size = [w, h]; });
  };
  $('pic-width').onchange = sizeChanged;
  $('pic-height').onchange = sizeChanged;

  function deleteSelected() {
    if (!work.zones[selected]) return;
    commit(() => { work.zones.splice(selected, 1); selected = -1; });
  }

  document.addEventListener('keydown', (event) => {
    const typing = /^(INPUT|TEXTAREA|SELECT)$/.test(document.activeElement.tagName);
    const key = event.key.toLowerCase();
    if (event.ctrlKey || event.metaKey) {
      if (key === 'z' && !event.shiftKey) { undo(); event.preventDefault(); }
      else if (key === 'y' || (key === 'z' && event.shiftKey)) { redo(); event.preventDefault(); }
      else if (key === 's') { saveZones(); event.preventDefault(); }
      return;
    }
    if (typing) return;
    if (key === 'delete' || key === 'backspace') deleteSelected();
    else if (key === 'enter' && polygonDraft) finishPolygon();
    else if (key === 'escape') { polygonDraft = null; drag = null; selected = -1; refresh(); }
    else if (key === 'v') setTool('select');
    else if (key === 'r') setTool('rect');
    else if (key === 'c') setTool('circle');
    else if (key === 'p') setTool('polygon');
  });

  // --- for scripts ------------------------------------------------------------------------------
  const api = {
    // The BMP bytes that `fendrake-mask build` writes for this zones file.
    build(text) {
      const built = module.build(text, FILE_NAME);
      if (built.error !== undefined) throw new Error(built.error);
      return built.bmp;
    },
    // Shows a zones file in the editor (undoable); throws, leaving the work as it was, when it cannot be read.
    load(text) { load(text, FILE_NAME); },
    // The zones file that "Save zones" writes.
    zonesText() { const read = module.read(workText(), FILE_NAME); return read.error === undefined ? read.text : null; },
    // What happens at a world position: mask and picture pixel, and whether each team's car is demolished.
    probe(x, y) { return module.probe(workText(), FILE_NAME, x, y); },
    // Where a world position is drawn on the view canvas, in its pixels.
    viewPixelOf(x, y) { return { x: Math.floor(px(x)), y: Math.floor(py(y)) }; },
    // Redraws the view after `edits` moves of the selected zone, timing each (for the benchmark).
    timeEdits(edits) {
      const times = [];
      for (let i = 0; i < edits; ++i) {
        const start = performance.now();
        work.zones[0] = moved(work.zones[0], i % 2 ? -16 : 16, 0);
        paintView();
        times.push(performance.now() - start);
      }
      return times;
    },
  };

  createFendrakeModule().then((instance) => {
    module = instance;
    startSurveyWorker();
    let saved = null;
    try { saved = localStorage.getItem(STORAGE_KEY); } catch (e) { /* no storage: start afresh */ }
    if (saved) {
      try { work = fromText(saved); } catch (e) { message('The work kept in this browser could not be read and is set aside: ' + e.message); }
    }
    setTool('select');
    refresh();
    window.fendrakeEditor = api;
    document.body.dataset.ready = 'true';
  });
})();
