#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need, only what
# is missing: the mingw-w64 posix-threads compilers, Wine, and the sources of
# Dear ImGui 1.86, Google Benchmark and GoogleTest from Debian (Dear ImGui and
# Google Benchmark via `apt-get source`, which needs a deb-src entry for
# Debian's archive), and emscripten and esbuild with the picture libraries built for the mask editor's page
# that the ZIP ships. A package the system has is left at its version; as a user who is not root it
# stops, saying so, before it would change the system.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/system-changes.sh

packages=(
  cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64
  googletest libfmt-dev libcli11-dev nlohmann-json3-dev libxxhash-dev
  imagemagick python3-pil
  emscripten esbuild libpng-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev
)
install_missing "${packages[@]}"
if [[ ! -f .deps/benchmark/include/benchmark/benchmark.h ]]; then
  ensure_debian_sources
fi

# Dear ImGui's source, unpacked once into .deps/ (not part of the repository).
scripts/install-imgui-source.sh

# Google Benchmark's source, unpacked once into .deps/ like Dear ImGui's: the
# version of the Linux build's libbenchmark-dev.
mkdir -p .deps
if [[ ! -f .deps/benchmark/include/benchmark/benchmark.h ]]; then
  work=$(mktemp -d)
  (cd "$work" && apt-get source -qq benchmark=1.7.1-1 >/dev/null 2>&1 || (cd "$work" && apt-get source -qq benchmark))
  src=$(find "$work" -maxdepth 1 -type d -name 'benchmark-*' | head -n1)
  if [[ -z $src || ! -f $src/include/benchmark/benchmark.h ]]; then
    echo "could not unpack Google Benchmark's source with apt-get source" >&2
    exit 1
  fi
  rm -rf .deps/benchmark
  mv "$src" .deps/benchmark
  rm -rf "$work"
fi

# The page the ZIP ships decodes masks with the picture libraries built for the browser.
scripts/install-web-picture-libs.sh
