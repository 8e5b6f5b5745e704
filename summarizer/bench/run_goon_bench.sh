#!/usr/bin/env bash
# Times averlin-report going on from its last run on a long log (ten years by
# default, 30 million lines): each run after 57 new lines (ten minutes of
# logging at a reading every 10.5 s), as the ten-minute timer runs it, with
# the bytes it reads and writes; the same on a day's log; and a whole run
# (the state deleted first) beside wc -l of the same log.
#
# Usage: summarizer/bench/run_goon_bench.sh [build-dir] [lines] [runs]
#   build-dir  a build with TERVALO_BUILD_BENCH=ON (default: build)
#   lines      lines in the long log (default: 30000000, ten years)
#   runs       timed runs that go on (default: 21), and a fifth as many
#              whole runs and wc -l (at least 3); medians are reported
# The logs are written under $TMPDIR (default /var/tmp): ten years take 730 MB.
# Bytes read and written are counted with strace (read, pread64, write,
# pwrite64 of every thread), on one run of each kind.
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
lines=${2:-30000000}
runs=${3:-21}
wholeRuns=$(( runs / 5 > 3 ? runs / 5 : 3 ))
added=57
dayLines=8229  # 86400 s / 10.5 s
report=$build/bin/averlin-report
generate=$build/bin/averlin_loggen
for tool in "$report" "$generate"; do
  [ -x "$tool" ] || { echo "missing $tool: build with TERVALO_BUILD_BENCH=ON" >&2; exit 1; }
done
command -v strace > /dev/null || { echo "strace is needed to count bytes" >&2; exit 1; }

work=$(mktemp -d -p "${TMPDIR:-/var/tmp}")
trap 'rm -rf "$work"' EXIT

milliseconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# "<read> <written>": bytes moved by the system calls of one run.
bytes_moved() {
  strace -f -qq -s 0 -e trace=read,pread64,write,pwrite64 -o "$work/trace" "$@" > /dev/null
  # A call another thread interrupts is traced on two lines: "read(... <unfinished ...>"
  # and "<... read resumed>...) = n".
  awk '/[ >](read|pread64)(\(| resumed>)/ && /= [0-9]+$/ { r += $NF }
       /[ >](write|pwrite64)(\(| resumed>)/ && /= [0-9]+$/ { w += $NF }
       END { printf "%d %d\n", r, w }' "$work/trace"
}

# A folder with a log of $1 lines and, beside it, the lines later runs add.
prepare() {
  local folder=$1 count=$2
  mkdir -p "$folder"
  "$generate" $((count + added * (runs + 2))) > "$folder/all.txt"
  local size
  size=$(head -n "$count" "$folder/all.txt" | wc -c)
  tail -n +$((count + 1)) "$folder/all.txt" > "$folder/more.txt"
  mv "$folder/all.txt" "$folder/История.txt"
  truncate -s "$size" "$folder/История.txt"
}
added_so_far=0
append() {
  local folder=$1
  sed -n "$((added_so_far + 1)),$((added_so_far + added))p" "$folder/more.txt" >> "$folder/История.txt"
  added_so_far=$((added_so_far + added))
}

# Runs that go on in folder $1: prints "<median ms> <read> <written>".
going_on() {
  local folder=$1 times=()
  added_so_far=0
  (cd "$folder" && rm -f .t.txt.state && "$report")
  append "$folder"
  local moved
  moved=$(cd "$folder" && bytes_moved "$report")
  for ((i = 0; i < runs; i++)); do
    append "$folder"
    times+=("$(cd "$folder" && milliseconds "$report")")
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $moved"
}

prepare "$work/long" "$lines"
prepare "$work/day" "$dayLines"
cat "$work/long/История.txt" > /dev/null  # in the page cache, as a log read every ten minutes

read -r long_ms long_read long_written < <(going_on "$work/long")
read -r day_ms day_read day_written < <(going_on "$work/day")

wc_times=() whole_times=()
for ((i = 0; i < wholeRuns; i++)); do
  wc_times+=("$(milliseconds wc -l "$work/long/История.txt")")
  whole_times+=("$(cd "$work/long" && rm -f .t.txt.state && milliseconds "$report")")
done
read -r whole_read whole_written < <(cd "$work/long" && rm -f .t.txt.state && bytes_moved "$report")
wc_ms=$(printf '%s\n' "${wc_times[@]}" | median)
whole_ms=$(printf '%s\n' "${whole_times[@]}" | median)

echo "processor:        $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "long log:         $(wc -l < "$work/long/История.txt") lines, $(( $(stat -c %s "$work/long/История.txt") / 1024 / 1024 )) MiB; report $(( $(stat -c %s "$work/long/t.txt") / 1024 )) KiB"
echo "going on, long:   median $long_ms ms ($runs runs, $added lines added before each); read $long_read B, written $long_written B"
echo "going on, a day:  median $day_ms ms ($dayLines lines); read $day_read B, written $day_written B"
awk -v l="$long_ms" -v d="$day_ms" 'BEGIN { printf "long / day:       %.2f x\n", l / d }'
echo "whole run, long:  median $whole_ms ms ($wholeRuns runs); read $whole_read B, written $whole_written B"
echo "wc -l, long:      median $wc_ms ms"
awk -v r="$whole_ms" -v w="$wc_ms" 'BEGIN { printf "whole / wc -l:    %.2f x\n", r / w }'
