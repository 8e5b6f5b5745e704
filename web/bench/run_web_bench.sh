#!/usr/bin/env bash
# tervalo-web on a day, a year and ten years of generated log: the first
# start (no summary kept: the whole log is read and summed up) and the second
# (the kept summary checked, the lines added read), each to its first answer
# that shows the log (/api/status without "reading the log"); the peak
# resident memory after that answer and the page's chart of the whole log;
# the bytes it read (rchar in /proc/PID/io) by its first answer; beside
# `wc -l` of the same log, which reads its bytes once and is the floor.
#
# Usage: web/bench/run_web_bench.sh [build-dir] [lines...]
#   build-dir  a build with TERVALO_BUILD_BENCH=ON (default: build)
#   lines      logs to measure (default: 8640 3000000 30000000: a day, a
#              year and ten years, 721 MB)
#
# The log in the page cache; see the benchmarks of docs/developers.md for the figures.
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8640 3000000 30000000)
web=$build/bin/tervalo-web
generate=$build/bin/averlin_loggen
for tool in "$web" "$generate" /usr/bin/curl; do
  [ -x "$tool" ] || { echo "missing $tool: build with TERVALO_BUILD_BENCH=ON, install curl" >&2; exit 1; }
done

work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export TZ=UTC CACHE_DIRECTORY=$work/cache

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
# "ms-to-first-answer peak-KiB bytes-read" of one start; it is stopped after.
start() {
  local begin port
  begin=$(now_ms)
  "$web" --listen 127.0.0.1:0 --log История.txt > out.txt 2>&1 &
  server=$!
  until grep -q "listening on" out.txt 2>/dev/null; do sleep 0.005; done
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' out.txt)
  until curl -sf "http://127.0.0.1:$port/api/status" | grep -q '"readings":[1-9]'; do sleep 0.01; done
  local answered read
  answered=$(( $(now_ms) - begin ))
  read=$(awk '/^rchar:/ { print $2 }' "/proc/$server/io")
  # What the page asks for next: the whole log cut to its width.
  curl -sf "http://127.0.0.1:$port/api/chart?points=1000" > /dev/null
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server/status")
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=
  echo "$answered $peak $read"
}

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %12s %9s | %-30s | %-30s\n' "lines" "log bytes" "wc -l ms" "first start: ms, peak KiB, read" "second start: ms, peak KiB, read"
for lines in "${sizes[@]}"; do
  "$generate" "$lines" > История.txt
  cat История.txt > /dev/null # into the page cache
  begin=$(now_ms); wc -l История.txt > /dev/null; wc_ms=$(( $(now_ms) - begin ))
  rm -rf "$CACHE_DIRECTORY"
  read -r first_ms first_kib first_read < <(start)
  # A reading added meanwhile, as a restart finds the log.
  tail -n 1 История.txt >> История.txt
  read -r second_ms second_kib second_read < <(start)
  printf '%-10s %12s %9s | %6s ms %7s KiB %12s B | %6s ms %7s KiB %12s B\n' "$lines" "$(wc -c < История.txt)" \
    "$wc_ms" "$first_ms" "$first_kib" "$first_read" "$second_ms" "$second_kib" "$second_read"
done
