#!/usr/bin/env bash
# Builds the picture libraries of our Linux image layer for the fuzzing targets: zlib, libpng,
# libjpeg-turbo and giflib from the same Debian source packages as the browser's
# (scripts/picture-libs.sh), by clang with libFuzzer's coverage and AddressSanitizer and
# UndefinedBehaviorSanitizer, as static libraries under .deps/fuzz/ (not part of the repository),
# which the fuzz preset links instead of Debian's uninstrumented builds. So coverage guides the
# fuzzer into the decoders, and the sanitizers see their reads and writes.
#
# No SIMD: libjpeg-turbo's is assembly, which neither coverage nor the sanitizers see; its C
# routines stand in. A build is kept until the -dev package's version changes.
# Run by scripts/test.sh and scripts/fuzz-campaign.sh before the fuzz preset is configured.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/picture-libs.sh

cache=$PWD/.deps/fuzz
what="instrumented for fuzzing"
# As the fuzz preset compiles our own code (RelWithDebInfo).
flags="-O2 -g -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
export CC=clang

zlib_steps() {
  CFLAGS="$flags" ./configure --static --prefix="$prefix"
  make -j"$jobs" libz.a
  make install
}

libpng_steps() {
  ./configure --prefix="$prefix" --disable-shared --enable-static --without-binconfigs \
    CFLAGS="$flags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
  make -j"$jobs" libpng16.la
  make install-libLTLIBRARIES install-nodist_pkgincludeHEADERS install-pkgincludeHEADERS
  cp png.h pngconf.h pnglibconf.h "$prefix/include/"
}

libjpeg_steps() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DWITH_SIMD=0 -DENABLE_SHARED=0 \
    -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 -DWITH_JPEG8=0
  cmake --build build --target jpeg-static -j "$jobs"
  cp build/libjpeg.a "$prefix/lib/"
  cp jpeglib.h jmorecfg.h jerror.h build/jconfig.h "$prefix/include/"
}

giflib_steps() {
  make -j"$jobs" libgif.a CC=clang CFLAGS="-std=gnu99 -Wall $flags"
  cp libgif.a "$prefix/lib/"
  cp gif_lib.h "$prefix/include/"
}

build_picture_libs
