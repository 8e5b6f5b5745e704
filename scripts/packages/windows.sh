# shellcheck shell=bash
# The Windows stage (scripts/setup-windows.sh, scripts/test-windows.sh):
# mingw-w64 with posix threads, wine and its fonts, NSIS, a display for the
# windows and their pictures, and the machine's own Qt tools, cpp-httplib and
# libmosquitto, whose versions' Debian sources setup-windows.sh builds for
# Windows once and keeps in ~/.cache/tervalo.
# shellcheck disable=SC2034 # read by install_stages
packages=(
  cmake ninja-build dpkg-dev xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  qt6-base-dev qt6-base-dev-tools # the building machine's Qt: moc, rcc, uic, at the same version
  googletest                      # its source, built for Windows with the tests
  wine wine64 fonts-wine
  nsis
  xvfb xauth imagemagick # a display for the windows, and its pictures
  libcpp-httplib-dev libmosquitto-dev # the versions whose sources are built for Windows
  mosquitto curl                      # a real broker and a client on loopback for the tests
)
