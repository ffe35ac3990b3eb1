// Fails when the page's scripts (editor/page/*.js) write again a number, rule
// name or word that the module exports: the C++ decides them, and the page
// asks the module. Comments are not looked at. Fails too when the page's
// modules import each other in a circle (each `import` line shows what a
// script uses, and what is used by both moves below them), or when a script
// other than ui.js writes the page's state, which changes only through setUi().
//
//   node editor/tests/lint-page.js     (after the web preset's build)

'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { loadModule, repo } = require('./support');

// Numbers the module exports that are too small to tell apart from any other
// small number in a script (a line width, a step of 2): the module's are the
// field scale (8), the frame and stripe widths (6), mirror signs (1) and
// colour channels, which the scripts take from `facts` all the same.
const SMALLEST_CHECKED_NUMBER = 100;

// Reviewed: the same number or word meaning something else, by file.
const ALLOWED = new Set([
  'files.js 1000',  // milliseconds before a download's object URL is released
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

// Writes of the page's state outside ui.js: `ui.camera.x0 = ...`, `ui.tool++`.
const UI_WRITE = /(?<![\w.$])ui(\.[\w$]+)+\s*(=(?!=)|\+\+|--|[-+*/|&]=)/;

(async () => {
  const dir = path.join(repo, 'editor/page');
  const circle = importCircle(dir);
  if (circle) {
    console.error(`The page's modules import each other in a circle: ${circle.join(' → ')}; move what both use into a module below them.`);
    process.exit(1);
  }
  const module = await loadModule();
  const facts = module.facts();
  const numbers = new Set(), words = new Set();
  const gather = (value) => {
    if (typeof value === 'number') { if (Math.abs(value) >= SMALLEST_CHECKED_NUMBER) numbers.add(value); }
    else if (typeof value === 'string') { if (!value.includes('\n')) words.add(value); }
    else if (value && typeof value === 'object') Object.values(value).forEach(gather);
  };
  gather(facts);
  for (const rule of facts.rules) words.add(rule.name);

  const faults = [];
  for (const name of fs.readdirSync(dir).filter((f) => f.endsWith('.js'))) {
    const lines = fs.readFileSync(path.join(dir, name), 'utf8').split('\n');
    lines.forEach((line, i) => {
      const code = line.replace(/(^|[^:'"`])\/\/.*$/, '$1');
      if (name !== 'ui.js' && UI_WRITE.test(code)) faults.push(`${name}:${i + 1}: the page's state changes only through setUi()`);
      for (const [, quoted] of code.matchAll(/'([^'\\]*)'|"([^"\\]*)"/g)) {
        if (quoted !== undefined && words.has(quoted) && !ALLOWED.has(`${name} ${quoted}`)) faults.push(`${name}:${i + 1}: '${quoted}' comes from the module`);
      }
      for (const [token] of code.matchAll(/(?<![\w.$])\d[\d_]*(\.\d+)?(?![\w])/g)) {
        if (numbers.has(Number(token.replace(/_/g, ''))) && !ALLOWED.has(`${name} ${token}`)) faults.push(`${name}:${i + 1}: ${token} comes from the module`);
      }
    });
  }
  if (faults.length) {
    console.error('The page restates what the module decides (ask `facts` instead), or writes its state past setUi():\n  ' + faults.join('\n  '));
    process.exit(1);
  }
  console.log(`page scripts: no circle among their imports, the state written only by setUi(), none of the module's ${numbers.size} numbers and ${words.size} words written again`);
})();
