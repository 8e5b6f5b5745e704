#!/usr/bin/env bash
# The Windows stage's log and report part: the log library's and the
# report's tests cross-built with mingw-w64 and run under wine (the window
# tests on an Xvfb display), averlin-report.exe compared byte for byte with
# the native averlin-report (averlin.ReportIsTheNativeOne: t.txt and the kept
# state, whole and follow-on runs, in every locale the machine has of C,
# ru_RU and de_DE), and the decimal separator of averlin-report.exe and of the
# window (Qt) checked against each other and the Windows user locale, set by
# the locale wine starts in and by the user's own choice in the registry.
# Tests that cannot run on Windows are listed with the reason, not run.
# Usage: scripts/test-windows-report.sh [native-build-dir] [windows-build-dir]
#        (build and build-windows by default; the native build is scripts/test.sh's)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$root/${1:-build}
windows=$root/${2:-build-windows}
[ -x "$native/bin/averlin-report" ] || { echo "no native build in $native: run scripts/test.sh" >&2; exit 1; }
started=$(date +%s)

qt=$(scripts/setup-windows.sh --qt)
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-mingw64.cmake -DTERVALO_QT_WINDOWS="$qt" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVALO_BUILD_TESTS=ON -DTERVALO_BUILD_BENCH=OFF \
  -DTERVALO_NATIVE_BUILD="$native" >/dev/null
targets=(tervalo_windows_runtime tervalo_log_tests tervalo_log_time_tests tervalo_log_watch_tests averlin_core_tests averlin-report Averlin
  averlin_decimal_separator_probe averlin_tst_ApplicationTitle averlin_tst_StandardErrorDisplay averlin_tst_TForm1)
cmake --build "$windows" --parallel "${TERVALO_JOBS:-2}" --target "${targets[@]}"
built=$(date +%s)

# A prefix of this stage's own, made afresh. Wine takes the user locale from
# the one it starts in, and names files in its encoding: it must be a UTF-8
# locale the machine has, or "История.txt" is not found.
export WINEPREFIX=$windows/wine-report WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

status=0
source scripts/windows-report-checks.sh
report_separators "$windows/bin"

echo "== Windows: the log library's and the report's tests under wine"
echo "not run on Windows:"
echo "  averlin.AverlinReportTest.*, averlin.DecimalSeparatorTest.*: start the command with fork, exec and resource" \
  "limits (POSIX only); averlin-report.exe is checked by averlin.ReportIsTheNativeOne and the separators above"
echo "  parts of tests for FIFOs, device files and permission bits, which Windows has not; the claim's other" \
  "holder is another handle of the same process (no fork), which a Windows range lock meets as another program's"
log=$windows/Testing/windows-report.log
mkdir -p "$(dirname "$log")"
# Wine's desktop process starts with the first program on the display; it
# is started before the tests, which would otherwise wait for it.
(cd "$windows" && xvfb-run -a -s '-screen 0 1280x1024x24' sh -c 'wine cmd /c exit >/dev/null 2>&1; exec "$@"' - \
  ctest --output-on-failure -j "${TERVALO_JOBS:-2}" --timeout 300 -R '^(log\.|averlin)') 2>&1 \
  | tee "$log" || status=1
skipped=$(grep -c '\*\*\*Skipped' "$log" || true)
read -r failed total < <(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
[ -n "${total:-}" ] || { echo "FAIL: ctest said nothing of its tests"; exit 1; }
report_table "$windows"
wineserver -k || true
echo "== Windows, log and report: $total tests ran under wine, $((total - failed - skipped)) passed, $failed failed," \
  "$skipped skipped by themselves;" \
  "built in $((built - started)) s, tested in $(($(date +%s) - built)) s"
exit "$status"
