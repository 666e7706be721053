# Sourced by the scripts that build and run: how long each step took, kept in <build>/times so that
# the README's commands can end with where the time went.
#   times_start <build>            starts a new list (the scripts it calls add to it)
#   times_step <name> <command...> runs the command and records its seconds, also when it fails;
#                                  records nothing when no list was started
#   times_print                    prints the list and the sum on one line

times_start() {
  export QF_TIMES_FILE
  QF_TIMES_FILE=$(cd "$1" && pwd)/times
  : > "$QF_TIMES_FILE"
}

times_step() {
  local name=$1 start rc=0
  shift
  start=$(date +%s)
  "$@" || rc=$?
  [ -z "${QF_TIMES_FILE:-}" ] || echo "$name $(( $(date +%s) - start ))" >> "$QF_TIMES_FILE"
  return $rc
}

times_print() {
  [ -n "${QF_TIMES_FILE:-}" ] && [ -s "$QF_TIMES_FILE" ] || return 0
  awk '{ n = $NF; $NF = ""; sub(/ $/, ""); line = line sep $0 " " n " s"; sep = ", "; sum += n }
       END { print "times: " line "; in all " sum " s" }' "$QF_TIMES_FILE" >&2
}
