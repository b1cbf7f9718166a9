#!/usr/bin/env bash
# Builds the program alone when something changed and starts it. The build places a new
# data.hdb beside the executable unless one is there already.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" quillory
exec "$root/build/quillory" "$@"
