#!/usr/bin/env bash
# Types 100 entries into the real program with xdotool and listens on the accessibility
# bus to what a screen reader is told (bench/type_entries.py says what it checks):
#
#   bench/type_entries.sh [ENTRIES]
#
# ENTRIES is the journal it starts from: 0 (the default) is a new data file, 1000000 a
# copy of the benchmarks' journal of 10^6 entries. It runs on a private X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
entries="${1:-0}"
"$root/scripts/deps.sh" xvfb xauth xdotool python3-pyatspi python3-gi at-spi2-core dbus
"$root/scripts/build.sh" quillory quillory-mkdata bench_entry

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/build/quillory" "$work/"
if [ "$entries" -gt 0 ]; then
  # The benchmark makes the journal on its first run and keeps it in the build folder.
  "$root/build/bench/bench_entry" "$entries" >/dev/null 2>&1 || true
  cp "$root/build/bench/bench-data/journal-$entries.hdb" "$work/data.hdb"
else
  "$root/build/tools/quillory-mkdata" "$work/data.hdb" >/dev/null
fi
python3 - "$work/data.hdb" <<'PY'
import subprocess, sys, os
names = {"tb_buy": "面粉 大米 食用油 白糖 鸡蛋 酱油 大豆 花生 粗盐 芝麻",
         "tb_sell": "馒头 包子 花卷 油条 豆浆 烧饼 粽子 米糕 春卷 凉皮"}
key = os.environ.get("QUILLORY_DB_KEY", "qvm2046").replace("'", "''")
sql = f"PRAGMA key = '{key}';\n" + "".join(
    f"INSERT INTO {t} VALUES ('{n}');\n" for t, ns in names.items() for n in ns.split())
subprocess.run(["sqlcipher", sys.argv[1]], input=sql, text=True, check=True,
               stdout=subprocess.DEVNULL)
PY

export QUILLORY_SESSION=1
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  /usr/bin/python3 "$1" "$2"' _ "$root/bench/type_entries.py" "$work" 2> >(grep -v "Failed to set fd limit" >&2)
