#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the fuzz targets
# for a short fixed time. Installs the tools the tests use first; setup.sh
# installs what building needs. The normal build's tests also make the Debian
# packages, which are left in build/packages; then scripts/test-arm64.sh does
# the same for arm64, and scripts/test-windows.sh runs the Windows build
# under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export QT_QPA_PLATFORM=offscreen
source scripts/install-packages.sh

test_packages=(
  clang  # the fuzz targets
  clang-format  # the layout check
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils openbox imagemagick xdotool  # windows on a virtual display
  dbus dbus-daemon  # copies of Tervalo on a private session bus
  time strace locales
  systemd  # systemd-analyze, which checks the service units
  debootstrap systemd-container  # the packages on a Debian box booted under systemd (PackagesBox)
  mosquitto mosquitto-clients openssl  # a real broker for tervalo-mqtt, with TLS and passwords
  lintian desktop-file-utils appstream dpkg-dev file fakeroot  # the packages
  chromium chromium-driver python3-selenium  # tervalo-web's page in a real browser
  python3-prometheus-client  # parses tervalo-web's metrics
  tzdata  # the web tests' time zone
)
install_packages "${test_packages[@]}"

# Locales whose decimal comma the Averlin tests check, generated when missing.
for name in ru_RU de_DE; do
  locale -a | grep -qx "$name.utf8" || as_root localedef -i "$name" -f UTF-8 "$name.UTF-8"
done

# The prefix /usr gives the packages Debian's library folder.
scripts/setup.sh build -DTERVALO_BUILD_TESTS=ON -DTERVALO_BUILD_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr
# -O1 -g1 is what the sanitizers are meant to run at, and it compiles the tree
# about twice as fast as -O2 -g.
scripts/setup.sh build-asan -DTERVALO_BUILD_TESTS=ON -DTERVALO_SANITIZE=ON -DTERVALO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_FUZZ=ON -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF
fuzz_targets=$(cmake --build build-fuzz --target help | sed -n 's/^\([a-z0-9_]*_fuzz\):.*/\1/p')
[ -z "$fuzz_targets" ] || cmake --build build-fuzz --target $fuzz_targets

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
  return $ok
}
export -f run_fuzzer
if [ -d build-fuzz/bin ]; then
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
exit $status
