// Where the pointer is, in the terms a tool needs: the point a click places
// (snapped by the module, or free), Shift's square and 45° edges, and the
// handle, polygon edge middle or zone under it. A finger covers more than a
// mouse's point: what it presses is found within a reach of its own.

import { $ } from './dom.js';
import { module, zoneAt } from './document.js';
import { shapes, exact, bridgesOf, onBridge } from './tools.js';
import { ui, selectedZoneIndex } from './ui.js';
import { unitsPerCssPixel, MIDDLES_SHOWN } from './view.js';

// Where a click places a point: the module snaps it to another zone's corner
// or edge, the axes, the field's sides and ends or the grid, within
// SNAP_REACH_PX of the pointer; Alt, or the switch off, places it freely.
const SNAP_REACH_PX = 8;
// Half of the 24 CSS pixels a fingertip's target needs, each side of it.
const FINGER_REACH_PX = 12;
// An event's pointer; a double-click or a key's says nothing, and is taken for the last pressed.
function byFinger(event) { return (event.pointerType || ui.pointer.kind) === 'touch'; }
export function gridStep() { return Math.max(1, Math.round(Number($('grid').value)) || 1); }
export function snapped(raw, event = {}, skip = -1) {
  if (event.altKey || !$('snap').checked) return { x: exact(raw.x), y: exact(raw.y), what: '' };
  const reach = byFinger(event) ? FINGER_REACH_PX : SNAP_REACH_PX;
  const s = module.snap(raw.x, raw.y, reach * ui.camera.units, gridStep(), skip);
  return { x: exact(s.x), y: exact(s.y), what: s.what, kind: s.kind };
}

// Shift: a rectangle's sides equal, a polygon's next edge at a multiple of 45 degrees.
export function constrained(from, p, kind) {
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
// Whether the world points a and b lie within a handle's reach (or `reachPx`, in CSS pixels) of each other.
export function near(a, b, event = {}, reachPx = byFinger(event) ? FINGER_REACH_PX : HANDLE_REACH_PX) {
  const reach = reachPx * unitsPerCssPixel();
  return Math.abs(a[0] - b.x) <= reach && Math.abs(a[1] - b.y) <= reach;
}
// The zone under a world point, or -1; a finger's finds a zone within its
// reach, so that a zone thinner than a fingertip on screen can be pressed.
const FINGER_RINGS = [1, 0.5], FINGER_RING_POINTS = 8;
export function hitAt(p, event = {}) {
  const hit = module.hit(p.x, p.y);
  if (hit >= 0 || !byFinger(event)) return hit;
  for (const share of FINGER_RINGS) {
    const r = share * FINGER_REACH_PX * unitsPerCssPixel();
    for (let k = 0; k < FINGER_RING_POINTS; ++k) {
      const angle = (2 * Math.PI * k) / FINGER_RING_POINTS, found = module.hit(p.x + r * Math.cos(angle), p.y + r * Math.sin(angle));
      if (found >= 0) return found;
    }
  }
  return -1;
}
// The selected zone's handle under a world point, or -1; a bridge's ends are none.
export function handleAt(p, event = {}) {
  const zone = selectedZoneIndex() >= 0 ? zoneAt(ui.selection.index) : null;
  if (!zone) return -1;
  const handles = shapes[zone.shape].handles(zone.coords), bridges = zone.shape === 'polygon' ? bridgesOf(ui.selection.index) : null;
  return handles.findIndex((h, i) => near(h, p, event) && !onBridge(bridges, i, handles.length));
}
// The selected polygon's edge whose middle is under a world point (a press
// there adds a corner), or -1: only where the view shows middles, and never a bridge's.
export function middleAt(p, event = {}) {
  const zone = selectedZoneIndex() >= 0 ? zoneAt(ui.selection.index) : null;
  if (!zone || zone.shape !== 'polygon' || zone.coords.length / 2 > MIDDLES_SHOWN) return -1;
  const k = zone.coords, n = k.length / 2, bridges = bridgesOf(ui.selection.index);
  for (let i = 0; i < n; ++i) {
    if (bridges && bridges[i]) continue;
    const j = (i + 1) % n;
    if (near([(k[2 * i] + k[2 * j]) / 2, (k[2 * i + 1] + k[2 * j + 1]) / 2], p, event)) return i;
  }
  return -1;
}
