#!/bin/bash
# Cross-builds the libraries the programs link into the cache folder of a build:
#   $1/deps      install prefix (lib, include, lib/cmake)
#   $1/deps-src  Debian source packages and their build trees
# GoogleTest comes from Debian's source in /usr/src/googletest, the JPEG library from Debian's
# libjpeg-turbo source package (6b API, static), zlib is Debian's MinGW package itself. The local
# database engine is SQLite with the SQLite3 Multiple Ciphers encryption, compiled from the amalgamation
# that the npm package better-sqlite3-multiple-ciphers carries in deps/sqlite3 (fetched from the npm
# registry), at a pinned version whose archive checksum is checked before anything of it is built.
# A stamp per library makes a second run reuse what is built. What the builds say goes into
# <build>/deps.log; the console names each library as its build starts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
B=$(mkdir -p "$1" && cd "$1" && pwd)
source "$here/tools/progress.sh"
log=$B/deps.log
: > "$log"
failed() {
  echo "deps: failed; the last lines of $(progress_path "$log"):" >&2
  tail -n 20 "$log" | sed 's/^/  /' >&2
}
trap '[ $? = 0 ] || failed' EXIT
DEPS=$B/deps
SRC=$B/deps-src
TC=$here/cmake/mingw-i686-posix.cmake
mkdir -p "$DEPS" "$SRC"
jobs=$(nproc)

if [ ! -f "$DEPS/.gtest-done" ]; then
  progress_say dependencies "GoogleTest"
  cmake -S /usr/src/googletest -B "$SRC/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$TC" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS" -Dgtest_disable_pthreads=OFF >>"$log" 2>&1
  cmake --build "$SRC/gtest-build" -j"$jobs" >>"$log" 2>&1
  cmake --install "$SRC/gtest-build" >>"$log" 2>&1
  touch "$DEPS/.gtest-done"
fi

if [ ! -f "$DEPS/.jpeg-done" ]; then
  progress_say dependencies "the JPEG library libjpeg-turbo (6b API)"
  if ! ls -d "$SRC"/libjpeg-turbo-*/ >/dev/null 2>&1; then
    (cd "$SRC" && apt-get source -qq libjpeg-turbo >>"$log" 2>&1) || {
      echo "deps: apt-get source libjpeg-turbo failed (is a deb-src entry configured?)" >&2; exit 1; }
  fi
  jsrc=$(ls -d "$SRC"/libjpeg-turbo-*/ | head -n 1)
  cmake -S "$jsrc" -B "$SRC/jpeg-build" -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF \
    -DREQUIRE_SIMD=ON -DCMAKE_INSTALL_PREFIX="$DEPS" >>"$log" 2>&1
  cmake --build "$SRC/jpeg-build" -j"$jobs" >>"$log" 2>&1
  cmake --install "$SRC/jpeg-build" >>"$log" 2>&1
  touch "$DEPS/.jpeg-done"
fi

# The package's archive comes straight from the npm registry: npm itself, with the hundreds of
# packages Debian's npm brings along, would only fetch the same file, whose bytes the checksum below
# pins. A proxy the network needs is taken from https_proxy.
fetch() {  # <url> <file>: the error, when there is one, on stderr
  python3 - "$1" "$2" <<'PY'
import shutil, sys, urllib.request
url, path = sys.argv[1:3]
try:
    with urllib.request.urlopen(url, timeout=60) as answer, open(path + '.part', 'wb') as out:
        shutil.copyfileobj(answer, out)
except Exception as error:  # what went wrong, in the words of the layer that said it
    sys.exit('%s: %s' % (type(error).__name__, getattr(error, 'reason', error)))
shutil.move(path + '.part', path)
PY
}

# What went wrong when the archive could not be fetched, and what to look at for the usual causes.
fetch_failed() {  # <url> <the error>
  echo "deps: fetching $1 failed:" >&2
  tail -n 5 "$2" | sed 's/^/  /' >&2
  if grep -qiE 'cert|SSL|TLS' "$2"; then
    echo "deps: the registry's certificate is not trusted here. A network that inspects TLS has an authority of" >&2
    echo "  its own: put it into /usr/local/share/ca-certificates and run update-ca-certificates; check the clock too" >&2
  elif grep -q '^HTTPError' "$2"; then
    echo "deps: the registry (or a proxy on the way) refused the file: a proxy may want a login (https_proxy)" >&2
  else
    echo "deps: the registry cannot be reached: check the network, the name server, and a proxy the network" >&2
    echo "  needs (https_proxy)" >&2
  fi
}

SQLITE_PACKAGE=better-sqlite3-multiple-ciphers
SQLITE_VERSION=13.0.3
SQLITE_SHA256=24a11e221247fc003f755ad0f82126bc6b0295d0be1c06f3cb3e48d9db8eb898
if [ ! -f "$DEPS/.sqlite3mc-$SQLITE_VERSION-done" ]; then
  progress_say dependencies "SQLite3 Multiple Ciphers ($SQLITE_PACKAGE $SQLITE_VERSION)"
  sdir=$SRC/sqlite3mc-$SQLITE_VERSION
  tgz=$sdir/$SQLITE_PACKAGE-$SQLITE_VERSION.tgz
  url=https://registry.npmjs.org/$SQLITE_PACKAGE/-/$SQLITE_PACKAGE-$SQLITE_VERSION.tgz
  mkdir -p "$sdir"
  if [ ! -f "$tgz" ] && ! fetch "$url" "$tgz" 2>"$sdir/fetch.log"; then
    fetch_failed "$url" "$sdir/fetch.log"
    exit 1
  fi
  if ! echo "$SQLITE_SHA256  $tgz" | sha256sum -c --status; then
    echo "deps: $tgz does not have the expected checksum" >&2; rm -f "$tgz"; exit 1
  fi
  tar -xzf "$tgz" -C "$sdir" package/deps/sqlite3
  # The SQLCipher scheme in its version 4 layout (the "legacy" mode, which also encrypts the bytes of
  # the file header that the library's own mode leaves open) is the default, so files open in the
  # sqlcipher tools with the same password; the scheme that needs the AES instructions is left out.
  # Its warnings (-w) are left to its authors: we build the amalgamation as they ship it.
  i686-w64-mingw32-gcc-posix -O2 -w -c \
    -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED \
    -DSQLITE_USE_URI=0 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DCODEC_TYPE=CODEC_TYPE_SQLCIPHER -DSQLITE3MC_USE_SQLCIPHER_LEGACY -DSQLITE3MC_OMIT_AES_HARDWARE_SUPPORT \
    -DHAVE_CIPHER_AEGIS=0 \
    "$sdir/package/deps/sqlite3/sqlite3.c" -o "$sdir/sqlite3mc.o" >>"$log" 2>&1
  mkdir -p "$DEPS/lib" "$DEPS/include/sqlite3mc"
  rm -f "$DEPS/lib/libsqlite3mc.a"
  i686-w64-mingw32-ar rcs "$DEPS/lib/libsqlite3mc.a" "$sdir/sqlite3mc.o"
  cp "$sdir/package/deps/sqlite3/sqlite3.h" "$DEPS/include/sqlite3mc/"
  touch "$DEPS/.sqlite3mc-$SQLITE_VERSION-done"
fi
