#!/bin/bash
# The fresh-machine check: do both README commands pass on a clean Debian 12 with nothing installed
# by hand? Makes a minimal Debian 12 root (debootstrap --variant=minbase bookworm, from the mirror
# this machine's apt sources name), adds only git and ca-certificates, clones the repository's
# committed main into it and runs, inside it with chroot:
#   ./test.sh                  must end with 0;
#   ./run.sh                   as on a machine without a screen (no DISPLAY: it starts an Xvfb
#                              display of its own, where the program's windows show Wine's own
#                              captions); it passes when the label program's main window exists a
#                              minute after the program started, and its prefix draws caption
#                              buttons with their symbol font (not as the letters "0 1 r").
# Prints each command's result and the last lines of its log, and a screenshot of the display
# while the program runs. Not part of ./test.sh or CI: it takes as long as a first ./test.sh on a fresh
# machine and a few minutes more.
# Runs as root; installs debootstrap, Xvfb, xwd and ImageMagick on this machine when missing.
#
# Usage: tools/fresh-check.sh [--cores N] [output folder]   (default /tmp/fresh-check: logs and run.png)
#   --cores N   runs both commands on the machine's first N cores only (taskset), as on a smaller
#               machine: the test command must stay within its budget on two cores.
# Shows what ./test.sh says as it runs (indented; the whole of it in test.log), then the seconds of
# each of its steps (packages, dependencies, build, Wine prefixes, database, tests) and the whole
# command's.
# The 32-bit emulation that tools/setup.sh registers on machines without native 32-bit support
# serves the whole machine, so the chroot runs 32-bit programs on either kind of machine.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/apt.sh"
cores=
if [ "${1:-}" = --cores ]; then
  cores=${2:?fresh-check: --cores needs a number}
  [ "$cores" -ge 1 ] 2>/dev/null && [ "$cores" -le "$(nproc --all)" ] || { echo "fresh-check: --cores $cores: not 1 to $(nproc --all)" >&2; exit 2; }
  shift 2
fi
out=${1:-/tmp/fresh-check}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ "$(id -u)" = 0 ] || { echo "fresh-check: run as root" >&2; exit 2; }

root=$(mktemp -d /tmp/fresh-root-XXXXXX)
display=
# The root trusts what this machine trusts (below).
# With --cores, everything in the root runs on the first cores only; nproc there answers their number,
# so the build and ctest run as many jobs as on such a machine.
pin=()
[ -z "$cores" ] || pin=(taskset -c "0-$((cores - 1))")
chroot_run() { "${pin[@]}" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb "$@"; }
in_root() {  # <pattern>: is a process of the root running whose command line has the pattern?
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && tr '\0' ' ' < "$p/cmdline" 2>/dev/null | grep -q -- "$1" && return 0
  done
  return 1
}

cleanup() {
  # Every process still running inside the root goes first, then the mounts, then the root.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  sleep 1
  for m in sys dev/pts dev proc; do umount -l "$root/$m" 2>/dev/null; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

host_tools=()
command -v debootstrap >/dev/null || host_tools+=(debootstrap)
command -v xwd >/dev/null || host_tools+=(x11-apps)
[ -x /usr/bin/convert ] || host_tools+=(imagemagick)
if [ ${#host_tools[@]} -gt 0 ]; then
  echo "fresh-check: installing ${host_tools[*]} on this machine"
  apt_get install -y "${host_tools[@]}" || exit 2
fi

mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

start=$(date +%s)
echo "== clean Debian 12 root in $root (mirror $mirror)"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" > "$out/debootstrap.log" 2>&1; then
  echo "debootstrap failed:"; tail -n 5 "$out/debootstrap.log"; exit 2
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
for m in proc dev dev/pts sys; do mount --bind "/$m" "$root/$m"; done
if ! chroot_run bash -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git ca-certificates' \
    > "$out/base.log" 2>&1; then
  echo "installing git failed:"; tail -n 5 "$out/base.log"; exit 2
fi
# Certificate authorities this machine added locally (a network that inspects TLS has its own) go
# into the root as well: the root reaches the same servers through the same network, and a fresh
# machine on that network would have them too. Nothing of the project is installed by this.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot_run update-ca-certificates >> "$out/base.log" 2>&1
fi
git clone -q --branch main "$here" "$root/root/project" || exit 2
echo "   commit $(git -C "$root/root/project" log -1 --format='%h %s')"
echo "   $(( $(date +%s) - start )) s"

echo "== ./test.sh"
t0=$(date +%s)
chroot_run bash -c 'cd /root/project && ./test.sh' 2>&1 | tee "$out/test.log" | sed -u 's/^/   /'
test_rc=${PIPESTATUS[0]}
test_s=$(( $(date +%s) - t0 ))
echo "test.sh: exit code $test_rc after $test_s s ($(( (test_s + 59) / 60 )) min) on ${cores:-$(nproc)} cores"
# The steps as test.sh measured them (tools/times.sh).
if [ -s "$root/root/project/build/times" ]; then
  cp "$root/root/project/build/times" "$out/test-times"
  awk '{ n = $NF; $NF = ""; sub(/ $/, ""); printf "   %-16s %6d s\n", $0, n; sum += n }
       END { printf "   %-16s %6d s\n", "in all", sum }' "$out/test-times"
fi
# What it took on disk: the README says what a machine needs.
size() { du -sxch "$@" 2>/dev/null | tail -n 1 | cut -f1; }
b=$root/root/project/build
echo "   disk: the root $(size "$root"), of which the build folder $(size "$b") (Wine prefixes" \
     "$(size "$b"/wineprefix*), programs $(size "$b/bin")) and apt's cache $(size "$root/var/cache/apt")"

echo "== ./run.sh"
t0=$(date +%s)
# run.sh names the display it started. A display without a window manager shows the program's
# caption only when Wine draws it itself, which run.sh asks for on a display of its own.
chroot_run bash -c "cd /root/project && setsid ./run.sh > /root/run.log 2>&1 &"
# Asks tests/window_check.cpp a question about the program's display and prefix.
window_check() {  # <argument>
  chroot_run bash -c "cd /root/project && DISPLAY=$display WINEPREFIX=/root/project/build/wineprefix-run \
    build/wine-run.sh build/bin/window_check.exe $(printf '%q' "$1")"
}
# The program has started once run.sh says so; it must still be up a minute later.
run_rc=1
buttons_rc=1
started=
# run.sh was started in the background and may not be visible yet: its absence counts only once it
# was seen, or after half a minute.
seen=
for i in $(seq 1200); do
  if grep -q '^run: varo.exe' "$root/root/run.log" 2>/dev/null; then started=1; break; fi
  if in_root run.sh; then seen=1; elif [ -n "$seen" ] || [ "$i" -gt 30 ]; then break; fi
  sleep 1
done
if [ -n "$started" ]; then
  display=$(sed -n 's/^run: varo.exe in .*, display \(:[0-9]*\))$/\1/p' "$root/root/run.log")
  echo "run.sh: the program started after $(( $(date +%s) - t0 )) s, on display $display"
  sleep 60
  window_check 'Orvessa Ruduvuvaduvuru' && run_rc=0
  window_check --caption-buttons && buttons_rc=0
  # The root's display is reached from here through its abstract socket, which file-system roots share.
  DISPLAY=$display xwd -root -silent -out "$out/run.xwd" && /usr/bin/convert "xwd:$out/run.xwd" "$out/run.png" \
    && rm -f "$out/run.xwd" && echo "run.sh: screenshot in $out/run.png"
fi
cp "$root/root/run.log" "$out/run.log" 2>/dev/null
if [ $run_rc = 0 ]; then
  echo "run.sh: passed, the main window is there a minute after the program started"
else
  echo "run.sh: FAILED, no main window a minute after the start (or the program never started)"
fi
[ -z "$started" ] || [ $buttons_rc = 0 ] || echo "run.sh: FAILED, the window's caption buttons show letters"
tail -n 8 "$out/run.log"

echo "== total $(( $(date +%s) - start )) s; logs in $out"
[ $test_rc = 0 ] && [ $run_rc = 0 ] && [ $buttons_rc = 0 ]
