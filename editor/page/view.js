// The view: the field from above, X to the right and Y down, as
// `fendrake-mask preview` draws it. The per-team colours are the module's
// pixels; over them the outlines, handles and mirrored copies, drawn at the
// device's pixel ratio. The team frames lie outside the field, so that its
// border and the handles on it can be seen and grabbed.

const view = $('view'), overlay = $('overlay');
const viewContext = view.getContext('2d'), overlayContext = overlay.getContext('2d');
let fieldCss = { width: 0, height: 0 };  // the field's size on the page, in CSS pixels

const rgb = (c) => `rgb(${c[0]}, ${c[1]}, ${c[2]})`;

// The field as large as the space left free allows, its frames around it.
function layOut() {
  const area = $('field-area');
  const frame = facts.halfFrameWidth;
  const w = Math.max(0, area.clientWidth - 2 * frame), h = Math.max(0, area.clientHeight - 2 * frame);
  const scale = Math.min(w / facts.viewWidth, h / facts.viewHeight);
  fieldCss = { width: Math.floor(facts.viewWidth * scale), height: Math.floor(facts.viewHeight * scale) };
  const box = $('frame');
  box.style.padding = `${frame}px`;
  box.style.width = `${fieldCss.width + 2 * frame}px`;
  box.style.height = `${fieldCss.height + 2 * frame}px`;
  box.style.background = `linear-gradient(${rgb(facts.colours.blueFrame)} 50%, ${rgb(facts.colours.orangeFrame)} 50%)`;
  const ratio = window.devicePixelRatio || 1;
  overlay.width = Math.round(fieldCss.width * ratio);
  overlay.height = Math.round(fieldCss.height * ratio);
  paintOverlay();
}

// World and screen: the overlay's pixels, CSS pixels of the page.
function worldOf(event) {
  const box = overlay.getBoundingClientRect();
  return {
    x: ((event.clientX - box.left) / box.width) * 2 * facts.maskWidth - facts.maskWidth,
    y: ((event.clientY - box.top) / box.height) * 2 * facts.maskHeight - facts.maskHeight,
  };
}
function unitsPerCssPixel() { return (2 * facts.maskWidth) / fieldCss.width; }
function overlayPoint(x, y) {
  return { x: ((x + facts.maskWidth) / (2 * facts.maskWidth)) * overlay.width, y: ((y + facts.maskHeight) / (2 * facts.maskHeight)) * overlay.height };
}
function viewPixelOf(x, y) {
  return { x: Math.floor((x + facts.maskWidth) / facts.fieldScale), y: Math.floor((y + facts.maskHeight) / facts.fieldScale) };
}

function paintView() {
  const show = Number($('show').value);
  const result = fieldView(-facts.maskWidth, -facts.maskHeight, facts.fieldScale, facts.viewWidth, facts.viewHeight, show);
  if (result.error !== undefined) return;
  // A copy: the module's memory may move at its next call.
  viewContext.putImageData(new ImageData(new Uint8ClampedArray(result.rgba), facts.viewWidth, facts.viewHeight), 0, 0);
}

function outline(c, zone, mx, my) {
  const at = (x, y) => overlayPoint(mx * x, my * y);
  c.beginPath();
  shapes[zone.shape].trace(c, zone.coords, at, overlay.width / (2 * facts.maskWidth));
}

function paintOverlay(draft) {
  if (!facts) return;
  const c = overlayContext, ratio = overlay.width / Math.max(1, fieldCss.width);
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.clearRect(0, 0, overlay.width, overlay.height);
  // The halfway line, as the preview draws it.
  c.fillStyle = rgb(facts.colours.halfwayLine);
  c.fillRect(0, overlay.height / 2 - ratio, overlay.width, 2 * ratio);
  const count = zoneCount();
  const list = [];
  for (let i = 0; i < count; ++i) list.push([zoneAt(i), i === selection.index]);
  if (draft) list.push([draft, true]);
  for (const [zone, chosen] of list) {
    c.setLineDash([]);
    c.lineWidth = (chosen ? 2.5 : 1.5) * ratio;
    c.strokeStyle = chosen ? '#ffd860' : '#ffffff';
    outline(c, zone, 1, 1);
    c.stroke();
    // Where the plug-in applies it too: its mirror images.
    c.setLineDash([5 * ratio, 4 * ratio]);
    c.lineWidth = ratio;
    c.strokeStyle = chosen ? '#ffd860aa' : '#ffffffaa';
    for (const [mx, my] of facts.mirrors) { outline(c, zone, mx, my); c.stroke(); }
  }
  c.setLineDash([]);
  const zone = selection.index >= 0 && selection.index < count ? zoneAt(selection.index) : null;
  if (zone) {
    c.fillStyle = '#ffd860';
    const half = 3.5 * ratio;
    for (const [x, y] of shapes[zone.shape].handles(zone.coords)) {
      const p = overlayPoint(x, y);
      c.fillRect(p.x - half, p.y - half, 2 * half, 2 * half);
    }
  }
  if (polygonDraft) {
    c.strokeStyle = '#ffd860';
    c.lineWidth = 1.5 * ratio;
    c.beginPath();
    polygonDraft.forEach(([x, y], i) => { const p = overlayPoint(x, y); if (i) c.lineTo(p.x, p.y); else c.moveTo(p.x, p.y); });
    if (pointer.drag && pointer.drag.kind === 'polygon-next') { const p = overlayPoint(pointer.drag.at.x, pointer.drag.at.y); c.lineTo(p.x, p.y); }
    c.stroke();
  }
  // The scale bar.
  const bar = (facts.scaleBarUnits / (2 * facts.maskWidth)) * overlay.width;
  const right = overlay.width - 20 * ratio, bottom = overlay.height - 14 * ratio;
  c.fillStyle = '#000a';
  c.fillRect(right - bar - 10 * ratio, bottom - 30 * ratio, bar + 20 * ratio, 30 * ratio);
  c.fillStyle = '#fff';
  c.fillRect(right - bar, bottom - 8 * ratio, bar, 3 * ratio);
  c.font = `${12 * ratio}px sans-serif`;
  c.fillText(`${facts.scaleBarUnits} world units`, right - bar, bottom - 14 * ratio);
}

// What happens where the mouse is, asked again after every edit.
let hoverAt = null;
function showHover(p = hoverAt) {
  hoverAt = p;
  if (!p) return;
  const probe = fieldProbe(p.x, p.y);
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
