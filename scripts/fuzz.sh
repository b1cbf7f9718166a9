#!/usr/bin/env bash
# Fuzzes "restore from these bytes" (tests/fuzz/fuzz_restore.cpp), or with TARGET fuzz_bill
# "read these bytes as a bill" (tests/fuzz/fuzz_bill.cpp), with libFuzzer for a set time:
#   scripts/fuzz.sh [SECONDS [TARGET]]      (default 600 s, fuzz_restore)
# It starts from the corpus kept in tests/fuzz/corpus (tests/fuzz/bills for bills), works
# in build-fuzz/corpus-TARGET, and says how many inputs it ran; an input that crashes it is
# left in build-fuzz/ as crash-*. Inputs worth keeping go into the repository's corpus with
#   build-fuzz/tests/fuzz/TARGET -merge=1 tests/fuzz/corpus build-fuzz/corpus-TARGET
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
target="${2:-fuzz_restore}"
case "$target" in
  fuzz_restore) kept="$root/tests/fuzz/corpus" ;;
  fuzz_bill) kept="$root/tests/fuzz/bills" ;;
  *) echo "no fuzz target $target (fuzz_restore, fuzz_bill)" >&2; exit 2 ;;
esac
"$root/scripts/deps.sh" clang-14 libclang-rt-14-dev
build="$root/build-fuzz"
. "$root/scripts/ccache-env.sh"
CC=clang-14 CXX=clang++-14 "$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLORY_FUZZ=ON -DQUILLORY_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" --target "$target"
mkdir -p "$build/corpus-$target"
cd "$build"
export ASAN_OPTIONS=detect_leaks=0
"$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
  -print_final_stats=1 "$build/corpus-$target" "$kept"
