#!/usr/bin/env bash
# Runs a bounded fuzzing campaign on one core: each libFuzzer target in turn
# (or only those named) for SECONDS each (default 120), starting from the
# committed seeds and regression files, with the picture libraries instrumented
# alike (scripts/install-fuzz-picture-libs.sh). New inputs collect in build/fuzz/corpus/,
# crashes, leaks and slow inputs in build/fuzz/artifacts/; add a finding to
# fuzz/corpus/regression/ once it is fixed.
#   scripts/fuzz-campaign.sh [SECONDS] [decode|mask|zones|trace|scenario ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(decode mask zones trace scenario); fi

scripts/install-deps.sh
scripts/install-fuzz-picture-libs.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus" build/fuzz/artifacts
  echo "== ${target}_fuzzer for ${seconds} s"
  # One worker: the machine is shared. A picture must decode in well under a
  # second and within a few hundred MB, so slower or larger runs are findings.
  build/fuzz/bin/"${target}"_fuzzer "$corpus" fuzz/corpus/seeds fuzz/corpus/text fuzz/corpus/grow fuzz/corpus/regression \
    -max_total_time="$seconds" -max_len=16384 -timeout=2 -rss_limit_mb=768 -malloc_limit_mb=768 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$target"-
done
