# Sourced by the scripts that install Debian packages (setup.sh, fresh-check.sh).
#   apt_get <apt-get arguments>...   apt-get without questions and with its progress left out; what
#                                    it says on stderr is shown, but for debconf's note below
# On a minimal system (no apt-utils) every installation notes on stderr that debconf delays the
# packages' configuration. That is how Debian installs there, nothing for us to mend or for the
# reader to act on; apt-get's own warnings and errors still show.

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -qq "$@" 2>&1 >/dev/null \
    | { grep -v '^debconf: delaying package configuration, since apt-utils is not installed$' || true; } >&2
  return "${PIPESTATUS[0]}"
}
