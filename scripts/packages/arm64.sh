# shellcheck shell=bash
# The arm64 stage (scripts/setup-arm64.sh, scripts/test-arm64.sh): Debian's
# own multiarch packages for cross-building the tree for arm64 and running
# its tests under qemu-user. The build tools (Qt's moc, rcc and uic, the icon
# renderer, help2man) stay amd64; the libraries are the arm64 ones, installed
# beside the amd64 ones.
# shellcheck disable=SC2034 # read by install_stages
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

# Before any arm64 package: the architecture (its lists are fetched by the
# first install that misses a package), and qemu, so that the arm64 packages'
# own scripts run their arm64 tools. The kernel runs arm64 programs through
# qemu once binfmt_misc knows it.
prepare() {
  dpkg --print-foreign-architectures | grep -qx arm64 || as_root dpkg --add-architecture arm64
  install_packages qemu-user-static binfmt-support
  # binfmt_misc is not mounted on a fresh machine until something mounts it.
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  if ! grep -qsx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64; then
    as_root update-binfmts --enable qemu-aarch64
  fi
}
