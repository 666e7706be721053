# Sourced by the scripts that install Debian packages (setup.sh, fresh-check.sh).
#   apt_get <apt-get arguments>...   apt-get without questions and with its progress left out; what
#                                    it says on stderr is shown, but for debconf's note below
#   apt_install_counted <log> [-t <release>] <package>...
#                                    installs the packages with what they need, with apt-get's whole
#                                    output in the log, and says on the console how many of how many
#                                    are downloaded and set up (tools/progress.sh); on failure the
#                                    log's last lines
# On a minimal system (no apt-utils) every installation notes on stderr that debconf delays the
# packages' configuration. That is how Debian installs there, nothing for us to mend or for the
# reader to act on; apt-get's own warnings and errors still show.
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -qq "$@" 2>&1 >/dev/null \
    | { grep -v '^debconf: delaying package configuration, since apt-utils is not installed$' || true; } >&2
  return "${PIPESTATUS[0]}"
}

_apt_log= _apt_from=0 _apt_total=0
_apt_count() {  # how far the installation in the log is: "<percent> <text>"
  local got set
  got=$(tail -n +"$_apt_from" "$_apt_log" | grep -c '^Get:[0-9]')
  set=$(tail -n +"$_apt_from" "$_apt_log" | grep -c '^Setting up ')
  if [ "$set" = 0 ]; then
    echo "$(( 50 * got / _apt_total )) $got of $_apt_total downloaded"
  else
    echo "$(( 50 + 50 * set / _apt_total )) $set of $_apt_total set up"
  fi
}

_apt_install_into_log() {  # <package>...
  DEBIAN_FRONTEND=noninteractive apt-get -y -o Dpkg::Use-Pty=0 install "$@" >>"$_apt_log" 2>&1
}

apt_install_counted() {
  local rc=0
  _apt_log=$1
  shift
  touch "$_apt_log"
  _apt_from=$(( $(wc -l < "$_apt_log") + 1 ))
  # The number of packages that come, with what they need: apt-get's plan, without installing.
  _apt_total=$(apt-get -s install "$@" 2>/dev/null | grep -c '^Inst ') || true
  [ "$_apt_total" -gt 0 ] || _apt_total=1
  progress_say packages "$_apt_total to install, with what they need"
  progress_run packages _apt_count _apt_install_into_log "$@" || rc=$?
  if [ $rc != 0 ]; then
    tail -n 20 "$_apt_log" >&2
    echo "packages: apt-get failed, its whole output is in $(progress_path "$_apt_log")" >&2
  else
    # apt-get's warnings stay worth reading; everything else it said is in the log.
    tail -n +"$_apt_from" "$_apt_log" | grep -E '^(W|E): ' >&2 || true
  fi
  return $rc
}
