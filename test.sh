#!/bin/bash
# Installs what is missing, builds everything and runs the tests under Wine; ends with the seconds
# each step took.
set -euo pipefail
cd "$(dirname "$0")"
B=${BUILD_DIR:-build}
mkdir -p "$B"
B=$(cd "$B" && pwd)
source tools/times.sh
source tools/session.sh
times_start "$B"
trap 'rc=$?; session_stop; times_print; exit $rc' EXIT
tools/build.sh "$B"
session_start "$B" tests
cd "$B"
# Window tests take minutes where the 32-bit Wine runs under emulation on a busy machine; a hang still ends.
times_step tests ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@"
