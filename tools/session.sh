# Sourced by test.sh and tools/benchmark.sh: the Wine session and the database server of the run's
# own that the tests and the benchmarks use, ended together by session_stop.
#   session_start <build> [tests]   ("tests": every prefix the tests name, see tools/wine-session.sh)
# Exports ODBCSYSINI (the 32-bit ODBC driver under the name the label program asks for) and
# VARO_TEST_DB_PORT. Each step's seconds go into the caller's list of times, if it keeps one.
_session_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$_session_here/tools/wine-session.sh"
source "$_session_here/tools/times.sh"
_session_build=
_session_db=

session_start() {
  _session_build=$1
  times_step "wine prefixes" --log "$1/prefixes.log" wine_session_start "$1" "${2:-}" || return 1
  local state
  state=$(times_step database --log "$1/mariadb/err.log" "$_session_here/tools/mariadb.sh" start "$1") || return 1
  # A server that was already running belongs to somebody else's run: it is left running.
  [ "$state" = started ] && _session_db=1
  export ODBCSYSINI=$1/odbc VARO_TEST_DB_PORT
  VARO_TEST_DB_PORT=$(cat "$1/mariadb/port")
}

session_stop() {
  if [ -n "$_session_db" ]; then
    "$_session_here/tools/mariadb.sh" stop "$_session_build" || true
    _session_db=
  fi
  wine_session_stop
}
