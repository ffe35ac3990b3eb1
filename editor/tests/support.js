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

// An uncompressed 24-bit BMP of width by height whose pixel (x, y) is colour(x, y), 0xRRGGBB.
function bmp24(width, height, colour) {
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const bytes = Buffer.alloc(54 + rowBytes * height);
  bytes.write('BM', 0);
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(rowBytes * height, 34);
  for (let y = 0; y < height; y++) {
    const row = 54 + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; x++) {
      const c = colour(x, y);
      bytes[row + 3 * x] = c & 0xff;
      bytes[row + 3 * x + 1] = (c >> 8) & 0xff;
      bytes[row + 3 * x + 2] = (c >> 16) & 0xff;
    }
  }
  return bytes;
}

module.exports = { repo, maskTool, modulePath, pagePath, loadModule, bmp24 };
