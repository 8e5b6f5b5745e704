# shellcheck shell=bash
# shellcheck disable=SC2034 # status is the caller's, the Windows stage's outcome
# The installer's check of the Windows stage, sourced by scripts/test-windows.sh:
# CPack makes Tervalo-VERSION-win64.exe and the zip beside it; the installer
# runs silently under wine (/S) in a prefix of its own, the programs start
# from where it put them (--version, and averlin-report.exe on a log), the
# Start menu holds their entries, and the uninstaller, run silently too,
# leaves no file, folder or registry key of ours behind. Sets status=1 on
# failure.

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
    local failed=0 before after menu
    rm -rf "$WINEPREFIX"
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
    [ "$failed" -eq 0 ] && echo "ok: uninstalled silently, nothing of ours left in the prefix"
    rm -f "$before" "$after"
    wineserver -k 2>/dev/null || true
    exit "$failed"
  ) || status=1
}
