// Fails when the page's scripts (editor/page/*.js) write again a number, rule
// name or word that the module exports: the C++ decides them, and the page
// asks the module. Comments are not looked at.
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

(async () => {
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

  const dir = path.join(repo, 'editor/page');
  const faults = [];
  for (const name of fs.readdirSync(dir).filter((f) => f.endsWith('.js'))) {
    const lines = fs.readFileSync(path.join(dir, name), 'utf8').split('\n');
    lines.forEach((line, i) => {
      const code = line.replace(/(^|[^:'"`])\/\/.*$/, '$1');
      for (const [, quoted] of code.matchAll(/'([^'\\]*)'|"([^"\\]*)"/g)) {
        if (quoted !== undefined && words.has(quoted) && !ALLOWED.has(`${name} ${quoted}`)) faults.push(`${name}:${i + 1}: '${quoted}' comes from the module`);
      }
      for (const [token] of code.matchAll(/(?<![\w.$])\d[\d_]*(\.\d+)?(?![\w])/g)) {
        if (numbers.has(Number(token.replace(/_/g, ''))) && !ALLOWED.has(`${name} ${token}`)) faults.push(`${name}:${i + 1}: ${token} comes from the module`);
      }
    });
  }
  if (faults.length) {
    console.error('The page restates what the module decides; ask `facts` instead:\n  ' + faults.join('\n  '));
    process.exit(1);
  }
  console.log(`page scripts: none of the module's ${numbers.size} numbers and ${words.size} words written again`);
})();
