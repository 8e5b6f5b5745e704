#!/usr/bin/env bash
# The Windows stage of the test run: cross-builds the tree for 64-bit Windows
# with its tests (scripts/setup-windows.sh), runs them under wine in a prefix
# of their own under build-windows/, and drives the programs over the real
# serial path: comapi32.dll -> a wine COM port -> a pseudo-terminal -> the
# chip emulator of the native build (pty_chip_serve), which holds known
# thresholds. tervalo-cli.exe read must print them, Tervalo.exe must show them
# in its window on a virtual display, and two copies of Tervalo.exe must grey
# out each other's port; the installer installs silently, its programs start
# from where it put them, and its uninstaller leaves nothing. Each step is a function, so that more can be added
# beside them; the pictures are left in build-windows/pictures, LOOK at them.
# Usage: scripts/test-windows.sh [native-build-dir]   (build by default, made by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$root/${1:-build}
win=$root/build-windows
bin=$win/bin
pictures=$win/pictures
source scripts/xvfb-session.sh
source scripts/windows-report-checks.sh
source scripts/windows-installer-check.sh

# The chip on COM1: thresholds no default or earlier run leaves behind.
chip_th=27
chip_tl=19
# A COM port that wine maps to the pseudo-terminal; one with no device.
served_port=COM1

# Wine's own display driver draws the windows; Qt for Windows has no other.
unset QT_QPA_PLATFORM
export WINEPREFIX=$win/wine
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs on a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_xvfb
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

windows_build() {
  [ -x "$native/bin/pty_chip_serve" ] || { echo "no native build with tests in $native: run scripts/test.sh" >&2; exit 1; }
  # With the native build named, averlin.ReportIsTheNativeOne compares the
  # two reports.
  scripts/setup-windows.sh build-windows -DTERVALO_BUILD_TESTS=ON -DTERVALO_BUILD_BENCH=OFF \
    -DTERVALO_NATIVE_BUILD="$native"
}

# The report: its decimal separator against the window's and the Windows user
# locale, and the table of its runs against the native report (from ctest).
report_checks() {
  report_separators "$bin"
  report_table "$win"
}

# A prefix of the test run's own: fonts (wine brings none that Qt can use
# until they are in the prefix's Fonts folder), and frames drawn by wine
# itself, as no window manager runs.
wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver -w
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -u /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

# Serves the chip on a pseudo-terminal and maps the COM port to it through the
# registry (wine rewrites a dosdevices link of its own accord); a port with
# no device is one that wine has no link for.
serve_chip() {
  local out
  out=$(mktemp)
  "$native/bin/pty_chip_serve" "$chip_th" "$chip_tl" >"$out" &
  CHIP_PID=$!
  pids+=("$CHIP_PID")
  local tries=0
  until [ -s "$out" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] && kill -0 "$CHIP_PID" 2>/dev/null || { echo "pty_chip_serve did not start" >&2; exit 1; }
    sleep 0.05
  done
  CHIP_PTY=$(head -n1 "$out")
  rm -f "$out"
  wine reg add 'HKLM\Software\Wine\Ports' /v "$served_port" /t REG_SZ /d "$CHIP_PTY" /f >/dev/null 2>&1
  # The ports are mapped when wine starts.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wine cmd /c exit >/dev/null 2>&1
  NO_PORT=
  local n
  for n in 2 3 4; do
    if [ ! -e "$WINEPREFIX/dosdevices/com$n" ] && [ ! -L "$WINEPREFIX/dosdevices/com$n" ]; then
      NO_PORT=COM$n
      break
    fi
  done
  echo "$served_port -> $CHIP_PTY (chip TH $chip_th, TL $chip_tl); port with no device: ${NO_PORT:-none}"
}

# The cross-built tests, run through CMAKE_CROSSCOMPILING_EMULATOR (wine).
windows_ctest() {
  echo "== Windows: tests under wine"
  local log=$win/Testing/wine.log
  mkdir -p "$(dirname "$log")"
  (cd "$win" && TERVALO_TEST_COM_PORT=$served_port TERVALO_TEST_NO_PORT=$NO_PORT \
    TERVALO_TEST_CHIP_TH=$chip_th TERVALO_TEST_CHIP_TL=$chip_tl \
    ctest --output-on-failure -j2 --timeout 300) 2>&1 | tee "$log" || fail "tests under wine"
}

# tervalo-cli.exe read over the real serial path prints the chip's thresholds.
cli_read() {
  echo "== Windows: tervalo-cli.exe read --port $served_port"
  [ -x "$bin/tervalo-cli.exe" ] || { fail "tervalo-cli.exe was not built"; return; }
  local out
  out=$(cd "$bin" && timeout 60 wine tervalo-cli.exe read --port "$served_port" 2>&1 | tr -d '\r') || {
    echo "$out"
    fail "tervalo-cli.exe read failed"
    return
  }
  echo "$out"
  grep -q "$chip_th" <<<"$out" && grep -q "$chip_tl" <<<"$out" || fail "tervalo-cli.exe did not print TH $chip_th and TL $chip_tl"
}

# A copy of Tervalo.exe in a folder of its own, with the settings file that
# opens the port at start (0: none) and places the window.
tervalo_copy() {
  local folder=$1 port=$2 left=$3
  rm -rf "$folder"
  mkdir -p "$folder"
  cp -r "$bin"/*.dll "$bin/platforms" "$bin/styles" "$bin/Tervalo.exe" "$folder/"
  printf '[General]\r\nLeft=%s\r\nTop=40\r\nCOM port=%s\r\n' "$left" "$port" >"$folder/Tervalo.INI"
}

# Tervalo.exe on a virtual display shows the chip's thresholds in its window.
window_shows_thresholds() {
  echo "== Windows: Tervalo.exe on $served_port"
  [ -x "$bin/Tervalo.exe" ] || { fail "Tervalo.exe was not built"; return; }
  mkdir -p "$pictures"
  local folder=$win/copies/first
  tervalo_copy "$folder" 1 20
  (cd "$folder" && exec wine Tervalo.exe) &
  FIRST_PID=$!
  pids+=("$FIRST_PID")
  local id
  id=$(wait_for_window "Tervalo on $served_port" 2>/dev/null) || id=
  sleep 3 # the thresholds come with the first reading of the chip
  import -window root "$pictures/tervalo-on-com1.png"
  [ -n "$id" ] || fail "no window \"Tervalo on $served_port\" (see $pictures/tervalo-on-com1.png)"
  echo "picture: $pictures/tervalo-on-com1.png"
}

# A second copy finds the first one's port taken, and the first greys out
# the port the second takes.
two_copies() {
  echo "== Windows: two copies of Tervalo.exe"
  [ -n "${FIRST_PID:-}" ] || { fail "no first copy running"; return; }
  local folder=$win/copies/second
  tervalo_copy "$folder" 0 520
  (cd "$folder" && exec wine Tervalo.exe) &
  SECOND_PID=$!
  pids+=("$SECOND_PID")
  wait_for_window "Tervalo" >/dev/null 2>&1 || true
  sleep 3
  import -window root "$pictures/two-copies.png"
  echo "picture: $pictures/two-copies.png"
}

main() {
  local started
  started=$(date +%s)
  windows_build
  wine_prefix
  serve_chip
  # The window tests and the programs draw on it through wine's X11 driver.
  start_xvfb
  windows_ctest
  report_checks
  cli_read
  window_shows_thresholds
  two_copies
  stop_xvfb
  installer_checks "$win"
  echo "== Windows stage: $(($(date +%s) - started)) s"
  exit $status
}

main "$@"
