#!/usr/bin/env bash
# Runs Tervalo on the virtual serial adapter and chip, so no hardware is
# needed: the default port COM2 has a chip, whose thresholds show at once.
# Without a display, runs it for a moment on a virtual one (Xvfb and openbox,
# installed then if missing) and saves a screenshot instead.
# With a PROGRAM (tervalo-cli, tervalo-web, ...: see tervalo-demo --help),
# runs that one on the virtual adapter instead, through the build's
# tervalo-demo, e.g. scripts/run-demo.sh tervalo-cli read --port COM1.
# Usage: scripts/run-demo.sh [build-dir] [PROGRAM [ARGUMENT]...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build=$1
  shift
fi
build=$(cd "$build" && pwd)
for f in "$build/bin/Tervalo" "$build/bin/tervalo-demo" "$build/virtual/libcomapi32.so"; do
  [ -e "$f" ] || { echo "missing $f: build first (scripts/setup.sh)" >&2; exit 1; }
done
[ $# -eq 0 ] || exec "$build/bin/tervalo-demo" "$@"

# The virtual library has the real one's file name and SONAME; listed first,
# the loader takes it in place of the real one.
export LD_LIBRARY_PATH=$build/virtual${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/Tervalo"
fi

# A virtual display and a tool to take its picture, installed the first time
# they are needed.
source "$root/scripts/install-packages.sh"
install_packages xvfb x11-utils imagemagick openbox
source "$root/scripts/xvfb-session.sh"
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
start_xvfb
start_window_manager
export QT_QPA_PLATFORM=xcb
"$build/bin/Tervalo" &
pid=$!
shot=$(mktemp --suffix=.png "${TMPDIR:-/tmp}/tervalo-demo-XXXXXX")
# The main window, or the error box that a start on a missing port shows first.
shoot_window 'Tervalo( on COM[0-9])?|Error' "$shot"
echo "No display: Tervalo ran on a virtual one. Screenshot: $shot"
