#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the sanitizer build and runs every test, builds
# and tests the mask editor's page, does the same as the first with clang, then replays the fuzzing corpus
# (seeds and regression files) through each fuzzing target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
# The mask editor's page, built from the same zones code, against the fendrake-mask just built.
scripts/test-editor.sh

# The same suite built by clang, so that no one compiler's forms creep in.
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang -j "$(nproc)"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in decode mask zones scenario; do
  build/fuzz/bin/"${target}"_fuzzer -timeout=2 -rss_limit_mb=768 fuzz/corpus/seeds/* fuzz/corpus/text/* fuzz/corpus/grow/* fuzz/corpus/regression/* \
    2>build/fuzz/"${target}"-replay.log || { cat build/fuzz/"${target}"-replay.log; exit 1; }
  echo "${target}_fuzzer: $(ls fuzz/corpus/seeds fuzz/corpus/text fuzz/corpus/grow fuzz/corpus/regression | grep -c .) corpus files replayed"
done
