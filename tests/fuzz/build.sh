#!/usr/bin/env bash
# Builds the engine's fuzz target with clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (not part of CI). Run it with, for example:
#   tests/fuzz/build.sh && build/fuzz/request_fuzz -max_total_time=300 build/fuzz/corpus
# A crashing input is written to the current folder; keep it under tests/fuzz/crashers/.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$out" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=Debug -DTOVEL_HOST=OFF -DTOVEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags -fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$out" --target tovel_core -j "$(nproc)"
# The sampling functions join the target once the engine declares them.
extra=""
if grep -q "areaGrid" core/include/tovel/engine.hpp; then extra="-DTOVEL_FUZZ_SAMPLING"; fi
clang++-14 -std=c++20 $flags -fsanitize=fuzzer $extra -Icore/include -Icore/src tests/fuzz/request_fuzz.cpp \
  "$out/core/libtovel_core.a" -o "$out/request_fuzz"
mkdir -p "$out/corpus"
echo "built $out/request_fuzz"
