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
# Measured on the project's 2-core VM (processor "AMD EPYC", 2 vCPUs; ext4
# mounted with discard, no journal), RelWithDebInfo build, the log in the page
# cache, 73 MB:
#   machine otherwise idle   wc -l median 19-22 ms, averlin-report 38-41 ms,
#                            ratio median 1.8-1.9 x wc -l
#   other builds running     120 runs of 7 pairs: ratio median 1.93,
#                            quartiles 1.79 and 2.09
#   before these changes     4.0-4.4 x wc -l (the log mapped, Qt loaded)
#   peak memory              averlin-report 2.3-2.8 MB, the same for a tenth
#                            of the log; wc -l 1.3-1.9 MB
# Reading the year's bytes alone took 22-24 ms with read() into a reused
# buffer, 60-90 ms through one mapping and 85 ms through half-megabyte mapped
# windows (MAP_POPULATE), so the log is read, not mapped. Of a run, about
# 13 ms go to copying the log out of the page cache and 5 ms to finding its
# line ends, on a second thread, while the first reads the lines, averages and
# writes the report (17-20 ms); then 4-7 ms to fdatasync and the rename, which
# on that file system waits for the old report's blocks to be discarded, and
# about 1 ms to start the static binary.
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

# Each run reads the whole log: the state that lets a run go on from the last
# is deleted first (run_goon_bench.sh times the runs that go on).
whole_run() { rm -f .t.txt.state && "$report"; }
wc_times=() report_times=()
for ((i = 0; i < runs; i++)); do
  wc_times+=("$(milliseconds wc -l История.txt)")
  report_times+=("$(milliseconds whole_run)")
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
rm -f .t.txt.state
echo "peak memory:    averlin-report $(peak_kib "$report") KiB, wc -l $(peak_kib wc -l История.txt) KiB"
# The same run on a tenth of the log: the memory does not grow with the log.
mkdir tenth
head -n $((lines / 10)) История.txt > tenth/История.txt
echo "  a tenth:      averlin-report $(cd tenth && peak_kib "$report") KiB"
