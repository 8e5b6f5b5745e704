#!/usr/bin/env bash
# End to end: readings that meet the log held by another program are not
# lost at Stop or Exit. Under a window manager on a virtual X display, with
# this script holding the log's lock as a report run does, Tervalo takes a
# reading; then
#   1. Alt+S stops measuring: the reading lands once the lock is let go;
#   2. Alt+X while the lock is let go 2 s later: the window waits, writes the
#      reading and closes without a word;
#   3. Alt+X with the lock held on: after 5 s a box says that 1 reading was
#      not written and names the log; the log stays as it was.
# Runs the test build of the program (with a command reader on its standard
# input) over the virtual serial library; builds nothing.
# Usage: scripts/e2e-waiting-log.sh [build-dir]
# Exit status 77: a needed tool is missing (the test is skipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
source "$root/scripts/xvfb-session.sh"

skip() { echo "skipped: $*" >&2; exit 77; }
for tool in Xvfb xwininfo xdotool xprop openbox flock; do
  command -v "$tool" >/dev/null || skip "$tool not installed"
done
for f in "$build/bin/tervalo_probe" "$build/virtual/libcomapi32.so"; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

log_name='История.txt'
line_pattern='^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} 21'$'\r''$'
# The program's wait for the log at Exit, and when run 2 lets go within it.
exit_wait_s=5
let_go_s=2

ports=$(mktemp -d)
work=$(mktemp -d)
folder=
wm=
probe_pid=
cleanup() {
  [ -z "$probe_pid" ] || kill "$probe_pid" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  stop_xvfb
  rm -rf "$ports" "$work" ${folder:+"$folder"}
}
trap cleanup EXIT
run=0
fail() { echo "FAIL (run $run): $*" >&2; exit 1; }

start_xvfb
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
export LD_LIBRARY_PATH=$build/virtual COMAPI32_VIRTUAL_DIR=$ports QT_QPA_PLATFORM=xcb
printf 'COM1=chip temp=21\n' >"$ports/ports.conf"
: >"$work/$log_name"
folder=$(program_folder "$build/bin/tervalo_probe" 1)
log=$work/$log_name

# The other program's lock on the log: taken and let go by this script, a
# process apart from Tervalo. Let go by flock -u, which frees it for every
# process that inherited the descriptor.
exec {lock_fd}<"$log"
hold() { flock -x "$lock_fd"; }
let_go() { flock -u "$lock_fd"; }

boxes=()
# Sends a command and leaves its reply in $reply; boxes on the way are
# collected (not in a subshell, or they would be lost).
ask() {
  local line
  echo "$1" >&"$probe_in"
  while :; do
    IFS= read -r -t 15 -u "$probe_out" line || fail "no reply to '$1'"
    case $line in
      box*) boxes+=("$line") ;;
      *) reply=$line; return 0 ;;
    esac
  done
}
log_lines() { tr -cd '\n' <"$log" | wc -c; }
press() {
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers "$1"
}

# Starts the program with the log held, starts measuring from the keyboard
# and waits until a reading is on the screen; it waits for the log.
measure_one_held() {
  local before
  run=$((run + 1))
  boxes=()
  cd "$work"
  coproc PROBE { exec "$folder/Tervalo" 2>/dev/null; }
  probe_pid=$PROBE_PID
  # Copies of its pipes and its id, which stay to the end after bash forgets
  # the coprocess.
  exec {probe_in}>&"${PROBE[1]}" {probe_out}<&"${PROBE[0]}"
  cd "$root"
  window=$(wait_for_window 'Tervalo on COM1') || fail "no window"
  before=$(log_lines)
  hold
  press alt+s
  for _ in $(seq 100); do
    ask reading
    [ "$reply" = "reading 21 measuring 1" ] && break
    sleep 0.1
  done
  [ "$reply" = "reading 21 measuring 1" ] || fail "no reading shown: $reply"
  [ "$(log_lines)" = "$before" ] || fail "a reading was written through the lock"
}

# Waits for the program to end, and closes the copies of its pipes.
end_program() {
  wait "$probe_pid" 2>/dev/null || true
  probe_pid=
  exec {probe_in}>&- {probe_out}<&-
}

# Presses Exit and waits for the program to end; the boxes it showed on the
# way are collected, and the seconds it took are left in $took.
exit_program() {
  local line started
  started=$(date +%s.%N)
  press alt+x
  while IFS= read -r -t 20 -u "$probe_out" line; do
    case $line in
      box*) boxes+=("$line") ;;
    esac
  done
  end_program
  took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
}

# 1. Stop: the measuring ticks end, the retries do not.
measure_one_held
press alt+s
ask reading
[ "$reply" = "reading 21 measuring 0" ] || fail "Alt+S did not stop measuring: $reply"
sleep 1.5
[ "$(log_lines)" = 0 ] || fail "written while the lock was held"
let_go
for _ in $(seq 40); do
  [ "$(log_lines)" = 1 ] && break
  sleep 0.1
done
[ "$(log_lines)" = 1 ] || fail "the reading waiting at Stop was not written once the log was let go"
ask close
[ "$reply" = closing ] || fail "close"
end_program

# 2. Exit while the lock is let go within the wait.
measure_one_held
(sleep $let_go_s; let_go) &
releaser=$!
exit_program
wait "$releaser"
[ "$(log_lines)" = 2 ] || fail "the reading waiting at Exit was not written ($(log_lines) lines)"
[ ${#boxes[@]} = 0 ] || fail "boxes: ${boxes[*]}"
awk -v t="$took" -v w=$let_go_s -v e=$exit_wait_s 'BEGIN { exit !(t >= w - 0.5 && t < e) }' \
  || fail "Exit took $took s, not about $let_go_s s"
took_written=$took

# 3. Exit with the lock held past the wait.
measure_one_held
exit_program
expected="box Tervalo: 1 reading was not written to the temperature log. The temperature log is in use by another program. | $log"
[ ${#boxes[@]} = 1 ] && [ "${boxes[0]}" = "$expected" ] || fail "boxes: ${boxes[*]:-none}"
awk -v t="$took" -v e=$exit_wait_s 'BEGIN { exit !(t >= e && t < e + 3) }' || fail "Exit took $took s, not about $exit_wait_s s"
let_go
sleep 1.5
[ "$(log_lines)" = 2 ] || fail "the log changed after the box said the reading was not written"

bad=$(LC_ALL=C grep -Evc "$line_pattern" "$log" || true)
[ "$bad" = 0 ] || { cat -A "$log" >&2; fail "$bad malformed log lines"; }
echo "ok: written after Stop once let go; Exit waited $took_written s for the log and wrote it; Exit with the log held said so after $took s"
cat "$log" | tr -d '\r'
