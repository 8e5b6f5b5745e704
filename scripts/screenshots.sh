#!/usr/bin/env bash
# Takes the pictures of the windows in docs/: Tervalo's main window with no
# port and with a chip, measuring, the circuit dialog and the About box,
# Averlin's window and tervalo-chart's (chart/screenshot.sh). Runs the built
# programs on a virtual X display under openbox, over the virtual serial
# library, each picture the window with its frame; builds nothing.
# Usage: scripts/screenshots.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"
source scripts/xvfb-session.sh

for f in "$build/bin/Tervalo" "$build/bin/tervalo_probe" "$build/bin/Averlin" "$build/virtual/libcomapi32.so"; do
  [ -e "$f" ] || { echo "missing $f: build first (scripts/setup.sh)" >&2; exit 1; }
done

ports=$(mktemp -d)
folders=()
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_xvfb
  rm -rf "$ports" "${folders[@]}"
}
trap cleanup EXIT

start_xvfb
start_window_manager
export LD_LIBRARY_PATH=$build/virtual COMAPI32_VIRTUAL_DIR=$ports QT_QPA_PLATFORM=xcb
# A fixed room temperature and chip, so the pictures do not change between runs.
printf 'COM1=chip temp=21\nCOM2=chip temp=21\n' >"$ports/ports.conf"

# Main window: no port, then COM1 with the chip's thresholds.
for shot in "no-port 0" "chip 1"; do
  set -- $shot
  folder=$(program_folder "$build/bin/Tervalo" "$2")
  folders+=("$folder")
  "$folder/Tervalo" &
  pid=$!
  pids+=("$pid")
  title=Tervalo
  [ "$2" = 0 ] || title="Tervalo on COM$2"
  shoot_window "$title" "$root/docs/tervalo-$1.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done

# The dialogs, opened through the test build's command reader.
folder=$(program_folder "$build/bin/tervalo_probe" 0)
folders+=("$folder")
coproc PROBE { exec "$folder/Tervalo"; }
pids+=("$PROBE_PID")
echo circuit >&"${PROBE[1]}"
shoot_window "RS-232C Adapter Circuit" "$root/docs/tervalo-circuit.png"
echo about >&"${PROBE[1]}"
shoot_window "About Tervalo" "$root/docs/tervalo-about.png"

# Averlin's window, in a folder of its own: its first report comes with the
# timer, ten minutes on, so the picture is taken before it writes anything.
folder=$(mktemp -d)
folders+=("$folder")
cp "$build/bin/Averlin" "$folder/"
(cd "$folder" && exec ./Averlin) &
pids+=("$!")
shoot_window "Form1" "$root/docs/averlin.png"

# Measuring, with a reading on screen: the end-to-end run takes it, on a
# display of its own.
"$root/scripts/e2e-measure.sh" "$build" --temp 21 --shot "$root/docs/tervalo-measuring.png" >/dev/null
"$root/chart/screenshot.sh" "$build" >/dev/null

echo "saved: docs/tervalo-no-port.png docs/tervalo-chip.png docs/tervalo-circuit.png docs/tervalo-about.png" \
  "docs/averlin.png docs/tervalo-measuring.png docs/tervalo-chart.png"
