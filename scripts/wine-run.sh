#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless, with a Wine
# prefix of the build's own (WINEPREFIX, set by the caller or next to the program).
set -euo pipefail
program=$1
shift
if [[ -z ${WINEPREFIX:-} ]]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  export WINEPREFIX="$dir/../wineprefix"
fi
mkdir -p "$WINEPREFIX"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
unset DISPLAY WAYLAND_DISPLAY
exec wine "$program" "$@"
