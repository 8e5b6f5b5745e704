#!/usr/bin/env bash
# Takes the Windows pictures in docs/ under wine, with the Windows stage's own
# steps (scripts/test-windows.sh): Tervalo.exe on COM1, a wine COM port on a
# pseudo-terminal with the native build's chip emulator, showing the chip's
# thresholds (docs/windows-tervalo.png), and tervalo-chart.exe's window on a
# generated day of log (docs/windows-chart.png). Each picture is the window
# with the frame wine draws. Builds nothing: run scripts/test-windows.sh
# first, which leaves build-windows/ and its wine prefix.
# Usage: scripts/windows-pictures.sh [native-build-dir]   (build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-windows.sh

for f in "$bin/Tervalo.exe" "$bin/tervalo-chart.exe" "$native/bin/pty_chip_serve"; do
  [ -e "$f" ] || { echo "missing $f: run scripts/test-windows.sh first" >&2; exit 1; }
done

# The window alone, by its X id, with wine's frame.
window_picture() {
  local id=$1 file=$2
  import -window "$id" "$file"
  echo "picture: $file ($(identify -format '%wx%h' "$file"))"
}

start_xvfb
wine_prefix
serve_chip

tervalo_copy "$win/copies/pictures" 1 20
(cd "$win/copies/pictures" && exec wine Tervalo.exe) &
pids+=("$!")
id=$(wait_for_wine_window "Tervalo on $served_port")
sleep 2 # the thresholds are read right after the port opens
window_picture "$id" "$root/docs/windows-tervalo.png"

tools_log
(cd "$TOOLS" && exec wine "$bin/tervalo-chart.exe") &
pids+=("$!")
id=$(wait_for_wine_window "История\.txt — tervalo-chart")
sleep 2
window_picture "$id" "$root/docs/windows-chart.png"
