#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program. When config.ini
# names no database server, a private MariaDB is started under the user's data
# folder and the unit database "bdcjzy" is created in it; the bureau simulator
# is started likewise when no gateway address is configured.
#
# The program gets the six start fields the launcher would pass and opens at
# its login dialog, as a user's start does ("帮助" there shows the first-use
# login). No password is written to the console or to a file by this script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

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
  # config.ini is GBK; these keys are ASCII except the unit's display name.
  python3 - "$config" "$port" <<'PY'
import sys
path, port = sys.argv[1:]
text = (
    "[SERVER_COUNT]\r\nCOUNT=1\r\n\r\n"
    "[DATEBASE_1]\r\nIPAddress=127.0.0.1\r\nDBPort=%s\r\nDBName=bdcjzy\r\n"
    "datasource=BDCJZY_DataSousce_bdcjzy\r\nPrivate=1\r\n\r\n"
    "[DATABASE_DWMC]\r\nDATEBASE_1=示例单位\r\n\r\n"
    "[general]\r\nautoUpgrade=0\r\n" % port
)
open(path, "wb").write(text.encode("gbk"))
PY
  dbname=bdcjzy
  sock=(--protocol=socket --socket="$data/db/sock")
  # The program's own creation routine (tables, base rows, a new unit's
  # settings), as the unit database form runs it; nothing when it exists.
  "$bin/newunit" 127.0.0.1 "$port" bdcjzy
  # A demonstration unit until a download from the bureau brings the real
  # identity: a real-estate unit (100/dwsx "01000") with the codes of the
  # bureau simulator's account "demo": tax office 33010000 (100/swjbm), own
  # local tax code 3301000001 (100/bdwdsbm) and enterprise code 330100000001
  # (100/dyqynm), all in the settings table's scrambled form, the row of its
  # menu list (100/bdkzkqx, filled by the structure check at every start) and
  # its own enterprise row. The unit creation has made the settings rows with
  # empty values, so the codes are written over them; a value counts as unset
  # when empty, the scrambled empty text or the scrambled "0" (what a failed
  # first download leaves), as the start-up initialisation reads them. The
  # three codes are written only together and only while all three are unset,
  # and the unit attribute only while it is unset: an identity already there
  # (from a download) is never replaced.
  mariadb --no-defaults "${sock[@]}" -uroot -p"$TAVIMO_DB_PASSWORD" --default-character-set=utf8mb4 bdcjzy <<'SQL'
SET SESSION sql_mode='';
BEGIN;
SELECT COUNT(*) INTO @codes_set FROM bm_xtqxkz WHERE MKBM=100
  AND BLBM IN ('swjbm','bdwdsbm','dyqynm') AND BLZ NOT IN ('','TGZFW._h_Vb(ja=','Z') FOR UPDATE;
INSERT INTO bm_xtqxkz(MKBM,BLBM,BLM,BLZ) VALUES (100,'swjbm','税务局编码','jFqr)d@{'),
  (100,'bdwdsbm','本单位地税编码','jFqr)d@{WX'), (100,'dyqynm','本单位对应地税企业内码','jFqr)d@{W3no')
  ON DUPLICATE KEY UPDATE BLZ=IF(@codes_set=0, VALUES(BLZ), BLZ);
INSERT INTO bm_xtqxkz(MKBM,BLBM,BLM,BLZ) VALUES (100,'dwsx','单位属性','Z[qM)')
  ON DUPLICATE KEY UPDATE BLZ=IF(BLZ IN ('','TGZFW._h_Vb(ja=','Z'), VALUES(BLZ), BLZ);
INSERT IGNORE INTO bm_xtqxkz(MKBM,BLBM,BLM,BLZ) VALUES (100,'bdkzkqx','不动产自开票权限','0');
INSERT INTO bdc_swdjzb(QYNM,NSRSBH,QYID,QYMC,MZHBJ)
  SELECT '330100000001','330100000000001','3301000001','示例单位',5 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM bdc_swdjzb WHERE MZHBJ=5);
COMMIT;
SQL
else
  port=$(ini_get DATEBASE_1 DBPort)
  dbname=$(ini_get DATEBASE_1 DBName)
fi

if [ -x "$bin/bureau-sim" ] && [ -z "${TAVIMO_GATEWAY:-}" ]; then
  if ! pgrep -f "bureau-sim --port 2048" >/dev/null 2>&1; then
    echo "Starting the bureau simulator on 127.0.0.1:2048 (the address perigate.ini names)"
    mkdir -p "$data/bureau"
    "$bin/bureau-sim" --port 2048 --log "$data/bureau/requests.log" >"$data/bureau/sim.out" 2>&1 &
  fi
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
