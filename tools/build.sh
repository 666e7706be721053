#!/bin/bash
# Installs what is missing, builds the dependencies once, then configures and builds the project.
# Usage: tools/build.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
B=$1
"$here/tools/setup.sh"
"$here/tools/deps.sh" "$B"
B=$(cd "$B" && pwd)
cmake -S "$here" -B "$B" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686-posix.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQF_DEPS_DIR="$B/deps" >/dev/null
if ! cmake --build "$B" -j"$(nproc)" >"$B/build.log" 2>&1; then
  grep -E -A12 'error|Error' "$B/build.log" | head -n 120 >&2
  echo "build: failed, the whole output is in $B/build.log" >&2
  exit 1
fi
