#!/usr/bin/env bash
# Kills Quillory's data work with SIGKILL at random moments on a journal of 10^6 entries:
# during a restore, during the safety copy before an initialisation and during the wipe
# itself; then on a file that another program left in WAL mode with its last entries only
# in data.hdb-wal, during a password change (which copies the file) and an initialisation.
# After each kill a start must find the file whole (integrity_check ok), the journal
# either as it was or as the operation left it (rows and exact cents, the log's entries
# included), no temporary file left, and a safety copy of a wiped file that holds it all.
#
#   bench/kill_during_writes.sh [ROUNDS]      (after ./scripts/build.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
worker="$root/build/bench/fault_worker"
rounds="${1:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

big="$("$worker" make 1000000)"
cp "$big" "$work/source.hdb"
stats() { "$worker" check "$1" | sed 's/ left=.*//'; }
expected_full="$(stats "$work/source.hdb")"
echo "journal: $expected_full"
# With 3 entries of 1.00 more, kept in the log.
expected_wal="$(echo "$expected_full" | awk '{ split($2, r, "="); split($3, c, "=");
  printf "%s rows=%.0f cents=%.0f", $1, r[2] + 3, c[2] + 300 }')"
fail=0

password="" # the logon password the file may have by now
judge() { # what, data file, allowed states...
  local what="$1" data="$2"; shift 2
  local found; found="$("$worker" check "$data" $password)"
  local state="${found% left=*}" left="${found##* left=}"
  local ok=0
  for s in "$@"; do [ "$state" = "$s" ] && ok=1; done
  [ "$left" = 0 ] || ok=0
  local copies; copies="$( (find "$(dirname "$data")/backups" -name '*.hdb' 2>/dev/null || true) | wc -l)"
  printf '%-8s %s  %s safety-copies=%s (killed after %s ms)\n' "$what" \
    "$([ $ok = 1 ] && echo ok || echo FAULT)" "$found" "$copies" "$delay"
  [ $ok = 1 ] || fail=1
}

delay=0
run_and_kill() { # delay in ms, command...
  delay="$1"; shift
  "$@" > "$work/out" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do grep -q ready "$work/out" 2>/dev/null && break; sleep 0.05; done
  sleep "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for r in $(seq "$rounds"); do
  # Restore: the data file is a small one, the source the big journal; a kill leaves one.
  rm -rf "$work/prog"; mkdir "$work/prog"
  "$root/build/tools/quillory-mkdata" "$work/prog/data.hdb" > /dev/null
  small="$(stats "$work/prog/data.hdb")"
  run_and_kill $((RANDOM % 3000)) "$worker" restore "$work/prog/data.hdb" "$work/source.hdb"
  judge restore "$work/prog/data.hdb" "$small" "$expected_full"

  # Initialisation: first the safety copy, then the wipe; early kills hit the copy.
  rm -rf "$work/prog"; mkdir "$work/prog"
  cp "$work/source.hdb" "$work/prog/data.hdb"
  empty="integrity=ok rows=0 cents=0"
  # Odd rounds kill early (the copy, the wipe's first pages), even ones anywhere.
  run_and_kill $(( r % 2 ? RANDOM % 300 : RANDOM % 8000 )) "$worker" wipe "$work/prog/data.hdb"
  judge wipe "$work/prog/data.hdb" "$expected_full" "$empty"

  # Another program put the file in WAL mode, added 3 entries and died before a checkpoint.
  # A password change copies the file: killed anywhere, no entry of the log is lost.
  rm -rf "$work/prog"; mkdir "$work/prog"
  cp "$work/source.hdb" "$work/prog/data.hdb"
  "$worker" wal "$work/prog/data.hdb" 3
  password="pw$r"
  run_and_kill $((RANDOM % 4000)) "$worker" password "$work/prog/data.hdb" "$password"
  judge password "$work/prog/data.hdb" "$expected_wal"
  password=""

  # The same file wiped: the safety copy made first holds the log's entries too.
  rm -rf "$work/prog"; mkdir "$work/prog"
  cp "$work/source.hdb" "$work/prog/data.hdb"
  "$worker" wal "$work/prog/data.hdb" 3
  run_and_kill $(( r % 2 ? RANDOM % 300 : RANDOM % 8000 )) "$worker" wipe "$work/prog/data.hdb"
  judge wal-wipe "$work/prog/data.hdb" "$expected_wal" "$empty"
  if [ "$(stats "$work/prog/data.hdb")" = "$empty" ]; then
    copy="$(find "$work/prog/backups" -name 'data-*-init.hdb' | head -1)"
    if [ "$(stats "$copy")" != "$expected_wal" ]; then
      echo "wal-wipe FAULT: the safety copy holds $(stats "$copy")"; fail=1
    fi
  fi
done
exit $fail
