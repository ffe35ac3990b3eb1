#!/usr/bin/env bash
# Installs what is missing (checking that no installed package changed), checks the formatting,
# builds the sanitizer build and runs every test, builds and tests the mask editor's page, does the
# same as the first with clang, then replays the fuzzing corpus (seeds and regression files) through
# each fuzzing target, built against the picture libraries instrumented by
# scripts/install-fuzz-picture-libs.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The install step adds what is missing and builds the picture libraries from sources; it must leave
# every package the system had at its version. Packages it newly installs are not a change.
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | awk '$1 == "ii" {print $2, $3}' | sort
}
packages_before=$(installed_packages)
scripts/install-deps.sh
scripts/install-fuzz-picture-libs.sh
changed=$(comm -23 <(echo "$packages_before") <(installed_packages))
if [[ -n $changed ]]; then
  echo "the install step changed installed packages; before, then after:" >&2
  echo "$changed" >&2
  while read -r package _; do
    installed_packages | awk -v p="$package" '$1 == p {print "  now " $0}' >&2
  done <<<"$changed"
  exit 1
fi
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
corpus=(fuzz/corpus/seeds/* fuzz/corpus/text/* fuzz/corpus/grow/* fuzz/corpus/regression/*)
for target in decode mask zones trace scenario; do
  build/fuzz/bin/"${target}"_fuzzer -timeout=2 -rss_limit_mb=768 "${corpus[@]}" \
    2>build/fuzz/"${target}"-replay.log || { cat build/fuzz/"${target}"-replay.log; exit 1; }
  echo "${target}_fuzzer: ${#corpus[@]} corpus files replayed"
done
