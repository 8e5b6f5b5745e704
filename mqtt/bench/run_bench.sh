#!/bin/sh
# Times tervalo-mqtt: append -> arrival at a subscriber (median and worst of
# 1,000) beside mosquitto_pub, and its CPU and memory idle and after a year
# of log (3 million lines, made by averlin_loggen) read at start.
# Usage: mqtt/bench/run_bench.sh [build-dir] [samples]
set -eu
build=${1:-build}
samples=${2:-1000}
year=$(mktemp)
trap 'rm -f "$year"' EXIT INT TERM
"$build/bin/averlin_loggen" 3000000 >"$year"
echo "processor: $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores"
"$build/bin/mqtt_arrival_bench" "$build/bin/tervalo-mqtt" "$year" "$samples"
