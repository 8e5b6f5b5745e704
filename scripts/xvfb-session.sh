# Helpers for the scripts that show Tervalo on a virtual X display. Sourced,
# not run. Needs Xvfb, xwininfo (x11-utils) and import (imagemagick); openbox
# for start_window_manager.

# Starts Xvfb on a free display and exports DISPLAY; stop it with stop_xvfb.
start_xvfb() {
  local displayfile
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
  XVFB_PID=$!
  local tries=0
  until [ -s "$displayfile" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "Xvfb did not start" >&2
      rm -f "$displayfile"
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$displayfile")"
  rm -f "$displayfile"
}

# Starts openbox on the display, so that windows get the frame and title bar
# they have on a desktop, and waits until it has taken over; stop_xvfb stops
# it too. Needs openbox and xprop (x11-utils).
start_window_manager() {
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  local tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$WM_PID" 2>/dev/null; then
      echo "openbox did not start" >&2
      return 1
    fi
    sleep 0.1
  done
}

stop_xvfb() {
  if [ -n "${WM_PID:-}" ]; then
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
    WM_PID=
  fi
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

# Prints the id of the shown top-level window whose whole title matches the
# extended regular expression, waiting up to $2 seconds (ten by default) for
# it to appear.
wait_for_window() {
  local title=$1 seconds=${2:-10} id tries=0
  while :; do
    for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"($title)\": " '$0 ~ t { print $1 }'); do
      if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        echo "$id"
        return 0
      fi
    done
    tries=$((tries + 1))
    [ $tries -le $((seconds * 10)) ] || { echo "no window \"$title\" in $seconds s" >&2; return 1; }
    sleep 0.1
  done
}

# Saves the window whose title matches as a PNG, once its contents are drawn,
# with the window manager's frame around it when one runs.
shoot_window() {
  local title=$1 file=$2 id
  id=$(wait_for_window "$title") || return 1
  sleep 0.5  # let the first paint finish
  import -frame -window "$id" "$file"
}

# A folder with its own copy of the program and a settings file naming the
# port to open at start, so each run leaves the build's own settings alone.
program_folder() {
  local program=$1 port=$2 folder
  folder=$(mktemp -d)
  cp "$program" "$folder/Tervalo"
  printf '[General]\nLeft=40\nTop=40\nCOM port=%s\n' "$port" >"$folder/Tervalo.INI"
  echo "$folder"
}
