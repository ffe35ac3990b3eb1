// A mask picture the player already has. Opened, it is a view only: the
// module decodes it as the plug-in does, and while it is shown the field, the
// readout and the problems answer for it. The document is not touched, and
// nothing of the picture is stored or undone; a reload forgets it. Traced, its
// zones replace or join the document as one edit of the history. Opening and
// tracing run in a worker of their own (maskworker.js), with a busy line and
// its Cancel: the page answers meanwhile. The opened mask's worker then
// answers the view and the probe, until the mask is closed.

import { $, message } from './dom.js';
import { module, apply, undo, documentInfo } from './document.js';
import { ui, setUi, maskShown } from './ui.js';
import { paintSoonInBands, wholeViewLater } from './view.js';
import { showHover } from './readout.js';
import { scheduleProblems } from './problems.js';
import { showPanels } from './panel.js';
import { maskWorker, prepareMaskWorkers } from './maskworker.js';

const BUSY_TICK_MS = 1000;  // how often the busy line counts the seconds
let busyTimer = 0;
// Runs one call on a worker, shown on the busy line with its Cancel until it
// answers; the reply, or {cancelled: true}. Work started ends the work under way.
function run(worker, what, call, fields, transfer) {
  cancelTask();
  const reply = worker.ask(call, fields, transfer);
  setUi({ mask: { task: { what, worker, since: performance.now() } } });
  showBusy();
  return reply.then((answer) => {
    if (ui.mask.task && ui.mask.task.worker === worker) { setUi({ mask: { task: null } }); showBusy(); }
    return answer;
  });
}
// Cancel: the work under way stops, its worker ended; the mask shown and the zones are as they were.
export function cancelTask() {
  const task = ui.mask.task;
  if (!task) return;
  setUi({ mask: { task: null } });
  task.worker.end();
  showBusy();
}
function showBusy() {
  const task = ui.mask.task, line = $('mask-busy');
  line.hidden = !task;
  line.style.display = task ? 'flex' : 'none';
  clearInterval(busyTimer);
  if (!task) return;
  const tell = () => { $('mask-busy-text').textContent = `${task.what}… ${Math.floor((performance.now() - task.since) / BUSY_TICK_MS)} s`; };
  tell();
  busyTimer = setInterval(tell, BUSY_TICK_MS);
}

// Opens a mask file's bytes in a worker of its own, to which they are handed
// over (a copy of a full-size mask would hold the page for a long moment);
// resolves null, or why it is not shown (what was shown before stays, with
// its worker). The worker keeps the bytes for a trace. `bytes` may be the
// file itself (a Blob), which the worker reads: reading a 60 MB file into
// the page would hold it for a tenth of a second.
export async function openMask(bytes, name) {
  let worker;
  try { worker = maskWorker(); } catch (e) { return `${name}: this browser runs no worker here (${e.message})`; }
  const opened = await run(worker, `Opening ${name}`, 'open', { bytes, name }, bytes instanceof Blob ? [] : [bytes.buffer]);
  if (opened.cancelled) return `opening ${name} was cancelled`;
  if (opened.error !== undefined) { worker.end(); return opened.error; }
  const report = JSON.parse(opened.json);
  if (!opened.opened) { worker.end(); return `${name}: ${report.reason}`; }
  if (ui.mask.worker) ui.mask.worker.end();
  setUi({ mask: { name, report, worker } });
  showMask();
  return null;
}

// Closes the mask shown: its worker ended, and any work on it.
export function closeMask() {
  if (!maskShown()) return;
  cancelTask();
  ui.mask.worker.end();
  setUi({ mask: { name: null, report: null, worker: null } });
  showMask();
}

// Traces a mask file's bytes into zones: mode 'replace' puts them in place of
// the document's, 'join' after them. One undoable edit either way. Returns
// {text} (the zones file `fendrake-mask trace` writes) with the number of
// zones traced and of the document's before, or {error}, the document then as
// it was. A mask that traces into no zones is refused: put in place of the
// player's zones it would take them all away, and added it adds nothing. The
// trace runs in a worker of its own, ended when it answers or is cancelled
// ({cancelled: true, error}); the mask shown stays shown meanwhile. The bytes
// are handed over to the worker, no longer the caller's.
export async function traceMask(bytes, name, mode = 'replace') {
  if (mode !== 'replace' && mode !== 'join') return { error: `no way to take traced zones called ${mode}` };
  let worker;
  try { worker = maskWorker(); } catch (e) { return { error: `${name}: this browser runs no worker here (${e.message})` }; }
  const traced = await run(worker, `Tracing ${name}`, 'trace', { bytes, name }, [bytes.buffer]);
  worker.end();
  if (traced.cancelled) return { cancelled: true, error: `the trace of ${name} was cancelled` };
  if (traced.error !== undefined) return { error: traced.error };
  const count = traced.ownHalfZones + traced.otherHalfZones + traced.bothZones;
  if (!count) return { error: `${name} marks no pixel for either team, so it traces into no zones` };
  let text = traced.text;
  if (mode === 'join') {
    const joined = module.joinedText(traced.text, name);
    if (joined.error !== undefined) return { error: joined.error };
    text = joined.text;
  }
  const before = documentInfo().count;
  const error = wholeViewLater(() => apply({ kind: 'open', text, name: documentInfo().name }));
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
    `Showing the mask ${ui.mask.name} as the plug-in reads it: a view only, not part of your zones, not stored, not undone, gone after a reload. Your zones are kept as they are, and drawn over it.`;
  // From the next frame, in bands: after a trace the page has just read the traced zones.
  paintSoonInBands();
  scheduleProblems();
  showHover();
}

export function wireMasks() {
  prepareMaskWorkers();
  const files = document.querySelector('.files');
  // A button that clicks the hidden input (keyboard.js): a label around one is never reached by Tab.
  const open = document.createElement('button');
  Object.assign(open, { id: 'open-mask-button', textContent: 'Open mask…', title: 'Show a mask picture as the plug-in reads it (a view only)' });
  open.dataset.opens = 'open-mask';
  const input = document.createElement('input');
  Object.assign(input, { type: 'file', id: 'open-mask', accept: '.bmp,.png,.gif,.jpg,.jpeg,image/*', hidden: true });
  const trace = document.createElement('button');
  Object.assign(trace, { id: 'mask-trace', textContent: 'Trace into zones', disabled: true, title: 'Turn the mask shown into zones (undoable)' });
  const mode = document.createElement('select');
  mode.id = 'mask-trace-mode';
  mode.title = 'What the traced zones do to your zones';
  mode.setAttribute('aria-label', 'Traced zones');
  for (const [value, label] of [['replace', 'replacing my zones'], ['join', 'added to my zones']]) mode.append(new Option(label, value));
  files.append(open, input, trace, mode);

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
  const busy = document.createElement('div');
  busy.id = 'mask-busy';
  busy.hidden = true;
  // It floats over the page's foot: in the flow it would change the field's
  // size as the work starts and as it ends, and the whole view would be painted
  // again each time.
  busy.style.cssText = 'position: fixed; left: 50%; bottom: 12px; transform: translateX(-50%); z-index: 20; display: none; gap: 10px; align-items: center; ' +
    'padding: 5px 10px; background: #3a3a24; border: 2px solid #cb7; border-radius: 4px; white-space: nowrap;';
  const busyText = document.createElement('span');
  busyText.id = 'mask-busy-text';
  const progress = document.createElement('progress');  // with no value it moves by itself: the work goes on
  progress.setAttribute('aria-label', 'Working');
  const cancel = document.createElement('button');
  Object.assign(cancel, { id: 'mask-cancel', textContent: 'Cancel', title: 'Stop this work: the mask shown and your zones stay as they were' });
  cancel.onclick = cancelTask;
  busy.append(busyText, progress, cancel);
  banner.after(busy);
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
    const error = await openMask(file, file.name);
    if (error) message(`The mask was not opened, and your work is as it was: ${error}`);
    else message(`Showing the mask ${file.name}. Close it to see your zones again.`, 'info');
  });
  close.onclick = closeMask;
  trace.onclick = async () => {
    if (!maskShown()) return;
    const name = ui.mask.name, chosen = mode.value;
    // A copy of the mask's bytes, made by its worker: the page holds none.
    const kept = await ui.mask.worker.ask('bytes');
    if (!kept.bytes) return;
    const result = await traceMask(kept.bytes, name, chosen);
    if (result.error) { message(`Not traced, and your zones are as they were: ${result.error}`, result.cancelled ? 'info' : 'error'); return; }
    // The traced zones are what the player wants to see next, over the document's own view.
    if (ui.mask.name === name) closeMask();
    const traced = module.countedZones(result.count), mine = module.countedZones(result.before);
    const what = !result.before ? traced : chosen === 'join' ? `${traced} added to your ${mine}` : `${traced} in place of your ${mine}`;
    // One click takes the trace back while nothing else has changed (any edit clears this news).
    message(`Traced ${name}: ${what}.`, 'info', [['Undo', undo]]);
  };
}
