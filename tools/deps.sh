#!/bin/bash
# Cross-builds the libraries the programs link into the cache folder of a build:
#   $1/deps      install prefix (lib, include, lib/cmake)
#   $1/deps-src  Debian source packages and their build trees
# GoogleTest comes from Debian's source in /usr/src/googletest, the JPEG library from Debian's
# libjpeg-turbo source package (6b API, static), zlib is Debian's MinGW package itself.
# A stamp per library makes a second run reuse what is built.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
B=$(mkdir -p "$1" && cd "$1" && pwd)
DEPS=$B/deps
SRC=$B/deps-src
TC=$here/cmake/mingw-i686-posix.cmake
mkdir -p "$DEPS" "$SRC"
jobs=$(nproc)

if [ ! -f "$DEPS/.gtest-done" ]; then
  echo "deps: building GoogleTest" >&2
  cmake -S /usr/src/googletest -B "$SRC/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$TC" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$SRC/gtest-build" -j"$jobs" >/dev/null
  cmake --install "$SRC/gtest-build" >/dev/null
  touch "$DEPS/.gtest-done"
fi

if [ ! -f "$DEPS/.jpeg-done" ]; then
  echo "deps: building libjpeg-turbo (6b API)" >&2
  if ! ls -d "$SRC"/libjpeg-turbo-*/ >/dev/null 2>&1; then
    (cd "$SRC" && apt-get source -qq libjpeg-turbo >/dev/null 2>&1) || {
      echo "deps: apt-get source libjpeg-turbo failed (is a deb-src entry configured?)" >&2; exit 1; }
  fi
  jsrc=$(ls -d "$SRC"/libjpeg-turbo-*/ | head -n 1)
  cmake -S "$jsrc" -B "$SRC/jpeg-build" -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF \
    -DREQUIRE_SIMD=ON -DCMAKE_INSTALL_PREFIX="$DEPS" >/dev/null
  cmake --build "$SRC/jpeg-build" -j"$jobs" >/dev/null
  cmake --install "$SRC/jpeg-build" >/dev/null
  touch "$DEPS/.jpeg-done"
fi
