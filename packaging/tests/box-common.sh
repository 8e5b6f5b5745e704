# shellcheck shell=bash
# What the box test (box-test.sh) and its limits stage (box-limits-test.sh)
# share: skipping and failing, the one run at a time, the root's mounts, apt
# in the root with no service started, the root's host names and this
# build's packages. Sourced, not run. The sourcing script sets
#   build    its build folder;
#   work     its own folder under it, where everything it makes stays;
#   root     the Debian root it makes under work;
#   started  its start, in seconds since the epoch;
#   test_name  its name in the closing line ("box test");
# and defines stop, which ends what it started (a box, a VM) on every way
# out after take_lock, before the root's mounts are undone.
# shellcheck disable=SC2154 # those variables are the sourcing script's

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Each phase's own time, and the total so far.
phase_started=${started:-$(date +%s)}
say() {
  local now
  now=$(date +%s)
  echo "== $* (previous phase $((now - phase_started)) s, total $((now - started)) s)"
  phase_started=$now
}

# Skipped (77) when not root, for the reason given.
need_root() {
  [ "$(id -u)" -eq 0 ] || skip "not root: $*"
}
# Skipped when one of the tools is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool not installed"
  done
}
# The packages' files under /usr only (their units name /usr/bin, their
# drop-ins /usr/lib): a build for another prefix is skipped, as the package
# test skips it.
need_usr_prefix() {
  local prefix
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  [ "$prefix" = /usr ] || skip "the packages need -DCMAKE_INSTALL_PREFIX=/usr (this build's prefix is ${prefix:-unknown})"
}

# One run at a time in work: a second waits for the first. From here on,
# every way out ends through finish.
take_lock() {
  mkdir -p "$work"
  exec 9>"$work/lock"
  flock 9
  trap finish EXIT
  trap 'exit 1' INT TERM
}

# Whatever is still mounted under work (nspawn's, a box's), innermost first.
unmount_all() {
  local mounts
  mounts=$(awk -v dir="$work/" 'index($2, dir) == 1 { print $2 }' /proc/self/mounts | sort -r)
  [ -z "$mounts" ] || echo "$mounts" | xargs -r -n 1 umount -l
}

finish() {
  local status=$?
  stop
  unmount_all
  echo "$test_name: $(($(date +%s) - started)) s"
  exit $status
}

# apt in the root, on the host's network, under systemd-nspawn without
# --boot: policy-rc.d says no to every service a package would start, so
# nothing but apt runs. Arguments: its log, what failed, then nspawn's own
# options, --, and the command.
apt_in_root() {
  local log=$1 what=$2
  shift 2
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  systemd-nspawn --directory="$root" --register=no --keep-unit --quiet --pipe "$@" >"$log" 2>&1 </dev/null \
    || { tail -n 20 "$log" >&2; fail "$what"; }
  unmount_all
  rm -f "$root/usr/sbin/policy-rc.d"
}

# The host's name in the root, and the hosts file as Debian's installer
# leaves it (debootstrap writes none).
name_host() {
  echo "$1" >"$root/etc/hostname"
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' "$1" >"$root/etc/hosts"
}

# This build's packages, made by cpack in $work/out; the headless one and the
# demo's copied into the folder given. Sets arch and out.
make_packages() {
  local folder=$1 package deb
  out=$work/out
  rm -rf "$out"
  (cd "$build" && "$cpack" -G DEB -B "$out") >"$work/cpack.log" 2>&1 || { tail -n 20 "$work/cpack.log" >&2; fail "cpack"; }
  arch=$(dpkg --print-architecture)
  mkdir -p "$folder"
  for package in tervalo-headless tervalo-demo; do
    deb=$out/${package}_${version}_$arch.deb
    [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$out")"
    cp "$deb" "$folder/"
  done
}
