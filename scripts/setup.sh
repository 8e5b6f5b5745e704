#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

packages=(
  cmake ninja-build g++ clang pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-svg-dev
  libcanberra-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils openbox imagemagick xdotool fonts-dejavu-core
  dbus dbus-daemon time strace locales
  systemd  # systemd-analyze, which checks the service units
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ((${#missing[@]})); then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Locales whose decimal comma the Averlin tests check, generated when missing.
for name in ru_RU de_DE; do
  locale -a | grep -qx "$name.utf8" || $sudo localedef -i "$name" -f UTF-8 "$name.UTF-8"
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"
