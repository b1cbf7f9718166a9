#!/usr/bin/env bash
# Builds the program alone when something changed and starts it on your own data file,
# outside the build folder, so that a clean rebuild (rm -rf build) never touches the books:
# ${XDG_DATA_HOME:-~/.local/share}/Quillory/data.hdb, made at the first start. Give another
# with --data FILE.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" quillory
data="${XDG_DATA_HOME:-$HOME/.local/share}/Quillory/data.hdb"
for a in "$@"; do
  case "$a" in --data|--data=*) data="" ;; esac
done
exec "$root/build/quillory" ${data:+--data "$data"} "$@"
