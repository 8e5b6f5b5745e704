# The Debian packages, made by CPack's DEB generator from the install rules:
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#   cd build && cpack -G DEB
# The prefix is /usr so that the library folder gets Debian's multiarch name
# (lib/x86_64-linux-gnu) when the tree is configured.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TERVALO_MAIN_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tervalo developers")
set(CPACK_PACKAGE_CONTACT "Tervalo developers <tervalo@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian's tools complain about debugging symbols in a package.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TERVALO_MAIN_PACKAGE} ${TERVALO_DEMO_PACKAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tervalo developers <tervalo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TERVALO_HOMEPAGE})
# Dependencies from the libraries the programs load (dpkg-shlibdeps); the
# private serial library is found in the package itself, through RUNPATH.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TERVALO_PACKAGE_NAME ${TERVALO_MAIN_PACKAGE})
set(CPACK_DEBIAN_TERVALO_DESCRIPTION
"program and read a one-wire thermostat thermometer on a serial port
Tervalo works with a one-wire digital thermometer that has a built-in
thermostat output, wired to a serial port through a small transistor
adapter. It shows and sets the chip's two thresholds, makes it start as a
stand-alone thermostat or in one-wire mode, and logs a reading about every
10.5 seconds.

Averlin and averlin-report turn the log into ten-minute averages,
tervalo-chart draws it, tervalo-web shows it as a web page with Prometheus
metrics, tervalo-mqtt publishes it to an MQTT broker with Home Assistant
discovery, and tervalo-cli does the chip work and the logging without a
window, also as a service. A udev rule sets FTDI adapters' latency
timer to 1 ms.")
# The chart script tervalo-web serves from where Debian installs it.
set(CPACK_DEBIAN_TERVALO_PACKAGE_DEPENDS "libjs-dygraphs")
set(CPACK_DEBIAN_TERVALO_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst)

set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_NAME ${TERVALO_DEMO_PACKAGE})
set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_TERVALO-DEMO_DESCRIPTION
"Tervalo on a virtual serial adapter and thermometer chip
The tervalo-demo command starts Tervalo on an emulated serial adapter with a
one-wire thermometer chip behind it, so that the program can be tried before
an adapter is wired. The chips keep their memory between runs.")
set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_DEPENDS "${TERVALO_MAIN_PACKAGE} (= ${PROJECT_VERSION})")

include(CPack)
