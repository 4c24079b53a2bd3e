#!/usr/bin/env bash
# Builds everything: the engine's WebAssembly script, the page folder, then the native tree
# (core, tools, tests, benchmarks and the desktop host, which embeds the page folder).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

if [ -x wasm/build.sh ]; then wasm/build.sh; fi
if [ -f web/build.mjs ]; then node web/build.mjs; fi

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build/native -j "$jobs"
