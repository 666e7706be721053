# Sourced by the scripts of the README's commands: what a step says on the console while it runs,
# so that a long step is never silent and a CI log stays short.
#   progress_say <step> <text>           "[HH:MM:SS] <step>: <text>" on stderr
#   progress_path <file>                 the file as the user names it: relative to the folder the
#                                        command was started in (QF_CALLER_DIR) when it lies below it
#   progress_run <step> <probe> <command...>
#       runs the command; meanwhile asks the function <probe> every few seconds for a line
#       "<percent> <text>" and says the text when another tenth is done, or when half a minute
#       has passed since it last said something; returns the command's exit code

progress_say() {
  echo "[$(date +%H:%M:%S)] $1: $2" >&2
}

progress_path() {
  realpath -m --relative-base="${QF_CALLER_DIR:-$PWD}" "$1"
}

_progress_report() {  # <step> <probe> <pid of the shell that runs the command>
  local step=$1 probe=$2 owner=$3 said_tenth=0 said_at now line percent
  said_at=$(date +%s)
  while kill -0 "$owner" 2>/dev/null; do
    sleep 3
    line=$("$probe" 2>/dev/null) || line=
    [ -n "$line" ] || continue
    percent=${line%% *}
    now=$(date +%s)
    if [ $(( percent / 10 )) -gt "$said_tenth" ] || [ $(( now - said_at )) -ge 30 ]; then
      progress_say "$step" "${line#* }"
      said_tenth=$(( percent / 10 ))
      said_at=$now
    fi
  done
}

progress_run() {
  local step=$1 probe=$2 reporter rc=0
  shift 2
  # The command runs in the foreground, so that Ctrl+C reaches it; the reporter beside it ends
  # with it, or with this shell.
  _progress_report "$step" "$probe" $$ &
  reporter=$!
  "$@" || rc=$?
  kill "$reporter" 2>/dev/null || true
  wait "$reporter" 2>/dev/null || true
  return $rc
}
