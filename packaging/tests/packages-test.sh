#!/bin/sh
# The packages as a user gets them: CPack makes them from this build, Debian's
# checks pass (lintian with no error or warning, desktop-file-validate,
# appstreamcli), every menu entry's icon is in the package, the headless
# package's programs and dependencies need no display library, dpkg installs
# the three into a scratch root, the programs answer --help and --version from there
# with no display (the serial library found through RUNPATH), the demo launcher runs Tervalo on the
# virtual library with no display and tervalo-cli by name (nothing that is not
# one of the programs), and removing the packages leaves nothing.
# Usage: packages-test.sh build-dir version [cpack]
# With TERVALO_PACKAGES_OUT set, the packages are copied into that folder.
# TERVALO_PACKAGE_ARCH names the packages' architecture when it is not the
# machine's (a cross build's): their programs then run through binfmt_misc.
# Exit status 77: a tool it needs is missing, or the build's prefix is not
# /usr (skipped).
set -eu
build=$(cd "$1" && pwd)
version=$2
cpack=${3:-cpack}

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in "$cpack" dpkg dpkg-deb dpkg-shlibdeps file lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool not installed"
done
# Debian's layout (the library folder, ldconfig left to dpkg) comes with the
# prefix /usr only.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$prefix" = /usr ] || skip "the packages need -DCMAKE_INSTALL_PREFIX=/usr (this build's prefix is ${prefix:-unknown})"
# dpkg installs into the scratch root as root, or as a user under fakeroot.
as_root=
if [ "$(id -u)" -ne 0 ]; then
  command -v fakeroot >/dev/null 2>&1 || skip "fakeroot not installed"
  as_root=fakeroot
fi

work=$(cd "$(mktemp -d)" && pwd -P)
demo=
cleanup() {
  [ -z "$demo" ] || kill "$demo" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "== packages"
(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack"
}
arch=${TERVALO_PACKAGE_ARCH:-$(dpkg --print-architecture)}
main=$work/out/tervalo_${version}_${arch}.deb
headless=$work/out/tervalo-headless_${version}_${arch}.deb
demo_deb=$work/out/tervalo-demo_${version}_${arch}.deb
for deb in "$main" "$headless" "$demo_deb"; do
  [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"
done
if [ -n "${TERVALO_PACKAGES_OUT:-}" ]; then
  mkdir -p "$TERVALO_PACKAGES_OUT"
  cp "$main" "$headless" "$demo_deb" "$TERVALO_PACKAGES_OUT/"
fi
dpkg-deb -f "$main" Depends | grep -q 'libqt6widgets6' || fail "the programs' libraries are not among the dependencies"
dpkg-deb -f "$main" Depends | grep -q "tervalo-headless (= $version)" || fail "tervalo does not depend on this tervalo-headless"
dpkg-deb -f "$demo_deb" Depends | grep -q "tervalo-headless (= $version)" || fail "tervalo-demo does not depend on this tervalo-headless"
# A box with no screen: Qt Core and nothing of the display, the sound or the
# desktop bus.
headless_depends=$(dpkg-deb -f "$headless" Depends)
echo "tervalo-headless depends on: $headless_depends"
echo "$headless_depends" | grep -q 'libqt6core6' || fail "tervalo-headless does not depend on Qt Core"
if echo "$headless_depends" | grep -E -q 'libqt6(gui|widgets|svg|dbus)|libcanberra|libx|libgl'; then
  fail "tervalo-headless depends on a display library"
fi
# Who had the files until now: the upgrade from the single package.
for field in Breaks Replaces; do
  dpkg-deb -f "$headless" "$field" | grep -q 'tervalo (<< ' || fail "tervalo-headless $field no older tervalo"
done

echo "== lintian"
# Informational tags are printed; an error or a warning fails.
lintian --display-info --fail-on error,warning "$main" "$headless" "$demo_deb" || fail "lintian"

echo "== menu entries, icons and AppStream data"
unpacked=$work/unpacked
for deb in "$main" "$headless" "$demo_deb"; do
  dpkg-deb -x "$deb" "$unpacked"
done
# What each program of the headless package loads, by name: the libraries it
# names itself (readelf reads any architecture's programs without running them).
needed() {
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
headless_bin=$work/headless
dpkg-deb -x "$headless" "$headless_bin"
for program in "$headless_bin"/usr/bin/*; do
  libraries=$(needed "$program")
  if echo "$libraries" | grep -E -q 'libQt6(Gui|Widgets|Svg|DBus)|libcanberra|libX|libGL'; then
    fail "$(basename "$program") loads a display library: $libraries"
  fi
done
needed "$headless_bin/usr/bin/averlin-report" | grep -q 'libQt6' && fail "averlin-report loads Qt"
for program in tervalo-cli tervalo-web tervalo-mqtt; do
  needed "$headless_bin/usr/bin/$program" | grep -q 'libQt6Core' || fail "$program does not load Qt Core"
done
entries=$(find "$unpacked/usr/share/applications" -name '*.desktop' | sort)
[ "$(echo "$entries" | wc -l)" -ge 3 ] || fail "menu entries: $entries"
for entry in $entries; do
  # Hints (more than one main category, say) are not faults.
  out=$(desktop-file-validate "$entry" 2>&1) || { echo "$out" >&2; fail "desktop-file-validate $(basename "$entry")"; }
  [ -z "$out" ] || echo "$out"
  if echo "$out" | grep -v ': hint: ' | grep -q .; then fail "desktop-file-validate $(basename "$entry")"; fi
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$icon" ] || fail "$(basename "$entry") names no icon"
  for file in scalable/apps/$icon.svg 16x16/apps/$icon.png 48x48/apps/$icon.png 256x256/apps/$icon.png; do
    [ -f "$unpacked/usr/share/icons/hicolor/$file" ] || fail "$(basename "$entry"): no $file"
  done
  binary=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$unpacked/usr/bin/$binary" ] || fail "$(basename "$entry") runs $binary, which is not in the packages"
done
metainfo=$(find "$unpacked/usr/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || fail "no AppStream data"
# shellcheck disable=SC2086 # one file name a word
appstreamcli validate --no-net $metainfo || fail "appstreamcli validate"
for program in "$unpacked"/usr/bin/*; do
  [ -f "$unpacked/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for $(basename "$program")"
done

echo "== install into a scratch root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The scratch root has none of the libraries the packages depend on, and no
# shell to run their scripts in: they run here, told the root in DPKG_ROOT.
dpkg_root() {
  $as_root dpkg --root="$root" --force-not-root --force-script-chrootless --force-depends \
    --log=/dev/null "$@"
}
# Another architecture's packages install once the root's dpkg knows it.
[ "$arch" = "$(dpkg --print-architecture)" ] || dpkg_root --add-architecture "$arch"
dpkg_root --install "$main" "$headless" "$demo_deb" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log" >&2
  fail "dpkg --install"
}
files_installed=$(dpkg_root --listfiles tervalo tervalo-headless tervalo-demo | wc -l)

echo "== the installed programs"
libdir=$(dpkg-deb -c "$headless" | sed -n 's|.*\./usr/\(lib/[^ ]*\)/tervalo/libcomapi32\.so$|\1|p')
[ -n "$libdir" ] || fail "no libcomapi32.so in a tervalo folder"
"$(dirname "$0")/command-line-test.sh" "$version" "$root"/usr/bin/* || fail "the installed programs' command line"
# The programs load the serial library of the package beside them.
# (ldd's own way, which also works for another architecture's loader.)
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$root/usr/bin/Tervalo" | sed -n 's/.*libcomapi32\.so => \([^ ]*\) .*/\1/p')
[ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$root/usr/$libdir/tervalo/libcomapi32.so" ] || fail "Tervalo loads '$loaded'"

echo "== the demo with no display"
home=$work/home
mkdir -p "$home" "$work/cwd"
(cd "$work/cwd" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CACHE_HOME -u COMAPI32_VIRTUAL_DIR \
  HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen "$root/usr/bin/tervalo-demo") \
  >"$work/demo.log" 2>&1 &
demo=$!
# The virtual library is loaded once the window looks at the ports; the
# state folder in the user's cache is its doing.
mapped=
for _ in $(seq 100); do
  kill -0 "$demo" 2>/dev/null || { cat "$work/demo.log" >&2; fail "the demo ended by itself"; }
  mapped=$(grep -o '/[^ ]*/libcomapi32\.so$' "/proc/$demo/maps" 2>/dev/null | head -n 1 || true)
  [ -z "$mapped" ] || [ ! -d "$home/.cache/tervalo-demo" ] || break
  sleep 0.1
done
[ -n "$mapped" ] && [ "$(readlink -f "$mapped")" = "$root/usr/$libdir/tervalo-demo/libcomapi32.so" ] || fail "the demo loaded '$mapped'"
[ -d "$home/.cache/tervalo-demo" ] || fail "no state folder in the user's cache"
# Still running a moment later: nothing failed once the window was up.
sleep 1
kill -0 "$demo" 2>/dev/null || { cat "$work/demo.log" >&2; fail "the demo ended by itself"; }
kill "$demo"
wait "$demo" 2>/dev/null || true
demo=
# Another program on the same chips, given by name; nothing else is run.
out=$(timeout 30 env -u XDG_CACHE_HOME -u COMAPI32_VIRTUAL_DIR HOME="$home" "$root/usr/bin/tervalo-demo" tervalo-cli read --port COM1 2>&1) ||
  fail "tervalo-demo tervalo-cli read: $out"
echo "$out" | grep -q '^TH  *[0-9-]* °C' || fail "tervalo-demo tervalo-cli read printed no thresholds: $out"
got=0
timeout 30 env -u XDG_CACHE_HOME -u COMAPI32_VIRTUAL_DIR HOME="$home" "$root/usr/bin/tervalo-demo" true >"$work/refused.log" 2>&1 || got=$?
[ "$got" -eq 2 ] && grep -q "unknown program 'true'" "$work/refused.log" || fail "tervalo-demo ran 'true' (status $got)"

echo "== remove"
dpkg_root --purge tervalo-demo tervalo tervalo-headless >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log" >&2
  fail "dpkg --purge"
}
# The folders deb-systemd-helper made for the services' enable links and
# state belong to systemd on a real system; nothing may be left in them.
left=$(find "$root" -mindepth 1 -path "$root/var/lib/dpkg" -prune -o ! -type d -print -o -type d \
  ! -path "$root/etc" ! -path "$root/etc/systemd" ! -path "$root/etc/systemd/system" ! -path "$root/var" \
  ! -path "$root/var/lib" ! -path "$root/var/lib/systemd" ! -path "$root/var/lib/systemd/deb-systemd-helper-enabled" \
  ! -path "$root/var/lib/systemd/deb-systemd-helper-masked" -print)
left_admin=$(find "$root/var/lib/dpkg/info" -name 'tervalo*')
[ -z "$left$left_admin" ] || fail "left behind after removal: $left $left_admin"
echo "ok: tervalo, tervalo-headless and tervalo-demo $version built, checked, installed ($files_installed paths), run and removed"
