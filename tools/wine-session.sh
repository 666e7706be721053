# Sourced by run.sh and test.sh: starts an Xvfb display and persistent Wine servers for the build's
# prefixes, and ends exactly those again on exit.
# Usage: wine_session_start <build folder> [tests]   ("tests": also the prefixes the tests name)
#
# The build's main prefix runs every program in the German locale. Wine keeps the user locale's
# settings in the prefix's registry and rewrites them whenever a program starts in another locale,
# racing with the programs that read them; so tests in another locale use a prefix of their own,
# <build>/wineprefix-<locale>, named in their ctest environment. All of them are prepared here,
# one after the other, before any test runs.
#
# Each step of the preparation keeps Wine programs from hanging or stalling:
# - DISPLAY is set before the first Wine process of a prefix, or windows cannot be created later;
# - the server is made persistent before wineboot, so that every program does not pay for a new one
#   and the prefix's system processes start with /dev/null instead of a test's pipes;
# - no crash dialog (a crashing test would wait for its timeout);
# - unmanaged windows (without a window manager every DestroyWindow waits two seconds);
# - one window stays open for the whole run, so the desktop process does not end and restart, and
#   the desktop runs before any test starts (a test that started it would hand it its output pipe,
#   and ctest would wait for that pipe until the test's timeout).

_ws_prepare() {  # <prefix> <locale>
  local prefix=$1 lc=$2 i
  mkdir -p "$prefix"
  if WINEPREFIX=$prefix wineserver -p >/dev/null 2>&1; then
    _ws_servers+=("$prefix")
  else
    echo "wine: a Wine server for $prefix is already running; using it" >&2
  fi
  WINEPREFIX=$prefix LC_ALL=$lc wineboot -i >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix LC_ALL=$lc wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix LC_ALL=$lc wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix LC_ALL=$lc wine notepad.exe </dev/null >/dev/null 2>&1 &
  for i in $(seq 300); do
    pgrep -f 'explorer.exe /desktop' 2>/dev/null | while read -r p; do
      tr '\0' '\n' < /proc/$p/environ 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$p"
    done | grep -q . && break
    sleep 0.1
  done
  sleep 1
}

wine_session_start() {
  local build=$1
  export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  _ws_xvfb_pid= ; _ws_servers=()
  trap wine_session_stop EXIT

  local d=120 i
  while [ -e /tmp/.X$d-lock ] || [ -e /tmp/.X11-unix/X$d ]; do d=$((d+1)); done
  Xvfb :$d -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  _ws_xvfb_pid=$!
  export DISPLAY=:$d
  for i in $(seq 200); do [ -e /tmp/.X11-unix/X$d ] && break; sleep 0.05; done

  _ws_prepare "$WINEPREFIX" de_DE.UTF-8
  [ "${2:-}" = tests ] || return 0
  local other
  for other in $(grep -rhoE 'WINEPREFIX=[^;" ]*wineprefix-[A-Za-z_]+' "$build" --include=CTestTestfile.cmake 2>/dev/null \
                 | sed 's/^WINEPREFIX=//' | sort -u); do
    _ws_prepare "$other" "${other##*wineprefix-}.UTF-8"
  done
}

wine_session_stop() {
  local p
  for p in "${_ws_servers[@]}"; do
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
