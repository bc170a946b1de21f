#!/usr/bin/env bash
# A private MariaDB server for the suite: data in a folder of its own, loopback
# only, gbk as the server's character set, root with the DbPassword setting.
# Table names are case-insensitive (lower_case_table_names=1), as on the
# workstations' servers: the program's statements spell them both ways.
#   scripts/db.sh start DIR [PORT]   start (initialise DIR on first use); prints the port
#   scripts/db.sh stop DIR           stop the server of DIR
#   scripts/db.sh status DIR         "running PORT" or "stopped" (exit 1)
# The password is $TAVIMO_DB_PASSWORD, else the program's default setting.
# The buffer pool is $TAVIMO_DB_BUFFER_POOL, else 256M: the suite's many small
# databases stay in memory. Benchmarks measure on a workstation's server, which
# keeps MariaDB's default of 128M (bench/scale.sh starts its server so).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|status DIR [PORT]" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
password=${TAVIMO_DB_PASSWORD:-'tvn#kqw_ZRT%'}

find_mariadbd() {
  for p in /usr/sbin/mariadbd /usr/sbin/mysqld /usr/bin/mariadbd; do
    [ -x "$p" ] && { echo "$p"; return; }
  done
  command -v mariadbd || command -v mysqld || { echo "mariadbd not found" >&2; exit 1; }
}

free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

running() {
  [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null
}

stop_pid() {  # pid: asks the server to end, waits, then ends it by force
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 120); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.25; done
  kill -9 "$1" 2>/dev/null || true
}

client() {
  mariadb --no-defaults --protocol=socket --socket="$dir/sock" -uroot "$@"
}

case "$cmd" in
start)
  if running; then
    echo "$(cat "$dir/port")"
    exit 0
  fi
  port=${3:-$(free_port)}
  fresh=0
  if [ ! -d "$dir/data/mysql" ]; then
    fresh=1
    mkdir -p "$dir/data"
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" --lower-case-table-names=1 \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; exit 1; }
  fi
  mkdir -p "$dir/tmp"
  "$(find_mariadbd)" --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$dir/sock" --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/pid" \
    --log-error="$dir/error.log" --skip-name-resolve --character-set-server=gbk \
    --collation-server=gbk_chinese_ci --lower-case-table-names=1 --skip-log-bin --max-allowed-packet=64M \
    --innodb-buffer-pool-size="${TAVIMO_DB_BUFFER_POOL:-256M}" --innodb-flush-log-at-trx-commit=2 >/dev/null 2>&1 &
  # The server writes its pid file only once it is up; the launch pid lets a
  # stop right after a failed or slow start find it all the same.
  echo $! >"$dir/launch.pid"
  echo "$port" >"$dir/port"
  for _ in $(seq 1 120); do
    if [ -S "$dir/sock" ] && (client -e "select 1" >/dev/null 2>&1 || client -p"$password" -e "select 1" >/dev/null 2>&1); then
      break
    fi
    sleep 0.25
  done
  if [ "$fresh" = 1 ]; then
    # root@localhost and root@127.0.0.1 are separate accounts: both get the password.
    client <<SQL
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED BY '${password//\'/\'\'}';
ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '${password//\'/\'\'}';
ALTER USER IF EXISTS 'root'@'::1' IDENTIFIED BY '${password//\'/\'\'}';
FLUSH PRIVILEGES;
SQL
  fi
  client -p"$password" -e "select 1" >/dev/null 2>&1 || { echo "server did not start; see $dir/error.log" >&2; tail -20 "$dir/error.log" >&2; exit 1; }
  echo "$port"
  ;;
stop)
  if running; then
    stop_pid "$(cat "$dir/pid")"
  fi
  # A server that never got as far as its pid file, by the pid it was launched with.
  if [ -f "$dir/launch.pid" ]; then
    lpid=$(cat "$dir/launch.pid")
    # Only while that pid is still this folder's server (pids are reused).
    if { tr '\0' ' ' <"/proc/$lpid/cmdline"; } 2>/dev/null | grep -qF -- "--datadir=$dir/data "; then
      stop_pid "$lpid"
    fi
  fi
  rm -f "$dir/pid" "$dir/launch.pid"
  ;;
status)
  if running; then echo "running $(cat "$dir/port")"; else echo "stopped"; exit 1; fi
  ;;
*)
  echo "usage: $0 start|stop|status DIR [PORT]" >&2; exit 2 ;;
esac
