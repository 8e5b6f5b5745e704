#!/usr/bin/env bash
# Takes docs/tervalo-chart.png: tervalo-chart on a week of a room's log (a
# daily swing, the heating's morning boost, a night without readings) with
# two thresholds typed in. Runs the built program on a
# virtual X display; builds nothing.
# Usage: chart/screenshot.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"
source scripts/xvfb-session.sh

chart=$build/bin/tervalo-chart
[ -x "$chart" ] || { echo "missing $chart: build first (scripts/setup.sh)" >&2; exit 1; }

folder=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$folder"
}
trap cleanup EXIT

# A week from Monday 6 March 2006, a reading every 10 or 11 s; the same log on
# every run (a generator of its own, not the awk's).
awk 'BEGIN {
  seed = 20060306; t = 0; end = 7 * 86400; pi = 3.14159265
  while (t < end) {
    seed = (seed * 16807) % 2147483647; noise = seed / 2147483647 - 0.5
    day = int(t / 86400); hour = (t % 86400) / 3600
    # Warmest in mid-afternoon; the heating lifts weekday mornings.
    room = 20.5 + 1.8 * sin(2 * pi * (hour - 9) / 24) + 0.4 * sin(2 * pi * t / (5 * 86400))
    if (day < 5 && hour >= 6.5 && hour < 9) room += 1.2
    value = int(room + noise + 0.5)
    # The logger was off on Thursday night.
    if (!(day == 3 && hour >= 22) && !(day == 4 && hour < 2.5)) {
      d = 6 + day; h = int(hour); m = int((t % 3600) / 60); sec = t % 60
      printf "%02d.03.2006 %02d:%02d:%02d %02d\r\n", d, h, m, sec, value
    }
    t += (int(t / 10) % 2 == 0) ? 10 : 11
  }
}' > "$folder/История.txt"

start_xvfb
start_window_manager
export QT_QPA_PLATFORM=xcb
# British English: day-first dates and a 24-hour clock, as in the log.
(cd "$folder" && LANG=en_GB.UTF-8 exec "$chart") &
pid=$!
id=$(wait_for_window ".* tervalo-chart")
sleep 0.5
# The thresholds, typed into their fields: the chart has the focus first.
xdotool mousemove --window "$id" 400 300 click 1
xdotool key --window "$id" Tab
xdotool type --window "$id" 22.5
xdotool key --window "$id" Tab
xdotool type --window "$id" 19
xdotool mousemove --window "$id" 400 300 click 1
sleep 0.3
shoot_window ".* tervalo-chart" "$root/docs/tervalo-chart.png"
echo "saved: docs/tervalo-chart.png"
