#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the fuzz targets
# for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export QT_QPA_PLATFORM=offscreen

scripts/setup.sh build
scripts/setup.sh build-asan -DTERVALO_SANITIZE=ON -DTERVALO_BUILD_BENCH=OFF
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_FUZZ=ON -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF
fuzz_targets=$(cmake --build build-fuzz --target help | sed -n 's/^\([a-z_]*_fuzz\):.*/\1/p')
[ -z "$fuzz_targets" ] || cmake --build build-fuzz --target $fuzz_targets

status=0
echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j2 --timeout 300) || status=1

echo "== fuzz targets, 20 s each"
for fuzzer in build-fuzz/bin/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  corpus=$(mktemp -d)
  "$fuzzer" -max_total_time=20 -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1 \
    && echo "$(basename "$fuzzer"): no crash" \
    || { echo "$(basename "$fuzzer"): FAILED"; tail -n 40 "$corpus.log"; status=1; }
  rm -rf "$corpus" "$corpus.log"
done

echo "== tests"
(cd build && ctest --output-on-failure -j2 --timeout 300) || status=1
exit $status
