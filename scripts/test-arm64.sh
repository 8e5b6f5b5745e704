#!/usr/bin/env bash
# The arm64 stage of the test run (scripts/test.sh runs it last): builds the
# tree for arm64 (Debian 12, a Raspberry Pi's 64-bit system) with its tests
# and without benchmarks, runs the tests under qemu-user, which also makes
# the arm64 packages and checks them as the native ones are (lintian,
# installed into a scratch root, the programs run there), and compares the
# manual pages and the report (averlin.ReportIsTheNativeOne) with the native
# build's. Tests that cannot run under emulation carry the ctest label
# not-under-emulation and a second label "why: ..." beside it; they are
# counted and their reasons printed, not run. The packages are left in
# build-arm64/packages.
# Usage: scripts/test-arm64.sh [native-build-dir]   (build by default, made by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$root/${1:-build}
export QT_QPA_PLATFORM=offscreen
[ -x "$native/bin/averlin-report" ] || { echo "no native build in $native: run scripts/test.sh" >&2; exit 1; }

scripts/setup-arm64.sh build-arm64 -DTERVALO_BUILD_TESTS=ON -DTERVALO_BUILD_BENCH=OFF \
  -DTERVALO_NATIVE_BUILD="$native"

# The calls qemu lacks (emulation/), preloaded into every arm64 program the
# tests start; the machine's own programs find an empty library of the same
# name where their loader's $LIB points.
gaps=$root/build-arm64/emulation
own=$gaps/lib/$(gcc -print-multiarch)
mkdir -p "$own"
[ -f "$own/libtervalo_emulation_gaps.so" ] || cc -shared -o "$own/libtervalo_emulation_gaps.so" -x c /dev/null
export LD_PRELOAD="$gaps/\$LIB/libtervalo_emulation_gaps.so"

status=0
echo "== arm64: manual pages, made through the emulator, against the native ones"
pages=0
for page in "$native"/packaging/man/*.1.gz; do
  if cmp -s "$page" "build-arm64/packaging/man/$(basename "$page")"; then
    pages=$((pages + 1))
  else
    echo "FAIL: the arm64 $(basename "$page") is not the native one"
    status=1
  fi
done
[ "$(ls build-arm64/packaging/man/*.1.gz | wc -l)" -eq "$(ls "$native"/packaging/man/*.1.gz | wc -l)" ] || {
  echo "FAIL: the arm64 build has other manual pages than the native one"
  status=1
}
echo "$pages manual pages byte for byte the native ones"

echo "== arm64: tests under qemu-user"
log=$root/build-arm64/Testing/emulated.log
mkdir -p "$(dirname "$log")"
(cd build-arm64 && TERVALO_PACKAGES_OUT=$root/build-arm64/packages \
  ctest --output-on-failure -j2 --timeout 300 -LE '^not-under-emulation$') 2>&1 | tee "$log" || status=1
# "100% tests passed, 0 tests failed out of 1458"
read -r failed total < <(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
[ -n "${total:-}" ] || { echo "FAIL: ctest said nothing of its tests"; exit 1; }
skipped=$(grep -c '\*\*\*Skipped' "$log" || true)
held=$(cd build-arm64 && ctest -N -L '^not-under-emulation$' | sed -n 's/^Total Tests: //p')
echo "== arm64 under qemu-user: $total tests ran, $((total - failed - skipped)) passed, $failed failed," \
  "$skipped skipped by themselves (as natively), ${held:-0} labelled as not runnable under emulation"
(cd build-arm64 && ctest --print-labels) | sed -n 's/^ *\(why: .*\)$/\1/p' | while read -r reason; do
  echo "  $(cd build-arm64 && ctest -N -L "^$reason\$" | sed -n 's/^Total Tests: //p') not run: ${reason#why: }"
done
exit $status
