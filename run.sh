#!/bin/bash
# Installs what is missing, builds everything and starts the program under Wine.
set -euo pipefail
cd "$(dirname "$0")"
B=${BUILD_DIR:-build}
mkdir -p "$B"
tools/build.sh "$B"
B=$(cd "$B" && pwd)

# Until the label program exists, the newest program of the build is the one to show.
prog=$(ls -t "$B"/bin/*.exe 2>/dev/null | head -n 1 || true)
[ -n "$prog" ] || { echo "run: the build made no program" >&2; exit 1; }

source tools/wine-session.sh
wine_session_start "$B"
echo "run: $(basename "$prog")" >&2
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$prog" "$@"
