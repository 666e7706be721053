# Sourced by test.sh: how much slower than a quiet machine this one runs the tests at the moment,
# so that the tests' time limits (nets for hangs, cmake/project.cmake) hold on a busy or slow
# machine and still catch a hang within minutes.
#   time_factor <build>   times tests/speed/time_probe.exe, a fixed amount of work, three times
#                         under Wine in the session's prefix; the middle time against the time it
#                         takes on a quiet machine is the factor, at least 1 and at most 5, which
#                         it says and exports as QF_TIME_PERCENT (ctest reads it, see
#                         <build>/time_limits.cmake)
#   time_limits_hit <build> <ctest's console output>
#                         names each test that ctest stopped at its time limit, with the limit
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

# The probe's time, in milliseconds, on a quiet eight-core machine whose 32-bit programs run under
# QEMU's user-mode emulation, as the tests' limits were chosen on; most of it is Wine's start under
# emulation. A machine that runs 32-bit programs natively is faster and keeps the limits as they are.
_tf_quiet_ms=1800
_tf_most_percent=500

time_factor() {
  local build=$1 i t0 ms times=() middle percent
  for i in 1 2 3; do
    t0=$(date +%s%N)
    if ! LC_ALL=de_DE.UTF-8 "$build/wine-run.sh" "$build/bin/time_probe.exe" >/dev/null 2>&1 </dev/null; then
      progress_say "time limits" "the probe failed; the limits stay as they are"
      export QF_TIME_PERCENT=100
      return 0
    fi
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    times+=("$ms")
  done
  middle=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
  percent=$(( middle * 100 / _tf_quiet_ms ))
  [ "$percent" -ge 100 ] || percent=100
  [ "$percent" -le "$_tf_most_percent" ] || percent=$_tf_most_percent
  export QF_TIME_PERCENT=$percent
  progress_say "time limits" "the probe took $(_tf_seconds "$middle") s (${times[*]} ms), $(_tf_seconds "$_tf_quiet_ms") s on a quiet machine: every test's time limit × $(_tf_seconds "$((percent * 10))")"
}

time_limits_hit() {
  local build=$1 console=$2 name quiet
  for name in $(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Timeout)$/\1/p' "$console"); do
    quiet=$(awk -v n="$name" '/^set\(names /  { for (i = 2; i <= NF; i++) if ($i == n || $i == n ")") at = i }
                              /^set\(seconds / { s = $at; sub(/\)$/, "", s); print s }' "$build/time_limits.cmake")
    progress_say "time limits" "$name was stopped at its time limit, ${quiet:-?} s on a quiet machine × $(_tf_seconds "$(( ${QF_TIME_PERCENT:-100} * 10 ))"): it hangs, or waits for something that never comes; what it printed is above"
  done
}

_tf_seconds() {  # <milliseconds>: seconds with one decimal
  printf '%d.%d' $(( $1 / 1000 )) $(( $1 % 1000 / 100 ))
}
