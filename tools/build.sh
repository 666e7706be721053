#!/bin/bash
# Installs what is missing, builds the dependencies once, then configures and builds the project.
# Usage: tools/build.sh <build folder> [target ...]   (only those targets when named)
# Under a caller that started a list of times (tools/times.sh), each step's seconds go into it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
B=$(mkdir -p "$1" && cd "$1" && pwd)
shift
targets=("$@")
source "$here/tools/times.sh"

configure_and_build() {
  cmake -S "$here" -B "$B" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686-posix.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQF_DEPS_DIR="$B/deps" >/dev/null || return 1
  if ! cmake --build "$B" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"} >"$B/build.log" 2>&1; then
    grep -E -A12 'error|Error' "$B/build.log" | head -n 120 >&2
    echo "build: failed, the whole output is in $B/build.log" >&2
    return 1
  fi
}

times_step packages "$here/tools/setup.sh"
times_step dependencies "$here/tools/deps.sh" "$B"
times_step build configure_and_build
