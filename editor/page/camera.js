// The overlay frames the plug-in drew through a played scenario's camera,
// read from the draw records `tarvex-sim run --draws` writes (and
// playScenario hands back) and drawn with the page's 2D canvas as
// tarvex-sim's --png draws them: the same strokes in the same colours, not
// the same pixels (the browser smooths its own way), and without the cars
// and the key that --png adds, which are not in the records.

// What a scenario leaves out, as tarvex-sim takes it.
const DEFAULT_TICKS_PER_SECOND = 120;
const DEFAULT_CANVAS = [1920, 1080];
// As --png: a stroke with no width is a pixel wide, one wider than any screen
// is drawn that wide, strokes before any colour are white, over this dark ground.
const DEFAULT_WIDTH = 1;
const WIDEST = 1000;
const CHANNEL_MAX = 255;
const WHITE = [CHANNEL_MAX, CHANNEL_MAX, CHANNEL_MAX, CHANNEL_MAX];
const BACKGROUND = '#12141a';

// The frames a scenario asks for, in the order tarvex-sim draws them: by
// tick, frames of one tick in the scenario's order.
function framesDue(scenario) {
  const perSecond = scenario.ticksPerSecond ?? DEFAULT_TICKS_PER_SECOND;
  const [width, height] = scenario.canvas ?? DEFAULT_CANVAS;
  const due = (scenario.frames ?? []).map((time) => Math.round(time * perSecond));
  // Array.prototype.sort is stable: one tick's frames keep their order.
  return due.sort((a, b) => a - b).map((tick, index) => ({ index, tick, time: tick / perSecond, width, height, ops: [] }));
}

function numberOrNaN(v) { return typeof v === 'number' ? v : NaN; }

// The frames of a played scenario with their canvas calls: `records` the
// draw records (their text, or the bytes playScenario returns), `scenario`
// the scenario played (its text or its object), which gives each frame its
// tick, time and size. Each op is { kind: 'colour', rgba } or { kind:
// 'line', from: [x, y], to: [x, y], width }, a number JSON could not hold
// (not a number, an infinity) being NaN. Throws, naming the line, for
// records that are not tarvex-sim's.
export function parseDrawRecords(records, scenario) {
  const text = typeof records === 'string' ? records : new TextDecoder().decode(records);
  let played = scenario;
  if (typeof scenario === 'string') {
    try { played = JSON.parse(scenario); } catch (e) { throw new Error(`the scenario: ${e.message}`); }
  }
  const frames = framesDue(played ?? {});
  let line = 0;
  for (let start = 0; start < text.length;) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    ++line;
    const source = text.slice(start, end);
    start = end + 1;
    if (!source) continue;
    let record;
    try { record = JSON.parse(source); } catch (e) { throw new Error(`draw records, line ${line}: ${e.message}`); }
    const frame = record && frames[record.frame];
    if (!frame) throw new Error(`draw records, line ${line}: frame ${JSON.stringify(record && record.frame)} is not one the scenario draws`);
    if (record.op === 'SetColor' && Array.isArray(record.rgba)) {
      frame.ops.push({ kind: 'colour', rgba: record.rgba.map(numberOrNaN) });
    } else if (record.op === 'DrawLine' && Array.isArray(record.from) && Array.isArray(record.to)) {
      frame.ops.push({ kind: 'line', from: record.from.map(numberOrNaN), to: record.to.map(numberOrNaN),
        width: 'width' in record ? numberOrNaN(record.width) : DEFAULT_WIDTH });
    } else {
      throw new Error(`draw records, line ${line}: no SetColor or DrawLine call`);
    }
  }
  return frames;
}

const channel = (v) => (Number.isNaN(v) ? 0 : Math.min(CHANNEL_MAX, Math.max(0, Math.round(v))));
function colourOf(rgba) {
  const [r, g, b, a] = rgba.map(channel);
  return `rgba(${r}, ${g}, ${b}, ${a / CHANNEL_MAX})`;
}

// The part of the segment inside the box, or null (Liang-Barsky, as --png
// cuts it): a point far off the canvas is not handed to the browser at all.
function clipSegment([x0, y0], [x1, y1], min, maxX, maxY) {
  if (![x0, y0, x1, y1].every(Number.isFinite)) return null;
  const dx = x1 - x0, dy = y1 - y0;
  let t0 = 0, t1 = 1;
  const p = [-dx, dx, -dy, dy], q = [x0 - min, maxX - x0, y0 - min, maxY - y0];
  for (let i = 0; i < p.length; ++i) {
    if (p[i] === 0) { if (q[i] < 0) return null; continue; }
    const t = q[i] / p[i];
    if (p[i] < 0) t0 = Math.max(t0, t); else t1 = Math.min(t1, t);
    if (t0 > t1) return null;
  }
  return [x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy];
}

// Where a frame lands on a canvas: as large as fits, its shape kept, in the middle.
export function frameBox(frame, canvasWidth, canvasHeight) {
  const scale = Math.min(canvasWidth / frame.width, canvasHeight / frame.height);
  return { scale, x: (canvasWidth - frame.width * scale) / 2, y: (canvasHeight - frame.height * scale) / 2 };
}

// Paints the frame on the 2D context, scaled to fit its canvas (frameBox);
// what lies outside the frame is left as it was.
export function paintFrame(ctx, frame) {
  const { scale, x, y } = frameBox(frame, ctx.canvas.width, ctx.canvas.height);
  ctx.save();
  ctx.setTransform(scale, 0, 0, scale, x, y);
  ctx.beginPath();
  ctx.rect(0, 0, frame.width, frame.height);
  ctx.clip();
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, frame.width, frame.height);
  ctx.lineCap = 'butt';
  ctx.strokeStyle = colourOf(WHITE);
  for (const op of frame.ops) {
    if (op.kind === 'colour') { ctx.strokeStyle = colourOf(op.rgba); continue; }
    if (!(op.width > 0)) continue;
    const width = Math.min(op.width, WIDEST), margin = width + 2;
    const cut = clipSegment(op.from, op.to, -margin, frame.width + margin, frame.height + margin);
    if (!cut) continue;
    // One path a stroke: strokes that cross blend as --png's do, each over the last.
    ctx.lineWidth = width;
    ctx.beginPath();
    ctx.moveTo(cut[0], cut[1]);
    ctx.lineTo(cut[2], cut[3]);
    ctx.stroke();
  }
  ctx.restore();
}

// --- the pane --------------------------------------------------------------------------------------

// The pane's canvas at most this many CSS pixels wide or tall.
const PANE_WIDTH = 640;
const PANE_HEIGHT = 400;

let pane = null;

function el(tag, props = {}, ...children) {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
}

const frameLabel = (f) => `Frame ${f.index}: ${f.time.toFixed(2)} s, tick ${f.tick}, ${f.width} × ${f.height}`;

// A floating pane with the frames: a chooser, the frame drawn, and Close.
// Showing other frames replaces those shown. Returns { show(i), close() },
// i a place in `frames`.
export function showCamera(frames, { title = 'Camera view' } = {}) {
  if (!pane) pane = makePane();
  const { root, chooser, canvas, heading, note } = pane;
  heading.textContent = title;
  chooser.replaceChildren(...frames.map((f, i) => el('option', { value: String(i), textContent: frameLabel(f) })));
  chooser.disabled = !frames.length;
  const show = (index) => {
    const frame = frames[index];
    const ctx = canvas.getContext('2d');
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    note.textContent = frame ? '' : 'The scenario draws no frame.';
    canvas.hidden = !frame;
    if (!frame) return;
    chooser.value = String(index);
    const fit = Math.min(PANE_WIDTH / frame.width, PANE_HEIGHT / frame.height);
    const cssWidth = Math.max(1, Math.round(frame.width * fit)), cssHeight = Math.max(1, Math.round(frame.height * fit));
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
    canvas.width = Math.round(cssWidth * window.devicePixelRatio);
    canvas.height = Math.round(cssHeight * window.devicePixelRatio);
    canvas.setAttribute('aria-label', `${frameLabel(frame)}: ${frame.ops.filter((op) => op.kind === 'line').length} strokes`);
    paintFrame(ctx, frame);
  };
  chooser.onchange = () => show(Number(chooser.value));
  root.hidden = false;
  show(0);
  return { show, close: () => { root.hidden = true; } };
}

function makePane() {
  const heading = el('span', { id: 'camera-title' });
  const close = el('button', { id: 'camera-close', title: 'Close', textContent: '×' });
  close.setAttribute('aria-label', 'Close');
  const chooser = el('select', { id: 'camera-frame' });
  chooser.setAttribute('aria-label', 'Frame');
  const canvas = el('canvas', { id: 'camera-canvas' });
  canvas.setAttribute('role', 'img');
  const note = el('p', { id: 'camera-note' });
  const root = el('div', { id: 'camera', hidden: true }, el('h2', {}, heading, ' ', close), chooser, note, canvas);
  root.setAttribute('role', 'dialog');
  root.setAttribute('aria-labelledby', 'camera-title');
  close.onclick = () => { root.hidden = true; };
  // Escape closes the pane while something in it has the focus, and goes no further.
  root.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') { root.hidden = true; event.stopPropagation(); }
  });
  document.body.append(root);
  return { root, chooser, canvas, heading, note };
}
