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

# A finding ends its target's run, not the campaign: every target gets its time, and the summary
# gives each one's executions per second and what it found.
summary=()
found=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus" build/fuzz/artifacts
  echo "== ${target}_fuzzer for ${seconds} s"
  # One worker: the machine is shared. A picture must decode in well under a
  # second and within a few hundred MB, so slower or larger runs are findings.
  status=0
  build/fuzz/bin/"${target}"_fuzzer "$corpus" fuzz/corpus/seeds fuzz/corpus/text fuzz/corpus/grow fuzz/corpus/regression \
    -max_total_time="$seconds" -max_len=16384 -timeout=2 -rss_limit_mb=768 -malloc_limit_mb=768 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$target"- 2>&1 | tee build/fuzz/"$target"-campaign.log ||
    status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' build/fuzz/"$target"-campaign.log)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' build/fuzz/"$target"-campaign.log)
  line="${target}_fuzzer: ${runs:-?} executions, ${rate:-?} per second"
  if ((status != 0)); then
    line+=", stopped by a finding (build/fuzz/artifacts/${target}-*)"
    found=1
  fi
  summary+=("$line")
done
printf '%s\n' "${summary[@]}"
exit "$found"
