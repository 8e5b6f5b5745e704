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

# The arm64 lists are fetched by the install below that first misses a package.
dpkg --print-foreign-architectures | grep -qx arm64 || as_root dpkg --add-architecture arm64

# qemu first: the arm64 packages' own scripts then run their arm64 tools.
install_packages qemu-user-static binfmt-support
# binfmt_misc is not mounted on a fresh machine until something mounts it.
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
if ! grep -qsx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64; then
  as_root update-binfmts --enable qemu-aarch64
fi

packages=(
  cmake ninja-build
  crossbuild-essential-arm64
  pkgconf:arm64  # aarch64-linux-gnu-pkg-config, which looks in the arm64 folders
  qt6-base-dev-tools librsvg2-bin help2man  # build tools: they run here, amd64
  qt6-base-dev:arm64 qt6-svg-dev:arm64 libqt6dbus6:arm64
  libcanberra-dev:arm64 libmosquitto-dev:arm64 libcpp-httplib-dev:arm64
  libgtest-dev:arm64
  libjs-dygraphs fonts-dejavu-core
)
install_packages "${packages[@]}"

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-arm64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF "$@"
cmake --build "$build"
