#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program. When config.ini
# names no database server, a private MariaDB is started under the user's data
# folder and a demonstration unit database is created in it; the bureau
# simulator is started likewise when no gateway address is configured, serving
# the demonstration accounts of tools/bureau/fixtures.
#
#   scripts/run.sh [--kind realestate|construction|agent|insurer]
#
# The kind chooses the demonstration unit (default: realestate), each in a
# database of its own. A new unit is made by the program's own creation routine
# and is empty: at its first start the program asks for the net-tax identity
# and fetches the whole unit from the bureau (the account to type is printed
# below). The program gets the six start fields the launcher would pass and
# opens at its login dialog, as a user's start does ("帮助" there shows the
# first-use login). No password is written to a file by this script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

kind=realestate
while [ $# -gt 0 ]; do
  case "$1" in
    --kind) kind=${2:-}; shift 2 || { echo "--kind needs a value" >&2; exit 2; } ;;
    --kind=*) kind=${1#--kind=}; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
case "$kind" in
  realestate) dbname=bdcjzy; unitname="样板房地产开发有限公司（演示）" ;;
  construction) dbname=demo_construction; unitname="样板建筑工程有限公司（演示）" ;;
  agent) dbname=demo_agent; unitname="样板代征服务中心（演示）" ;;
  insurer) dbname=demo_insurer; unitname="样板财产保险有限公司（演示）" ;;
  *) echo "--kind: one of realestate, construction, agent, insurer" >&2; exit 2 ;;
esac
account="demo-$kind"

scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

bin="$root/build/bin"
config="$bin/config.ini"
data=${XDG_DATA_HOME:-$HOME/.local/share}/tavimo
export TAVIMO_DB_PASSWORD=${TAVIMO_DB_PASSWORD:-'tvn#kqw_ZRT%'}

ini_get() {  # section key: the value in config.ini, empty when missing
  [ -f "$config" ] || return 0
  python3 - "$config" "$1" "$2" <<'PY'
import sys
path, section, key = sys.argv[1:]
cur = None
for raw in open(path, encoding="gbk", errors="replace"):
    line = raw.strip()
    if line.startswith("[") and line.endswith("]"):
        cur = line[1:-1].strip().lower()
    elif cur == section.lower() and "=" in line:
        k, v = line.split("=", 1)
        if k.strip().lower() == key.lower():
            print(v.strip()); break
PY
}

host=$(ini_get DATEBASE_1 IPAddress)
if [ -z "$host" ] || [ "$(ini_get DATEBASE_1 Private)" = 1 ]; then
  echo "No database server configured: using the private one in $data/db"
  port=$(scripts/db.sh start "$data/db" "$(ini_get DATEBASE_1 DBPort)" | tail -n 1)
  host=127.0.0.1
  # config.ini is GBK. Only the keys of the demonstration unit are set; every
  # other key (a backup folder, another unit's settings) stays as it was.
  python3 - "$config" "$port" "$dbname" "$unitname" <<'PY'
import os, sys
path, port, dbname, unitname = sys.argv[1:]
owned = {
    "SERVER_COUNT": {"COUNT": "1"},
    "DATEBASE_1": {"IPAddress": "127.0.0.1", "DBPort": port, "DBName": dbname,
                   "datasource": "BDCJZY_DataSousce_" + dbname, "Private": "1"},
    "DATABASE_DWMC": {"DATEBASE_1": unitname},
    "general": {"autoUpgrade": "0"},
}
lines = open(path, encoding="gbk", errors="replace").read().splitlines() if os.path.exists(path) else []
out, section, done = [], None, set()
def flush(sec):
    for k, v in owned.get(sec, {}).items():
        if (sec, k.lower()) not in done:
            out.append("%s=%s" % (k, v)); done.add((sec, k.lower()))
for raw in lines:
    line = raw.strip()
    if line.startswith("[") and line.endswith("]"):
        if section is not None:
            flush(section)
        section = next((s for s in owned if s.lower() == line[1:-1].strip().lower()), line[1:-1].strip())
        out.append(raw); continue
    if section in owned and "=" in line:
        key = line.split("=", 1)[0].strip()
        match = next((k for k in owned[section] if k.lower() == key.lower()), None)
        if match:
            out.append("%s=%s" % (key, owned[section][match])); done.add((section, match.lower())); continue
    out.append(raw)
if section is not None:
    flush(section)
for sec in owned:
    if any((sec, k.lower()) not in done for k in owned[sec]):
        out.append(""); out.append("[%s]" % sec); flush(sec)
open(path, "wb").write(("\r\n".join(out) + "\r\n").encode("gbk"))
PY
  # The program's own creation routine (tables, base rows, a new unit's
  # settings), as the unit database form runs it; nothing when it exists. The
  # unit stays empty until its first start fetches it from the bureau.
  "$bin/newunit" 127.0.0.1 "$port" "$dbname"
else
  port=$(ini_get DATEBASE_1 DBPort)
  dbname=$(ini_get DATEBASE_1 DBName)
  account=""
fi

if [ -x "$bin/bureau-sim" ] && [ -z "${TAVIMO_GATEWAY:-}" ]; then
  if ! pgrep -f "bureau-sim --port 2048" >/dev/null 2>&1; then
    echo "Starting the bureau simulator on 127.0.0.1:2048 (the address perigate.ini names)"
    mkdir -p "$data/bureau"
    "$bin/bureau-sim" --port 2048 --fixtures "$root/tools/bureau/fixtures" --state "$data/bureau/state.jsonl" \
      --log "$data/bureau/requests.log" >"$data/bureau/sim.out" 2>&1 &
  fi
fi
if [ -n "$account" ]; then
  echo "Demonstration unit: $unitname (database $dbname)."
  echo "A new unit asks at its first start for the net-tax identity: user $account, password demo."
  echo "Then log in as admin (see README), create a role and an operator, and log in as that operator."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program under Xvfb on :99"
  if ! pgrep -f "Xvfb :99" >/dev/null 2>&1; then
    Xvfb :99 -screen 0 1280x800x24 >/dev/null 2>&1 &
    sleep 1
  fi
  export DISPLAY=:99
fi

cd "$bin"
echo "Starting tavimoplus for unit DATEBASE_1 (database ${dbname:-bdcjzy} on $host:$port)"
exec ./tavimoplus "DATEBASE_1,$(ini_get DATABASE_DWMC DATEBASE_1),$host,$port,${dbname:-bdcjzy},BDCJZY_DataSousce_${dbname:-bdcjzy}"
