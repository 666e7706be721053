#!/bin/bash
# End-to-end print of the demo queue to the PDF printer set to show its conversion window: the
# label program varo prints its queue through its print command; tests/pdf_window_remote.exe finds
# the window in the dispatcher's process, waits for the finished PDF, saves it as
# <output folder>/Gespeichert.pdf (checked here with qpdf and pdftotext), views it through a test
# viewer and sends it to the test mail client; then three jobs printed within a second become one
# window, whose PDF stays in the automatic-save folder when it closes.
# Usage: druck_fenster_test.sh <source tree> <build folder> <output folder>
set -uo pipefail
src=$1 build=$2 out=$3
cd "$src" || exit 1
source tools/program-folder.sh
source tools/print-queue.sh
folder_win="C:\\varo-fenster"
folder=$WINEPREFIX/drive_c/varo-fenster
rm -rf "$folder" "$out"
mkdir -p "$out"
program_folder "$build" "$folder" "$folder_win"
program_picture demo/apothekenkreuz.py bilder/apothekenkreuz.bmp
program_file demo/config.ini config.ini
program_file demo/Demo.lay layouts/Demo.lay
program_file demo/patienten.csv data/patienten.csv
window_remote=$build/bin/pdf_window_remote.exe
out_win="Z:$(printf '%s' "$out" | tr / '\\')"
# The dispatcher, started by the printing program, passes this on to the test mail client.
export QF_FAKE_MAPI_LOG="$out_win\\mapi.log"
fail() { echo "druck_fenster_test: $*" >&2; exit 1; }
trap '_pq_wine "$build" "$window_remote" undo "$_pq_printer" > /dev/null;
      _pq_wine "$build" "$build/bin/qfxsetup.exe" /remove > /dev/null' EXIT
_pq_install "$build" "$out" window || fail "the printer was not installed"
_pq_wine "$build" "$window_remote" prepare "$_pq_printer" "$out_win" || fail "prepare"
_pq_wine "$build" "$build/bin/varo_remote.exe" choose "$_pq_printer" "$folder_win\\config.ini" > /dev/null || fail "choose"
( cd "$folder" && exec env LC_ALL=de_DE.UTF-8 "$build/wine-run.sh" "$folder_win\\varo.exe" ) </dev/null &
program=$!
_pq_wine "$build" "$build/bin/varo_remote.exe" print || { kill $program; fail "print"; }
_pq_wine "$build" "$window_remote" drive "$out_win" || { kill $program; fail "drive"; }
_pq_wine "$build" "$build/bin/varo_remote.exe" close || { kill $program; fail "close"; }
wait $program 2>/dev/null
qpdf --check "$out/Gespeichert.pdf" > /dev/null || fail "qpdf finds faults in Gespeichert.pdf"
# The first patient of the demo queue is on the first label.
pdftotext "$out/Gespeichert.pdf" - | grep -q "Jürgen" || fail "pdftotext gives no label text"
_pq_wine "$build" "$window_remote" three "$_pq_printer" "$out_win" || fail "three"
kept="$out/window.autosave/Brief eins.pdf"
for i in $(seq 600); do tail -c 64 "$kept" 2>/dev/null | grep -q '%%EOF' && break; sleep 0.1; done
qpdf --check "$kept" > /dev/null || fail "no complete PDF was kept in the automatic-save folder"
[ "$(pdfinfo "$kept" | awk '/^Pages:/{print $2}')" = 3 ] || fail "the kept PDF has not the three jobs' pages"
echo "window test done: $out"
