#!/usr/bin/env bash
# Builds Quillory when something changed and starts it. The build places a new
# data.hdb beside the executable unless one is there already.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
exec "$root/build/quillory" "$@"
