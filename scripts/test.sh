#!/usr/bin/env bash
# Sets up, builds and runs every test. The stages, in the order they run:
#  1. packages: every stage's, listed in scripts/packages/STAGE.sh (the
#     stages array below), in one apt-get install, then the tests' locales
#     enabled in /etc/locale.gen and generated. Nothing is installed after
#     this (a later step that would install fails instead), so no later
#     install changes what an earlier step set up;
#  2. the builds: build/ (prefix /usr, tests and benchmarks), build-asan/
#     (AddressSanitizer + UndefinedBehaviorSanitizer), build-fuzz/ (clang);
#  3. the layout: clang-format over every C and C++ file;
#  4. the tests under the sanitizers (build-asan/);
#  5. the fuzz targets, 20 s each;
#  6. the tests (build/), which also make the Debian packages, left in
#     build/packages, and boot them on a Debian box (PackagesBox);
#  7. arm64 (scripts/test-arm64.sh): the tree cross-built, its tests under
#     qemu-user, its packages left in build-arm64/packages;
#  8. Windows (scripts/test-windows.sh): the tree cross-built with mingw-w64
#     against the Qt kept in ~/.cache/tervalo (built once from Debian's
#     source when missing), its tests and programs under wine, over a wine
#     COM port to this build's chip emulator, the installer run silently;
#  9. the locales of step 1 checked again: a test that needs one skips
#     without it, so the run itself fails, naming it, when one is gone.
# A new stage adds its list as scripts/packages/NAME.sh (see
# scripts/install-packages.sh: packages, and locales or a prepare function
# when it needs them), its NAME to the stages array, and its run before step
# 9; its own set-up script installs the same file with install_stages NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export QT_QPA_PLATFORM=offscreen
source scripts/install-packages.sh

# The stages whose packages are installed, each from scripts/packages/NAME.sh.
stages=(build test arm64 windows)
install_stages "${stages[@]}"
# From here on a missing package fails the step that wants it (install_packages).
export TERVALO_INSTALLED=1

# The prefix /usr gives the packages Debian's library folder.
scripts/setup.sh build -DTERVALO_BUILD_TESTS=ON -DTERVALO_BUILD_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr
# -O1 -g1 is what the sanitizers are meant to run at, and it compiles the tree
# about twice as fast as -O2 -g.
scripts/setup.sh build-asan -DTERVALO_BUILD_TESTS=ON -DTERVALO_SANITIZE=ON -DTERVALO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_FUZZ=ON -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF
mapfile -t fuzz_targets < <(cmake --build build-fuzz --target help | sed -n 's/^\([a-z0-9_]*_fuzz\):.*/\1/p')
((${#fuzz_targets[@]} == 0)) || cmake --build build-fuzz --target "${fuzz_targets[@]}"

status=0
echo "== layout (.clang-format)"
# An unformatted file fails the run, after the tests have still been run.
unformatted=$(git ls-files -z '*.c' '*.cpp' '*.h' '*.h.in' \
  | xargs -0 -r -n 50 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  echo "not in the layout of .clang-format (run clang-format -i on them):"
  echo "$unformatted"
  status=1
else
  echo "all files formatted"
fi

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j2 --timeout 300) || status=1

echo "== fuzz targets, 20 s each, two at a time"
# Each target's outcome is printed whole, so two running at once do not mix.
# shellcheck disable=SC2317 # run by xargs, through bash -c
run_fuzzer() {
  local fuzzer=$1 corpus outcome ok=0
  corpus=$(mktemp -d)
  if "$fuzzer" -max_total_time=20 -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1; then
    outcome="$(basename "$fuzzer"): no crash"
  else
    outcome="$(basename "$fuzzer"): FAILED"$'\n'"$(tail -n 40 "$corpus.log")"
    ok=1
  fi
  rm -rf "$corpus" "$corpus.log"
  printf '%s\n' "$outcome"
  return "$ok"
}
export -f run_fuzzer
if [ -d build-fuzz/bin ]; then
  # shellcheck disable=SC2016 # the $1 of bash -c
  find build-fuzz/bin -maxdepth 1 -name '*_fuzz' -type f -perm -u+x -print0 | sort -z \
    | xargs -0 -r -P 2 -n 1 bash -c 'run_fuzzer "$1"' _ || status=1
fi

echo "== tests"
(cd build && TERVALO_PACKAGES_OUT=$root/build/packages ctest --output-on-failure -j2 --timeout 300) || status=1

# The same tree for arm64, cross-built, its tests under qemu-user, its
# packages checked and left in build-arm64/packages, its manual pages and
# report compared with this build's.
scripts/test-arm64.sh build || status=1

# The same tree for 64-bit Windows, cross-built with mingw-w64, its tests and
# programs under wine, over a wine COM port to this build's chip emulator.
scripts/test-windows.sh build || status=1

echo "== locales the tests use: ${stage_locales[*]}"
require_locales "${stage_locales[@]}" || status=1
exit $status
