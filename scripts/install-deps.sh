#!/usr/bin/env bash
# Installs the Debian packages that the build, the format check, the stand-in host, the tests, the
# benchmarks, the fuzzing targets (clang and its libFuzzer runtime) and the mask editor's page
# (emscripten, esbuild, Node.js, Chromium) need, and only those that are missing; then the picture libraries
# built for the page by scripts/install-web-picture-libs.sh and Dear ImGui's source, which the page's
# module builds with the plug-in and the stand-in's settings window. A package the system has is left at its
# version; as a user who is not root it stops, saying so, before it would change the system.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/system-changes.sh

packages=(
  cmake ninja-build g++ pkg-config git clang-format
  libfmt-dev libimgui-dev libstb-dev libxxhash-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev dpkg-dev
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libcairo2-dev
  emscripten esbuild chromium
)
# Node.js and npm as the machine has them: a Node.js from elsewhere brings its own npm and
# conflicts with Debian's npm package, so Debian's are installed only when node or npm is missing.
if ! command -v node >/dev/null; then packages+=(nodejs); fi
if ! command -v npm >/dev/null; then packages+=(npm); fi

install_missing "${packages[@]}"

scripts/install-web-picture-libs.sh
scripts/install-imgui-source.sh
