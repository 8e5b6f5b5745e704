#!/usr/bin/env bash
# The report is the same on every architecture and system: averlin-report
# of another architecture or system (a cross build's, run through the
# emulator or wine) writes t.txt byte for byte as the machine's own does, and
# keeps the same state for the next run, on generated logs: ten-minute
# averages at every .x5 of a hundredth (4, 20, 40 and 60 readings a window,
# where the division's last bit decides the digit), around zero and below it,
# jumps the filter takes out, gaps, and a long log of a million readings, read
# whole and then gone on from after more lines, in the C locale and with a
# decimal comma (every ru_RU and de_DE locale the machine has). The state's
# lines that name the files themselves (device, inode, change times) and its
# check line differ between any two folders and are left out of its
# comparison; the second run must go on in place (the report keeps its file)
# on both sides alike. Prints a table of the runs.
# Usage: same-report-test.sh native-report other-report-command...
set -eu
native=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$work/logs" <<'PYTHON'
import datetime, os, random, sys

out = sys.argv[1]
start = datetime.datetime(2005, 3, 14)


def line(when, temperature):
    text = "%02d" % abs(temperature)
    return "%s %s\r\n" % (when.strftime("%d.%m.%Y %H:%M:%S"), ("-" if temperature < 0 else "") + text)


def write(name, lines):
    os.makedirs(os.path.join(out, name))
    with open(os.path.join(out, name, "История.txt"), "w", encoding="ascii", newline="") as log:
        log.writelines(lines)


# Windows whose average is a hundredth ending in 5 (and a few ending in 0):
# `warmer` readings a degree above the base, the rest at it, spread over
# ten clock minutes.
for base in (23, -5, -1, 0, 98, -98):
    lines, block = [], 0
    for count in (4, 20, 40, 60):
        for warmer in range(count + 1):
            if (100 * warmer) % count != 0:
                continue
            opened = start + datetime.timedelta(minutes=10 * block)
            for i in range(count):
                lines.append(line(opened + datetime.timedelta(seconds=i * (600 // count)),
                                  base + 1 if i < warmer else base))
            block += 1
    write("boundaries%+d" % base, lines)

# A long log: a reading every 10 or 11 s, drifting between -30 and 45 degrees,
# with jumps the filter takes out and an hour's gap now and then.
rng = random.Random(27)
lines, when, temperature = [], start, 12
for _ in range(1000000):
    when += datetime.timedelta(seconds=rng.choice((10, 11)))
    if rng.random() < 0.0002:
        when += datetime.timedelta(hours=1)
    temperature = min(45, max(-30, temperature + rng.choice((-1, 0, 0, 0, 1))))
    shown = temperature + rng.choice((-9, -4, 3, 7)) if rng.random() < 0.003 else temperature
    lines.append(line(when, shown))
write("long", lines[:900000])
with open(os.path.join(out, "long.more"), "w", encoding="ascii", newline="") as more:
    more.writelines(lines[900000:])
PYTHON

locales=C.UTF-8
for wanted in ru_RU de_DE; do
  if locale -a | grep -qix "$wanted.utf8"; then
    locales="$locales $wanted.UTF-8"
  else
    echo "locale not installed: $wanted.UTF-8 (scripts/test.sh enables it): the reports are compared without it"
  fi
done

# The state without what names the files themselves.
portable_state() {
  grep -Ev '^(log-device|log-inode|report-device|report-inode|report-change-seconds|report-change-nanoseconds|report-modify-seconds|report-modify-nanoseconds|check) ' "$1" || true
}

compared=0
printf '%-16s %-12s %-5s %9s %10s %-9s %-6s %-8s %s\n' log locale run readings t.txt-bytes separator t.txt state went-on
for log in "$work"/logs/*/; do
  name=$(basename "$log")
  for locale in $locales; do
    for side in native other; do
      mkdir -p "$work/$side"
      rm -f "$work/$side/t.txt" "$work/$side/.t.txt.state"
      cp "$log/История.txt" "$work/$side/"
    done
    runs=1
    [ ! -f "$work/logs/$name.more" ] || runs=2
    for run in $(seq "$runs"); do
      wenton=-
      if [ "$run" -eq 2 ]; then
        cat "$work/logs/$name.more" >>"$work/native/История.txt"
        cat "$work/logs/$name.more" >>"$work/other/История.txt"
        nativeFile=$(stat -c %i "$work/native/t.txt")
        otherFile=$(stat -c %i "$work/other/t.txt")
      fi
      (cd "$work/native" && LC_ALL=$locale "$native") || { echo "FAIL: $name ($locale): the native report failed" >&2; exit 1; }
      (cd "$work/other" && LC_ALL=$locale "$@") || { echo "FAIL: $name ($locale): the other report failed" >&2; exit 1; }
      cmp "$work/native/t.txt" "$work/other/t.txt" || { echo "FAIL: $name ($locale, run $run): the reports differ" >&2; exit 1; }
      [ -f "$work/native/.t.txt.state" ] || { echo "FAIL: $name ($locale, run $run): no native state" >&2; exit 1; }
      [ -f "$work/other/.t.txt.state" ] || { echo "FAIL: $name ($locale, run $run): the other kept no state" >&2; exit 1; }
      if ! diff <(portable_state "$work/native/.t.txt.state") <(portable_state "$work/other/.t.txt.state") >&2; then
        echo "FAIL: $name ($locale, run $run): the kept states differ" >&2
        exit 1
      fi
      if [ "$run" -eq 2 ]; then
        [ "$(stat -c %i "$work/native/t.txt")" = "$nativeFile" ] && nativeOn=yes || nativeOn=no
        [ "$(stat -c %i "$work/other/t.txt")" = "$otherFile" ] && otherOn=yes || otherOn=no
        [ "$nativeOn" = yes ] && [ "$otherOn" = yes ] || {
          echo "FAIL: $name ($locale): the second run went on in place natively: $nativeOn, on the other: $otherOn" >&2
          exit 1
        }
        wenton=yes
      fi
      separator=$(sed -n 's/^decimal-separator //p' "$work/native/.t.txt.state")
      printf '%-16s %-12s %-5s %9s %10s %-9s %-6s %-8s %s\n' "$name" "$locale" "$run" \
        "$(wc -l <"$work/native/История.txt")" "$(wc -c <"$work/native/t.txt")" "\"$(printf "\\$(printf %o "$separator")")\"" \
        same same "$wenton"
      compared=$((compared + $(wc -l <"$work/native/t.txt")))
    done
  done
done
echo "ok: the same t.txt and kept state on both, $compared report lines compared"
