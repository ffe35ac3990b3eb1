// The readouts that follow the pointer: below the field, what a click places
// and what happens there to each team's car; beside the pointer, the size of
// what is being drawn or dragged. Both in the module's measures.

import { $ } from './dom.js';
import { module, facts } from './document.js';
import { fieldProbe, overlayPoint, devicePerCss } from './view.js';

// What happens where the mouse is, asked again after every edit.
let hoverAt = null;
let placeAt = null;  // where a click places a point, as snapped
export function showHover(p = hoverAt) {
  hoverAt = p;
  if (!p) return;
  const asked = fieldProbe(p.x, p.y);
  // The opened mask's worker answers later: the readout then, unless the pointer has moved on.
  if (asked instanceof Promise) asked.then((probe) => { if (hoverAt === p) tellHover(p, probe); });
  else tellHover(p, asked);
}
function tellHover(p, probe) {
  if (probe.error !== undefined || probe.cancelled) return;
  const fate = (hit) => (hit ? 'DEMOLISHED' : 'safe');
  const place = placeAt || p;
  $('hover').textContent =
    `a click places X ${+place.x.toFixed(2)}, Y ${+place.y.toFixed(2)}${place.what ? ` (on ${place.what})` : ''}\n` +
    `pointer at X ${p.x.toFixed(1)}, Y ${p.y.toFixed(1)}\n` +
    (probe.column < 0 || probe.row < 0
      ? 'off the mask: no car is demolished here\n'
      : `mask pixel (${probe.column}, ${probe.row}); picture pixel ` +
        (probe.pictureColumn < 0 || probe.pictureRow < 0 ? 'none (reads 0)\n' : `(${probe.pictureColumn}, ${probe.pictureRow})\n`)) +
    `blue car: ${fate(probe.blue)}\norange car: ${fate(probe.orange)}`;
}

// The readout follows the pointer once a frame; with no point, it is asked again where it was.
let hoverWanted = null;
export function hoverSoon(p = hoverAt, place = placeAt) {
  placeAt = place;
  if (!hoverWanted) requestAnimationFrame(() => { const at = hoverWanted; hoverWanted = null; showHover(at); });
  hoverWanted = p;
}

// The size of what is being drawn or dragged, as the module measures it, beside
// the pointer at `at`; `known` a measure already made (a move keeps the size).
// Gives the measure shown.
// One formatter for every move: making one per number costs a millisecond a move.
const measureFormat = new Intl.NumberFormat('en');
export function showMeasure(shape, coords, at, known = null) {
  const box = $('measure');
  const m = known || module.measure(shape, coords);
  const round = (v) => measureFormat.format(Math.round(v * 10) / 10);
  const parts = [];
  if (m.radius !== undefined) parts.push(`radius ${round(m.radius)}`);
  else if (m.width !== undefined) parts.push(`${round(m.width)} × ${round(m.height)}`);
  if (m.area !== undefined) parts.push(`area ${round(m.area)}`);
  if (m.crosses) parts.push(facts.crossesItself);
  box.textContent = parts.join(', ');
  const p = overlayPoint(at.x, at.y), ratio = devicePerCss();
  box.style.left = `${p.x / ratio + 14}px`;
  box.style.top = `${p.y / ratio + 14}px`;
  box.hidden = !parts.length;
  return m;
}
export function hideMeasure() { $('measure').hidden = true; }
