#!/usr/bin/env bash
# The checks CI runs after the tests: the sources are formatted, every layer stays in
# its place, the code builds without a single warning, and every test passes again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Quick when nothing changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" clang-format
cd "$root"

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

echo "== strict build with sanitizers"
build="$root/build-check"
. "$root/scripts/ccache-env.sh"
# The benchmarks are built and warned about in build/; here they would only cost time.
"$root/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DQUILLORY_STRICT=ON \
  -DQUILLORY_SANITIZE=ON -DQUILLORY_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)"

echo "== tests under the sanitizers"
cd "$build"
# Leaks are not checked: Qt keeps allocations until the process ends.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 --parallel "$(nproc)"
