// Files and storage. A zones file opened, or text given by a script, meets
// build's reader and limits in the module first; the work is kept in the
// browser's storage after each change, never over another page's newer work
// and never over stored work that could not be read, which stays under a key
// of its own until the player saves or discards it.

import { $, message } from './dom.js';
import { module, facts, apply, documentInfo, storedHistory, historyLength, editsJson, restoreHistory } from './document.js';
import { setUi } from './ui.js';
import { showPanels } from './panel.js';

const WORK_KEY = 'fendrake-editor-work';
const ASIDE_KEY = 'fendrake-editor-unreadable';
// Work drawn while another page's question is unanswered is kept apart under
// this tab's own key, never over the other page's work: the tab's name lives
// in sessionStorage, which a reload of the tab keeps and other tabs do not see.
const APART_KEY = 'fendrake-editor-unanswered';
const TAB_KEY = 'fendrake-editor-tab';
let lastStored = null;   // what this page last stored or found stored
let storeTimer = 0;
let otherPage = null;    // another page's stored work, met before this page stored its own
let storeFailure = '';
let unreadableInPlace = false;  // stored work that cannot be read nor set aside: nothing is stored

let apartKey = null;
function keptApartKey() {
  if (apartKey) return apartKey;
  let tab = '';
  try {
    tab = sessionStorage.getItem(TAB_KEY) || '';
    if (!tab) { tab = Array.from(crypto.getRandomValues(new Uint32Array(2))).join('-'); sessionStorage.setItem(TAB_KEY, tab); }
  } catch (e) { /* no session storage: one key for every tab */ }
  apartKey = tab ? `${APART_KEY}-${tab}` : APART_KEY;
  return apartKey;
}

// The work as stored: its name, its text and the newest `kept` entries of its history.
function record(kept = Infinity, withRedo = true) {
  return editsJson({ name: documentInfo().name, text: module.text(), history: storedHistory(kept, withRedo) });
}
const full = (e) => e && (e.name === 'QuotaExceededError' || e.code === DOMException.QUOTA_EXCEEDED_ERR);
// The oldest entries of the history the last store left out for want of
// room: the next store leaves them out too (they only grow older), so that
// each store after an edit costs one record, not a search for the most that fit.
let dropped = 0;
// Stores `value`, the work with its history short of the `dropped` oldest
// entries, under `key`; when the storage has no room for it, as much of the
// history as fits, the oldest entries dropped first (the most that fit found
// by halving). Returns what was stored, or throws the browser's refusal of
// the work alone.
function storeFitted(key, value) {
  const count = historyLength();
  const attempt = (kept, withRedo = true) => { const v = record(kept, withRedo); localStorage.setItem(key, v); return v; };
  try { localStorage.setItem(key, value); return value; } catch (e) { if (!full(e)) throw e; }
  // `fits` entries are known to fit (-1: not even none), `fails` known not to.
  let fits = -1, fails = Math.max(0, count - dropped), stored = null;
  while (fails - fits > 1) {
    const middle = Math.floor((fits + fails) / 2);
    try { stored = attempt(middle); fits = middle; } catch (e) { if (!full(e)) throw e; fails = middle; }
  }
  dropped = count - Math.max(0, fits);
  return stored !== null ? stored : attempt(0, false);
}

export function storeSoon() { clearTimeout(storeTimer); storeTimer = setTimeout(storeNow, 200); }
export function storeNow() {
  clearTimeout(storeTimer);
  if (unreadableInPlace) return;
  // While the question is unanswered, this page's work goes to its own key.
  const key = otherPage ? keptApartKey() : WORK_KEY;
  const value = record(Math.max(0, historyLength() - dropped));
  if (!otherPage && value === lastStored && !storeFailure) return;
  try {
    const stored = storeFitted(key, value);
    if (!otherPage) lastStored = stored;
    if (storeFailure) { storeFailure = ''; message('Your work is kept in this browser again.', 'info'); }
  } catch (e) {
    storeFailure = full(e) ? "the browser's storage is full" : `the browser refused (${e && e.message})`;
    message(`Your work could not be kept in this browser: ${storeFailure}. It stays in this page; save the zones file to keep it.`);
  }
}
function forgetApart() { try { localStorage.removeItem(keptApartKey()); } catch (e) { /* nothing kept */ } }

// Which work to keep: this page's (stored over the other's) or the other page's (opened, undoably).
function askWhich(text) {
  message(text, 'ask', [
    ["Keep this page's work", () => { otherPage = null; lastStored = null; storeNow(); if (!storeFailure) forgetApart(); }],
    ["Take the other page's work", () => {
      const theirs = readRecord(otherPage);
      otherPage = null;
      const error = theirs ? apply({ kind: 'open', text: theirs.text, name: theirs.name }) : 'it is not a zones file';
      if (error) message(`The other page's work could not be opened: ${error}`);
      storeNow();
      if (!storeFailure) forgetApart();
    }],
  ]);
}

// Another page changed the stored work: nothing is stored over it until the player says which to keep.
export function otherPageStored(event) {
  if (event.key !== WORK_KEY || event.newValue === lastStored || event.newValue === null) return;
  otherPage = event.newValue;
  askWhich('Another page changed the work kept in this browser. Which work should be kept?');
}

function readRecord(raw) {
  try {
    const parsed = JSON.parse(raw);
    if (parsed && typeof parsed.text === 'string' && typeof parsed.name === 'string') return parsed;
  } catch (e) { /* older pages stored the zones file itself */ }
  return { text: raw, name: facts.zonesFileName };
}

// Opens the stored work with its history, or sets it aside when it cannot be
// read; then this tab's work kept apart, if it differs, with the question again.
export function restore() {
  let raw = null, apart = null;
  try {
    raw = localStorage.getItem(WORK_KEY);
    apart = localStorage.getItem(keptApartKey());
  } catch (e) { storeFailure = 'storage is off'; }
  if (raw !== null) {
    const stored = readRecord(raw);
    const opened = module.open(stored.text, stored.name);
    if (opened.error === undefined) { lastStored = raw; restoreHistory(stored.history); }
    else setAside(raw, opened.error);
  }
  if (apart !== null) restoreApart(apart);
  showAside();
  // What was found is not stored again until it changes.
  if (lastStored === null && !otherPage && !unreadableInPlace) lastStored = record();
}
function restoreApart(apart) {
  const mine = readRecord(apart), theirs = lastStored;
  if (theirs !== null && readRecord(theirs).text === mine.text) { forgetApart(); return; }
  const opened = module.open(mine.text, mine.name);
  if (opened.error !== undefined) { setAside(apart, opened.error); forgetApart(); return; }
  restoreHistory(mine.history);
  if (theirs === null) { lastStored = null; storeNow(); if (!storeFailure) forgetApart(); return; }
  otherPage = theirs;
  askWhich("This page's work, drawn while another page's question was unanswered, was kept apart and is shown. Which work should be kept?");
}
function asideKeys() {
  const keys = [];
  try { for (let i = 0; i < localStorage.length; ++i) if (localStorage.key(i).startsWith(ASIDE_KEY)) keys.push(localStorage.key(i)); } catch (e) { /* none */ }
  return keys.sort();
}
function setAside(raw, why) {
  const keys = asideKeys();
  if (keys.some((k) => localStorage.getItem(k) === raw)) return;
  try {
    localStorage.setItem(keys.length ? `${ASIDE_KEY}-${Date.now()}` : ASIDE_KEY, raw);
    localStorage.setItem(`${ASIDE_KEY}-why`, why);
  } catch (e) {
    // It cannot be copied: it stays where it is, and this page stores nothing over it.
    unreadableInPlace = true;
    message(`The work kept in this browser cannot be read (${why}), and there is no room to set it aside: this page stores nothing until you save it.`, 'ask',
      [['Save it as a file', () => download('unreadable-work.json', raw, 'application/json')]]);
  }
}
function showAside() {
  const keys = asideKeys().filter((k) => !k.endsWith('-why'));
  const box = $('stored-aside');
  box.hidden = !keys.length;
  if (!keys.length) return;
  let why = '';
  try { why = localStorage.getItem(`${ASIDE_KEY}-why`) || ''; } catch (e) { /* none */ }
  $('stored-aside-text').textContent = `Work kept in this browser earlier could not be read${why ? ` (${why})` : ''}. It is stored apart and nothing is written over it.`;
  $('aside-save').onclick = () => keys.forEach((k, i) => download(`unreadable-work${i ? '-' + i : ''}.json`, localStorage.getItem(k), 'application/json'));
  $('aside-discard').onclick = () => { keys.concat(`${ASIDE_KEY}-why`).forEach((k) => localStorage.removeItem(k)); showAside(); };
}

// Bytes handed to the browser as a file of that name, as a download.
export function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
export function saveZones() { download(documentInfo().name, module.text(), 'application/json'); }
export function saveBmp() {
  const built = module.buildDocument();
  if (built.error !== undefined) { message(`No mask written: ${built.error}`); return; }
  download(facts.maskFileName, built.bmp, 'image/bmp');
}

// Opens a zones file's bytes or text; the module reads it as build does.
export function openZones(content, name) {
  const error = apply({ kind: 'open', text: content, name });
  if (error) {
    message(`${name} was not opened, and your work is as it was: ${error}`);
    return error;
  }
  setUi({ selection: { index: -1 } });
  const count = documentInfo().count;
  message(`Opened ${name}: ${module.countedZones(count)}.`, 'info');
  showPanels();
  return null;
}
export async function openFile(file) {
  const tooLarge = module.sizeFault(file.size, file.name);
  if (tooLarge) { message(`${file.name} was not opened, and your work is as it was: ${tooLarge}`); return; }
  openZones(new Uint8Array(await file.arrayBuffer()), file.name);
}
