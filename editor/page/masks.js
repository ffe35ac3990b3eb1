// A mask picture the player already has. Opened, it is a view only: the
// module decodes it as the plug-in does, and while it is shown the field, the
// readout and the problems answer for it. The document is not touched, and
// nothing of the picture is stored or undone; a reload forgets it. Traced, its
// zones replace or join the document as one edit of the history.

import { $, message } from './dom.js';
import { module, apply, undo, documentInfo } from './document.js';
import { ui, setUi, maskShown } from './ui.js';
import { paintView } from './view.js';
import { showHover } from './readout.js';
import { scheduleProblems } from './problems.js';
import { showPanels } from './panel.js';

// Opens a mask file's bytes; returns null, or why it is not shown (what was shown before stays).
export function openMask(bytes, name) {
  const opened = module.openMask(bytes, name);
  if (opened.error !== undefined) return opened.error;
  const report = JSON.parse(opened.json);
  if (!opened.opened) return `${name}: ${report.reason}`;
  setUi({ mask: { name, bytes, report } });
  showMask();
  return null;
}

export function closeMask() {
  if (!maskShown()) return;
  module.closeMask();
  setUi({ mask: { name: null, bytes: null, report: null } });
  showMask();
}

// Traces a mask file's bytes into zones: mode 'replace' puts them in place of
// the document's, 'join' after them. One undoable edit either way. Returns
// {text} (the zones file `fendrake-mask trace` writes) with the number of
// zones traced and of the document's before, or {error}, the document then as
// it was. A mask that traces into no zones is refused: put in place of the
// player's zones it would take them all away, and added it adds nothing.
export function traceMask(bytes, name, mode = 'replace') {
  if (mode !== 'replace' && mode !== 'join') return { error: `no way to take traced zones called ${mode}` };
  const traced = module.traceMask(bytes, name);
  if (traced.error !== undefined) return { error: traced.error };
  const count = traced.ownHalfZones + traced.otherHalfZones;
  if (!count) return { error: `${name} marks no pixel for either team, so it traces into no zones` };
  let text = traced.text;
  if (mode === 'join') {
    const joined = module.joinedText(traced.text, name);
    if (joined.error !== undefined) return { error: joined.error };
    text = joined.text;
  }
  const before = documentInfo().count;
  const error = apply({ kind: 'open', text, name: documentInfo().name });
  if (error) return { error };
  setUi({ selection: { index: -1 } });
  showPanels();
  return { text: traced.text, count, before };
}

// The banner, the field and the problems, for the mask shown or the document.
function showMask() {
  const shown = maskShown();
  $('mask-banner').hidden = !shown;
  $('mask-trace').disabled = !shown;
  if (shown) $('mask-banner-text').textContent =
    `Showing the mask ${ui.mask.name} as the plug-in reads it: a view only, not part of your zones, not stored, not undone, gone after a reload. Your zones are kept as they are.`;
  paintView();
  scheduleProblems();
  showHover();
}

export function wireMasks() {
  const files = document.querySelector('.files');
  const open = document.createElement('label');
  open.className = 'button';
  open.textContent = 'Open mask…';
  open.title = 'Show a mask picture as the plug-in reads it (a view only)';
  const input = document.createElement('input');
  Object.assign(input, { type: 'file', id: 'open-mask', accept: '.bmp,.png,.gif,.jpg,.jpeg,image/*', hidden: true });
  open.append(input);
  const trace = document.createElement('button');
  Object.assign(trace, { id: 'mask-trace', textContent: 'Trace into zones', disabled: true, title: 'Turn the mask shown into zones (undoable)' });
  const mode = document.createElement('select');
  mode.id = 'mask-trace-mode';
  mode.title = 'What the traced zones do to your zones';
  for (const [value, label] of [['replace', 'replacing my zones'], ['join', 'added to my zones']]) mode.append(new Option(label, value));
  files.append(open, trace, mode);

  const banner = document.createElement('div');
  banner.id = 'mask-banner';
  banner.hidden = true;
  banner.style.cssText = 'flex: none; display: flex; gap: 10px; align-items: center; padding: 5px 10px; background: #24466a; border-bottom: 2px solid #7ab;';
  const text = document.createElement('span');
  text.id = 'mask-banner-text';
  const close = document.createElement('button');
  Object.assign(close, { id: 'mask-close', textContent: 'Close mask' });
  banner.append(text, close);
  document.querySelector('header').after(banner);
  // `hidden` alone loses to the banner's display: flex.
  new MutationObserver(() => { banner.style.display = banner.hidden ? 'none' : 'flex'; }).observe(banner, { attributes: true, attributeFilter: ['hidden'] });
  banner.style.display = 'none';

  input.addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    // Refused before it is read: a file too large is never loaded into the page.
    const tooLarge = module.maskSizeFault(file.size, file.name);
    if (tooLarge) { message(`The mask was not opened, and your work is as it was: ${tooLarge}`); return; }
    const error = openMask(new Uint8Array(await file.arrayBuffer()), file.name);
    if (error) message(`The mask was not opened, and your work is as it was: ${error}`);
    else message(`Showing the mask ${file.name}. Close it to see your zones again.`, 'info');
  });
  close.onclick = closeMask;
  trace.onclick = () => {
    if (!maskShown()) return;
    const result = traceMask(ui.mask.bytes, ui.mask.name, mode.value);
    if (result.error) { message(`Not traced, and your zones are as they were: ${result.error}`); return; }
    const name = ui.mask.name;
    // The traced zones are what the player wants to see next, over the document's own view.
    closeMask();
    const traced = module.countedZones(result.count), mine = module.countedZones(result.before);
    const what = !result.before ? traced : mode.value === 'join' ? `${traced} added to your ${mine}` : `${traced} in place of your ${mine}`;
    // One click takes the trace back while nothing else has changed (any edit clears this news).
    message(`Traced ${name}: ${what}.`, 'info', [['Undo', undo]]);
  };
}
