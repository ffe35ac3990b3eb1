// One object per shape kind: how a drag draws it, how it is outlined, its
// handles and what dragging one of them changes, and the boxes of the side
// panel. A new shape is one more object here and one more branch of the
// module's reader. Coordinates are the module's: rect [x0, y0, x1, y1],
// circle [cx, cy, r], polygon [x0, y0, x1, y1, ...].

import { facts, zoneAt, zoneShape } from './document.js';

export const shapes = {
  rect: {
    fromDrag(a, b) {
      if (a.x === b.x || a.y === b.y) return null;
      return [Math.min(a.x, b.x), Math.min(a.y, b.y), Math.max(a.x, b.x), Math.max(a.y, b.y)];
    },
    trace(c, k, at) {
      const p = { ...at(k[0], k[1]) }, q = at(k[2], k[3]);
      c.rect(p.x, p.y, q.x - p.x, q.y - p.y);
    },
    handles(k) { return [[k[0], k[1]], [k[2], k[1]], [k[2], k[3]], [k[0], k[3]]]; },
    dragHandle(index, zone, h, p) {
      const opposite = this.handles(zone.coords)[(h + 2) % 4];
      const coords = this.fromDrag(p, { x: opposite[0], y: opposite[1] });
      return coords && { kind: 'shape', index, shape: 'rect', coords };
    },
    boxes: ['x0', 'y0', 'x1', 'y1'],
    describe(k) { return 'rect ' + Array.from(k).join(', '); },
  },
  circle: {
    fromDrag(a, b) {
      const r = exact(Math.hypot(b.x - a.x, b.y - a.y));
      return r > 0 ? [a.x, a.y, r] : null;
    },
    trace(c, k, at, unitsToPixels) {
      const centre = { ...at(k[0], k[1]) };
      c.moveTo(centre.x + k[2] * unitsToPixels, centre.y);
      c.arc(centre.x, centre.y, k[2] * unitsToPixels, 0, 2 * Math.PI);
    },
    handles(k) { return [[k[0] + k[2], k[1]]]; },
    dragHandle(index, zone, h, p) {
      const k = zone.coords;
      return { kind: 'shape', index, shape: 'circle', coords: [k[0], k[1], exact(Math.hypot(p.x - k[0], p.y - k[1]))] };
    },
    boxes: ['centre X', 'centre Y', 'radius'],
    describe(k) { return 'circle ' + Array.from(k).join(', '); },
  },
  polygon: {
    // `bridges` (see bridgesOf) marks the edges not drawn: a bridge has no width to show.
    trace(c, k, at, unitsToPixels, bridges = null) {
      // Corners that fall within a device pixel of the last one drawn add nothing to see.
      const n = k.length / 2;
      let lastX = 0, lastY = 0, skippedX = NaN, skippedY = NaN;
      for (let i = 0; i <= n; ++i) {
        const j = i < n ? i : 0, p = at(k[2 * j], k[2 * j + 1]);
        if (!i) c.moveTo(p.x, p.y);
        else if (bridges && bridges[i - 1]) {
          // The outline so far ends where the bridge leaves it, and goes on where it arrives.
          if (!Number.isNaN(skippedX)) c.lineTo(skippedX, skippedY);
          c.moveTo(p.x, p.y);
        } else if (Math.abs(p.x - lastX) >= 1 || Math.abs(p.y - lastY) >= 1 || i === n) c.lineTo(p.x, p.y);
        else { skippedX = p.x; skippedY = p.y; continue; }
        lastX = p.x; lastY = p.y; skippedX = NaN;
      }
    },
    handles(k) { const out = []; for (let i = 0; i < k.length; i += 2) out.push([k[i], k[i + 1]]); return out; },
    dragHandle(index, zone, h, p) { return { kind: 'point', index, k: h, x: p.x, y: p.y }; },
    boxes: null,  // corners in a text box, one "x, y" a line
    describe(k) { return `polygon of ${k.length / 2} corners`; },
    fromText(text) {
      const coords = [];
      for (const line of text.trim().split('\n')) {
        const pair = line.split(',').map((v) => Number(v.trim()));
        if (pair.length !== 2 || !pair.every(Number.isFinite)) return null;
        coords.push(pair[0], pair[1]);
      }
      return coords;
    },
    toText(k) { return this.handles(k).map((p) => p.join(', ')).join('\n'); },
  },
};

// A polygon's zero-width parts: its edges that it also walks the other way,
// as a traced zone's bridge from its outline to a hole's and back. For each
// edge i (corner i to the next) 1 when it is one, or null when there is none.
// The even-odd rule fills nothing along them, so they are neither drawn nor
// offered as handles. Exact: a bridge retraces its corners to the bit.
function findBridges(k) {
  const n = k.length / 2, ids = new Map(), id = new Int32Array(n);
  for (let i = 0; i < n; ++i) {
    const key = `${k[2 * i]},${k[2 * i + 1]}`;
    let known = ids.get(key);
    if (known === undefined) ids.set(key, (known = ids.size));
    id[i] = known;
  }
  // A bridge passes its corners twice: with none repeated there is none.
  if (ids.size === n) return null;
  const m = ids.size, edges = new Set();
  for (let i = 0; i < n; ++i) edges.add(id[i] * m + id[(i + 1) % n]);
  let bridges = null;
  for (let i = 0; i < n; ++i) {
    const a = id[i], b = id[(i + 1) % n];
    if (a !== b && edges.has(b * m + a)) (bridges || (bridges = new Uint8Array(n)))[i] = 1;
  }
  return bridges;
}
// The bridges of the document's zone `index`, found once and kept while it is only moved.
export function bridgesOf(index) {
  return zoneShape(index, 'bridges', (zone) => (zone && zone.shape === 'polygon' ? findBridges(zone.coords) : null));
}
// Whether corner i of a polygon of n corners ends a bridge (and so is no handle).
export function onBridge(bridges, i, n) { return !!bridges && (bridges[i] === 1 || bridges[(i + n - 1) % n] === 1); }

// A zone's text for an insert: the module reads it with the reader's rules.
export function zoneText(rule, shape, coords) {
  const k = Array.from(coords);
  const value = shape === 'polygon' ? shapes.polygon.handles(k) : k;
  return JSON.stringify({ rule, [shape]: value });
}

// Positions the mouse gives are kept to the module's steps of a world unit:
// such numbers add and subtract without rounding, so that undoing a move
// restores every bit.
export function exact(v) { return Math.round(v * facts.positionSteps) / facts.positionSteps; }
