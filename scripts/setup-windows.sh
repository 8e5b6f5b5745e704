#!/usr/bin/env bash
# Installs what cross-building the tree for 64-bit Windows and running it under
# wine need, from Debian's own packages (mingw-w64 with posix threads, wine,
# its fonts, NSIS, Xvfb), builds Qt's qtbase for mingw from Debian's own
# qt6-base source once, and keeps that Qt in a cache keyed by its version and
# configure flags, so a second run only checks it. Then configures and builds
# the tree with cmake/Debian12-mingw64.cmake.
# Usage: scripts/setup-windows.sh [build-dir] [extra cmake arguments...]
#        scripts/setup-windows.sh --qt   (only makes sure of the Qt; prints its folder)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/install-packages.sh

qt_version=6.4.2
# Core, Gui, Widgets, Test and the qwindows and windowsvista plugins, as
# shared libraries. Debian's dfsg tarball lacks wintab (the tablet events) and
# sqlite; the rest is left out because nothing here uses it.
qt_flags=(
  -xplatform win32-g++ -qt-host-path /usr -release -opensource -confirm-license
  -nomake examples -nomake tests -no-opengl -no-dbus -no-icu
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz -no-openssl
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
  -no-feature-xml -no-feature-tabletevent
)
qt_jobs=8

packages=(
  cmake ninja-build dpkg-dev xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  qt6-base-dev qt6-base-dev-tools # the building machine's Qt: moc, rcc, uic, at the same version
  googletest                      # its source, built for Windows with the tests
  wine wine64 fonts-wine
  nsis
  xvfb xauth imagemagick # a display for the windows, and its pictures
)

# The cache's folder is named after the Qt version, the flags and the
# compiler, so a change of any of them builds a new Qt beside the old one.
qt_prefix() {
  local compiler key
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
  key=$(printf '%s\n' "$qt_version" "mingw $compiler" "${qt_flags[@]}" | sha256sum | cut -c1-12)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/tervalo/qt-$qt_version-mingw-$key"
}

# Fetches Debian's qt6-base source through a private apt configuration with
# deb-src entries made from the machine's own debian.sources, so the
# machine's apt setup is left as it is and no archive is named here.
fetch_qt_source() {
  local work=$1 apt
  apt=$work/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  sed -n 's/^Types:.*deb\b.*/Types: deb-src/; p' /etc/apt/sources.list.d/debian.sources \
    >"$apt/sources.list.d/source.sources"
  local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update
  # The host Qt's own version: the build tools it lends must match.
  local version
  version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  (cd "$work" && apt-get "${opts[@]}" source "qt6-base=$version")
}

build_qt() {
  local prefix=$1 work src started
  work=$prefix.work
  rm -rf "$work" "$prefix.partial"
  mkdir -p "$work"
  started=$(date +%s)
  fetch_qt_source "$work"
  src=$(find "$work" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
  [ -x "$src/configure" ] || { echo "no qt6-base source in $work" >&2; exit 1; }
  mkdir -p "$work/build"
  (cd "$work/build" && "$src/configure" -prefix "$prefix.partial" "${qt_flags[@]}" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Debian12-mingw64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  cmake --build "$work/build" --parallel "$qt_jobs"
  cmake --install "$work/build"
  # Moved into place whole: an interrupted build leaves no Qt that looks done.
  mv "$prefix.partial" "$prefix"
  rm -rf "$work"
  echo "Qt $qt_version for mingw built in $(($(date +%s) - started)) s into $prefix"
}

ensure_qt() {
  local prefix
  prefix=$(qt_prefix)
  if [ ! -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    build_qt "$prefix" >&2
  fi
  echo "$prefix"
}

install_packages "${packages[@]}"
qt=$(ensure_qt)
if [ "${1:-}" = --qt ]; then
  echo "$qt"
  exit 0
fi

build=${1:-build-windows}
shift || true
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-mingw64.cmake \
  -DTERVALO_QT_WINDOWS="$qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF "$@"
cmake --build "$build"
