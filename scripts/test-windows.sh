#!/usr/bin/env bash
# Installs what is missing, builds the mask editor's page, cross-builds the Windows preset with
# mingw-w64 and runs every test program under Wine, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh
# The mask editor's page, which the player's ZIP ships beside the tools.
NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build --preset web
cmake --preset windows
cmake --build --preset windows -j2
# The player's ZIP, which a test unpacks and loads.
cmake --build --preset windows -j2 --target package

# Our layer's side of the differential test of GDI+ against our image layer:
# decode_dump of the Linux developer build (scripts/test.sh configures it).
[[ -f build/dev/build.ninja ]] || cmake --preset dev
cmake --build --preset dev --target decode_dump

export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all
# No .NET or HTML engine is needed; without this a new prefix asks to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One Wine server for the whole run: each test program then starts at once
# instead of waiting for a server of its own to come up and go down.
wineserver -p >/dev/null 2>&1 </dev/null || true  # already up: use it
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# The first start of a new prefix sets it up, which takes a while; do it once.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
ctest --preset windows -j "$(nproc)"

# The mask load beside its floor, under Wine: figures to read, not a pass mark.
echo "mask_bench.exe under Wine:"
scripts/wine-run.sh build/windows/bin/mask_bench.exe --benchmark_min_time=0.2
