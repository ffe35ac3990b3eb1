// The tracing picture: any picture the browser shows (a photo of the field
// from above, a sketch), to draw zones over. It is display only: not read by
// the module, not stored, not part of the zones. It lies under the live view,
// which lets it show through where the player chooses, and follows the
// camera. Placed over the whole field, its corners are the field's; placed
// as a mask, it covers one quarter from the centre, its top-left pixel at the
// centre, mirrored into the other three, as the plug-in reads a mask.

const tracing = { picture: null, name: '', place: 'field', showThrough: 0.6 };
const traceCanvas = $('trace'), traceContext = traceCanvas.getContext('2d');

function tracingShown() { return tracing.picture !== null; }

// How opaque the view is over the picture: where nothing is demolished the
// picture shows through as strongly as the player asks, where a zone is at
// half that, so that zones stay plain over any picture.
function applyViewAlpha() {
  const through = tracingShown() ? tracing.showThrough : 0;
  module.viewAlpha(1 - through / 2, 1 - through);
}

// Draws the picture through the camera, at the view canvas's resolution.
function paintTrace() {
  // Without a picture the canvas holds no pixels at all, and costs nothing.
  const width = tracingShown() ? view.width : 0, height = tracingShown() ? view.height : 0;
  if (traceCanvas.width !== width || traceCanvas.height !== height) {
    traceCanvas.width = width;
    traceCanvas.height = height;
  }
  if (!tracingShown()) return;
  traceContext.setTransform(1, 0, 0, 1, 0, 0);
  traceContext.clearRect(0, 0, traceCanvas.width, traceCanvas.height);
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

function showTracing() {
  traceCanvas.hidden = !tracingShown();
  $('trace-panel').hidden = !tracingShown();
  $('trace-name').textContent = tracing.name;
  $('trace-size').textContent = tracingShown() ? `${tracing.picture.width} by ${tracing.picture.height} pixels` : '';
  $('trace-place').value = tracing.place;
  $('trace-through').value = String(Math.round(tracing.showThrough * 100));
  applyViewAlpha();
  paintTrace();
  paintSoon();
}

// Shows a picture file as the tracing picture; what was shown before stays when it cannot be shown.
async function openTracing(file) {
  let picture;
  try {
    picture = await createImageBitmap(file);
  } catch (error) {
    message(`${file.name}: the browser cannot show this picture (${error.message}). The tracing picture is as it was.`);
    return;
  }
  if (tracing.picture) tracing.picture.close();
  Object.assign(tracing, { picture, name: file.name });
  showTracing();
}

function closeTracing() {
  if (tracing.picture) tracing.picture.close();
  Object.assign(tracing, { picture: null, name: '' });
  showTracing();
}

function wireTracing() {
  $('open-trace').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openTracing(file);
  });
  $('trace-place').onchange = () => { tracing.place = $('trace-place').value; paintTrace(); };
  $('trace-through').oninput = () => { tracing.showThrough = Number($('trace-through').value) / 100; applyViewAlpha(); paintSoon(); };
  $('clear-trace').onclick = closeTracing;
}
