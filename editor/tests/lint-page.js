// Fails when the page's scripts (editor/page/*.js) write again a number, rule
// name or wording that the module exports: the C++ decides them, and the page
// asks the module. A number counts wherever it stands, in a string too ("6px");
// a word or phrase counts as a whole string and inside a longer one, a
// template literal's text included. Comments are not looked at. Fails too
// when the page makes a plural of its own (a count's words are the module's),
// when the page's modules import each other in a circle (each `import` line
// shows what a script uses, and what is used by both moves below them), or
// when a script other than ui.js writes the page's state, which changes only
// through setUi().
//
//   node editor/tests/lint-page.js [page folder]     (after the web preset's build)

'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { loadModule, repo } = require('./support');

// Numbers too common to tell one meaning from another: a sign, nothing, one,
// a pair or a half. Every other number the module exports is looked for.
const UNCHECKED_NUMBERS = new Set([-1, 0, 1, 2]);

// Reviewed: the same number or word meaning something else. `file token` and why.
const ALLOWED = new Map([
  ['files.js 1000', 'milliseconds before a download\'s object URL is released'],
  ['masks.js 1000', 'milliseconds between the busy line\'s counts of seconds'],
  ['dom.js 1000', 'milliseconds a message is left to be heard before the live region says more'],
  ['pointer.js 8', 'screen pixels within which a click snaps, not the field\'s world units a pixel'],
  ['view.js 8', 'screen pixels a world unit spans at the deepest zoom, and label insets, not the field\'s world units a pixel'],
  ['view.js 6', 'screen pixels of what the overlay draws (the axis\'s dashes, the crossing label\'s offset, the snap mark), not a frame or stripe width'],
  ['drive.js 1000', 'milliseconds a second, to which a driven path\'s times are kept'],
  ['drive.js 6', 'the standard gamepad mapping\'s index of the left trigger, not a frame or stripe width'],
  ['camera.js 120', 'ticks a second of a scenario that gives none, tarvex-sim\'s default, not a limit of the zones'],
  ['camera.js 1000', 'pixels: the widest stroke a frame is drawn with, as tarvex-sim\'s --png draws it'],
  ['camera.js 255', 'the largest value of a draw record\'s colour channel'],
  ['view.js plural unit', 'the scale bar\'s length in world units, a measure and not a count of zones'],
]);

// The first circle among the page's imports, as a list of files, or null.
function importCircle(dir) {
  const imports = new Map();
  for (const name of fs.readdirSync(dir).filter((f) => f.endsWith('.js'))) {
    const text = fs.readFileSync(path.join(dir, name), 'utf8');
    imports.set(name, [...text.matchAll(/^\s*(?:import|export)\b[^'"]*?\bfrom\s*['"]\.\/([^'"]+)['"]|^\s*import\s*['"]\.\/([^'"]+)['"]/gm)].map((m) => m[1] || m[2]));
  }
  const state = new Map();  // 1 on the path being walked, 2 done
  const walk = (name, trail) => {
    if (state.get(name) === 2 || !imports.has(name)) return null;
    if (state.get(name) === 1) return trail.slice(trail.indexOf(name)).concat(name);
    state.set(name, 1);
    for (const next of imports.get(name)) {
      const circle = walk(next, trail.concat(name));
      if (circle) return circle;
    }
    state.set(name, 2);
    return null;
  };
  for (const name of [...imports.keys()].sort()) {
    const circle = walk(name, []);
    if (circle) return circle;
  }
  return null;
}

// A line split into its code (comments dropped, strings kept) and the text of
// its strings: each quoted string whole, and each stretch of a template
// literal between its substitutions (which may hold templates of their own).
function scan(line) {
  const texts = [], braces = [];
  let code = '', text = '', quote = null;
  for (let i = 0; i < line.length; ++i) {
    const ch = line[i];
    if (quote) {
      if (ch === '\\') { text += line.slice(i, i + 2); code += line.slice(i, i + 2); ++i; continue; }
      code += ch;
      if (ch === quote) { texts.push(text); text = ''; quote = null; } else if (quote === '`' && ch === '$' && line[i + 1] === '{') {
        texts.push(text); text = ''; quote = null; braces.push('`'); code += '{'; ++i;
      } else text += ch;
      continue;
    }
    if (ch === '/' && line[i + 1] === '/') break;
    code += ch;
    if (ch === '\'' || ch === '"' || ch === '`') quote = ch;
    else if (ch === '{') braces.push('{');
    else if (ch === '}' && braces.pop() === '`') quote = '`';
  }
  if (quote) texts.push(text);  // a template literal that goes on to the next line
  return { code, texts };
}

// The module's words and phrases: each string it exports that fits on a line,
// and the clauses of a longer one (split at its punctuation), so that half of
// a sentence written again is found too. Whole words only, any case.
function phrasesOf(words) {
  const phrases = new Set();
  for (const word of words) {
    phrases.add(word);
    for (const clause of word.split(/[:;,()]/).map((c) => c.trim())) if (clause.split(/\s+/).length >= 2) phrases.add(clause);
  }
  const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return [...phrases].map((phrase) => ({ phrase, pattern: new RegExp(`(?<![\\w-])${escape(phrase)}(?![\\w-])`, 'i') }));
}

// Writes of the page's state outside ui.js: `ui.camera.x0 = ...`, `ui.tool++`.
const UI_WRITE = /(?<![\w.$])ui(\.[\w$]+)+\s*(=(?!=)|\+\+|--|[-+*/|&]=)/;
// A number wherever it stands, a CSS length's unit after it allowed ("6px"); not a hex colour's digits.
const NUMBER = /(?<![\w.$#])\d[\d_]*(\.\d+)?(?=(px|deg|ms|em|%)?(?![\w]))/g;
// A plural made in the page: `${n} zone${n === 1 ? '' : 's'}`.
const PLURAL = /(\w+)\$\{[^}]*===\s*1\s*\?\s*''\s*:\s*'s'\s*\}/g;

(async () => {
  const dir = path.resolve(process.argv[2] || path.join(repo, 'editor/page'));
  const circle = importCircle(dir);
  if (circle) {
    console.error(`The page's modules import each other in a circle: ${circle.join(' → ')}; move what both use into a module below them.`);
    process.exit(1);
  }
  const module = await loadModule();
  const facts = module.facts();
  const numbers = new Set(), words = new Set();
  // A colour's small channels are not looked for: the page writes its own
  // colours as CSS (#ffd860) and the module's through rgb(), and a channel of
  // 20 or 40 says nothing of a distance of 20 pixels.
  const gather = (value, key) => {
    if (typeof value === 'number') {
      if (!UNCHECKED_NUMBERS.has(value) && !(/^colours?$/.test(key) && Math.abs(value) < 100)) numbers.add(value);
    } else if (typeof value === 'string') {
      if (!value.includes('\n')) words.add(value);
    } else if (Array.isArray(value)) {
      value.forEach((item) => gather(item, key));
    } else if (value && typeof value === 'object') {
      Object.entries(value).forEach(([k, item]) => gather(item, key === 'colours' ? key : k));
    }
  };
  gather(facts, '');
  const phrases = phrasesOf(words);

  const faults = [], used = new Set();
  const allowed = (key) => { if (!ALLOWED.has(key)) return false; used.add(key); return true; };
  for (const name of fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort()) {
    const lines = fs.readFileSync(path.join(dir, name), 'utf8').split('\n');
    lines.forEach((line, i) => {
      const { code, texts } = scan(line);
      const at = `${name}:${i + 1}`;
      if (name !== 'ui.js' && UI_WRITE.test(code)) faults.push(`${at}: the page's state changes only through setUi()`);
      for (const text of texts) {
        // The longest phrase met names the fault; the clauses inside it add nothing.
        const met = phrases.filter(({ phrase, pattern }) => pattern.test(text) && !allowed(`${name} ${phrase}`)).map(({ phrase }) => phrase);
        for (const phrase of met.filter((p) => !met.some((q) => q !== p && q.toLowerCase().includes(p.toLowerCase())))) {
          faults.push(text === phrase ? `${at}: '${phrase}' comes from the module` : `${at}: '${phrase}', inside '${text}', comes from the module`);
        }
      }
      for (const [token] of code.matchAll(NUMBER)) {
        if (numbers.has(Number(token.replace(/_/g, ''))) && !allowed(`${name} ${token}`)) faults.push(`${at}: ${token} comes from the module`);
      }
      for (const [, noun] of code.matchAll(PLURAL)) {
        if (!allowed(`${name} plural ${noun}`)) faults.push(`${at}: the page words a count of ${noun}s itself; ask the module (countedZones)`);
      }
    });
  }
  for (const key of ALLOWED.keys()) if (!used.has(key)) faults.push(`the allow-list's '${key}' is no longer met; take it out`);
  if (faults.length) {
    console.error('The page restates what the module decides (ask `facts` or the module instead), or writes its state past setUi():\n  ' + faults.join('\n  '));
    process.exit(1);
  }
  console.log(`page scripts: no circle among their imports, the state written only by setUi(), no plural of their own, none of the module's ${numbers.size} numbers and ${phrases.length} words and phrases written again (${ALLOWED.size} reviewed exceptions)`);
})();
