# Sourced by run.sh, test.sh and tools/benchmark.sh: starts an X display and persistent Wine servers
# for the build's prefixes, and ends exactly those again on exit.
# Usage: wine_session_start <build folder> [tests|run]
#   tests   every prefix the tests name (<build>/wineprefixes.txt), each with a holding window
#   run     the program's own prefix <build>/wineprefix-run, nothing on screen but the program;
#           the display set in DISPLAY when there is one, else an Xvfb display of the session's own
#   (none)  the build's main prefix, with a holding window (benchmarks)
# Afterwards WINEPREFIX names the session's main prefix (or the program's, for "run"). The caller
# ends the session with wine_session_stop (on exit), also when the start failed half way.
#
# Prefixes are 64-bit Windows, on which our 32-bit programs run under WOW64 as on today's machines,
# unless a test asks for 32-bit Windows (<build>/wineprefix-win32). Wine keeps the user locale's
# settings in the prefix's registry and rewrites them whenever a program starts in another locale,
# so tests in another locale have prefixes of their own too. All of them are prepared here, one
# after the other, before any test runs.
#
# Each step of the preparation keeps Wine programs from hanging or stalling:
# - DISPLAY is set before the first Wine process of a prefix, or windows cannot be created later;
# - the server is made persistent before wineboot, so that every program does not pay for a new one
#   and the prefix's system processes start with /dev/null instead of a test's pipes;
# - no crash dialog (a crashing test would wait for its timeout);
# - unmanaged windows on a display without a window manager (there every DestroyWindow waits two
#   seconds for one);
# - for tests, one window stays open for the whole run, so the desktop process does not end and
#   restart, and the desktop runs before any test starts (a test that started it would hand it its
#   output pipe, and ctest would wait for that pipe until the test's timeout);
# - the symbol font Marlett in the prefix's font folder: windows draw their caption buttons, scroll
#   arrows and check marks with it, and without it they show letters ("0 1 r"). Debian's Wine 8
#   asks for the fonts of its own under a path that leads nowhere ("\usr\share\wine\../fonts"),
#   not in /usr/share/wine/fonts where the package fonts-wine puts them, so no prefix has the font
#   unless it is placed there; the font folder is read at every start. (The others of Wine's fonts
#   stay out: the tests' texts are laid out with the fonts they find without them.)
#
# Each prefix made or prepared is named on the console; what Wine's set-up programs say goes into
# <build>/prefixes.log.
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"
_ws_log=/dev/null
_ws_step="wine prefixes"

_ws_arch_of() {  # <prefix>: the kind of Windows an existing prefix was made for, else nothing
  # (The registry files name it too, but the server writes them only some time later.)
  if [ -d "$1/drive_c/windows/syswow64" ]; then echo win64
  elif [ -d "$1/drive_c/windows/system32" ]; then echo win32
  fi
}

_ws_marlett=/usr/share/wine/fonts/marlett.ttf

# Wine's own programs of a prefix's kind. A 64-bit prefix's are 64-bit programs, started here by the
# 64-bit loader: Debian's "wine" starts the 32-bit loader first, which only hands them over, and where
# 32-bit programs run under emulation that start alone costs seconds. Making a prefix takes a third
# less time so.
_ws_wine64=/usr/lib/wine/wine64
_ws_loader() {  # <win64|win32>: the command that starts such a prefix's programs
  if [ "$1" = win64 ] && [ -x "$_ws_wine64" ]; then echo "$_ws_wine64"; else echo wine; fi
}

_ws_made=  # the prefixes this session made anew, each as "<prefix> <kind>"

_ws_make() {  # <prefix> <locale> <win64|win32>: makes the prefix when it is missing or of the other kind
  local prefix=$1 lc=$2 arch=$3 made
  made=$(_ws_arch_of "$prefix")
  [ "$made" = "$arch" ] && return 0
  if [ -n "$made" ]; then
    # Made for the other kind of Windows (by an older build): Wine cannot change a prefix's kind.
    echo "wine: $prefix was made for $made, making it anew for $arch" >&2
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  fi
  progress_say "$_ws_step" "making $(progress_path "$prefix") ($lc, $arch)"
  # A new prefix is made before its server turns persistent: a server that starts on an empty
  # prefix makes it one of its own kind, and the server here is the 64-bit one.
  WINEPREFIX=$prefix WINEARCH=$arch LC_ALL=$lc "$(_ws_loader "$arch")" wineboot.exe -i >>"$_ws_log" 2>&1 </dev/null
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  # Every new prefix gets copies of Wine's own modules, with the debug information Debian's package
  # keeps in them: two thirds of a prefix's size. Wine runs its modules from its own folder, not from
  # these copies (they are there to be found and read as files), so the copies go without it: a
  # 64-bit prefix shrinks from 1.3 GB to about 0.5. One strip reads 32-bit and 64-bit modules, and
  # leaves the files that are no modules (code page tables, fonts) as they are.
  find "$prefix/drive_c/windows/system32" "$prefix/drive_c/windows/syswow64" -type f -print0 2>/dev/null \
    | xargs -0 -r x86_64-w64-mingw32-strip --strip-debug >/dev/null 2>&1 || true
  _ws_made+="$prefix $arch"$'\n'
}

# A prefix made anew in this session, as it was made and before anything ran in it, is copied for
# another new prefix of its kind: making one takes a minute or more under emulation, copying it a
# second. A prefix made in one locale and started in another takes that locale's settings at its
# first start, as any prefix does (above). The copy leaves out the name of the server's folder,
# which Wine gives each prefix of its own.
_ws_copy_made() {  # <prefix> <win64|win32>: is there such a prefix? then the new one is its copy
  local prefix=$1 arch=$2 from kind
  while read -r from kind; do
    [ -n "$from" ] && [ "$kind" = "$arch" ] || continue
    progress_say "$_ws_step" "making $(progress_path "$prefix") as a copy of $(progress_path "$from")"
    cp -a "$from" "$prefix" && rm -f "$prefix/wineserver" && return 0
    rm -rf "$prefix"
  done <<< "$_ws_made"
  return 1
}

_ws_prepare() {  # <prefix> <locale> <win64|win32> <hold: 1|0> <unmanaged: 1|0>
  local prefix=$1 lc=$2 arch=$3 hold=$4 unmanaged=$5 i made loader
  loader=$(_ws_loader "$arch")
  _ws_make "$prefix" "$lc" "$arch"
  progress_say "$_ws_step" "starting $(progress_path "$prefix") ($lc, $arch)"
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp -p "$_ws_marlett" "$prefix/drive_c/windows/Fonts/marlett.ttf" || return 1
  if WINEPREFIX=$prefix wineserver -p >/dev/null 2>&1; then
    _ws_servers+=("$prefix")
  else
    echo "wine: a Wine server for $prefix is already running; using it" >&2
  fi
  WINEPREFIX=$prefix WINEARCH=$arch LC_ALL=$lc "$loader" wineboot.exe -i >>"$_ws_log" 2>&1 </dev/null
  made=$(_ws_arch_of "$prefix")
  if [ "$made" != "$arch" ]; then
    echo "wine: $prefix is a ${made:-broken} prefix, not $arch (is wine64 installed?)" >&2
    return 1
  fi
  # Wine links the user's Desktop, Documents and media folders to the home folder, which every
  # prefix on the machine would then share: the package's jobs folder among them, where one
  # prefix's tests (or another run's) would find the other's files, and where the user's home would
  # fill up. Each becomes a folder of the prefix's own.
  local link
  for link in "$prefix"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
    [ -L "$link" ] || continue
    rm -f "$link" && mkdir -p "$link"
  done
  WINEPREFIX=$prefix LC_ALL=$lc "$loader" reg.exe add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >>"$_ws_log" 2>&1 </dev/null
  if [ "$unmanaged" = 1 ]; then
    WINEPREFIX=$prefix LC_ALL=$lc "$loader" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      >>"$_ws_log" 2>&1 </dev/null
  else
    WINEPREFIX=$prefix LC_ALL=$lc "$loader" reg.exe delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f \
      >>"$_ws_log" 2>&1 </dev/null || true
  fi
  [ "$hold" = 1 ] || return 0
  WINEPREFIX=$prefix LC_ALL=$lc "$loader" notepad.exe </dev/null >/dev/null 2>&1 &
  # The loop's body ends with 0 for desktops of other prefixes: under pipefail a last test that
  # failed would hide the match (and the wait would last its whole 300 rounds).
  for i in $(seq 300); do
    pgrep -f 'explorer.exe /desktop' 2>/dev/null | while read -r p; do
      if { tr '\0' '\n' < /proc/$p/environ; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
        echo "$p"
        break
      fi
    done | grep -q . && break
    sleep 0.1
  done
  sleep 1
}

# A display of our own. Xvfb picks the first display it can really listen on and names it when it
# is ready (-displayfd): lock files alone cannot tell, since X's abstract sockets are shared with
# other file-system roots on the machine (a chroot's session would otherwise reach another's display).
_ws_own_display() {
  local fifo d=
  fifo=$(mktemp -u /tmp/ws-display-XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  _ws_xvfb_pid=$!
  read -r -t 30 d < "$fifo" || true
  rm -f "$fifo"
  if [ -z "$d" ]; then
    echo "wine-session: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=:$d
}

wine_session_start() {
  local build=$1 mode=${2:-}
  # No Mono or Gecko installer; and no plug-and-play bus drivers for game controllers and USB
  # devices, which nothing here uses and whose service polls without end, a sixth of a core for
  # each prefix. (build/wine-run.sh has the same default for programs run outside a session.)
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winebus.sys,wineusb.sys="
  _ws_xvfb_pid= ; _ws_servers=() ; _ws_made=
  _ws_log=$build/prefixes.log
  : > "$_ws_log"

  if [ "$mode" = run ]; then
    _ws_step="wine prefix"
    export WINEPREFIX=$build/wineprefix-run
    local unmanaged=0
    if [ -z "${DISPLAY:-}" ]; then
      _ws_own_display || return 1
      unmanaged=1
    fi
    _ws_prepare "$WINEPREFIX" de_DE.UTF-8 win64 0 $unmanaged || return 1
    return 0
  fi

  _ws_own_display || return 1
  export WINEPREFIX=$build/wineprefix
  local prefix lc arch
  if [ "$mode" = tests ]; then
    # New prefixes are copies where they can be (see _ws_copy_made), made before any of them runs.
    _ws_make "$WINEPREFIX" de_DE.UTF-8 win64
    while read -r prefix lc arch; do
      [ -n "$prefix" ] && [ -z "$(_ws_arch_of "$prefix")" ] || continue
      _ws_copy_made "$prefix" "$arch" || _ws_make "$prefix" "$lc.UTF-8" "$arch"
    done < "$build/wineprefixes.txt"
  fi
  _ws_prepare "$WINEPREFIX" de_DE.UTF-8 win64 1 1 || return 1
  [ "$mode" = tests ] || return 0
  while read -r prefix lc arch; do
    [ -n "$prefix" ] && [ "$prefix" != "$WINEPREFIX" ] || continue
    _ws_prepare "$prefix" "$lc.UTF-8" "$arch" 1 1 || return 1
  done < "$build/wineprefixes.txt"
}

wine_session_stop() {
  local p
  for p in "${_ws_servers[@]+"${_ws_servers[@]}"}"; do
    WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$p wineserver -w >/dev/null 2>&1 || true
  done
  _ws_servers=()
  if [ -n "${_ws_xvfb_pid:-}" ]; then
    kill "$_ws_xvfb_pid" 2>/dev/null || true
    wait "$_ws_xvfb_pid" 2>/dev/null || true
    _ws_xvfb_pid=
  fi
}
