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
# Its build is the stage's longest step on a fresh machine.
qt_jobs=${TERVALO_QT_JOBS:-4}


# The cache's folder is named after the Qt version, the flags and the
# compiler, so a change of any of them builds a new Qt beside the old one.
qt_prefix() {
  local compiler key
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
  key=$(printf '%s\n' "$qt_version" "mingw $compiler" "${qt_flags[@]}" | sha256sum | cut -c1-12)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/tervalo/qt-$qt_version-mingw-$key"
}

# Fetches a Debian source package (package=version) into work, through a
# private apt configuration with deb-src entries made from the machine's own
# debian.sources, so the machine's apt setup is left as it is and no archive
# is named here.
fetch_source() {
  local work=$1 wanted=$2 apt
  apt=$work/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  sed -n 's/^Types:.*deb\b.*/Types: deb-src/; p' /etc/apt/sources.list.d/debian.sources \
    >"$apt/sources.list.d/source.sources"
  local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update
  (cd "$work" && apt-get "${opts[@]}" source "$wanted")
}

# The host Qt's own version (this machine's architecture: the arm64 stage
# installs another copy beside it): the build tools it lends must match.
fetch_qt_source() {
  fetch_source "$1" "qt6-base=$(dpkg-query -W -f='${Version}' "qt6-base-dev:$(dpkg --print-architecture)")"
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

cache_root() {
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/tervalo"
}

# cpp-httplib: Debian builds it as a shared library for Linux alone, but its
# source is the one header that works header-only, and Windows (winsock,
# mingw) is one of the systems it is written for. The header of the
# machine's own version, patches applied, is kept.
httplib_version() {
  dpkg-query -W -f='${Version}' libcpp-httplib-dev:amd64
}

ensure_httplib() {
  local version folder work src
  version=$(httplib_version)
  folder=$(cache_root)/cpp-httplib-$version
  if [ ! -f "$folder/httplib.h" ]; then
    work=$folder.work
    rm -rf "$work"
    mkdir -p "$work"
    fetch_source "$work" "cpp-httplib=$version" >&2
    src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "cpp-httplib-*" | head -n 1)
    [ -f "$src/httplib.h" ] || { echo "no cpp-httplib source in $work" >&2; exit 1; }
    mkdir -p "$folder.partial"
    cp "$src/httplib.h" "$src/LICENSE" "$folder.partial/"
    rm -rf "$folder"
    mv "$folder.partial" "$folder"
    rm -rf "$work"
  fi
  echo "$folder"
}

# libmosquitto, the client library alone, from Debian's mosquitto source at
# the version of the machine's broker: no TLS (no OpenSSL for mingw here),
# threads from mingw's own winpthread, a DLL. Kept like the Qt, keyed by the
# version, the flags and the compiler.
mosquitto_flags=(
  -DWITH_TLS=OFF -DWITH_TLS_PSK=OFF -DWITH_THREADING=ON -DWITH_SRV=OFF
  -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF
  -DWITH_LIB_CPP=OFF -DWITH_CJSON=OFF -DDOCUMENTATION=OFF
)

mosquitto_prefix() {
  local version compiler key
  version=$(dpkg-query -W -f='${Version}' libmosquitto-dev:amd64)
  compiler=$(x86_64-w64-mingw32-gcc-posix -dumpfullversion)
  key=$(printf '%s\n' "$version" "mingw $compiler" "${mosquitto_flags[@]}" | sha256sum | cut -c1-12)
  echo "$(cache_root)/mosquitto-${version%%-*}-mingw-$key"
}

build_mosquitto() {
  local prefix=$1 work src version started
  version=$(dpkg-query -W -f='${Version}' libmosquitto-dev:amd64)
  work=$prefix.work
  rm -rf "$work" "$prefix.partial"
  mkdir -p "$work"
  started=$(date +%s)
  fetch_source "$work" "mosquitto=$version"
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "mosquitto-*" | head -n 1)
  [ -f "$src/CMakeLists.txt" ] || { echo "no mosquitto source in $work" >&2; exit 1; }
  # Its CMake file names a Visual C++ pthreads build for Windows; mingw's
  # posix compilers have winpthread instead.
  sed -i 's|C:\\\\pthreads\\\\Pre-built.2\\\\lib\\\\x[0-9]*\\\\pthreadVC2.lib|pthread|; s|C:\\\\pthreads\\\\Pre-built.2\\\\include||' \
    "$src/CMakeLists.txt"
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Debian12-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix.partial" "${mosquitto_flags[@]}"
  cmake --build "$work/build" --parallel 4
  cmake --install "$work/build"
  # Its install leaves out the import library.
  cp "$work/build/lib/libmosquitto.dll.a" "$prefix.partial/lib/"
  mv "$prefix.partial" "$prefix"
  rm -rf "$work"
  echo "libmosquitto $version for mingw built in $(($(date +%s) - started)) s into $prefix"
}

ensure_mosquitto() {
  local prefix
  prefix=$(mosquitto_prefix)
  if [ ! -f "$prefix/lib/libmosquitto.dll.a" ]; then
    build_mosquitto "$prefix" >&2
  fi
  echo "$prefix"
}

# The list: scripts/packages/windows.sh.
install_stages windows
qt=$(ensure_qt)
if [ "${1:-}" = --qt ]; then
  echo "$qt"
  exit 0
fi

httplib=$(ensure_httplib)
mosquitto=$(ensure_mosquitto)

build=${1:-build-windows}
shift || true
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-mingw64.cmake \
  -DTERVALO_QT_WINDOWS="$qt" -DTERVALO_HTTPLIB_WINDOWS="$httplib" -DTERVALO_MOSQUITTO_WINDOWS="$mosquitto" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF "$@"
cmake --build "$build"
