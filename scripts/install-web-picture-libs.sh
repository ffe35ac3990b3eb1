#!/usr/bin/env bash
# Builds the picture libraries of our Linux image layer for the browser: zlib, libpng, libjpeg-turbo
# and giflib, each from Debian's source package of the version whose -dev package the native build
# uses (scripts/picture-libs.sh: fetched with `apt-get source`, the nearest fetchable version when
# that one is not to be had, never by changing an installed package), by Debian's emscripten, as
# static libraries under .deps/web/ (not part of the repository). The mask editor's module links
# them, so the page decodes a mask with the same code as `check` on Linux; .deps/web/versions says
# which versions were built, for the module-against-native test to name when the two differ.
#
# None of emscripten's own library ports (-sUSE_ZLIB and the like) is used: they download. No SIMD:
# libjpeg-turbo's is x86 or Arm code. A build is kept until the -dev package's version changes.
# Run by scripts/install-deps.sh and scripts/install-windows-deps.sh, after emscripten and dpkg-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/picture-libs.sh

export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript tools need Debian's acorn
cache=$PWD/.deps/web
what="for the browser"

zlib_steps() {
  emconfigure ./configure --static --prefix="$prefix"
  emmake make -j"$jobs" libz.a
  emmake make install
}

libpng_steps() {
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared --enable-static \
    --enable-hardware-optimizations=no --without-binconfigs CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
  emmake make -j"$jobs" libpng16.la
  emmake make install-libLTLIBRARIES install-nodist_pkgincludeHEADERS install-pkgincludeHEADERS
  cp png.h pngconf.h pnglibconf.h "$prefix/include/"
}

libjpeg_steps() {
  # CMake's probe of size_t reads a wasm object wrongly: 4 is wasm32's.
  emcmake cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 -DENABLE_SHARED=0 \
    -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 -DWITH_JPEG8=0 -DHAVE_SIZE_T=TRUE -DSIZE_T=4
  cmake --build build --target jpeg-static -j "$jobs"
  cp build/libjpeg.a "$prefix/lib/"
  cp jpeglib.h jmorecfg.h jerror.h build/jconfig.h "$prefix/include/"
}

giflib_steps() {
  emmake make -j"$jobs" libgif.a CC=emcc AR=emar
  cp libgif.a "$prefix/lib/"
  cp gif_lib.h "$prefix/include/"
}

build_picture_libs
