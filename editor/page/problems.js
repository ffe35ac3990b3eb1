// The problems panel: what build and check would report of the document, or
// the opened mask's check report while it is shown. The survey makes the
// whole picture and the working raster, which takes a while at full size: a
// worker runs it on the same module, so drawing never waits.

import { $ } from './dom.js';
import { module, documentInfo } from './document.js';
import { ui, maskShown } from './ui.js';

let problemsTimer = 0, surveyAsked = 0, surveyWorker = null;
export function startSurveyWorker() {
  try {
    const source = document.getElementById('fendrake-module').textContent + `
      const ready = createFendrakeModule();
      onmessage = async (event) => {
        const module = await ready;
        const result = module.survey(event.data.text, event.data.name);
        postMessage({ id: event.data.id, error: result.error, json: result.json });
      };`;
    surveyWorker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    surveyWorker.onmessage = (event) => { if (event.data.id === surveyAsked) showProblems(event.data); };
    surveyWorker.onerror = () => { surveyWorker = null; };
  } catch (e) {
    surveyWorker = null;  // a browser that refuses workers here: the survey runs on the page
  }
}
export function scheduleProblems() {
  clearTimeout(problemsTimer);
  // Whose problems the list holds: while a mask is shown the zones are drawn too, and are not what it describes.
  $('problems-whose').textContent = maskShown()
    ? `Of the opened mask ${ui.mask.name}, not of your zones: close the mask to see theirs.`
    : 'Of your zones, as build and check find them.';
  if (maskShown()) { ++surveyAsked; showMaskReport(); return; }
  // No zones is where every piece of work begins, not a fault: what to do first.
  if (documentInfo().count === 0) {
    ++surveyAsked;
    $('problems').replaceChildren(item('No zones yet: draw one with Rectangle, Circle or Polygon, or open a zones file, or open a mask to trace it.', 'first-use'));
    return;
  }
  $('problems').replaceChildren(item('checking…', ''));
  problemsTimer = setTimeout(() => {
    const text = module.text(), name = documentInfo().name;
    ++surveyAsked;
    if (surveyWorker) surveyWorker.postMessage({ id: surveyAsked, text, name });
    else showProblems(module.survey(text, name));
  }, 250);
}
function item(text, kind) { const li = document.createElement('li'); li.textContent = text; li.className = kind; return li; }
function showProblems(result) {
  if (result.error !== undefined && result.error !== null) { $('problems').replaceChildren(item(result.error, 'error')); return; }
  const survey = JSON.parse(result.json);
  const items = survey.listed.map((p) => item(p.text + (p.advice ? ` (${p.advice})` : ''), p.severity));
  items.push(item(`check: ${module.countedZones(survey.zoneCount)} in the built mask`, ''));
  $('problems').replaceChildren(...items);
}

// The opened mask's check report.
function showMaskReport() {
  const r = ui.mask.report;
  const axis = (a) => `×${Number(a.factor.toFixed(3))}${a.whole ? '' : ` (pixels ${a.narrowest} to ${a.widest} wide${a.dropped ? `, ${a.dropped} dropped` : ''})`}`;
  const items = [
    item(`${r.file}: ${r.format || 'unknown format'}${r.bitsPerPixel ? `, ${r.bitsPerPixel} bits a pixel` : ''}${r.encoding ? `, ${r.encoding}` : ''}, ${r.width} by ${r.height} pixels`, ''),
    item(`stretched onto the quarter ${axis(r.stretch.across)} across, ${axis(r.stretch.down)} down`, ''),
  ];
  r.problems.forEach((p, i) => items.push(item(r.descriptions[i] + (p.advice ? ` (${p.advice})` : ''), 'warning')));
  if (r.effect) items.push(item(r.effect, 'effect'));
  items.push(item(`check: ${module.countedZones(r.zoneCount)} in this mask`, ''));
  $('problems').replaceChildren(...items);
}
