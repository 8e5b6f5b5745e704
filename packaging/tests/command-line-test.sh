#!/bin/sh
# Every program answers --help and --version on standard output with status
# 0, and names a wrong option on standard error with status 2 in the one
# wording they share, all with no display to open a window on: the window
# programs must answer before they start Qt's windowing.
# Usage: command-line-test.sh version program...
set -u
version=$1
shift
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
no_display() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$work/out" 2>"$work/err" </dev/null
}

for program in "$@"; do
  name=$(basename "$program")
  # The program that reads the options: tervalo-demo hands them to Tervalo.
  reader=$name
  [ "$name" != tervalo-demo ] || reader=Tervalo
  # argument | status | what standard output starts with (empty: nothing at all) | standard error
  while IFS='|' read -r argument expected out err; do
    no_display "$program" "$argument"
    got=$?
    [ "$got" -eq "$expected" ] || fail "$name $argument: status $got, not $expected"
    if [ -n "$out" ]; then
      head -c ${#out} "$work/out" | grep -qxF "$out" || fail "$name $argument: output starts '$(head -n 1 "$work/out")'"
    else
      [ ! -s "$work/out" ] || fail "$name $argument: wrote to standard output"
    fi
    case $err in
      empty) [ ! -s "$work/err" ] || fail "$name $argument: wrote '$(head -n 1 "$work/err")' to standard error" ;;
      said) [ "$(head -n 1 "$work/err")" = "$reader: unknown option '--no-such-option'" ] \
              || fail "$name $argument: said '$(head -n 1 "$work/err")'" ;;
    esac
  done <<TABLE
--help|0|Usage: $name|empty
--version|0|$name $version|empty
--no-such-option|2||said
TABLE
done
[ $status -ne 0 ] || echo "ok: $# programs"
exit $status
