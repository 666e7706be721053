#!/bin/bash
# Installs the Debian packages the build, the tests, ./run.sh and tools/benchmark.sh need. Does
# nothing when all are there. Runs as root on a fresh Debian 12 machine; later runs only check.
# Usage: tools/setup.sh [log]   apt-get's whole output goes into the log (default /tmp/packages.log);
#                               the console shows how many packages of how many are done.
# 64-bit Wine (wine64) runs beside the 32-bit one: the programs are 32-bit and run under WOW64 in
# 64-bit prefixes, as on today's Windows, with a native Wine server and system processes.
set -euo pipefail
source "$(dirname "$0")/apt.sh"
log=${1:-/tmp/packages.log}
: > "$log"

# The package indexes, with apt-get's output in the log.
update_indexes() {
  progress_say packages "reading the package indexes"
  if ! DEBIAN_FRONTEND=noninteractive apt-get update >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "packages: apt-get update failed, its whole output is in $(progress_path "$log")" >&2
    return 1
  fi
}

packages=(
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine xvfb xauth procps cmake make googletest nasm libz-mingw-w64-dev dpkg-dev
  debian-archive-keyring mariadb-server mariadb-client odbc-mariadb:i386 libodbc2:i386 unixodbc sqlite3
  python3 python3-fonttools fonts-urw-base35 qpdf poppler-utils python3-cairo ghostscript mupdf-tools zbar-tools fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-droid-fallback libharfbuzz-bin
  osslsigncode
  fp-utils libchm-bin
  openssl
  msitools
  python3-numpy
)

need_install=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need_install+=("$p")
done

have_debsrc() {
  grep -rqsE '^\s*(Types:.*deb-src|deb-src\s)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi
if ! have_debsrc; then
  # apt-get source (the JPEG library) needs the source index of the same archive the machine uses.
  cat > /etc/apt/sources.list.d/debsrc.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

if [ ${#need_install[@]} -gt 0 ] || [ $need_update = 1 ]; then
  update_indexes
  if [ ${#need_install[@]} -gt 0 ]; then
    apt_install_counted "$log" "${need_install[@]}"
  fi
else
  progress_say packages "all installed"
fi

# Adds bookworm-backports to the package sources, once; what is taken from there is named with -t.
use_backports() {
  [ -f /etc/apt/sources.list.d/backports.sources ] && return 0
  grep -rqs 'bookworm-backports' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list && return 0
  cat > /etc/apt/sources.list.d/backports.sources <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  update_indexes
}

# Wine here is the 32-bit build. Some virtual machines run no 32-bit Linux programs at all (their
# kernel refuses them with "Exec format error"); there the 32-bit Wine runs under QEMU's user-mode
# emulation, registered for 32-bit x86 programs. QEMU before 8 ignores the address hints Wine's
# loader depends on, so the version of bookworm-backports is taken.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  use_backports
  if ! [ -x /usr/bin/qemu-i386 ] || ! /usr/bin/qemu-i386 --version | grep -qE 'version ([89]|[1-9][0-9])\.'; then
    progress_say packages "QEMU user-mode emulation for 32-bit programs"
    apt_install_counted "$log" -t bookworm-backports qemu-user-static
  fi
  [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && echo -1 > /proc/sys/fs/binfmt_misc/qemu-i386
  # ELF, 32-bit, little-endian, executable or shared object, machine i386
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    > /proc/sys/fs/binfmt_misc/register
  /usr/lib/wine/wine --version >/dev/null 2>&1 || { echo "setup: 32-bit Wine cannot run on this machine" >&2; exit 1; }
fi

# The host check of the local database engine's files needs the sqlcipher tool of version 4, which
# Debian 12 has in bookworm-backports only (bookworm's own is 3.x and reads another format).
if ! sqlcipher -version 2>/dev/null | grep -qE '^4\.|SQLCipher 4'; then
  use_backports
  progress_say packages "sqlcipher 4 from bookworm-backports"
  apt_install_counted "$log" -t bookworm-backports sqlcipher
fi
