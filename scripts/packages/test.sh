# shellcheck shell=bash
# The native test stages of scripts/test.sh (the tests, the tests under the
# sanitizers, the fuzz targets): the tools and the servers the tests use.
# shellcheck disable=SC2034 # read by install_stages
packages=(
  clang         # the fuzz targets
  clang-format  # the layout check
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils openbox imagemagick xdotool  # windows on a virtual display
  dbus dbus-daemon  # copies of Tervalo on a private session bus
  time strace
  locales       # locale-gen, for the locales below
  systemd       # systemd-analyze, which checks the service units
  debootstrap systemd-container  # the packages on a Debian box booted under systemd (PackagesBox)
  mosquitto mosquitto-clients openssl  # a real broker for tervalo-mqtt, with TLS and passwords
  lintian desktop-file-utils appstream dpkg-dev file fakeroot  # the packages
  chromium chromium-driver python3-selenium  # tervalo-web's page in a real browser
  python3-prometheus-client  # parses tervalo-web's metrics
  tzdata        # the web tests' time zone
)
# Whose decimal comma the report's tests check (summarizer/tests).
locales=(ru_RU.UTF-8 de_DE.UTF-8)
