# shellcheck shell=bash
# shellcheck disable=SC2034 # status is the caller's, the Windows stage's outcome
# The installer's check of the Windows stage, sourced by scripts/test-windows.sh:
# CPack makes Tervalo-VERSION-win64.exe and the zip beside it; the installer
# runs silently under wine (/S) in a prefix of its own, the programs start
# from where it put them (--version, and averlin-report.exe on a log), the
# Start menu holds their entries, and the uninstaller, run silently too,
# leaves no file, folder or registry key of ours behind. The Tervalo and
# Averlin entries are started as a user starts them, through their .lnk:
# both start in the user's Documents folder, Tervalo appends a reading of the
# chip (pty_chip_serve of the native build, on COM1) to the log made there,
# Averlin writes t.txt beside it, and both files outlive the uninstaller.
# Sets status=1 on failure.

# Prints a shell link's target (its LinkInfo's local path) and its working
# directory, a line each, as the fields of the .lnk format hold them.
lnk_fields() { # file.lnk
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C  # after the header
if flags & 0x1:  # HasLinkTargetIDList
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x2:  # HasLinkInfo
    size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, pos)
    if info_flags & 0x1:  # VolumeIDAndLocalBasePath
        target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
    pos += size
width = 2 if flags & 0x80 else 1  # IsUnicode
strings = {}
for bit in (0x4, 0x8, 0x10, 0x20, 0x40):  # name, relative path, working dir, arguments, icon
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        text = data[pos + 2:pos + 2 + count * width]
        strings[bit] = text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
        pos += 2 + count * width
print(target)
print(strings.get(0x10, ""))
PY
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_until() { # command seconds
  local tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ $tries -le $(($2 * 10)) ] || return 1
    sleep 0.1
  done
}

# After a failed step: the display's windows, and its picture in the build's
# pictures folder ($build of installer_checks).
show_display() { # name
  local file=$build/pictures/installer-$1-failed.png
  echo "  the display's windows:"
  xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' | head -n 20
  mkdir -p "$build/pictures"
  import -window root "$file" 2>/dev/null && echo "  the display then: $file"
}

installer_checks() { # windows-build-dir
  local build=$1 prefix=$1/wine-installer installer folder program got
  echo "== Windows: the installer, silently under wine"
  (cd "$build" && cpack -C RelWithDebInfo) >"$build/Testing/cpack.log" 2>&1 || {
    tail -n 20 "$build/Testing/cpack.log"
    echo "FAIL: cpack made no installer (see $build/Testing/cpack.log)"
    status=1
    return
  }
  installer=$(ls "$build"/packages/Tervalo-*-win64.exe)
  [ -f "${installer%.exe}.zip" ] || { echo "FAIL: no zip beside $(basename "$installer")"; status=1; }
  echo "made: $(basename "$installer") ($(du -k "$installer" | cut -f1) KiB), $(basename "${installer%.exe}.zip")"
  (
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
    # Wine links the user's Documents to $HOME: a home of the check's own.
    export HOME=$prefix-home
    local failed=0 before after menu
    rm -rf "$WINEPREFIX" "$HOME"
    mkdir -p "$HOME"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    before=$(mktemp) after=$(mktemp)
    (cd "$WINEPREFIX/drive_c" && find . | sort) >"$before"

    wine "$installer" /S
    wineserver -w
    folder="$WINEPREFIX/drive_c/Program Files/Tervalo"
    menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tervalo"
    for program in Tervalo Averlin averlin-report tervalo-cli tervalo-chart 'demo\Tervalo'; do
      if [ ! -f "$folder/${program//\\//}.exe" ]; then
        echo "FAIL: the installer put no $program.exe in Program Files\\Tervalo"
        failed=1
        continue
      fi
      got=$(timeout 60 wine "C:\\Program Files\\Tervalo\\$program.exe" --version 2>&1 | tr -d '\r' | head -n 1)
      case $got in
        *[0-9].[0-9]*) echo "ok: $program.exe started from where it was installed: $got" ;;
        *) echo "FAIL: $program.exe from Program Files\\Tervalo said \"$got\"" && failed=1 ;;
      esac
    done
    for entry in Tervalo Averlin tervalo-chart 'Tervalo demo' Uninstall; do
      [ -f "$menu/$entry.lnk" ] || { echo "FAIL: no Start menu entry \"$entry\""; failed=1; }
    done
    local work
    work=$(mktemp -d)
    printf '14.03.2005 12:29:55 20\r\n14.03.2005 12:30:05 23\r\n' >"$work/История.txt"
    (cd "$work" && wine "C:\\Program Files\\Tervalo\\averlin-report.exe") && [ -s "$work/t.txt" ] \
      && echo "ok: the installed averlin-report.exe wrote t.txt" \
      || { echo "FAIL: the installed averlin-report.exe wrote no t.txt"; failed=1; }
    rm -rf "$work"
    start_entries "$menu" || failed=1

    wine "C:\\Program Files\\Tervalo\\Uninstall.exe" /S
    wineserver -w
    # NSIS runs its uninstaller from a copy in %TEMP%, which it leaves to be
    # deleted when Windows next starts: wine's restart does that. The copy's
    # empty folder stays.
    wineboot --restart >/dev/null 2>&1
    wineserver -w
    (cd "$WINEPREFIX/drive_c" && find . | sort | grep -v '^\./users/[^/]*/Temp/~nsu[0-9]*\.tmp$') >"$after"
    if ! diff "$before" "$after"; then
      echo "FAIL: the uninstaller left files behind (above)"
      failed=1
    fi
    local key
    for key in 'HKLM\Software\Tervalo' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tervalo' \
      'HKCU\Software\Tervalo'; do
      if wine reg query "$key" >/dev/null 2>&1; then
        echo "FAIL: the uninstaller left $key"
        failed=1
      fi
    done
    local kept
    for kept in История.txt t.txt; do
      [ -s "$HOME/$kept" ] && echo "ok: the uninstaller left the user's $kept in Documents" \
        || { echo "FAIL: the uninstaller took the user's $kept from Documents"; failed=1; }
    done
    [ "$failed" -eq 0 ] && echo "ok: uninstalled silently, nothing of ours left in the prefix"
    rm -f "$before" "$after"
    wineserver -k 2>/dev/null || true
    exit "$failed"
  ) || status=1
}

# The Tervalo and Averlin entries, started through their .lnk as a user does:
# each names the installed program and the user's Documents folder as the
# working directory, in the form the shell expands for whoever starts it.
# In the prefix of installer_checks; returns 1 on failure.
start_entries() { # start-menu-folder
  local menu=$1 entry fields folder failed=0 log reading='' got
  local menu_windows='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tervalo'
  local expected='%USERPROFILE%\Documents'
  for entry in Tervalo Averlin tervalo-chart; do
    # tervalo-chart, where it is built, opens the same log by default.
    [ -f "$menu/$entry.lnk" ] || [ "$entry" != tervalo-chart ] || continue
    mapfile -t fields < <(lnk_fields "$menu/$entry.lnk")
    if [ "${fields[0]:-}" = "C:\\Program Files\\Tervalo\\$entry.exe" ] && [ "${fields[1]:-}" = "$expected" ]; then
      echo "ok: the \"$entry\" entry starts ${fields[0]} in ${fields[1]}"
    else
      echo "FAIL: the \"$entry\" entry starts \"${fields[0]:-}\" in \"${fields[1]:-}\", not in $expected"
      failed=1
    fi
  done
  folder=$(wine cmd /c "echo $expected" | tr -d '\r')
  echo "ok: $expected is $folder here"
  log=$HOME/История.txt
  # The user's log, made in the folder, with a reading of an earlier session
  # about half an hour ago. The report's first line is Tervalo's reading, the
  # window that it opens, as long as this first record is off the ten-minute
  # mark (a minute not ending in 0): on it, a log of two records has no window.
  local earlier=$(($(date +%s) - 30 * 60))
  [ "$(date -d "@$earlier" +%M | cut -c2)" != 0 ] || earlier=$((earlier - 60))
  printf '%s 21\r\n' "$(date -d "@$earlier" '+%d.%m.%Y %H:%M:%S')" >"$log"
  [ -n "${native:-}" ] && [ -x "$native/bin/pty_chip_serve" ] || {
    echo "FAIL: no native pty_chip_serve to start the entries on (run from scripts/test-windows.sh)"
    return 1
  }
  local out chip
  out=$(mktemp)
  "$native/bin/pty_chip_serve" "${chip_th:-27}" "${chip_tl:-19}" >"$out" &
  chip=$!
  wait_until '[ -s "$out" ]' 10 || { echo "FAIL: pty_chip_serve did not start"; kill "$chip"; return 1; }
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$(head -n1 "$out")" /f >/dev/null 2>&1
  rm -f "$out"
  # The ports are mapped when wine starts. Wine runs as an administrator, so
  # Tervalo keeps its settings beside the program: COM1 open at start.
  wineserver -k 2>/dev/null || true
  wineserver -w
  printf '[General]\r\nCOM port=1\r\n' >"$WINEPREFIX/drive_c/Program Files/Tervalo/Tervalo.INI"
  # A display of its own (the stage's is gone by now); in this subshell only.
  start_xvfb || { echo "FAIL: no display to start the entries on"; kill "$chip"; return 1; }
  unset QT_QPA_PLATFORM
  wine start "${menu_windows}\\Tervalo.lnk"
  local window
  # Wine starts anew here (its server was stopped to map the port): a slow
  # machine takes longer than the stage's ten seconds.
  if window=$(wait_for_window "Tervalo on COM1" 40); then
    # Its Start button (160,72 64x25 below the menu bar) starts measuring;
    # raised first, over the console window of wine's start.exe.
    sleep 2
    xdotool windowraise "$window" mousemove --window "$window" 192 107 click 1
  fi
  if wait_until '[ "$(wc -l <"$log")" -gt 1 ]' 40; then
    reading=$(sed -n 2p "$log" | tr -d '\r')
    echo "ok: the \"Tervalo\" entry appended a reading to Documents\\История.txt: $reading"
  else
    echo "FAIL: the \"Tervalo\" entry wrote no reading to Documents\\История.txt"
    show_display tervalo-entry
    failed=1
  fi
  # The process started through the entry (of this prefix: others may run
  # one too) runs in that folder.
  local pid
  for pid in $(pgrep -f 'Program Files.Tervalo.Tervalo\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    if [ "$(readlink "/proc/$pid/cwd")" = "$HOME" ]; then
      echo "ok: it runs in Documents (its working directory: $HOME)"
    else
      echo "FAIL: it runs in $(readlink "/proc/$pid/cwd"), not in Documents ($HOME)"
      failed=1
    fi
  done
  wineserver -k 2>/dev/null || true
  wineserver -w
  kill "$chip" 2>/dev/null || true
  wine start "${menu_windows}\\Averlin.lnk"
  local form wrote=''
  if form=$(wait_for_window Form1 40); then
    # Its button (16,8 113x73) runs the report at once, else every ten
    # minutes. Wine's start.exe has a console window, which Averlin attaches
    # to and which may open over it: the window is raised first, as a click
    # would raise it on a desktop.
    sleep 2
    xdotool windowraise "$form" mousemove --window "$form" 72 44 click 1
    wait_until '[ -s "$HOME/t.txt" ]' 20 && wrote=yes
  fi
  if [ -n "$wrote" ]; then
    got=$(iconv -f CP1251 -t UTF-8 <"$HOME/t.txt" | head -n1 | tr -d '\r')
    if [ "$got" = "Дата: ${reading:0:10} Время: ${reading:11:8} Температура: 21.0" ]; then
      echo "ok: the \"Averlin\" entry wrote Documents\\t.txt from that log: $got"
    else
      echo "FAIL: the \"Averlin\" entry wrote \"$got\", not the window of Tervalo's reading ($reading)"
      failed=1
    fi
  else
    echo "FAIL: the \"Averlin\" entry wrote no Documents\\t.txt"
    show_display averlin-entry
    for pid in $(pgrep -f 'Program Files.Tervalo.Averlin\.exe'); do
      echo "  Averlin.exe (pid $pid) runs in $(readlink "/proc/$pid/cwd")"
    done
    # Whether the log there gives a report at all, or the window missed it.
    local said
    said=$(cd "$HOME" && timeout 60 wine "C:\\Program Files\\Tervalo\\averlin-report.exe" 2>&1 | tr -d '\r')
    echo "  averlin-report.exe in Documents then: ${said:-said nothing}, t.txt $(stat -c %s "$HOME/t.txt" 2>/dev/null || echo missing)"
    failed=1
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w
  stop_xvfb
  export QT_QPA_PLATFORM=offscreen
  return $failed
}
