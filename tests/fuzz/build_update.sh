#!/usr/bin/env bash
# Builds the updater's fuzz targets with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (not part of CI): the manifest reader, the tar unpacker's entry rules and the delta reader. Run one
# with, for example:
#   tests/fuzz/build_update.sh && build/fuzz-update/delta_fuzz -max_total_time=300 build/fuzz-update/corpus-delta
# A crashing input is written to the current folder; keep it under tests/fuzz/crashers/.
# Needs clang-16: clang 14 cannot compile libstdc++'s std::expected. Clang 16 can, but still reports
# concepts at the older level that the header checks, so the check is told the truth.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Clang 16 is only needed here, so the project's package list leaves it out.
if ! command -v clang++-16 >/dev/null 2>&1; then
  echo "needs clang-16 and libclang-rt-16-dev: apt-get install clang-16 libclang-rt-16-dev" >&2
  exit 1
fi
out=build/fuzz-update
mkdir -p "$out/objects"
flags="-std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -g -O1 -Ihost -Itools/update-delta $(pkg-config --cflags libcurl libsodium libarchive zlib)"
libs="$(pkg-config --libs libcurl libsodium libarchive zlib)"
objects=()
for source in host/base64.cpp host/log_line.cpp host/update/*.cpp tools/update-delta/delta_writer.cpp; do
  object="$out/objects/$(basename "$source" .cpp).o"
  clang++-16 $flags -fsanitize=fuzzer-no-link -c "$source" -o "$object"
  objects+=("$object")
done
for target in manifest_fuzz tar_entry_fuzz delta_fuzz; do
  clang++-16 $flags -fsanitize=fuzzer "tests/fuzz/$target.cpp" "${objects[@]}" $libs -o "$out/$target"
  mkdir -p "$out/corpus-${target%_fuzz}"
done
# A few seeds in each corpus: a manifest, a small bundle as a tar, and a delta index with its data.
python3 - "$out" <<'PY'
import io, json, sys, tarfile
out = sys.argv[1]
json.dump({"version": "1.3.6", "url": "https://example.org/a.tar.gz", "size": 10, "signature2": "c2ln",
           "notes": "n", "date": "2024-05-01T12:00:00Z", "changelog": [{"version": "1.3.5", "notes": "o"}],
           "deltas": [{"from": "1.3.5", "url": "https://example.org/d", "size": 5, "signature2": "ZA=="}]},
          open(out + "/corpus-manifest/seed.json", "w"))
tar = io.BytesIO()
with tarfile.open(fileobj=tar, mode="w", format=tarfile.PAX_FORMAT) as t:
    for name, kind, extra in [("Tovel.app", tarfile.DIRTYPE, ""), ("Tovel.app/Contents/Info.plist", tarfile.REGTYPE, "1.3.6"),
                              ("Tovel.app/Contents/current", tarfile.SYMTYPE, "Info.plist"),
                              ("Tovel.app/Contents/hard", tarfile.LNKTYPE, "Tovel.app/Contents/Info.plist")]:
        info = tarfile.TarInfo(name)
        info.type = kind
        if kind in (tarfile.SYMTYPE, tarfile.LNKTYPE):
            info.linkname = extra
        data = extra.encode() if kind == tarfile.REGTYPE else b""
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
open(out + "/corpus-tar_entry/seed.tar", "wb").write(tar.getvalue())
# The patched file comes first: a built file whose digest does not match ends the build.
index = {"from": "1.3.5", "version": "1.3.6", "entries": [
    {"path": "Contents/MacOS/tovel", "mode": 493, "size": 4, "sha256": "0" * 64, "from": "Contents/MacOS/tovel", "data": 12},
    {"path": "Contents", "dir": True}, {"path": "Contents/l", "link": "Info.plist"},
    {"path": "Contents/Info.plist", "mode": 420, "size": 20, "sha256": "0" * 64, "from": "Contents/Info.plist"}]}
open(out + "/corpus-delta/seed", "wb").write(json.dumps(index).encode() + b"\0" + bytes([1, 3, 3]) + b"\x63\x60\x00\x63\x00\x00\x03\x00\x00")
PY
echo "built $out/manifest_fuzz $out/tar_entry_fuzz $out/delta_fuzz"
