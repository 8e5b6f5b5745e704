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

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-svg-dev
  libcanberra-dev
  libmosquitto-dev  # tervalo-mqtt's client of the broker
  librsvg2-bin  # the icons' renders
  help2man      # the manual pages, from the programs' --help
  fonts-dejavu-core
  libcpp-httplib-dev  # tervalo-web's HTTP server
  libjs-dygraphs      # the chart script tervalo-web serves
)
install_packages "${packages[@]}"

# Arguments given later win: -DTERVALO_BUILD_TESTS=ON turns the tests on.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF "$@"
cmake --build "$build"
