#!/usr/bin/env bash
# Installs what building and running the programs need (Debian packages),
# then configures and builds. The tests and benchmarks are off unless asked
# for (scripts/test.sh asks, after installing the test tools).
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
source scripts/install-packages.sh

# The list: scripts/packages/build.sh.
install_stages build

# Arguments given later win: -DTERVALO_BUILD_TESTS=ON turns the tests on.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF "$@"
cmake --build "$build"
