#!/bin/bash
# Installs what is missing, builds everything and starts the program under Wine.
set -euo pipefail
cd "$(dirname "$0")"
B=${BUILD_DIR:-build}
mkdir -p "$B"
tools/build.sh "$B"
B=$(cd "$B" && pwd)

prog=$B/bin/varo.exe
[ -f "$prog" ] || { echo "run: the build made no varo.exe" >&2; exit 1; }

source tools/wine-session.sh
wine_session_start "$B"
echo "run: $(basename "$prog")" >&2
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$prog" "$@"
