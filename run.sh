#!/bin/bash
# Installs what is missing, builds everything and starts the label program varo under Wine, on the
# demo data of demo/ the first time (see demo/README.md). Stays until the program is closed. Each
# step says when it starts and where its log is.
# Uses the display in DISPLAY, or an Xvfb display of its own when none is set.
#   ./run.sh --pdf   instead prints the program's whole queue through its own print command, with
#                    nobody at the screen (tools/print-queue.sh, on an Xvfb display of its own), and
#                    names the PDF it wrote
set -euo pipefail
caller=$PWD
export QF_CALLER_DIR=$caller
cd "$(dirname "$0")"
pdf=
if [ "${1:-}" = --pdf ]; then
  pdf=1
  shift
  unset DISPLAY  # the print is driven with real key and mouse input, which stays off the user's screen
fi
B=${BUILD_DIR:-build}
mkdir -p "$B"
B=$(cd "$B" && pwd)
tools/build.sh "$B"
[ -f "$B/bin/varo.exe" ] || { echo "run: the build made no varo.exe" >&2; exit 1; }

source tools/times.sh
source tools/wine-session.sh
trap wine_session_stop EXIT
times_step "wine prefix" --log "$B/prefixes.log" wine_session_start "$B" run

# The program folder in the prefix: the program as built, and the demo files where none are yet.
folder_win='C:\varo'
folder=$WINEPREFIX/drive_c/varo
source tools/program-folder.sh
progress_say "program folder" "$folder_win with the demo data where none is yet ($(progress_path "$folder"))"
program_folder "$B" "$folder" "$folder_win"
program_file demo/config.ini config.ini
program_file demo/Demo.lay layouts/Demo.lay
program_file demo/patienten.csv data/patienten.csv
program_picture demo/apothekenkreuz.py bilder/apothekenkreuz.bmp

if [ -n "$pdf" ]; then
  source tools/print-queue.sh
  echo "run: varo.exe in $folder_win prints its queue (prefix $WINEPREFIX, display $DISPLAY)" >&2
  print_queue "$B" "$folder" "$folder_win" "$B/pdf" demo || { echo "run: printing failed" >&2; exit 1; }
  # Named from the folder run.sh was started in, as the README names it (build/pdf/demo.pdf), when
  # it lies below that folder.
  echo "run: PDF written: $(realpath --relative-base="$caller" "$B/pdf/demo.pdf")"
  exit 0
fi

echo "run: varo.exe in $folder_win (prefix $WINEPREFIX, display $DISPLAY)" >&2
cd "$folder"
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" 'C:\varo\varo.exe' "$@"
