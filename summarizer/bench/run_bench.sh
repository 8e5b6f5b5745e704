#!/usr/bin/env bash
# Times averlin-report on a year of log (3 million lines) beside wc -l on the
# same file, which reads the bytes once and so is the floor, and reports the
# peak memory of a run.
#
# Usage: summarizer/bench/run_bench.sh [build-dir] [lines] [runs]
#   build-dir  a build with TERVALO_BUILD_BENCH=ON (default: build)
#   lines      lines in the generated log (default: 3000000)
#   runs       timed runs of each command; the median is reported (default: 9)
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
lines=${2:-3000000}
runs=${3:-9}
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

log_bytes=$(stat -c %s История.txt)
echo "log:            $lines lines, $((log_bytes / 1024)) KiB"
echo "report:         $(stat -c %s t.txt) bytes"
echo "wc -l:          $wc_ms ms (median of $runs)"
echo "averlin-report: $report_ms ms (median of $runs)"
awk -v r="$report_ms" -v w="$wc_ms" 'BEGIN { printf "ratio:          %.2f x wc -l\n", r / w }'
echo "peak memory:    averlin-report $(peak_kib "$report") KiB, wc -l $(peak_kib wc -l История.txt) KiB"
