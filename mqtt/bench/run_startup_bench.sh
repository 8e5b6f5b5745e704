#!/usr/bin/env bash
# tervalo-mqtt on a day, a year and ten years of generated log: the first
# start (no state kept: the whole log is read) and the second (the kept state
# checked, the lines added read), each to its first publish (the latest
# reading on state, at a subscriber of a real mosquitto); the peak resident
# memory by then (VmHWM), and the bytes it read (rchar in /proc/PID/io);
# beside `wc -l` of the same log, which reads its bytes once and is the floor.
#
# Usage: mqtt/bench/run_startup_bench.sh [build-dir] [lines...]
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
mqtt=$build/bin/tervalo-mqtt
generate=$build/bin/averlin_loggen
for tool in "$mqtt" "$generate" /usr/sbin/mosquitto /usr/bin/mosquitto_sub; do
  [ -x "$tool" ] || { echo "missing $tool: build with TERVALO_BUILD_BENCH=ON, install mosquitto and mosquitto-clients" >&2; exit 1; }
done

work=$(mktemp -d)
broker=
program=
trap '[ -z "$program" ] || kill "$program" 2>/dev/null || true; [ -z "$broker" ] || kill "$broker" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export TZ=UTC STATE_DIRECTORY=$work/state

# A broker of its own on a free loopback port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" > broker.conf
/usr/sbin/mosquitto -c broker.conf > broker.txt 2>&1 &
broker=$!
until mosquitto_sub -h 127.0.0.1 -p "$port" -t probe -W 1 -C 1 -E 2>/dev/null; do sleep 0.05; done

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
# "ms-to-first-publish peak-KiB bytes-read" of one start; it is stopped after.
start() {
  mosquitto_sub -h 127.0.0.1 -p "$port" -t tervalo/bench/state -C 1 > first.txt &
  local subscriber=$! begin
  sleep 0.3 # subscribed before the program publishes
  begin=$(now_ms)
  "$mqtt" --log История.txt --broker "mqtt://127.0.0.1:$port" --name bench --no-discovery 2> err.txt &
  program=$!
  wait "$subscriber"
  local published read peak
  published=$(( $(now_ms) - begin ))
  read=$(awk '/^rchar:/ { print $2 }' "/proc/$program/io")
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program/status")
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=
  echo "$published $peak $read"
}

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %12s %9s | %-34s | %-34s\n' "lines" "log bytes" "wc -l ms" "first start: ms, peak KiB, read" "second start: ms, peak KiB, read"
for lines in "${sizes[@]}"; do
  "$generate" "$lines" > История.txt
  cat История.txt > /dev/null # into the page cache
  begin=$(now_ms); wc -l История.txt > /dev/null; wc_ms=$(( $(now_ms) - begin ))
  rm -rf "$STATE_DIRECTORY"
  read -r first_ms first_kib first_read < <(start)
  # A reading added meanwhile, as a restart finds the log.
  tail -n 1 История.txt >> История.txt
  read -r second_ms second_kib second_read < <(start)
  printf '%-10s %12s %9s | %6s ms %7s KiB %12s B | %6s ms %7s KiB %12s B\n' "$lines" "$(wc -c < История.txt)" \
    "$wc_ms" "$first_ms" "$first_kib" "$first_read" "$second_ms" "$second_kib" "$second_read"
done
