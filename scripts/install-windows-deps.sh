#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need, only what
# is missing: the mingw-w64 posix-threads compilers, Wine, and the sources of
# Dear ImGui 1.86, Google Benchmark and GoogleTest from Debian (Dear ImGui and
# Google Benchmark via `apt-get source`, which needs a deb-src entry for
# Debian's archive), and emscripten with the picture libraries built for the mask editor's page
# that the ZIP ships.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64
  googletest libfmt-dev libcli11-dev nlohmann-json3-dev libxxhash-dev
  imagemagick python3-pil
  emscripten libpng-dev libjpeg62-turbo-dev libgif-dev zlib1g-dev
)
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

source_list=/etc/apt/sources.list.d/fendrake-debian-src.sources
need_update=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" "$codename" | "${sudo_cmd[@]}" tee "$source_list" >/dev/null
  need_update=1
fi

if ((${#missing[@]})) || ((need_update)); then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Dear ImGui's source, unpacked once into .deps/ (not part of the repository).
mkdir -p .deps
if [[ ! -f .deps/imgui/imgui.cpp ]]; then
  work=$(mktemp -d)
  (cd "$work" && apt-get source -qq imgui=1.86+ds-1 >/dev/null 2>&1 || (cd "$work" && apt-get source -qq imgui))
  src=$(find "$work" -maxdepth 1 -type d -name 'imgui-*' | head -n1)
  if [[ -z $src || ! -f $src/imgui.cpp ]]; then
    echo "could not unpack Dear ImGui's source with apt-get source" >&2
    exit 1
  fi
  if ! grep -q '#define IMGUI_VERSION  *"1.86"' "$src/imgui.h"; then
    echo "Debian's Dear ImGui source is not version 1.86" >&2
    exit 1
  fi
  rm -rf .deps/imgui
  mv "$src" .deps/imgui
  rm -rf "$work"
fi

# Google Benchmark's source, unpacked once into .deps/ like Dear ImGui's: the
# version of the Linux build's libbenchmark-dev.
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
