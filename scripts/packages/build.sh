# shellcheck shell=bash
# The build stage (scripts/setup.sh): what configuring, building and running
# the programs need. A stage's file, sourced by install_stages
# (scripts/install-packages.sh), sets packages and may set locales and define
# prepare.
# shellcheck disable=SC2034 # read by install_stages
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-svg-dev
  libcanberra-dev
  libmosquitto-dev    # tervalo-mqtt's client of the broker
  librsvg2-bin        # the icons' renders
  help2man            # the manual pages, from the programs' --help
  fonts-dejavu-core
  libcpp-httplib-dev  # tervalo-web's HTTP server
  libjs-dygraphs      # the chart script tervalo-web serves
)
