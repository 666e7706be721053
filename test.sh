#!/bin/bash
# Installs what is missing, builds everything and runs the tests under Wine; each step says when it
# starts and where its log is, and the run ends with the seconds each step took.
set -euo pipefail
export QF_CALLER_DIR=$PWD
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
# Each test may take up to fifteen minutes (the per-test limit in cmake/project.cmake): window tests come near five
# under emulation on a busy machine.
times_step tests --log "$B/Testing/Temporary/LastTest.log" ctest --output-on-failure -j"$(nproc)" --timeout 120 "$@"
