# Sourced by the scripts that build and run: each step says when it starts and ends (and where its
# log is), and how long each step took is kept in <build>/times, so that the README's commands can
# end with where the time went.
#   times_start <build>            starts a new list (the scripts it calls add to it)
#   times_step <name> [--log <file>] <command...>
#                                  says that the step starts (and its log), runs the command, says
#                                  how it ended and records its seconds, also when it fails; records
#                                  nothing when no list was started
#   times_print                    prints the list and the sum on one line
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

times_start() {
  export QF_TIMES_FILE
  QF_TIMES_FILE=$(cd "$1" && pwd)/times
  : > "$QF_TIMES_FILE"
}

times_step() {
  local name=$1 start rc=0 seconds
  shift
  if [ "${1:-}" = --log ]; then
    progress_say "$name" "starts, log $(progress_path "$2")"
    shift 2
  else
    progress_say "$name" "starts"
  fi
  start=$(date +%s)
  "$@" || rc=$?
  seconds=$(( $(date +%s) - start ))
  if [ $rc = 0 ]; then
    progress_say "$name" "done after $seconds s"
  else
    progress_say "$name" "FAILED after $seconds s"
  fi
  [ -z "${QF_TIMES_FILE:-}" ] || echo "$name $seconds" >> "$QF_TIMES_FILE"
  return $rc
}

times_print() {
  [ -n "${QF_TIMES_FILE:-}" ] && [ -s "$QF_TIMES_FILE" ] || return 0
  awk '{ n = $NF; $NF = ""; sub(/ $/, ""); line = line sep $0 " " n " s"; sep = ", "; sum += n }
       END { print "times: " line "; in all " sum " s" }' "$QF_TIMES_FILE" >&2
}
