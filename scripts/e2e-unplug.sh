#!/usr/bin/env bash
# End to end: the adapter goes away while Tervalo measures, and comes back.
# Runs the test build of the program (with a command reader on its standard
# input) over the virtual serial library, whose ports.conf says the port is
# absent mid-run. Tervalo must say so once, stop measuring, spend no CPU
# while the port is gone, offer the port again when the Port menu opens once
# it is back, and open it when chosen; the log must hold only whole readings.
# Usage: scripts/e2e-unplug.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for f in "$build/bin/tervalo_probe" "$build/virtual/libcomapi32.so"; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

log_name='История.txt'
line_pattern='^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} -?[0-9]{2,}'$'\r''$'
# CPU time the idle program may use in the quiet spell, in clock ticks.
quiet_s=3
max_idle_ticks=30

ports=$(mktemp -d)
work=$(mktemp -d)
folder=$(mktemp -d)
cleanup() {
  [ -z "${PROBE_PID:-}" ] || kill "$PROBE_PID" 2>/dev/null || true
  rm -rf "$ports" "$work" "$folder"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export LD_LIBRARY_PATH=$build/virtual COMAPI32_VIRTUAL_DIR=$ports QT_QPA_PLATFORM=offscreen
printf 'COM1=chip temp=20\n' >"$ports/ports.conf"
: >"$work/$log_name"
cp "$build/bin/tervalo_probe" "$folder/Tervalo"
printf '[General]\nCOM port=1\n' >"$folder/Tervalo.INI"

cd "$work"
coproc PROBE { exec "$folder/Tervalo" 2>/dev/null; }
cd "$root"

boxes=()
# Sends a command and leaves its reply in $reply; boxes on the way are
# collected (not in a subshell, or they would be lost).
ask() {
  local line
  echo "$1" >&"${PROBE[1]}"
  while :; do
    IFS= read -r -t 15 -u "${PROBE[0]}" line || fail "no reply to '$1'"
    case $line in
      box*) boxes+=("$line") ;;
      *) reply=$line; return 0 ;;
    esac
  done
}
is() { ask "$1"; [ "$reply" = "$2" ]; }
log_lines() { tr -cd '\n' <"$work/$log_name" | wc -c; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PROBE_PID/stat"; }

is "caption" "caption Tervalo on COM1" || fail "port not open at start"
is "start" ok || fail "start"
for _ in $(seq 200); do
  [ "$(log_lines)" -ge 1 ] && break
  sleep 0.1
done
[ "$(log_lines)" -ge 1 ] || fail "no reading logged"

# Pulled out, in the middle of whatever the cycle is doing; it is noticed
# at the next bus work, at the latest when the 9 s pause after a reading ends.
sleep 0.7
printf 'COM1=absent\n' >"$ports/ports.conf"
for _ in $(seq 150); do
  is "caption" "caption Tervalo" && break
  sleep 0.1
done
is "caption" "caption Tervalo" || fail "the port stayed open"
is "reading" "reading -- measuring 0" || fail "still measuring"
[ ${#boxes[@]} = 1 ] || fail "boxes: ${boxes[*]:-none}"
[[ ${boxes[0]} == "box Error: Port COM1 is not available. | "* ]] || fail "box: ${boxes[0]}"

before=$(cpu_ticks)
sleep $quiet_s
used=$(( $(cpu_ticks) - before ))
[ $used -le $max_idle_ticks ] || fail "$used clock ticks of CPU in $quiet_s s with the port gone"
[ ${#boxes[@]} = 1 ] || fail "more boxes: ${boxes[*]}"

# Back again: the Port menu offers it once it opens, and choosing opens it.
printf 'COM1=chip temp=20\n' >"$ports/ports.conf"
is "menu" ok || fail "menu"
ask ports
[[ $reply == "ports 1"* ]] || fail "COM1 not offered again: $reply"
is 'open 1' ok || fail "open"
is "caption" "caption Tervalo on COM1" || fail "COM1 did not open again"
is "close" closing || fail "close"
wait "$PROBE_PID" 2>/dev/null || true
PROBE_PID=

bad=$(LC_ALL=C grep -Evc "$line_pattern" "$work/$log_name" || true)
[ "$bad" = 0 ] || { cat -A "$work/$log_name" >&2; fail "$bad malformed log lines"; }
grep -qx 'COM port=1' "$folder/Tervalo.INI" || { cat "$folder/Tervalo.INI" >&2; fail "the lost port was not kept for the next start"; }
echo "ok: unplugged and noticed once (${boxes[0]}), $used CPU ticks in $quiet_s s while gone, back and reopened; $(log_lines) whole readings"
