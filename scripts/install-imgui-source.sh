#!/usr/bin/env bash
# Unpacks Debian's source of Dear ImGui 1.86 into .deps/imgui (not part of the repository), once:
# the Windows cross build and the mask editor's module build it themselves, at the version of the
# Linux build's libimgui-dev. `apt-get source` needs a deb-src entry for Debian's archive, which
# is added as a user who is root and asked for otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/system-changes.sh

if [[ -f .deps/imgui/imgui.cpp ]]; then exit 0; fi
install_missing dpkg-dev
ensure_debian_sources
mkdir -p .deps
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
