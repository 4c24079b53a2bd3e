#!/usr/bin/env bash
# Builds the page's engine script, build/wasm/engine.js: the core compiled to WebAssembly, embedded in
# one script with the JS glue of wasm/engine_glue.js. Skips the work when no input changed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/wasm
obj=$out/obj
mkdir -p "$obj"
# One build at a time (ctest may start this while another build of the same tree runs).
exec 9>"$out/.lock"
flock 9
# Debian's emcc needs acorn from the system's node modules at -O1 and above.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

sources=(core/src/*.cpp wasm/binding.cpp)
# Results must be bit-identical to the native build: no fused multiply-adds, no fast maths.
cflags=(-std=c++20 -O3 -ffp-contract=off -fno-fast-math -Wall -Wextra
  -Icore/include -Icore/src)
exports='_malloc,_free,_tovel_error,_tovel_lab,_tovel_nearest,_tovel_request_defaults,_tovel_convert,_tovel_area,_tovel_strokes'
ldflags=(-O3 -sMODULARIZE=1 -sEXPORT_NAME=createEngineModule -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web,worker,node -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0
  "-sEXPORTED_FUNCTIONS=$exports"
  "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8,stackSave,stackRestore")

stamp=$( {
  emcc --version 2>/dev/null | sed -n 1p
  echo "${cflags[*]} ${ldflags[*]}"
  sha256sum "${sources[@]}" core/include/tovel/*.hpp core/src/*.hpp \
    wasm/engine_glue.js wasm/build.sh data/palettes/tables.json scripts/gen_tables.py
} | sha256sum | cut -d' ' -f1)
if [ -f "$out/engine.js" ] && [ "$(cat "$out/engine.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "wasm: build/wasm/engine.js is up to date"
  exit 0
fi

echo "wasm: building build/wasm/engine.js"
python3 scripts/gen_tables.py cpp data/palettes/tables.json "$out/tables.cpp"
objects=()
pids=()
for src in "${sources[@]}" "$out/tables.cpp"; do
  o="$obj/$(echo "$src" | tr '/' '_').o"
  objects+=("$o")
  emcc "${cflags[@]}" -c "$src" -o "$o" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ "$failed" -ne 0 ]; then echo "wasm: compiling failed" >&2; exit 1; fi

emcc "${ldflags[@]}" "${objects[@]}" -o "$obj/module.js"
{
  echo "(function () {"
  cat "$obj/module.js"
  cat wasm/engine_glue.js
  echo "})();"
} > "$out/engine.js.tmp"
mv "$out/engine.js.tmp" "$out/engine.js"
# Node reads the script as CommonJS whatever the project's own package type.
echo '{"type": "commonjs"}' > "$out/package.json"
echo "$stamp" > "$out/engine.stamp"
echo "wasm: wrote build/wasm/engine.js ($(stat -c %s "$out/engine.js") bytes)"
