#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install.sh
scripts/build.sh

echo "== native tests"
ctest --test-dir build/native --output-on-failure -j "$jobs"

echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTOVEL_SANITIZE=ON -DTOVEL_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE e2e

if [ -d tests/web ] && ls tests/web/*.test.mjs >/dev/null 2>&1; then
  echo "== page unit tests"
  node --test tests/web/
fi
if [ -d tests/e2e ] && ls tests/e2e/*.test.mjs >/dev/null 2>&1; then
  echo "== end-to-end tests in headless Chromium"
  node --test --test-concurrency=1 tests/e2e/
fi
