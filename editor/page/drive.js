// A car driven live, by the keys or a gamepad, recorded as a scenario car's
// path: { t, at: [x, y, z] } points, t in seconds from the start. The motion
// (driveStep) and the thinning of its samples (PathRecorder) are plain
// functions of their inputs, stepped with any dt; startDriving is the only
// part that listens to the page, and only while it records.
//
// Headings are radians in the field's plane, 0 along +X and a quarter turn
// along +Y, the way the world's yaw turns: steering right turns the car
// clockwise as the editor shows the field.

export const TOP_SPEED = 1400;  // world units a second, forward
export const REVERSE_SPEED = 600;
const ACCELERATION = 1100;  // world units a second², throttle held
const BRAKING = 3500;  // the other way's key while still rolling
const ROLLING_DRAG = 500;  // no throttle: the car rolls to a stop
// A full lock turns at most this fast, reached from this speed up: a car
// standing still does not turn on the spot.
const TURN_RATE = 2.4;  // radians a second
const FULL_TURN_SPEED = 500;
// The wheels follow the stick or the keys at this rate (full lock a second),
// so that a tapped key bends the path rather than kinks it.
const STEER_RATE = 5;
export const CAR_HEIGHT = 17;  // a car resting on the ground, as scenarios place one

// A goal past each end line: the car may drive into its mouth.
const GOAL_HALF_WIDTH = 880;
const GOAL_DEPTH = 880;

// The field the car keeps to: |x| ≤ halfWidth, |y| ≤ halfLength, and the
// goals past the ends.
export function fieldOf(halfWidth, halfLength) {
  return { halfWidth, halfLength, goalHalfWidth: GOAL_HALF_WIDTH, goalDepth: GOAL_DEPTH };
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const approach = (v, target, step) => (v < target ? Math.min(target, v + step) : Math.max(target, v - step));

// The car after dt seconds of `input` ({ throttle, steer }, each -1 to 1:
// throttle forward or back, steer right positive). `car` is { x, y, heading,
// speed, steer }, speed negative backwards; a new object comes back.
export function driveStep(car, input, dt, field) {
  const throttle = clamp(Number(input.throttle) || 0, -1, 1);
  const steerWanted = clamp(Number(input.steer) || 0, -1, 1);
  let speed = car.speed;
  if (throttle !== 0 && speed !== 0 && Math.sign(throttle) !== Math.sign(speed)) {
    speed = approach(speed, 0, BRAKING * Math.abs(throttle) * dt);
  } else if (throttle !== 0) {
    const limit = throttle > 0 ? TOP_SPEED : REVERSE_SPEED;
    speed = approach(speed, Math.sign(throttle) * limit * Math.abs(throttle), ACCELERATION * dt);
  } else {
    speed = approach(speed, 0, ROLLING_DRAG * dt);
  }
  const steer = approach(car.steer, steerWanted, STEER_RATE * dt);
  // Backwards, the car turns the other way round, as a car does.
  const grip = clamp(Math.abs(speed) / FULL_TURN_SPEED, 0, 1) * Math.sign(speed);
  const heading = car.heading + steer * TURN_RATE * grip * dt;
  const travelled = ((car.speed + speed) / 2) * dt;
  const wanted = { x: car.x + Math.cos(heading) * travelled, y: car.y + Math.sin(heading) * travelled };
  const kept = keepOnField(wanted, field);
  // At a wall the car goes no faster than the share of its travel that
  // slides along it lets it: head on, it stops there; at a slant, it scrapes
  // along, slower, and speeds up again as it turns away. A cap, not a cut
  // each step, so that a car held against the wall settles at a speed.
  if (kept.x !== wanted.x || kept.y !== wanted.y) {
    const sliding = Math.abs(travelled) > 0 ? Math.min(1, Math.hypot(kept.x - car.x, kept.y - car.y) / Math.abs(travelled)) : 0;
    speed = Math.sign(speed) * Math.min(Math.abs(speed), (speed > 0 ? TOP_SPEED : REVERSE_SPEED) * sliding);
  }
  return { x: kept.x, y: kept.y, heading, speed, steer };
}

function keepOnField(p, field) {
  const x = clamp(p.x, -field.halfWidth, field.halfWidth);
  const inGoal = Math.abs(x) <= field.goalHalfWidth;
  const end = field.halfLength + (inGoal ? field.goalDepth : 0);
  let y = clamp(p.y, -end, end);
  // Beside a goal the end line is a wall: a car in a goal leaves it by its mouth.
  return { x: Math.abs(y) > field.halfLength ? clamp(x, -field.goalHalfWidth, field.goalHalfWidth) : x, y };
}

// A point is kept when the heading has turned this much since the last kept
// point, or this long after it: a straight run stays a few points a second, a
// turn as many as it takes to stay within a few units of the arc.
const TURN_KEPT = 0.2;  // radians
const LONGEST_GAP = 0.25;  // seconds
const MILLISECONDS = 1000;  // a second's: times are kept to one, and animation frames timed in them
const PLACE_STEP = 10;  // places to a tenth of a unit

// The samples of a drive thinned into a path. The path is played back by
// straight lines between its points, so a car standing still keeps no points
// until it moves off: then the moment it left is kept too, so that it does not
// creep across its stop.
export class PathRecorder {
  constructor(from, heading) {
    this.path = [{ t: 0, at: [from[0], from[1], CAR_HEIGHT] }];
    this.heading = heading;
    this.standing = null;  // the last sample at the last kept point's place
  }
  add(t, x, y, heading) {
    const at = [Math.round(x * PLACE_STEP) / PLACE_STEP, Math.round(y * PLACE_STEP) / PLACE_STEP, CAR_HEIGHT];
    const time = Math.round(t * MILLISECONDS) / MILLISECONDS;
    const last = this.path[this.path.length - 1];
    if (time <= last.t) return false;
    if (at[0] === last.at[0] && at[1] === last.at[1]) { this.standing = time; return false; }
    // A pause shorter than a gap between points is let go: the creep is a few units at most.
    if (this.standing !== null && this.standing - last.t >= LONGEST_GAP) this.path.push({ t: this.standing, at: last.at });
    this.standing = null;
    const kept = this.path[this.path.length - 1];
    if (time - kept.t < LONGEST_GAP && Math.abs(heading - this.heading) < TURN_KEPT) return false;
    this.path.push({ t: time, at });
    this.heading = heading;
    return true;
  }
  // The path with the last sample kept, however soon after the point before it.
  finish(t, x, y, heading) {
    if (!this.add(t, x, y, heading)) {
      const at = [Math.round(x * PLACE_STEP) / PLACE_STEP, Math.round(y * PLACE_STEP) / PLACE_STEP, CAR_HEIGHT];
      const last = this.path[this.path.length - 1], time = Math.round(t * MILLISECONDS) / MILLISECONDS;
      if (time > last.t && (at[0] !== last.at[0] || at[1] !== last.at[1])) this.path.push({ t: time, at });
    }
    return this.path.map((p) => ({ t: p.t, at: [...p.at] }));
  }
}

// --- the page's keys and gamepads ----------------------------------------------------------------

// event.code, so that WASD are where they are on any keyboard layout.
const DRIVE_KEYS = {
  ArrowUp: 'forward', KeyW: 'forward',
  ArrowDown: 'back', KeyS: 'back',
  ArrowLeft: 'left', KeyA: 'left',
  ArrowRight: 'right', KeyD: 'right',
};
// A stick within this of its middle is taken as let go: sticks rarely rest at 0.
const STICK_DEAD_ZONE = 0.15;
// The standard mapping's triggers and left stick.
const LEFT_TRIGGER = 6, RIGHT_TRIGGER = 7, STICK_X = 0, STICK_Y = 1;
// A frame that comes late (a tab in the background) moves the car this long at most.
const LONGEST_FRAME = 0.1;  // seconds

const deadZone = (v) => (Math.abs(v) < STICK_DEAD_ZONE ? 0 : v);

// What the first gamepad that says anything asks: left stick steers, the
// right trigger drives and the left one brakes and backs (or the stick
// pushed up and down, for pads without analogue triggers).
function gamepadInput() {
  const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter(Boolean) : [];
  for (const pad of pads) {
    const button = (i) => (pad.buttons[i] ? pad.buttons[i].value : 0);
    const steer = deadZone(pad.axes[STICK_X] || 0);
    const triggers = button(RIGHT_TRIGGER) - button(LEFT_TRIGGER);
    const throttle = Math.abs(triggers) > STICK_DEAD_ZONE ? triggers : -deadZone(pad.axes[STICK_Y] || 0);
    if (steer || throttle) return { throttle, steer };
  }
  return { throttle: 0, steer: 0 };
}

function typingIn(target) {
  return target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) &&
    !['checkbox', 'button', 'file', 'range'].includes(target.type);
}

let driving = null;

// Records a path by driving from `from` ([x, y, z]) facing `heading`:
// each animation frame moves the car and calls onMove([x, y, z], heading);
// stop() or Escape ends it and calls onDone(path), the path as a scenario
// car's, which stop() returns too. The window losing the focus lets go of
// the keys held. `field` is fieldOf(...).
// One drive at a time: a new one ends the one under way.
export function startDriving({ from, heading = 0, field, onMove = () => {}, onDone = () => {} }) {
  if (driving) driving.stop();
  const held = new Set();
  const recorder = new PathRecorder(from, heading);
  let car = { x: from[0], y: from[1], heading, speed: 0, steer: 0 };
  let time = 0, lastFrame = null, frame = 0, stopped = false;

  const input = () => {
    const has = (what) => [...held].some((code) => DRIVE_KEYS[code] === what);
    const keys = { throttle: has('forward') - has('back'), steer: has('right') - has('left') };
    const pad = gamepadInput();
    return { throttle: clamp(keys.throttle + pad.throttle, -1, 1), steer: clamp(keys.steer + pad.steer, -1, 1) };
  };
  const tick = (now) => {
    if (stopped) return;
    // The next frame asked first: an onMove that throws does not leave the drive stuck, its keys held.
    frame = requestAnimationFrame(tick);
    if (lastFrame !== null) {
      const dt = Math.min(LONGEST_FRAME, (now - lastFrame) / MILLISECONDS);
      car = driveStep(car, input(), dt, field);
      time += dt;
      recorder.add(time, car.x, car.y, car.heading);
      lastFrame = now;
      onMove([car.x, car.y, CAR_HEIGHT], car.heading);
      return;
    }
    lastFrame = now;
  };
  // The capture phase, on the window: the drive keys reach no other listener
  // (no nudge, no pan, no tool), and every other key goes on as before.
  const keyDown = (event) => {
    if (typingIn(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === 'Escape') { event.stopPropagation(); event.preventDefault(); stop(); return; }
    if (!(event.code in DRIVE_KEYS)) return;
    event.stopPropagation();
    event.preventDefault();
    held.add(event.code);
  };
  const keyUp = (event) => {
    if (!(event.code in DRIVE_KEYS)) return;
    held.delete(event.code);
    event.stopPropagation();
  };
  const blur = () => held.clear();
  const stop = () => {
    if (stopped) return null;
    stopped = true;
    cancelAnimationFrame(frame);
    window.removeEventListener('keydown', keyDown, true);
    window.removeEventListener('keyup', keyUp, true);
    window.removeEventListener('blur', blur);
    if (driving === handle) driving = null;
    const path = recorder.finish(time, car.x, car.y, car.heading);
    onDone(path);
    return path;
  };
  window.addEventListener('keydown', keyDown, true);
  window.addEventListener('keyup', keyUp, true);
  window.addEventListener('blur', blur);
  frame = requestAnimationFrame(tick);
  const handle = { stop, get recording() { return !stopped; } };
  driving = handle;
  return handle;
}
