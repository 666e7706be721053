#!/bin/bash
# Installs what is missing, builds everything and runs the tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
B=${BUILD_DIR:-build}
mkdir -p "$B"
tools/build.sh "$B"
B=$(cd "$B" && pwd)
source tools/wine-session.sh
wine_session_start "$B" tests
# A database server of the run's own for the database tests; ended with the Wine session.
db_state=$(tools/mariadb.sh start "$B")
[ "$db_state" = started ] && trap "'$PWD/tools/mariadb.sh' stop '$B'; wine_session_stop" EXIT
export ODBCSYSINI=$B/odbc VARO_TEST_DB_PORT=$(cat "$B/mariadb/port")
cd "$B"
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
