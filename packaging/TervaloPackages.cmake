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
set(CPACK_COMPONENTS_ALL ${TERVALO_MAIN_PACKAGE} ${TERVALO_HEADLESS_PACKAGE} ${TERVALO_DEMO_PACKAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tervalo developers <tervalo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TERVALO_HOMEPAGE})
# Dependencies from the libraries the programs load (dpkg-shlibdeps). The
# private serial library is found in the headless package, through RUNPATH;
# the window programs, which load it from there, find it in the build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(comapi32_dir comapi32 LIBRARY_OUTPUT_DIRECTORY)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${comapi32_dir})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Up to 1.0.0 one package, tervalo, held everything: the files that moved to
# tervalo-headless are taken over from it.
set(TERVALO_SPLIT_VERSION 1.1.0~)

set(CPACK_DEBIAN_TERVALO_PACKAGE_NAME ${TERVALO_MAIN_PACKAGE})
set(CPACK_DEBIAN_TERVALO_DESCRIPTION
"program and read a one-wire thermostat thermometer, in a window
Tervalo works with a one-wire digital thermometer that has a built-in
thermostat output, wired to a serial port through a small transistor
adapter. It shows and sets the chip's two thresholds, makes it start as a
stand-alone thermostat or in one-wire mode, and logs a reading about every
10.5 seconds.

Averlin turns the log into ten-minute averages and tervalo-chart draws it.
The programs with no window, the services and the serial library are in
tervalo-headless.")
set(CPACK_DEBIAN_TERVALO_PACKAGE_DEPENDS "${TERVALO_HEADLESS_PACKAGE} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_TERVALO-HEADLESS_PACKAGE_NAME ${TERVALO_HEADLESS_PACKAGE})
set(CPACK_DEBIAN_TERVALO-HEADLESS_DESCRIPTION
"log a one-wire thermostat thermometer with no screen, as services
The programs of Tervalo that need no display, for a small box that logs a
one-wire digital thermometer with a thermostat output on a serial port:
tervalo-cli sets, reads and logs the chip, averlin-report writes the
ten-minute averages, tervalo-web shows the log as a web page with
Prometheus metrics, tervalo-mqtt publishes it to an MQTT broker with Home
Assistant discovery. With the services that run them from boot on, the
serial library, and a udev rule that sets FTDI adapters' latency timer to
1 ms. They need Qt Core alone, or nothing.")
# The chart script tervalo-web serves from where Debian installs it.
set(CPACK_DEBIAN_TERVALO-HEADLESS_PACKAGE_DEPENDS "libjs-dygraphs")
set(CPACK_DEBIAN_TERVALO-HEADLESS_PACKAGE_BREAKS "${TERVALO_MAIN_PACKAGE} (<< ${TERVALO_SPLIT_VERSION})")
set(CPACK_DEBIAN_TERVALO-HEADLESS_PACKAGE_REPLACES "${TERVALO_MAIN_PACKAGE} (<< ${TERVALO_SPLIT_VERSION})")
set(CPACK_DEBIAN_TERVALO-HEADLESS_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/tervalo-headless/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/tervalo-headless/prerm ${CMAKE_CURRENT_SOURCE_DIR}/debian/tervalo-headless/postrm)

set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_NAME ${TERVALO_DEMO_PACKAGE})
set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_TERVALO-DEMO_DESCRIPTION
"Tervalo on a virtual serial adapter and thermometer chip
The tervalo-demo command starts Tervalo on an emulated serial adapter with a
one-wire thermometer chip behind it, so that the program can be tried before
an adapter is wired. The chips keep their memory between runs. A drop-in
runs the logging service on the same virtual chip.")
set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_DEPENDS "${TERVALO_HEADLESS_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TERVALO-DEMO_PACKAGE_RECOMMENDS "${TERVALO_MAIN_PACKAGE} (= ${PROJECT_VERSION})")

include(CPack)
