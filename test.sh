#!/bin/bash
# Installs what is missing, builds everything and runs the tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
B=${BUILD_DIR:-build}
mkdir -p "$B"
tools/build.sh "$B"
B=$(cd "$B" && pwd)
source tools/wine-session.sh
wine_session_start "$B"
cd "$B"
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
