#!/usr/bin/env bash
# Kills Quillory's data work with SIGKILL at random moments on a journal of 10^6 entries:
# during a restore, during the safety copy before an initialisation and during the wipe
# itself. After each kill a start must find the file whole (integrity_check ok), the
# journal either as it was or as the operation left it (rows and exact cents), and no
# temporary file left.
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
fail=0

judge() { # what, data file, allowed states...
  local what="$1" data="$2"; shift 2
  local found; found="$("$worker" check "$data")"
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
done
exit $fail
