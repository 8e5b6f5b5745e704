#!/usr/bin/env bash
# Times averlin-report on a year of log (3 million lines) beside wc -l on the
# same file, which reads the bytes once and so is the floor, and reports the
# peak memory of a run, and of a run on a tenth of the log.
#
# Usage: summarizer/bench/run_bench.sh [build-dir] [lines] [runs]
#   build-dir  a build with TERVALO_BUILD_BENCH=ON (default: build)
#   lines      lines in the generated log (default: 3000000)
#   runs       timed runs of each command, alternating (default: 21); the median
#              and the best are reported, the best being the figure that other
#              work on the machine disturbs least
#
# On a 2-core VM (ext4 mounted with discard, no journal), Release build, the
# log in the page cache:
#   wc -l           median 12.1-12.8 ms, best 11.6-12.0 ms
#   averlin-report  median 30.7-33.8 ms, best 27.7-30.2 ms
#   ratio           median 2.44-2.68, best 2.35-2.54 x wc -l (was 3.2-3.4)
#   peak memory     averlin-report 9.9 MB (was 10.4 MB), wc -l 1.4 MB
# Of a run, about 21 ms go to reading the log, 2 ms to loading Qt for the
# decimal separator, 2 ms to writing the report, 1-3 ms to fdatasync and 1-2 ms
# to the rename, which on that file system waits for the old report's blocks
# to be discarded.
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
lines=${2:-3000000}
runs=${3:-21}
report=$build/bin/averlin-report
generate=$build/bin/averlin_loggen
for tool in "$report" "$generate"; do
  [ -x "$tool" ] || { echo "missing $tool: build with TERVALO_BUILD_BENCH=ON" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$generate" "$lines" > История.txt
cat История.txt > /dev/null # into the page cache, as a log that is read every ten minutes

# Wall time of one run in milliseconds.
milliseconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { sort -n | head -n 1; }
peak_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1
  else
    echo "n/a (install the time package)"
  fi
}

wc_times=() report_times=()
for ((i = 0; i < runs; i++)); do
  wc_times+=("$(milliseconds wc -l История.txt)")
  report_times+=("$(milliseconds "$report")")
done
wc_ms=$(printf '%s\n' "${wc_times[@]}" | median)
report_ms=$(printf '%s\n' "${report_times[@]}" | median)
wc_best=$(printf '%s\n' "${wc_times[@]}" | best)
report_best=$(printf '%s\n' "${report_times[@]}" | best)

log_bytes=$(stat -c %s История.txt)
echo "processor:      $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "log:            $lines lines, $((log_bytes / 1024)) KiB"
echo "report:         $(stat -c %s t.txt) bytes"
echo "wc -l:          median $wc_ms ms, best $wc_best ms ($runs runs)"
echo "averlin-report: median $report_ms ms, best $report_best ms ($runs runs)"
awk -v r="$report_ms" -v w="$wc_ms" -v rb="$report_best" -v wb="$wc_best" \
  'BEGIN { printf "ratio:          median %.2f, best %.2f x wc -l\n", r / w, rb / wb }'
echo "peak memory:    averlin-report $(peak_kib "$report") KiB, wc -l $(peak_kib wc -l История.txt) KiB"
# The same run on a tenth of the log: the memory does not grow with the log.
mkdir tenth
head -n $((lines / 10)) История.txt > tenth/История.txt
echo "  a tenth:      averlin-report $(cd tenth && peak_kib "$report") KiB"
