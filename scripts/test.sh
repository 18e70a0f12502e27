#!/usr/bin/env bash
# Installs what is needed, builds everything from scratch and runs every test; then builds the tests again
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs those that don't start the browser, where any
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$(nproc)")

# The browser's own processes are not built with the sanitizers, so the tests that start it stay out.
sanitized="$build/sanitize"
cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON
cmake --build "$sanitized" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$sanitized" && ctest --output-on-failure --no-tests=error -j"$(nproc)" -LE 'browser|webengine')
