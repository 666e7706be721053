#!/bin/bash
# Installs what is missing, builds the dependencies once, then configures and builds the project.
# Usage: tools/build.sh <build folder> [target ...]   (only those targets when named)
# Each step says when it starts and where its log is; the build says how far it is while it runs.
# Under a caller that started a list of times (tools/times.sh), each step's seconds go into it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
B=$(mkdir -p "$1" && cd "$1" && pwd)
shift
targets=("$@")
source "$here/tools/times.sh"

# How far the build is, from the last share that make wrote into the log ("[ 42%] Building ...").
build_share() {
  local share
  share=$(grep -o '^\[ *[0-9]*%\]' "$B/build.log" | tail -n 1 | tr -dc 0-9)
  echo "${share:=0} $share % of the build's steps done"
}

build_into_log() {
  cmake --build "$B" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"} >>"$B/build.log" 2>&1
}

configure_and_build() {
  local log=$B/build.log
  if ! cmake -S "$here" -B "$B" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686-posix.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DQF_DEPS_DIR="$B/deps" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build: configuring failed, the whole output is in $(progress_path "$log")" >&2
    return 1
  fi
  if ! progress_run build build_share build_into_log; then
    grep -E -A12 'error|Error' "$log" | head -n 120 >&2
    echo "build: failed, the whole output is in $(progress_path "$log")" >&2
    return 1
  fi
}

times_step packages --log "$B/packages.log" "$here/tools/setup.sh" "$B/packages.log"
times_step dependencies --log "$B/deps.log" "$here/tools/deps.sh" "$B"
times_step build --log "$B/build.log" configure_and_build
