#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native tests (also under
# AddressSanitizer and UndefinedBehaviorSanitizer), the front-end's unit tests and type check, the
# browser tests and the desktop tests under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

jobs=$(nproc)
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== native tests under the sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORLUNE_SANITIZE=ON -DORLUNE_BUILD_UI=OFF -DORLUNE_BUILD_HOST=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L native

echo "== fuzzing the table readers (bounded)"
tests/fuzz/run.sh 20
