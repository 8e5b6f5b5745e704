#!/usr/bin/env bash
# tervalo-chart on a long log through its summary: the first open (no summary
# kept: the whole log is read and summed up) and the second (the kept summary
# is checked and read), each as `tervalo-chart --export` of the whole log at
# 1280x720, process start and PNG included, so the time is the time to the
# first full picture; the peak resident memory of each; beside `wc -l` of the
# same log, which reads its bytes once and is the floor.
#
# Usage: chart/bench/run_summary_bench.sh [build-dir] [lines] [runs]
#   build-dir  a build with TERVALO_BUILD_BENCH=ON (default: build)
#   lines      lines in the generated log (default: 3000000, a year;
#              30000000 is ten years, 721 MB)
#   runs       timed runs of each (default: 5); median and best reported
#
# Measured on the project's 2-core VM (processor "AMD EPYC", 2 vCPUs), shared
# with other builds while measuring (load average 3-6), RelWithDebInfo, the
# log in the page cache: see the benchmarks of docs/developers.md for the figures.
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
lines=${2:-3000000}
runs=${3:-5}
chart=$build/bin/tervalo-chart
generate=$build/bin/averlin_loggen
for tool in "$chart" "$generate"; do
  [ -x "$tool" ] || { echo "missing $tool: build with TERVALO_BUILD_BENCH=ON" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (the time package)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$generate" "$lines" > История.txt
cat История.txt > /dev/null # into the page cache
export XDG_CACHE_HOME=$work/cache TZ=UTC

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { sort -n | head -n 1; }
# "wall-ms peak-KiB processor-ms" of one run: on a shared machine the wall
# time also holds the moments the run waited for a core.
measure() {
  local start=$EPOCHREALTIME
  local figures
  figures=$(/usr/bin/time -f '%M %U %S' "$@" 2>&1 > /dev/null | tail -n 1)
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v f="$figures" \
    'BEGIN { split(f, v, " "); printf "%.1f %d %.0f\n", (e - s) * 1000, v[1], (v[2] + v[3]) * 1000 }'
}
export_whole=("$chart" --export whole.png --size 1280x720 --log История.txt)

wc_ms=() wc_cpu=() first_ms=() first_kib=() first_cpu=() second_ms=() second_kib=() second_cpu=()
empty_ms=() empty_cpu=()
: > empty.txt
for ((i = 0; i < runs; i++)); do
  read -r ms _ cpu < <(measure wc -l История.txt); wc_ms+=("$ms"); wc_cpu+=("$cpu")
  rm -rf "$XDG_CACHE_HOME"
  read -r ms kib cpu < <(measure "${export_whole[@]}"); first_ms+=("$ms"); first_kib+=("$kib"); first_cpu+=("$cpu")
  read -r ms kib cpu < <(measure "${export_whole[@]}"); second_ms+=("$ms"); second_kib+=("$kib"); second_cpu+=("$cpu")
  read -r ms _ cpu < <(measure "$chart" --export empty.png --size 1280x720 --log empty.txt)
  empty_ms+=("$ms"); empty_cpu+=("$cpu")
done
summary_bytes=$(du -b "$XDG_CACHE_HOME"/tervalo/history/*.summary | sort -n | tail -n 1 | cut -f1)

echo "processor:        $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "log:              $lines lines, $(wc -c < История.txt) bytes; summary $summary_bytes bytes"
row() { # name, wall times, processor times (as "a b c|d e f")
  local wall=${2%|*} cpu=${2#*|}
  printf '%-16s wall median %s ms, best %s ms; processor median %s ms%s\n' "$1" \
    "$(printf '%s\n' $wall | median)" "$(printf '%s\n' $wall | best)" "$(printf '%s\n' $cpu | median)" "${3:-}"
}
row "wc -l:" "${wc_ms[*]}|${wc_cpu[*]}"
row "empty log:" "${empty_ms[*]}|${empty_cpu[*]}" " (process, Qt and the PNG alone)"
row "first open:" "${first_ms[*]}|${first_cpu[*]}" "; peak $(printf '%s\n' "${first_kib[@]}" | median) KiB"
row "second open:" "${second_ms[*]}|${second_cpu[*]}" "; peak $(printf '%s\n' "${second_kib[@]}" | median) KiB"
