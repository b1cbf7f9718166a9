#!/usr/bin/env bash
# Fuzzes "restore from these bytes" (tests/fuzz/fuzz_restore.cpp) with libFuzzer for a set
# time: SECONDS (default 600). It starts from the corpus kept in tests/fuzz/corpus, works
# in build-fuzz/corpus, and says how many inputs it ran; an input that crashes it is left
# in build-fuzz/ as crash-*. Inputs worth keeping go into the repository's corpus with
#   build-fuzz/tests/fuzz/fuzz_restore -merge=1 tests/fuzz/corpus build-fuzz/corpus
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
"$root/scripts/deps.sh" clang-14 libclang-rt-14-dev
build="$root/build-fuzz"
. "$root/scripts/ccache-env.sh"
CC=clang-14 CXX=clang++-14 "$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLORY_FUZZ=ON -DQUILLORY_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" --target fuzz_restore
mkdir -p "$build/corpus"
cd "$build"
export ASAN_OPTIONS=detect_leaks=0
"$build/tests/fuzz/fuzz_restore" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
  -print_final_stats=1 "$build/corpus" "$root/tests/fuzz/corpus"
