#!/bin/bash
# End-to-end print of a queue: the label program varo, started in the test's Wine prefix in a
# program folder of its own, prints its whole queue through its print command (tools/print-queue.sh)
# and leaves <output folder>/<queue>.pdf for check_queue_pdf.py.
# Usage: druck_pdf_test.sh <source tree> <build folder> <output folder> demo|warteschlange
#   demo           the demo of ./run.sh: its config.ini, Demo.lay and the CSV queue patienten.csv
#   warteschlange  the test database's queue (tests/fixtures/label_queue.sql, server port in
#                  VARO_TEST_DB_PORT) with the layout tests/fixtures/label_queue.lay
set -uo pipefail
src=$1 build=$2 out=$3 queue=$4
cd "$src" || exit 1
source tools/program-folder.sh
source tools/print-queue.sh
folder_win="C:\\varo-$queue"
folder=$WINEPREFIX/drive_c/varo-$queue
rm -rf "$folder"
program_folder "$build" "$folder" "$folder_win"
# Both layouts place the demo's picture on every label.
program_picture demo/apothekenkreuz.py bilder/apothekenkreuz.bmp
case $queue in
  demo)
    program_file demo/config.ini config.ini
    program_file demo/Demo.lay layouts/Demo.lay
    program_file demo/patienten.csv data/patienten.csv ;;
  warteschlange)
    [ -n "${VARO_TEST_DB_PORT:-}" ] || { echo "VARO_TEST_DB_PORT names no database server" >&2; exit 1; }
    printf '%s\r\n' '[Einstellungen]' 'Option_Anbindung=SQL' "txt_server=127.0.0.1:$VARO_TEST_DB_PORT" \
      "cmd_layout_oeffnen_PFAD=$folder_win\\layouts\\Probe.lay" 'Check_online_upd=1' > "$folder/config.ini"
    program_file tests/fixtures/label_queue.lay layouts/Probe.lay ;;
  *)
    echo "unknown queue $queue" >&2; exit 2 ;;
esac
# The package's printer goes again with the test: the other tests of the prefix know no printer of
# the package but their own.
trap 'env LC_ALL=de_DE.UTF-8 "$build/wine-run.sh" "$build/bin/qfxsetup.exe" /remove > /dev/null' EXIT
print_queue "$build" "$folder" "$folder_win" "$out" "$queue" || exit 1
echo "printed $out/$queue.pdf"
