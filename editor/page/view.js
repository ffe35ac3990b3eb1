// The view: the field from above, X to the right and Y down, as
// `fendrake-mask preview` draws it, through a camera that zooms and pans. The
// per-team colours are the module's pixels, asked at the screen's resolution
// for the part of the field in view, so that they are exact at every zoom;
// after an edit only the part the module says it may have changed is asked
// again. Over them the outlines, handles and mirrored copies, drawn at the
// device's pixel ratio. The team frames lie outside the field box, so that its
// border and the handles on it can be seen and grabbed at the fitted zoom.

import { $ } from './dom.js';
import { module, facts, history, zoneAt, zoneCount, zoneShape } from './document.js';
import { shapes, bridgesOf, onBridge } from './tools.js';
import { ui, setUi, isSelected, selectedList, selectedZoneIndex, maskShown, tracingShown } from './ui.js';

export const view = $('view'), overlay = $('overlay'), back = $('outlines'), traceCanvas = $('trace'), zonesOver = $('zones-over');
const viewContext = view.getContext('2d'), overlayContext = overlay.getContext('2d'), backContext = back.getContext('2d');
const zonesOverContext = zonesOver.getContext('2d');
// While an opened mask is shown, the player's zones lie over it in their
// teams' colours, this opaque: plain to see, the mask still showing through.
const ZONES_OVER_MASK_ALPHA = 0.6;
const traceContext = traceCanvas.getContext('2d');
let fieldCss = { width: 0, height: 0 };  // the field box's size on the page, in CSS pixels
export function fieldSize() { return fieldCss; }
let fieldMarks = null;  // the module's words on the field, and where they stand
// Screen pixels a world unit may span at the deepest zoom, so that any world unit can be picked.
const DEEPEST_PIXELS_PER_UNIT = 8;
// How far past the field the camera may look, as a share of the field, so that
// its edge can be clicked at any zoom (a click there lands on the edge).
const PAN_MARGIN = 0.1;
const SCALE_BAR_WIDEST = 180;  // CSS pixels
export const MIDDLES_SHOWN = 500;  // a polygon with more corners shows and offers no edge middles

export const rgb = (c) => `rgb(${c[0]}, ${c[1]}, ${c[2]})`;

// The field box as large as the space left free allows, its frames around it.
export function layOut() {
  const area = $('field-area');
  const frame = facts.halfFrameWidth;
  const w = Math.max(0, area.clientWidth - 2 * frame), h = Math.max(0, area.clientHeight - 2 * frame);
  const scale = Math.min(w / facts.viewWidth, h / facts.viewHeight);
  const fitted = isFitted();
  fieldCss = { width: Math.floor(facts.viewWidth * scale), height: Math.floor(facts.viewHeight * scale) };
  const box = $('frame');
  box.style.padding = `${frame}px`;
  box.style.width = `${fieldCss.width + 2 * frame}px`;
  box.style.height = `${fieldCss.height + 2 * frame}px`;
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(fieldCss.width * ratio)), height = Math.max(1, Math.round(fieldCss.height * ratio));
  // Setting a canvas's size clears it, even to the size it has: the layout
  // observer's first call, right after the first paint, would leave the field
  // blank. A new size is painted whole by the camera below.
  if (view.width !== width || view.height !== height) {
    overlay.width = view.width = width;
    overlay.height = view.height = height;
  }
  if (fitted || !ui.camera.units) fit(); else setCamera(ui.camera);
}

// The frame around the field box tells each team's half beside it: its
// colours part where the halfway line is, at any zoom. Zoomed in, it is dimmed,
// as it then lies off the field's edges, which the outlines canvas draws
// where they are (paintFieldEdges).
const FRAME_DIMMED = 0.45;
function paintTeamFrame() {
  const frame = facts.halfFrameWidth, camera = ui.camera;
  const at = Math.min(fieldCss.height + 2 * frame, Math.max(0, frame - camera.y0 / camera.units));
  const dim = isFitted() ? 1 : FRAME_DIMMED;
  const colour = (c) => `rgba(${c[0]}, ${c[1]}, ${c[2]}, ${dim})`;
  $('frame').style.background = `linear-gradient(${colour(facts.colours.blueFrame)} ${at}px, ${colour(facts.colours.orangeFrame)} ${at}px)`;
}

function fitUnits() { return Math.max((2 * facts.maskWidth) / Math.max(1, fieldCss.width), (2 * facts.maskHeight) / Math.max(1, fieldCss.height)); }
export function isFitted() { return !ui.camera.units || ui.camera.units === fitUnits(); }
export function fit() { setCamera({ x0: -facts.maskWidth, y0: -facts.maskHeight, units: fitUnits() }); }

// Sets the camera within its limits and shows the field through it.
export function setCamera(next) {
  const widest = fitUnits(), deepest = 1 / DEEPEST_PIXELS_PER_UNIT;
  const units = Math.min(widest, Math.max(deepest, next.units));
  const spanX = fieldCss.width * units, spanY = fieldCss.height * units;
  const clampAxis = (start, span, half) => {
    const margin = 2 * half * PAN_MARGIN;
    if (span >= 2 * half) return -half - (span - 2 * half) / 2;
    return Math.min(half + margin - span, Math.max(-half - margin, start));
  };
  const old = ui.camera;
  const x0 = units === widest ? -facts.maskWidth : clampAxis(next.x0, spanX, facts.maskWidth);
  const y0 = units === widest ? -facts.maskHeight : clampAxis(next.y0, spanY, facts.maskHeight);
  if (units === old.units && x0 === old.x0 && y0 === old.y0 && view.width === viewSize.width && view.height === viewSize.height) return;
  backStale = true;
  // After the camera is set: the frame parts at the halfway line where the camera shows it.
  queueMicrotask(paintTeamFrame);
  traceStale = true;
  if (units === old.units && view.width === viewSize.width && view.height === viewSize.height && !viewAll && !bandsLeft.length) {
    // A pan by whole device pixels: the pixels in sight move, and only those
    // that come into sight are asked of the module.
    const unit = units / devicePerCss();
    const dx = Math.round((old.x0 - x0) / unit), dy = Math.round((old.y0 - y0) / unit);
    setUi({ camera: { units, x0: old.x0 - dx * unit, y0: old.y0 - dy * unit } });
    viewShift = { dx: (viewShift ? viewShift.dx : 0) + dx, dy: (viewShift ? viewShift.dy : 0) + dy };
    askFrame();
    return;
  }
  setUi({ camera: { units, x0, y0 } });
  viewSize = { width: view.width, height: view.height };
  viewWanted = null;
  viewShift = null;
  // A view being painted in bands is begun again in bands: its bands painted so far no longer hold.
  if (bandsLeft.length) paintSoonInBands(); else paintSoon();
}
let viewShift = null;  // device pixels the view's pixels move at the next frame
let viewSize = { width: 0, height: 0 };  // the view canvas's size when it was last painted whole

// Moves the view's pixels by the pan and paints the strips that came into sight.
function shiftView() {
  const { dx, dy } = viewShift, w = view.width, h = view.height;
  viewShift = null;
  if (Math.abs(dx) >= w || Math.abs(dy) >= h) { paintView(); return; }
  for (const [canvas, c] of [[view, viewContext], [zonesOver, zonesOverContext]]) {
    if (!canvas.width) continue;
    c.globalCompositeOperation = 'copy';
    c.drawImage(canvas, dx, dy);
    c.globalCompositeOperation = 'source-over';
  }
  const strips = [];
  if (dx > 0) strips.push([0, 0, dx, h]); else if (dx < 0) strips.push([w + dx, 0, w, h]);
  if (dy > 0) strips.push([0, 0, w, dy]); else if (dy < 0) strips.push([0, h + dy, w, h]);
  paintView(null, strips);
}

// Zooms by `factor` keeping the world point under the CSS point (px, py) of the field box there.
export function zoomAt(px, py, factor) {
  placeAt(ui.camera.x0 + px * ui.camera.units, ui.camera.y0 + py * ui.camera.units, px, py, ui.camera.units / factor);
}
// The camera at `units` (within its limits) with the world point (wx, wy) at
// the CSS point (px, py) of the field box. A pinch places its first point
// under the fingers at every step: steps of a pan rounded to whole pixels
// would otherwise add up.
export function placeAt(wx, wy, px, py, units) {
  const kept = Math.min(fitUnits(), Math.max(1 / DEEPEST_PIXELS_PER_UNIT, units));
  setCamera({ units: kept, x0: wx - px * kept, y0: wy - py * kept });
}
export function panBy(dxCss, dyCss) { setCamera({ units: ui.camera.units, x0: ui.camera.x0 - dxCss * ui.camera.units, y0: ui.camera.y0 - dyCss * ui.camera.units }); }

// World and screen. A pointer past the field's edge places its points on the edge.
export function worldOf(event) {
  const box = overlay.getBoundingClientRect();
  const x = ui.camera.x0 + (event.clientX - box.left) * ui.camera.units, y = ui.camera.y0 + (event.clientY - box.top) * ui.camera.units;
  return { x: Math.min(facts.maskWidth, Math.max(-facts.maskWidth, x)), y: Math.min(facts.maskHeight, Math.max(-facts.maskHeight, y)) };
}
export function cssPointOf(event) {
  const box = overlay.getBoundingClientRect();
  return { x: event.clientX - box.left, y: event.clientY - box.top };
}
export function unitsPerCssPixel() { return ui.camera.units; }
export function devicePerCss() { return overlay.width / Math.max(1, fieldCss.width); }
export function overlayPoint(x, y) {
  const k = devicePerCss() / ui.camera.units;
  return { x: (x - ui.camera.x0) * k, y: (y - ui.camera.y0) * k };
}
// The view canvas's pixel that shows a world point.
export function viewPixelOf(x, y) {
  const p = overlayPoint(x, y);
  return { x: Math.floor(p.x), y: Math.floor(p.y) };
}

// What is to be painted at the next frame: the view (null: all of it, or a
// list of quarter boxes) and the overlay.
let viewWanted = null, viewAll = true, frameAsked = false;
let traceStale = true;  // the tracing picture is drawn again at the next frame, with the view it lies under
export function paintSoon() { viewAll = true; viewShift = null; askFrame(); }
export function askFrame() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(paintFrame);
}
// A whole view costs the module tens of milliseconds (more over a long
// polygon, and with a mask shown the zones over it too): after a mask is
// opened, closed or traced it is painted in bands of rows, as many at a frame
// as fit in BAND_BUDGET_MS, so that the page answers between them. The bands
// not yet painted show what was there before.
const BAND_ROWS = 32, BAND_BUDGET_MS = 12;
let inBands = false, bandsLeft = [];
export function paintSoonInBands() { inBands = true; paintSoon(); }
function paintBands() {
  const start = performance.now();
  while (bandsLeft.length && performance.now() - start < BAND_BUDGET_MS) paintView(null, [bandsLeft.shift()]);
  if (bandsLeft.length) askFrame();
  else if (!maskPartsAsked) for (const resolve of settled.splice(0)) resolve();
}
function paintFrame() {
  frameAsked = false;
  performance.mark('view-frame-start');
  if (traceStale) { traceStale = false; paintTrace(); }
  if (viewAll) {
    bandsLeft = [];
    if (inBands) for (let top = 0; top < view.height; top += BAND_ROWS) bandsLeft.push([0, top, view.width, Math.min(view.height, top + BAND_ROWS)]);
    else paintView();
  } else if (viewShift) shiftView();
  if (!viewAll && viewWanted) for (const box of viewWanted) paintView(box);
  viewAll = false;
  inBands = false;
  viewWanted = null;
  paintBands();
  paintOverlay(ui.pointer.draft);
  performance.measure('view-frame', 'view-frame-start');
}
// After an edit: the part of the view it changed (the module's dirty box) now,
// so that the frame shows the zone where it is; the whole view, now, or in
// bands from the next frame inside wholeViewLater().
export function viewChanged(dirty) {
  if (!dirty && wholeLater) { paintSoonInBands(); paintOverlay(ui.pointer.draft); return; }
  if (!dirty) { viewAll = true; paintFrameNow(); return; }
  if (dirty.length) { paintView(dirty); }
  paintOverlay(ui.pointer.draft);
}
function paintFrameNow() { paintFrame(); }
// Runs `work`, whose edits repaint the whole view in bands from the next
// frame rather than at once: a trace's zones arrive in the task of the
// worker's reply, which would otherwise hold the page for the whole view.
let wholeLater = false;
export function wholeViewLater(work) {
  wholeLater = true;
  try { return work(); } finally { wholeLater = false; }
}

// Paints the view's pixels inside a box of the quarter and its mirror images,
// or all of it.
export function paintView(box, strips = null) {
  const per = devicePerCss() / ui.camera.units;  // device pixels a world unit
  const rects = strips || [];
  if (strips) { /* device pixel rectangles given */ } else if (!box) rects.push([0, 0, view.width, view.height]);
  else {
    for (const [sx, sy] of [[1, 1], ...facts.mirrors]) {
      const xs = [sx * box[0], sx * box[2]].sort((a, b) => a - b), ys = [sy * box[1], sy * box[3]].sort((a, b) => a - b);
      const r = [Math.floor((xs[0] - ui.camera.x0) * per), Math.floor((ys[0] - ui.camera.y0) * per), Math.ceil((xs[1] - ui.camera.x0) * per) + 1, Math.ceil((ys[1] - ui.camera.y0) * per) + 1];
      r[0] = Math.max(0, r[0]); r[1] = Math.max(0, r[1]); r[2] = Math.min(view.width, r[2]); r[3] = Math.min(view.height, r[3]);
      if (r[0] >= r[2] || r[1] >= r[3]) continue;
      // Mirror images that overlap (a zone near an axis) are asked once.
      const meets = rects.find((o) => o[0] <= r[2] && r[0] <= o[2] && o[1] <= r[3] && r[1] <= o[3]);
      if (meets) { meets[0] = Math.min(meets[0], r[0]); meets[1] = Math.min(meets[1], r[1]); meets[2] = Math.max(meets[2], r[2]); meets[3] = Math.max(meets[3], r[3]); }
      else rects.push(r);
    }
  }
  const show = Number($('show').value), unit = 1 / per;
  sizeZonesOver();
  for (const [i0, j0, i1, j1] of rects) {
    if (maskShown()) { paintMaskPart(i0, j0, i1 - i0, j1 - j0, unit, show); paintZonesOver(i0, j0, i1, j1, unit, show); continue; }
    const result = module.viewDocument(ui.camera.x0 + i0 * unit, ui.camera.y0 + j0 * unit, unit, i1 - i0, j1 - j0, show);
    if (result.error !== undefined) continue;
    viewContext.putImageData(new ImageData(pixelsOf(result.rgba), i1 - i0, j1 - j0), i0, j0);
  }
}

// A copy of the module's pixels (its memory may move at its next call), as
// an ImageData takes them. Copied byte for byte, then seen as clamped: a
// Uint8ClampedArray made from the module's Uint8Array converts each byte on
// its own, 25 ms for a whole view where the copy takes a fraction of one.
function pixelsOf(rgba) { return new Uint8ClampedArray(rgba.slice().buffer); }

// The layer of the player's zones over an opened mask: the document's own
// view, where nothing is demolished clear. Without a mask it holds no pixels.
function sizeZonesOver() {
  const width = maskShown() ? view.width : 0, height = maskShown() ? view.height : 0;
  if (zonesOver.width !== width || zonesOver.height !== height) { zonesOver.width = width; zonesOver.height = height; }
}
function paintZonesOver(i0, j0, i1, j1, unit, show) {
  module.viewAlpha(ZONES_OVER_MASK_ALPHA, 0);
  const result = module.viewDocument(ui.camera.x0 + i0 * unit, ui.camera.y0 + j0 * unit, unit, i1 - i0, j1 - j0, show);
  if (result.error === undefined) zonesOverContext.putImageData(new ImageData(pixelsOf(result.rgba), i1 - i0, j1 - j0), i0, j0);
  // The document's view is otherwise as opaque as the tracing picture asks.
  module.viewAlpha(...viewAlpha());
}

function outline(path, zone, mx, my, bridges = null) {
  const scale = devicePerCss() / ui.camera.units, x0 = ui.camera.x0, y0 = ui.camera.y0, point = { x: 0, y: 0 };
  // One point object reused: a long polygon has many corners.
  const at = (x, y) => { point.x = (mx * x - x0) * scale; point.y = (my * y - y0) * scale; return point; };
  shapes[zone.shape].trace(path, zone.coords, at, devicePerCss() / ui.camera.units, bridges);
}

// Whether a box of the world, or one of its mirror images, lies in view.
function boxInView(b, mx, my) {
  const x0 = Math.min(mx * b[0], mx * b[2]), x1 = Math.max(mx * b[0], mx * b[2]);
  const y0 = Math.min(my * b[1], my * b[3]), y1 = Math.max(my * b[1], my * b[3]);
  return x1 >= ui.camera.x0 && y1 >= ui.camera.y0 && x0 <= ui.camera.x0 + fieldCss.width * ui.camera.units && y0 <= ui.camera.y0 + fieldCss.height * ui.camera.units;
}

// The field labelled in the module's words: each half named for its team, each
// goal end drawn and named, the halfway line and the axis X = 0.
function paintFieldMarks(c, ratio) {
  const origin = overlayPoint(0, 0);
  // The lines across the field end at its sides, and lie on whole device
  // pixels: a line half covering a pixel would show the edge's band through it.
  const left = Math.max(0, overlayPoint(-facts.maskWidth, 0).x), across = Math.min(overlay.width, overlayPoint(facts.maskWidth, 0).x) - left;
  // Words ringed in black, readable over any colour of the view.
  const label = (text, x, y) => {
    c.save();
    c.setLineDash([]);
    c.lineWidth = 3 * ratio;
    c.strokeStyle = '#000000cc';
    c.strokeText(text, x, y);
    c.restore();
    c.fillText(text, x, y);
  };
  c.font = `bold ${13 * ratio}px sans-serif`;
  c.textAlign = 'center';
  if (!fieldMarks) fieldMarks = module.fieldMarks();
  for (const mark of fieldMarks) {
    const p = overlayPoint(mark.x, mark.y);
    c.fillStyle = c.strokeStyle = rgb(mark.colour);
    if (mark.kind === 'halfway') {
      c.fillRect(left, Math.round(p.y - ratio), across, Math.round(2 * ratio));
      c.textAlign = 'left';
      label(mark.text, Math.max(4 * ratio, p.x + 4 * ratio), p.y - 5 * ratio);
      c.textAlign = 'center';
    } else if (mark.kind === 'axis') {
      c.save();
      c.globalAlpha = 0.6;
      c.setLineDash([6 * ratio, 6 * ratio]);
      c.lineWidth = ratio;
      c.beginPath(); c.moveTo(origin.x, Math.max(0, overlayPoint(0, -facts.maskHeight).y)); c.lineTo(origin.x, Math.min(overlay.height, overlayPoint(0, facts.maskHeight).y)); c.stroke();
      c.restore();
      label(mark.text, origin.x + 22 * ratio, origin.y + 16 * ratio);
    } else if (mark.kind === 'end') {
      c.fillRect(left, Math.round(p.y - 2 * ratio), across, Math.round(4 * ratio));
      const inside = mark.y < 0 ? 18 : -10;
      const half = c.measureText(mark.text).width / 2 + 8 * ratio;
      label(mark.text, Math.min(Math.max(p.x, half), overlay.width - half), p.y + inside * ratio);
    } else {
      c.save();
      c.globalAlpha = 0.75;
      c.font = `bold ${20 * ratio}px sans-serif`;
      // Within the part of its half in view, and only when some of it is.
      const half = c.measureText(mark.text).width / 2 + 8 * ratio, inset = 30 * ratio;
      const top = Math.max(Math.min(origin.y, overlayPoint(0, 2 * mark.y).y), 0), bottom = Math.min(Math.max(origin.y, overlayPoint(0, 2 * mark.y).y), overlay.height);
      if (bottom - top > 2 * inset) label(mark.text, Math.min(Math.max(p.x, half), overlay.width - half), Math.min(Math.max(p.y, top + inset), bottom - inset));
      c.restore();
    }
  }
  c.textAlign = 'left';
}

// The field's edges where they are: past them (the camera may look a little
// beyond the field, so that its edge can be clicked) the box is dark, and
// each edge is a band in its half's frame colour, as the frame is at the
// fitted zoom. Zoomed in, this and not the frame shows where the field ends.
const EDGE_BAND_PX = 3;
function paintFieldEdges(c, ratio) {
  const a = overlayPoint(-facts.maskWidth, -facts.maskHeight), b = overlayPoint(facts.maskWidth, facts.maskHeight);
  const middle = overlayPoint(0, 0).y, band = EDGE_BAND_PX * ratio;
  c.fillStyle = '#101418';
  c.fillRect(0, 0, back.width, a.y);
  c.fillRect(0, b.y, back.width, back.height - b.y);
  c.fillRect(0, 0, a.x, back.height);
  c.fillRect(b.x, 0, back.width - b.x, back.height);
  for (const [colour, top, bottom] of [[facts.colours.blueFrame, a.y, middle], [facts.colours.orangeFrame, middle, b.y]]) {
    c.fillStyle = rgb(colour);
    c.fillRect(a.x - band, top - (top === a.y ? band : 0), band, bottom - top + band);
    c.fillRect(b.x, top - (top === a.y ? band : 0), band, bottom - top + band);
  }
  c.fillStyle = rgb(facts.colours.blueFrame);
  c.fillRect(a.x - band, a.y - band, b.x - a.x + 2 * band, band);
  c.fillStyle = rgb(facts.colours.orangeFrame);
  c.fillRect(a.x - band, b.y, b.x - a.x + 2 * band, band);
}

// The outlines of zones in few strokes: one path for the zones, one for their
// mirror images; a zone out of view is passed by. A polygon that crosses itself
// is marked: the even-odd rule leaves its crossed parts as holes.
function paintOutlines(c, ratio, zones, solid, width) {
  const mine = new Path2D(), copies = new Path2D(), crossing = [], kept = [];
  for (const [zone, i] of zones) {
    const bridges = i >= 0 ? bridgesOf(i) : null;
    const drawn = keptOutline(zone, i, bridges);
    if (drawn) kept.push(drawn);
    else {
      if (!zone.box || boxInView(zone.box, 1, 1)) outline(mine, zone, 1, 1, bridges);
      for (const [mx, my] of facts.mirrors) if (!zone.box || boxInView(zone.box, mx, my)) outline(copies, zone, mx, my, bridges);
    }
    if (zone.shape === 'polygon' && i >= 0 && crosses(i)) crossing.push([zone, bridges, drawn]);
  }
  // A kept outline is stroked where its zone now lies, each mirror image moved its own way.
  const strokeKept = (drawn, which) => {
    for (const [mx, my, path] of which(drawn)) {
      c.setTransform(1, 0, 0, 1, mx * drawn.dx, my * drawn.dy);
      c.stroke(path);
    }
    c.setTransform(1, 0, 0, 1, 0, 0);
  };
  c.setLineDash([]);
  c.lineWidth = width * ratio;
  c.strokeStyle = solid;
  c.stroke(mine);
  for (const drawn of kept) strokeKept(drawn, (d) => [[1, 1, d.mine]]);
  c.setLineDash([5 * ratio, 4 * ratio]);
  c.lineWidth = ratio;
  c.strokeStyle = solid + 'aa';
  c.stroke(copies);
  for (const drawn of kept) strokeKept(drawn, (d) => d.copies);
  if (crossing.length) {
    c.setLineDash([3 * ratio, 3 * ratio]);
    c.lineWidth = 2 * ratio;
    c.strokeStyle = c.fillStyle = '#ff4040';
    c.font = `${12 * ratio}px sans-serif`;
    for (const [zone, bridges, drawn] of crossing) {
      if (drawn) strokeKept(drawn, (d) => [[1, 1, d.mine]]);
      else {
        const path = new Path2D();
        outline(path, zone, 1, 1, bridges);
        c.stroke(path);
      }
      const p = overlayPoint(zone.coords[0], zone.coords[1]);
      c.fillText(facts.crossesItself, p.x + 6 * ratio, p.y - 6 * ratio);
    }
  }
  c.setLineDash([]);
}

// A long polygon dragged: its outline's paths (and its handles) are made
// once, as it lay when the drag began, and each step strokes them moved by
// as much as the zone has moved since. Making them again from 50,000 corners
// at every step would cost most of a frame; a move keeps the shape, and
// the module moves every corner by the same sum. Only while a move drag is
// under way: its release draws the outline afresh.
const KEPT_OUTLINE_CORNERS = 500;
function keptOutline(zone, i, bridges) {
  const drag = ui.pointer.drag;
  if (i < 0 || zone.shape !== 'polygon' || zone.coords.length / 2 < KEPT_OUTLINE_CORNERS || !drag || drag.kind !== 'move' || !history.group) return null;
  const held = zoneShape(i, 'outline', () => ({ camera: '' }));
  const camera = `${ui.camera.x0} ${ui.camera.y0} ${ui.camera.units} ${devicePerCss()}`;
  if (held.camera !== camera) {
    held.camera = camera;
    held.x = zone.coords[0];
    held.y = zone.coords[1];
    held.mine = new Path2D();
    outline(held.mine, zone, 1, 1, bridges);
    held.copies = facts.mirrors.map(([mx, my]) => { const path = new Path2D(); outline(path, zone, mx, my, bridges); return [mx, my, path]; });
    held.handles = new Map();
  }
  const scale = devicePerCss() / ui.camera.units;
  return { held, mine: held.mine, copies: held.copies, dx: (zone.coords[0] - held.x) * scale, dy: (zone.coords[1] - held.y) * scale };
}

// The field's marks and the zones not selected lie on a canvas of their own,
// painted again only when one of them or the camera changes: dragging the
// selection costs the selection, not the whole field of zones.
let backStale = true;
export function backChanged(which) {
  if (which === 'all' || which.some((i) => !isSelected(i))) backStale = true;
}
let backSelection = '';  // the selection the back canvas leaves out
function paintBack(selected) {
  backStale = false;
  backSelection = selected;
  const c = backContext, ratio = devicePerCss();
  if (back.width !== overlay.width || back.height !== overlay.height) { back.width = overlay.width; back.height = overlay.height; }
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.clearRect(0, 0, back.width, back.height);
  paintFieldEdges(c, ratio);
  paintFieldMarks(c, ratio);
  const zones = [];
  for (let i = 0, count = zoneCount(); i < count; ++i) if (!isSelected(i)) zones.push([zoneAt(i), i]);
  paintOutlines(c, ratio, zones, '#ffffff', 1.5);
}

// Half a handle's side, in CSS pixels, for the pointer last pressed.
const HANDLE_HALF_PX = 3.5, FINGER_HANDLE_HALF_PX = 5.5;
function handleHalf() { return ui.pointer.kind === 'touch' ? FINGER_HANDLE_HALF_PX : HANDLE_HALF_PX; }

// The tools and gestures sit above the view: main.js hands over how they paint.
let paintHandlers = () => {};
export function paintHandlersWith(paint) { paintHandlers = paint; }

// The handles at the corners `k` ([x0, y0, x1, y1, ...]) in one path, those
// more than `beyond` device pixels out of view left out.
function handlesPath(k, bridges, size, beyond) {
  const path = new Path2D(), ratio = devicePerCss();
  const reach = size + beyond, wide = overlay.width + reach, high = overlay.height + reach;
  const scale = ratio / ui.camera.units, x0 = ui.camera.x0, y0 = ui.camera.y0, n = k.length / 2;
  let lastX = NaN, lastY = NaN;
  for (let i = 0; i < k.length; i += 2) {
    if (bridges && onBridge(bridges, i / 2, n)) continue;
    const x = Math.round((k[i] - x0) * scale), y = Math.round((k[i + 1] - y0) * scale);
    if ((x === lastX && y === lastY) || x < -reach || y < -reach || x > wide || y > high) continue;
    lastX = x; lastY = y;
    path.rect(x - size, y - size, 2 * size, 2 * size);
  }
  return path;
}

export function paintOverlay(draft) {
  if (!facts) return;
  const selected = selectedList();
  if (backStale || selected.join() !== backSelection) paintBack(selected.join());
  const c = overlayContext, ratio = devicePerCss();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.clearRect(0, 0, overlay.width, overlay.height);
  const chosen = selected.map((i) => [zoneAt(i), i]);
  if (draft) chosen.push([draft, -1]);
  paintOutlines(c, ratio, chosen, '#ffd860', 2.5);
  c.setLineDash([]);
  const zone = selectedZoneIndex() >= 0 ? zoneAt(ui.selection.index) : null;
  if (zone) {
    // Only the handles in view, all in one path: a long polygon has thousands.
    c.fillStyle = '#ffd860';
    // Handles that fall on the device pixel of the last one drawn are passed
    // by. After a finger's press they are drawn larger, as a finger reaches farther.
    const size = handleHalf() * ratio;
    const k = zone.shape === 'polygon' ? zone.coords : shapes[zone.shape].handles(zone.coords).flat();
    // A bridge's ends are no handles: dragging one would tear the bridge open.
    const bridges = zone.shape === 'polygon' ? bridgesOf(ui.selection.index) : null;
    // A long polygon dragged: its handles as the drag began, moved by whole device pixels.
    const drawn = keptOutline(zone, ui.selection.index, bridges);
    if (drawn) {
      const handles = drawn.held.handles;
      if (!handles.has(size)) handles.set(size, { path: handlesPath(k, bridges, size, Infinity), x: k[0], y: k[1] });
      const made = handles.get(size), scale = ratio / ui.camera.units;
      c.setTransform(1, 0, 0, 1, Math.round((k[0] - made.x) * scale), Math.round((k[1] - made.y) * scale));
      c.fill(made.path);
      c.setTransform(1, 0, 0, 1, 0, 0);
    } else c.fill(handlesPath(k, bridges, size, 0));
  }
  // A polygon's edge middles, where a press adds a corner, when they are few enough to tell apart.
  if (zone && zone.shape === 'polygon' && zone.coords.length / 2 <= MIDDLES_SHOWN) {
    const k = zone.coords, n = k.length / 2, size = (handleHalf() - 1) * ratio, bridges = bridgesOf(ui.selection.index);
    c.strokeStyle = '#ffd860';
    c.lineWidth = ratio;
    c.beginPath();
    for (let i = 0; i < n; ++i) {
      if (bridges && bridges[i]) continue;
      const j = (i + 1) % n, p = overlayPoint((k[2 * i] + k[2 * j]) / 2, (k[2 * i + 1] + k[2 * j + 1]) / 2);
      c.rect(p.x - size, p.y - size, 2 * size, 2 * size);
    }
    c.stroke();
  }
  // What the tool in use and the gesture under way draw: a polygon's corners so far, a selection's box.
  paintHandlers(c, ratio);
  // Where the next click lands when it snaps, and to what.
  const pointer = ui.pointer;
  if (pointer.snap) {
    const p = overlayPoint(pointer.snap.x, pointer.snap.y), r = 6 * ratio;
    c.strokeStyle = '#4ef0ff';
    c.lineWidth = 2 * ratio;
    c.beginPath();
    c.moveTo(p.x, p.y - r); c.lineTo(p.x + r, p.y); c.lineTo(p.x, p.y + r); c.lineTo(p.x - r, p.y); c.closePath();
    c.stroke();
    c.fillStyle = '#4ef0ff';
    c.font = `${11 * ratio}px sans-serif`;
    c.fillText(pointer.snap.what, p.x + 2 * r, p.y - r);
  }
  // The scale bar, a tenth as long for each tenfold zoom that would make it too wide.
  let barUnits = facts.scaleBarUnits;
  while (barUnits / ui.camera.units > SCALE_BAR_WIDEST && barUnits > 1) barUnits /= 10;
  const bar = (barUnits / ui.camera.units) * ratio, label = `${barUnits} world unit${barUnits === 1 ? '' : 's'}`;
  c.font = `${12 * ratio}px sans-serif`;
  const wide = Math.max(bar, c.measureText(label).width);
  const right = overlay.width - 20 * ratio, bottom = overlay.height - 14 * ratio;
  c.fillStyle = '#000a';
  c.fillRect(right - wide - 10 * ratio, bottom - 30 * ratio, wide + 20 * ratio, 30 * ratio);
  c.fillStyle = '#fff';
  c.fillRect(right - wide, bottom - 8 * ratio, bar, 3 * ratio);
  c.fillText(label, right - wide, bottom - 14 * ratio);
}

// The opened mask's pixels come from its worker: a part asked is put where
// it now lies, the camera having panned meanwhile by whole pixels; one asked
// at another zoom, or of a mask since closed, is dropped, the view then asked
// whole again.
let maskPartsAsked = 0, settled = [];
function paintMaskPart(i0, j0, columns, rows, unit, show) {
  const camera = ui.camera, worker = ui.mask.worker;
  ++maskPartsAsked;
  worker.ask('view', { args: [camera.x0 + i0 * unit, camera.y0 + j0 * unit, unit, columns, rows, show], alpha: viewAlpha() }).then((result) => {
    --maskPartsAsked;
    if (result.rgba && ui.mask.worker === worker && ui.camera.units === camera.units && Number($('show').value) === show) {
      const dx = Math.round((camera.x0 - ui.camera.x0) / unit), dy = Math.round((camera.y0 - ui.camera.y0) / unit);
      viewContext.putImageData(new ImageData(result.rgba, columns, rows), i0 + dx, j0 + dy);
    }
    if (!maskPartsAsked && !bandsLeft.length) for (const resolve of settled.splice(0)) resolve();
  });
}
// Resolves once the view holds every part asked of the mask's worker and
// every band of a view painted in bands (for tests).
export function viewSettled() {
  const busy = () => maskPartsAsked || bandsLeft.length;
  return new Promise((resolve) => { if (busy()) settled.push(resolve); else resolve(); }).then(
    () => new Promise((resolve) => requestAnimationFrame(() => (busy() ? viewSettled().then(resolve) : resolve()))));
}
// How opaque the view is over the tracing picture: where nothing is demolished
// the picture shows through as strongly as the player asks, where a zone is at
// half that, so that zones stay plain over any picture.
export function viewAlpha() {
  const through = tracingShown() ? ui.tracing.showThrough : 0;
  return [1 - through / 2, 1 - through];
}
// A point's answer: the opened mask's (from its worker, so a promise) while it is shown.
export function fieldProbe(x, y) { return maskShown() ? ui.mask.worker.ask('probe', { args: [x, y] }) : module.probeDocument(x, y); }

// Whether a polygon's edges cross, as the module finds; a zone's moves keep it.
const crossKnown = new Map();
function crosses(i) {
  const zone = zoneAt(i);
  if (zone.crosses === undefined) {
    const drag = ui.pointer.drag;
    const moving = history.group && drag && drag.kind === 'move' && crossKnown.has(i);
    zone.crosses = moving ? crossKnown.get(i) : !!module.measure('polygon', zone.coords).crosses;
    crossKnown.set(i, zone.crosses);
  }
  return zone.crosses;
}

// Draws the tracing picture through the camera, at the view canvas's resolution.
export function paintTrace() {
  // Without a picture the canvas holds no pixels at all, and costs nothing.
  const width = tracingShown() ? view.width : 0, height = tracingShown() ? view.height : 0;
  if (traceCanvas.width !== width || traceCanvas.height !== height) {
    traceCanvas.width = width;
    traceCanvas.height = height;
  }
  if (!tracingShown()) return;
  traceContext.setTransform(1, 0, 0, 1, 0, 0);
  traceContext.clearRect(0, 0, traceCanvas.width, traceCanvas.height);
  const camera = ui.camera, tracing = ui.tracing;
  const k = devicePerCss() / camera.units;  // device pixels a world unit
  const picture = tracing.picture;
  const quarterWidth = facts.maskWidth, quarterHeight = facts.maskHeight;
  // Magnified, a picture's pixels stay square, so that a mask's can be traced edge by edge.
  const pixelsPerPicturePixel = tracing.place === 'mask' ? (k * quarterWidth) / picture.width : (k * 2 * quarterWidth) / picture.width;
  traceContext.imageSmoothingEnabled = pixelsPerPicturePixel < 2;
  if (tracing.place === 'mask') {
    for (const [sx, sy] of [[1, 1], ...facts.mirrors]) {
      traceContext.setTransform(sx * k, 0, 0, sy * k, -camera.x0 * k, -camera.y0 * k);
      traceContext.drawImage(picture, 0, 0, quarterWidth, quarterHeight);
    }
  } else {
    traceContext.setTransform(k, 0, 0, k, (-quarterWidth - camera.x0) * k, (-quarterHeight - camera.y0) * k);
    traceContext.drawImage(picture, 0, 0, 2 * quarterWidth, 2 * quarterHeight);
  }
  traceContext.setTransform(1, 0, 0, 1, 0, 0);
}
