#!/usr/bin/env bash
# End to end: under a window manager, Tervalo's frame opens where
# Tervalo.INI puts it, and closing writes the same position back, so the
# window stays put from run to run instead of moving by its frame's size,
# also when a start-up error box is left open for a while first; and
# Averlin's window, frame included, is 154 x 126 at 192, 114.
# Usage: scripts/e2e-position.sh [build-dir]
# Exit status 77: a needed tool is missing (the test is skipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
source "$root/scripts/xvfb-session.sh"

skip() { echo "skipped: $*" >&2; exit 77; }
for tool in Xvfb xwininfo xdotool xprop openbox; do
  command -v "$tool" >/dev/null || skip "$tool not installed"
done

left=300
top=200
runs=2
# Runs that open a port that is not there: the error box comes up before the
# window is mapped and is left open this long.
box_runs=2
box_open_s=5
folder=$(mktemp -d)
ports=$(mktemp -d)
wm=
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  stop_xvfb
  rm -rf "$folder" "$ports"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$build/bin/Tervalo" "$folder/"
# No port: nothing but the window comes up.
printf '[General]\nLeft=%d\nTop=%d\nCOM port=0\n' $left $top >"$folder/Tervalo.INI"
start_xvfb
openbox >/dev/null 2>&1 &
wm=$!
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
export LD_LIBRARY_PATH=$build/virtual COMAPI32_VIRTUAL_DIR=$ports QT_QPA_PLATFORM=xcb

printf 'COM2=absent\n' >"$ports/ports.conf"
for run in $(seq $((runs + box_runs))); do
  box=$([ "$run" -gt $runs ] && echo 1 || echo 0)
  # The box's run starts on COM2 each time: closing saves no port.
  [ "$box" = 0 ] || sed -i 's/^COM port=.*/COM port=2/' "$folder/Tervalo.INI"
  "$folder/Tervalo" 2>/dev/null &
  app=$!
  if [ "$box" = 1 ]; then
    dialog=$(wait_for_window 'Error') || fail "run $run: no error box"
    sleep $box_open_s
    xdotool windowactivate --sync "$dialog" key --clearmodifiers Return
  fi
  window=$(wait_for_window 'Tervalo') || fail "no window"
  # The frame is known once the window manager has set its extents.
  for _ in $(seq 50); do
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -z "$extents" ] || break
    sleep 0.1
  done
  # Without them there is no frame to check: the environment's fault, not ours.
  [ -n "$extents" ] || skip "the window manager did not frame the window"
  IFS=', ' read -r frame_left frame_right frame_top frame_bottom <<<"$extents"
  # The program moves its frame into place as soon as it learns the frame's
  # size; give a loaded machine time for that.
  frame=
  for _ in $(seq 50); do
    geometry=$(xwininfo -id "$window")
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
    frame="$((x - frame_left)),$((y - frame_top))"
    [ "$frame" != "$left,$top" ] || break
    sleep 0.1
  done
  [ "$frame" = "$left,$top" ] || fail "run $run: frame at $frame, expected $left,$top"
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+x
  wait "$app" || true
  app=
  grep -qx "Left=$left" "$folder/Tervalo.INI" && grep -qx "Top=$top" "$folder/Tervalo.INI" ||
    { cat "$folder/Tervalo.INI" >&2; fail "run $run: closing moved the saved position"; }
done
echo "ok: the frame opened at $left,$top and was saved there in $((runs + box_runs)) runs, $box_runs of them after a box left open ${box_open_s} s"

(cd "$folder" && exec "$build/bin/Averlin" 2>/dev/null) &
app=$!
window=$(wait_for_window 'Form1') || fail "no Averlin window"
outer=
for _ in $(seq 50); do
  sleep 0.1
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
  [ -n "$extents" ] || continue
  IFS=', ' read -r frame_left frame_right frame_top frame_bottom <<<"$extents"
  geometry=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  w=$(awk '/Width:/ {print $2}' <<<"$geometry")
  h=$(awk '/Height:/ {print $2}' <<<"$geometry")
  outer="$((x - frame_left)),$((y - frame_top)) $((w + frame_left + frame_right))x$((h + frame_top + frame_bottom))"
  [ "$outer" != "192,114 154x126" ] || break
done
[ "$outer" = "192,114 154x126" ] || fail "Averlin's window is $outer with its frame, expected 192,114 154x126"
echo "ok: Averlin's window is $outer with its frame"
