#!/usr/bin/env bash
# Installs what is missing (checking that no installed package changed), checks the formatting,
# builds the sanitizer build and runs every test, builds and tests the mask editor's page, does the
# same as the first with clang, then replays the fuzzing corpus (seeds and regression files) through
# each fuzzing target, built against the picture libraries instrumented by
# scripts/install-fuzz-picture-libs.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The install step adds what is missing and builds the picture libraries from sources; it never
# asks for a version, so no package the system had may be downgraded or removed. A missing package
# can need a newer build of a library the system has (libgif-dev of libgif7's next security update):
# apt's upgrade of it is named, not refused.
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | awk '$1 == "ii" {print $2, $3}' | sort
}
packages_before=$(installed_packages)
scripts/install-deps.sh
scripts/install-fuzz-picture-libs.sh
packages_after=$(installed_packages)
lowered=() raised=()
while read -r package version; do
  [[ -n $package ]] || continue
  now=$(awk -v p="$package" '$1 == p {print $2}' <<<"$packages_after")
  if [[ -z $now ]] || dpkg --compare-versions "$now" lt "$version"; then
    lowered+=("$package $version -> ${now:-removed}")
  else
    raised+=("$package $version -> $now")
  fi
done < <(comm -23 <(echo "$packages_before") <(echo "$packages_after"))
if ((${#raised[@]})); then
  echo "apt upgraded, to install missing packages: ${raised[*]}"
fi
if ((${#lowered[@]})); then
  echo "the install step downgraded or removed installed packages:" >&2
  printf '  %s\n' "${lowered[@]}" >&2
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
