#!/usr/bin/env bash
# The units' limits on a real kernel: the box test's root (build-dir/box/base.tar)
# with Debian's kernel and this build's packages, made into an ext4 image and
# booted headless under qemu's software emulation (no KVM, no network device).
# A self-test unit in the VM starts the logger on the virtual chip and the web
# page, checks that
#   - tervalo-web's cgroup has the unit's MemoryMax= and a process in that
#     cgroup allocating past it is killed by the cgroup's OOM killer;
#   - its cgroup has the unit's TasksMax= and forks past it are refused;
#   - the logger reaches no network, not even loopback: inside its unit (its
#     sandbox, a probe as the program) an AF_INET socket is refused, and in the
#     running logger's network namespace a connection to the web page's port,
#     open from the VM's own, is refused;
# writes PASS/FAIL lines to the serial console and powers the VM off.
# Usage: box-limits-test.sh build-dir [cpack]   (as root; about 2 min, see docs/developers.md)
# Exit status 77: not root, no base.tar (run the box test first), a tool
# missing, or a build whose prefix is not /usr. The VM's own files (the
# self-test, its unit, the network probe) are in limits-vm/. Everything is
# under build-dir/box-limits; qemu is killed on every way out. systemd runs
# only inside the VM; the root is touched on the host by systemd-nspawn
# without --boot (apt, as the box test does).
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/box-limits
root=$work/root
base=$build/box/base.tar
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
started=$(date +%s)
test_name="box limits test"
# skip, fail, say, take_lock, unmount_all, apt_in_root, name_host, make_packages
# shellcheck source=box-common.sh
source "$here/box-common.sh"

need_root "systemd-nspawn and mkfs.ext4 -d of a root's files need root"
[ -f "$base" ] || skip "no $base: the box test makes it (ctest -L box)"
if ! command -v qemu-system-x86_64 >/dev/null 2>&1; then
  apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends qemu-system-x86 >/dev/null \
    || skip "qemu-system-x86 could not be installed"
fi
need_tools qemu-system-x86_64 systemd-nspawn mkfs.ext4 flock tar "$cpack"
need_usr_prefix

qemu=
# On every way out (finish, box-common.sh).
stop() {
  [ -n "$qemu" ] || return 0
  kill -KILL "$qemu" 2>/dev/null || true
  wait "$qemu" 2>/dev/null || true
}
take_lock

say "the root from $base"
unmount_all
rm -rf "$root" "$work/image.raw"
mkdir -p "$root"
tar -C "$root" --numeric-owner -xf "$base"

say "packages (cpack)"
make_packages "$root/root/packages"

# On the host's network with nothing started (policy-rc.d), as the box test's
# apt step; what apt fetched is kept beside the root for the next run.
say "apt: linux-image-amd64 and the packages (host network, policy-rc.d)"
mkdir -p "$work/archives/partial"
apt_in_root "$work/apt.log" "apt in the root" --bind="$work/archives:/var/cache/apt/archives" -- sh -c '
  apt-get update &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends linux-image-amd64 \
    /root/packages/tervalo-headless_*.deb /root/packages/tervalo-demo_*.deb'
kernel=$(find "$root/boot" -maxdepth 1 -name 'vmlinuz-*' | sort | tail -n 1)
initrd=$(find "$root/boot" -maxdepth 1 -name 'initrd.img-*' | sort | tail -n 1)
{ [ -n "$kernel" ] && [ -n "$initrd" ]; } || fail "no kernel or initrd in the root's /boot"

# --- the VM's own files: the logger on the virtual chip, the self-test -------
name_host limits
printf '/dev/vda / ext4 rw,errors=remount-ro 0 1\n' >"$root/etc/fstab"
install -D -m 644 "$root/usr/share/tervalo-demo/virtual-chip.conf" \
  "$root/etc/systemd/system/tervalo-log@COM1.service.d/virtual-chip.conf"
install -D -m 644 "$here/limits-vm/probe.conf" "$root/etc/systemd/system/tervalo-log@PROBE.service.d/probe.conf"
install -m 755 "$here/limits-vm/limits-net-probe.sh" "$root/usr/local/sbin/limits-net-probe"
install -m 755 "$here/limits-vm/limits-self-test.sh" "$root/usr/local/sbin/limits-self-test"
install -m 644 "$here/limits-vm/limits-self-test.service" "$root/etc/systemd/system/limits-self-test.service"

say "ext4 image (mkfs.ext4 -d)"
cp "$kernel" "$work/vmlinuz"
cp "$initrd" "$work/initrd.img"
mkfs.ext4 -q -F -L root -d "$root" "$work/image.raw" 3G >"$work/mkfs.log" 2>&1 \
  || { cat "$work/mkfs.log" >&2; fail "mkfs.ext4"; }

say "boot under qemu (software emulation, no network device)"
console=$work/console.log
rm -f "$console"
qemu-system-x86_64 -accel tcg -cpu max -smp 4 -m 1024 -display none -monitor none -nic none \
  -no-reboot -serial "file:$console" \
  -kernel "$work/vmlinuz" -initrd "$work/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 panic=-1 systemd.wants=limits-self-test.service" \
  -drive "file=$work/image.raw,format=raw,if=virtio" >"$work/qemu.log" 2>&1 &
qemu=$!
deadline=$(($(date +%s) + 900))
while kill -0 "$qemu" 2>/dev/null; do
  [ "$(date +%s)" -lt "$deadline" ] || { tail -n 30 "$console" >&2; fail "the VM did not power off within 900 s"; }
  sleep 1
done
wait "$qemu" || true
qemu=
say "the VM powered off"
# The getty's prompt on the same console may share a line with one of ours.
results=$(tr -d '\r' <"$console" | grep -ao 'LIMITS: .*' | sed 's/^LIMITS: //' || true)
echo "$results"
grep -qx 'DONE all passed' <<<"$results" || { tail -n 40 "$console" >&2; fail "the limits are not all held (console: $console)"; }
grep -q '^FAIL' <<<"$results" && fail "a check failed"
echo "ok: tervalo-web held to MemoryMax= and TasksMax=, the logger reaching no network," \
  "in $(($(date +%s) - started)) s"
