#!/usr/bin/env bash
# End to end: Tervalo measures on the virtual serial library under a virtual
# X display. Starts the measurement with Alt+S as a user would, waits for
# three readings, checks every log line and that the large digits show the
# last one, then stops it with Alt+S again.
# Runs the test build of the program (the program plus a command reader on
# its standard input, which reports the digits); builds nothing.
# Usage: scripts/e2e-measure.sh [build-dir] [--shot file.png] [--temp celsius]
#   --shot  saves a picture of the window while it shows the last reading
#   --temp  holds the chip at that temperature; default: a drifting room
# Exit status 77: a needed tool is missing (the test is skipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
shot=
chip=chip
while [ $# -gt 0 ]; do
  case $1 in
    --shot) shot=$2; shift 2 ;;
    --temp) chip="chip temp=$2"; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
build=$(cd "$build" && pwd)
[ -z "$shot" ] || case $shot in /*) ;; *) shot=$PWD/$shot ;; esac
source "$root/scripts/xvfb-session.sh"

skip() { echo "skipped: $*" >&2; exit 77; }
for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null || skip "$tool not installed"
done
[ -z "$shot" ] || command -v import >/dev/null || skip "import (imagemagick) not installed"
[ -z "$shot" ] || command -v openbox >/dev/null || skip "openbox not installed (the picture's frame)"
for f in "$build/bin/tervalo_probe" "$build/virtual/libcomapi32.so"; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

# Three readings: the first comes six ticks after the start, then one about
# every 10.5 s (the pause after a reading plus the five ticks of a cycle).
readings=3
limit_s=40
log_name='История.txt'
line_pattern='^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} -?[0-9]{2,}'$'\r''$'

ports=$(mktemp -d)
work=$(mktemp -d)
folder=
cleanup() {
  [ -z "${PROBE_PID:-}" ] || kill "$PROBE_PID" 2>/dev/null || true
  stop_xvfb
  rm -rf "$ports" "$work" ${folder:+"$folder"}
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb
# The picture shows the window as on a desktop, framed.
[ -z "$shot" ] || start_window_manager
export LD_LIBRARY_PATH=$build/virtual COMAPI32_VIRTUAL_DIR=$ports QT_QPA_PLATFORM=xcb
printf 'COM1=%s\n' "$chip" >"$ports/ports.conf"
# The log is switched on by creating it, empty, in the working directory.
: >"$work/$log_name"
folder=$(program_folder "$build/bin/tervalo_probe" 1)

cd "$work"
coproc PROBE { exec "$folder/Tervalo" 2>/dev/null; }
cd "$root"

# Sends a command and prints its reply; a message box is a failure here.
ask() {
  local reply
  echo "$1" >&"${PROBE[1]}"
  while :; do
    IFS= read -r -t 10 -u "${PROBE[0]}" reply || fail "no reply to '$1'"
    case $reply in
      box*) fail "unexpected $reply" ;;
      *) echo "$reply"; return 0 ;;
    esac
  done
}
log_lines() { tr -cd '\n' <"$work/$log_name" | wc -c; }

window=$(wait_for_window 'Tervalo on COM1') || fail "no window"
[ "$(ask caption)" = "caption Tervalo on COM1" ] || fail "caption"

# Alt+S from the keyboard, to the focused window.
press_alt_s() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+s
}
press_alt_s
reply=$(ask reading)
[[ $reply == *" measuring 1" ]] || fail "Alt+S did not start measuring: $reply"

# When each line lands, to the tenth of a second: readings come every 10.5 s
# (the pause and five ticks); timers that fire late add up to 11 s.
declare -a landed
waited=0
until [ "$(log_lines)" -ge $readings ]; do
  [ $waited -lt $((limit_s * 20)) ] || fail "only $(log_lines) readings in $limit_s s"
  n=$(log_lines)
  [ "$n" -eq 0 ] || [ -n "${landed[$n]:-}" ] || landed[$n]=$(date +%s.%N)
  sleep 0.05
  waited=$((waited + 1))
done
landed[$readings]=$(date +%s.%N)
interval=$(awk -v a="${landed[2]}" -v b="${landed[3]}" 'BEGIN { printf "%.2f", b - a }')
awk -v i="$interval" 'BEGIN { exit !(i > 10.2 && i < 10.85) }' || fail "readings $interval s apart, not about 10.5 s"
# The digits change with the next line only, some 9 s later.
reply=$(ask reading)
last=$(tail -n 1 "$work/$log_name" | tr -d '\r')
[ "$reply" = "reading ${last##* } measuring 1" ] || fail "screen '$reply', last log line '$last'"

bad=$(LC_ALL=C grep -Evc "$line_pattern" "$work/$log_name" || true)
[ "$bad" = 0 ] || { cat -A "$work/$log_name" >&2; fail "$bad malformed log lines"; }
[ -z "$(tail -c 2 "$work/$log_name" | tr -d '\r\n')" ] || fail "log does not end with CR LF"

if [ -n "$shot" ]; then
  import -frame -window "$window" "$shot"
  echo "saved: $shot"
fi

press_alt_s
reply=$(ask reading)
[[ $reply == *" measuring 0" ]] || fail "Alt+S did not stop measuring: $reply"

[ "$(ask close)" = closing ] || fail "close"
wait "$PROBE_PID" 2>/dev/null || true
PROBE_PID=
echo "ok: $(log_lines) readings logged $interval s apart, screen showed ${last##* }"
cat "$work/$log_name" | tr -d '\r'
