#!/usr/bin/env bash
# The whole fault loop: every write operation of the program with the disk failing at each
# of its writes, syncs, truncates, renames and links in turn, once and for ever after, with
# ENOSPC and with EIO. Prints the number of fault points and failures per operation; the
# test fault_loop runs a sample of the same. Extra arguments go to fault_loop
# (--ops add,restore, --jobs 4).
#
#   bench/fault_loop.sh [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" fault_loop fault_op quillory_faultfs
tests="$root/build/tests"
exec "$tests/fault_loop" --worker "$tests/fault_op" --faultfs "$tests/libquillory_faultfs.so" \
  --golden "$root/tests/golden" --jobs "$(nproc)" "$@"
