#!/bin/bash
# A MariaDB server of the build's own for the database tests, reached by the 32-bit ODBC driver
# under Wine. Everything lives in <build>/mariadb: data folder, socket, pid file, error log, port.
#
#   tools/mariadb.sh start <build>   fresh data folder, server on 127.0.0.1 at a free port, fixture
#                                    database loaded; prints "started", or "running" when a server of
#                                    this build already answers (it is then used as it is)
#   tools/mariadb.sh stop <build>    ends the server whose pid the start wrote
#
# <build>/odbc/odbcinst.ini registers the 32-bit driver under the name the label program asks for;
# tests take ODBCSYSINI=<build>/odbc and the port from <build>/mariadb/port (test.sh exports both).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:?usage: mariadb.sh start|stop <build>}
B=$(mkdir -p "${2:?usage: mariadb.sh start|stop <build>}" && cd "$2" && pwd)
D=$B/mariadb
PATH=$PATH:/usr/sbin
driver=/usr/lib/i386-linux-gnu/odbc/libmaodbc.so

# A socket path must fit into 108 bytes; a deep build folder keeps its socket in /tmp instead.
sock_path() {
  if [ -f "$D/socket" ]; then cat "$D/socket"; return; fi
  local s=$D/mysqld.sock
  if [ ${#s} -gt 100 ]; then s=$(mktemp -d /tmp/varo-db.XXXXXX)/mysqld.sock; fi
  echo "$s" > "$D/socket"
  echo "$s"
}

server_alive() {
  [ -f "$D/mysqld.pid" ] && kill -0 "$(cat "$D/mysqld.pid")" 2>/dev/null
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  mkdir -p "$D" "$B/odbc"
  cat > "$B/odbc/odbcinst.ini" <<INI
[MySQL ODBC 5.1 Driver]
Description=MariaDB Connector/ODBC, 32-bit, under the name the label program uses
Driver=$driver
Threading=0
INI
  if server_alive && mariadb-admin --no-defaults --socket="$(sock_path)" -uroot ping >/dev/null 2>&1; then
    echo running
    return
  fi
  rm -rf "$D/data" "$D/mysqld.pid" "$D/port" "$D/socket"
  local sock
  sock=$(sock_path)
  rm -f "$sock"
  mariadb-install-db --no-defaults --datadir="$D/data" --user="$(id -un)" --auth-root-authentication-method=normal \
    --skip-test-db >"$D/install.log" 2>&1 || { cat "$D/install.log" >&2; exit 1; }

  local attempt port i
  for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    port_in_use "$port" && continue
    mariadbd --no-defaults --datadir="$D/data" --socket="$sock" --pid-file="$D/mysqld.pid" --port="$port" \
      --bind-address=127.0.0.1 --skip-name-resolve --user="$(id -un)" --log-error="$D/err.log" \
      </dev/null >/dev/null 2>&1 &
    local pid=$!
    for i in $(seq 300); do
      mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
      echo "$pid" > "$D/mysqld.pid"
      echo "$port" > "$D/port"
      if ! mariadb --no-defaults --socket="$sock" -uroot --default-character-set=utf8mb4 \
          < "$here/tests/fixtures/label_queue.sql"; then
        stop
        echo "mariadb: the fixture database did not load" >&2
        exit 1
      fi
      echo started
      return
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "mariadb: the server did not start, see $D/err.log" >&2
  exit 1
}

stop() {
  server_alive || return 0
  local pid
  pid=$(cat "$D/mysqld.pid")
  kill "$pid" 2>/dev/null || true
  local i
  for i in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  rm -f "$D/mysqld.pid"
  # A socket folder of its own in /tmp goes with the server.
  local sock
  sock=$(sock_path)
  case $sock in
    /tmp/varo-db.*) rm -rf "$(dirname "$sock")" ;;
  esac
  rm -f "$D/socket"
}

case $cmd in
  start) start ;;
  stop) stop ;;
  *) echo "usage: mariadb.sh start|stop <build>" >&2; exit 2 ;;
esac
