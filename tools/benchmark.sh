#!/bin/bash
# Runs the benchmark programs of the build under Wine with the test database server, and prints
# their figures. Usage: tools/benchmark.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
B=${1:-build}
tools/build.sh "$B"
B=$(cd "$B" && pwd)
source tools/wine-session.sh
wine_session_start "$B"
db_state=$(tools/mariadb.sh start "$B")
[ "$db_state" = started ] && trap "'$PWD/tools/mariadb.sh' stop '$B'; wine_session_stop" EXIT
export ODBCSYSINI=$B/odbc VARO_TEST_DB_PORT=$(cat "$B/mariadb/port")
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/queue_benchmark.exe"
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/render_benchmark.exe"
