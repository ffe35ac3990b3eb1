#!/usr/bin/env bash
# Builds the mask editor's page (the web preset, Debian's emscripten) and runs its tests under node:
# the module against the native fendrake-mask and tarvex-sim (built by the dev preset before this
# runs), and the page in Debian's Chromium, headless, through puppeteer-core from
# editor/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."
# emcc's JavaScript optimiser needs Debian's acorn, which node does not look for by itself.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web

# puppeteer-core drives the machine's Chromium and never downloads a browser; these keep any
# other package from trying.
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROMIUM_DOWNLOAD=1
(cd editor && npm ci --no-audit --no-fund --loglevel=error)

export FENDRAKE_MASK="${FENDRAKE_MASK:-$PWD/build/dev/bin/fendrake-mask}"
export FENDRAKE_SIM="${FENDRAKE_SIM:-$PWD/build/dev/bin/tarvex-sim}"
export FENDRAKE_MODULE="$PWD/build/web/bin/fendrake-editor-module.js"
export FENDRAKE_PAGE="$PWD/build/web/fendrake-editor.html"
# The page's scripts hold none of the numbers and words the module exports.
node editor/tests/lint-page.js
node --test editor/tests/
