# Sourced by run.sh and test.sh: starts an Xvfb display and a persistent Wine server for the build's
# own prefix, and ends exactly those two again on exit. Usage: wine_session_start <build folder>
#
# Each setting below keeps Wine programs from hanging or stalling:
# - DISPLAY is set before the first Wine process of the prefix, or windows cannot be created later;
# - the server is made persistent before wineboot, so that every program does not pay for a new one
#   and the prefix's system processes start with /dev/null instead of a test's pipes;
# - no crash dialog (a crashing test would wait for its timeout);
# - unmanaged windows (without a window manager every DestroyWindow waits two seconds);
# - one window stays open for the whole run, so the desktop process does not end and restart.

wine_session_start() {
  local build=$1
  export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  _ws_xvfb_pid= ; _ws_server_started=0
  trap wine_session_stop EXIT

  local d=120
  while [ -e /tmp/.X$d-lock ] || [ -e /tmp/.X11-unix/X$d ]; do d=$((d+1)); done
  Xvfb :$d -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  _ws_xvfb_pid=$!
  export DISPLAY=:$d
  local i
  for i in $(seq 200); do [ -e /tmp/.X11-unix/X$d ] && break; sleep 0.05; done

  mkdir -p "$WINEPREFIX"
  if wineserver -p >/dev/null 2>&1; then
    _ws_server_started=1
  else
    echo "wine: a Wine server for $WINEPREFIX is already running; using it" >&2
  fi
  wineboot -i >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
  wine notepad.exe </dev/null >/dev/null 2>&1 &
  # Wait until the desktop process runs: a test started before it would start the desktop itself,
  # hand it its output pipe, and ctest would then wait for that pipe until the test's timeout.
  for i in $(seq 200); do
    pgrep -f 'explorer.exe /desktop' 2>/dev/null | while read -r p; do
      tr '\0' '\n' < /proc/$p/environ 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$p"
    done | grep -q . && break
    sleep 0.1
  done
  sleep 1
}

wine_session_stop() {
  if [ "${_ws_server_started:-0}" = 1 ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    _ws_server_started=0
  fi
  if [ -n "${_ws_xvfb_pid:-}" ]; then
    kill "$_ws_xvfb_pid" 2>/dev/null || true
    wait "$_ws_xvfb_pid" 2>/dev/null || true
    _ws_xvfb_pid=
  fi
}
