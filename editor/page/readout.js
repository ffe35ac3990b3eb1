// The readouts that follow the pointer: below the field, what a click places
// and what happens there to each team's car; beside the pointer, the size of
// what is being drawn or dragged. Both in the module's measures.

import { $ } from './dom.js';
import { module, zoneAt } from './document.js';
import { ui, setDrag } from './ui.js';
import { fieldProbe, overlayPoint, devicePerCss } from './view.js';

// What happens where the mouse is, asked again after every edit.
let hoverAt = null;
let placeAt = null;  // where a click places a point, as snapped
export function showHover(p = hoverAt) {
  hoverAt = p;
  if (!p) return;
  const probe = fieldProbe(p.x, p.y);
  if (probe.error !== undefined) return;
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

// The size of what is being drawn or dragged, as the module measures it, beside the pointer.
// One formatter for every move: making one per number costs a millisecond a move.
const measureFormat = new Intl.NumberFormat('en');
export function showMeasure() {
  const box = $('measure'), drag = ui.pointer.drag, draft = ui.pointer.draft;
  let shape = null, coords = null;
  if (drag && drag.kind === 'draw' && draft) ({ shape, coords } = draft);
  else if (drag && (drag.kind === 'move' || drag.kind === 'handle')) { const z = zoneAt(drag.index); if (z) ({ shape, coords } = z); }
  else if (drag && drag.kind === 'polygon-next' && ui.polygon) { shape = 'polygon'; coords = ui.polygon.flat().concat([drag.at.x, drag.at.y]); }
  if (!shape) { box.hidden = true; return; }
  // A move keeps the size: it is measured once, when the drag begins.
  const m = drag.kind === 'move' && drag.measured ? drag.measured : module.measure(shape, coords);
  if (drag.kind === 'move' && !drag.measured) setDrag({ measured: m });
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
export function hideMeasure() { $('measure').hidden = true; }
