#!/usr/bin/env bash
# Builds the picture libraries of our Linux image layer for the browser: zlib, libpng, libjpeg-turbo
# and giflib, each from Debian's source package of the very version whose -dev package the native
# build uses (fetched with `apt-get source`, which needs a deb-src entry for Debian's archive), by
# Debian's emscripten, as static libraries under .deps/web/ (not part of the repository). The mask
# editor's module links them, so the page decodes a mask with the same code as `check` on Linux.
#
# None of emscripten's own library ports (-sUSE_ZLIB and the like) is used: they download. No SIMD:
# libjpeg-turbo's is x86 or Arm code. A build is kept until the -dev package's version changes.
# Run by scripts/install-deps.sh and scripts/install-windows-deps.sh, after emscripten and dpkg-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

# deb-src for the archive, its updates and its security fixes: a -dev package installed from any of
# them has its source there.
source_list=/etc/apt/sources.list.d/fendrake-debian-src.sources
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
if ! grep -qs 'debian-security' "$source_list"; then
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" "$codename" "$codename" | "${sudo_cmd[@]}" tee "$source_list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi

export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript tools need Debian's acorn
cache=$PWD/.deps/web
prefix=$cache/prefix
mkdir -p "$cache" "$prefix/include" "$prefix/lib"

# The source package and version behind an installed -dev package.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }

# Unpacks the source of the installed -dev package $1 into $cache and prints its folder. Debian
# keeps the source of a point release only until the next one, and a mirror may not serve the
# security archive's: when the installed version's source cannot be had, the newest version whose
# source can is fetched and the packages built from that source are installed at that version, so
# that the native and the browser builds still compile the very same source.
fetch_source() {
  local dev=$1 wanted work folder name version
  wanted=$(source_of "$dev")
  name=${wanted%%=*}
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get source -qq "$wanted" >/dev/null 2>&1); then
    wanted=""
    for version in $(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -u -r -V); do
      if (cd "$work" && apt-get source -qq "$name=$version" >/dev/null 2>&1); then
        wanted="$name=$version"
        break
      fi
    done
    if [[ -z $wanted ]]; then
      echo "could not fetch any source of $dev ($name) with apt-get source" >&2
      rm -rf "$work"
      exit 1
    fi
    local binaries=()
    while read -r package package_source; do
      if [[ $package_source == "$name" ]]; then binaries+=("$package=${wanted#*=}"); fi
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${source:Package}\n' | awk '$1 == "ii" {print $2, $3}')
    echo "the source of $dev's installed version is not to be had: installing ${binaries[*]}, whose source is" >&2
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --allow-downgrades "${binaries[@]}" >/dev/null
    if [[ $(source_of "$dev") != "$wanted" ]]; then
      echo "$dev is not the version of the source fetched, $wanted" >&2
      exit 1
    fi
  fi
  folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
  if [[ -z $folder ]]; then
    echo "apt-get source $wanted unpacked nothing" >&2
    exit 1
  fi
  rm -rf "$cache/src/$name"
  mkdir -p "$cache/src"
  mv "$folder" "$cache/src/$name"
  rm -rf "$work"
  echo "$cache/src/$name"
}

# Builds library $1 from the source of -dev package $2 with the commands of function $3, unless the
# build of that version is there.
build() {
  local name=$1 dev=$2 steps=$3 stamp=$cache/$1.version
  if [[ -f $stamp && $(cat "$stamp") == "$(source_of "$dev")" ]]; then return; fi
  echo "Building $name for the browser from Debian's source of $dev"
  local src
  src=$(fetch_source "$dev")
  (cd "$src" && "$steps" >"$cache/$name.log" 2>&1) || {
    echo "building $name for the browser failed; see $cache/$name.log" >&2
    exit 1
  }
  source_of "$dev" >"$stamp"
  rm -rf "$src"
}

zlib_steps() {
  emconfigure ./configure --static --prefix="$prefix"
  emmake make -j"$(nproc)" libz.a
  emmake make install
}

libpng_steps() {
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared --enable-static \
    --enable-hardware-optimizations=no --without-binconfigs CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
  emmake make -j"$(nproc)" libpng16.la
  emmake make install-libLTLIBRARIES install-nodist_pkgincludeHEADERS install-pkgincludeHEADERS
  cp png.h pngconf.h pnglibconf.h "$prefix/include/"
}

libjpeg_steps() {
  # CMake's probe of size_t reads a wasm object wrongly: 4 is wasm32's.
  emcmake cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 -DENABLE_SHARED=0 \
    -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 -DWITH_JPEG8=0 -DHAVE_SIZE_T=TRUE -DSIZE_T=4
  cmake --build build --target jpeg-static
  cp build/libjpeg.a "$prefix/lib/"
  cp jpeglib.h jmorecfg.h jerror.h build/jconfig.h "$prefix/include/"
}

giflib_steps() {
  emmake make -j"$(nproc)" libgif.a CC=emcc AR=emar
  cp libgif.a "$prefix/lib/"
  cp gif_lib.h "$prefix/include/"
}

build zlib zlib1g-dev zlib_steps
build libpng libpng-dev libpng_steps
build libjpeg-turbo libjpeg62-turbo-dev libjpeg_steps
build giflib libgif-dev giflib_steps
