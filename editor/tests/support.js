// What the editor's tests share: where the built programs are, and the module.
'use strict';
const path = require('node:path');

const repo = path.resolve(__dirname, '../..');
const maskTool = path.resolve(process.env.FENDRAKE_MASK || path.join(repo, 'build/dev/bin/fendrake-mask'));
const modulePath = path.resolve(process.env.FENDRAKE_MODULE || path.join(repo, 'build/web/bin/fendrake-editor-module.js'));
const pagePath = path.resolve(process.env.FENDRAKE_PAGE || path.join(repo, 'build/web/fendrake-editor.html'));

let instance;
async function loadModule() {
  if (!instance) instance = await require(modulePath)();
  return instance;
}

module.exports = { repo, maskTool, modulePath, pagePath, loadModule };
