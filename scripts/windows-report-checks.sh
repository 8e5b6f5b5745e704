# shellcheck shell=bash
# shellcheck disable=SC2034 # status is the caller's, the Windows stage's outcome
# The report's checks of the Windows stage, sourced by scripts/test-windows.sh:
# the decimal separator of
# averlin-report.exe (GetLocaleInfoEx) against the window's (Qt) and the
# Windows user locale, set by the locale wine starts in and by the user's own
# choice in the registry; and the table of averlin.ReportIsTheNativeOne's runs.
# Needs WINEPREFIX and the Windows build's bin folder; sets status=1 on failure.

# Wine takes the user locale from the one it starts in, and names files in
# its encoding: a UTF-8 locale the machine has, or "История.txt" is not found.
report_separators() { # windows-bin
  local probe=$1/averlin_decimal_separator_probe.exe wanted
  echo "== Windows: the decimal separator, averlin-report's (GetLocaleInfoEx) against the window's (Qt)"
  [ -x "$probe" ] || { echo "FAIL: averlin_decimal_separator_probe.exe was not built"; status=1; return; }
  report_separator "C.UTF-8" . "$probe" LC_ALL=C.UTF-8
  for wanted in ru_RU de_DE; do
    if locale -a | grep -qix "$wanted.utf8"; then
      report_separator "$wanted.UTF-8" , "$probe" LC_ALL="$wanted.UTF-8"
    fi
  done
  # The user's own choice in the regional settings wins over the locale's.
  if locale -a | grep -qix 'de_DE.utf8'; then
    LC_ALL=de_DE.UTF-8 wine reg add 'HKCU\Control Panel\International' /v sDecimal /t REG_SZ /d . /f >/dev/null 2>&1
    report_separator "de_DE.UTF-8 with the user's \".\" in the registry" . "$probe" LC_ALL=de_DE.UTF-8
    LC_ALL=de_DE.UTF-8 wine reg delete 'HKCU\Control Panel\International' /v sDecimal /f >/dev/null 2>&1
  fi
}

report_separator() { # what, expected, probe, then the environment
  local what=$1 expected=$2 probe=$3 got
  shift 3
  got=$(env "$@" wine "$probe" 2>/dev/null) || true
  if [ "$got" = "$expected$expected" ]; then
    echo "ok: $what: \"$expected\" both"
  else
    echo "FAIL: $what: averlin-report and the window said \"$got\", not \"$expected$expected\""
    status=1
  fi
}

# The runs averlin.ReportIsTheNativeOne compared, from ctest's log.
report_table() { # windows-build-dir
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] && grep -q 'averlin.ReportIsTheNativeOne' "$log" || {
    echo "FAIL: averlin.ReportIsTheNativeOne did not run (configure with -DTERVALO_NATIVE_BUILD)"
    status=1
    return
  }
  echo "== Windows: averlin-report.exe against the native averlin-report"
  sed -n '/Testing: averlin.ReportIsTheNativeOne/,/^Test \(Passed\|Failed\)/p' "$log" | sed -n '/^log  /,/^\(ok\|FAIL\):/p'
}
