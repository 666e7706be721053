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
# A 1,000-page vector document through the PDF writer, and the same paths through cairo as the
# reference (cairo runs natively on the host, the writer under Wine).
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/pdf_benchmark.exe" "$B/pdf_benchmark.pdf"
/usr/bin/python3 pdfprinter/handler/pdf_benchmark_cairo.py "$B/pdf_benchmark_cairo.pdf"
