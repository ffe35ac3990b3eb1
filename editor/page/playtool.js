// The Play tool: a car's path drawn on the field, a click a point. Each new
// point's time follows from the speed in the Play panel; a point dragged, or
// taken away by a double-click, retimes the path around it at that speed and
// keeps the waits elsewhere along it. The cars are kept in ui.play.cars in a
// scenario file's own shape, so that what the page draws, records or opens
// is one thing.

import { $ } from './dom.js';
import { ui, setUi, setDrag } from './ui.js';
import { worldOf, paintOverlay, overlayPoint } from './view.js';
import { snapped, near } from './pointer.js';

// Where a car stands on the field when a path is drawn: on the ground.
export const GROUND_Z = 17;
export const TEAM_COLOURS = ['#3d8bff', '#ff9a2e'];

export function pathSpeed() { const v = Number($('play-path-speed').value); return v > 0 ? v : Number($('play-path-speed').defaultValue); }
const far = (a, b) => Math.hypot(b.at[0] - a.at[0], b.at[1] - a.at[1], b.at[2] - a.at[2]);
const round = (t) => Math.round(t * 1e6) / 1e6;  // a millionth of a second: the file stays readable

// The path with point k put at `at` (or taken away when `at` is null): the
// times of the edges on each side of it follow from the speed, the points
// after it shift by what that changed.
export function reshaped(path, k, at) {
  const speed = pathSpeed(), points = path.map((p) => ({ t: p.t, at: [...p.at] }));
  const after = (i) => round(points[i - 1].t + far(points[i - 1], points[i]) / speed);
  // `first` the first point whose edge before it is retimed, `old` the time it had.
  let first = k, old;
  if (at === null) {
    points.splice(k, 1);
    old = k + 1 < path.length ? path[k + 1].t : 0;
  } else {
    points[k].at = at;
    if (k > 0) points[k].t = after(k);
    first = k + 1;
    old = k + 1 < path.length ? path[k + 1].t : 0;
  }
  if (first === 0 || first >= points.length) return points;
  const shift = after(first) - old;
  for (let j = first; j < points.length; ++j) points[j].t = round(points[j].t + shift);
  return points;
}

export function setCars(cars, selected = ui.play.selected) {
  setUi({ play: { cars: Object.freeze(cars.map((car) => Object.freeze({ ...car, path: Object.freeze(car.path.map((p) => Object.freeze({ t: p.t, at: Object.freeze([...p.at]) }))) }))), selected } });
}
function withPath(index, path) { setCars(ui.play.cars.map((car, i) => (i === index ? { ...car, path } : car))); }

// The car the panel's boxes describe, added at the end and selected.
export function addCar() {
  const name = $('play-player').value.trim();
  setCars([...ui.play.cars, { player: name || null, team: Number($('play-team').value), path: [] }], ui.play.cars.length);
}

// The selected car's point under a world point, or -1.
function pointAt(p, event) {
  const car = ui.play.cars[ui.play.selected];
  return car ? car.path.findIndex((q) => near(q.at, p, event)) : -1;
}
// A car's point under a world point: the car and the point, the selected car first.
function anyPointAt(p, event) {
  const own = pointAt(p, event);
  if (own >= 0) return { car: ui.play.selected, k: own };
  for (let i = ui.play.cars.length - 1; i >= 0; --i) {
    const k = ui.play.cars[i].path.findIndex((q) => near(q.at, p, event));
    if (k >= 0) return { car: i, k };
  }
  return null;
}

// A point dragged: the path reshaped at each step, one change when let go.
export const pathPoint = {
  begin(car, k) { setUi({ pointer: { drag: { kind: 'pathPoint', car, k } } }); },
  move(event) {
    const drag = ui.pointer.drag, p = snapped(worldOf(event), event);
    const car = ui.play.cars[drag.car];
    setDrag({ moved: true });
    withPath(drag.car, reshaped(car.path, drag.k, [p.x, p.y, car.path[drag.k].at[2]]));
    paintOverlay();
  },
  up() { setUi({ pointer: { drag: null, draft: null } }); },
  key(event, key) {
    if (key !== 'escape') return false;
    setUi({ pointer: { drag: null } });
    return true;
  },
};

export const playTool = {
  // A press on a point drags it (and selects its car); elsewhere it adds a
  // point at the end of the selected car's path, or starts a new car's.
  down(event) {
    const p = snapped(worldOf(event), event), hit = anyPointAt(p, event);
    if (hit) {
      if (hit.car !== ui.play.selected) setUi({ play: { selected: hit.car } });
      pathPoint.begin(hit.car, hit.k);
      return;
    }
    if (!ui.play.cars[ui.play.selected]) addCar();
    const index = ui.play.selected, path = ui.play.cars[index].path, last = path[path.length - 1];
    const point = { t: 0, at: [p.x, p.y, last ? last.at[2] : GROUND_Z] };
    if (last) point.t = round(last.t + far(last, point) / pathSpeed());
    withPath(index, [...path, point]);
    paintOverlay();
  },
  double(event) {
    const p = worldOf(event), k = pointAt(p, event);
    if (k >= 0) withPath(ui.play.selected, reshaped(ui.play.cars[ui.play.selected].path, k, null));
    paintOverlay();
  },
  key(event, key) {
    if (key === 'escape') { setUi({ play: { selected: -1 } }); paintOverlay(); return true; }
    const car = ui.play.cars[ui.play.selected];
    if (key === 'backspace' && car && car.path.length) { withPath(ui.play.selected, car.path.slice(0, -1)); paintOverlay(); return true; }
    return false;
  },
  // Every car's path, the selected one's points as handles.
  paint(c, ratio) {
    ui.play.cars.forEach((car, i) => {
      if (!car.path.length) return;
      c.strokeStyle = TEAM_COLOURS[car.team ? 1 : 0];
      c.lineWidth = (i === ui.play.selected ? 2 : 1) * ratio;
      c.beginPath();
      car.path.forEach((q, k) => { const s = overlayPoint(q.at[0], q.at[1]); if (k) c.lineTo(s.x, s.y); else c.moveTo(s.x, s.y); });
      c.stroke();
      if (i !== ui.play.selected) return;
      c.fillStyle = '#ffd860';
      const size = 4 * ratio;
      for (const q of car.path) { const s = overlayPoint(q.at[0], q.at[1]); c.fillRect(s.x - size, s.y - size, 2 * size, 2 * size); }
    });
  },
};
