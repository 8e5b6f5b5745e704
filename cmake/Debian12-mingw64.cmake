# Cross-building for 64-bit Windows on a Debian 12 amd64 machine, with
# Debian's mingw-w64 (posix threads, for std::thread and std::mutex) and a Qt
# built for it by scripts/setup-windows.sh, which also prints the command:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/Debian12-mingw64.cmake \
#         -DTERVALO_QT_WINDOWS=<the Qt it cached>
# Qt's own qt.toolchain.cmake is not needed: it holds the absolute paths of the
# machine that built the Qt, and this file gives CMake what it sets.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TERVALO_MINGW x86_64-w64-mingw32)

# The -posix compilers: the -win32 ones have no std::thread.
set(CMAKE_C_COMPILER ${TERVALO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TERVALO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TERVALO_MINGW}-windres)

# The mingw-w64 headers and libraries, and the Qt built for Windows.
set(TERVALO_QT_WINDOWS "" CACHE PATH "Qt for Windows (scripts/setup-windows.sh prints it)")
set(CMAKE_FIND_ROOT_PATH /usr/${TERVALO_MINGW} ${TERVALO_QT_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TERVALO_QT_WINDOWS)
  list(APPEND CMAKE_PREFIX_PATH ${TERVALO_QT_WINDOWS})
endif()

# Qt's build tools (moc, rcc, uic) are the machine's own, from qt6-base-dev
# at the same version.
set(QT_HOST_PATH /usr CACHE PATH "Qt for the building machine")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Its CMake packages")

# The mingw runtime (libgcc_s_seh-1, libstdc++-6, libwinpthread-1) stays in
# DLLs, shared with Qt's: they are copied beside the programs, and the tests
# find them through WINEPATH.

# GoogleTest lists a test program's cases by running it, and add_test runs
# the targets through this.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine CACHE FILEPATH "Runs Windows programs here")
