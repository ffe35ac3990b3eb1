// The tracing picture: any picture the browser shows (a photo of the field
// from above, a sketch), to draw zones over. It is display only: not read by
// the module, not stored, not part of the zones. It lies under the live view,
// which lets it show through where the player chooses, and follows the
// camera. Placed over the whole field, its corners are the field's; placed
// as a mask, it covers one quarter from the centre, its top-left pixel at the
// centre, mirrored into the other three, as the plug-in reads a mask. Here
// the panel that opens, places and closes it; the view draws it.

import { $, message } from './dom.js';
import { module } from './document.js';
import { ui, setUi, tracingShown } from './ui.js';
import { traceCanvas, paintTrace, paintSoon, viewAlpha } from './view.js';

// The view's opacity over the picture, for the module's own view (a mask's
// worker is told with each part of the view it is asked).
function applyViewAlpha() { module.viewAlpha(...viewAlpha()); }

function showTracing() {
  traceCanvas.hidden = !tracingShown();
  $('trace-panel').hidden = !tracingShown();
  $('trace-name').textContent = ui.tracing.name;
  $('trace-size').textContent = tracingShown() ? `${ui.tracing.picture.width} by ${ui.tracing.picture.height} pixels` : '';
  $('trace-place').value = ui.tracing.place;
  $('trace-through').value = String(Math.round(ui.tracing.showThrough * 100));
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
  if (ui.tracing.picture) ui.tracing.picture.close();
  setUi({ tracing: { picture, name: file.name } });
  showTracing();
}

function closeTracing() {
  if (ui.tracing.picture) ui.tracing.picture.close();
  setUi({ tracing: { picture: null, name: '' } });
  showTracing();
}

export function wireTracing() {
  $('open-trace').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openTracing(file);
  });
  $('trace-place').onchange = () => { setUi({ tracing: { place: $('trace-place').value } }); paintTrace(); };
  $('trace-through').oninput = () => { setUi({ tracing: { showThrough: Number($('trace-through').value) / 100 } }); applyViewAlpha(); paintSoon(); };
  $('clear-trace').onclick = closeTracing;
}
