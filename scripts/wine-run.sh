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

# Now and then, one start in some hundreds, Wine ends at once with a failing
# status and without the program having written a byte. Every program run here
# writes something before it can fail, so such a start is run once more; a
# program that fails again, or fails after writing, fails as it is. The output
# is kept in files to tell, and passed on when the program has ended.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for attempt in 1 2; do
  status=0
  wine "$program" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  cat "$scratch/out"
  cat "$scratch/err" >&2
  if ((status == 0 || attempt == 2)) || [[ -s $scratch/out || -s $scratch/err ]]; then
    exit "$status"
  fi
  echo "wine-run.sh: Wine ended with status $status before $(basename "$program") wrote anything; starting it once more" >&2
done
