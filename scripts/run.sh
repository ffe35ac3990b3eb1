#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs the stand-in host
# on its built-in scenario with the sample mask. Extra arguments go to `tarvex-sim run`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
mkdir -p out
exec build/release/bin/tarvex-sim run --png out/frame "$@"
