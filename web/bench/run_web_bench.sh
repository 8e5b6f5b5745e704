#!/usr/bin/env bash
# tervalo-web on a day, a year, ten and twenty years of generated log: the
# first start (no summary kept: the whole log is read and summed up) and the
# second (the kept summary checked, the lines added read), each to its first
# answer that shows the log (/api/status without "reading the log"); the bytes
# it read by then (rchar in /proc/PID/io); then the four requests a page load
# makes (the page, its script, the status, the chart of the whole log) and
# the process's peak resident memory as /usr/bin/time -v reports it; beside
# `wc -l` of the same log, which reads its bytes once and is the floor.
#
# Usage: web/bench/run_web_bench.sh [build-dir] [lines...]
#   build-dir  a build with TERVALO_BUILD_BENCH=ON (default: build)
#   lines      logs to measure (default: 8640 3000000 30000000 2x30000000:
#              a day, a year, ten years (721 MB) and twenty years made of two
#              decades, the clock set back to the first one's start between
#              them)
#
# The log in the page cache. Measured here ("AMD EPYC", 15 cores shared with
# other builds, load 5-11), RelWithDebInfo, the summary kept in pages:
#   log               wc -l    first start             second start
#   a year (73 MB)    8 ms     72 ms, 19.8 MiB         39 ms, 17.1 MiB, 231 kB read
#   ten years         61 ms    780 ms, 25.4 MiB        31 ms, 17.4 MiB, 268 kB read
#   twenty (1.47 GB)  154 ms   1568 ms, 25.9 MiB       30 ms, 16.9 MiB, 247 kB read
# (a day's log: 198 kB read by a second start, the process's own reads). With
# the whole summary held and read at each start, ten years were 47 MiB and
# 17.7 MB read, twenty 60-65 MiB and 27 MB.
set -euo pipefail
export LC_ALL=C

build=$(cd "${1:-build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8640 3000000 30000000 2x30000000)
web=$build/bin/tervalo-web
generate=$build/bin/averlin_loggen
for tool in "$web" "$generate" /usr/bin/curl /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool: build with TERVALO_BUILD_BENCH=ON, install curl and time" >&2; exit 1; }
done

work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export TZ=UTC CACHE_DIRECTORY=$work/cache

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
# "ms-to-first-answer peak-KiB bytes-read" of one start; it is stopped after
# the page's four requests.
start() {
  local begin port pid
  begin=$(now_ms)
  /usr/bin/time -v -o time.txt "$web" --listen 127.0.0.1:0 --log История.txt > out.txt 2>&1 &
  server=$!
  until grep -q "listening on" out.txt 2>/dev/null; do sleep 0.005; done
  pid=$(pgrep -P "$server" tervalo-web)
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' out.txt)
  until curl -sf "http://127.0.0.1:$port/api/status" | grep -q '"readings":[1-9]'; do sleep 0.01; done
  local answered read
  answered=$(( $(now_ms) - begin ))
  read=$(awk '/^rchar:/ { print $2 }' "/proc/$pid/io")
  # What a page load asks for: the page, its script, the status and the
  # whole log cut to the page's width.
  curl -sf "http://127.0.0.1:$port/" > /dev/null
  curl -sf "http://127.0.0.1:$port/page.js" > /dev/null
  curl -sf "http://127.0.0.1:$port/api/status" > /dev/null
  curl -sf "http://127.0.0.1:$port/api/chart?points=1000" > /dev/null
  kill "$pid"
  wait "$server" 2>/dev/null || true
  server=
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
  echo "$answered $peak $read"
}

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %12s %9s | %-30s | %-30s\n' "lines" "log bytes" "wc -l ms" "first start: ms, peak KiB, read" "second start: ms, peak KiB, read"
for lines in "${sizes[@]}"; do
  case $lines in
    2x*) "$generate" "${lines#2x}" > История.txt; cat История.txt История.txt > both.txt; mv both.txt История.txt ;;
    *) "$generate" "$lines" > История.txt ;;
  esac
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
