# Cross-building for arm64 (aarch64) on a Debian 12 amd64 machine, with
# Debian's cross compilers and the arm64 libraries installed beside the amd64
# ones (multiarch; scripts/setup-arm64.sh installs them):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-arm64.cmake \
#         -DCMAKE_INSTALL_PREFIX=/usr
# Qt's build tools (moc, rcc, uic) stay amd64: the arm64 Qt's CMake files
# already point at /usr/lib/qt6/libexec, which qt6-base-dev-tools fills.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TERVALO_MULTIARCH aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${TERVALO_MULTIARCH}-gcc)
set(CMAKE_CXX_COMPILER ${TERVALO_MULTIARCH}-g++)

# pkgconf:arm64's wrapper looks in the arm64 folders only; the cross
# toolchain brings none of its own.
set(PKG_CONFIG_EXECUTABLE /usr/bin/${TERVALO_MULTIARCH}-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The arm64 libraries and CMake packages lie in the multiarch folders of the
# machine's own root; programs and build tools are taken from the machine.
set(CMAKE_LIBRARY_ARCHITECTURE ${TERVALO_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH /)

# GNUInstallDirs leaves out Debian's multiarch folder when cross-compiling.
set(CMAKE_INSTALL_LIBDIR lib/${TERVALO_MULTIARCH} CACHE PATH "Object code libraries")

# GoogleTest lists a test program's cases by running it, and add_test runs
# the targets through this. The arm64 dynamic linker and libraries are the
# multiarch ones in / (libc6:arm64), so qemu needs no -L of its own; other
# programs (scripts that start the arm64 binaries) go through binfmt_misc.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static CACHE FILEPATH "Runs arm64 programs here")

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
