#!/bin/bash
# Installs what is missing, builds everything and starts the label program varo under Wine, on the
# demo data of demo/ the first time (see demo/README.md). Stays until the program is closed.
# Uses the display in DISPLAY, or an Xvfb display of its own when none is set.
set -euo pipefail
cd "$(dirname "$0")"
B=${BUILD_DIR:-build}
mkdir -p "$B"
B=$(cd "$B" && pwd)
tools/build.sh "$B"
[ -f "$B/bin/varo.exe" ] || { echo "run: the build made no varo.exe" >&2; exit 1; }

source tools/wine-session.sh
trap wine_session_stop EXIT
wine_session_start "$B" run

# The program folder in the prefix: the program as built, and the demo files where none are yet.
folder_win='C:\varo'
folder=$WINEPREFIX/drive_c/varo
mkdir -p "$folder/layouts" "$folder/data"
cp "$B/bin/varo.exe" "$folder/varo.exe"
demo_file() {  # <file in demo/> <place in the program folder>
  [ -e "$folder/$2" ] && return 0
  sed "s/%PROGRAMM%/$(printf '%s' "$folder_win" | sed 's/\\/\\\\/g')/g" "demo/$1" \
    | sed 's/$/\r/' | iconv -f UTF-8 -t CP1252 > "$folder/$2.new"
  mv "$folder/$2.new" "$folder/$2"
}
demo_file config.ini config.ini
demo_file Demo.lay layouts/Demo.lay
demo_file patienten.csv data/patienten.csv

echo "run: varo.exe in $folder_win (prefix $WINEPREFIX, display $DISPLAY)" >&2
cd "$folder"
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" 'C:\varo\varo.exe' "$@"
