#!/usr/bin/env bash
# The Windows stage of the test run: cross-builds the tree for 64-bit Windows
# with its tests (scripts/setup-windows.sh), runs them under wine in a prefix
# of their own under build-windows/, and drives the programs over the real
# serial path: comapi32.dll -> a wine COM port -> a pseudo-terminal -> the
# chip emulator of the native build (pty_chip_serve), which holds known
# thresholds. tervalo-cli.exe read must print them, Tervalo.exe must show them
# in its window on a virtual display, and two copies of Tervalo.exe must grey
# out each other's port; the installer installs silently, its programs start
# from where it put them, and its uninstaller leaves nothing. Each step is a
# function, so that more can be added beside them; the pictures are left in
# build-windows/pictures, LOOK at them.
# Usage: scripts/test-windows.sh [native-build-dir]   (build by default, made by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=${1:-build}
[[ $native = /* ]] || native=$root/$native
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
  echo "not run on Windows:"
  echo "  averlin.AverlinReportTest.*, averlin.DecimalSeparatorTest.*: start the command with fork, exec and resource" \
    "limits (POSIX only); averlin-report.exe is checked by averlin.ReportIsTheNativeOne and the separators below"
  echo "  parts of tests for FIFOs, device files and permission bits, which Windows has not; the claim's other" \
    "holder is another handle of the same process (no fork), which a Windows range lock meets as another program's"
  local skipped failed total
  skipped=$(grep -c '\*\*\*Skipped' "$log" || true)
  read -r failed total < <(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
  [ -n "${total:-}" ] || { fail "ctest said nothing of its tests"; return; }
  echo "== Windows: $total tests ran under wine, $((total - failed - skipped)) passed, $failed failed, $skipped skipped by themselves"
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

# Like wait_for_window, for up to a minute: a program's first window in a
# fresh prefix waits for wine's own start.
wait_for_wine_window() {
  local tries
  for tries in 1 2 3 4 5 6; do
    wait_for_window "$1" 2>/dev/null && return 0
  done
  echo "no window \"$1\"; the windows are:" >&2
  xwininfo -root -tree | grep -E '^ +0x[0-9a-f]+ "' >&2
  return 1
}

# The window's top left corner on the screen, "X Y".
window_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'
}

# Opens the Port menu of the window and prints, for COM1..COM4, "1" where the
# entry is enabled and "0" where it is greyed out: an enabled entry's text is
# black (or white on the highlight), a greyed one's is grey only. The menu's
# places are those of wine's default font in the prefix.
port_menu_state() {
  local id=$1 picture=$2 x y n state=
  read -r x y < <(window_origin "$id")
  xdotool mousemove $((x + 20)) $((y + 32)) click 1
  sleep 1.5
  import -window root "$picture"
  for n in 1 2 3 4; do
    local darkest
    darkest=$(convert "$picture" -crop "30x10+$((x + 37))+$((y + 50 + 22 * (n - 1)))" -format '%[fx:minima.r]' info:)
    if awk -v d="$darkest" 'BEGIN { exit !(d < 0.3) }'; then state+=1; else state+=0; fi
  done
  xdotool key Escape
  sleep 0.5
  echo "$state"
}

# Tervalo.exe on a virtual display opens COM1 and shows the chip's thresholds
# in its window.
window_shows_thresholds() {
  echo "== Windows: Tervalo.exe on $served_port"
  [ -x "$bin/Tervalo.exe" ] || { fail "Tervalo.exe was not built"; return; }
  mkdir -p "$pictures"
  tervalo_copy "$win/copies/first" 1 20
  (cd "$win/copies/first" && exec wine Tervalo.exe) &
  pids+=("$!")
  FIRST_ID=$(wait_for_wine_window "Tervalo on $served_port") || FIRST_ID=
  sleep 2 # the thresholds are read right after the port opens
  import -window root "$pictures/tervalo-on-com1.png"
  echo "picture (TH $chip_th and TL $chip_tl in the window): $pictures/tervalo-on-com1.png"
  [ -n "$FIRST_ID" ] || fail "no window \"Tervalo on $served_port\""
}

# A second copy finds the first one's port taken, and the first greys out
# the port the second then takes (the "COM_Change" broadcast).
two_copies() {
  echo "== Windows: two copies of Tervalo.exe"
  [ -n "${FIRST_ID:-}" ] || { fail "no first copy on $served_port"; return; }
  tervalo_copy "$win/copies/second" 0 400
  (cd "$win/copies/second" && exec wine Tervalo.exe) &
  pids+=("$!")
  local second state
  second=$(wait_for_wine_window "Tervalo") || { fail "no second window"; return; }
  sleep 2
  state=$(port_menu_state "$second" "$pictures/second-copy-ports.png")
  echo "second copy's COM1..COM4 enabled: $state (picture: $pictures/second-copy-ports.png)"
  [ "${state:0:1}" = 0 ] || fail "the second copy offers COM1, which the first holds"
  # The second copy takes a port that is free (no chip there: it says so).
  local free=
  for n in 2 3 4; do
    [ "${state:$((n - 1)):1}" = 1 ] && { free=$n; break; }
  done
  [ -n "$free" ] || { echo "no free port for the second copy: the first's menu is not checked"; return; }
  # Offered by the first copy until the second takes it.
  state=$(port_menu_state "$FIRST_ID" "$pictures/first-copy-ports-before.png")
  [ "${state:$((free - 1)):1}" = 1 ] || fail "the first copy does not offer COM$free, which is free"
  read -r x y < <(window_origin "$second")
  xdotool mousemove $((x + 20)) $((y + 32)) click 1
  sleep 1
  xdotool mousemove $((x + 52)) $((y + 55 + 22 * (free - 1))) click 1
  wait_for_wine_window "Tervalo on COM$free" >/dev/null || fail "the second copy did not open COM$free"
  sleep 3
  xdotool key Return # "Device is not found on COMn."
  sleep 1
  state=$(port_menu_state "$FIRST_ID" "$pictures/first-copy-ports.png")
  echo "first copy's COM1..COM4 enabled: $state (picture: $pictures/first-copy-ports.png)"
  [ "${state:$((free - 1)):1}" = 0 ] || fail "the first copy still offers COM$free, which the second took"
}

# The log the chart, the web and the MQTT programs read: a generated day
# of readings (the web tests' fixture), its lines as the logger writes them.
tools_log() {
  # Wine's desktop process, once started without the display (by a console
  # program before Xvfb), keeps every later window off it: the tools start
  # with a fresh one, the earlier steps' programs being done.
  wineserver -k 2>/dev/null || true
  wineserver -w
  TOOLS=$win/tools
  rm -rf "$TOOLS"
  mkdir -p "$TOOLS"
  TOOLS_LOG=$TOOLS/История.txt
  python3 - "$TOOLS_LOG" <<'PY'
import datetime, sys
sys.path.insert(0, "web/tests")
import web_fixture
lines, after = web_fixture.log_lines(5000)
web_fixture.write_log(sys.argv[1], lines)
open(sys.argv[1] + ".next", "w").write(after.strftime("%d.%m.%Y %H:%M:%S"))
PY
  TOOLS_NEXT=$(cat "$TOOLS_LOG.next")
  rm -f "$TOOLS_LOG.next"
}

# A reading after the log's last, at the time noted, then ten seconds on.
append_reading() {
  local celsius=$1
  printf '%s %02d\r\n' "$TOOLS_NEXT" "$celsius" >>"$TOOLS_LOG"
  TOOLS_NEXT=$(date -u -d "$(echo "$TOOLS_NEXT" | sed -E 's/(..)\.(..)\.(....) /\3-\2-\1 /') UTC + 10 seconds" '+%d.%m.%Y %H:%M:%S')
}

# tervalo-chart.exe --export: a PNG of the log, drawn with the system's
# fonts; an SVG, which this build cannot write, refused as a wrong command
# line (status 2) before anything is read or made.
chart_export() {
  echo "== Windows: tervalo-chart.exe --export"
  [ -x "$bin/tervalo-chart.exe" ] || { fail "tervalo-chart.exe was not built"; return; }
  mkdir -p "$pictures"
  local out code=0
  out=$(cd "$TOOLS" && wine "$bin/tervalo-chart.exe" --export chart.png --size 900x450 2>&1) || code=$?
  [ "$code" = 0 ] || fail "tervalo-chart.exe --export chart.png: status $code: $out"
  if [[ "$(file -b "$TOOLS/chart.png" 2>/dev/null)" == "PNG image data, 900 x 450,"* ]]; then
    cp "$TOOLS/chart.png" "$pictures/chart-export.png"
    echo "picture: $pictures/chart-export.png"
  else
    fail "tervalo-chart.exe wrote no 900x450 PNG"
  fi
  code=0
  out=$(cd "$TOOLS" && wine "$bin/tervalo-chart.exe" --export chart.svg 2>&1) || code=$?
  out=$(tr -d '\r' <<<"$out")
  echo "$out"
  [ "$code" = 2 ] || fail "tervalo-chart.exe --export chart.svg: status $code, not 2"
  grep -q "SVG is not available in this build" <<<"$out" || fail "tervalo-chart.exe --export chart.svg did not say SVG is not available"
  [ ! -e "$TOOLS/chart.svg" ] || fail "tervalo-chart.exe --export chart.svg left a file"
}

# tervalo-chart.exe's window on the log, before and after a reading is added
# (the window follows the log): LOOK at both pictures.
chart_window() {
  echo "== Windows: tervalo-chart.exe's window"
  [ -x "$bin/tervalo-chart.exe" ] || { fail "tervalo-chart.exe was not built"; return; }
  (cd "$TOOLS" && exec wine "$bin/tervalo-chart.exe") &
  local pid=$!
  pids+=("$pid")
  # The first window on the display waits for wine's desktop to start.
  local shown='' _round
  for _round in 1 2 3; do
    wait_for_window "История\.txt — tervalo-chart" >/dev/null 2>&1 && shown=yes && break
  done
  [ -n "$shown" ] || { fail "no tervalo-chart window"; return; }
  sleep 2
  import -window root "$pictures/chart-window.png"
  append_reading 31
  sleep 3
  import -window root "$pictures/chart-window-followed.png"
  echo "pictures: $pictures/chart-window.png, $pictures/chart-window-followed.png (5,001 readings, the last at 31 °C)"
  kill "$pid" 2>/dev/null || true
}

# The readings count in tervalo-web's status.
web_readings() {
  curl -s -m 10 "$1/api/status" | python3 -c 'import json, sys; print(json.load(sys.stdin)["logs"][0]["readings"])'
}

# tervalo-web.exe on 127.0.0.1, asked from Linux with curl (wine's sockets
# are the machine's loopback): the page, the status, the data and the
# metrics, a reading added to the log seen in the status and as a live
# event, and a second server refused the same port.
web_serves() {
  echo "== Windows: tervalo-web.exe"
  [ -x "$bin/tervalo-web.exe" ] || { fail "tervalo-web.exe was not built"; return; }
  local out=$TOOLS/web.out events=$TOOLS/events.out
  (cd "$TOOLS" && exec wine "$bin/tervalo-web.exe" --listen 127.0.0.1:0 --log История.txt >"$out" 2>"$TOOLS/web.err") &
  local pid=$!
  pids+=("$pid")
  local tries=0
  until grep -q "listening on" "$out" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 200 ] && kill -0 "$pid" 2>/dev/null || { fail "tervalo-web.exe did not listen: $(cat "$TOOLS/web.err")"; return; }
    sleep 0.1
  done
  local url
  url=$(sed -n 's|.*listening on \(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$out" | tr -d '\r')
  echo "tervalo-web.exe at $url"
  [ -n "$url" ] || { fail "tervalo-web.exe listens elsewhere than 127.0.0.1: $(cat "$out")"; return; }
  local lines
  lines=$(wc -l <"$TOOLS_LOG")
  tries=0
  until [ "$(web_readings "$url" 2>/dev/null)" = "$lines" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { fail "tervalo-web.exe did not read the log's $lines readings"; return; }
    sleep 0.1
  done
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$url/")" = 200 ] || fail "tervalo-web.exe: the page is not served"
  curl -s "$url/api/status" | grep -q '"name":"История.txt"' || fail "tervalo-web.exe: the log's name is not История.txt"
  [ "$(curl -s "$url/api/readings?format=csv" | head -n1)" = "time,min,max,mean" ] || fail "tervalo-web.exe: no CSV readings"
  curl -s "$url/metrics" | grep -q "^tervalo_log_readings_total{log=\"История.txt\"} $lines" || fail "tervalo-web.exe: no metrics"
  timeout 8 curl -s -N "$url/events" >"$events" &
  local listener=$!
  sleep 1
  append_reading 31
  tries=0
  until [ "$(web_readings "$url")" = $((lines + 1)) ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { fail "tervalo-web.exe did not follow the log"; break; }
    sleep 0.1
  done
  wait "$listener" || true
  [ "$(grep -c '^data: ' "$events")" -ge 2 ] || fail "tervalo-web.exe sent no live event for the new reading"
  local code=0 port=${url##*:} refused
  refused=$(cd "$TOOLS" && wine "$bin/tervalo-web.exe" --listen "127.0.0.1:$port" 2>&1) || code=$?
  refused=$(tr -d '\r' <<<"$refused")
  echo "$refused"
  [ "$code" = 1 ] && grep -q "Address already in use" <<<"$refused" || fail "a second tervalo-web.exe took port $port (status $code)"
  kill "$pid" 2>/dev/null || true
}

# tervalo-mqtt.exe against the machine's own mosquitto on 127.0.0.1, as
# mqtt/tests run it natively: the log's latest reading on start, then a new
# one as the log grows. The log is named on the command line, which takes
# "История.txt" whatever the ANSI code page.
mqtt_publishes() {
  echo "== Windows: tervalo-mqtt.exe"
  [ -x "$bin/tervalo-mqtt.exe" ] || { fail "tervalo-mqtt.exe was not built"; return; }
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$TOOLS/mosquitto.conf"
  mosquitto -c "$TOOLS/mosquitto.conf" >"$TOOLS/mosquitto.log" 2>&1 &
  pids+=($!)
  local tries=0
  until mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m x 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -le 50 ] || { fail "mosquitto did not start"; return; }
    sleep 0.1
  done
  local seen=$TOOLS/mqtt.seen
  mosquitto_sub -h 127.0.0.1 -p "$port" -v -t 'tervalo/+/temperature' >"$seen" &
  local subscriber=$!
  pids+=("$subscriber")
  sleep 0.3
  (cd "$TOOLS" && exec wine "$bin/tervalo-mqtt.exe" --log История.txt \
    --broker "mqtt://127.0.0.1:$port" >"$TOOLS/mqtt.out" 2>&1) &
  local pid=$!
  pids+=("$pid")
  tries=0
  until grep -q ' 31$' "$seen"; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || { fail "tervalo-mqtt.exe published no latest reading (31): $(cat "$TOOLS/mqtt.out")"; return; }
    sleep 0.1
  done
  append_reading 32
  tries=0
  until grep -q ' 32$' "$seen"; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || { fail "tervalo-mqtt.exe did not publish the new reading (32)"; break; }
    sleep 0.1
  done
  cat "$seen"
  kill "$pid" "$subscriber" 2>/dev/null || true
  # This build's libmosquitto has no TLS: an mqtts:// broker is refused at
  # once, with the reason, as a failure (status 1).
  local code=0 said
  said=$(cd "$TOOLS" && wine "$bin/tervalo-mqtt.exe" --log История.txt \
    --broker "mqtts://127.0.0.1:$port" 2>&1) || code=$?
  said=$(tr -d '\r' <<<"$said")
  echo "$said"
  [ "$code" = 1 ] && grep -q "this build has no TLS" <<<"$said" || fail "tervalo-mqtt.exe took an mqtts:// broker (status $code)"
}

main() {
  local started
  started=$(date +%s)
  windows_build
  # Before wine first starts: its desktop process, which every later program
  # of the prefix draws through, takes the display it finds then.
  start_xvfb
  wine_prefix
  serve_chip
  windows_ctest
  report_checks
  cli_read
  window_shows_thresholds
  two_copies
  tools_log
  chart_export
  chart_window
  web_serves
  mqtt_publishes
  stop_xvfb
  installer_checks "$win"
  echo "== Windows stage: $(($(date +%s) - started)) s"
  exit $status
}

# Sourced (scripts/windows-pictures.sh), it lends its steps and runs nothing.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  main "$@"
fi
