#!/usr/bin/env bash
# Configures a build folder once: Ninja, and every compile through ccache, which keeps
# its results in the user's cache (~/.cache/ccache) so that a fresh clone, or a build
# folder made anew, compiles only what changed. Usage: configure.sh FOLDER [CMAKE_ARGS...]
# A folder configured earlier for another generator is configured anew; the data the
# benchmarks made in it stays.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
shift
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
fi
