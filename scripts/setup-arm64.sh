#!/usr/bin/env bash
# Installs what cross-building the tree for arm64 (Debian 12, a Raspberry Pi
# on a 64-bit system) and running its tests under qemu-user need, from
# Debian's own multiarch packages, then configures and builds with
# cmake/Debian12-arm64.cmake. The build tools (Qt's moc, rcc and uic, the icon
# renderer, help2man) stay amd64; the libraries are the arm64 ones, installed
# beside the amd64 ones. The kernel runs arm64 programs through qemu once
# binfmt_misc knows it, which is done here as well.
# Usage: scripts/setup-arm64.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-arm64}
shift || true
source scripts/install-packages.sh

# The list, and the architecture and qemu set up before it: scripts/packages/arm64.sh.
install_stages arm64

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-arm64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF "$@"
cmake --build "$build"
