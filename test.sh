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
source tools/time-factor.sh
times_start "$B"
trap 'rc=$?; session_stop; times_print; exit $rc' EXIT
tools/build.sh "$B"
session_start "$B" tests
# Every test's time limit (cmake/project.cmake) is multiplied by how much slower than a quiet
# machine this one runs at the moment.
time_factor "$B"
cd "$B"
# ctest's console output is kept, so that a test stopped at its time limit can be named with the limit.
run_tests() {
  local console=$B/Testing/console.log rc=0
  mkdir -p "$B/Testing"
  ctest --output-on-failure -j"$(nproc)" "$@" 2>&1 | tee "$console" || rc=$?
  [ $rc = 0 ] || time_limits_hit "$B" "$console"
  return $rc
}
times_step tests --log "$B/Testing/Temporary/LastTest.log" run_tests "$@"
